/*
 * Carries one numbered command from request to finish. RunMM turns away a call made while another
 * is at work, runs the checks that may refuse the command, and passes a MMWork record to one of
 * three handlers chosen by code range. The handler answers through fields of that record, which
 * decide what follows: completion, an undo entry, the focus. A check that refuses a command skips
 * the handler, yet the closing steps still run, since they deal with the run state and lift the
 * busy mark. The current code, run state and busy mark sit in one shared state that the helpers
 * read too.
 */
#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "app/keptwork.h"
#include "app/mmwork.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/upkeep.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultsport.h"
#include "state/resultstate.h"

namespace {

// The one dispatcher state of the process. Outside code reaches this same object through
// dispatchState(), so a change made there is seen here at once.
DispatchState g_state;

QString num(int32_t v) {
    return QString::number(v);
}

// True is written as -1, so a log line shows -1 or 0 for a flag.
QString boolNum(bool b) {
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

// Commands that need calculated results, so RunMM checks the description before them when the
// results are stale. Code 109 counts while bit 0 of SweepFlags is clear: with SweepFlags 2 it
// does, with 3 it does not.
bool isOutputCode(int32_t code) {
    switch (code) {
        case 104:
        case 105:
        case 106:
        case 107:
        case 108:
        case 111:
        case 114:
            return true;
        case 109:
            return (changeState().SweepFlags & 1) == 0;
        default:
            return false;
    }
}

// Commands whose earlier state RunMM stores before the work. These are the same codes
// MMUndoCaption has a case for, and the two lists must stay in step: without a caption MMAddUndo
// makes no entry.
bool takesSnapshot(int32_t code) {
    return code == 1 || code == 3 || code == 12 || (code >= 14 && code <= 22) || code == 101 ||
           code == 109 || code == 115 || code == 116;
}

// Far field results must be valid for every code, near field results for 108 as well. With change
// level 2, valid far field and invalid near field, 104 can use what is there while 108 is stale;
// from level 3 on everything is.
bool resultsStale(int32_t code) {
    const CalcSettingsRecord& cs = calcResults().CalcSettings;
    return changeState().DescChangeLevel > 2 || !cs.FFResultsValid ||
           (code == 108 && !cs.NFResultsValid);
}

// Whether the focus goes back to the Control Center after the command's work.
bool focusAfterWork(const MMWork& w) {
    // Read after the command's work, so a list the command itself opened counts and keeps the
    // focus.
    const bool listOpen = resultsWindows().checkListShown();
    switch (w.code) {
        case 3:
            return !listOpen;
        case 13:
            // The letter is trimmed before the comparison, so a padded field still matches.
            return curDesc().DescRecord.GroundLetter.trimmed() != QLatin1String("R");
        case 101:
            return w.value.isNull() && !listOpen;
        case 102:
        case 115:
        case 116:
            return true;
        default:
            // Codes 5 to 11 leave the focus where their work put it. Of the rest, those up to 100
            // give it back, such as 14, and those above, such as 104, do not.
            if (w.code >= 5 && w.code <= 11) {
                return false;
            }
            return w.code <= 100;
    }
}

// Junction intersections and geometry errors found by the run.
bool handleRunState(const MMWork& w) {
    // Turns run state 5 or 3 into a message for the user and sets it back to 0. True means it was
    // dealt with: RunMM then adds no undo entry and leaves the focus alone, so the geometry
    // check's findings stay in front. Other states return false and are left as they are.
    DispatchState& st = g_state;
    DispatchServices& s = dispatchServices();
    int32_t check = 0;
    if (st.CalcRunState == 5) {
        s.UnloadProgressWindow();
        RunAutoGeomCheck(2, false, true, check, false);
        const int answer = MsgBox(
            QStringLiteral("Description contains wires intersecting at segment junctions. This is "
                           "not permitted by Tarvo. Would you like to convert this description to "
                           "be compatible? (It can be undone.)"),
            mb::YesNo | mb::Exclamation);
        // Cleared before the conversion starts, so that nothing called from there still finds
        // state 5.
        st.CalcRunState = 0;
        if (answer == mb::Yes) {
            s.RunWireOp(45);
        }
        return true;
    }
    if (st.CalcRunState == 3) {
        s.UnloadProgressWindow();
        RunAutoGeomCheck(2, false, true, check, false);
        // A caller of 111 may ask for silence with NoGeomMessage. That drops the box alone: the
        // check still runs and the state is still cleared.
        if (!(w.code == 111 && (w.auxFlags & mmaux::NoGeomMessage))) {
            const BoxHelpTopic help(VVariant(QStringLiteral("wires.html#segment-check")), false);
            MsgBox(
                QStringLiteral("Geometry error(s) found. See Geometry Check window for details."),
                mb::OKOnly | mb::Exclamation, QStringLiteral("Geometry Error"));
        }
        st.CalcRunState = 0;
        return true;
    }
    return false;
}

// Closing log line of a command that leaves RunMM early; it stands in for the "MM Done" line,
// which such a command never reaches.
void exitLine(const MMWork& w) {
    LogLine(QStringLiteral("MM ExitSub ") + num(w.out->result) + QLatin1Char(' ') +
            boolNum(w.failed) + QLatin1Char(' ') + num(changeState().DescChangeLevel));
}

// The run driver holds its own copy of the current code. Set both through here, or they drift
// apart.
void setCurCode(int32_t code) {
    g_state.CurMMCode = code;
    runDriverState().CurMMCode = code;
}

}  // namespace

DispatchState& dispatchState() {
    return g_state;
}

// The fresh state also wipes the plot memories, so their starting values have to be put back after
// it.
void resetDispatchState() {
    g_state = DispatchState{};
    ResetPlotTypeMemory();
}

// Odd slots are for elevation and span 180 degrees, even ones 360: slots 0 and 2 get 360, slots 1
// and 3 get 180.
void ResetPlotTypeMemory() {
    for (int k = 0; k < 4; ++k) {
        const bool elevation = (k % 2) == 1;
        g_state.PlotTypeMemory[k] = {0.0f, 0.0f, elevation ? 180.0f : 360.0f, 1.0f};
    }
    g_state.FieldTypeMemory = {1, 1};
}

// State 0 is success and anything above 1 a failure. State 1 fails too, except under 104 and 105,
// so the answer depends on the current code. The box belongs to state 1 alone, and since the state
// is not cleared here, a second call shows it again.
bool RunFailed() {
    const int32_t state = g_state.CalcRunState;
    const bool failed =
        state > 1 || (state == 1 && g_state.CurMMCode != 104 && g_state.CurMMCode != 105);
    if (state == 1 && failed) {
        MsgBox(ExpandCharEscapes(MessageText(162)), mb::OKOnly | mb::Exclamation);
    }
    return failed;
}

// Lets the program end although the description failed its check, for code 120 only. The result
// becomes 1 solely when the user agreed and the description was written to a file of its own; on
// each other way out it stays untouched, which means the program does not end.
void AskQuitWithoutSave(int32_t& result) {
    if (g_state.CurMMCode != 120) {
        return;
    }
    const QString title = QStringLiteral("Unable To Save Description");
    // Enter goes back: a key pressed on through the check's own box must not end the program.
    const QStringList parts = SplitAtPlaceholders(MessageText(290));
    // The message text is split at its placeholder and the folder name set between the halves. A
    // text without a placeholder gives an empty second part, not an error.
    const int answer = MsgBox(parts.value(0) + KeptWorkFolder() + parts.value(1),
                              mb::OKCancel | mb::Exclamation | mb::DefaultButton2, title);
    if (answer == mb::Cancel) {
        return;
    }
    // LAST.QX keeps the earlier description; this one goes where the next start tells it.
    QString why;
    const QString kept = WriteDescriptionAside(why);
    // With no file holding the description, ending would lose it, so the result is left alone and
    // the user is told the two ways on.
    if (kept.isEmpty()) {
        LogLine(QStringLiteral("** The description that failed its check could not be kept: ") +
                why);
        MsgBox(QStringLiteral("The description could not be kept in a file of its own either (") +
                   why +
                   QStringLiteral("), so the program does not end.\r\nMend the description, or "
                                  "end with File > Exit Without Saving."),
               mb::OKOnly | mb::Exclamation, title);
        return;
    }
    // Notes are copied before the record is made, so that the next start tells of a description
    // that already has them beside it.
    if (IsDescQXOrNec()) {
        KeepNotesBeside(kept, NotesOfDescriptionAtHand());
    }
    RecordKeptWork(keptkind::Description, kept,
                   QStringLiteral("the description that failed its check when the program "
                                  "ended (Last.qx holds the one before)"));
    LogLine(QStringLiteral("LAST.QX not written (the description failed its check): the "
                           "description is kept in ") +
            kept);
    // Remembers where the description went, as LAST.QX does not hold it.
    g_state.LastDescKeptIn = kept;
    result = 1;
}

void RunMM(int32_t code, int32_t option, MMOut& out, bool replay, const VVariant& value,
           bool noUndo, int32_t auxFlags, const QList<VVariant>& values) {
    // Emptied before any return, so a caller whose command was refused or came while busy reads
    // default values and not those of an earlier call.
    out = MMOut{};
    MMWork w;
    w.code = code;
    w.option = option;
    w.replay = replay;
    w.value = value;
    w.values = values;
    w.auxFlags = auxFlags;
    w.out = &out;
    DispatchServices& s = dispatchServices();
    DispatchState& st = g_state;
    ChangeState& cs = changeState();
    const bool traceView = shellState().TraceViewMode;

    // Stands before the busy test, so the user gets this answer even while another command runs.
    // It concerns 22 called without a value; a call that brings one goes on.
    if (code == 22 && value.isNull() && values.isEmpty() && s.NoGroundWaveAllowed()) {
        MsgBox(QStringLiteral("Ground wave analysis is disabled when MININEC-type ground is "
                              "selected and external NEC-4 engine is being used for calculation."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Ground Wave Disabled"));
        // A command already running keeps its guard.
        if (!st.MMBusy) {
            exitLine(w);
        }
        return;
    }
    // Boxes and services below may lead back into RunMM. Such an inner call does nothing and logs
    // nothing. From here on, every return has to clear MMBusy, or no later command would run.
    if (st.MMBusy) {
        return;
    }
    st.MMBusy = true;
    if (!shellState().AutomationBusy) {
        // The user's own command: the turn a refusal gave him is taken.
        shellState().UsersTurn = QDeadlineTimer();
    }
    CheckDecimalDelimChange();

    LogLine(QStringLiteral("MM ") + MMCodeTag(code) + QLatin1Char(' ') + num(option) +
            QLatin1Char(' ') + num(cs.DescChangeLevel) + QLatin1Char(' ') + num(auxFlags) +
            QLatin1Char(' ') + (replay ? QStringLiteral(" *UndoRedo") : QString()));

    bool focus = true;
    // Set by whatever refuses the command. It skips the remaining checks and the handler, but not
    // the run state, the closing log line or the clearing of MMBusy.
    bool skipToRunState = false;
    // Code 114 has work to do only with a plot that is not 3D and with AnalyzeOn set; otherwise it
    // passes without taking the focus.
    if (code == 114 && (patternView().Is3D || !st.AnalyzeOn)) {
        skipToRunState = true;
        focus = false;
    } else if (traceView && !TraceViewAllows(code)) {
        skipToRunState = true;
    }

    if (!skipToRunState) {
        setCurCode(code);
        if (code == 111 && (calcState().SweepOptions & 1)) {
            // Every swept plot is computed afresh.
            MarkDescChanged(5, true);
            // Both bits must be set to refuse: an engine restriction of 4 stops SweepOptions 9 (1
            // + 8), while SweepOptions 1 goes on.
            if ((s.GetEngineRestrictions() & (1 << 2)) && (calcState().SweepOptions & (1 << 3))) {
                MsgBox(
                    QStringLiteral("Near field analysis is specified in the Frequecy Sweep "
                                   "Setup dialog but not available with this calculating "
                                   "engine") +
                        (engineState().CurCEType == 6 ? QStringLiteral(" and MININEC type ground")
                                                      : QString()) +
                        QStringLiteral(". "),
                    mb::OKOnly | mb::Exclamation);
                skipToRunState = true;
            }
        }
    }

    // With fresh results these checks are skipped. Otherwise they run in order, description,
    // engine, sweep file, and the first to fail sets out.status, which tells the caller which one
    // stopped the command.
    if (!skipToRunState && !traceView && isOutputCode(code) && resultsStale(code)) {
        bool failed = false;
        bool tolerate = true;
        s.CheckDescBeforeRun(false, failed, curDesc().SourceKind == 1, tolerate);
        if (failed) {
            out.status = mmstatus::DescCheckFailed;
            skipToRunState = true;
        } else {
            bool stop = false;
            const int32_t kind = (code == 107 || code == 111 || code == 114) ? 1
                                 : code == 108                               ? 2
                                                                             : 0;
            s.CheckBeforeRun(kind, stop);
            if (stop) {
                out.status = mmstatus::PreRunStopped;
                skipToRunState = true;
            } else {
                // The frequency file matters when a sweep is on and takes its frequencies from it,
                // bits 0 and 5 together: 33 is checked, 32 alone is not.
                const int32_t sweep = calcState().SweepOptions;
                if ((sweep & 1) && (sweep & (1 << 5))) {
                    bool ok = true;
                    s.CheckFreqSweepFile((cs.SweepFlags & 2) != 0, true, false, ok);
                    if (!ok) {
                        out.status = mmstatus::SweepFileBad;
                        skipToRunState = true;
                    }
                }
                if (!skipToRunState && code != 109) {
                    s.SetRunFieldType();
                }
            }
        }
    }

    // Codes 102 and 120 write the description, so it is checked whether or not the results are
    // fresh.
    if (!skipToRunState && !traceView && (code == 102 || code == 120)) {
        bool failed = false;
        bool tolerate = true;
        // Must exist before the check runs: its prompts are read afterwards to find the error the
        // check named.
        const ShownBoxes told;
        s.CheckDescBeforeRun(true, failed, curDesc().SourceKind == 1, tolerate);
        if (failed) {
            if (code == 120) {
                g_state.LastDescProblem =
                    QStringLiteral("the description failed its check before saving");
            }
            if (code == 120 && (auxFlags & mmaux::BeforeTraceView)) {
                // Trace View would reload an older LAST.QX when it ends: the mode stays off.
                MsgBox(QStringLiteral("Description file contains errors, so cannot save as "
                                      "LAST.QX.\r\nTrace View is not entered; the description "
                                      "stays as it is."),
                       mb::OKOnly | mb::Exclamation, QStringLiteral("Unable To Save Description"));
            } else if (code == 120) {
                AskQuitWithoutSave(out.result);
            } else {
                // The user must not take the file for saved, and must know what to mend: the
                // error the check named (the first line of its box; a question follows it).
                const QString error =
                    told.prompts().isEmpty()
                        ? QString()
                        : told.prompts().last().section(QStringLiteral("\r\n"), 0, 0).trimmed();
                // The error is empty when the check failed without showing a box, hence the
                // general wording. From a prompt "Bad wire", line break, "Continue?" just "Bad
                // wire" is repeated.
                MsgBox(error.isEmpty()
                           ? QStringLiteral("The description contains errors, so it was not "
                                            "saved.")
                           : QStringLiteral("The description was not saved, since it has an "
                                            "error:\r\n\r\n") +
                                 error,
                       mb::OKOnly | mb::Exclamation, QStringLiteral("Unable To Save Description"));
            }
            skipToRunState = true;
        }
    }

    if (!skipToRunState) {
        // Has to come before the handler, which changes the very state the snapshot is to hold. A
        // replay is itself an undo or redo and takes none.
        if (!traceView && !replay && takesSnapshot(code) && !noUndo) {
            SnapshotTag tag{2, code, 0, 0, 0, 0};
            s.WriteUndoTmp(tag);
        }

        // A code outside the three ranges, such as 50 or 150, reaches no handler and falls through
        // to the closing steps.
        if ((code >= 1 && code <= 22)) {
            SettingCommand(w);
        } else if (code >= 101 && code <= 121) {
            ActionCommand(w);
        } else if (code >= 202 && code <= 215) {
            UtilityCommand(w);
        }

        // This way out skips the run state, the undo entry and the focus, so it must write its own
        // log line and lift the busy mark itself.
        if (w.next == MMWork::Next::Exit) {
            exitLine(w);
            st.MMBusy = false;
            return;
        }
        if (w.next == MMWork::Next::Complete) {
            // A replay completes even when the handler did not report success, so the display
            // follows the restored values.
            if (w.ok || w.opened || replay) {
                if (st.CurMMCode <= 22) {
                    shell().UpdateCCRow(st.CurMMCode);
                }
                MMChangeComplete(st.CurMMCode, w.subCode, w.prevValid);
                if (w.recheckGeometry) {
                    int32_t check = 0;
                    RunAutoGeomCheck(1, true, false, check, false);
                }
            }
            focus = focusAfterWork(w);
        } else {
            focus = !w.noFocus;
        }
    }

    // A run that ended in a geometry problem gets no undo entry, even if the handler reported
    // success.
    if (handleRunState(w)) {
        focus = false;
    } else if (w.ok && !replay && !noUndo) {
        MMAddUndo(w.fullRestore, w.undoSubCode,
                  QStringLiteral("MM(") + num(st.CurMMCode) + QLatin1Char(')'));
        if (st.CurMMCode == 12) {
            s.ApplyEngineRestrictions(3);
        }
    }
    // The handler's wish to keep the focus away overrides the choice by code made above.
    if (w.noFocus) {
        focus = false;
    }
    if (focus) {
        FocusMainWindow(false);
    }
    LogLine(QStringLiteral("MM Done ") + MMCodeTag(st.CurMMCode) + QLatin1Char(' ') +
            num(out.result) + QLatin1Char(' ') + num(st.CalcRunState) + QLatin1Char(' ') +
            boolNum(w.ok) + QLatin1Char(' ') + num(out.itemStatus) + QLatin1Char(' ') +
            num(cs.DescChangeLevel));
    // Lifted last, so that a command set off by the focus change is still turned away.
    st.MMBusy = false;
}

// Gives the words and kind for an undo entry, or false when the code gets none; the caption is
// then unset, though kindCode already holds the code. Kind 0 replaces the code where a full
// restore is wanted: 3 with fullRestore gives "change frequency/rescale" and 0, without it "change
// frequency" and 3.
bool MMUndoCaption(int32_t code, bool fullRestore, QString& caption, int32_t& kindCode) {
    const DescRec& rec = curDesc().DescRecord;
    kindCode = code;
    QString what;
    switch (code) {
        case 1:
            what = QStringLiteral("title");
            break;
        case 3:
            what = fullRestore ? QStringLiteral("frequency/rescale") : QStringLiteral("frequency");
            kindCode = fullRestore ? 0 : 3;
            break;
        case 12:
            what = QStringLiteral("ground type");
            break;
        case 14:
            what = QStringLiteral("wire loss");
            break;
        case 15:
            what = QStringLiteral("units");
            break;
        case 16:
            what = QStringLiteral("plot type");
            break;
        case 17:
            // One setting has three meanings. A ground wave distance above 0 comes first; then
            // both plot letters must differ from E for an elevation angle, so an E in either one
            // makes it an azimuth.
            if (rec.GndWaveDist > 0) {
                what = QStringLiteral("observation height");
            } else if (patternLayout().PlotTypeLetter != QLatin1String("E") &&
                       rec.PlotTypeLetter.trimmed() != QLatin1String("E")) {
                what = QStringLiteral("elevation angle");
            } else {
                what = cfg().Bear ? QStringLiteral("azimuth bearing")
                                  : QStringLiteral("azimuth angle");
            }
            break;
        case 18:
            what = QStringLiteral("plot step size");
            break;
        case 19:
            what = CurGainUnitText() + QStringLiteral(" reference");
            break;
        case 20:
            what = QStringLiteral("alt SWR Z0");
            break;
        case 21:
            what = QStringLiteral("description options");
            break;
        case 22:
            what = QStringLiteral("ground wave distance");
            break;
        case 101:
            // Code 101 with a full restore gets no entry here. Without it, the caption says "add",
            // so it returns before "change " is put in front.
            if (fullRestore) {
                return false;
            }
            caption = QStringLiteral("add description");
            kindCode = 0;
            return true;
        case 109:
            what = QStringLiteral("SWR sweep setup");
            break;
        case 115:
            what = QStringLiteral("freq sweep setup");
            break;
        case 116:
            what = QStringLiteral("near field setup");
            break;
        default:
            return false;
    }
    caption = QStringLiteral("change ") + what;
    return true;
}

// Adds the undo entry for the current command, taken from CurMMCode and not from a parameter, so
// it must be called before another command sets that code. Trace View makes no entries, just as
// RunMM takes no snapshots there.
void MMAddUndo(bool fullRestore, int32_t subCode, const QString& callerPath) {
    if (shellState().TraceViewMode) {
        return;
    }
    QString caption;
    int32_t kind = 0;
    if (!MMUndoCaption(g_state.CurMMCode, fullRestore, caption, kind)) {
        return;
    }
    // The path names the chain of callers: from RunMM with code 14 it reads "MM(14)/MMAddUndo".
    const QString path = callerPath.isEmpty() ? QStringLiteral("MMAddUndo")
                                              : callerPath + QStringLiteral("/MMAddUndo");
    dispatchServices().AddUndo(caption, true, kind, subCode, path);
}
