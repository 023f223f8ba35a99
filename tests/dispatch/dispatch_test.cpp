/*
 * Drives the menu dispatcher through RunMM with fake services, shell, plots, editors and results,
 * then compares the calls they logged, the session log and the global state with what is expected.
 * A test scripts its dialog answers, issues a command through the mm helper and reads the outcome
 * from one shared CallLog, whose order also shows the order of the dispatcher's steps.
 * Description, dispatcher, calculation and plot state are global, so the fixture resets them
 * before a test starts. The plain tests near the end call the mask, window flag and segment limit
 * functions directly and reset only what they use.
 */
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "calc/sweep.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "portfakes.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records what the dispatcher asks of the rest of the program; checks pass unless told not to.
class FakeServices : public DispatchServices {
public:
    // The fake installs itself for as long as it lives, so a test needs no set-up call and the
    // dispatcher is not left with a pointer to a destroyed object.
    explicit FakeServices(CallLog& log) : m_log(log) { setDispatchServices(this); }
    ~FakeServices() override { setDispatchServices(nullptr); }

    // The rest record the call and answer as "nothing done".
    void CheckFreqSweepFile(bool, bool, bool, bool& ok) override {
        m_log.add(QStringLiteral("CheckFreqSweepFile"));
        // Passes, so that the sweep file check by itself does not stop a sweep command.
        ok = true;
    }
    void UnloadProgressWindow() override { m_log.add(QStringLiteral("UnloadProgressWindow")); }
    bool EngineIsOwn() override { return true; }
    void ShowSWRPlot() override { m_log.add(QStringLiteral("ShowSWRPlot")); }
    void Redraw2DPlot() override { m_log.add(QStringLiteral("Redraw2DPlot")); }
    void Redraw3DPlot() override { m_log.add(QStringLiteral("Redraw3DPlot")); }
    void RedrawSWRPlot() override { m_log.add(QStringLiteral("RedrawSWRPlot")); }
    bool ViewShowsPattern() override { return false; }
    void BringResultWinForward(int32_t kind) override {
        m_log.add(QStringLiteral("BringResultWinForward %1").arg(kind));
    }
    void SetPlotButton(int32_t code) override {
        m_log.add(QStringLiteral("SetPlotButton %1").arg(code));
    }
    void ShowWireLossDialog(bool& ok) override {
        m_log.add(QStringLiteral("ShowWireLossDialog"));
        ok = false;
    }
    void EditNearFieldSetup(bool& cancelled) override {
        m_log.add(QStringLiteral("EditNearFieldSetup"));
        cancelled = true;
    }
    // Sets all four outputs, so what the caller sees does not depend on what it passed in: a
    // cancel with no change bits.
    void ShowDescOptions(bool& cancelled, int32_t& changeWord, bool& fieldTypeChanged,
                         bool& tableKindChanged) override {
        m_log.add(QStringLiteral("ShowDescOptions"));
        cancelled = true;
        changeWord = 0;
        fieldTypeChanged = false;
        tableKindChanged = false;
    }
    void ShowSDCInfo(bool backToWires) override {
        // A bool given to arg is written as 0 or 1, which is why expected strings elsewhere read
        // like "RunCalculation 1".
        m_log.add(QStringLiteral("ShowSDCInfo %1").arg(backToWires));
    }
    void EditAntNotes() override { m_log.add(QStringLiteral("EditAntNotes")); }
    void OpenFileInEditor(const QString& path) override {
        m_log.add(QStringLiteral("OpenFileInEditor ") + path);
    }
    void ReportFreqSweep() override { m_log.add(QStringLiteral("ReportFreqSweep")); }
    void WriteLastZFile() override { m_log.add(QStringLiteral("WriteLastZFile")); }
    // Answers as a user's cancel and not as a failure: the status is 0 and no failure is to be
    // reported.
    void OpenDescription(const VVariant&, bool addMode, int32_t, int32_t& status, bool& cancelled,
                         bool& reportFailure) override {
        m_log.add(QStringLiteral("OpenDescription %1").arg(addMode));
        status = 0;
        cancelled = true;
        reportFailure = false;
    }
    void SaveDescriptionAs(bool& cancelled, bool& failed) override {
        m_log.add(QStringLiteral("SaveDescriptionAs"));
        cancelled = true;
        failed = false;
    }
    void SaveLastDescription(bool& failed, bool) override {
        m_log.add(QStringLiteral("SaveLastDescription"));
        failed = true;
    }
    void EnterTraceView(const QString&, bool, bool& failed, int32_t& status) override {
        m_log.add(QStringLiteral("EnterTraceView"));
        failed = true;
        status = 0;
    }
    void LeaveTraceView(bool& failed) override {
        m_log.add(QStringLiteral("LeaveTraceView"));
        failed = true;
    }
    void OpenTrace(const QString&, bool& failed) override {
        m_log.add(QStringLiteral("OpenTrace"));
        failed = true;
    }

    // Fails on demand through descCheckFails; the command then ends with status 1 and goes no
    // further. The last output is left as the caller set it.
    void CheckDescBeforeRun(bool askDelete, bool& failed, bool, bool&) override {
        m_log.add(QStringLiteral("CheckDescBeforeRun %1").arg(askDelete));
        failed = descCheckFails;
    }
    // Stops on demand through preRunStops, which ends the command with status 2. The kind depends
    // on the command: 0 for 104, 1 for 107 and 111, 2 for 108.
    void CheckBeforeRun(int32_t kind, bool& stop) override {
        m_log.add(QStringLiteral("CheckBeforeRun %1").arg(kind));
        stop = preRunStops;
    }
    void SetRunFieldType() override { m_log.add(QStringLiteral("SetRunFieldType")); }
    int32_t GetEngineRestrictions() override { return restrictions; }
    bool NoGroundWaveAllowed() override { return noGroundWave; }
    // Leaves the state that a calculation would leave. If the chosen run state is 0, the change
    // level drops to 0 and the far field becomes valid; any other value leaves both as they were.
    // Near-field validity is not touched, so a test has to set it itself.
    void RunCalculation(bool sweep) override {
        m_log.add(QStringLiteral("RunCalculation %1").arg(sweep));
        // Beginning a sweep and cancelling it at once gives a sweep without a completed step, the
        // case in which no data window may open.
        if (sweep && sweepCancelledBeforeAStep) {
            BeginSweep();
            CancelSweep();
        }
        dispatchState().CalcRunState = runStateAfter;
        if (runStateAfter == 0) {
            changeState().DescChangeLevel = 0;
            calcResults().CalcSettings.FFResultsValid = true;
        }
    }
    void ApplyEngineRestrictions(int32_t mode) override {
        m_log.add(QStringLiteral("ApplyEngineRestrictions %1").arg(mode));
    }
    // True means that the user declined, so the default of false lets a change stand.
    bool ConfirmEngineRestrictions(int32_t) override { return declineRestrictions; }
    bool EngineIsNec4Kind() override { return false; }
    bool EngineIsNec5Kind() override { return false; }
    void WriteUndoTmp(SnapshotTag& tag) override {
        // Only the first two numbers of the tag are logged, so expected strings such as
        // "WriteUndoTmp 2 1" say nothing about the other elements.
        m_log.add(QStringLiteral("WriteUndoTmp %1 %2").arg(tag[0]).arg(tag[1]));
    }
    void AddUndo(const QString& caption, bool rename, int32_t kind, int32_t sub,
                 const QString& caller) override {
        // Joins the arguments with bars, so that one string comparison covers caption, rename
        // flag, kind, sub and caller together.
        m_log.add(QStringLiteral("AddUndo %1|%2|%3|%4|%5")
                      .arg(caption)
                      .arg(rename)
                      .arg(kind)
                      .arg(sub)
                      .arg(caller));
    }
    void RunWireOp(int32_t op) override { m_log.add(QStringLiteral("RunWireOp %1").arg(op)); }
    void Show2DPlot() override { m_log.add(QStringLiteral("Show2DPlot")); }
    void Show3DPlot(bool) override { m_log.add(QStringLiteral("Show3DPlot")); }
    void BringPlotForward(const QString& role) override {
        m_log.add(QStringLiteral("BringPlotForward ") + role);
    }
    void SetPlotCaptions(const QString& title) override {
        m_log.add(QStringLiteral("SetPlotCaptions ") + title);
    }
    void RedrawViewAntenna() override { m_log.add(QStringLiteral("RedrawViewAntenna")); }
    void ShowFrequencySweepDialog(bool swr, bool& ok, bool& cancelled, bool& toggled) override {
        m_log.add(QStringLiteral("ShowFrequencySweepDialog %1").arg(swr));
        ok = false;
        cancelled = true;
        toggled = false;
    }

    // Switches that a test sets before it issues a command; with these defaults a run passes its
    // checks and succeeds. They are members of the fake, so calling SetUp again within a test does
    // not put them back.
    bool descCheckFails = false;
    bool preRunStops = false;
    int32_t restrictions = 0;
    bool noGroundWave = false;
    int32_t runStateAfter = 0;
    bool sweepCancelledBeforeAStep = false;  // a sweep run is cancelled before its first step
    bool declineRestrictions = false;

private:
    CallLog& m_log;
};

// The shell fake keeps the result windows' open flags in the dispatcher's registry, as the
// program's shell does.
class RegistryShell : public FakeShell {
public:
    using FakeShell::FakeShell;
    // The leading colons are needed: without them the name would find this member and the call
    // would recurse without end.
    bool IsResultWinOpen(int32_t kind) override { return ::IsResultWinOpen(kind); }
    void ClearFFResults() override { ClearFFResultState(); }
};

// The baseline is an unchanged description at 14 MHz with near and far field valid, so output
// commands find nothing stale until a test raises DescChangeLevel, clears a valid flag or turns a
// sweep on.
class Dispatch : public ::testing::Test {
protected:
    // The table test also calls this between its cases, so it must restore the global baseline on
    // its own. It does not touch the call log, the switches of the services or the queued dialog
    // answers, which are members and new for each test but not for each case.
    void SetUp() override {
        resetCurDesc();
        resetDispatchState();
        resetProgramEndState();
        resetShellState();
        resetCalcState();
        resetCalcResults();
        resetPlotState();
        resetPatternState();
        resetSessionLog();
        // Filled in after the resets, which would otherwise wipe these values again.
        DescRec& rec = curDesc().DescRecord;
        rec.Title = QStringLiteral("Dipole");
        rec.FreqMHz = 14.0f;
        rec.UnitsLetter = QStringLiteral("M");
        rec.DiaUnitsLetter = QStringLiteral("L");
        rec.PlotTypeLetter = QStringLiteral("A");
        rec.RangeLetter = QStringLiteral("F");
        rec.GroundLetter = QStringLiteral("F");
        rec.AnalysisLetter = QStringLiteral("H");
        rec.Step2D = 1.0f;
        rec.Step3D = 5.0f;
        // The working frequency is held apart from the one in the description. They start equal
        // here, and the frequency tests check that a command brings them together again.
        calcState().CurFreqMHz = 14.0f;
        calcResults().CalcSettings.FFResultsValid = true;
        calcResults().CalcSettings.NFResultsValid = true;
        changeState().DescChangeLevel = 0;
    }

    // Runs one command and returns what it reported. The defaults stand for a command given by
    // hand: not a replay, a null value so that the entry comes from a dialog, and undo recording
    // left on.
    MMOut mm(int32_t code, int32_t option = 0, bool replay = false,
             const VVariant& value = VVariant::null(), bool noUndo = false, int32_t aux = 0,
             const QList<VVariant>& values = {}) {
        MMOut out;
        RunMM(code, option, out, replay, value, noUndo, aux, values);
        return out;
    }

    // The text ends with a separator, which would give an empty last part; dropping empty parts
    // makes last() a real line. If nothing was logged the list is empty, and then first() and
    // last() must not be used.
    QStringList logLines() const {
        return sessionLog().pendingLines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // The prefix becomes part of a regular expression, so a bar or bracket in it would act as an
    // operator. The callers pass plain call names.
    QStringList calls(const QString& prefix) const {
        return log.calls.filter(QRegularExpression(QStringLiteral("^") + prefix));
    }

    // Declared before the fakes because they keep a reference to it: members are built in this
    // order and destroyed in reverse, so the log outlives its users.
    CallLog log;
    FakeServices services{log};
    RegistryShell shell{log};
    FakePlots plots{log};
    FakeEditors editors{log};
    FakeResults results{log};
    // Hands out the answers a test has queued and keeps what was asked, so a test can also check
    // that no dialog appeared.
    ScriptedDialogPort dialogs;
};

TEST_F(Dispatch, TitleCommandStoresTheEntryRefreshesAndRecordsOneUndoStep) {
    dialogs.answerInput(QStringLiteral("Forty metre dipole with a very long name"));
    const MMOut out = mm(1);
    // The entry has 40 characters and the title keeps the first 30, which end exactly at the word
    // "very".
    EXPECT_EQ(curDesc().DescRecord.Title.text(), QStringLiteral("Forty metre dipole with a very"));
    EXPECT_EQ(out.status, 0);
    // The lists are compared whole, so a second snapshot or undo step fails the test just as a
    // missing one does.
    EXPECT_EQ(calls(QStringLiteral("WriteUndoTmp")),
              QStringList{QStringLiteral("WriteUndoTmp 2 1")});
    EXPECT_EQ(calls(QStringLiteral("AddUndo")),
              QStringList{QStringLiteral("AddUndo change title|1|1|0|MM(1)/MMAddUndo")});
    EXPECT_TRUE(log.calls.contains(QStringLiteral("UpdateCCRow 1")));
    EXPECT_TRUE(
        log.calls.contains(QStringLiteral("SetPlotCaptions Forty metre dipole with a very")));
    const QStringList lines = logLines();
    // Fatal, because first() and last() are undefined on an empty list.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), QStringLiteral("MM TI 0 0 0 "));
    // The third number is -1 because the description changed; after a cancel, as in the next test,
    // it is 0.
    EXPECT_EQ(lines.last(), QStringLiteral("MM Done TI 0 0 -1 0 0"));
    // A guard left up would make the dispatcher refuse later commands as re-entry.
    EXPECT_FALSE(dispatchState().MMBusy);
}

// Only the input is cancelled, so the command still runs to its Done line, but with the change
// number at 0, no undo step and no refresh of row 1.
TEST_F(Dispatch, CancelledDialogChangesNothingAndRecordsNoStep) {
    dialogs.cancelInput();
    mm(1);
    EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), QStringLiteral("Dipole"));
    EXPECT_TRUE(calls(QStringLiteral("AddUndo")).isEmpty());
    EXPECT_FALSE(log.calls.contains(QStringLiteral("UpdateCCRow 1")));
    EXPECT_EQ(logLines().last(), QStringLiteral("MM Done TI 0 0 0 0 0"));
}

TEST_F(Dispatch, FrequencyChangeMakesResultsStaleAndClosesStalePlots) {
    plots.shown = {QStringLiteral("2"), QStringLiteral("S")};
    // Set through the registry that RegistryShell reads, so the check below sees whether the
    // dispatcher closed the window.
    SetResultWinOpen(QStringLiteral("107"), true);
    dialogs.answerInputs({QStringLiteral("21")}, false);  // no rescale
    mm(3);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 21.0f);
    EXPECT_FLOAT_EQ(calcState().CurFreqMHz, 21.0f);
    // Level 5 is the one at which the stale output cases further down get a new calculation.
    EXPECT_GE(changeState().DescChangeLevel, 5);
    EXPECT_FALSE(calcResults().CalcSettings.FFResultsValid);
    // Without a rescale the SWR graph survives; the 2D plot and the far-field table close.
    EXPECT_TRUE(log.calls.contains(QStringLiteral("unloadPlot 2")));
    EXPECT_FALSE(log.calls.contains(QStringLiteral("unloadPlot S")));
    EXPECT_FALSE(IsResultWinOpen(107));
    EXPECT_EQ(calls(QStringLiteral("AddUndo")),
              QStringList{QStringLiteral("AddUndo change frequency|1|3|0|MM(3)/MMAddUndo")});
}

TEST_F(Dispatch, FrequencyRescaleHalvesLengthsAndRecordsAFullRestore) {
    Description& d = curDesc();
    // Supplies real wire geometry to scale. It overwrites the baseline, so both frequencies are
    // set to 14 again afterwards.
    SetNewDescDefaults(QStringLiteral("Dipole"), d, 5.0f, true);
    d.DescRecord.FreqMHz = 14.0f;
    calcState().CurFreqMHz = 14.0f;
    // Copied before the command, which scales the arrays in place.
    const float z2 = d.WireEnds(3, 2, 1);
    const float dia = d.WireDia(1);
    // With the gauge at -1 the diameter is expected to scale along with the coordinates.
    d.WireGauge(1) = -1;
    dialogs.answerInputs({QStringLiteral("28")}, true);  // rescale
    mm(3);
    // Lengths scale by old over new frequency, 14 / 28 = 0.5, which keeps them the same in
    // wavelengths.
    EXPECT_FLOAT_EQ(d.WireEnds(3, 2, 1), z2 / 2);
    EXPECT_FLOAT_EQ(d.WireDia(1), dia / 2);
    // The kind is 0 here and 3 for a plain frequency change, because putting the frequency back
    // would not bring back the scaled wires.
    EXPECT_EQ(
        calls(QStringLiteral("AddUndo")),
        QStringList{QStringLiteral("AddUndo change frequency/rescale|1|0|0|MM(3)/MMAddUndo")});
}

// Zero is accepted as a special entry: light travels 299.792458 million metres a second, so a
// wavelength of 1 m belongs to 299.792458 MHz.
TEST_F(Dispatch, FrequencyEntryOfZeroMeansOneMetreWavelength) {
    dialogs.answerInputs({QStringLiteral("0")}, false);
    mm(3);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 299.792458f);
}

TEST_F(Dispatch, FrequencyRefusedWhileASweepIsOn) {
    calcState().SweepOptions = 1;
    mm(3);
    // The one dialog is the refusal itself, so the frequency was not asked for. The check is fatal
    // because the next one indexes the list.
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_TRUE(
        dialogs.asked()[0].prompt.startsWith(QStringLiteral("Frequency sweep must be turned off")));
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 14.0f);
    EXPECT_TRUE(calls(QStringLiteral("AddUndo")).isEmpty());
}

TEST_F(Dispatch, ReEntryIsRefusedWithoutLogOrEffect) {
    // Setting the flag by hand plays the part of a command that is still running. The refused call
    // must leave it set, since it belongs to that outer command.
    dispatchState().MMBusy = true;
    const MMOut out = mm(1);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(dispatchState().MMBusy);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.status, 0);
}

TEST_F(Dispatch, GroundWaveWarningDuringARunningCommandKeepsItsGuard) {
    services.noGroundWave = true;
    dispatchState().MMBusy = true;
    // This call arrives while another command is running, so it must not lower the guard. The
    // second call below runs on its own and must lower the guard it raised, although it leaves
    // early through ExitSub.
    mm(22);
    EXPECT_TRUE(dispatchState().MMBusy);
    dispatchState().MMBusy = false;
    // Drops whatever the first call asked, so that the count of one below belongs to the second
    // call.
    dialogs.clear();
    mm(22);
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Ground Wave Disabled"));
    EXPECT_EQ(logLines().last(), QStringLiteral("MM ExitSub 0 0 0"));
    EXPECT_FALSE(dispatchState().MMBusy);
}

TEST_F(Dispatch, UndoReplayAppliesTheCommandWithoutSnapshotOrStep) {
    // On a replay the description already holds the restored value. The command takes 7 MHz from
    // there without asking and brings the working frequency into line.
    curDesc().DescRecord.FreqMHz = 7.0f;
    mm(3, 0, true);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_FLOAT_EQ(calcState().CurFreqMHz, 7.0f);
    // Recording here would turn the undo itself into a new step.
    EXPECT_TRUE(calls(QStringLiteral("WriteUndoTmp")).isEmpty());
    EXPECT_TRUE(calls(QStringLiteral("AddUndo")).isEmpty());
    // The change completion still runs.
    EXPECT_TRUE(log.calls.contains(QStringLiteral("UpdateCCRow 3")));
    EXPECT_TRUE(logLines().first().endsWith(QStringLiteral("  *UndoRedo")));
}

// Unlike a replay, the command still asks for its value and stores it; only the recording is
// switched off.
TEST_F(Dispatch, NoUndoSuppressesSnapshotAndStep) {
    dialogs.answerInput(QStringLiteral("Yagi"));
    mm(1, 0, false, VVariant::null(), true);
    EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), QStringLiteral("Yagi"));
    EXPECT_TRUE(calls(QStringLiteral("WriteUndoTmp")).isEmpty());
    EXPECT_TRUE(calls(QStringLiteral("AddUndo")).isEmpty());
}

TEST_F(Dispatch, StaleOutputRunsThePreRunChecksAndTheCalculation) {
    struct Case {
        // A case gives the command, how stale the results are and which check refuses, then the
        // status and the exact sequence of calls expected from them.
        int32_t code;
        int32_t level;
        bool ffValid;
        bool descFails;
        bool preRunStops;
        int32_t status;
        QStringList expected;
    };
    // In the first case level 5 without a valid far field passes both checks, sets the field type
    // and runs once without a sweep. A failed description check ends with status 1 before the
    // second check is reached, and a stop in the second check ends with status 2 before the field
    // type is set.
    const QList<Case> cases = {
        {104,
         5,
         false,
         false,
         false,
         0,
         {"CheckDescBeforeRun 0", "CheckBeforeRun 0", "SetRunFieldType", "RunCalculation 0"}},
        {107,
         5,
         false,
         false,
         false,
         0,
         {"CheckDescBeforeRun 0", "CheckBeforeRun 1", "SetRunFieldType", "RunCalculation 0"}},
        {108,
         3,
         true,
         false,
         false,
         0,
         {"CheckDescBeforeRun 0", "CheckBeforeRun 2", "SetRunFieldType", "RunCalculation 0"}},
        {104, 5, false, true, false, 1, {"CheckDescBeforeRun 0"}},
        {111, 5, false, false, true, 2, {"CheckDescBeforeRun 0", "CheckBeforeRun 1"}},
        // Change level 2 with no far field: the checks run, but the report needs no new run.
        {104,
         2,
         false,
         false,
         false,
         0,
         {"CheckDescBeforeRun 0", "CheckBeforeRun 0", "SetRunFieldType"}},
        // Current results: no check, no run.
        {104, 0, true, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        // The run of the previous case may have lowered the change level and validated the far
        // field, so the globals are restored first. The log is cleared after that because SetUp
        // leaves it alone.
        SetUp();
        log.calls.clear();
        changeState().DescChangeLevel = c.level;
        calcResults().CalcSettings.FFResultsValid = c.ffValid;
        // Cleared for every case. In the case for 108 the far field is valid, so that is not what
        // calls for the run.
        calcResults().CalcSettings.NFResultsValid = false;
        services.descCheckFails = c.descFails;
        services.preRunStops = c.preRunStops;
        const MMOut out = mm(c.code);
        // Keeps the checks and run steps in their order and lets window and refresh calls vary.
        // CheckFreqSweepFile would match as well, so these cases also show that it is not called
        // without a sweep.
        QStringList got =
            log.calls.filter(QRegularExpression(QStringLiteral("^(Check|SetRun|RunCalc)")));
        EXPECT_EQ(got, c.expected) << c.code << " level " << c.level;
        EXPECT_EQ(out.status, c.status) << c.code;
    }
}

TEST_F(Dispatch, JunctionIntersectionsAfterARunOfferTheConversion) {
    changeState().DescChangeLevel = 5;
    // Run state 5 reports wires that intersect at segment junctions. The fake run leaves the 5 and
    // the fake wire operation changes no state, so the 0 checked at the end must come from the
    // dispatcher.
    services.runStateAfter = 5;
    dialogs.answerMsgBox(mb::Yes);
    mm(104);
    ASSERT_FALSE(dialogs.asked().isEmpty());
    EXPECT_TRUE(dialogs.asked().last().prompt.startsWith(
        QStringLiteral("Description contains wires intersecting at segment junctions.")));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("RunWireOp 45")));
    EXPECT_EQ(dispatchState().CalcRunState, 0);
}

TEST_F(Dispatch, FarFieldPlotWithValidResultsOnlyBringsTheOpenPlotForward) {
    // With the plot open and the baseline results valid there is nothing to calculate or to close.
    plots.shown = {QStringLiteral("2")};
    mm(111);
    EXPECT_TRUE(log.calls.contains(QStringLiteral("BringPlotForward 2")));
    EXPECT_TRUE(calls(QStringLiteral("RunCalculation")).isEmpty());
    EXPECT_TRUE(dispatchState().PlotShown);
}

TEST_F(Dispatch, FarFieldPlotWithSweepOnAlwaysRaisesTheChangeLevel) {
    calcState().SweepOptions = 1;
    mm(111);
    // The results are valid here too, yet the command runs; the 1 is the sweep argument.
    EXPECT_TRUE(log.calls.contains(QStringLiteral("RunCalculation 1")));
    EXPECT_GE(dispatchState().CurMMCode, 111);
}

// The sweep's data window shows what the sweep wrote: after one cancelled before its first step
// there is nothing, and no empty window opens.
TEST_F(Dispatch, FreqSweepDataWindowOnlyWithAStepDone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // These names are global and the fixture does not reset them, so they point into the temporary
    // folder only for the length of this test.
    WorkFileNames& n = workFileNames();
    n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    n.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    CalcState& cs = calcState();
    cs.SweepOptions = sweepbit::On | sweepbit::SourceData | sweepbit::DataFile;
    cs.SweepStartMHz = 14.0f;
    cs.SweepStepMHz = 0.1f;
    cs.SweepStepCount = 3;
    cs.SweepDataFileName = dir.filePath(QStringLiteral("sweep.txt"));
    // The pass without a cancel comes first and shows that the report is reached at all; without
    // it, an empty list in the second pass would prove nothing.
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled before a step" : "sweep done");
        log.calls.clear();
        resetSweepResults();
        services.sweepCancelledBeforeAStep = cancelled;
        mm(111);
        ASSERT_TRUE(log.calls.contains(QStringLiteral("RunCalculation 1")));
        // The list has to be empty exactly when the sweep was cancelled, so one comparison serves
        // both passes.
        EXPECT_EQ(calls(QStringLiteral("ReportFreqSweep")).isEmpty(), cancelled);
    }
    resetSweepResults();
    // The name n is a reference, so this clears the global record itself before the folder it
    // points into is deleted.
    n = WorkFileNames{};
}

TEST_F(Dispatch, UnitsChoiceWritesBothLettersAndRecordsUnitsStep) {
    // One dialog returns both choices: 3 gives the letter F and 2 the letter I. Both letters go
    // into a single undo step.
    dialogs.answerChoice(3, 2);  // feet, inches
    mm(15);
    EXPECT_EQ(curDesc().DescRecord.UnitsLetter.text(), QStringLiteral("F"));
    EXPECT_EQ(curDesc().DescRecord.DiaUnitsLetter.text(), QStringLiteral("I"));
    EXPECT_EQ(calls(QStringLiteral("AddUndo")),
              QStringList{QStringLiteral("AddUndo change units|1|15|0|MM(15)/MMAddUndo")});
}

TEST_F(Dispatch, PlotTypeFromAutomationComparesIgnoringCase) {
    plots.shown = {QStringLiteral("2")};
    // The stored letter is A, so a lower-case "a" is no change: item status 0 and no undo step.
    // The "e" below is a change, gives -1 and is stored as a capital. As the first call records
    // nothing, the final list holds the step of the second alone.
    MMOut out = mm(16, 0, false, QStringLiteral("a"), false, mmaux::NoWindows);
    EXPECT_EQ(out.itemStatus, 0);
    EXPECT_TRUE(calls(QStringLiteral("AddUndo")).isEmpty());
    out = mm(16, 0, false, QStringLiteral("e"), false, mmaux::NoWindows);
    EXPECT_EQ(out.itemStatus, -1);
    EXPECT_EQ(curDesc().DescRecord.PlotTypeLetter.text(), QStringLiteral("E"));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("unloadPlot 2")));
    EXPECT_EQ(calls(QStringLiteral("AddUndo")),
              QStringList{QStringLiteral("AddUndo change plot type|1|16|0|MM(16)/MMAddUndo")});
}

TEST_F(Dispatch, PlotTypeRefusedWithGroundWave) {
    // A ground wave distance is what makes the command refuse here; the only dialog is the
    // message, so no plot type is asked for.
    curDesc().DescRecord.GndWaveDist = 1000.0f;
    mm(16);
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].prompt,
              QStringLiteral("Only azimuth plot is allowed for Ground Wave analysis"));
}

TEST_F(Dispatch, GroundChangeToRealSetsMediumAndAppliesRestrictionsAfterTheStep) {
    dialogs.answerChoice(3, 2);  // real, MININEC
    mm(12);
    const Description& d = curDesc();
    EXPECT_EQ(d.DescRecord.GroundLetter.text(), QStringLiteral("R"));
    EXPECT_EQ(d.DescRecord.AnalysisLetter.text(), QStringLiteral("M"));
    // The change to real ground must have set up one medium, with its conductivity taken from
    // cfg().DGSig. Fatal, because the next check reads that medium.
    ASSERT_EQ(d.DescRecord.NMedia, 1);
    EXPECT_FLOAT_EQ(d.MedCond(1), cfg().DGSig);
    // Found by pattern because only its place in the log matters. indexOf gives -1 when nothing
    // matches, so undo is checked first; after that, apply > undo also fails if the restrictions
    // were not applied.
    const int undo =
        int(log.calls.indexOf(QRegularExpression(QStringLiteral("^AddUndo change ground type.*"))));
    const int apply = int(log.calls.indexOf(QStringLiteral("ApplyEngineRestrictions 3")));
    ASSERT_GE(undo, 0);
    EXPECT_GT(apply, undo);
}

TEST_F(Dispatch, DeclinedGroundChangeIsTakenBackWhole) {
    // The user picks another ground and then declines the restrictions that come with it, so the
    // old letter must be back and nothing recorded.
    services.declineRestrictions = true;
    dialogs.answerChoice(2);
    mm(12);
    EXPECT_EQ(curDesc().DescRecord.GroundLetter.text(), QStringLiteral("F"));
    EXPECT_TRUE(calls(QStringLiteral("AddUndo")).isEmpty());
}

TEST_F(Dispatch, ReferenceLevelMovesAManualOuterRingOnly) {
    DescRec& rec = curDesc().DescRecord;
    rec.OuterRing = 10.0f;
    rec.RefLevel = 0.0f;
    dialogs.answerInput(QStringLiteral("-100"));  // refused, asked again
    dialogs.answerInput(QStringLiteral("-99.99"));
    // A refused entry leads to a second question within the same command, which is why two answers
    // are queued for one call.
    mm(19);
    EXPECT_FLOAT_EQ(rec.RefLevel, -99.99f);
    // The ring moves by as much as the level: from 0 to -99.99 takes it from 10 to -89.99.
    EXPECT_FLOAT_EQ(rec.OuterRing, 10.0f - 99.99f);
    // A ring of 1304 stays where it is. The level now goes from -99.99 to 3, so a shift would show
    // as 102.99.
    rec.OuterRing = 1304.0f;
    dialogs.answerInput(QStringLiteral("3"));
    mm(19);
    EXPECT_FLOAT_EQ(rec.OuterRing, 1304.0f);
}

TEST_F(Dispatch, ExitWithoutSavingAsksAndEndsOnlyOnYes) {
    dialogs.answerMsgBox(mb::No);
    // Result 1 tells the caller to end and 0 to stay. After a No the dispatcher must be ready for
    // the next command, which the second call relies on.
    EXPECT_EQ(mm(119).result, 0);
    dialogs.answerMsgBox(mb::Yes);
    EXPECT_EQ(mm(119).result, 1);
    EXPECT_TRUE(logLines().last().startsWith(QStringLiteral("MM ExitSub 1")));
}

TEST_F(Dispatch, TraceViewRejectsOtherCommandsAndExitNeverSaves) {
    shellState().TraceViewMode = true;
    mm(1);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    // A command rejected in trace view still writes its Done line, unlike a re-entrant call, which
    // logs nothing.
    EXPECT_TRUE(logLines().last().startsWith(QStringLiteral("MM Done ")));
    // Command 120 gets through in trace view and ends the program without an answer having been
    // queued.
    EXPECT_EQ(mm(120).result, 1);
}

TEST_F(Dispatch, PlotAnalysisWithoutTheSwitchDoesNothing) {
    // Level 5 would call for the checks if the command went ahead, so their absence shows that it
    // stopped before them.
    changeState().DescChangeLevel = 5;
    mm(114);
    EXPECT_TRUE(calls(QStringLiteral("Check")).isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("MM Done")));
}

TEST(ChangeComplete, MasksByKind) {
    resetCurDesc();
    curDesc().DescRecord.UnitsLetter = QStringLiteral("M");
    // Builds the expected mask from bit numbers, so their order in a list plays no part: 7, 13 and
    // 20 give 128 + 8192 + 1048576 = 1056896.
    const auto bits = [](std::initializer_list<int> list) {
        uint32_t m = 0;
        for (int b : list)
            m |= uint32_t(1) << b;
        return m;
    };
    EXPECT_EQ(ChangeMaskFor(1, 0, false), bits({7, 13, 20}));
    EXPECT_EQ(ChangeMaskFor(3, 0, true), bits({17, 20, 21}));
    // A rescale in physical units never redraws the view through bit 17.
    EXPECT_EQ(ChangeMaskFor(3, 1, true), bits({8, 18, 20}));
    EXPECT_EQ(ChangeMaskFor(12, 0xF, false), bits({18, 20, 6, 15, 24, 12}));
    // For 121 the second argument tells entering trace view, 1, from leaving it, 0, and the two
    // masks share no bit.
    EXPECT_EQ(ChangeMaskFor(121, 1, false), bits({16, 19}));
    EXPECT_EQ(ChangeMaskFor(121, 0, false), bits({1, 17}));
    // Kinds without a refresh of their own, and a code such as 999, must give an empty mask and
    // not some default.
    for (int kind : {2, 4, 5, 11, 13, 15, 102, 103, 105, 115, 117, 123, 999}) {
        EXPECT_EQ(ChangeMaskFor(kind, 0, false), 0u) << kind;
    }
    // The mask also depends on the units of the current description: with W the same rescale has
    // bit 9 in place of 8 and bit 17 in addition.
    curDesc().DescRecord.UnitsLetter = QStringLiteral("W");
    EXPECT_EQ(ChangeMaskFor(3, 1, true), bits({9, 18, 20, 17}));
}

TEST_F(Dispatch, GroundToFreeSpaceClosesMediaBeforeRefreshingEditWindows) {
    editors.shown = {QStringLiteral("M"), QStringLiteral("L")};
    // Calls the completion directly, with no command around it, so window M can only have been
    // closed by the completion itself.
    MMChangeComplete(12, 0xB);
    const int unloadMedia = int(log.calls.indexOf(QStringLiteral("unload M")));
    const int refresh =
        int(log.calls.indexOf(QRegularExpression(QStringLiteral("^RefreshListWindow L.*"))));
    ASSERT_GE(unloadMedia, 0);
    EXPECT_GT(refresh, unloadMedia);
}

TEST_F(Dispatch, EnteringTraceViewClosesViewAndEditWindows) {
    plots.shown = {QStringLiteral("V"), QStringLiteral("2")};
    editors.shown = {QStringLiteral("G")};
    // Plot 2 is open as well, but the test claims nothing about it; it is concerned with V and G.
    MMChangeComplete(121, 1);
    EXPECT_TRUE(log.calls.contains(QStringLiteral("unloadPlot V")));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("unload G")));
}

TEST(ResultWindows, OpenFlagsTakeNumericKindsOnly) {
    resetDispatchState();
    // Neither text that is not a number nor the number 103 leaves an entry, so being numeric is
    // not enough on its own.
    SetResultWinOpen(QStringLiteral("abc"), true);
    SetResultWinOpen(QStringLiteral("103"), true);
    EXPECT_TRUE(dispatchState().OpenResultWins.isEmpty());
    SetResultWinOpen(QStringLiteral("104"), true);
    EXPECT_TRUE(IsResultWinOpen(104));
    SetResultWinOpen(QStringLiteral("104"), false);
    EXPECT_FALSE(IsResultWinOpen(104));
}

TEST(SegmentLimit, ExactlyTheMaximumPasses) {
    resetCurDesc();
    ScriptedDialogPort dialogs;
    Description& d = curDesc();
    d.DescRecord.NWires = 2;
    d.WireSegs.ReDim(1, 2);
    // 40000 + 5000 = 45000 is exactly the limit and passes; one segment more gives 45001 and is
    // refused. The single dialog counted at the end also shows that the passing call was silent.
    d.WireSegs(1) = 40000;
    d.WireSegs(2) = 5000;
    EXPECT_TRUE(CheckSegmentLimit());
    d.WireSegs(2) = 5001;
    EXPECT_FALSE(CheckSegmentLimit());
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].prompt,
              QStringLiteral("The antenna contains 45001 segments.  Maximum number permitted is "
                             "45000. The total number of segments must be reduced."));
}

}  // namespace
