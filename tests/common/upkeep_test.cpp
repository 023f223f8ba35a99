/*
 * Checks which windows are refreshed, checked, closed or reopened after a change to the
 * description, and in what order. WindowFakes stands in for the windows: a test sets which ones
 * are shown, calls one upkeep function, and compares the whole list in f.log.calls, so an extra,
 * missing or reordered call fails. The code under test also reads the current description, the
 * shell state, the configuration and a busy flag, which live outside the fixture and have to be
 * reset between tests.
 */
#include "model/upkeep.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "model/description.h"
#include "portfakes.h"

#include <gtest/gtest.h>

namespace {

// SetUp puts the shared state into a known form before the test body runs. The check mode and the
// busy flag are reset only there, so a test may change them without restoring them.
class Upkeep : public ::testing::Test {
protected:
    void SetUp() override {
        resetCurDesc();
        resetShellState();
        cfg().SegCkDisp = 0;
        UpkeepBusy() = false;
    }
    void TearDown() override {
        resetCurDesc();
        resetShellState();
    }
    // Rebuilt with the fixture object for each test, so neither recorded calls nor shown windows
    // carry over.
    WindowFakes f;
};

TEST_F(Upkeep, UnitsChangeFromWiresWindowTouchesWindowsInOrder) {
    DescRec& r = curDesc().DescRecord;
    r.UnitsLetter = "F";
    r.GndWaveDist = 100.0f;
    r.GroundLetter = "R";
    f.editors.shown = {"G", "T", "M"};
    f.results.listKind = 1;
    f.plots.shown = {"2", "V"};
    f.shell.openResults = {107, 108, 114, 118};
    f.shell.commaResults = {108};
    f.results.listShown = true;

    // G is shown but gets no RefreshListWindow; only T and M do, and the focus returns to G as the
    // last step. The next test passes false for both arguments and gets the opposite: G is
    // refreshed and no focus call is made.
    ApplyUnitsChange(true, true);

    EXPECT_EQ(f.log.calls,
              QStringList({"UpdateCCRow 15", "UpdateCCRow 4", "UpdateCCRow 22", "UpdateCCRow 17",
                           "ReportFarFieldTable 0", "ReportPatternAnalysis 0", "Draw2DDataPanel",
                           "ReportNearField 0 1", "UpdateWireOpsUnits", "ReportDescription",
                           "RunGeometrySegCheck keep=1 kind=1 on=0 off=0 forced=0",
                           "RefreshListWindow T -1", "RefreshListWindow M -1", "focus G"}));
    // With the letter F the factor is feet per metre: 1 / 0.3048 = 3.2808.
    EXPECT_NEAR(curDesc().LenFactor, 3.2808, 1e-3);
    EXPECT_FALSE(UpkeepBusy());
}

TEST_F(Upkeep, UnitsChangeElsewhereRefreshesWiresAndKeepsTheFocus) {
    f.editors.shown = {"G"};
    ApplyUnitsChange(false, false);
    EXPECT_EQ(f.log.calls,
              QStringList({"UpdateCCRow 4", "UpdateCCRow 22", "RefreshListWindow G -1"}));
}

TEST_F(Upkeep, StepppedDiameterViewIsRefreshedInsteadOfTheWiresList) {
    f.editors.shown = {"C"};
    RefreshEditWindows(0);
    EXPECT_EQ(f.log.calls, QStringList({"RefreshSDCView"}));
}

TEST_F(Upkeep, LengthWindowsRestoreTheUpkeepFlag) {
    // Both starting values are needed: with false alone, a function that simply cleared the flag
    // would pass, yet it would end the busy state of a caller still at work.
    for (bool before : {false, true}) {
        UpkeepBusy() = before;
        RefreshLengthWindows(false, true, QString(), 0);
        EXPECT_EQ(UpkeepBusy(), before);
    }
}

// After an item window's change: a hidden list comes up for port findings only; a shown list is
// checked again in the kind it shows, its geometry lines reused.
TEST_F(Upkeep, ItemChangeChecksPortsOrRefreshesTheShownList) {
    int32_t result = 0;
    RunAutoGeomCheck(4, false, false, result, false);
    EXPECT_FALSE(f.results.listShown);
    // The first call left the list hidden, so it is shown by hand to reach the other branch. The
    // log is not cleared, and the comparison below covers both calls.
    f.results.listShown = true;
    f.results.listKind = 3;
    RunAutoGeomCheck(4, false, false, result, false);
    EXPECT_TRUE(f.results.listShown);
    // The shown list is checked again in place, not closed and opened anew; a check nobody
    // asked for shows it only with something to say.
    EXPECT_EQ(f.log.calls, QStringList({"RunGeometrySegCheck keep=1 kind=1 on=1 off=0 forced=0",
                                        "RunGeometrySegCheck keep=1 kind=3 on=0 off=1 forced=0"}));
}

TEST_F(Upkeep, ManualCheckModeRunsOnlyWhenForced) {
    cfg().SegCkDisp = 2;
    int32_t result = 0;
    RunAutoGeomCheck(1, false, false, result, false);
    EXPECT_TRUE(f.log.calls.isEmpty());
    // The third argument forces the check past mode 2. A first argument of 1 gives keep=0 here,
    // where the item change above passes 4 and gets keep=1.
    RunAutoGeomCheck(1, false, true, result, false);
    EXPECT_EQ(f.log.calls, QStringList({"RunGeometrySegCheck keep=0 kind=1 on=0 off=0 forced=1"}));
}

TEST_F(Upkeep, CleanCheckClosesTheListWhenAsked) {
    f.results.listKind = 3;
    f.results.listShown = true;
    // Starts at -1 so that the 0 expected below can only come from the call.
    int32_t result = -1;
    RunAutoGeomCheck(0, false, false, result, true);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(f.results.listShown);
}

TEST_F(Upkeep, CommitAsksEveryWindowAndReportsARefusal) {
    f.editors.shown = {"G", "S"};
    f.editors.refusing = {"G"};
    bool ok = true;
    // G's refusal neither stops the round, since S is still asked, nor is it overwritten when S
    // agrees afterwards.
    CommitEditWindows(ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.log.calls, QStringList({"CommitPendingEdit G", "CommitPendingEdit S"}));
}

TEST_F(Upkeep, ClosingStalePlotsCanKeepTheSWRGraph) {
    f.plots.shown = {"2", "3", "S", "V"};
    // The last argument spares only the S window; the sweep trace block is still cleared.
    CloseStalePlots(viewaction::Close, false, true);
    EXPECT_EQ(f.log.calls, QStringList({"unloadPlot 2", "unloadPlot 3", "unloadPlot V",
                                        "clearSweepTraceBlock"}));
    EXPECT_TRUE(f.plots.shown.contains("S"));
}

TEST_F(Upkeep, SweepDataWindowIsClosedNotRegenerated) {
    f.shell.openResults = {115};
    UpdateResultWindow(reportkind::SweepData);
    EXPECT_EQ(f.log.calls, QStringList({"unloadResultWin 115"}));
}

TEST_F(Upkeep, FocusTargets) {
    FocusTarget(QStringLiteral("None"));
    EXPECT_TRUE(f.log.calls.isEmpty());
    // W leads to window G, which is not shown at this point and is therefore opened before it gets
    // the focus.
    FocusTarget(QStringLiteral("W"));
    EXPECT_EQ(f.log.calls, QStringList({"show G 0", "focus G"}));
    f.log.calls.clear();
    shellState().TraceViewMode = true;
    FocusTarget(QString());
    EXPECT_EQ(f.log.calls, QStringList({"focusFirstAction"}));
    f.log.calls.clear();
    // TraceViewMode is still set from the step above, so start-up has to suppress the focus call
    // even in that mode.
    shellState().StartingUp = true;
    FocusMainWindow(true);
    EXPECT_TRUE(f.log.calls.isEmpty());
}

TEST_F(Upkeep, RebuildAfterChangeReopensEditWindows) {
    f.editors.shown = {"G", "L", "M"};
    // The order matters for G: it is unloaded, its row cache is released, and only then is it
    // shown again.
    RefreshAfterChange({1, 2, 3, 4}, QStringLiteral("None"), true, -1, -2, 1);
    // Free space: the Media window is not shown again.
    EXPECT_EQ(f.log.calls, QStringList({"CloseResultWins 0", "clearSweepTraceBlock", "unload G",
                                        "releaseWiresRowCache", "show G 3", "unload M", "unload L",
                                        "show L 0"}));
}

}  // namespace
