#pragma once

#include "app/rundispatcher.h"

// The dispatcher services that need the program's windows: the calculation through the modal
// progress window, and the wire operation offered after a run found wires crossing at segment
// junctions.
class ProgramDispatchServices : public AppDispatchServices {
public:
    void RunCalculation(bool sweep) override;
    void UnloadProgressWindow() override;
    void RunWireOp(int32_t op) override;
    // The results' windows: the report windows, the near-field set-up, the text viewer and the
    // Control Center's plot button.
    void BringResultWinForward(int32_t kind) override;
    void EditNearFieldSetup(bool& cancelled) override;
    void OpenFileInEditor(const QString& path) override;
    void ReportFreqSweep() override;
    void SetPlotButton(int32_t code) override;
    // The plot windows.
    void Show2DPlot() override;
    void Show3DPlot(bool alternative) override;
    void ShowSWRPlot() override;
    void Redraw2DPlot() override;
    void Redraw3DPlot() override;
    void RedrawSWRPlot() override;
    void RedrawViewAntenna() override;
    bool ViewShowsPattern() override;
    void SetPlotCaptions(const QString& title) override;
    void BringPlotForward(const QString& role) override;
    // Dialogs of other windows and the file commands; those whose window is not built yet say so.
    void ShowWireLossDialog(bool& ok) override;
    void ShowFrequencySweepDialog(bool swr, bool& ok, bool& cancelled, bool& toggled) override;
    void ShowDescOptions(bool& cancelled, int32_t& changeWord, bool& fieldTypeChanged,
                         bool& tableKindChanged) override;
    void ShowSDCInfo(bool backToWires) override;
    void EditAntNotes() override;
    void OpenDescription(const VVariant& name, bool addMode, int32_t auxFlags, int32_t& status,
                         bool& cancelled, bool& reportFailure) override;
    void SaveDescriptionAs(bool& cancelled, bool& failed) override;
    void EnterTraceView(const QString& traceFile, bool automation, bool& failed,
                        int32_t& status) override;
    void LeaveTraceView(bool& failed) override;
    void OpenTrace(const QString& traceFile, bool& failed) override;
};
