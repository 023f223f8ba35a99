#pragma once

#include "geometry/createports.h"

// The creation tools' dialogs, the insulation dialog and the wire-loss dialog as Qt windows.
class QtCreateDialogs : public CreateDialogPort {
public:
    void ShowHelixDialog(HelixDialogValues& v, bool& cancelled) override;
    void ShowCatenaryDialog(CatenaryDialogValues& v, bool& cancelled) override;
    void ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled) override;
    void ShowModifyLoopDialog(const std::vector<int>& wires, double& factor,
                              bool& cancelled) override;
    void ShowMeanderDialog(MeanderDialogValues& v, bool& cancelled) override;
    void CreateWireGrid(bool& cancelled, int32_t& newCount) override;
    void ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& cancelled) override;
    void ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness,
                         bool& cancelled) override;
    void ShowWireLossDialog(bool& ok, bool rowMode, int32_t wire,
                            std::array<float, 2>& values) override;
};

// Installs the Qt dialogs behind the creation tools' dialog port.
void installCreationDialogs();
