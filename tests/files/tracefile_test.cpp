/*
 * Writes trace files into a temporary folder, checks their bytes at fixed offsets, then reads or
 * parses them back and compares the numbers with the formula that produced them. The fakes
 * register themselves as process-wide ports when constructed and withdraw when destroyed, so a
 * test creates its FakePattern before it writes and keeps it alive through the reads. The fixture
 * resets the shared description, result and pattern state before a test and scripts the dialogs.
 * Files of the older layout, which the writer is not used for here, are assembled byte by byte,
 * and damaged ones are made by patching a good file.
 */
#include "files/tracefile.h"
#include "common/dialogport.h"
#include "common/scripteddialogport.h"
#include "common/vberror.h"
#include "model/description.h"
#include "platform/outsidelib.h"
#include "results/sourceloadreport.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Little-endian reads independent of the codec under test.
int16_t i16At(const QByteArray& b, qsizetype at) {
    // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended, which would set
    // the upper bits of the result. Bytes 01 02 give 1 + 2 * 256 = 513. The caller must make sure
    // that at + 1 lies inside the array.
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) |
                                (static_cast<uint8_t>(b[at + 1]) << 8));
}
int32_t i32At(const QByteArray& b, qsizetype at) {
    // Unsigned, so that shifting into the top bit is well defined. The loop starts at the highest
    // byte, and the byte at the given offset therefore ends up lowest.
    uint32_t u = 0;
    for (int k = 3; k >= 0; --k) {
        u = (u << 8) | static_cast<uint8_t>(b[at + k]);
    }
    return static_cast<int32_t>(u);
}
// Takes over the four bytes as a bit pattern and converts no number: 0x3F800000 becomes 1.0, not
// 1065353216.
float f32At(const QByteArray& b, qsizetype at) {
    return std::bit_cast<float>(i32At(b, at));
}
// Patches two bytes in place, low byte first, so b must already reach at + 1. Writing detaches an
// implicitly shared QByteArray, which is why a case can copy the good file and patch the copy
// without altering the original. -5 is stored as FB FF.
void putI16(QByteArray& b, qsizetype at, int16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

// The value of column col at point j of a cut, as the fake pattern gives it.
float valueAt(int32_t col, int32_t j, int32_t cut) {
    // Column 3, point 7, cut 1 gives -27 + 1.75 + 1 = -24.25. The results are multiples of 0.25,
    // which a float holds exactly, so the tests may compare with EXPECT_EQ after a round trip.
    return static_cast<float>(-30 + col) + 0.25f * static_cast<float>(j) + static_cast<float>(cut);
}

// A pattern of n points per cut; columns listed in missing have no data.
class FakePattern : public TracePatternPort {
public:
    // Registration is global and the destructor resets it to null, not to an earlier port, so two
    // of these must not overlap in one test.
    FakePattern() { setTracePatternPort(this); }
    ~FakePattern() override { setTracePatternPort(nullptr); }
    TraceArray buildTrace(int32_t cut, const std::vector<int32_t>& columns, const QString&, bool,
                          int32_t, int32_t pointCount) override {
        // Row 0 is a header row: the point count in column 0, then one entry per requested column.
        // Result column i + 1 holds whatever column number stands at columns[i], so position and
        // number need not agree.
        TraceArray t(0, pointCount, 0, static_cast<int32_t>(columns.size()));
        t(0, 0) = static_cast<float>(pointCount);
        for (size_t i = 0; i < columns.size(); ++i) {
            const int32_t col = static_cast<int32_t>(i) + 1;
            const bool none =
                std::find(missing.begin(), missing.end(), columns[i]) != missing.end();
            // -100.99 in the header row marks a column without data. The rows below it are filled
            // all the same, so a missing block in the file shows that the writer went by the
            // header.
            t(0, col) = none ? -100.99f : valueAt(columns[i], pointCount, cut);
            for (int32_t j = 1; j <= pointCount; ++j) {
                t(j, col) = valueAt(columns[i], j, cut);
            }
        }
        // Lets the 3-D test count how many cuts the writer asked for.
        builtCuts.push_back(cut);
        return t;
    }
    QString plotTypeLetter() override { return letter; }
    int32_t pointCount2D() override { return points; }
    int32_t cuts3D() override { return cuts; }
    int32_t points3D() override { return points; }
    float activePlotStep() override { return step; }
    float patternStartAngle() override { return 0; }
    float patternStopAngle() override { return 360; }
    int32_t trace0PointCount() override { return points; }
    float trace0MaxGain() override { return 4.5f; }
    float max3DGain() override { return 6.5f; }
    double totalSourcePower() override { return 100; }
    void setPatternDims() override {}
    bool traceViewOn() override { return traceView; }
    int32_t sliceIndex() override { return slice; }
    int32_t wireLossMaterialRow() override { return 0; }
    // Follows the shared settings instead of a fixed answer, so a test can turn the result into a
    // near-field one by setting PatternRequest to 2.
    bool nearFieldResult() override { return calcResults().CalcSettings.PatternRequest == 2; }
    bool nec4Kind() override { return false; }
    bool nec5Kind() override { return false; }
    // The span of a slice: the full circle for an azimuth slice or in free space.
    void traceAngleSpan(const QString& sliceLetter, float& start, float& span) override {
        start = 0;
        span = sliceLetter == QStringLiteral("A") || curDesc().DescRecord.GroundLetter == "F"
                   ? 360.0f
                   : 180.0f;
    }

    QString letter = QStringLiteral("A");
    int32_t slice = 1;
    // Matches the step of 5 below over a full circle with both ends kept: 360 / 5 + 1 = 73. A test
    // that changes the step or the span has to change this too.
    int32_t points = 73;
    int32_t cuts = 1;
    float step = 5;
    std::vector<int32_t> missing;
    std::vector<int32_t> builtCuts;
    bool traceView = false;
};

// Completion arithmetic that shows where each result went.
class FakeMath : public RecalledPatternMath {
public:
    FakeMath() { setRecalledPatternMath(this); }
    ~FakeMath() override { setRecalledPatternMath(nullptr); }
    bool fldConv1(float, float, float in3, float in4, float, std::array<float, 15>& r) override {
        for (size_t k = 0; k < r.size(); ++k) {
            // The fifteen results run from 1006 at r[0] to 1020 at r[14], so a value found in a
            // column tells which output was copied there.
            r[k] = 1000.0f + static_cast<float>(k + 6);  // argument number
        }
        // Kept so that a test can see what was passed for these two when columns 4 and 5 hold no
        // data.
        lastInputs = {in3, in4};
        return true;
    }
    void vhtDbi(float, float, float, float, float distance, std::array<float, 3>& r) override {
        // The first result belongs in column 3 and the last in column 1, so after a correct copy
        // the columns hold their own numbers.
        r = {3.0f, 2.0f, 1.0f};
        lastDistance = distance;
    }
    std::array<float, 2> lastInputs{};
    // Negative until vhtDbi runs, which tells a call that never happened from one with a real
    // distance.
    float lastDistance = -1;
};

// Gives the tests a known starting state: a free-space azimuth description at 14.1 MHz, no stored
// summary and an empty dialog script. Tests without a FakeMath use the real outside library found
// in the build folder.
class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetCurDesc();
        resetCalcResults();
        resetCalcState();
        resetPatternState();
        SavedTraceSummary() = TraceSummaryRecord{};
        DescRec& r = curDesc().DescRecord;
        r.Title = QStringLiteral("Yagi 3 el");
        r.GroundLetter = QStringLiteral("F");
        r.PlotTypeLetter = QStringLiteral("A");
        r.Step2D = 5;
        r.Step3D = 5;
        r.StartAngle = 0;
        r.EndAngle = 360;
        r.FreqMHz = 14.1f;
        calcState().CurFreqMHz = 14.1f;
        setDialogPort(&dialogs_);
        setLibraryFolder(testsupport::buildDir());
    }
    void TearDown() override {
        // The port points at a member of this fixture, so it is withdrawn before that member is
        // destroyed.
        setDialogPort(nullptr);
        setLibraryFolder(QString());
    }

    // Uses the same t.PF on each call, and tests read that path again afterwards, so a second call
    // replaces what the first one left. The open is checked with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    QByteArray written(const QString& plotType, bool from3D, bool whole3D) {
        const QString path = dir.filePath(QStringLiteral("t.PF"));
        WriteTraceFile(path, plotType, from3D, whole3D);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Block offsets of a file: header first.
    static std::vector<qsizetype> blockOffsets(const QByteArray& b) {
        std::vector<qsizetype> offs;
        // The 16-bit length after the code byte counts the whole block, head included, so adding
        // it lands on the next code. Use this on freshly written files: a length of 0 would never
        // advance.
        for (qsizetype at = 0; at < b.size(); at += i16At(b, at + 1)) {
            offs.push_back(at);
        }
        return offs;
    }

    QTemporaryDir dir;
    ScriptedDialogPort dialogs_;
};

TEST_F(TraceFileTest, AzimuthTraceLayoutAndReadBack) {
    FakePattern pattern;
    const QByteArray b = written(QStringLiteral("A"), false, false);
    const std::vector<qsizetype> offs = blockOffsets(b);
    // Header, summary and five component blocks.
    ASSERT_EQ(offs.size(), 7u);
    // Header: four texts after 8 bytes.
    const int headerLen = i16At(b, 1);
    // Three of the text lengths are single bytes at 3, 4 and 5; the fourth is a 16-bit number at
    // 6. The texts follow without separators, so each one is found by adding the lengths before
    // it.
    EXPECT_EQ(headerLen, 8 + static_cast<uint8_t>(b[3]) + static_cast<uint8_t>(b[4]) +
                             static_cast<uint8_t>(b[5]) + i16At(b, 6));
    EXPECT_EQ(b.mid(8 + static_cast<uint8_t>(b[3]), 9), QByteArray("Yagi 3 el"));
    EXPECT_EQ(b.mid(8 + static_cast<uint8_t>(b[3]) + 9, 10), QByteArray("Free Space"));
    // Summary block.
    const qsizetype s = offs[1];
    EXPECT_EQ(static_cast<uint8_t>(b[s]), 140);
    // 513 = 3 + 3 * 170: the block head, then three records of 170 bytes starting at s + 3, s +
    // 173 and s + 343. The third is all zero here.
    EXPECT_EQ(i16At(b, s + 1), 513);
    EXPECT_EQ(i16At(b, s + 3 + 63), 1304);      // file id of record 1
    EXPECT_EQ(i16At(b, s + 173 + 88), 73);      // tracePointCount
    EXPECT_EQ(i16At(b, s + 173 + 124), 103);    // recordVersion
    EXPECT_EQ(f32At(b, s + 173 + 36), 4.5f);    // maxGain
    EXPECT_EQ(f32At(b, s + 173 + 44), 100.0f);  // totalPower
    EXPECT_EQ(i32At(b, s + 173 + 132), 1);      // summaryFlags
    EXPECT_EQ(b.mid(s + 343, 170), QByteArray(170, '\0'));
    // Five component blocks of 27 + 4 x 73 bytes.
    const int codes[] = {1, 2, 3, 10, 11};
    for (int k = 0; k < 5; ++k) {
        const qsizetype c = offs[2 + static_cast<size_t>(k)];
        SCOPED_TRACE(k);
        // Codes 1, 2, 3, 10 and 11 carry trace columns 1 to 5 in that order.
        EXPECT_EQ(static_cast<uint8_t>(b[c]), codes[k]);
        EXPECT_EQ(i16At(b, c + 1), 27 + 4 * 73);
        EXPECT_EQ(f32At(b, c + 7), 14.1f);
        EXPECT_EQ(static_cast<uint8_t>(b[c + 11]), 0);  // azimuth cut
        EXPECT_EQ(f32At(b, c + 12), 90.0f);             // zenith angle of elevation 0
        EXPECT_EQ(i16At(b, c + 17), 73);
        EXPECT_EQ(f32At(b, c + 19), 0.0f);
        EXPECT_EQ(f32At(b, c + 23), 5.0f);
        // Samples start at byte 27 and point j lies at 27 + 4 * (j - 1), so index 9 is point 10.
        // For the first block that is -29 + 2.5 + 1 = -25.5.
        EXPECT_EQ(f32At(b, c + 27 + 4 * 9), valueAt(k + 1, 10, 1));
    }
    EXPECT_EQ(offs.back() + 27 + 4 * 73, b.size());

    // The outputs start at values that differ from the expected ones, so a reader that leaves one
    // unset fails the comparison below.
    int32_t status = -1;
    bool is3D = true;
    float step = 0;
    int32_t points = 0;
    float power = 0;
    int32_t shape = -1;
    TraceArray trace;
    ReadTraceFile(dir.filePath(QStringLiteral("t.PF")), status, is3D, step, points, trace, false,
                  power, shape);
    ASSERT_EQ(status, tracestatus::Read);
    EXPECT_FALSE(is3D);
    EXPECT_EQ(step, 5.0f);
    EXPECT_EQ(points, 73);
    EXPECT_EQ(power, 100.0f);
    EXPECT_EQ(shape, 0);
    ASSERT_EQ(trace.UBound(1), 73);
    // Five stored columns plus the derived columns 6 to 20.
    ASSERT_EQ(trace.UBound(2), 20);
    EXPECT_EQ(trace(1, 0), 0.0f);
    // Angles are rebuilt from first angle and step: 0 + 72 * 5 = 360.
    EXPECT_EQ(trace(73, 0), 360.0f);
    for (int col = 1; col <= 5; ++col) {
        EXPECT_EQ(trace(37, col), valueAt(col, 37, 1));
    }
    // The outside library derives the ellipse and the field magnitudes from gains and phases.
    EXPECT_GT(trace(0, 6), 0.0f);
    EXPECT_GT(trace(0, 14), 0.0f);
}

TEST_F(TraceFileTest, ElevationCutStoresZenithAnglesAndReadsBack) {
    FakePattern pattern;
    pattern.letter = QStringLiteral("E");
    pattern.points = 19;
    curDesc().DescRecord.GroundLetter = QStringLiteral("R");
    curDesc().DescRecord.PlotTypeLetter = QStringLiteral("E");
    curDesc().DescRecord.EndAngle = 90;
    // With both phases absent the file holds three component blocks, five blocks in all.
    pattern.missing = {4, 5};  // no phase columns
    const QByteArray b = written(QStringLiteral("E"), false, false);
    const std::vector<qsizetype> offs = blockOffsets(b);
    ASSERT_EQ(offs.size(), 5u);
    const qsizetype c = offs[2];
    EXPECT_EQ(static_cast<uint8_t>(b[c + 11]), 1);
    EXPECT_EQ(f32At(b, c + 19), 90.0f);
    // Elevation rises while the zenith angle falls: elevation 0 is stored as 90 and elevation 5 as
    // 85, hence the negative step.
    EXPECT_EQ(f32At(b, c + 23), -5.0f);

    const TraceReadResult r = ParseTraceFile(b);
    ASSERT_EQ(r.status, tracestatus::Read);
    EXPECT_EQ(r.pointCount, 19);
    // Point 19 is stored as zenith 90 - 18 * 5 = 0, which comes back as elevation 90.
    EXPECT_EQ(r.pattern(19, 0, 1), 90.0f);
    EXPECT_EQ(r.pattern(7, 3, 1), valueAt(3, 7, 1));
    // In a parsed pattern row 0 holds 1 for a column that was in the file and 0 for one that was
    // not, unlike the -100.99 marker of a TraceArray.
    EXPECT_EQ(r.pattern(0, 3, 1), 1.0f);
    EXPECT_EQ(r.pattern(0, 4, 1), 0.0f);
}

TEST_F(TraceFileTest, Whole3DPatternReadsBackCutByCut) {
    FakePattern pattern;
    // Over ground, step 10: 19 points per cut, 18 cuts.
    curDesc().DescRecord.GroundLetter = QStringLiteral("P");
    curDesc().DescRecord.PlotTypeLetter = QStringLiteral("3");
    curDesc().DescRecord.Step3D = 10;
    pattern.step = 10;
    pattern.points = 19;
    pattern.cuts = 18;
    const QByteArray b = written(QStringLiteral("3"), true, true);
    // Each cut has its own five component blocks behind the one header and summary: 2 + 90 = 92.
    EXPECT_EQ(blockOffsets(b).size(), 2u + 5u * 18u);
    EXPECT_EQ(pattern.builtCuts.size(), 18u);

    int32_t status = -1;
    bool is3D = false;
    float step = 0;
    int32_t points = 0;
    float power = 0;
    int32_t shape = -1;
    TraceArray trace;
    ReadTraceFile(dir.filePath(QStringLiteral("t.PF")), status, is3D, step, points, trace, true,
                  power, shape);
    ASSERT_EQ(status, tracestatus::Read);
    EXPECT_TRUE(is3D);
    EXPECT_EQ(step, 10.0f);
    EXPECT_EQ(points, 19);
    const VArray<float, 3>& p = calcResults().FarFieldPattern;
    ASSERT_EQ(p.UBound(3), 18);
    // First, middle and last cut. Neighbouring cuts differ by exactly 1, so a cut stored one place
    // off shows up; cut 9 should give -28 + 1.25 + 9 = -17.75.
    for (int cut : {1, 9, 18}) {
        EXPECT_EQ(p(5, 2, cut), valueAt(2, 5, cut)) << cut;
    }
    EXPECT_TRUE(patternView().Is3D);
    // The description asked for plot type 3, but the layout is left on an elevation cut while Is3D
    // records that the whole pattern is loaded.
    EXPECT_EQ(patternLayout().PlotTypeLetter, QStringLiteral("E"));
    EXPECT_EQ(SavedTraceSummary().tracePointCount, 19);
}

TEST_F(TraceFileTest, PlaneWaveBlockAndMissingColumns) {
    FakePattern pattern;
    pattern.missing = {1};
    Description& d = curDesc();
    d.SourceKind = 1;
    for (int i = 1; i <= 7; ++i) {
        // Seven different values, so a number found in the file can be traced to its index.
        d.PlaneWave(i) = static_cast<float>(i);
    }
    const QByteArray b = written(QStringLiteral("A"), false, false);
    const std::vector<qsizetype> offs = blockOffsets(b);
    ASSERT_EQ(offs.size(), 7u);
    const qsizetype pw = offs[2];
    EXPECT_EQ(static_cast<uint8_t>(b[pw]), 142);
    // 35 = 3 bytes of head + two 32-bit integers + six floats. The floats begin at 11 with element
    // 2 and end at 31 with element 7.
    EXPECT_EQ(i16At(b, pw + 1), 35);
    EXPECT_EQ(i32At(b, pw + 3), 1);
    EXPECT_EQ(i32At(b, pw + 7), 1);
    EXPECT_EQ(f32At(b, pw + 11), 2.0f);
    EXPECT_EQ(f32At(b, pw + 31), 7.0f);
    EXPECT_EQ(f32At(b, offs[1] + 173 + 128), 6.0f);  // planeWaveAmplitude
    // The total field had no data: its block is left out.
    EXPECT_EQ(static_cast<uint8_t>(b[offs[3]]), 2);
}

TEST_F(TraceFileTest, GroundWaveBlocksAndTotalMark) {
    FakePattern pattern;
    FakeMath math;
    curDesc().DescRecord.GroundLetter = QStringLiteral("R");
    curDesc().DescRecord.GndWaveDist = 1000;
    curDesc().DescRecord.PlotAngle = 0;
    const QByteArray b = written(QStringLiteral("A"), false, false);
    const std::vector<qsizetype> offs = blockOffsets(b);
    // Seven blocks follow the header and the summary, and their codes are not in ascending order.
    ASSERT_EQ(offs.size(), 9u);
    const int codes[] = {96, 98, 97, 99, 101, 100, 141};
    for (int k = 0; k < 7; ++k) {
        const qsizetype c = offs[2 + static_cast<size_t>(k)];
        EXPECT_EQ(static_cast<uint8_t>(b[c]), codes[k]);
        // The head grows to 47 bytes because it describes three axes of 10 bytes each, from 17, 27
        // and 37: a 16-bit count, the first value and the step. Here one distance of 1000, 73
        // azimuths in steps of 5, and a third axis with a single point.
        EXPECT_EQ(i16At(b, c + 1), 47 + 4 * 73);
    }
    const qsizetype c = offs[2];
    EXPECT_EQ(f32At(b, c + 11), 100.0f);
    EXPECT_EQ(static_cast<uint8_t>(b[c + 15]), 1);
    EXPECT_EQ(i16At(b, c + 17), 1);
    EXPECT_EQ(f32At(b, c + 19), 1000.0f);
    EXPECT_EQ(i16At(b, c + 27), 73);  // azimuth axis of an azimuth cut
    EXPECT_EQ(f32At(b, c + 33), 5.0f);
    EXPECT_EQ(i16At(b, c + 37), 1);
    EXPECT_EQ(i16At(b, offs[1] + 173 + 126), 1);  // dataShape

    int32_t status = -1;
    bool is3D = false;
    float step = 0;
    int32_t points = 0;
    float power = 0;
    int32_t shape = -1;
    TraceArray trace;
    ReadTraceFile(dir.filePath(QStringLiteral("t.PF")), status, is3D, step, points, trace, false,
                  power, shape);
    ASSERT_EQ(status, tracestatus::Read);
    EXPECT_EQ(shape, 1);
    // Ground-wave traces stop at column 9, against 20 for the far field.
    ASSERT_EQ(trace.UBound(2), 9);
    EXPECT_EQ(trace(3, 6), valueAt(6, 3, 1));
    // Columns 4..6 present: the ground-wave conversion fills 3, 2, 1 (the stored total too).
    EXPECT_EQ(trace(3, 3), 3.0f);
    // A total was stored in the file too, so finding 1 here shows that the conversion overwrote
    // it.
    EXPECT_EQ(trace(3, 1), 1.0f);
    EXPECT_EQ(math.lastDistance, 1000.0f);
}

TEST_F(TraceFileTest, DamagedFilesAreRefused) {
    FakePattern pattern;
    const QByteArray good = written(QStringLiteral("A"), false, false);
    const std::vector<qsizetype> offs = blockOffsets(good);
    const qsizetype summary = offs[1];
    // Each case builds its own bytes when the loop reaches it, and names the status it must end
    // in. The lambdas refer to the good file and its offsets, so those have to outlive the table.
    struct Case {
        const char* what;
        std::function<QByteArray()> make;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return QByteArray(); }, tracestatus::Invalid},
        {"cut short", [&] { return good.left(good.size() - 10); }, tracestatus::Invalid},
        {"two stray bytes", [&] { return good + QByteArray(2, '\x01'); }, tracestatus::Invalid},
        {"zero block length",
         [&] {
             QByteArray b = good;
             putI16(b, offs[3] + 1, 0);
             return b;
         },
         tracestatus::Invalid},
        {"negative block length",
         [&] {
             QByteArray b = good;
             putI16(b, offs[3] + 1, -5);
             return b;
         },
         tracestatus::Invalid},
        {"block beyond the end",
         [&] {
             QByteArray b = good;
             // 30000 still fits a 16-bit length but points far past the end of a file of a few
             // kilobytes.
             putI16(b, offs.back() + 1, 30000);
             return b;
         },
         tracestatus::Invalid},
        {"near-field shape",
         [&] {
             QByteArray b = good;
             // The file is well formed here and merely holds data that cannot be shown, so the
             // status differs from the damaged cases.
             putI16(b, summary + 173 + 126, 2);
             return b;
         },
         tracestatus::NotViewable},
        {"point count beyond every block",
         [&] {
             QByteArray b = good;
             // The blocks hold 73 samples each, so none can supply the count that the summary
             // claims.
             putI16(b, summary + 173 + 88, 30000);
             return b;
         },
         tracestatus::Invalid},
        {"no point count",
         [&] {
             QByteArray b = good;
             putI16(b, summary + 173 + 88, 0);
             return b;
         },
         tracestatus::Invalid},
        {"ground wave without total",
         [&] {
             QByteArray b = good;
             // Shape 1 announces ground-wave data while the blocks still carry the far-field
             // codes.
             putI16(b, summary + 173 + 126, 1);
             return b;
         },
         tracestatus::Invalid},
        {"older file of ground-wave data",
         [&] {
             QByteArray b = good;
             putI16(b, summary + 173 + 124, 99);  // no longer a current summary
             // 96 is a ground-wave code. With the summary no longer taken as current, the file
             // goes down the path for older layouts, and that path does not accept it.
             b[offs[2]] = static_cast<char>(96);
             return b;
         },
         tracestatus::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files taken for the older layout ask before reading, so a Yes is kept ready; the clear
        // below stops an unused answer from reaching the next case.
        dialogs_.answerMsgBox(mb::Yes);
        EXPECT_EQ(ParseTraceFile(c.make()).status, c.status);
        dialogs_.clear();
    }

    // A refused file leaves the current result alone.
    calcResults().FarFieldPattern.ReDim(0, 2, 0, 20, 1, 1);
    QFile f(dir.filePath(QStringLiteral("bad.PF")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 100 bytes cannot hold the 513-byte summary, so the parse fails early.
    f.write(good.left(100));
    f.close();
    int32_t status = -1;
    bool is3D = false;
    float step = 0;
    int32_t points = 0;
    float power = 0;
    int32_t shape = -1;
    TraceArray trace;
    ReadTraceFile(f.fileName(), status, is3D, step, points, trace, true, power, shape);
    EXPECT_EQ(status, tracestatus::Invalid);
    // The read was asked to become the current result; a bound still at 2 and not 73 shows that
    // nothing was replaced.
    EXPECT_EQ(calcResults().FarFieldPattern.UBound(1), 2);
}

// An older-layout file: header, then shape-0 blocks without a summary.
QByteArray olderFile(const std::vector<std::pair<int, int>>& blocks, int n, float first, float step,
                     int flags) {
    QByteArray b;
    const QByteArray version("Old v1");
    const QByteArray title("Old dipole");
    const QByteArray ground("Real Ground, Cond = .005");
    b += '\x10';
    b += QByteArray(2, '\0');
    // Filled in once the texts are known: 8 + 6 + 10 + 24 = 48. The two placeholder bytes must
    // already be there, because putI16 does not extend the array.
    putI16(b, 1, static_cast<int16_t>(8 + version.size() + title.size() + ground.size()));
    b += static_cast<char>(version.size());
    b += static_cast<char>(title.size());
    b += static_cast<char>(ground.size());
    b += QByteArray(2, '\0');
    b += version + title + ground;
    for (const auto& [code, kind] : blocks) {
        QByteArray c(27 + 4 * n, '\0');
        c[0] = static_cast<char>(code);
        // The size has to fit a signed 16-bit number, which limits n to 8185. Five points give 27
        // + 20 = 47.
        putI16(c, 1, static_cast<int16_t>(c.size()));
        const auto putF = [&c](int at, float v) {
            const auto u = std::bit_cast<uint32_t>(v);
            for (int k = 0; k < 4; ++k) {
                c[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
            }
        };
        putF(7, 7.1f);
        c[11] = static_cast<char>(kind);
        // An azimuth block keeps the zenith angle of its cut, so 80 should come back as a plot
        // angle of 10.
        putF(12, kind == 0 ? 80.0f : 0.0f);
        c[16] = static_cast<char>(flags);
        putI16(c, 17, static_cast<int16_t>(n));
        putF(19, first);
        putF(23, step);
        for (int j = 0; j < n; ++j) {
            // Components 2 and 3 are 0 dB throughout to make their sum easy to predict. Other
            // codes count 0, 1, 2 and so on, which makes the order of points visible after
            // mirroring.
            putF(27 + 4 * j, code == 2 || code == 3 ? 0.0f : static_cast<float>(j));
        }
        b += c;
    }
    return b;
}

TEST_F(TraceFileTest, OlderFilesAskAndComplete) {
    // Declined: nothing read.
    const QByteArray both = olderFile({{2, 0}, {3, 0}, {2, 1}, {3, 1}}, 5, 0, 90, 0);
    dialogs_.answerMsgBox(mb::No);
    EXPECT_EQ(ParseTraceFile(both).status, tracestatus::Declined);

    // Both cut kinds: the user picks azimuth; H = V = 0 dB gives a total of 3.01 dB.
    dialogs_.clear();
    // The replies are queued for two dialogs: the question whether to read the older file, then
    // the choice between the two kinds of cut.
    dialogs_.answerMsgBox(mb::Yes);
    dialogs_.answerChoice(2);
    const TraceReadResult r = ParseTraceFile(both);
    ASSERT_EQ(r.status, tracestatus::Read);
    EXPECT_FALSE(r.currentLayout);
    EXPECT_EQ(r.record1.plotType.text(), QStringLiteral("A"));
    EXPECT_EQ(r.record1.title.trimmed(), QStringLiteral("Old dipole"));
    // The letter is derived from the header text, which begins with Real Ground; the older layout
    // has no summary to take it from.
    EXPECT_EQ(r.record1.groundType.text(), QStringLiteral("R"));
    EXPECT_EQ(r.record1.plotAngle, 10.0f);
    EXPECT_EQ(r.pointCount, 5);
    EXPECT_NEAR(r.pattern(3, 1, 1), 10 * std::log10(2.0), 1e-5);
    EXPECT_EQ(r.pattern(0, 1, 1), 1.0f);
    // No phase block was present, so the column is filled with -99.99 and not left at 0, which
    // would look like a real phase.
    EXPECT_EQ(r.pattern(3, 4, 1), -99.99f);
    EXPECT_EQ(r.pattern(5, 0, 1), 360.0f);

    // A mirrored half pattern 0..180 becomes 0..360 with 2n - 1 points.
    dialogs_.clear();
    dialogs_.answerMsgBox(mb::Yes);
    // Four points at 0, 60, 120 and 180 with the mirror flag set. There is a single kind of cut,
    // so no choice is queued.
    const TraceReadResult m = ParseTraceFile(olderFile({{1, 0}}, 4, 0, 60, 1));
    ASSERT_EQ(m.status, tracestatus::Read);
    ASSERT_EQ(m.pointCount, 7);
    EXPECT_EQ(m.stop, 360.0f);
    for (int i = 1; i <= 3; ++i) {
        // Points 1 to 7 should read 0, 1, 2, 3, 2, 1, 0. The point at 180 is shared by both
        // halves, which gives 2 * 4 - 1 = 7 and not 8.
        EXPECT_EQ(m.pattern(8 - i, 1, 1), m.pattern(i, 1, 1)) << i;
    }
    EXPECT_EQ(m.pattern(4, 1, 1), 3.0f);
    EXPECT_EQ(m.pattern(7, 0, 1), 360.0f);
}

TEST_F(TraceFileTest, CompletionFillsDerivedColumns) {
    FakeMath math;
    VArray<float, 3> p(0, 2, 0, 20, 1, 2);
    // The marks are set on cut 1 alone and stand for all cuts: the checks below find results in
    // cut 2 as well.
    p(0, 1, 1) = p(0, 2, 1) = p(0, 3, 1) = 1;
    bool full = true;
    bool converted = false;
    CompleteRecalledPattern(0, 1.0f, p, 0, full, converted);
    EXPECT_FALSE(full);
    EXPECT_TRUE(converted);
    // Without phases the conversion still runs, but with zeros for these two arguments.
    EXPECT_EQ(math.lastInputs, (std::array<float, 2>{0, 0}));
    for (int col = 6; col <= 20; ++col) {
        EXPECT_EQ(p(0, col, 1), col == 13 || col == 14 ? 1.0f : 0.0f) << col;
    }
    // r[10] holds 1000 + 10 + 6 = 1016 and goes to column 14.
    EXPECT_EQ(p(2, 14, 2), 1016.0f);  // argument 16
    EXPECT_EQ(p(2, 13, 2), 1017.0f);  // argument 17

    // Marking the two phase columns on the same array is enough to turn the partial completion
    // into a full one.
    p(0, 4, 1) = p(0, 5, 1) = 1;
    CompleteRecalledPattern(0, 1.0f, p, 0, full, converted);
    EXPECT_TRUE(full);
    EXPECT_EQ(p(1, 11, 1), 1020.0f);
    EXPECT_EQ(p(1, 15, 2), 1008.0f);
    EXPECT_EQ(p(0, 20, 1), 1.0f);

    VArray<float, 3> g(0, 2, 0, 9, 1, 1);
    // Column 6 stays unmarked, so the ground-wave conversion lacks an input and must leave the
    // total unmarked. The flag is still true from the call before, so a false result was really
    // set by this one.
    g(0, 4, 1) = g(0, 5, 1) = 1;
    CompleteRecalledPattern(1, 1.0f, g, 10, full, converted);
    EXPECT_FALSE(converted);
    EXPECT_EQ(g(0, 1, 1), 0.0f);
}

TEST_F(TraceFileTest, WritingReplacesAnOldFile) {
    FakePattern pattern;
    const QString path = dir.filePath(QStringLiteral("t.PF"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much longer than the new file, so bytes left over from the old one would show up behind the
    // last block.
    old.write(QByteArray(100000, 'x'));
    old.close();
    pattern.points = 5;
    WriteTraceFile(path, QStringLiteral("A"), false, false);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // Five points of 4 bytes make the 20.
    EXPECT_EQ(blockOffsets(b).back() + 27 + 20, b.size());

    // A near-field result is not written, and the old file stays.
    calcResults().CalcSettings.PatternRequest = 2;
    EXPECT_THROW(WriteTraceFile(path, QStringLiteral("A"), false, false), VBError);
    // The same size after the exception shows that the refusal came before the file was emptied.
    EXPECT_EQ(QFileInfo(path).size(), b.size());
}

TEST_F(TraceFileTest, TraceViewTakesTheSummaryAndWritesItBack) {
    FakePattern pattern;
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    rec.NWires = 1;
    d.WireEnds.ReDim(1, 3, 1, 2, 1, 1);
    // The third coordinate is the height. The two ends differ, so 7.5 in the summary must be the
    // higher end and not simply the first.
    d.WireEnds(3, 1, 1) = 2.5f;
    d.WireEnds(3, 2, 1) = 7.5f;
    d.WireSegs.ReDim(1, 1);
    d.WireSegs(1) = 21;
    d.WireLength.ReDim(1, 1);
    d.WireLength(1) = 10.0f;
    rec.AltZ0 = 75;
    const QByteArray first = written(QStringLiteral("A"), false, false);
    const qsizetype s = blockOffsets(first)[1] + 173;
    EXPECT_EQ(i16At(first, s + 18), 21);
    EXPECT_EQ(f32At(first, s + 32), 7.5f);  // highest wire end

    // Read as the current result in Trace View: the description takes the stored summary.
    resetCurDesc();
    // A wrong frequency on purpose: 14.1 can then come from the file alone.
    calcState().CurFreqMHz = 1;
    pattern.traceView = true;
    int32_t status = -1;
    bool is3D = false;
    float step = 0;
    int32_t points = 0;
    float power = 0;
    int32_t shape = -1;
    TraceArray trace;
    ReadTraceFile(dir.filePath(QStringLiteral("t.PF")), status, is3D, step, points, trace, true,
                  power, shape);
    ASSERT_EQ(status, tracestatus::Read);
    // The description was reset before the read, so the reader has to size the wire arrays itself
    // as well as fill them.
    EXPECT_EQ(curDesc().WireSegs(1), 21);
    EXPECT_EQ(curDesc().WireLength(1), 10.0f);
    // Trimmed because texts in the summary records come back padded.
    EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), QStringLiteral("Yagi 3 el"));
    EXPECT_EQ(calcState().CurFreqMHz, 14.1f);
    EXPECT_EQ(calcResults().TotalSrcPower, 100.0f);
    EXPECT_EQ(SavedTraceSummary().maxWireHeight, 7.5f);

    // Written again in Trace View: the same summary with version 101.
    const QByteArray again = written(QStringLiteral("A"), false, false);
    const qsizetype s2 = blockOffsets(again)[1] + 173;
    // 101 in place of the 103 of a first write tells a summary that was passed on from one that
    // was worked out from a description.
    EXPECT_EQ(i16At(again, s2 + 124), 101);
    EXPECT_EQ(i16At(again, s2 + 18), 21);
    EXPECT_EQ(f32At(again, s2 + 32), 7.5f);
    // Compared with the bytes of the first file and not with a constant, since what matters is
    // that the stored value is carried over unchanged.
    EXPECT_EQ(f32At(again, s2 + 60), f32At(first, s + 60));  // SWR against 75 ohms
}

}  // namespace
