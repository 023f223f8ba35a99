#pragma once

#include "state/editorport.h"

#include <QString>

#include <cstdint>

// Keeping the windows in line with the description after it changed (an edit, a new or loaded
// description, a change of units, a run): edit windows are refreshed or rebuilt, plots drawn from
// old results closed, result text windows regenerated, the check list rerun and the focus put
// back. The windows are reached through their ports; this module only decides which to touch.

// True while one of the refresh operations runs; the main window's focus then stays put.
bool& UpkeepBusy();

// Focus targets: "None" nothing, "" the Control Center, "G" the check list, "W" the Wires window.
void FocusTarget(const QString& target);
// Unless an upkeep or the start-up runs: the first action button (in Trace View mode or when
// asked), else the Control Center's active control.
void FocusMainWindow(bool firstButton);

// After a new description: plots closed or redrawn (bit 0 of flags keeps the antenna view as it
// is), the description listing regenerated, edit windows rebuilt (rebuild) or refreshed, the
// check run (checkKind -2: none), the focus given.
void RefreshAfterChange(const WiresGridPos& gridPos, const QString& focusTarget, bool rebuild,
                        int32_t refreshArg, int32_t checkKind, int32_t flags);
// Every shown edit window unloaded and shown again (Media only over real ground).
void ReopenEditWindows(const WiresGridPos& gridPos, bool noFocus, const QString& focusTarget);
void RefreshEditWindows(int32_t refreshArg);
// The windows that show lengths: Wires (unless skipWires), Transmission Lines, Media over real
// ground.
void RefreshLengthWindows(bool skipWires, bool noFocus, const QString& focusTarget,
                          int32_t refreshArg);
void UnloadEditWindows();
// Each shown edit window commits its pending cell edit; ok only when all of them did.
void CommitEditWindows(bool& ok);

// Antenna-view actions of CloseStalePlots.
namespace viewaction {
inline constexpr int32_t None = 0;
inline constexpr int32_t Redraw = 1;
inline constexpr int32_t Close = 2;
}  // namespace viewaction
void CloseStalePlots(int32_t viewAction, bool resetResultWins, bool keepSWRGraph);

// Report kinds of the result text windows.
namespace reportkind {
inline constexpr int32_t Currents = 104;
inline constexpr int32_t SourceData = 105;
inline constexpr int32_t LoadData = 106;
inline constexpr int32_t FarFieldTable = 107;
inline constexpr int32_t NearFieldTable = 108;
inline constexpr int32_t PatternAnalysis = 114;
inline constexpr int32_t SweepData = 115;
inline constexpr int32_t DescListing = 118;
}  // namespace reportkind
// Regenerates an open result window of the kind; the sweep data window (115) is closed instead.
void UpdateResultWindow(int32_t kind);
void MakeResultText(int32_t kind, bool refresh, bool commaDelimited, int32_t extra);

// After the user's length units changed.
void ApplyUnitsChange(bool fromWiresWindow, bool refreshUnitsRow);

// Check kinds: 0 the automatic kind of the description options, 1 segmentation, 2 geometry,
// 3 both, 4 toggle the check list.
void RunAutoGeomCheck(int32_t kind, bool keepList, bool forced, int32_t& result, bool closeIfClean);

// After new pattern data: the cursor back to its start.
void ResetPlotCursor();

// Whether a wire touches or connects to a real ground; with warn, message 108 tells the user.
void CkRealGndContact(bool warn, bool& found);
// Empty when no wire lies on (or in) the ground plane (the Wires window's "In Gnd Pl"); else the
// notice that names those wires, which keep the calculation from starting.
QString GroundPlaneWiresText();
