/*
 * Gives the command dispatcher its calculations, wire tools and windows, mostly by forwarding to
 * global functions of the same name through "::". Three methods do more and depend on the order of
 * their steps. RunCalculation leaves a note for the user before a sweep and withdraws or replaces
 * it afterwards, RunWireOp puts in its own geometry host for one conversion, and EnterTraceView
 * settles the open text windows and notes around the switch. Outcomes go back through reference
 * arguments or the shared dispatch state.
 */
#include "app/ui/programdispatch.h"

#include "app/commanddispatch.h"
#include "app/filecmds.h"
#include "app/keptwork.h"
#include "app/traceviewcmds.h"
#include "app/ui/antnotes.h"
#include "app/ui/frmdescoptions.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/frmwireloss.h"
#include "app/ui/programgeomhost.h"
#include "calc/geomcheck.h"
#include "calc/rundriver.h"
#include "calc/steppeddia.h"
#include "calc/sweep.h"
#include "calc/ui/frmcalcprogress.h"
#include "calc/ui/frmfm.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/notavailable.h"
#include "common/sessionlog.h"
#include "common/ui/formhelpers.h"
#include "editors/ui/wireops.h"
#include "files/descfilekinds.h"
#include "files/undo.h"
#include "geometry/geomports.h"
#include "geometry/splitwires.h"
#include "model/description.h"
#include "plot/ui/frmplot.h"
#include "results/reportwriter.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmnfsetup.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QFileInfo>

namespace {

// The geometry tools' host for one conversion: the junction findings of the calculation's own
// geometry check.
class JunctionHost : public ProgramGeomHost {
public:
    // Runs the calculation's check on all wires of the current description and keeps only its
    // table of findings. The message lines, their colours and the summary flags are filled for the
    // call and then dropped.
    std::vector<GeomFinding> CheckGeometryFindings(int32_t limit) override {
        bool problems = false;
        bool warningsOnly = false;
        bool junctions = false;
        VArray<QString, 1> lines;
        VArray<int32_t, 1> colors;
        std::vector<VArray<int32_t, 1>> rows;
        CheckGeometry(curDesc().DescRecord.NWires, problems, lines, colors, 0, true, true, 0,
                      warningsOnly, limit, rows, junctions);
        std::vector<GeomFinding> found;
        for (const VArray<int32_t, 1>& row : rows) {
            // Rows are numbered from 1, and their first five values become one finding in the same
            // order.
            found.push_back({row(1), row(2), row(3), row(4), row(5)});
        }
        return found;
    }
};

}  // namespace

// The call blocks in the progress window until the run is over. For a sweep, the note is recorded
// before that window opens, so it exists even if the process dies inside; on return it is
// forgotten, and a more exact one is recorded only if the session is ending.
void ProgramDispatchServices::RunCalculation(bool sweep) {
    RunDriverState& run = runDriverState();
    if (sweep && CEHasCapability(capExternal)) {
        run.ExtSweepBar = true;
    }
    // A sweep the session's end cuts off (a kill, a logout, the display's end) tells nobody what
    // it left half done: the next start does, unless the sweep ended here in order and said so.
    const QString kind = SweepKindWord();
    // The file names are put into words before the run, so both notes about a cut-off sweep name
    // the same files.
    const QString files = sweep ? SweepFilesInWords() : QString();
    // The step count is filled into its own piece of text before the rest is joined on, so a
    // percent sign in a file name cannot be taken for a placeholder.
    const auto cutOff = [&](const QString& where) {
        return QStringLiteral("The ") + kind +
               QStringLiteral(" sweep of %1 steps ").arg(calcState().SweepStepCount) + where +
               QStringLiteral(
                   ". The files it writes hold only the steps it calculated, and an older "
                   "sweep's files beside them may be left as they were: ") +
               files + QStringLiteral(". Calculate the sweep again before you use them.");
    };
    const QString underWay =
        sweep ? RecordNoteForUser(
                    cutOff(QStringLiteral("did not end: the session ended during it")), QString())
              : QString();
    bool cancelled = false;
    const ShownBoxes shown;
    ShowCalcProgress(sweep, false, cancelled);
    // Empty for a single calculation, which records no note and so skips all of this.
    if (!underWay.isEmpty()) {
        ForgetKeptWork({underWay});
        // A sweep whose own news (how it ended, what it left, why it stopped) was in a box the
        // end gave up unread is told by that news; one the end cut off, by how far it got. A whole
        // sweep told nothing unread leaves whole files.
        const SweepEnd& end = lastSweepEnd();
        // Unread boxes come first: if the sweep also ended early, their text is kept instead of
        // the count of steps done.
        if (boxWait() == BoxWait::SessionEnd && !shown.givenUp().isEmpty()) {
            RecordNoteForUser(QStringLiteral("The ") + kind +
                                  QStringLiteral(" sweep of %1 steps told this in a box the "
                                                 "session's end closed unread: ")
                                      .arg(calcState().SweepStepCount) +
                                  BoxesNews(shown.givenUp()),
                              QString());
        } else if (boxWait() == BoxWait::SessionEnd && end.endedEarly()) {
            // With 12 steps done the note says "after 12 of them"; with 0 it says "before its
            // first step was done".
            const int32_t done = end.stepsDone;
            RecordNoteForUser(cutOff(QStringLiteral("was cut off by the session's end ") +
                                     (done > 0 ? QStringLiteral("after %1 of them").arg(done)
                                               : QStringLiteral("before its first step was done"))),
                              QString());
        }
    }
    DispatchState& st = dispatchState();
    // The dispatcher reads the outcome from this copy, taken once the run has finished or been
    // cancelled.
    st.CalcRunState = calcResults().DataStatus;
    // The offer is used up here, so a later run does not count the engine output as viewed again.
    if (run.EngineOutputOffered) {
        run.EngineOutputOffered = false;
        st.EngineOutputViewed = true;
    }
}

void ProgramDispatchServices::UnloadProgressWindow() {
    // The progress window is modal and has left by the time RunCalculation returns.
}

void ProgramDispatchServices::RunWireOp(int32_t op) {
    // Every operation but 45 goes to the shared wire tools; one they do not handle is reported
    // with its number.
    if (op != 45) {
        if (!::RunWireOp(op, true)) {
            NotAvailable(QStringLiteral("This wire operation"),
                         QStringLiteral("RunWireOp %1").arg(op));
        }
        return;
    }
    JunctionHost host;
    // The host is a local object, so the previous one must be back in place before this method
    // returns; otherwise the port would point at a destroyed object.
    GeomHostPort* previous = &geomHost();
    setGeomHostPort(&host);
    // The snapshot is written before the conversion changes any wires, and its tag carries the
    // operation number 45.
    SnapshotTag tag{4, 'G', 0, 45, 0, 0};
    ::WriteUndoTmp(tag);
    ConvertSegJctnIntersections();
    setGeomHostPort(previous);
}

void ProgramDispatchServices::BringResultWinForward(int32_t kind) {
    // Null when no result window of that kind exists; then nothing happens.
    if (frmEditor* w = ResultWin(kind)) {
        w->showNormal();
        w->raise();
        activateUnlessRequest(w);
    }
}

void ProgramDispatchServices::EditNearFieldSetup(bool& cancelled) {
    ::EditNearFieldSetup(cancelled);
}

void ProgramDispatchServices::OpenFileInEditor(const QString& path) {
    // View File: read-only; an empty path asks for the file.
    ::OpenFileInEditor(path, true, true, true, false, false, 0);
}

void ProgramDispatchServices::ReportFreqSweep() {
    ::ReportFreqSweep();
}

void ProgramDispatchServices::SetPlotButton(int32_t code) {
    // The cast gives null when there is no Control Center window or it is of another type, and the
    // request is dropped.
    if (auto* cc = qobject_cast<frmMainMenu*>(controlCenterWindow())) {
        cc->SetPlotButton(code);
    }
}

void ProgramDispatchServices::Show2DPlot() {
    ::Show2DPlot();
}

void ProgramDispatchServices::Show3DPlot(bool alternative) {
    ::Show3DPlot(alternative);
}

void ProgramDispatchServices::ShowSWRPlot() {
    // Plot windows are addressed by a letter or digit: "S" for SWR, "2" and "3" for the pattern
    // plots, "V" for the antenna view.
    ShowPlotWindow(QStringLiteral("S"));
}

void ProgramDispatchServices::Redraw2DPlot() {
    RedrawPlotWindow(QStringLiteral("2"));
}

void ProgramDispatchServices::Redraw3DPlot() {
    RedrawPlotWindow(QStringLiteral("3"));
}

void ProgramDispatchServices::RedrawSWRPlot() {
    RedrawPlotWindow(QStringLiteral("S"));
}

void ProgramDispatchServices::RedrawViewAntenna() {
    RedrawPlotWindow(QStringLiteral("V"));
}

bool ProgramDispatchServices::ViewShowsPattern() {
    // A constant answer: with these services, a new grid style redraws the 2D and 3D plots but not
    // the antenna view.
    return false;
}

void ProgramDispatchServices::SetPlotCaptions(const QString& title) {
    (void)title;  // each window takes the title from the description
    SetPlotWindowCaptions();
}

void ProgramDispatchServices::BringPlotForward(const QString& role) {
    // A window not yet shown is opened instead, so the caller need not check first.
    if (PlotWindowShown(role)) {
        BringPlotWindowForward(role);
    } else {
        ShowPlotWindow(role);
    }
}

void ProgramDispatchServices::ShowWireLossDialog(bool& ok) {
    // Cleared first, so the caller never sees a leftover true.
    ok = false;
    ::ShowWireLossDialog(ok);
}

void ProgramDispatchServices::ShowFrequencySweepDialog(bool swr, bool& ok, bool& cancelled,
                                                       bool& toggled) {
    bool changed = false;
    frmFM::ShowFrequencySweepDialog(swr, changed, cancelled, toggled, patternView().Is3D,
                                    controlCenterWindow());
    // Leaving the dialog without cancelling counts as success even if nothing was altered; the
    // changed flag is not passed on.
    ok = !cancelled;
}

void ProgramDispatchServices::ShowDescOptions(bool& cancelled, int32_t& changeWord,
                                              bool& fieldTypeChanged, bool& tableKindChanged) {
    ::ShowDescOptions(cancelled, changeWord, fieldTypeChanged, tableKindChanged);
}

void ProgramDispatchServices::ShowSDCInfo(bool backToWires) {
    ::ShowSDCInfo(backToWires);
}

void ProgramDispatchServices::EditAntNotes() {
    ::EditAntNotes(true);
}

void ProgramDispatchServices::OpenDescription(const VVariant& name, bool addMode, int32_t auxFlags,
                                              int32_t& status, bool& cancelled,
                                              bool& reportFailure) {
    OpenDescriptionFile(name, addMode, auxFlags, status, cancelled, reportFailure);
}

void ProgramDispatchServices::SaveDescriptionAs(bool& cancelled, bool& failed) {
    SaveDescriptionFileAs(cancelled, failed);
}

void ProgramDispatchServices::EnterTraceView(const QString& traceFile, bool automation,
                                             bool& failed, int32_t& status) {
    // Trace View leaves the description as the exit does: the text windows are asked, and a
    // deck's changed notes kept, before the description and its notes go to LAST.QX.
    ::EnterTraceView(traceFile, automation, failed, status, [] {
        // Returning false stops the entry. The text windows are asked first, so a refusal there
        // leaves the notes question unasked.
        if (!AskTextWindowsBeforeExit(QStringLiteral("traceview.html#entering"))) {
            return false;
        }
        bool cancelled = false;
        KeepChangedNecNotes(true, cancelled, true);
        return !cancelled;
    });
    // After a failed entry the user is still in the normal program, so the exit answers and the
    // notes given up for it are taken back.
    if (failed) {
        ForgetTextWindowsExitAnswers();
        GiveBackNotesLeft();
    } else {
        // The notes lie beside the saved description under the same base name: a path ending in
        // LAST.QX gives LAST.txt in the same folder.
        const QFileInfo last(LastDescFilePath());
        TakeBackNotesLossKeptIn(last.path() + QLatin1Char('/') + last.completeBaseName() +
                                QStringLiteral(".txt"));
    }
}

void ProgramDispatchServices::LeaveTraceView(bool& failed) {
    // The global function reports success, while the caller expects failure, hence the negation.
    failed = !::LeaveTraceView();
}

void ProgramDispatchServices::OpenTrace(const QString& traceFile, bool& failed) {
    OpenPrimaryTrace(traceFile, failed);
}
