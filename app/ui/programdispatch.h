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
};
