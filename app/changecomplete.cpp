/*
 * Brings the open windows in line with a change of the description or the settings. ChangeMaskFor
 * turns the kind of change into a bit mask, and MMChangeComplete runs the action of each set bit
 * in the fixed order of kActionOrder. The actions reach plots, editors and result windows through
 * their ports. Which result windows are open is kept in dispatchState().OpenResultWins, so a
 * window must be entered there with SetResultWinOpen before the closing functions here will unload
 * it. The functions at the end invalidate far-field and near-field results.
 */
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "common/plotport.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "model/virtsegusers.h"
#include "state/editorport.h"
#include "state/plotstate.h"
#include "state/resultsport.h"
#include "state/resultstate.h"

#include <algorithm>

namespace {

const QString kPlot2D = QStringLiteral("2");
const QString kPlot3D = QStringLiteral("3");
const QString kSWR = QStringLiteral("S");
const QString kView = QStringLiteral("V");

// Kinds outside this list cannot be registered by SetResultWinOpen and count as closed in
// IsResultWinOpen.
constexpr std::array<int32_t, 8> kResultKinds = {104, 105, 106, 107, 108, 114, 115, 118};

bool isResultKind(int32_t kind) {
    return std::find(kResultKinds.begin(), kResultKinds.end(), kind) != kResultKinds.end();
}

uint32_t bit(int n) {
    return uint32_t(1) << n;
}

// The entry is removed here right after the window is unloaded, so IsResultWinOpen answers false
// as soon as this returns. A kind that is not registered is left alone.
void unloadResultWin(int32_t kind) {
    if (IsResultWinOpen(kind)) {
        shell().unloadResultWin(kind);
        dispatchState().OpenResultWins.removeAll(kind);
    }
}

// Closes the 2D and 3D plots, and the SWR plot too unless keepSWR is set. The antenna view is not
// touched.
void closePatternPlots(bool keepSWR) {
    PlotPort& p = plots();
    for (const QString& role : {kPlot2D, kPlot3D}) {
        if (p.isPlotShown(role)) {
            p.unloadPlot(role);
        }
    }
    if (!keepSWR && p.isPlotShown(kSWR)) {
        p.unloadPlot(kSWR);
    }
}

// CloseStalePlots with the result windows closed here, so that the registry follows.
void closeStale(int32_t viewAction, bool keepSWR) {
    CloseStalePlots(viewAction, false, keepSWR);
    // False leaves the listing window, kind 118, open; the actions that need it current refresh it
    // through bit 20.
    CloseResultWins(false);
    dispatchState().PlotShown = false;
}

// Unloading and showing again builds the window from the current data. The order matters, and a
// window that was closed stays closed. The new window starts at a default grid position, not at
// the old one.
void reshowEditWindow(const QString& letter) {
    if (editors().isShown(letter)) {
        editors().unload(letter);
        editors().show(letter, WiresGridPos{});
    }
}

// The order in which the actions of a mask run: windows are closed before others are reopened
// or redrawn.
constexpr std::array<int, 27> kActionOrder = {21, 18, 16, 19, 0,  1,  12, 22, 25,
                                              26, 28, 20, 14, 15, 10, 3,  4,  5,
                                              23, 27, 7,  8,  9,  6,  13, 17, 24};

// Carries out one action number. The numbers are the bit positions of ChangeMaskFor, so a new
// action needs a case here, a bit there and a place in kActionOrder; a bit missing from that order
// is silently skipped. The first three cases differ just in what they ask for the antenna view.
void runAction(int n, bool keepSWR) {
    PlotPort& p = plots();
    DispatchServices& s = dispatchServices();
    switch (n) {
        case 21:
            closeStale(viewaction::None, keepSWR);
            break;
        case 18:
            closeStale(viewaction::Redraw, keepSWR);
            break;
        case 16:
            closeStale(viewaction::Close, keepSWR);
            break;
        case 19:
            UnloadEditWindows();
            break;
        case 0:
            unloadResultWin(108);
            break;
        case 1:
            closePatternPlots(keepSWR);
            unloadResultWin(107);
            unloadResultWin(114);
            break;
        case 12:
            if (editors().isShown(QStringLiteral("M"))) {
                editors().unload(QStringLiteral("M"));
            }
            break;
        case 22:
            if (p.isPlotShown(kView)) {
                // Read before the view is unloaded, so that it records the state from before the
                // reopening; the list is then rebuilt from the current description.
                const bool listShown = resultsWindows().virtSegListShown();
                p.unloadPlot(kView);
                p.ShowViewAntenna(false, true);
                if (listShown) {
                    ShowVirtSegConnections(curDesc());
                }
            }
            break;
        case 25:
            reshowEditWindow(QStringLiteral("M"));
            break;
        case 26:
            reshowEditWindow(QStringLiteral("G"));
            break;
        case 28:
            reshowEditWindow(QStringLiteral("S"));
            break;
        case 20:
            UpdateResultWindow(118);
            break;
        case 14:
            UpdateResultWindow(107);
            UpdateResultWindow(114);
            break;
        case 15:
            RefreshEditWindows(1);
            break;
        case 10:
            RedrawPlotWindows();
            break;
        case 3:
            if (p.isPlotShown(kPlot2D)) {
                s.Redraw2DPlot();
            }
            break;
        case 4:
            // The data panel is drawn for a shown 2D plot, but window 114 is updated whether or
            // not that plot is shown.
            if (p.isPlotShown(kPlot2D)) {
                p.Draw2DDataPanel();
            }
            UpdateResultWindow(114);
            break;
        case 5:
            if (p.isPlotShown(kSWR)) {
                s.RedrawSWRPlot();
            }
            break;
        case 23:
            UpdateResultWindow(105);
            break;
        case 27:
            UpdateResultWindow(104);
            break;
        case 7:
            RefreshAllResultWins();
            break;
        case 8:
            RefreshLengthWindows(false, true, QStringLiteral("None"), 0);
            break;
        case 9:
            // The unit columns are captioned anew before the values are refreshed.
            RefreshLengthWindows(false, true, QStringLiteral("None"), 1);
            break;
        case 6:
            if (editors().isShown(QStringLiteral("G"))) {
                // While the SDC window is open the list is refreshed under the letter C instead of
                // G.
                editors().RefreshListWindow(
                    editors().SDCWinOpen() ? QStringLiteral("C") : QStringLiteral("G"), 0);
            }
            break;
        case 13:
            s.SetPlotCaptions(curDesc().DescRecord.Title.trimmed());
            break;
        case 17:
            RedrawViewAntennaIfOpen();
            break;
        case 24: {
            // The call needs a variable for its result, but nothing here depends on the outcome.
            int32_t result = 0;
            RunAutoGeomCheck(0, false, false, result, false);
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Besides its arguments this reads live state: the units letter, the number of media, the Trace
// View mode, the shown plots and the shown check. Call it after the description has changed and
// before windows are closed, or the mask describes another situation. Zero means that nothing has
// to be done.
uint32_t ChangeMaskFor(int32_t kind, int32_t subCode, bool prevValid) {
    switch (kind) {
        case 1:
            // A title makes no check: an open check list keeps the heading of its check.
            return bit(7) | bit(13) | bit(20);
        // In wavelengths the unit columns are captioned anew (bit 9). In physical units subCode 1
        // refreshes the lengths (bit 8), and any other subCode closes stale windows without
        // touching lengths (bit 21). Example: feet, subCode 0 and prevValid true give bits 17, 20
        // and 21.
        case 3: {
            const bool wavelengths = curDesc().DescRecord.UnitsLetter.trimmed().compare(
                                         QLatin1String("W"), Qt::CaseInsensitive) == 0;
            uint32_t m = 0;
            if (wavelengths) {
                m = bit(9) | bit(18) | bit(20);
            } else if (subCode == 1) {
                m = bit(8) | bit(18) | bit(20);
            } else {
                m = bit(20) | bit(21);
            }
            // After a rescale in physical units the antenna view was redrawn by bit 18 already.
            if (prevValid && (wavelengths || subCode != 1)) {
                m |= bit(17);
            }
            return m;
        }
        // Here subCode is a set of flags, each adding one action to the fixed pair 18 and 20.
        // Example: subCode 5 is 1 + 4 and gives bits 6, 18, 20 and 24.
        case 12: {
            uint32_t m = bit(18) | bit(20);
            if (subCode & 1)
                m |= bit(6);
            if (subCode & 2)
                m |= bit(15);
            if (subCode & 4)
                m |= bit(24);
            if (subCode & 8)
                m |= bit(12);
            return m;
        }
        case 14:
            return bit(17) | bit(20) | bit(21);
        case 16:
        case 17:
        case 18:
        case 22:
        case 23:
            // These changes make the pattern stale but not the geometry, so the antenna view is
            // redrawn just when it displays the pattern.
            return bit(1) |
                   (plots().isPlotShown(kView) && dispatchServices().ViewShowsPattern() ? bit(17)
                                                                                        : 0);
        // Kind 19 adds bit 14 for subCode 1 alone, whereas kind 25 below adds it for every nonzero
        // subCode.
        case 19:
            return bit(3) | bit(4) | (subCode == 1 ? bit(14) : 0);
        case 20:
            return bit(5) | bit(23);
        case 21: {
            // Only a shown geometry check (kind 2 or 3) depends on the description options.
            const int32_t checkKind = resultsWindows().shownCheckKind();
            return checkKind == 2 || checkKind == 3 ? bit(24) : 0;
        }
        case 24:
            return bit(3) | bit(4);
        case 25:
            return bit(3) | bit(4) | (subCode != 0 ? bit(14) : 0);
        case 101:
            return shellState().TraceViewMode ? bit(1) | bit(17) : 0;
        case 104:
            return bit(27);
        case 116:
            return bit(0);
        case 121:
            // A nonzero subCode also closes the edit windows and the view; zero closes the pattern
            // plots and keeps the view, redrawn.
            return subCode != 0 ? bit(16) | bit(19) : bit(1) | bit(17);
        case -1:
            return bit(7) | bit(10) | bit(15);
        case -2:
            return curDesc().DescRecord.NMedia < 2 ? bit(25) : bit(7) | bit(25);
        case -3:
            return bit(26);
        case -4:
            return bit(15) | bit(17) | bit(28);
        case -6:
            return bit(7) | bit(15) | bit(17);
        default:
            return 0;
    }
}

// The mask is worked out once, before the first action, so windows closed on the way do not alter
// what is still to run. Example: bits 17, 20 and 21 run as 21, 20, 17, that is close, update the
// listing, redraw the view.
void MMChangeComplete(int32_t kind, int32_t subCode, bool prevValid) {
    const uint32_t mask = ChangeMaskFor(kind, subCode, prevValid);
    if (mask == 0) {
        return;
    }
    // Kind 3 spares the SWR plot unless subCode is 1. For other kinds the closing actions take the
    // SWR plot along.
    const bool keepSWR = kind == 3 && subCode != 1;
    for (int n : kActionOrder) {
        if (mask & bit(n)) {
            runAction(n, keepSWR);
        }
    }
}

bool IsResultWinOpen(int32_t kind) {
    return isResultKind(kind) && dispatchState().OpenResultWins.contains(kind);
}

// Text that is not a number, or a kind outside kResultKinds, is ignored without notice. Removing
// before appending keeps each kind in the list at most once, even when a window reports itself
// open twice.
void SetResultWinOpen(const QString& kind, bool open) {
    bool numeric = false;
    const int32_t k = kind.trimmed().toInt(&numeric);
    if (!numeric || !isResultKind(k)) {
        return;
    }
    QList<int32_t>& list = dispatchState().OpenResultWins;
    list.removeAll(k);
    if (open) {
        list.append(k);
    }
}

void CloseResultWins(bool includeListing) {
    for (int32_t kind : {114, 104, 115, 106, 108, 105, 107}) {
        unloadResultWin(kind);
    }
    if (includeListing) {
        unloadResultWin(118);
    }
}

void RefreshAllResultWins() {
    for (int32_t kind : {114, 104, 115, 105, 106, 108, 107, 118}) {
        UpdateResultWindow(kind);
    }
}

// Redraws what is shown and opens nothing. The antenna view takes part just when it displays the
// pattern, while RedrawViewAntennaIfOpen redraws it regardless.
void RedrawPlotWindows() {
    PlotPort& p = plots();
    DispatchServices& s = dispatchServices();
    if (p.isPlotShown(kPlot2D)) {
        s.Redraw2DPlot();
        p.Draw2DDataPanel();
    }
    if (p.isPlotShown(kPlot3D)) {
        s.Redraw3DPlot();
    }
    if (p.isPlotShown(kView) && s.ViewShowsPattern()) {
        s.RedrawViewAntenna();
    }
    if (p.isPlotShown(kSWR)) {
        s.RedrawSWRPlot();
    }
}

void RedrawViewAntennaIfOpen() {
    if (plots().isPlotShown(kView)) {
        dispatchServices().RedrawViewAntenna();
    }
}

// The flag and the trace count are reset before the trace display is called, so that it runs on
// the cleared state.
void ClearFFResultState() {
    calcResults().CalcSettings.FFResultsValid = false;
    plotState().TraceListCount = -1;
    plots().showCurrentResultTrace();
}

void ClearFFResults() {
    ClearFFResultState();
    shell().ClearFFResults();
}

// Lowers the flag and does nothing else: unlike the far-field functions it tells neither the plots
// nor the shell.
void ClearNFResults() {
    calcResults().CalcSettings.NFResultsValid = false;
}
