#pragma once

#include "geometry/createports.h"

// The insulation and wire-loss cell commands' view of the Wires window: its current row, its
// add-new row and its refresh. Without an open Wires window no row is current.
class ProgramWireCells : public WireCellPort {
public:
    bool isAddRow() override;
    void SetGridCellValue(int column, float value) override;
    void ReBindGrid(bool keepPosition) override;
    void refreshGrid() override;
};
