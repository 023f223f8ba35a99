#pragma once

#include "common/vvariant.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// The command dispatcher: every Control Center command (grid rows 1..22, change kinds 23..25,
// actions and outputs 101..123, utilities 202..215) passes through RunMM, which guards against
// re-entry, runs the pre-run checks and the calculation when the results are stale, writes the
// undo snapshot, does the command's work, completes the change and records the undo step.

// Program-wide state of the dispatcher. Run state, sweep words, the change level and the result
// validity live with their owners (calc, common); this holds what belongs to the dispatcher and
// the windows it drives.
struct DispatchState {
    bool MMBusy = false;
    int32_t CurMMCode = 0;     // stays set after a command (the run driver reads it too)
    int32_t CalcRunState = 0;  // 0 ok, 1 negative power, 2 failed, 3 geometry errors, 4 stopped
                               // by the run driver's own check, 5 junction intersections
    bool PlotShown = false;
    bool TraceViewHasData = false;
    bool EngineOutputViewed = false;
    bool AnalyzeOn = false;  // the special switch "Analyze" is "ON"
    float OuterRingGain = 0.0f;
    // Plot settings per (ground wave on/off, azimuth-or-3D/elevation): angle, start, end, index
    // of the range letter in "FP".
    std::array<std::array<float, 4>, 4> PlotTypeMemory{};
    std::array<int32_t, 2> FieldTypeMemory{1, 1};
    // Open flags of the result text windows by kind (104..108, 114, 115, 118).
    QList<int32_t> OpenResultWins;
    // Whether the last attempt wrote LAST.QX, and if not why (for the log of an end that then
    // keeps the undo files instead).
    bool LastDescWritten = false;
    QString LastDescProblem;
    // Where that attempt put the description: LAST.QX, or the file it was kept in instead.
    QString LastDescKeptIn;
    // An exit command runs: the three above are its own, also when the session end comes in
    // one of its boxes.
    bool ExitRunning = false;
    // The exit command (119, 120) the user chose while a command ran; it runs once that command
    // has ended, and meanwhile the automation link begins no request. 0 when none waits.
    int32_t ExitWaiting = 0;
};
DispatchState& dispatchState();
void resetDispatchState();
// Angle 0, start 0, full range, end 360 (azimuth) or 180 (elevation); field types 1.
void ResetPlotTypeMemory();

// The out-arguments of one command; all zero on entry.
struct MMOut {
    int32_t result = 0;      // 1 the program may end (119, 120); -1 results cannot be shown (111)
    int32_t itemStatus = 0;  // command-specific status
    int32_t status = 0;      // run and check status (mmstatus)
    int32_t setupOut = 0;    // 115: -1 when the sweep dialog was cancelled
};
// itemStatus of 101 when the user cancelled it (the save question, the save first, the open
// dialog): nothing was opened. The automation link replies it as it is; it differs from the
// link's busy reply, after which a client asks again, where a cancel is the user's answer.
inline constexpr int32_t kOpenCancelled = 9995;

namespace mmstatus {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t DescCheckFailed = 1;
inline constexpr int32_t PreRunStopped = 2;
inline constexpr int32_t SweepFileBad = 3;
inline constexpr int32_t NoTrace = 4;
inline constexpr int32_t TooManySegments = 5;
inline constexpr int32_t SweepFileNotWritable = 6;
inline constexpr int32_t GeometryErrors = 7;
inline constexpr int32_t RunFailed = -1;
}  // namespace mmstatus

// auxFlags bits.
namespace mmaux {
inline constexpr int32_t NoWindows = 1 << 1;  // automation: no result windows, no questions
inline constexpr int32_t Plot3DArg = 1 << 2;
inline constexpr int32_t NoGeomMessage = 1 << 3;
// Exit's save of LAST.QX made before Trace View, which reloads that file when it ends.
inline constexpr int32_t BeforeTraceView = 1 << 4;
}  // namespace mmaux

// One command. value is Null from the user interface; replayed and automated commands carry
// their values in it (a list for 12, 21 and 22).
void RunMM(int32_t code, int32_t option, MMOut& out, bool replay, const VVariant& value,
           bool noUndo, int32_t auxFlags, const QList<VVariant>& values = {});

// Results of the last run cannot be used for the current command (negative total power spoils
// all but currents and source data; message 162 then).
bool RunFailed();

// Change completion: closes, reopens, regenerates and redraws what a change of that kind made
// stale. Kinds: command codes, -1 decimal separator, -2 second medium deleted, -3 insulation
// cleared, -4 engine changed, -6 split sources made conventional.
void MMChangeComplete(int32_t kind, int32_t subCode = 0, bool prevValid = false);
// The mask of actions for a change (bit numbers as MMChangeComplete carries them out).
uint32_t ChangeMaskFor(int32_t kind, int32_t subCode, bool prevValid);

// Result text windows.
bool IsResultWinOpen(int32_t kind);
// Numeric kind texts only; kinds 104..108, 114, 115 and 118.
void SetResultWinOpen(const QString& kind, bool open);
void CloseResultWins(bool includeListing);
void RefreshAllResultWins();
void RedrawPlotWindows();
void RedrawViewAntennaIfOpen();
// Far-field results invalid: the valid flag, the trace list and the shown trace, then the
// Control Center's labels through the shell. The shell's own ClearFFResults (reached from
// MarkDescChanged) should call ClearFFResultState, which does not call back.
void ClearFFResults();
void ClearFFResultState();
void ClearNFResults();

// The undo step of the current command (CurMMCode).
void MMAddUndo(bool fullRestore, int32_t subCode, const QString& callerPath);
// Caption and kind of the undo step of a command; false when it records none.
bool MMUndoCaption(int32_t code, bool fullRestore, QString& caption, int32_t& kindCode);

// Choice dialogs of units (15), plot type (16) and ground type (12); ok when a choice was made.
void ChooseMMSetting(int32_t code, bool& ok);
// False (after telling the user) when the wires have more segments than an engine takes.
bool CheckSegmentLimit();
// Multiplies every physical length by old / new frequency.
void RescaleToFrequency(float newFreqMHz);
void SavePlotTypeSettings();
void RestorePlotTypeSettings();
void ApplyPlotTypeChange(bool replayed, bool& typeChanged, bool& waveChanged);

// Accepting the program's end with a defective description (message 290), which is then kept in
// a file of its own; result 1 unless the user goes back or nothing could keep it.
void AskQuitWithoutSave(int32_t& result);
