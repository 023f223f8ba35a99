#pragma once

#include "model/description.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class CalcProgress;

// The run driver: one engine run of the current description, from the checks that need no
// engine to the started engine process, and back from the ended engine into the result tables.

// Run state the driver shares with the progress window, the dispatcher and the sweep.
struct RunDriverState {
    bool StopAtEngineCall = false;  // write the engine input, then end the program
    bool ExtSweepBar = false;       // line 1 of the progress window shows an external sweep
    bool SDCInUse = false;
    bool OutOfCore = false;  // the engine keeps part of its matrix on disk
    float RunStartTime = 0;  // seconds since midnight
    float ExtRunStartTime = 0;
    // Lines of the data channel (MEMINFO1 block); CalcDataLinesSet false stands for Nothing.
    bool CalcDataLinesSet = false;
    QStringList CalcDataLines;
    bool EngineOutputOffered = false;
    bool EngineRunning = false;
    int32_t RunPhase = 0;   // 0 single run, 1 first sweep step, 2 later step, 3 sweep finished
    int32_t CurMMCode = 0;  // command the dispatcher is carrying out
    // The last run or sweep ended by a cancel, left by its progress window.
    bool LastRunCancelled = false;
    // Left by ReturnFromQXCalc for the dispatcher.
    float LastRunSeconds = 0;
    int32_t LastRunChangeLevel = 0;
    int32_t MaxNFSteps = 100000;
    // What the own engine said of why it stopped (its message file), for the user's message.
    QString EngineMessage;
    // The listing a NEC program was started to write, claimed for it; recorded when it is read.
    QString ClaimedListing;
};
RunDriverState& runDriverState();
void resetRunDriverState();

// What the driver needs of parts of the program that install themselves later: the geometry
// check, the stepped-diameter correction, the sweep stepping, the source power and the text
// window.
class RunDriverPort {
public:
    virtual ~RunDriverPort() = default;
    // mode 1 own engines, 3 external, 0 external during a sweep.
    virtual void RunGeomCheckForList(int32_t mode, bool& problems, bool& warningsOnly,
                                     bool& junctions) = 0;
    virtual void ApplySteppedDiaCorrection(bool& sdcInUse) = 0;
    virtual void BeginSweep() = 0;
    virtual void SetSweepStepFrequency() = 0;
    virtual void FinishSweepStep() = 0;
    // Total power of the sources from the source results (watts).
    virtual double ComputeTotalSourcePower() = 0;
    virtual void OpenFileInEditor(const QString& path) = 0;
};

// The driver's services that need no window: the geometry check of the check list, the
// stepped-diameter correction, the sweep steps (calc/sweep.h) and the source data's power routine
// (the plane wave's reference power with plane-wave excitation). Without a text window the
// engine's output is not shown, and the user is told so. The port in use until the program
// installs its own, and the base of the program's.
class CoreRunDriver : public RunDriverPort {
public:
    void RunGeomCheckForList(int32_t mode, bool& problems, bool& warningsOnly,
                             bool& junctions) override;
    void ApplySteppedDiaCorrection(bool& sdcInUse) override;
    void BeginSweep() override;
    void SetSweepStepFrequency() override;
    void FinishSweepStep() override;
    double ComputeTotalSourcePower() override;
    void OpenFileInEditor(const QString& path) override;
};
RunDriverPort& runDriverPort();
// Installs a port; the caller keeps ownership. nullptr restores the default one.
void setRunDriverPort(RunDriverPort* port);

// The field the run computes (PatternRequest) from the command and the sweep options.
void SetRunFieldType();
// No source, or every source amplitude 0.
bool AllSourcesZero();
// Placement ends on virtual segments get the engine's segment numbers beyond the real ones.
void MapVirtualSegPlacements();
// The near-field set-up into the live run settings.
void CopyNFSpecToSettings();

// Prepares and starts one run through the window; the outcome is in DataStatus and in the
// window's engine handle. reentry 0 first run of the window, 1 a later sweep step.
void StartRun(CalcProgress& window, int32_t reentry, bool sweepOrOpt);
// Writes the own engine's input and starts it through the window.
void RunQXCalc(CalcProgress& window, const QString& exePath, int32_t reentry);
// After the engine has ended: reads and judges its results.
void ReturnFromQXCalc(CalcProgress& window, bool channelFailed, int32_t sweepStep, bool cancelled);
// A run that ends without its results read (the session's end) settles the listing's claim as a
// run read to its end does.
void SettleClaimedListing();

// Logs and shows an engine error.
void ShowQXCalcError(int32_t engineCode, const QString& message, int32_t stopNr, bool reserved,
                     int32_t errorNr);
// Offers to open the engine's printed output when it exists.
void OfferEngineOutputFile(CalcProgress* window, const QString& text);

// The stamp written into a NEC deck and found again in the engine's listing.
QString MakeRunStamp();

// Seconds since midnight, with fractions.
float SecondsSinceMidnight();
// The run copy of the description that the steps of a sweep share.
struct RunCopyState {
    Description desc;
    int lossFirstRow = 0;
};
RunCopyState saveRunCopy();
void restoreRunCopy(RunCopyState saved);

// The run id of own-engine runs; tests install a fixed one (nullptr restores the random one).
void setRunIdSource(int32_t (*source)());
