#pragma once

#include "common/vvariant.h"
#include "files/undo.h"

#include <QString>

#include <cstdint>

// What the dispatcher asks of the rest of the program: checks, undo store and engine rules
// (AppDispatchServices), and the windows and dialogs (ProgramDispatchServices, installed at
// start). Tests install a recording fake.
class DispatchServices {
public:
    virtual ~DispatchServices() = default;

    // Checks and the run.
    virtual void CheckDescBeforeRun(bool askDelete, bool& failed, bool planeWave,
                                    bool& tolerateSourceErrors) = 0;
    virtual void CheckBeforeRun(int32_t kind, bool& stop) = 0;
    // The sweep's frequency file; ok false when it is not usable.
    virtual void CheckFreqSweepFile(bool swr, bool storeRange, bool offerEdit, bool& ok) = 0;
    virtual void SetRunFieldType() = 0;
    virtual int32_t GetEngineRestrictions() = 0;
    virtual bool NoGroundWaveAllowed() = 0;
    // Runs the current engine (a frequency sweep when sweep); leaves CalcRunState and the
    // result validity as the run ended.
    virtual void RunCalculation(bool sweep) = 0;
    virtual void UnloadProgressWindow() = 0;
    virtual void ApplyEngineRestrictions(int32_t mode) = 0;
    // True when the user declined the changes a ground change needs.
    virtual bool ConfirmEngineRestrictions(int32_t mode) = 0;
    virtual bool EngineIsNec4Kind() = 0;
    virtual bool EngineIsNec5Kind() = 0;
    virtual bool EngineIsOwn() = 0;

    // Undo.
    virtual void WriteUndoTmp(SnapshotTag& tag) = 0;
    virtual void AddUndo(const QString& caption, bool renameTmp, int32_t kind, int32_t subCode,
                         const QString& callerPath) = 0;

    // Wire operation op outside the Wires window (45 converts junction intersections).
    virtual void RunWireOp(int32_t op) = 0;

    // Plots and the antenna view.
    virtual void Show2DPlot() = 0;
    virtual void Show3DPlot(bool alternative) = 0;
    virtual void ShowSWRPlot() = 0;
    virtual void Redraw2DPlot() = 0;
    virtual void Redraw3DPlot() = 0;
    virtual void RedrawSWRPlot() = 0;
    virtual void RedrawViewAntenna() = 0;
    virtual bool ViewShowsPattern() = 0;
    virtual void SetPlotCaptions(const QString& title) = 0;
    // Brings a window forward: result text windows by kind, plots by role ("2", "3", "S", "V"),
    // edit windows by letter.
    virtual void BringResultWinForward(int32_t kind) = 0;
    virtual void BringPlotForward(const QString& role) = 0;
    virtual void SetPlotButton(int32_t code) = 0;

    // Dialogs that belong to other windows.
    virtual void ShowWireLossDialog(bool& ok) = 0;
    virtual void ShowFrequencySweepDialog(bool swr, bool& ok, bool& cancelled, bool& toggled) = 0;
    virtual void EditNearFieldSetup(bool& cancelled) = 0;
    virtual void ShowDescOptions(bool& cancelled, int32_t& changeWord, bool& fieldTypeChanged,
                                 bool& tableKindChanged) = 0;
    virtual void ShowSDCInfo(bool backToWires) = 0;
    virtual void EditAntNotes() = 0;
    virtual void OpenFileInEditor(const QString& path) = 0;
    virtual void ReportFreqSweep() = 0;
    virtual void WriteLastZFile() = 0;

    // Files: the open and save commands (with their dialogs and readers) of the file
    // subsystem. status 0 = done.
    virtual void OpenDescription(const VVariant& name, bool addMode, int32_t auxFlags,
                                 int32_t& status, bool& cancelled, bool& reportFailure) = 0;
    virtual void SaveDescriptionAs(bool& cancelled, bool& failed) = 0;
    // Saves the last-description file; failed when it was not written. Before Trace View the
    // description must not be left unsaved: a read-only file is made writable or nothing is done.
    virtual void SaveLastDescription(bool& failed, bool beforeTraceView) = 0;

    // Trace View.
    virtual void EnterTraceView(const QString& traceFile, bool automation, bool& failed,
                                int32_t& status) = 0;
    virtual void LeaveTraceView(bool& failed) = 0;
    virtual void OpenTrace(const QString& traceFile, bool& failed) = 0;
};

DispatchServices& dispatchServices();
// The caller keeps ownership; nullptr restores the unset services, whose checks and engine rules
// are the program's own and whose windows log that none is installed.
void setDispatchServices(DispatchServices* services);
