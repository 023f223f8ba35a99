#pragma once

#include <QString>

#include <array>
#include <cstdint>

class BinaryReader;
class BinaryWriter;

// The fixed records that travel between the program and its own NEC-2 engines in the exchange
// files. Each is written field by field, little-endian; booleans as -1 / 0.

// The value both sides write and expect at the end of a run-settings record and of the engine
// input file.
inline constexpr int32_t kExchangeEndMarker = 12345678;

// The run settings: the live run state of the program (CalcSettings) and the copy exchanged with
// the engine. On disk: 196 bytes of numbers, eleven fixed texts (2140 bytes), the end marker.
// Texts are UTF-8, blank-padded; a text longer than its field is refused, never cut.
struct CalcSettingsRecord {
    static constexpr int kDiskSize = 2340;

    // Offsets 0..12 are returned by the engine.
    std::array<int32_t, 4> EngineWords{};
    int32_t Word16 = 0;
    int32_t Word20 = 0;
    int32_t EngineInterfaceCode = 0;  // 24
    int32_t Word28 = 0;
    float CurFreqMHz = 0;  // 32
    int32_t Word36 = 0;
    int32_t Word40 = 0;
    int32_t Word44 = 0;
    int32_t IRNGFCount = 0;  // 48
    int32_t NFMaxPoint = 0;  // 52, returned
    // 56..76: grid starts of the three coordinates then their steps, or the line's two ends.
    std::array<float, 6> NFSpec{};
    int32_t NFPointsAxis1 = 0;  // 80
    int32_t NFPointsAxis2 = 0;
    int32_t NFPointsAxis3 = 0;
    int32_t NFPointCount = 0;    // 92
    int32_t FFPointsPerCut = 0;  // 96
    int32_t FFColumnCount = 0;   // 100
    int32_t FFCutCount = 0;      // 104
    int32_t Word108 = 0;
    int32_t RunSourceCount = 0;   // 112
    int32_t RunItemCount = 0;     // 116
    int32_t RunSegmentCount = 0;  // 120
    float NFMaxField = 0;         // 124, returned
    // 128..140: theta start, phi start, theta step, phi step of the pattern request.
    std::array<float, 4> PatternAngles{};
    float AvgGain = 0;  // 144, returned
    int32_t Word148 = 0;
    int32_t Word152 = 0;
    int32_t PatternRequest = 0;   // 156: 0 currents only, 1 far field, 2 near fields
    int32_t ReservedSegs = 0;     // 160
    int32_t RunOptions = 0;       // 164
    int32_t DescChangeLevel = 0;  // 168
    int32_t EngineStatus = 0;     // 172
    int32_t Word176 = 0;
    bool FFResultsValid = false;  // 180
    bool NFResultsValid = false;  // 182
    int16_t Word184 = 0;
    int16_t ThetaCount = 0;    // 186
    int16_t PhiCount = 0;      // 188
    int16_t ShortSegFlag = 0;  // 190
    bool Run3D = false;        // 192
    int16_t Word194 = 0;

    QString GroundFileName;     // 12
    QString DeckFileName;       // 32
    QString OutputFileName;     // 32
    QString GroundFolderText;   // 1024
    QString TempFolderText;     // 1024
    QString PgmVersionField;    // 6
    QString EngineVersionText;  // 6, returned
    QString GroundFileMode;     // 1: "R" reuse, "W" write
    QString NFFieldLetter;      // 1: "E" or "H"
    QString NFCoordLetter;      // 1: "C" or "S"
    QString Spare2335;          // 1
    int32_t EndMarker = 0;

    bool operator==(const CalcSettingsRecord&) const = default;
};

// Widths of the eleven texts in disk order.
inline constexpr std::array<int, 11> kCalcSettingsTextWidths = {12, 32, 32, 1024, 1024, 6,
                                                                6,  1,  1,  1,    1};

// The first text of the record that does not fit its field, as a message for the user; "" when
// every text fits.
QString calcSettingsTextProblem(const CalcSettingsRecord& rec);
// Writes the 2340 disk bytes. A text that does not fit raises error 5 with the message above.
void putCalcSettingsRecord(BinaryWriter& out, const CalcSettingsRecord& rec);
// Reads 2340 disk bytes; trailing blanks and NULs of the texts are dropped. A short input raises
// error 62.
CalcSettingsRecord getCalcSettingsRecord(BinaryReader& in);

// The run counts the engine sizes itself by (48 bytes).
struct CalcRunRecord {
    int32_t SegTotal = 0;        // wire segments + host wires + distinct virtual segments
    int32_t ReservedSegs = 0;    // in-core segments
    int32_t LoadCards = 0;       // loss groups + series loads + host wires + virtual segments
    int32_t NetworkCardsX2 = 0;  // 2 x engine network cards
    int32_t SourcePorts = 0;     // CountSourcePorts
    int32_t InsulatedWires = 0;  //
    int32_t SegBound = 0;        // max(wire segments + 1, 3)
    int32_t Word28 = 0;          //
    int32_t Word32 = 0;          //
    int32_t Word36 = 1;          //
    int32_t ReservedSegsSq = 0;  // ReservedSegs squared
    int32_t Extra = 0;           //

    static constexpr int kDiskSize = 48;
    bool operator==(const CalcRunRecord&) const = default;
};
void putCalcRunRecord(BinaryWriter& out, const CalcRunRecord& rec);
CalcRunRecord getCalcRunRecord(BinaryReader& in);

// How the engine allocates its matrix (48 bytes); the memory probe exchanges the same record.
struct MatrixAllocRecord {
    int32_t MatrixFlags = 0;
    int32_t WSPad = 0;
    std::array<int32_t, 4> Words8{};
    int32_t BlockCount = 0;      // 24
    int32_t AllocResult = 0;     // 28, returned by the probe
    int32_t AllocErrNumber = 0;  // 32, returned
    int32_t AllocErrType = 0;    // 36, returned
    int32_t Word40 = 0;
    int32_t Word44 = 0;

    static constexpr int kDiskSize = 48;
    bool operator==(const MatrixAllocRecord&) const = default;
};
void putMatrixAllocRecord(BinaryWriter& out, const MatrixAllocRecord& rec);
MatrixAllocRecord getMatrixAllocRecord(BinaryReader& in);

// The plane-wave excitation (36 bytes).
struct PlaneWaveRecord {
    float Theta = 0;       // 90 - PlaneWave(2)
    float Phi = 0;         // PlaneWave(3)
    float PolAngle = 0;    // PlaneWave(4)
    float AxialRatio = 0;  // PlaneWave(5) unless linear
    float Amplitude = 0;   // PlaneWave(6) x 1.414214
    int32_t PolType = 0;   // 1 linear, 2 right-hand, 3 left-hand circular
    int32_t Word24 = 1;
    int32_t Flags = 0;   // bit 0: the plane wave excites the antenna
    int32_t Word32 = 0;  // PlaneWave(7), rounded

    static constexpr int kDiskSize = 36;
    bool operator==(const PlaneWaveRecord&) const = default;
};
void putPlaneWaveRecord(BinaryWriter& out, const PlaneWaveRecord& rec);
PlaneWaveRecord getPlaneWaveRecord(BinaryReader& in);
