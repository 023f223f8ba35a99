#pragma once

#include "geometry/geomports.h"

class frmMenus;

// The Wires window in its wire role when it is shown, else nullptr.
frmMenus* shownWiresWindow();

// What the geometry tools ask of the program's Wires window: its current cell, its selected rows
// and its refresh after a change. While the window is closed it answers as the core does.
class ProgramWiresWindow : public CoreWiresWindow {
public:
    bool isOpen() override;
    int currentRow() override;
    int currentColumn() override;
    void setCurrentRow(int row) override;
    std::vector<int> selectedRows() override;
    bool groupModify() override;
    void SelectRows(const std::vector<int>& rows) override;
    void clearSelection() override;
    int ColumnWireEnd(int column) override;
    void refreshRowEnds(const std::vector<int>& rows) override;
    void ChangeComplete(const GeomChange& change) override;
    void RefreshColumnUnits(bool refresh) override;
    void EnterShortcutValues(int column, const VVariant& v1, const VVariant& v2, int mode,
                             bool& flag) override;
};
