#include "app/dispatchservices.h"
#include "app/filecmds.h"
#include "app/keptwork.h"
#include "app/mmwork.h"
#include "app/traceviewcmds.h"
#include "app/utilitycmds.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultsport.h"
#include "state/resultstate.h"

#include <QScopeGuard>

#include <cmath>
#include <optional>

namespace {

const QString kPlot2D = QStringLiteral("2");
const QString kPlot3D = QStringLiteral("3");

void leave(MMWork& w, bool failed = false) {
    w.next = MMWork::Next::Exit;
    w.failed = failed;
}

void toRunState(MMWork& w, bool focus) {
    w.next = MMWork::Next::RunState;
    w.noFocus = !focus;
}

void cmdOpen(MMWork& w) {
    DispatchServices& s = dispatchServices();
    const quintptr typing = shell().keyboardWindow();
    if (shellState().TraceViewMode) {
        bool failed = true;
        s.OpenTrace(w.value.isText() ? w.value.toText() : QString(), failed);
        if (failed) {
            // Without a name the trace dialog only fails when the user cancels it.
            w.out->itemStatus = w.value.isText() ? -4 : kOpenCancelled;
            leave(w, true);
            return;
        }
        shell().RefreshCCGrid();
        w.opened = true;
        return;
    }
    // His Yes or No has just answered the request's question: the dialog it leads to, and a
    // notice on the way, are his to type in and close.
    std::optional<UserSeesNotices> answered;
    if (DescHasUnsavedChanges() && w.value.isNull() && w.option == 0 &&
        (cfg().MiscFlags & (1 << 5)) == 0) {
        const BoxHelpTopic help(VVariant(QStringLiteral("files.html#session")), false);
        for (;;) {
            const int answer =
                MsgBox(QStringLiteral("Description has changed. Do you want to save it?"),
                       mb::YesNoCancel, QStringLiteral("Description Changed"));
            if (answer == mb::Cancel) {
                w.out->itemStatus = kOpenCancelled;
                leave(w, true);
                return;
            }
            if (answer != mb::Yes) {
                answered.emplace();
                break;
            }
            const QString name = workFileNames().descFilePath;
            bool cancelled = false;
            bool failed = false;
            const NotedDescNotesKept noted;
            {
                // His Yes asked for the Save As: it takes the keyboard also in a request's
                // question, where his next key went wherever the window system put it.
                const UserSeesNotices his;
                s.SaveDescriptionAs(cancelled, failed);
            }
            if (cancelled || failed) {
                w.out->itemStatus = 0;
                // A request's client waits meanwhile: the user's cancel ends the request. A save
                // that failed is no cancel: he has read why, and is asked again, as without one.
                if (cancelled && shellState().AutomationBusy) {
                    w.out->itemStatus = kOpenCancelled;
                    leave(w, true);
                    return;
                }
                if (!answered) {
                    answered.emplace();
                }
                continue;
            }
            // The copy is saved; the description keeps the name it had until the open is done,
            // and its notes are asked about when the open leaves it. Saved over its own file, it
            // was noted anew as it stands now.
            if (workFileNames().descFilePath != name) {
                SetDescFileName(name);
                noted.putBack();
                if (!UndoFolderPath().isEmpty()) {
                    WriteUndoCRInfo();
                }
            }
            answered.emplace();
            MsgBox(QStringLiteral(
                       "Description has been saved. Click Ok to resume the file opening process."),
                   mb::OKOnly);
            break;
        }
    }
    const bool addMode = w.option == 1;
    w.fullRestore = !addMode;
    int32_t status = 0;
    bool cancelled = false;
    bool reportFailure = false;
    s.OpenDescription(w.value, addMode, w.auxFlags, status, cancelled, reportFailure);
    if (cancelled) {
        w.out->itemStatus = kOpenCancelled;
        leave(w, true);
        return;
    }
    if (status != 0) {
        // Also for a file picked in the dialog: request 1 without a file answers with it.
        w.out->itemStatus = -1;
        LogLine(QStringLiteral("**File reading failed: Status = ") + QString::number(status));
        if (w.value.isNull() && reportFailure) {
            const UserSeesNotices his;
            MsgBox(QStringLiteral("Unable to read description file. File is apparently defective."),
                   mb::OKOnly | mb::Exclamation);
        }
        w.failed = true;
        return;
    }
    shell().UpdateCCRow(2);
    w.opened = true;
    w.ok = true;
    // A check list the open brought up stands in front, but the keyboard stays where the user
    // opened from: his next keys are not meant for the list.
    if (resultsWindows().checkListShown()) {
        shell().giveKeyboardBack(typing);
    }
}

void cmdSaveAs(MMWork& w) {
    bool cancelled = false;
    bool failed = false;
    dispatchServices().SaveDescriptionAs(cancelled, failed);
    if (cancelled) {
        w.out->itemStatus = -1;
        w.failed = true;
        return;
    }
    if (failed) {
        leave(w, true);
        return;
    }
    shell().UpdateCCRow(2);
    w.out->itemStatus = 0;
}

// Runs the engine. False when the results cannot be used; the command's status then says why,
// so that no caller passes a failed run (an engine that did not even start) for success.
bool runAndCheck(MMWork& w, bool sweep) {
    dispatchServices().RunCalculation(sweep);
    RedrawViewAntennaIfOpen();
    if (!RunFailed()) {
        return true;
    }
    w.out->status =
        dispatchState().CalcRunState == 3 ? mmstatus::GeometryErrors : mmstatus::RunFailed;
    return false;
}

void cmdReport(MMWork& w) {
    const int32_t code = w.code;
    const CalcSettingsRecord& cs = calcResults().CalcSettings;
    const bool traceView = shellState().TraceViewMode;
    const bool current = changeState().DescChangeLevel <= 2 && (code != 108 || cs.NFResultsValid) &&
                         ((code != 107 && code != 114) || cs.FFResultsValid);
    // Without a primary trace the pattern tables hold an earlier session's pattern.
    if (traceView && !dispatchState().TraceViewHasData) {
        w.out->status = mmstatus::NoTrace;
        leave(w, true);
        return;
    }
    if (traceView || current) {
        if (IsResultWinOpen(code)) {
            dispatchServices().BringResultWinForward(code);
            toRunState(w, false);
            return;
        }
    } else {
        if (!CheckSegmentLimit()) {
            leave(w, true);
            return;
        }
        if (!runAndCheck(w, false)) {
            toRunState(w, false);
            return;
        }
    }
    if (!(w.auxFlags & mmaux::NoWindows) && (!traceView || dispatchState().TraceViewHasData)) {
        MakeResultText(code, false, false, 0);
    }
}

// The plot button and the frequency rows of the Control Center follow whether the sweep is on;
// off, the description's own frequency holds again.
void showSweepOnOff() {
    CalcState& c = calcState();
    if (c.SweepOptions & 1) {
        dispatchServices().SetPlotButton(115);
    } else {
        dispatchServices().SetPlotButton(111);
        c.CurFreqMHz = curDesc().DescRecord.FreqMHz;
        RecalcZAtFrequency();
    }
    shell().UpdateCCRow(3);
    shell().UpdateCCRow(4);
}

void runSWRSweep(MMWork& w) {
    DispatchServices& s = dispatchServices();
    if (!CheckSegmentLimit()) {
        w.failed = true;
        return;
    }
    bool ok = false;
    bool cancelled = false;
    bool toggled = false;
    s.ShowFrequencySweepDialog(true, ok, cancelled, toggled);
    if (!ok) {
        w.failed = true;
        return;
    }
    w.ok = true;
    MarkDescChanged(5, true);
    s.SetRunFieldType();
    CloseStalePlots(viewaction::Redraw, true, false);
    int32_t& sweepState = changeState().SweepFlags;
    sweepState |= 2;
    s.RunCalculation(true);
    calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    RecalcZAtFrequency();
    sweepState &= ~int32_t(2);
    // A failed step turns the frequency sweep off.
    showSweepOnOff();
    // A sweep cancelled or stopped by a failed step shows the steps it calculated, when there
    // are enough for a graph.
    const SweepEnd& end = lastSweepEnd();
    if (end.endedEarly() ? end.stepsDone < 2 : dispatchState().CalcRunState != 0) {
        return;
    }
    s.ShowSWRPlot();
}

void cmdSWR(MMWork& w) {
    if (shellState().TraceViewMode) {
        return;
    }
    if ((changeState().SweepFlags & 1) == 0 || plots().isPlotShown(QStringLiteral("S"))) {
        runSWRSweep(w);
        return;
    }
    const BoxHelpTopic help(VVariant(QStringLiteral("sweeps.html#swr-sweep")), false);
    const int answer = MsgBox(ExpandCharEscapes(MessageText(278)), mb::YesNoCancel | mb::Question,
                              QStringLiteral("SWR Frequencies"));
    if (answer == mb::Yes) {
        dispatchServices().ShowSWRPlot();
    } else if (answer == mb::No) {
        runSWRSweep(w);
    }
}

void showPatternPlot(bool bringForward) {
    DispatchServices& s = dispatchServices();
    const bool is3D = patternView().Is3D;
    const QString role = is3D ? kPlot3D : kPlot2D;
    if (bringForward && plots().isPlotShown(role)) {
        s.BringPlotForward(role);
    } else if (is3D) {
        s.Show3DPlot(false);
    } else {
        s.Show2DPlot();
    }
    dispatchState().PlotShown = true;
}

void cmdFarFieldPlot(MMWork& w) {
    DispatchServices& s = dispatchServices();
    DispatchState& st = dispatchState();
    if (shellState().TraceViewMode) {
        if (!st.TraceViewHasData) {
            w.out->status = mmstatus::NoTrace;
            leave(w, true);
            return;
        }
        if (patternView().Is3D) {
            s.Show3DPlot((w.auxFlags & mmaux::Plot3DArg) != 0);
        } else {
            s.Show2DPlot();
        }
        st.PlotShown = true;
        return;
    }
    if (!CheckSegmentLimit()) {
        w.out->status = mmstatus::TooManySegments;
        leave(w, true);
        return;
    }
    const int32_t sweep = calcState().SweepOptions;
    if (sweep & 1) {
        // A box that says why the sweep is not run, or asks whether it may be, closed by the
        // session's end before the user read it, is told at the next start.
        const ShownBoxes shown;
        const auto notRun = qScopeGuard([&shown, &w] {
            const QStringList unread = shown.givenUp() + shown.questionsGivenUp();
            if ((w.out->status == mmstatus::PreRunStopped ||
                 w.out->status == mmstatus::SweepFileNotWritable) &&
                boxWait() == BoxWait::SessionEnd && !unread.isEmpty()) {
                RecordNoteForUser(QStringLiteral("The frequency sweep of %1 steps was not run. It "
                                                 "told this in a box the session's end closed "
                                                 "unread: ")
                                          .arg(calcState().SweepStepCount) +
                                      BoxesNews(unread),
                                  QString());
            }
        });
        if ((sweep & (1 << 13)) &&
            !TestFileAccess(calcState().SweepDataFileName, QStringLiteral("A"))) {
            w.out->status = mmstatus::SweepFileNotWritable;
            return;
        }
        changeState().SweepFlags &= ~int32_t(2);
        // Held until the plot below has read the pattern files back.
        SweepNamesHold names;
        // Nobody cancelled: the sweep was stopped before its run, and the box says why.
        if (!names.take()) {
            w.out->status = mmstatus::PreRunStopped;
            return;
        }
        // Cancelled only where the user said No; a file that may not be written over, or a
        // question nobody was there to answer, stopped it before its run.
        if (bool userSaidNo = false; !MayWriteOverUsersSweepFiles(&userSaidNo)) {
            w.out->status = mmstatus::PreRunStopped;
            runDriverState().LastRunCancelled = userSaidNo;
            return;
        }
        if (!runAndCheck(w, true)) {
            return;
        }
        if ((sweep & 2) && !patternView().Is3D) {
            s.Show2DPlot();
            st.PlotShown = true;
        } else if ((sweep & ((1 << 2) | (1 << 4) | (1 << 6) | (1 << 8) | (1 << 10))) &&
                   !(w.auxFlags & mmaux::NoWindows) &&
                   !(lastSweepEnd().endedEarly() && lastSweepEnd().stepsDone == 0)) {
            // A sweep stopped before its first step was done wrote no data to show.
            s.ReportFreqSweep();
        }
        return;
    }
    if (calcResults().CalcSettings.FFResultsValid && changeState().DescChangeLevel <= 2) {
        if (RunFailed()) {
            w.out->result = -1;
            return;
        }
        showPatternPlot(true);
        return;
    }
    if (runAndCheck(w, false)) {
        showPatternPlot(false);
        return;
    }
    if (st.EngineOutputViewed) {
        st.EngineOutputViewed = false;
        w.noFocus = true;
    }
}

void cmdSweepSetup(MMWork& w) {
    DispatchServices& s = dispatchServices();
    CalcState& c = calcState();
    bool ok = false;
    bool cancelled = false;
    bool toggled = false;
    if (!w.value.isNull() && !w.value.isEmpty()) {
        const int32_t word = int32_t(w.value.toDouble());
        const int32_t before = c.SweepOptions;
        ok = ((word ^ c.SweepOptions) & ~int32_t(1)) != 0;
        toggled = ((word ^ c.SweepOptions) & 1) != 0;
        c.SweepOptions = word;
        if (word & 1) {
            if (word & (1 << 5)) {
                bool usable = true;
                s.CheckFreqSweepFile((changeState().SweepFlags & 2) != 0, true, true, usable);
                if (!usable) {
                    // A sweep through a file that gives no frequencies cannot run: the word is
                    // refused whole, as a cancelled dialog leaves the set-up.
                    c.SweepOptions = before;
                    ok = false;
                    toggled = false;
                    cancelled = true;
                }
            } else if (c.SweepStepMHz != 0) {
                c.SweepStepCount = int32_t(
                    std::lround((c.SweepStopMHz - c.SweepStartMHz) / c.SweepStepMHz + 1.00001));
            }
        } else {
            c.SweepStepCount = 0;
        }
    } else {
        s.ShowFrequencySweepDialog(false, ok, cancelled, toggled);
    }
    if (ok || toggled) {
        // A toggle alone keeps the sweep data of the last run.
        MarkDescChanged(5, ok);
        CloseStalePlots(viewaction::Redraw, true, false);
        dispatchState().PlotShown = false;
        showSweepOnOff();
        w.ok = ok || toggled;
    } else if (cancelled) {
        w.out->setupOut = -1;
    }
    if ((c.SweepOptions & (1 << 13)) == 0) {
        c.SweepOptions &= ~int32_t((1 << 2) | (1 << 4) | (1 << 6));
    }
    if (c.SweepOptions & (1 << 3)) {
        c.SweepOptions &= ~int32_t((1 << 1) | (1 << 10));
    }
}

void cmdExitNoSave(MMWork& w) {
    const BoxHelpTopic help(VVariant(QStringLiteral("files.html#session")), false);
    const int answer =
        MsgBox(ExpandCharEscapes(MessageText(262)), mb::YesNo | mb::Question | mb::DefaultButton2);
    if (answer == mb::Yes) {
        w.out->result = 1;
    }
    leave(w);
}

void cmdExit(MMWork& w) {
    if (shellState().TraceViewMode) {
        // LAST.QX took the description as the mode began, unless another wrote it since.
        if (!KeepTraceViewDescriptionAtEnd(boxWait() != BoxWait::SessionEnd &&
                                           boxWait() != BoxWait::Automation)) {
            w.out->result = 0;
            leave(w, true);
            return;
        }
        w.out->result = 1;
        leave(w);
        return;
    }
    bool failed = true;
    dispatchServices().SaveLastDescription(failed, (w.auxFlags & mmaux::BeforeTraceView) != 0);
    w.out->result = failed ? 0 : 1;
    leave(w, failed);
}

void cmdTraceView(MMWork& w) {
    DispatchServices& s = dispatchServices();
    DispatchState& st = dispatchState();
    const bool entering = w.option == -1 || w.auxFlags == 2;
    bool failed = true;
    if (entering) {
        int32_t status = 0;
        st.MMBusy = false;
        s.EnterTraceView(w.value.isText() ? w.value.toText() : QString(), w.auxFlags == 2, failed,
                         status);
        st.MMBusy = true;
        w.out->itemStatus = failed && status == 0 ? -4 : status;
    } else {
        s.LeaveTraceView(failed);
    }
    st.CurMMCode = 121;
    if (!failed) {
        w.ok = true;
        w.subCode = entering ? 1 : 0;
    }
}

}  // namespace

void ActionCommand(MMWork& w) {
    DispatchServices& s = dispatchServices();
    switch (w.code) {
        case 101:
            cmdOpen(w);
            break;
        case 102:
            cmdSaveAs(w);
            break;
        case 103:
            s.EditAntNotes();
            break;
        case 104:
        case 105:
        case 106:
        case 107:
        case 108:
        case 114:
            cmdReport(w);
            break;
        case 109:
            cmdSWR(w);
            break;
        case 110:
            if (plots().isPlotShown(QStringLiteral("V"))) {
                s.BringPlotForward(QStringLiteral("V"));
            } else {
                plots().ShowViewAntenna(false, true);
            }
            break;
        case 111:
            cmdFarFieldPlot(w);
            break;
        case 113:
            s.OpenFileInEditor(QString());
            break;
        case 115:
            cmdSweepSetup(w);
            break;
        case 116: {
            bool cancelled = true;
            s.EditNearFieldSetup(cancelled);
            w.ok = !cancelled;
            break;
        }
        case 117: {
            int32_t result = 0;
            RunAutoGeomCheck(w.option, false, true, result, false);
            break;
        }
        case 118:
            MakeResultText(118, false, false, 0);
            break;
        case 119:
            cmdExitNoSave(w);
            break;
        case 120:
            cmdExit(w);
            break;
        case 121:
            cmdTraceView(w);
            break;
        default:
            break;
    }
}

void UtilityCommand(MMWork& w) {
    // 214 carries only its tag.
    ShowUtilityInfo(w.code);
}
