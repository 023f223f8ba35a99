/*
 * Acts on the wires grid for callers that hold no window: each call looks up the shown window
 * afresh and, without one, does nothing or answers false.
 */
#include "editors/ui/programwirecells.h"

#include "editors/ui/frmmenus.h"
#include "editors/ui/programwireswindow.h"

namespace {

// The zero-based item row under the grid's cursor; -1 when none.
int currentItemRow(frmMenus& win) {
    const QModelIndex cur = win.grid().currentIndex();
    // A two-line record spans two view rows, so view rows 4 and 5 both give item row 2.
    return cur.isValid() ? win.model().itemRow(cur.row()) : -1;
}

}  // namespace

bool ProgramWireCells::isAddRow() {
    frmMenus* win = shownWiresWindow();
    // With 5 items, rows 0 to 4 hold them and row 5 counts as the add row.
    return win && currentItemRow(*win) >= win->editor().itemCount();
}

void ProgramWireCells::SetGridCellValue(int column, float value) {
    frmMenus* win = shownWiresWindow();
    if (win) {
        WriteWireCell(currentItemRow(*win), column, value);
    }
}

void ProgramWireCells::ReBindGrid(bool keepPosition) {
    (void)keepPosition;
    refreshGrid();
}

void ProgramWireCells::refreshGrid() {
    if (frmMenus* win = shownWiresWindow()) {
        win->RefreshListWindow(false);
    }
}
