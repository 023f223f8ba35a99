#pragma once

#include "common/fixedtext.h"
#include "model/description.h"

#include <QByteArray>

#include <array>
#include <cstdint>

class BinaryReader;
class BinaryWriter;

// Record 1 of a record-format description file (170 bytes), also the description summary of
// pattern trace files. Members in file order; the unnamed zero fields are not held.
struct DescHeaderRecord {
    int16_t itemRecords16 = 0;
    int16_t mediaCount = 0;
    FixedText<1> boundaryType;
    float frequencyMHz = 0;
    FixedText<1> oldPlotType;
    float plotAngle = 0;
    float plotStep2D = 0;
    FixedText<30> title;
    int16_t wireCount16 = 0;
    int16_t sourceCount = 0;
    int16_t loadCount = 0;
    FixedText<1> groundType;
    int16_t radialCount = 0;
    float radialDiameter = 0;
    int16_t radialGauge = 0;
    int16_t fileId = 0;
    FixedText<1> unitsLetter;
    FixedText<1> plotRange;
    FixedText<1> oldFieldTypeLetter;
    float outerRing = 0;
    float startAngle = 0;
    float endAngle = 0;
    FixedText<1> oldLoadType;
    float groundWaveDistance = 0;
    std::array<uint8_t, 4> spareSingle{};  // carried as it stands
    FixedText<1> lnetValueType;
    float plotStep2DCopy = 0;
    float refLevel = 0;
    float wireResistivity = 0;
    float wirePermeability = 0;
    float altZ0 = 0;
    int16_t version = 0;
    FixedText<1> diaUnits;
    FixedText<1> loadValueType;
    int16_t fieldTypeNumber = 0;
    int16_t lineCount = 0;
    FixedText<1> plotType;
    FixedText<1> analysisType;
    int32_t itemRecords = 0;
    int32_t wireCount = 0;
    float plotStep3D = 0;
    int32_t optionFlags = 0;
    int32_t writerVersionCode = 0;
    float linPlotScaleDb = 0;
    int16_t xfmrCount = 0;
    int16_t netCount = 0;
    int16_t lnetCount = 0;
    int16_t virtSegCount = 0;
    int16_t spareCount = 0;
    FixedText<1> analysisTypeExt;
};

inline constexpr int kQXRecordLength = 170;
inline constexpr int32_t kQXLayoutVersion = 50;
// Bit 1 of optionFlags: the one source of the file is a stand-in for "no sources".
inline constexpr int32_t kNoSourceFlag = 2;

// The 170 bytes of a header, field by field.
void writeDescHeader(const DescHeaderRecord& h, BinaryWriter& w);
QByteArray packDescHeader(const DescHeaderRecord& h);
// Reads 170 bytes from the reader's position (error 62 when fewer are left).
DescHeaderRecord readDescHeader(BinaryReader& r);

int32_t Max5Lng(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

// From layout 47 on, sourceCount 1 with the no-source flag means no sources; the flag is then
// cleared. Earlier layouts are left alone.
void ApplyNoSourceFlag(DescHeaderRecord& header);

// mode "R": fills the newer letters from the older ones after a read. Any other mode: fills the
// older letters before a write; with load value type "R" the description's LoadLaplace receives
// the Laplace form of each load's RLC values at freqMHz.
void ReconcileHeaderLetters(DescHeaderRecord& header, const QString& mode, int32_t loadCount,
                            double twoPi, Description& d, float freqMHz);

// Every header field from the description (which also gives SourceKind and the load tables).
void DescToFileHeader(Description& d, DescHeaderRecord& header, double twoPi, float freqMHz,
                      int32_t fileId);

// The description members the header carries; others keep their values. defaultAnalysis is the
// configured high-accuracy analysis letter for headers that do not name one.
void FileHeaderToDesc(DescHeaderRecord& header, DescRec& desc, const QString& defaultAnalysis);

// The configured high-accuracy ground-analysis letter ("H" or "X").
QString DefaultAnalysisLetter();

// Whether the numbers of a main record read from a file can be used: every value finite, the
// pattern angles within ten turns (so that point counts derived from them stay countable). A
// record that fails is a damaged file.
bool RecordValuesUsable(const DescRec& rec);
