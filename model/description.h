#pragma once

#include "common/fixedtext.h"
#include "common/varray.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The antenna description: its main record, its item tables and the placement table. Lengths are
// held in metres, angles in degrees, frequencies in MHz, impedances in ohms; the user's units only
// change how values are shown.

// The main record. Numbers and texts as they are stored; texts of fixed width.
struct DescRec {
    int32_t FileVersion = 0;
    int32_t NWires = 0;
    int32_t NSources = 0;
    int32_t NLoads = 0;
    int32_t NMedia = 0;
    int32_t NTLines = 0;
    int32_t NRadials = 0;
    int32_t FieldsToPlot = 0;
    int32_t OptionBits = 0;
    float FreqMHz = 0;
    float PlotAngle = 0;
    float StartAngle = 0;
    float Step2D = 0;
    float Step3D = 0;
    float EndAngle = 0;
    float OuterRing = 0;
    float RefLevel = 0;
    float RadialDia = 0;
    int32_t RadialGauge = 0;
    float LossRho = 0;
    float LossPerm = 0;
    float GndWaveDist = 0;
    std::array<uint8_t, 4> Spare88{};
    float AltZ0 = 0;
    FixedText<128> Reserved128;
    FixedText<30> Title;
    FixedText<1> UnitsLetter;
    FixedText<1> DiaUnitsLetter;
    FixedText<1> RangeLetter;
    FixedText<1> PlotTypeLetter;
    FixedText<1> GroundLetter;
    FixedText<1> AnalysisLetter;
    FixedText<1> BoundaryLetter;
    FixedText<1> LoadTypeLetter;
    FixedText<1> LNetTypeLetter;
    int32_t WriterVersion = 0;
    float LinScaleRange = 0;
    int32_t NXfmrs = 0;
    int32_t NNets = 0;
    int32_t NLNets = 0;
    int32_t NVirtSegs = 0;
    int32_t Spare456 = 0;
    FixedText<312> Reserved312;

    bool operator==(const DescRec&) const = default;
};

// Size of the record's packed image (block 2 of the block file format), which a file precedes by
// the 32-bit value 603.
inline constexpr int kDescRecPackedSize = 603;

// The packed image: every field in order, little-endian, each text character one Windows-1252
// byte, no alignment bytes.
QByteArray packDescRecord(const DescRec& rec);
// Reads a packed image; false (and rec unchanged) when fewer than 603 bytes are given.
bool unpackDescRecord(const QByteArray& bytes, DescRec& rec);

// One source value: amplitude (V or A) and phase (degrees).
struct SrcVal {
    float Amp = 0;
    float Phase = 0;
    bool operator==(const SrcVal&) const = default;
};

// One R + jX value in ohms.
struct ZVal {
    float R = 0;
    float X = 0;
    bool operator==(const ZVal&) const = default;
};

// Attached item types: the first index of ObjPos.
namespace objtype {
inline constexpr int Source = 1;
inline constexpr int Load = 2;
inline constexpr int TLine = 3;
inline constexpr int Xfmr = 4;
inline constexpr int LNet = 5;
inline constexpr int Net = 6;
}  // namespace objtype

// Fields of ObjPos per item end.
namespace objfield {
inline constexpr int Wire = 1;       // wire as specified; -k virtual segment k; 0 none
inline constexpr int PosPct = 2;     // specified position, percent from end 1
inline constexpr int ActPct = 3;     // actual position (centre of the segment used)
inline constexpr int EnginePct = 4;  // actual position as converted for the engine
inline constexpr int AbsSeg = 5;     // absolute segment, or a negative placement code
inline constexpr int Stub = 6;       // transmission-line stub code
inline constexpr int UsedWire = 8;   // wire actually used
inline constexpr int WireSeg = 9;    // segment within that wire
}  // namespace objfield

// Stub codes in field 6 of a transmission-line end.
inline constexpr int kStubShorted = -100001;
inline constexpr int kStubOpen = -100002;

// WireStatus bit values.
namespace wirestatus {
inline constexpr int Mark = 1;
inline constexpr int ZeroLength = 2;
inline constexpr int OnOrInGround = 4;
inline constexpr int Duplicate = 8;
inline constexpr int TooShort = 16;
inline constexpr int ThroughGround = 32;
}  // namespace wirestatus

// The item capacity of ObjPos grows in steps of this many items.
inline constexpr int kObjPosStep = 50;

struct Description {
    Description();

    DescRec DescRecord;

    // Wires, 1..NWires.
    VArray<float, 3> WireEnds;     // (1..3 xyz, 1..2 end, wire)
    VArray<float, 1> WireDia;      // metres
    VArray<int32_t, 1> WireGauge;  // AWG the wire was entered with, -1 none
    VArray<int32_t, 1> WireSegs;
    VArray<int32_t, 1> WireStatus;    // wirestatus:: bits
    VArray<float, 1> WireLength;      // metres
    VArray<float, 2> WireInsul;       // (1 dielectric constant, 2 thickness, 3 loss tangent; wire)
    VArray<float, 2> WireLossData;    // (1 conductivity, 2 relative permeability; wire)
    VArray<int32_t, 2> WireSegRange;  // (1 first, 2 last absolute segment; 0..NWires)
    VArray<int32_t, 3> WireConn;      // junction ring (1..3 slot, 1..2 end, wire)

    // Sources, rows 1..NSources of 0..n.
    VArray<SrcVal, 1> SrcValue;
    VArray<QString, 1> SrcType;  // "I", "V", "J", "W"

    // Loads.
    VArray<ZVal, 1> LoadZ;
    VArray<float, 2> LoadRLC;        // (1 R, 2 L henries, 3 C farads, 4 R frequency MHz; row)
    VArray<QString, 1> LoadRLCType;  // "S", "P", "T"
    VArray<float, 3> LoadLaplace;    // (1 numerator, 2 denominator; 0..5 power of s; row)
    VArray<QString, 1> LoadConn;     // "S" series, "P" parallel

    // Ground media.
    VArray<float, 1> MedCond;
    VArray<float, 1> MedDielC;
    VArray<float, 1> MedCoord;
    VArray<float, 1> MedHeight;

    // Two-port items.
    VArray<float, 2> TLData;         // (1 Z0, 2 length, 3 velocity factor, 4 loss dB/m, 5 loss MHz)
    VArray<float, 2> XfmrData;       // (1..2 port Z0)
    VArray<ZVal, 2> LNetZ;           // (1 series, 2 shunt branch; row)
    VArray<float, 3> LNetRLC;        // (branch, 1..4 as LoadRLC, row)
    VArray<QString, 2> LNetRLCType;  // (branch, row)
    VArray<float, 2> NetY;           // (1..6 Y11 Y12 Y22 re/im, 7 orientation; row)

    VArray<float, 1> PlaneWave;  // 1..7
    int32_t SourceKind = 0;      // 1: excited by the plane wave

    // Placement of attached items (1..6 type, 1..9 field, 1..2 end, 0..capacity item);
    // (t, 1, 1, 0) holds the count of type t.
    VArray<float, 4> ObjPos;

    // Units shown to the user (set by SetUnitFactors).
    float LenFactor = 1;
    double LenFactorDbl = 1;
    float DiaFactor = 1000;
    QString LenUnitText = QStringLiteral("m");
    QString DiaUnitText = QStringLiteral("mm");
    float Wavelength = 1;  // free-space wavelength at FreqMHz, metres
};

// The program's one current description.
Description& curDesc();
// Replaces the current description by an empty one (tests, program start).
void resetCurDesc();

// Sets LenFactor, LenFactorDbl, DiaFactor, LenUnitText and DiaUnitText from the units letters and
// the wavelength.
void SetUnitFactors(Description& d);
void SetUnitFactors();

// Count of attached type t from the record (0 for any other t).
int32_t ObjectCount(int t, const DescRec& record);
// Ends per item of type t: 2 for split sources and two-port items, else 1; 0 for unknown types.
int32_t ObjectEndCount(int t, bool split);
// "S" (or the given source letter), "L", "T", "X", "LN", "N" for types 1..6; "" otherwise.
QString ObjectTypeLetter(int t, bool useGiven = false, const QString& given = QString());
// 1..6 for "S", "L", "T", "X", "LN", "N" (exact); with acceptSourceTypes also "I", "V", "J", "W"
// give 1; anything else 0.
int32_t ObjectTypeFromLetter(const QString& letter, bool acceptSourceTypes);
// Whether an end of a transmission line is a stub end.
bool IsStubEnd(int t, int item, int end, const VArray<float, 4>& placements);
