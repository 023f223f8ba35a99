#pragma once

#include "common/vvariant.h"
#include "files/undo.h"

#include <QString>

#include <cstdint>

// What the dispatcher asks of the rest of the program. The defaults call the program's own
// checks, undo store and engine rules where they exist; the windows and dialogs that are not
// part of the core (plots, progress window, sweep and near-field dialogs, trace view, file
// dialogs) do nothing until their owners override them. Tests install a recording fake.
class DispatchServices {
public:
    virtual ~DispatchServices() = default;

    // Checks and the run.
    virtual void CheckDescBeforeRun(bool askDelete, bool& failed, bool planeWave,
                                    bool& tolerateSourceErrors);
    virtual void CheckBeforeRun(int32_t kind, bool& stop);
    // The sweep's frequency file; ok false when it is not usable.
    virtual void CheckFreqSweepFile(bool swr, bool storeRange, bool offerEdit, bool& ok) {
        (void)swr;
        (void)storeRange;
        (void)offerEdit;
        ok = true;
    }
    virtual void SetRunFieldType();
    virtual int32_t GetEngineRestrictions();
    virtual bool NoGroundWaveAllowed();
    // Runs the current engine (a frequency sweep when sweep); leaves CalcRunState and the
    // result validity as the run ended.
    virtual void RunCalculation(bool sweep) { (void)sweep; }
    virtual void UnloadProgressWindow() {}
    virtual void ApplyEngineRestrictions(int32_t mode);
    // True when the user declined the changes a ground change needs.
    virtual bool ConfirmEngineRestrictions(int32_t mode);
    virtual bool EngineIsNec4Kind();
    virtual bool EngineIsNec5Kind();
    virtual bool EngineIsOwn();

    // Undo.
    virtual void WriteUndoTmp(SnapshotTag& tag) { ::WriteUndoTmp(tag); }
    virtual void AddUndo(const QString& caption, bool renameTmp, int32_t kind, int32_t subCode,
                         const QString& callerPath) {
        ::AddUndo(caption, renameTmp, kind, subCode, callerPath);
    }

    // Wire operation op outside the Wires window (45 converts junction intersections).
    virtual void RunWireOp(int32_t op) { (void)op; }

    // Plots and the antenna view.
    virtual void Show2DPlot() {}
    virtual void Show3DPlot(bool alternative) { (void)alternative; }
    virtual void ShowSWRPlot() {}
    virtual void Redraw2DPlot() {}
    virtual void Redraw3DPlot() {}
    virtual void RedrawSWRPlot() {}
    virtual void RedrawViewAntenna() {}
    virtual bool ViewShowsPattern() { return false; }
    virtual void SetPlotCaptions(const QString& title) { (void)title; }
    // Brings a window forward: result text windows by kind, plots by role ("2", "3", "S", "V"),
    // edit windows by letter.
    virtual void BringResultWinForward(int32_t kind) { (void)kind; }
    virtual void BringPlotForward(const QString& role) { (void)role; }
    virtual void SetPlotButton(int32_t code) { (void)code; }

    // Dialogs that belong to other windows.
    virtual void ShowWireLossDialog(bool& ok) { ok = false; }
    virtual void ShowFrequencySweepDialog(bool swr, bool& ok, bool& cancelled, bool& toggled) {
        (void)swr;
        ok = false;
        cancelled = true;
        toggled = false;
    }
    virtual void EditNearFieldSetup(bool& cancelled) { cancelled = true; }
    virtual void ShowDescOptions(bool& cancelled, int32_t& changeWord, bool& fieldTypeChanged,
                                 bool& tableKindChanged) {
        cancelled = true;
        changeWord = 0;
        fieldTypeChanged = false;
        tableKindChanged = false;
    }
    virtual void ShowSDCInfo(bool backToWires) { (void)backToWires; }
    virtual void EditAntNotes() {}
    virtual void OpenFileInEditor(const QString& path) { (void)path; }
    virtual void ReportFreqSweep() {}
    virtual void WriteLastZFile() {}

    // Files: the open and save commands (with their dialogs and readers) of the file
    // subsystem. status 0 = done.
    virtual void OpenDescription(const VVariant& name, bool addMode, int32_t auxFlags,
                                 int32_t& status, bool& cancelled, bool& reportFailure) {
        (void)name;
        (void)addMode;
        (void)auxFlags;
        status = 0;
        cancelled = true;
        reportFailure = false;
    }
    virtual void SaveDescriptionAs(bool& cancelled, bool& failed) {
        cancelled = true;
        failed = false;
    }
    // Saves the last-description file; failed when it was not written.
    virtual void SaveLastDescription(bool& failed) { failed = true; }

    // Trace View.
    virtual void EnterTraceView(const QString& traceFile, bool automation, bool& failed,
                                int32_t& status) {
        (void)traceFile;
        (void)automation;
        failed = true;
        status = 0;
    }
    virtual void LeaveTraceView(bool& failed) { failed = true; }
    virtual void OpenTrace(const QString& traceFile, bool& failed) {
        (void)traceFile;
        failed = true;
    }
};

DispatchServices& dispatchServices();
// The caller keeps ownership; nullptr restores the default.
void setDispatchServices(DispatchServices* services);
