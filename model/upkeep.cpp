/*
 * Decides which windows to close, rebuild or refresh when the description, its units or its
 * results change, and in which order. RefreshAfterChange and ApplyUnitsChange are the broad
 * operations; they combine the narrower ones for plots, result texts, edit windows, the geometry
 * check and the focus. The windows are known by short letters and reached through ports, and are
 * mostly asked first whether they are shown, so that an update does not open them. A module-wide
 * busy flag keeps FocusMainWindow from moving the focus in the middle of a refresh. The rest
 * resets the plot cursor and words the warnings about wires at the ground.
 */
#include "model/upkeep.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/plotport.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "editors/editorstate.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/virtsegusers.h"
#include "model/wireconn.h"
#include "state/calcport.h"
#include "state/patternlayout.h"
#include "state/plotcursor.h"
#include "state/resultsport.h"

#include <QStringList>

#include <array>

namespace {

// Read by FocusMainWindow, which does nothing while it is set. UpkeepBusy hands out a reference,
// so callers can also write it.
bool g_upkeepBusy = false;

// Sets the upkeep flag for one operation and puts the old value back, also when an error passes.
class UpkeepScope {
public:
    // A scope opened inside another saves true and restores true, so the flag falls only when the
    // outermost one ends.
    UpkeepScope() : m_saved(g_upkeepBusy) { g_upkeepBusy = true; }
    ~UpkeepScope() { g_upkeepBusy = m_saved; }
    UpkeepScope(const UpkeepScope&) = delete;
    UpkeepScope& operator=(const UpkeepScope&) = delete;

private:
    bool m_saved;
};

// Leaves out the Wires window, which has to be addressed by its current role or refreshed through
// refreshWiresWindow.
const std::array<const char*, 7> kOtherEditLetters = {"S", "L", "T", "X", "LN", "N", "M"};

// The Wires window shows itself in one of two roles.
QString wiresRole() {
    return editors().isShown(QStringLiteral("C")) ? QStringLiteral("C") : QStringLiteral("G");
}

// In role "C" the calculation driver does the refresh and refreshArg is not used; the switched
// result is of no interest here.
void refreshWiresWindow(int32_t refreshArg) {
    if (editors().isShown(QStringLiteral("C"))) {
        bool switched = false;
        calcDriver().RefreshSDCView(switched);
    } else {
        editors().RefreshListWindow(QStringLiteral("G"), refreshArg);
    }
}

void reshow(const QString& letter, const WiresGridPos& pos = {}) {
    editors().unload(letter);
    editors().show(letter, pos);
}

}  // namespace

bool& UpkeepBusy() {
    return g_upkeepBusy;
}

// Setting the focus is a convenience: an error from the shell is swallowed, so it cannot break the
// operation that asked for it.
void FocusMainWindow(bool firstButton) {
    if (g_upkeepBusy || shellState().StartingUp) {
        return;
    }
    try {
        if (shellState().TraceViewMode || firstButton) {
            shell().focusFirstAction();
        } else {
            shell().focusActiveControl();
        }
    } catch (...) {
    }
}

// An unknown target does nothing. "W" opens the Wires window if need be. Inside an UpkeepScope the
// empty target leaves the focus where it is, because FocusMainWindow returns at once, while "G"
// and "W" still take effect.
void FocusTarget(const QString& target) {
    try {
        if (target == QLatin1String("None")) {
            return;
        }
        if (target.isEmpty()) {
            FocusMainWindow(false);
        } else if (target == QLatin1String("G")) {
            resultsWindows().focusCheckList();
        } else if (target == QLatin1String("W")) {
            if (!editors().isShown(QStringLiteral("G"))) {
                editors().show(QStringLiteral("G"), {});
            }
            editors().focus(QStringLiteral("G"));
        }
    } catch (...) {
        FocusMainWindow(false);
    }
}

// Works from the outside in: plots of old results go first, then the listing and the edit windows
// follow the new description, then the check runs, and the focus comes last because the steps
// before it may move it. The scope holds to the end, FocusTarget included.
void RefreshAfterChange(const WiresGridPos& gridPos, const QString& focusTarget, bool rebuild,
                        int32_t refreshArg, int32_t checkKind, int32_t flags) {
    if (shellState().StartingUp) {
        return;
    }
    UpkeepScope scope;
    // Only bit 0 of flags counts: 1 or 3 leaves the antenna view alone, 0 or 2 redraws it. The SWR
    // graph is closed in either case.
    CloseStalePlots((flags & 1) != 0 ? viewaction::None : viewaction::Redraw, true, false);
    UpdateResultWindow(reportkind::DescListing);
    if (rebuild) {
        // Each window shown anew takes the keyboard; the user goes on where he was (the Control
        // Center after File > Open), not in the Wire # cell of the last one shown.
        const quintptr typing = shell().keyboardWindow();
        // Asked not to set a focus, since that is done at the end of this function. It does not
        // cover "S" and "L", so the loop below reopens those two.
        ReopenEditWindows(gridPos, true, QString());
        for (const char* letter : {"S", "L"}) {
            if (editors().isShown(QLatin1String(letter))) {
                reshow(QLatin1String(letter));
            }
        }
        shell().giveKeyboardBack(typing);
    } else {
        RefreshEditWindows(refreshArg);
    }
    if (checkKind != -2) {
        int32_t result = 0;
        RunAutoGeomCheck(checkKind, false, false, result, false);
    }
    FocusTarget(focusTarget);
}

// The Wires window comes back in the role it had and at gridPos; the other windows start at a
// default position.
void ReopenEditWindows(const WiresGridPos& gridPos, bool noFocus, const QString& focusTarget) {
    EditorPort& ed = editors();
    if (ed.isShown(QStringLiteral("G"))) {
        // Has to be read before the unload: with the window gone, wiresRole would answer "G" even
        // if it had been shown as "C".
        const QString role = wiresRole();
        // Closing the window clears its "Preserve Connections"; reopening it keeps the tick.
        const bool preserve = editorState().PresConnWires;
        ed.unload(role);
        editorState().PresConnWires = preserve;
        ed.releaseWiresRowCache();
        ed.show(role, gridPos);
    }
    for (const char* letter : {"T", "X", "LN", "N"}) {
        if (ed.isShown(QLatin1String(letter))) {
            reshow(QLatin1String(letter));
        }
    }
    if (ed.isShown(QStringLiteral("M"))) {
        // Media exist only over real ground.
        ed.unload(QStringLiteral("M"));
        if (IsRealGround()) {
            ed.show(QStringLiteral("M"), {});
        }
    }
    if (!noFocus) {
        FocusTarget(focusTarget);
    }
}

// Updates the shown windows in place, without closing them, so no focus handling is needed here as
// it is in ReopenEditWindows.
void RefreshEditWindows(int32_t refreshArg) {
    EditorPort& ed = editors();
    if (ed.isShown(QStringLiteral("G"))) {
        refreshWiresWindow(refreshArg);
    }
    for (const char* letter : kOtherEditLetters) {
        if (ed.isShown(QLatin1String(letter))) {
            ed.RefreshListWindow(QLatin1String(letter), refreshArg);
        }
    }
}

// Opens its own scope because ApplyUnitsChange calls it without one. With an empty focusTarget the
// focus therefore stays put.
void RefreshLengthWindows(bool skipWires, bool noFocus, const QString& focusTarget,
                          int32_t refreshArg) {
    UpkeepScope scope;
    EditorPort& ed = editors();
    if (!skipWires && ed.isShown(QStringLiteral("G"))) {
        refreshWiresWindow(refreshArg);
    }
    if (ed.isShown(QStringLiteral("T"))) {
        ed.RefreshListWindow(QStringLiteral("T"), refreshArg);
    }
    if (IsRealGround() && ed.isShown(QStringLiteral("M"))) {
        ed.RefreshListWindow(QStringLiteral("M"), refreshArg);
    }
    if (!noFocus) {
        FocusTarget(focusTarget);
    }
}

void UnloadEditWindows() {
    EditorPort& ed = editors();
    if (ed.isShown(QStringLiteral("G"))) {
        ed.unload(wiresRole());
    }
    for (const char* letter : kOtherEditLetters) {
        if (ed.isShown(QLatin1String(letter))) {
            ed.unload(QLatin1String(letter));
        }
    }
}

void CommitEditWindows(bool& ok) {
    ok = true;
    EditorPort& ed = editors();
    // Goes on after a failure, so each shown window gets to commit its edit; one failure is enough
    // to make ok false. committed starts as true, so a window that leaves it alone counts as
    // committed.
    for (const char* letter : {"G", "S", "L", "T", "X", "LN", "N", "M"}) {
        if (!ed.isShown(QLatin1String(letter))) {
            continue;
        }
        bool committed = true;
        ed.CommitPendingEdit(QLatin1String(letter), committed);
        ok = ok && committed;
    }
}

// The plots "2" and "3" go in every case and "S" unless keepSWRGraph is set. The antenna view "V"
// draws the description, so it can be redrawn instead of closed; with None it is not touched.
void CloseStalePlots(int32_t viewAction, bool resetResultWins, bool keepSWRGraph) {
    PlotPort& p = plots();
    for (const char* role : {"2", "3"}) {
        if (p.isPlotShown(QLatin1String(role))) {
            p.unloadPlot(QLatin1String(role));
        }
    }
    if (!keepSWRGraph && p.isPlotShown(QStringLiteral("S"))) {
        p.unloadPlot(QStringLiteral("S"));
    }
    if (p.isPlotShown(QStringLiteral("V"))) {
        if (viewAction == viewaction::Redraw) {
            p.ShowViewAntenna(true, false);
            // The list of virtual segments was built from the description before the change, so it
            // is closed and built anew, but only if the user had it open.
            if (resultsWindows().virtSegListShown()) {
                resultsWindows().closeVirtSegList();
                ShowVirtSegConnections(curDesc());
            }
            p.UpdateWireOpsUnits();
        } else if (viewAction == viewaction::Close) {
            p.unloadPlot(QStringLiteral("V"));
        }
    }
    if (resetResultWins) {
        shell().CloseResultWins(0);
    }
    p.clearSweepTraceBlock();
}

// Never opens a window: a kind that is not open is left alone. The sweep data is closed because
// MakeResultText has no case that could write it again.
void UpdateResultWindow(int32_t kind) {
    if (kind == reportkind::SweepData) {
        if (shell().IsResultWinOpen(kind)) {
            shell().unloadResultWin(kind);
        }
        return;
    }
    if (shell().IsResultWinOpen(kind)) {
        // The window's tag remembers its format: a negative tag means comma-delimited, so the new
        // text keeps the form the user chose.
        MakeResultText(kind, true, shell().resultWinTag(kind) < 0, 0);
    }
}

// Sends the kind to its report routine. refresh and extra matter only to the far-field table; a
// kind without a case, such as SweepData, does nothing.
void MakeResultText(int32_t kind, bool refresh, bool commaDelimited, int32_t extra) {
    ResultsPort& r = resultsWindows();
    switch (kind) {
        case reportkind::Currents:
            r.ReportCurrents(0, commaDelimited);
            break;
        case reportkind::SourceData:
        case reportkind::LoadData:
            r.ReportSourceLoad(kind, 0, commaDelimited);
            break;
        case reportkind::FarFieldTable:
            r.ReportFarFieldTable(0, refresh, commaDelimited, extra);
            break;
        case reportkind::NearFieldTable:
            // Bit 1 of the near-field options selects the report argument: options 2 or 3 give 4,
            // options 0 or 1 give 0.
            r.ReportNearField((r.nearFieldOptions() & 2) != 0 ? 4 : 0, true, commaDelimited);
            break;
        case reportkind::PatternAnalysis:
            r.ReportPatternAnalysis(0, commaDelimited);
            break;
        case reportkind::DescListing:
            r.ReportDescription();
            break;
        default:
            break;
    }
}

void ApplyUnitsChange(bool fromWiresWindow, bool refreshUnitsRow) {
    Description& d = curDesc();
    // Comes before the updates below, so that what they write is converted with the new factors.
    SetUnitFactors(d);
    if (refreshUnitsRow) {
        shell().UpdateCCRow(15);
    }
    shell().UpdateCCRow(4);
    shell().UpdateCCRow(22);
    // Any distance other than zero has its row updated, but the far-field texts and the 2D data
    // panel are redone only for one above zero.
    const float groundWave = d.DescRecord.GndWaveDist;
    if (groundWave != 0.0f) {
        shell().UpdateCCRow(17);
    }
    if (groundWave > 0.0f) {
        UpdateResultWindow(reportkind::FarFieldTable);
        UpdateResultWindow(reportkind::PatternAnalysis);
        if (plots().isPlotShown(QStringLiteral("2"))) {
            plots().Draw2DDataPanel();
        }
    }
    UpdateResultWindow(reportkind::NearFieldTable);
    if (plots().isPlotShown(QStringLiteral("V"))) {
        plots().UpdateWireOpsUnits();
    }
    UpdateResultWindow(reportkind::DescListing);
    if (resultsWindows().checkListShown()) {
        int32_t result = 0;
        // Kind 0 repeats the check the open list already stands for.
        RunAutoGeomCheck(0, false, false, result, false);
    }
    // A change made in the Wires window gives the focus back to it; that window is also skipped in
    // the refresh, being the one the change came from.
    const QString target =
        fromWiresWindow && editors().isShown(QStringLiteral("G")) ? QStringLiteral("W") : QString();
    RefreshLengthWindows(fromWiresWindow, false, target, -1);
}

// Settles which check to run and whether an open list stays. The kinds combine as bits, so
// segmentation (1) and geometry (2) together give both (3). result is 0 when no check runs, so 0
// alone does not tell that one was made.
void RunAutoGeomCheck(int32_t kind, bool keepList, bool forced, int32_t& result,
                      bool closeIfClean) {
    result = 0;
    ResultsPort& r = resultsWindows();
    // A rerun keeps to the kind of check the list has been showing.
    const int32_t stored = r.checkListKind();
    const bool shown = r.checkListShown();
    int32_t effective = kind;
    // The toggle turns into kind 0 with the list open and kind 1 with it closed. The two flags
    // given to the driver below tell it which of the two cases it is.
    if (kind == 4) {
        effective = shown ? 0 : 1;
    }
    // Stays -1 when nothing calls for a check: not forced, switched off by SegCkDisp 2 and no list
    // open.
    int32_t runKind = -1;
    const bool automatic = cfg().SegCkDisp != 2;
    if (forced || automatic || shown) {
        runKind = effective != 0 ? effective : stored;
        // An open list is checked again for all it showed: a check of less (the segmentation
        // after a frequency change) would take a geometry finding away that still stands.
        if (shown && !forced && effective > 0 && stored > 0) {
            // With a list of kind 2 open, an automatic check of kind 1 runs as 1 | 2 = 3. A forced
            // check runs just the kind asked for.
            runKind = effective | stored;
        }
    }
    // A list left open is checked again and shown where it stands, never opened anew over the
    // window the user works in; with no check to make it goes.
    if (shown && runKind <= 0) {
        r.unloadCheckList();
    }
    // A check nobody asked for shows the list only when it has something to say; one that finds
    // nothing takes an open list away, since what it showed no longer holds.
    if (!forced) {
        keepList = true;
    }
    if (runKind <= 0) {
        return;
    }
    if (effective > 0 || stored > 0) {
        calcDriver().RunGeometrySegCheck(keepList, runKind, result, kind == 4 && !shown,
                                         kind == 4 && shown, forced);
    }
    // Asks again whether the list is shown instead of using the value from the start, as the list
    // may have been closed above or changed by the run.
    if (result == 0 && closeIfClean && r.checkListShown()) {
        r.unloadCheckList();
    }
}

// The plot type has to be settled first, since it decides which position converts to which index.
// The layout is synchronised last, when positions and indexes agree.
void ResetPlotCursor() {
    PlotCursorState& pc = plotCursor();
    pc.CursorMovedFromMax = false;
    pc.RecomputeCursorIndex = true;
    pc.CursorPos = 1;
    pc.SlicePos = 1;
    pc.DisplayedPlotType =
        patternView().Is3D ? QStringLiteral("E") : curDesc().DescRecord.PlotTypeLetter.text();
    PlotPort& p = plots();
    // Type "A" and the others swap roles: the index conversion used for the cursor in one is used
    // for the slice in the other.
    if (pc.DisplayedPlotType == QLatin1String("A")) {
        pc.CursorIndex = p.WrapAngleIndex(pc.CursorPos);
        pc.SliceIndex = p.AzIndexToBearingIndex(pc.SlicePos);
    } else {
        pc.CursorIndex = p.AzIndexToBearingIndex(pc.CursorPos);
        pc.SliceIndex = p.WrapAngleIndex(pc.SlicePos);
    }
    p.SyncDisplayedPatternLayout();
}

QString GroundPlaneWiresText() {
    const Description& d = curDesc();
    QStringList wires;
    for (int32_t w = 1; w <= d.DescRecord.NWires; ++w) {
        // Status code 2 is what picks a wire out as lying on or in the ground.
        if (WireStatusCode(d, w) == 2) {
            wires << QString::number(w);
        }
    }
    if (wires.isEmpty()) {
        return {};
    }
    // Limits the length of the message: with 12 wires the first ten are named, followed by ",
    // ...", while exactly ten are all named without it. The wording turns singular for a single
    // wire.
    constexpr qsizetype kNamed = 10;
    const bool one = wires.size() == 1;
    const QString named =
        wires.size() > kNamed
            ? QStringList(wires.mid(0, kNamed)).join(QStringLiteral(", ")) + QStringLiteral(", ...")
            : wires.join(QStringLiteral(", "));
    return (one ? QStringLiteral("Wire ") : QStringLiteral("Wires ")) + named +
           (one ? QStringLiteral(" lies") : QStringLiteral(" lie")) +
           QStringLiteral(" on (or in) the ground. ") +
           (one ? QStringLiteral("Its Z coordinate") : QStringLiteral("Their Z coordinates")) +
           QStringLiteral(
               " must be changed or free space analysis selected before a "
               "calculation. See manual.");
}

// found is set whether or not warn is given, so a caller can ask quietly. It needs both a count
// and a first wire.
void CkRealGndContact(bool warn, bool& found) {
    const Description& d = curDesc();
    int32_t count = 0;
    int32_t first = 0;
    CheckWiresTouchGnd(d, count, first);
    found = count != 0 && first != 0;
    if (!found || !warn) {
        return;
    }
    const DescRec& r = d.DescRecord;
    // Only changes the wording: where wires below the ground are allowed, the text says "just
    // touching", otherwise "connected to".
    const bool mayPass =
        BelowGroundAllowed(r.GroundLetter.text(), r.AnalysisLetter.text(), -1) == 1;
    int32_t parts = 0;
    // Fills MsgParts, from which the text below is put together, so it has to run first.
    LoadMessage(108, parts);
    // A wire lying on the ground is no contact: it is named, as the run will refuse it.
    QString text = GroundPlaneWiresText();
    if (text.isEmpty()) {
        text = MsgParts[0] +
               (mayPass ? QStringLiteral("just touching") : QStringLiteral("connected to")) +
               MsgParts[1];
    }
    // "See manual": the box offers the section.
    const BoxHelpTopic help(VVariant(MessageHelpTopic(108)));
    MsgBox(text, mb::Exclamation | mb::OKOnly);
}
