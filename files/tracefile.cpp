/*
 * Builds, packs and saves a trace file: a text block, a summary block, an optional plane-wave
 * block and the component blocks. WriteTraceFile runs the whole path: BuildTraceFileContent
 * collects values from the current description and the pattern port, packTraceFile turns them into
 * bytes, and saveTraceFile writes those. The component tables tie pattern columns to the codes
 * stored in the file. The pattern port and the saved summary are shared state, so a port has to be
 * installed before a trace is built; the fallback port yields no component blocks.
 */
#include "files/tracefile.h"

#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/dialogport.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/sessionlog.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "model/qxwf27lib.h"
#include "model/reporttexts.h"
#include "model/sourcedata.h"
#include "model/wireloss.h"
#include "nec/resulttables.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QFile>

#include <algorithm>
#include <cmath>

// ---- Summary record ----------------------------------------------------------------------------

void writeTraceSummary(const TraceSummaryRecord& rec, BinaryWriter& w) {
    // The fields have fixed widths and no tags, so position alone identifies them: a change of
    // order or width has to be made in readTraceSummary as well.
    w.putFixedText(rec.keptText1.text(), 8);
    w.putFixedText(rec.keptText2.text(), 10);
    w.putInt16(rec.wire1Segments);
    // Thirteen floats in the same order as the pointer list in readTraceSummary; swapping two
    // entries in one list alone would exchange their values without any error.
    for (float v : {rec.wire1Length, rec.load1R, rec.load1X, rec.maxWireHeight, rec.maxGain,
                    rec.traceFrequencyMHz, rec.totalPower, rec.source1R, rec.source1X, rec.swr50,
                    rec.swrAltZ0, rec.groundConductivity, rec.groundDielectric}) {
        w.putFloat(v);
    }
    w.putFixedText(rec.lengthUnitText.text(), 4);
    w.putFixedText(rec.diameterUnitText.text(), 4);
    w.putFloat(rec.traceStartAngle);
    w.putFloat(rec.traceStopAngle);
    w.putInt16(rec.tracePointCount);
    w.putInt16(0);
    w.putFixedText(QString(32, QLatin1Char(' ')), 32);
    w.putInt16(rec.recordVersion);
    w.putInt16(rec.dataShape);
    w.putFloat(rec.planeWaveAmplitude);
    w.putInt32(rec.summaryFlags);
    w.putInt32(rec.wireLossMaterialRow);
    // The fields above come to 140 bytes, and these 30 zeros bring the record to 170.
    w.putBytes(QByteArray(30, '\0'));
}

// Takes the fields in the order writeTraceSummary puts them. The record version is returned as
// found, so telling versions apart is left to the caller.
TraceSummaryRecord readTraceSummary(BinaryReader& r) {
    TraceSummaryRecord rec;
    rec.keptText1 = r.getFixedText(8);
    rec.keptText2 = r.getFixedText(10);
    rec.wire1Segments = r.getInt16();
    for (float* v : {&rec.wire1Length, &rec.load1R, &rec.load1X, &rec.maxWireHeight, &rec.maxGain,
                     &rec.traceFrequencyMHz, &rec.totalPower, &rec.source1R, &rec.source1X,
                     &rec.swr50, &rec.swrAltZ0, &rec.groundConductivity, &rec.groundDielectric}) {
        *v = r.getFloat();
    }
    rec.lengthUnitText = r.getFixedText(4);
    rec.diameterUnitText = r.getFixedText(4);
    rec.traceStartAngle = r.getFloat();
    rec.traceStopAngle = r.getFloat();
    rec.tracePointCount = r.getInt16();
    // The results of this read and the next are dropped; they move the position past 2 + 32 filler
    // bytes, without which the later fields would be taken from the wrong place.
    r.getInt16();
    r.getBytes(32);
    rec.recordVersion = r.getInt16();
    rec.dataShape = r.getInt16();
    rec.planeWaveAmplitude = r.getFloat();
    rec.summaryFlags = r.getInt32();
    rec.wireLossMaterialRow = r.getInt32();
    r.getBytes(30);
    return rec;
}

// ---- Packing -----------------------------------------------------------------------------------

namespace {

// An axis takes 10 bytes. One that holds a single value is given a step of 0 by
// BuildTraceFileContent.
void putAxis(BinaryWriter& w, const TraceAxis& a) {
    w.putInt16(a.count);
    w.putFloat(a.first);
    w.putFloat(a.step);
}

// Block lengths are stored as signed 16-bit numbers, so a block above 32767 bytes raises Overflow
// instead of wrapping to a negative length.
int16_t blockLength(qsizetype length) {
    if (length > 32767) {
        raiseError(vberr::Overflow);
    }
    return static_cast<int16_t>(length);
}

// Packs one component as fixed fields, values and three texts. The far-field fields take 27 bytes,
// counting the code and the length itself, so with that header 73 values and no text make a block
// of 27 + 4 * 73 = 319 bytes.
void packComponent(const TraceComponentBlock& b, BinaryWriter& w) {
    // Keeps each count within its own field: one byte for texts 1 and 2, two bytes for text 3 and
    // the values. The sum is limited separately by blockLength, which with a 27-byte header and no
    // text allows 8185 values.
    if (b.text1.size() > 255 || b.text2.size() > 255 || b.text3.size() > 32767 ||
        b.values.size() > 32767) {
        raiseError(vberr::InvalidCall);
    }
    // Any header length other than the ground-wave one is packed as far field, so an odd
    // headerLength never reaches the file.
    const int h =
        b.headerLength == kTraceHeaderGroundWave ? kTraceHeaderGroundWave : kTraceHeaderFarField;
    const qsizetype length = h + 4 * static_cast<qsizetype>(b.values.size()) + b.text1.size() +
                             b.text2.size() + b.text3.size();
    w.putBytes(QByteArray(1, static_cast<char>(b.code)));
    w.putInt16(blockLength(length));
    w.putBytes(QByteArray(1, static_cast<char>(b.text1.size())));
    w.putBytes(QByteArray(1, static_cast<char>(b.text2.size())));
    w.putInt16(static_cast<int16_t>(b.text3.size()));
    w.putFloat(b.frequencyMHz);
    if (h == kTraceHeaderFarField) {
        w.putBytes(QByteArray(1, static_cast<char>(b.cutKind)));
        w.putFloat(b.fixedAngle);
        w.putBytes(QByteArray(1, static_cast<char>(b.flags)));
        w.putInt16(static_cast<int16_t>(b.values.size()));
        w.putFloat(b.firstAngle);
        w.putFloat(b.angleStep);
    } else {
        // This form has no value count of its own; it follows from the axes. BuildTraceFileContent
        // gives two axes a count of 1 and the third the number of points, so the product of the
        // counts is the number of values.
        w.putFloat(b.totalPower);
        // The explicit size is needed because the second byte is zero, where a plain C string
        // would end.
        w.putBytes(QByteArray("\x01\x00", 2));
        putAxis(w, b.distanceAxis);
        putAxis(w, b.azimuthAxis);
        putAxis(w, b.zenithAxis);
    }
    for (float v : b.values) {
        w.putFloat(v);
    }
    w.putBytes(b.text1);
    w.putBytes(b.text2);
    w.putBytes(b.text3);
}

}  // namespace

// The texts are converted before they are measured, since the stored lengths count CP1252 bytes
// and not QString characters.
QByteArray packTraceFile(const TraceFileContent& c) {
    const QByteArray version = toCp1252(c.versionText);
    const QByteArray title = toCp1252(c.title);
    const QByteArray ground = toCp1252(c.groundText);
    const QByteArray writtenBy = toCp1252(c.writtenBy);
    if (version.size() > 255 || title.size() > 255 || ground.size() > 255 ||
        writtenBy.size() > 32767) {
        raiseError(vberr::InvalidCall);
    }
    BinaryWriter w;
    w.putBytes(QByteArray(1, '\x10'));
    // The 8 covers the code, the block length, three one-byte text lengths and a two-byte one.
    // Texts of 10, 20, 30 and 40 bytes thus give 108.
    w.putInt16(blockLength(8 + version.size() + title.size() + ground.size() + writtenBy.size()));
    w.putBytes(QByteArray(1, static_cast<char>(version.size())));
    w.putBytes(QByteArray(1, static_cast<char>(title.size())));
    w.putBytes(QByteArray(1, static_cast<char>(ground.size())));
    w.putInt16(static_cast<int16_t>(writtenBy.size()));
    w.putBytes(version + title + ground + writtenBy);

    w.putBytes(QByteArray(1, static_cast<char>(kTraceSummaryCode)));
    // This length is a constant, so it must change together with the size of the header record,
    // the summary record or the zero-filled record that follow.
    w.putInt16(kTraceSummaryBlockLength);
    writeDescHeader(c.record1, w);
    writeTraceSummary(c.record2, w);
    w.putBytes(QByteArray(kTraceRecordLength, '\0'));

    if (c.hasPlaneWave) {
        w.putBytes(QByteArray(1, static_cast<char>(kTracePlaneWaveCode)));
        // Another constant length, to be kept in step with the fields below: 11 bytes up to and
        // including the polarisation, then 4 for each value.
        w.putInt16(kTracePlaneWaveBlockLength);
        w.putInt32(1);
        w.putInt32(c.planeWavePolarisation);
        for (float v : c.planeWaveValues) {
            w.putFloat(v);
        }
    }
    for (const TraceComponentBlock& b : c.blocks) {
        packComponent(b, w);
    }
    return w.bytes();
}

// Packs everything before the file is touched, so a value that does not fit the format raises its
// error while the file at path is still as it was. A failed write is raised with the cause as its
// text.
void saveTraceFile(const QString& path, const TraceFileContent& content) {
    const QByteArray bytes = packTraceFile(content);
    bool openFailed = false;
    QString why;
    if (!SaveWholeFile(path, bytes, &why, &openFailed)) {
        // A file that could not be opened for a reason not named is one that cannot be used.
        const int number = WriteErrorNumber(why);
        raiseError(openFailed && number == vberr::DeviceIO ? vberr::PathFileAccess : number, why);
    }
}

// ---- Component tables --------------------------------------------------------------------------

namespace {

// Links pattern columns to stored component codes. The lists set which columns are requested and
// the order of their blocks; the code arrays are indexed by column number, and 0 means no code.
// Ground-wave columns 6, 5, 4, 9, 8, 7, 1 thus give blocks 96, 98, 97, 99, 101, 100, 141.
struct TraceTables {
    std::vector<int32_t> farFieldColumns{1, 2, 3, 4, 5};
    std::vector<int32_t> groundWaveColumns{6, 5, 4, 9, 8, 7, 1};
    std::array<int32_t, 21> farFieldCodes{};    // by column 1..20
    std::array<int32_t, 10> groundWaveCodes{};  // by column 1..9
    TraceTables() {
        farFieldCodes[1] = 1;
        farFieldCodes[2] = 2;
        farFieldCodes[3] = 3;
        farFieldCodes[4] = 10;
        farFieldCodes[5] = 11;
        groundWaveCodes[1] = 141;
        groundWaveCodes[4] = 97;
        groundWaveCodes[5] = 98;
        groundWaveCodes[6] = 96;
        groundWaveCodes[7] = 100;
        groundWaveCodes[8] = 101;
        groundWaveCodes[9] = 99;
    }
};

const TraceTables& traceTables() {
    static const TraceTables tables;
    return tables;
}

}  // namespace

const std::vector<int32_t>& FarFieldTraceColumns() {
    return traceTables().farFieldColumns;
}
const std::vector<int32_t>& GroundWaveTraceColumns() {
    return traceTables().groundWaveColumns;
}
int32_t FarFieldTraceCode(int32_t column) {
    // The range test guards the array index. Column 4 gives 10; column 6 is in range but has no
    // code and gives 0, as does 21.
    return column >= 1 && column <= 20 ? traceTables().farFieldCodes[static_cast<size_t>(column)]
                                       : 0;
}
int32_t GroundWaveTraceCode(int32_t column) {
    return column >= 1 && column <= 9 ? traceTables().groundWaveCodes[static_cast<size_t>(column)]
                                      : 0;
}
// The tables are built on first use and live as long as the program.
void InitTraceTables() {
    (void)traceTables();
}
// The tables have static storage, so there is nothing to release and lookups still work after this
// call.
void FreeTraceTables() {}

// ---- Writer ------------------------------------------------------------------------------------

namespace {

// The number text with a blank before a non-negative number and no "0" before the point.
QString strNumber(float v) {
    return (v >= 0 ? QStringLiteral(" ") : QString()) + ShortDotTextSng(v);
}

// Stands in while nothing is installed: no pattern, no layout, and the log says why.
class UnsetTracePattern : public TracePatternPort {
public:
    TraceArray buildTrace(int32_t cut, const std::vector<int32_t>& columns, const QString&, bool,
                          int32_t, int32_t) override {
        notInstalled(QStringLiteral("buildTrace"));
        // Row 0 is enough, because the writer looks there first to decide whether a column is used
        // at all.
        TraceArray t(0, 0, 0, static_cast<int32_t>(columns.size()));
        for (int32_t i = 1; i <= t.UBound(2); ++i) {
            t(0, i) = -100.99f;  // no data: the writer leaves the column out
        }
        (void)cut;
        return t;
    }
    QString plotTypeLetter() override {
        notInstalled(QStringLiteral("plotTypeLetter"));
        return curDesc().DescRecord.PlotTypeLetter.text();
    }
    // With slice 1 and no cuts, a single-slice build asks for one trace and drops all its columns,
    // while a whole 3-D build loops from 1 to 0 and asks for none.
    int32_t sliceIndex() override { return 1; }
    int32_t pointCount2D() override { return 0; }
    int32_t cuts3D() override { return 0; }
    int32_t points3D() override { return 0; }
    float activePlotStep() override { return 0; }
    float patternStartAngle() override { return 0; }
    float patternStopAngle() override { return 0; }
    float max3DGain() override { return -100.99f; }
    int32_t trace0PointCount() override { return 0; }
    float trace0MaxGain() override { return -100.99f; }
    double totalSourcePower() override { return 0; }
    int32_t wireLossMaterialRow() override { return 0; }
    bool nearFieldResult() override { return false; }
    // False makes fillTraceSummary work from the current description instead of the saved summary.
    bool traceViewOn() override {
        notInstalled(QStringLiteral("traceViewOn"));
        return false;
    }
    bool nec4Kind() override { return false; }
    bool nec5Kind() override { return false; }
    void traceAngleSpan(const QString&, float& start, float& span) override {
        start = 0;
        span = 0;
    }
    void setPatternDims() override { notInstalled(QStringLiteral("setPatternDims")); }

private:
    static void notInstalled(const QString& what) {
        LogLine(QStringLiteral("*** Error: the trace pattern port is not installed (") + what +
                QStringLiteral(")"));
    }
};
UnsetTracePattern g_unsetPatternPort;
// Not owned; null selects the fallback port.
TracePatternPort* g_patternPort = nullptr;
// The source of the summary while a trace is being viewed. Its two kept texts also go into each
// record filled from the description.
TraceSummaryRecord g_savedSummary;

float calcResultsFrequency() {
    return calcState().CurFreqMHz;
}

}  // namespace

// F and P return at once; any other letter is worded as real ground. Letter H without nec5Kind,
// conductivity 0.005 and constant 13 give "Real Ground, High Accuracy Analysis, Cond = .005   Diel
// Const = 13".
QString TraceGroundText(bool nec4Kind, bool nec5Kind) {
    const Description& d = curDesc();
    const QString g = d.DescRecord.GroundLetter.text();
    if (g == QStringLiteral("F")) {
        return QStringLiteral("Free Space");
    }
    if (g == QStringLiteral("P")) {
        return QStringLiteral("Perfect Ground");
    }
    const QString a = d.DescRecord.AnalysisLetter.text();
    QString analysis;
    if (a == QStringLiteral("M")) {
        analysis = QStringLiteral("MININEC-type Analysis, ");
    } else if (a == QStringLiteral("H")) {
        // H is worded as extended accuracy for nec5Kind only, X for either engine kind. An
        // analysis letter not handled here leaves this part of the text empty.
        analysis = nec5Kind ? QStringLiteral("Extended Accuracy Analysis, ")
                            : QStringLiteral("High Accuracy Analysis, ");
    } else if (a == QStringLiteral("X")) {
        analysis = nec4Kind || nec5Kind ? QStringLiteral("Extended Accuracy Analysis, ")
                                        : QStringLiteral("High Accuracy Analysis, ");
    }
    QString wave;
    if (d.DescRecord.GndWaveDist != 0) {
        wave = QStringLiteral("Ground Wave: Distance =") + strNumber(d.DescRecord.GndWaveDist) +
               QStringLiteral(", ");
    }
    // Only the first medium is named, and a missing array reads as 0.
    const float cond = d.MedCond.isAllocated() && d.MedCond.UBound(1) >= 1 ? d.MedCond(1) : 0;
    const float diel = d.MedDielC.isAllocated() && d.MedDielC.UBound(1) >= 1 ? d.MedDielC(1) : 0;
    return QStringLiteral("Real Ground, ") + analysis + wave + QStringLiteral("Cond =") +
           strNumber(cond) + QStringLiteral("   Diel Const =") + strNumber(diel);
}

TracePatternPort& tracePatternPort() {
    return g_patternPort ? *g_patternPort : g_unsetPatternPort;
}
// The pointer is stored without taking ownership, so the object has to outlive its use here; null
// brings the fallback back.
void setTracePatternPort(TracePatternPort* port) {
    g_patternPort = port;
}

// Gives out the shared record itself, so a change made through the reference shows up in summaries
// filled later.
TraceSummaryRecord& SavedTraceSummary() {
    return g_savedSummary;
}

namespace {

float maxWireEndHeight(const Description& d, TracePatternPort& port) {
    if (port.traceViewOn()) {
        return g_savedSummary.maxWireHeight;
    }
    // Starts far below any real height so that ends at negative heights still count; with no wires
    // this value is the result.
    float h = -1e12f;
    // Bounded by the wire count and the array size, so a count larger than the array does not read
    // past its end. Both ends of each wire are compared by their third coordinate.
    for (int w = 1;
         w <= d.DescRecord.NWires && d.WireEnds.isAllocated() && w <= d.WireEnds.UBound(3); ++w) {
        h = std::max({h, d.WireEnds(3, 1, w), d.WireEnds(3, 2, w)});
    }
    return h;
}

// Element 1 of an array, or def when the array is not allocated or its bounds leave out 1.
template <typename T, typename A>
T firstOr(const A& arr, T def) {
    return arr.isAllocated() && arr.LBound(1) <= 1 && arr.UBound(1) >= 1 ? arr(1) : def;
}

// Fills the summary in one of two ways: from the saved summary while a trace is viewed, otherwise
// from the current description and the port. The two are told apart in the file by record version
// 101 or 103.
TraceSummaryRecord fillTraceSummary(bool whole3D, int32_t shape, TracePatternPort& port) {
    if (port.traceViewOn()) {
        TraceSummaryRecord rec = g_savedSummary;
        rec.recordVersion = 101;
        rec.planeWaveAmplitude = 0;
        // Sets the lowest bit and keeps the other flags of the saved record, whereas a newly
        // filled record has this bit alone.
        rec.summaryFlags |= 1;
        rec.wireLossMaterialRow = port.wireLossMaterialRow();
        return rec;
    }
    Description& d = curDesc();
    const DescRec& dr = d.DescRecord;
    TraceSummaryRecord rec;
    rec.keptText1 = g_savedSummary.keptText1;
    rec.keptText2 = g_savedSummary.keptText2;
    rec.recordVersion = 103;
    rec.wire1Segments = static_cast<int16_t>(dr.NWires >= 1 ? firstOr(d.WireSegs, 0) : 0);
    rec.wire1Length = dr.NWires >= 1 ? firstOr(d.WireLength, 0.0f) : 0.0f;
    if (dr.NLoads >= 1 && d.LoadZ.isAllocated() && d.LoadZ.UBound(1) >= 1) {
        rec.load1R = d.LoadZ(1).R;
        rec.load1X = d.LoadZ(1).X;
    }
    const bool pw = d.SourceKind == 1;
    // Element 6 is read only if the array reaches that far; for ordinary sources the amplitude is
    // 0.
    rec.planeWaveAmplitude =
        pw && d.PlaneWave.isAllocated() && d.PlaneWave.UBound(1) >= 6 ? d.PlaneWave(6) : 0.0f;
    rec.maxWireHeight = maxWireEndHeight(d, port);
    if (whole3D) {
        rec.maxGain = port.max3DGain();
        const float step = port.activePlotStep();
        // Counts the points of one cut, both ends included. A step of 5 gives 36 intervals,
        // doubled to 72 in free space, so 73 points; a step of 0 skips the division and leaves 1.
        int32_t n = step > 0 ? CLng(180.0 / step) : 0;
        if (dr.GroundLetter == "F") {
            n *= 2;
        }
        rec.tracePointCount = static_cast<int16_t>(n + 1);
    } else {
        rec.maxGain = port.trace0MaxGain();
        rec.tracePointCount = static_cast<int16_t>(port.trace0PointCount());
    }
    rec.traceFrequencyMHz = calcResultsFrequency();
    // A plane wave has no source impedance, so the source and SWR fields then keep the values the
    // record was created with.
    if (!pw && dr.NSources >= 1) {
        PolarSng v;
        PolarSng c;
        double power = 0;
        GetSourceLoadData(1, 105, v, c, rec.source1R, rec.source1X, power);
        rec.swr50 = SwrFromZ(rec.source1R, rec.source1X, 50.0f);
        rec.swrAltZ0 = SwrFromZ(rec.source1R, rec.source1X, dr.AltZ0);
    } else if (!pw) {
        // Without any source the SWR is worked out from an impedance of zero.
        rec.swr50 = SwrFromZ(0, 0, 50.0f);
        rec.swrAltZ0 = SwrFromZ(0, 0, dr.AltZ0);
    }
    // The ground constants are filled for real ground only, though the description may hold media
    // for other ground types too.
    if (dr.GroundLetter == "R") {
        rec.groundConductivity = firstOr(d.MedCond, 0.0f);
        rec.groundDielectric = firstOr(d.MedDielC, 0.0f);
    }
    rec.lengthUnitText = d.LenUnitText;
    rec.diameterUnitText = d.DiaUnitText;
    rec.traceStartAngle = port.patternStartAngle();
    rec.traceStopAngle = port.patternStopAngle();
    rec.dataShape = static_cast<int16_t>(whole3D ? 0 : shape);
    rec.totalPower = static_cast<float>(port.totalSourcePower());
    rec.summaryFlags = 1;
    rec.wireLossMaterialRow = port.wireLossMaterialRow();
    return rec;
}

}  // namespace

// Gathers a complete file content without touching the disk. whole3D takes every cut of the 3-D
// pattern; otherwise one slice is taken, from the 3-D pattern when fromPattern3D is set.
// Near-field results raise InvalidCall, as they have no far-field trace.
TraceFileContent BuildTraceFileContent(const QString& plotType, bool fromPattern3D, bool whole3D) {
    TracePatternPort& port = tracePatternPort();
    if (port.nearFieldResult()) {
        raiseError(vberr::InvalidCall);
    }
    Description& d = curDesc();
    const DescRec& dr = d.DescRecord;
    const QString sliceLetter = whole3D ? QStringLiteral("E") : port.plotTypeLetter();
    // A ground-wave distance other than 0 selects the ground-wave shape, which decides the header
    // form, the column list and the codes together.
    const int32_t shape = dr.GndWaveDist != 0 ? 1 : 0;
    const int h = shape == 1 ? kTraceHeaderGroundWave : kTraceHeaderFarField;
    if (shape == 0 && fromPattern3D) {
        port.setPatternDims();
    }
    const float freq = calcResultsFrequency();
    const float step = port.activePlotStep();

    TraceFileContent c;
    c.versionText = PgmTitle(true);
    c.title = dr.Title.trimmed();
    c.groundText = TraceGroundText(port.nec4Kind(), port.nec5Kind());
    c.writtenBy = QStringLiteral("Written by ") + PgmTitle(false);

    c.record2 = fillTraceSummary(whole3D, shape, port);
    DescToFileHeader(d, c.record1, kTwoPi, freq, kTraceFileId);
    // For a slice of a 3-D pattern the header's 2-D plot fields are replaced to describe that
    // slice. This has to follow DescToFileHeader, which fills the record from the description.
    if (fromPattern3D && !whole3D) {
        float start = 0;
        float span = 0;
        port.traceAngleSpan(sliceLetter, start, span);
        c.record1.startAngle = start;
        // This field receives the span given by the port, not the angle at which the trace stops.
        c.record1.endAngle = span;
        c.record1.plotType = plotType;
        c.record1.plotStep2D = c.record1.plotStep3D;
        // Slices count from 1, so slice 4 at a step of 5 lies at 15 degrees.
        c.record1.plotAngle = step * static_cast<float>(port.sliceIndex() - 1);
    }

    if (d.SourceKind == 1) {
        c.hasPlaneWave = true;
        // Reads elements beyond the array's end as 0, so a short or missing array still fills the
        // block.
        const auto pw = [&](int i) {
            return d.PlaneWave.isAllocated() && i <= d.PlaneWave.UBound(1) ? d.PlaneWave(i) : 0.0f;
        };
        c.planeWavePolarisation = CLng(pw(1));
        for (int i = 0; i < 6; ++i) {
            // Element 1 is the polarisation, so the six values come from elements 2 to 7.
            c.planeWaveValues[static_cast<size_t>(i)] = pw(i + 2);
        }
    }

    const std::vector<int32_t>& columns =
        shape == 1 ? GroundWaveTraceColumns() : FarFieldTraceColumns();
    int32_t firstCut = port.sliceIndex();
    int32_t lastCut = firstCut;
    int32_t n = port.pointCount2D();
    if (whole3D) {
        // Called before the cut and point counts are read; keep this order, since the loop limits
        // and block sizes rest on those counts.
        port.setPatternDims();
        firstCut = 1;
        lastCut = port.cuts3D();
        n = port.points3D();
    }
    const float start2D = dr.StartAngle;
    for (int32_t cut = firstCut; cut <= lastCut; ++cut) {
        const float fixed = step * static_cast<float>(cut - 1);
        const TraceArray t = port.buildTrace(cut, columns, sliceLetter, fromPattern3D, shape, n);
        for (size_t j = 0; j < columns.size(); ++j) {
            const int32_t col = static_cast<int32_t>(j) + 1;
            // Row 0 marks a column without data by a value below -99.99, such as the fallback
            // port's -100.99. Such a component gets no block, so the number of blocks can differ
            // from cut to cut.
            if (t(0, col) < -99.99f) {
                continue;
            }
            TraceComponentBlock b;
            b.code = static_cast<uint8_t>(shape == 1 ? GroundWaveTraceCode(columns[j])
                                                     : FarFieldTraceCode(columns[j]));
            b.headerLength = h;
            b.frequencyMHz = freq;
            const bool elev = sliceLetter == QStringLiteral("E");
            if (h == kTraceHeaderFarField) {
                b.cutKind = elev ? 1 : 0;
                // Elevations are stored as angles from the zenith. An azimuth slice at elevation
                // 15 has the fixed angle 75; an elevation slice starting at 10 with step 5 begins
                // at 80 and runs with step -5.
                b.fixedAngle = elev ? fixed : 90.0f - fixed;
                b.firstAngle = elev ? 90.0f - start2D : start2D;
                b.angleStep = elev ? -step : step;
            } else {
                b.totalPower = static_cast<float>(port.totalSourcePower());
                b.distanceAxis = {1, dr.GndWaveDist, 0};
                // The angle that varies along the slice gets the n points, and the other axis
                // holds its fixed angle as a single value.
                if (elev) {
                    b.azimuthAxis = {1, fixed, 0};
                    b.zenithAxis = {static_cast<int16_t>(n), 90.0f - start2D, -step};
                } else {
                    b.azimuthAxis = {static_cast<int16_t>(n), start2D, step};
                    b.zenithAxis = {1, 90.0f - fixed, 0};
                }
            }
            // A negative count is taken as 0, as the cast would turn it into a huge size. Points
            // that the trace does not reach stay 0, so the block still has the n values its header
            // announces.
            b.values.resize(static_cast<size_t>(std::max(n, 0)));
            for (int32_t p = 1; p <= n && p <= t.UBound(1); ++p) {
                b.values[static_cast<size_t>(p - 1)] = t(p, col);
            }
            c.blocks.push_back(std::move(b));
        }
    }
    return c;
}

// The content is complete before saving starts, so an error while it is built leaves an existing
// file alone.
void WriteTraceFile(const QString& path, const QString& plotType, bool fromPattern3D,
                    bool whole3D) {
    saveTraceFile(path, BuildTraceFileContent(plotType, fromPattern3D, whole3D));
}
