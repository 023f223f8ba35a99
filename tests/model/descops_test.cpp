/*
 * Checks how a description is opened, saved and finished after loading, together with smaller
 * helpers for angles, network counts, impedances, the run stamp and file access. The code under
 * test works on program-wide state and talks to windows and files through ports, so the DescOps
 * fixture resets that state and puts fakes behind the ports. The window and file fakes write into
 * one shared call log, and the tests compare its entries to prove which steps ran and in what
 * order. Tests outside the fixture that change program state call freshState() themselves.
 */
#include "model/descops.h"

#include "common/enginecaps.h"
#include "common/messages.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "portfakes.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The description, engine, plot and shell states are global to the process. A value left by one
// test, such as TraceViewMode, would change the next, so this is run both before and after a test.
void freshState() {
    resetCurDesc();
    resetEngineState();
    resetPlotState();
    resetPatternState();
    resetCalcState();
    resetShellState();
    resetProgramEndState();
    cfg() = CfgSettings{};
}

// Stands in for the file code: no file is touched, the calls are logged and the outcome is taken
// from checkStatus and readStatus. The constructor registers the object as the current file port
// and the destructor clears the port, so no dangling pointer is left behind. The log is held by
// reference and must outlive this object.
class FakeFiles : public FilePort {
public:
    explicit FakeFiles(CallLog& log) : m_log(log) { setFilePort(this); }
    ~FakeFiles() override { setFilePort(nullptr); }
    void CheckQXFileForEngine(const QString&, const QString&, bool, int32_t& bits,
                              int32_t& status) override {
        m_log.add(QStringLiteral("CheckQXFileForEngine"));
        // The open test expects this 4 again at the end of the "ConfirmEngineRestrictions 1 4"
        // entry, which ties the question to the result of the check.
        bits = 4;
        status = checkStatus;
    }
    void ReadQXFile(const DescReadRequest& request, int32_t& status, QString& plotType) override {
        m_log.add(QStringLiteral("ReadQXFile ") + request.fileName);
        status = readStatus;
        // OpenDescRecordFile has to carry this letter on to patternLayout().PlotTypeLetter.
        // ReadBlockFile below leaves its plot type argument untouched.
        plotType = QStringLiteral("E");
    }
    void ReadBlockFile(const DescReadRequest& request, int32_t& status, QString&) override {
        m_log.add(QStringLiteral("ReadBlockFile %1").arg(request.loadMode));
        status = readStatus;
    }
    // A block file is checked as the record file is, so that both show in the log alike.
    void CheckBlockFileForEngine(const QString& fileName, const QString& temp, bool addMode,
                                 int32_t& bits, int32_t& status) override {
        CheckQXFileForEngine(fileName, temp, addMode, bits, status);
    }
    void WriteQXFile(const QString& fileName, int32_t, int32_t& result, const QString&,
                     const QString&) override {
        m_log.add(QStringLiteral("WriteQXFile ") + fileName);
        result = 0;
    }
    int32_t WriteBlockFile(const QString& fileName, int32_t kind,
                           const std::optional<std::array<int32_t, 4>>&, const QString&) override {
        m_log.add(QStringLiteral("WriteBlockFile %1 ").arg(kind) + fileName);
        return 0;
    }
    // The third value is the one the undo test looks for: the wires grid comes back with "show G
    // 7", while an ordinary load shows it with "show G 0".
    WiresGridPos GetWiresGridState() override { return {1, 2, 7, 3}; }

    // Zero means success. The tests use 2, 3 and -1 as failures, so a nonzero status of either
    // sign has to stop the load.
    int32_t checkStatus = 0;
    int32_t readStatus = 0;

private:
    CallLog& m_log;
};

class DescOps : public ::testing::Test {
protected:
    void SetUp() override { freshState(); }
    void TearDown() override { freshState(); }
    // Must be declared before files, which takes a reference to f.log while it is constructed.
    // Destruction runs in reverse, so the log is still alive when the file fake goes.
    WindowFakes f;
    FakeFiles files{f.log};
};

// The whole log is compared, so a missing, extra or reordered step fails. Each editor shown is
// unloaded and then shown again, and the wires row cache is released between the two steps for G,
// before the grid is filled from the new description.
TEST_F(DescOps, FinishDescLoadRefreshesTheWindowsInOrder) {
    shellState().SavedMediaConsts = {{0.005f, 13.0f}};
    f.shell.ccVisible = true;
    f.shell.openResults = {118};
    f.editors.shown = {"G", "S"};
    f.plots.shown = {"V"};
    // Starts as true so that the later check proves FinishDescLoad clears it itself.
    bool failed = true;
    FinishDescLoad(false, 0, failed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(shellState().SavedMediaConsts.isEmpty());
    EXPECT_EQ(
        f.log.calls,
        QStringList({"RefreshCCGrid", "ShowViewAntenna", "UpdateWireOpsUnits", "CloseResultWins 0",
                     "clearSweepTraceBlock", "ReportDescription", "unload G",
                     "releaseWiresRowCache", "show G 0", "unload S", "show S 0",
                     "RunGeometrySegCheck keep=1 kind=1 on=0 off=0 forced=0", "clearEntryFlags"}));
}

// With the first argument true, the saved media constants survive. Although the same V plot is
// shown as in the ordinary load, the log has no ShowViewAntenna, ReportDescription or
// RunGeometrySegCheck entry.
TEST_F(DescOps, UndoRestoreBringsBackTheWiresGridAndKeepsTheView) {
    shellState().SavedMediaConsts = {{0.005f, 13.0f}};
    f.editors.shown = {"G"};
    f.plots.shown = {"V"};
    bool failed = true;
    FinishDescLoad(true, 1, failed);
    EXPECT_EQ(shellState().SavedMediaConsts.size(), 1);
    EXPECT_EQ(f.log.calls,
              QStringList({"RefreshCCGrid", "CloseResultWins 0", "clearSweepTraceBlock", "unload G",
                           "releaseWiresRowCache", "show G 7", "clearEntryFlags"}));
}

TEST_F(DescOps, OpenReadsAndFinishesTheLoad) {
    // Neither start value is the expected result, so both outputs must have been written by the
    // call.
    int32_t status = -5;
    bool failed = true;
    OpenDescRecordFile(QStringLiteral("/x/a.QX"), status, false, 0, failed, 0);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(failed);
    EXPECT_EQ(patternLayout().PlotTypeLetter, "E");
    // Only the head and the end of the log are pinned here, as the middle belongs to
    // FinishDescLoad. The check and the question come before the read, so the user can still
    // cancel before a file is read.
    EXPECT_EQ(f.log.calls.first(), "CheckQXFileForEngine");
    EXPECT_EQ(f.log.calls[1], "ConfirmEngineRestrictions 1 4");
    EXPECT_EQ(f.log.calls[2], "ReadQXFile /x/a.QX");
    EXPECT_EQ(f.log.calls[3], "RefreshCCGrid");
    EXPECT_EQ(f.log.calls.last(), "ApplyEngineRestrictions 1");
}

// The four cases share one fixture, so each later one clears the log first. Statuses set on the
// fake stay in force: readStatus is still -1 in the last case, which does not matter there because
// the check stops the call before reading.
TEST_F(DescOps, FailedOpensAreReportedAsFailed) {
    {
        SCOPED_TRACE("cancelled restriction question");
        f.calc.cancelRestrictions = true;
        int32_t status = 0;
        bool failed = false;
        OpenDescRecordFile(QStringLiteral("a.QX"), status, false, 0, failed, 0);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(f.log.calls.join("|").contains("ReadQXFile"));
        // Without this reset the next case would end at the question and never get to its read
        // status.
        f.calc.cancelRestrictions = false;
    }
    {
        SCOPED_TRACE("defective record file");
        f.log.calls.clear();
        files.readStatus = 2;
        int32_t status = 0;
        bool failed = false;
        OpenDescRecordFile(QStringLiteral("a.QX"), status, false, 0, failed, 0);
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(failed);
        // RefreshCCGrid is the first step of FinishDescLoad, so its absence shows that a failed
        // read does not go on to refresh the windows.
        EXPECT_FALSE(f.log.calls.contains("RefreshCCGrid"));
    }
    {
        SCOPED_TRACE("defective block file");
        f.log.calls.clear();
        files.readStatus = -1;
        int32_t status = 0;
        bool failed = false;
        OpenDescBlockFile(QStringLiteral("a.QX1"), false, 1, status, 0, failed, 0, 0, QString());
        EXPECT_TRUE(failed);
        EXPECT_TRUE(f.log.calls.contains("ReadBlockFile 1"));
        EXPECT_FALSE(f.log.calls.contains("RefreshCCGrid"));
    }
    {
        SCOPED_TRACE("check refuses");
        f.log.calls.clear();
        files.checkStatus = 3;
        int32_t status = 0;
        bool failed = false;
        OpenDescBlockFile(QStringLiteral("a.QX1"), false, 0, status, 0, failed, 0, 0, QString());
        EXPECT_TRUE(failed);
        // A single entry means that a refused check leads neither to the restriction question nor
        // to a read.
        EXPECT_EQ(f.log.calls, QStringList({"CheckQXFileForEngine"}));
    }
}

// With no file port registered, saving has to report failure instead of calling through a null
// pointer. Since result starts at 0, the nonzero value must come from the call.
TEST_F(DescOps, SavingWithoutAWriterFails) {
    setFilePort(nullptr);
    int32_t result = 0;
    SaveDescRecordFile(QStringLiteral("a.QX"), 0, result, QString(), QString());
    EXPECT_NE(result, 0);
    EXPECT_FALSE(SaveDescBlockFile(QStringLiteral("a.QX1"), 0, std::nullopt, QString()));
}

// At most one turn is added or removed: 540 becomes 180, but 600 becomes 240 and so stays outside
// the half circle. The lower limit is excluded, as -180 turns into 180.
TEST(WrapAngle180, OneStepOf360) {
    const std::pair<double, double> cases[] = {{180, 180}, {-180, 180},  {181, -179}, {540, 180},
                                               {600, 240}, {-179, -179}, {0, 0}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(WrapAngle180(in), out) << in;
    }
}

TEST(CountEngineNetworks, CurrentSourcesCountOnlyForNEC2WithSources) {
    freshState();
    Description& d = curDesc();
    DescArrayTools tools;
    tools.ResizeLoads(d, 3, true);
    d.LoadConn(1) = QStringLiteral("P");
    d.LoadConn(2) = QStringLiteral("P");
    d.LoadConn(3) = QStringLiteral("S");
    tools.ResizeTLines(d, 1, true);
    tools.ResizeSources(d, 3, true);
    d.SrcType(1) = QStringLiteral("I");
    d.SrcType(2) = QStringLiteral("J");
    d.SrcType(3) = QStringLiteral("V");
    // The sources account for 3 of the 6, as the checks below show: the count drops to 3 once
    // sources are left out. Passing 2 and 1 instead of -1 and 0 adds one more.
    EXPECT_EQ(CountEngineNetworks(-1, 0), 6);
    EXPECT_EQ(CountEngineNetworks(2, 1), 7);
    d.SourceKind = 1;
    EXPECT_EQ(CountEngineNetworks(-1, 0), 3);
    // Set back to 0 so that the engine flag alone explains the second drop to 3.
    d.SourceKind = 0;
    engineState().CurCEIsNEC4or5 = true;
    EXPECT_EQ(CountEngineNetworks(-1, 0), 3);
    freshState();
}

TEST(DescQueries, RealGroundInEitherCase) {
    freshState();
    for (const char* letter : {"R", "r"}) {
        curDesc().DescRecord.GroundLetter = letter;
        EXPECT_TRUE(IsRealGround());
    }
    curDesc().DescRecord.GroundLetter = "P";
    EXPECT_FALSE(IsRealGround());
}

TEST(RecalcZAtFrequency, TraceViewChangesOnlyTheWavelength) {
    freshState();
    Description& d = curDesc();
    DescArrayTools().ResizeLoads(d, 1, true);
    d.DescRecord.LoadTypeLetter = "R";
    d.LoadRLCType(1) = QStringLiteral("S");
    d.LoadRLC(1, 1) = 10.0f;
    // A marker unlike the 10 + j0 that the RLC values give, so it is visible whether the impedance
    // was recalculated.
    d.LoadZ(1) = {1.0f, 2.0f};
    calcState().CurFreqMHz = 10.0f;
    shellState().TraceViewMode = true;
    RecalcZAtFrequency();
    // 299.792458 divided by 10 MHz gives 29.9792458 m. The wavelength follows the frequency even
    // in trace view, while the load keeps its marker.
    EXPECT_NEAR(d.Wavelength, 29.9792458f, 1e-4);
    EXPECT_EQ(d.LoadZ(1), (ZVal{1.0f, 2.0f}));
    shellState().TraceViewMode = false;
    RecalcZAtFrequency();
    EXPECT_EQ(d.LoadZ(1), (ZVal{10.0f, 0.0f}));

    // No wavelength at zero frequency: the last one stays, nothing becomes infinite.
    calcState().CurFreqMHz = 0.0f;
    RecalcZAtFrequency();
    EXPECT_NEAR(d.Wavelength, 29.9792458f, 1e-4);
    freshState();
}

TEST(PrintRunStamp, DateTimeProgramAndEmptyLine) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PrintRunStamp(buffer);
    const QString text = QString::fromUtf8(buffer.data());
    // The pattern is anchored at both ends, so nothing else may be printed. It fixes the two
    // blanks between date and time and the CR LF line ends, but accepts any version text without
    // blanks.
    const QRegularExpression form(QStringLiteral(
        "^\\d\\d-\\d\\d-\\d{4}  \\d\\d:\\d\\d:\\d\\d\\r\\nVelmora v\\. \\S+\\r\\n\\r\\n$"));
    EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
}

TEST(TestFileAccess, ModesRetryAndCancel) {
    QTemporaryDir dir;
    ScriptedDialogPort port;
    EXPECT_TRUE(TestFileAccess(dir.filePath("none.txt"), QStringLiteral("x")));
    EXPECT_TRUE(port.asked().isEmpty());

    // Testing the write access neither empties a file nor leaves a new one behind.
    const QString kept = dir.filePath("kept.txt");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    EXPECT_TRUE(TestFileAccess(kept, QStringLiteral("o")));
    // Four bytes are the length of "data": opening for the test must not truncate the file.
    EXPECT_EQ(QFileInfo(kept).size(), 4);
    const QString fresh = dir.filePath("fresh.txt");
    EXPECT_TRUE(TestFileAccess(fresh, QStringLiteral("A")));
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // A file that cannot be opened: OK retries, Cancel gives up.
    const QString blocked = dir.filePath("missing/out.txt");
    // The folder "missing" does not exist, so each attempt fails. The first answer leads to a
    // second attempt and the second ends it, which is why exactly two questions are expected.
    port.answerMsgBox(mb::OK);
    port.answerMsgBox(mb::Cancel);
    EXPECT_FALSE(TestFileAccess(blocked, QStringLiteral("A")));
    ASSERT_EQ(port.asked().size(), 2);
    EXPECT_EQ(port.asked()[0].title, "File Access Error");
    EXPECT_TRUE(port.asked()[0].prompt.contains("unable to write to the out.txt file"));
    // The message names the file alone, without its folder.
    EXPECT_FALSE(port.asked()[0].prompt.contains("missing/"));

    // Without an answer the default button gives up rather than retrying for ever.
    port.clear();
    EXPECT_FALSE(TestFileAccess(blocked, QStringLiteral("I")));
    EXPECT_TRUE(port.asked()[0].prompt.contains("unable to read the"));
}

}  // namespace
