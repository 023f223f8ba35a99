#pragma once

#include "common/fixedtext.h"
#include "common/varray.h"
#include "files/qxheader.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class BinaryReader;
class BinaryWriter;

// Pattern trace files (".PF" 2-D traces, ".PF3" whole 3-D patterns, ".P" + step number of a
// sweep): a run of blocks, each a code byte and an int16 length counting the whole block. The
// header block comes first, then the summary block (code 140, 513 bytes), an optional
// plane-wave block (code 142) and one component block per field component and cut.

inline constexpr uint8_t kTraceSummaryCode = 140;
inline constexpr uint8_t kTracePlaneWaveCode = 142;
inline constexpr uint8_t kTraceGroundWaveTotalCode = 141;
inline constexpr int kTraceSummaryBlockLength = 513;
inline constexpr int kTracePlaneWaveBlockLength = 35;
inline constexpr int16_t kTraceFileId = 1304;
inline constexpr int kTraceRecordLength = 170;
// Component header lengths: far field (shape 0) and ground wave (shape 1).
inline constexpr int kTraceHeaderFarField = 27;
inline constexpr int kTraceHeaderGroundWave = 47;

// Record 2 of the summary block (170 bytes on disk).
struct TraceSummaryRecord {
    FixedText<8> keptText1;
    FixedText<10> keptText2;
    int16_t wire1Segments = 0;
    float wire1Length = 0;
    float load1R = 0;
    float load1X = 0;
    float maxWireHeight = 0;
    float maxGain = 0;
    float traceFrequencyMHz = 0;
    float totalPower = 0;
    float source1R = 0;
    float source1X = 0;
    float swr50 = 0;
    float swrAltZ0 = 0;
    float groundConductivity = 0;
    float groundDielectric = 0;
    FixedText<4> lengthUnitText;
    FixedText<4> diameterUnitText;
    float traceStartAngle = 0;
    float traceStopAngle = 0;
    int16_t tracePointCount = 0;
    int16_t recordVersion = 103;
    int16_t dataShape = 0;
    float planeWaveAmplitude = 0;
    int32_t summaryFlags = 0;
    int32_t wireLossMaterialRow = 0;
};
void writeTraceSummary(const TraceSummaryRecord& rec, BinaryWriter& w);
// Reads 170 bytes (error 62 when fewer are left).
TraceSummaryRecord readTraceSummary(BinaryReader& r);

// One (count, first, step) axis of a ground-wave block.
struct TraceAxis {
    int16_t count = 1;
    float first = 0;
    float step = 0;
};

// One component block. headerLength 27 uses cutKind .. angleStep, 47 uses totalPower and the
// three axes.
struct TraceComponentBlock {
    uint8_t code = 1;
    int headerLength = kTraceHeaderFarField;
    float frequencyMHz = 0;
    uint8_t cutKind = 0;  // 1 elevation cut at a fixed azimuth, 0 azimuth cut
    float fixedAngle = 0;
    uint8_t flags = 0;  // bit 0: a half pattern to be mirrored (older files)
    float firstAngle = 0;
    float angleStep = 0;
    float totalPower = 0;
    TraceAxis distanceAxis;
    TraceAxis azimuthAxis;
    TraceAxis zenithAxis;
    std::vector<float> values;
    QByteArray text1, text2, text3;
};

// Everything one file holds, in writing order.
struct TraceFileContent {
    QString versionText;
    QString title;
    QString groundText;
    QString writtenBy;
    DescHeaderRecord record1;
    TraceSummaryRecord record2;
    bool hasPlaneWave = false;
    int32_t planeWavePolarisation = 1;
    std::array<float, 6> planeWaveValues{};  // PlaneWave elements 2..7
    std::vector<TraceComponentBlock> blocks;
};

// The bytes of a file. A text too long for its length field raises error 5.
QByteArray packTraceFile(const TraceFileContent& content);
// Writes the file through a save file: the old file stays until the new one is complete.
// Failures raise VBError (75 cannot open, 57 cannot write).
void saveTraceFile(const QString& path, const TraceFileContent& content);

// Component lists and their codes by FarFieldPattern column.
const std::vector<int32_t>& FarFieldTraceColumns();    // 1, 2, 3, 4, 5
const std::vector<int32_t>& GroundWaveTraceColumns();  // 6, 5, 4, 9, 8, 7, 1
int32_t FarFieldTraceCode(int32_t column);             // 0 for a column without a code
int32_t GroundWaveTraceCode(int32_t column);
void InitTraceTables();
void FreeTraceTables();

// The ground description of the header block from the description and the engine kind.
QString TraceGroundText(bool nec4Kind, bool nec5Kind);

// ---- Writing the current result ----------------------------------------------------------------

// A component trace of one cut: (0, 0) point count, (j, 0) angle of point j, (0, i) maximum of
// column i of the list (-100.99 without data), (j, i) values; rows 0..n, columns 0..list size.
using TraceArray = VArray<float, 2>;

// What the writer reads of the pattern model and the run. The program installs its own at start;
// until then every answer is empty and the log says that nothing is installed.
class TracePatternPort {
public:
    virtual ~TracePatternPort() = default;
    // The trace of cut i (1-based) with the columns of the list, in list order.
    virtual TraceArray buildTrace(int32_t cut, const std::vector<int32_t>& columns,
                                  const QString& sliceLetter, bool fromPattern3D, int32_t shape,
                                  int32_t pointCount) = 0;
    // The current layout: slice letter, slice index, 2-D point count, 3-D cuts and points per cut.
    virtual QString plotTypeLetter() = 0;
    virtual int32_t sliceIndex() = 0;
    virtual int32_t pointCount2D() = 0;
    virtual int32_t cuts3D() = 0;
    virtual int32_t points3D() = 0;
    virtual float activePlotStep() = 0;
    virtual float patternStartAngle() = 0;
    virtual float patternStopAngle() = 0;
    // The 3-D maximum of the current field type, and trace 0's point count and total maximum.
    virtual float max3DGain() = 0;
    virtual int32_t trace0PointCount() = 0;
    virtual float trace0MaxGain() = 0;
    virtual double totalSourcePower() = 0;
    virtual int32_t wireLossMaterialRow() = 0;
    // The last run calculated the near field.
    virtual bool nearFieldResult() = 0;
    virtual bool traceViewOn() = 0;
    virtual bool nec4Kind() = 0;
    virtual bool nec5Kind() = 0;
    // Start and span of a 3-D slice for the slice letter (0, and 180 or 360).
    virtual void traceAngleSpan(const QString& letter, float& start, float& span) = 0;
    virtual void setPatternDims() = 0;
};
TracePatternPort& tracePatternPort();
void setTracePatternPort(TracePatternPort* port);

// The summary the reader kept of the last primary trace (written again in Trace View), and the
// two texts kept with it.
TraceSummaryRecord& SavedTraceSummary();

// Writes the current far-field result: a 2-D trace (plotType its letter), the displayed slice of
// a 3-D pattern (fromPattern3D), or the whole 3-D pattern (whole3D, plotType "3"). A near-field
// result is refused with error 5. Failures raise VBError.
void WriteTraceFile(const QString& path, const QString& plotType, bool fromPattern3D, bool whole3D);
// The content WriteTraceFile writes.
TraceFileContent BuildTraceFileContent(const QString& plotType, bool fromPattern3D, bool whole3D);

// ---- Reading -----------------------------------------------------------------------------------

namespace tracestatus {
inline constexpr int32_t Read = 0;
inline constexpr int32_t Declined = 1;
inline constexpr int32_t Invalid = 2;
inline constexpr int32_t NotViewable = 3;
}  // namespace tracestatus

// What a read gives before anything of the program is changed.
struct TraceReadResult {
    int32_t status = tracestatus::Read;
    bool currentLayout = false;
    bool is3D = false;
    int32_t shape = -1;
    int32_t pointCount = 0;
    int32_t cuts = 1;
    float step = 0;
    float power = 1.0f;
    float start = 0;  // angle of point 1
    float stop = 0;
    int32_t mirrorFlags = 0;
    DescHeaderRecord record1;
    TraceSummaryRecord record2;
    // (point 0..n, column 0..m, cut 1..c); (0, column, 1) 1.0 marks a column with data.
    VArray<float, 3> pattern;
};

// Parses the bytes of a trace file. Older files ask through the dialog port (warning, plot-type
// choice). columnCount(shape) gives the number of pattern columns (20, or 9 for ground-wave
// data); without it 20 and 9 as the shape says.
TraceReadResult ParseTraceFile(const QByteArray& bytes,
                               const std::function<int32_t(int32_t shape)>& columnCount = {});
// The ground and analysis letters of a ground description.
void GroundLetterFromText(const QString& text, QString& groundLetter, QString& analysisLetter);

// Computes the columns a trace file does not store (mode 0 far field, 1 ground wave). The
// arithmetic comes from the outside library through the math port.
class RecalledPatternMath {
public:
    virtual ~RecalledPatternMath() = default;
    // Inputs: vertical dB, horizontal dB, vertical phase, horizontal phase, power; results in
    // argument order 6..20 of the library's conversion. False when the conversion is not
    // available; the derived columns then stay without data.
    virtual bool fldConv1(float in1, float in2, float in3, float in4, float power,
                          std::array<float, 15>& results) = 0;
    // Results: columns 3, 2 and 1 in that order.
    virtual void vhtDbi(float in1, float in2, float in3, float power, float distance,
                        std::array<float, 3>& results) = 0;
};

// The program's arithmetic: the outside library QXWf27 (also what answers while a test installs
// none).
class ProgramRecalledPatternMath : public RecalledPatternMath {
public:
    bool fldConv1(float in1, float in2, float in3, float in4, float power,
                  std::array<float, 15>& results) override;
    void vhtDbi(float in1, float in2, float in3, float power, float distance,
                std::array<float, 3>& results) override;
};
RecalledPatternMath& recalledPatternMath();
void setRecalledPatternMath(RecalledPatternMath* math);

// The staging array of a recalled 3-D pattern read as an added trace.
VArray<float, 3>& RecalledFarField();

void CompleteRecalledPattern(int32_t mode, float power, VArray<float, 3>& pattern, float distance,
                             bool& fullInputs, bool& converted);

// Reads a trace file (see TraceReadResult) and completes its pattern. asPrimary makes it the
// current result: FarFieldPattern, the 3-D flag and the layout's plot-type letter; otherwise a
// 2-D trace comes back as trace (all columns). status as tracestatus; read errors of the file
// system raise VBError.
void ReadTraceFile(const QString& path, int32_t& status, bool& is3D, float& step,
                   int32_t& pointCount, TraceArray& trace, bool asPrimary, float& power,
                   int32_t& shape);

// Makes a read trace the current result (asPrimary: the pattern, the 3-D flag, the layout's
// plot-type letter and, in Trace View, the description) or returns it as an added 2-D trace.
void ApplyRecalledTrace(TraceReadResult& r, bool asPrimary, TraceArray& trace);

// A cut taken out of a recalled 3-D pattern, with the columns it lacks derived as for a 2-D
// trace (power: the file's total applied power).
TraceArray CompleteSliceTrace(const TraceArray& slice, float power);

// Older trace files (extensions ENT and F<n>): 170-byte records, the description header, the
// summary (its int16 at offset 90 the number of data records) and data records of ten points
// with an angle and three gains each. Status 2 for a file without the description file id; a
// file shorter than its records raises error 62.
TraceReadResult ParseOldTraceFile(const QByteArray& bytes);
// Reads an older file as the primary trace or as an added one (trace); power is the file's total
// applied power (1.0 for 0). Read errors raise VBError.
void ReadOldTraceFile(const QString& path, int32_t& status, TraceArray& trace, bool primary,
                      float& power);

// Which reader takes a trace file: 1 the trace reader (PF, PF3, P<n>), 2 the older reader (ENT,
// F<n>), 0 none.
int32_t TraceReaderOf(const QString& path);
