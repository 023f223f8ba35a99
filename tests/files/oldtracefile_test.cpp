// Older trace files (ENT, F<n>): 170-byte records of a description header, a summary and data
// records of ten points each.

#include "common/binaryio.h"
#include "common/vberror.h"
#include "files/oldtracefixture.h"
#include "files/qxheader.h"
#include "files/tracefile.h"
#include "model/description.h"
#include "platform/outsidelib.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Point k sits in record k / 10, slot k % 10, so 25 points need three records; slot 0 of the first
// record is not a point.
TEST(OldTraceFiles, PointsComeFromTheirSlots) {
    OldFile f;
    f.pokes.push_back({1, 2, 3, -150.0f});  // point 12, vertical gain far below the floor
    f.pokes.push_back({1, 2, 0, 55.0f});    // its angle, kept as it stands
    const TraceReadResult r = ParseOldTraceFile(f.bytes());
    ASSERT_EQ(r.status, tracestatus::Read);
    EXPECT_FALSE(r.currentLayout);
    EXPECT_EQ(r.shape, 0);
    ASSERT_EQ(r.pointCount, 25);
    EXPECT_FLOAT_EQ(r.step, 5.0f);
    EXPECT_FLOAT_EQ(r.power, 2.0f);
    ASSERT_EQ(r.pattern.UBound(1), 25);
    ASSERT_EQ(r.pattern.UBound(2), 20);
    // Point 12 is skipped because its vertical gain and angle were overwritten. For the others the
    // expected values follow from k: point 7 has angle 30 and gains 0.25 apart from the
    // neighbouring points' gains.
    for (int k = 1; k <= 25; ++k) {
        if (k == 12) {
            continue;
        }
        EXPECT_FLOAT_EQ(r.pattern(k, 0, 1), angleOf(k)) << k;
        for (int c = 1; c <= 3; ++c) {
            EXPECT_FLOAT_EQ(r.pattern(k, c, 1), gainOf(k, c)) << k << "," << c;
        }
    }
    // The gain of -150 is raised to the floor of -99.99, while the angle in the same slot is not
    // touched.
    EXPECT_FLOAT_EQ(r.pattern(12, 3, 1), -99.99f);
    EXPECT_FLOAT_EQ(r.pattern(12, 0, 1), 55.0f);
    // Row 0 marks which columns hold data: 1 for the angle and the three gains of the file, 0 for
    // columns 4 to 20.
    for (int c = 0; c <= 20; ++c) {
        EXPECT_EQ(r.pattern(0, c, 1), c <= 3 ? 1.0f : 0.0f) << c;
    }
}

TEST(OldTraceFiles, DamagedAndForeignFiles) {
    struct Case {
        const char* what;
        OldFile file;
        int32_t status;  // -1: error 62
        float power;
    };
    OldFile noPower;
    noPower.totalPower = 0;
    OldFile foreign;
    foreign.fileId = 1303;
    OldFile shortened;
    // Drops the last 170 bytes while the summary still names three data records, so the parser
    // runs past the end.
    shortened.cutRecords = 1;
    OldFile noRecords;
    noRecords.records = 0;
    const Case cases[] = {{"no power stands for 1 W", noPower, tracestatus::Read, 1.0f},
                          {"another file id", foreign, tracestatus::Invalid, 0},
                          {"fewer records than named", shortened, -1, 0},
                          {"no data records", noRecords, tracestatus::Read, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parser reports this case by throwing, so there is no result to compare and the loop
        // moves on.
        if (c.status < 0) {
            try {
                ParseOldTraceFile(c.file.bytes());
                ADD_FAILURE() << "no error";
            } catch (const VBError& e) {
                EXPECT_EQ(e.number(), vberr::InputPastEnd);
            }
            continue;
        }
        const TraceReadResult r = ParseOldTraceFile(c.file.bytes());
        EXPECT_EQ(r.status, c.status);
        // The power of the refused case is only a filler in the table, so it is compared only
        // after a successful read.
        if (c.status == tracestatus::Read) {
            EXPECT_FLOAT_EQ(r.power, c.power);
        }
    }
    // Data shorter than one 170-byte record gives the Invalid status and no exception, unlike a
    // file that breaks off among its data records.
    EXPECT_EQ(ParseOldTraceFile(QByteArray(100, 'x')).status, tracestatus::Invalid);
    EXPECT_EQ(ParseOldTraceFile(QByteArray()).status, tracestatus::Invalid);
}

class OldTraceRead : public ::testing::Test {
protected:
    // The tests count entries in traceInfo and check whether a pattern is allocated, so both must
    // start empty.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetCurDesc();
        resetCalcResults();
        resetCalcState();
        resetPatternState();
        traceInfo().clear();
        // The derived columns come from the outside library of the build.
        setLibraryFolder(testsupport::buildDir());
        setRecalledPatternMath(nullptr);
    }
    // The library folder is global and would otherwise carry over into later tests.
    void TearDown() override { setLibraryFolder(QString()); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The file is
    // closed on return, before the reader opens it.
    QString write(const OldFile& f, const QString& name) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes());
        return path;
    }
    QTemporaryDir dir;
};

// Added: a 2-D trace of every column, the two field magnitudes derived from the gains; as the
// primary trace it becomes the current pattern. A foreign file changes nothing.
TEST_F(OldTraceRead, AddedAndPrimaryTraces) {
    const QString path = write(OldFile{}, QStringLiteral("OLD.F3"));
    int32_t status = -1;
    TraceArray trace;
    float power = 0;
    ReadOldTraceFile(path, status, trace, false, power);
    ASSERT_EQ(status, tracestatus::Read);
    EXPECT_FLOAT_EQ(power, 2.0f);
    ASSERT_EQ(trace.UBound(1), 25);
    // Row 0 of a trace is its summary: column 0 holds the number of points, the other columns a
    // maximum. The gains fall as k rises, so the maximum of column 1 is that of point 1, 1 - 0.25
    // = 0.75.
    EXPECT_FLOAT_EQ(trace(0, 0), 25.0f);
    EXPECT_FLOAT_EQ(trace(4, 0), angleOf(4));
    EXPECT_FLOAT_EQ(trace(0, 1), gainOf(1, 1));  // the maximum of the total gain
    EXPECT_GT(trace(0, 13), 0.0f);
    EXPECT_GT(trace(0, 14), 0.0f);
    // The file has no gains for columns 4 and 8; their value lies below the -99.99 floor of real
    // gains.
    EXPECT_FLOAT_EQ(trace(0, 4), -100.99f);
    EXPECT_FLOAT_EQ(trace(0, 8), -100.99f);
    ASSERT_EQ(traceInfo().size(), 1u);
    EXPECT_EQ(traceInfo()[0].PlotTypeLetter, "A");

    const QString bad = write(
        [] {
            OldFile f;
            f.fileId = 7;
            return f;
        }(),
        QStringLiteral("BAD.ENT"));
    const size_t entries = traceInfo().size();
    // Read as the primary trace, the case that would replace the current pattern. That no pattern
    // is allocated afterwards also shows that the added trace above left it alone.
    ReadOldTraceFile(bad, status, trace, true, power);
    EXPECT_EQ(status, tracestatus::Invalid);
    EXPECT_EQ(traceInfo().size(), entries);
    EXPECT_FALSE(calcResults().FarFieldPattern.isAllocated());

    ReadOldTraceFile(path, status, trace, true, power);
    ASSERT_EQ(status, tracestatus::Read);
    const VArray<float, 3>& p = calcResults().FarFieldPattern;
    ASSERT_TRUE(p.isAllocated());
    EXPECT_EQ(p.UBound(1), 25);
    EXPECT_FLOAT_EQ(p(7, 2, 1), gainOf(7, 2));
    // Column 13 is marked as present although the file lacks it, because it is derived on reading;
    // column 6 stays unmarked.
    EXPECT_EQ(p(0, 13, 1), 1.0f);
    EXPECT_EQ(p(0, 6, 1), 0.0f);
    EXPECT_FALSE(patternView().Is3D);
    EXPECT_EQ(patternLayout().PlotTypeLetter, "A");

    try {
        ReadOldTraceFile(dir.filePath(QStringLiteral("NONE.ENT")), status, trace, false, power);
        ADD_FAILURE() << "a missing file was read";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), vberr::FileNotFound);
    }
    // The failed read must not leave an empty file under the missing name.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("NONE.ENT"))));
}

}  // namespace
