#include "editors/ui/programwirecells.h"

#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"

namespace {

frmMenus* wiresWin() {
    EditorWindows* w = editorWindows();
    return w ? w->window(QStringLiteral("G")) : nullptr;
}

// The zero-based item row under the grid's cursor; -1 when none.
int currentItemRow(frmMenus& win) {
    const QModelIndex cur = win.grid().currentIndex();
    return cur.isValid() ? win.model().itemRow(cur.row()) : -1;
}

}  // namespace

bool ProgramWireCells::isAddRow() {
    frmMenus* win = wiresWin();
    return win && currentItemRow(*win) >= win->editor().itemCount();
}

void ProgramWireCells::SetGridCellValue(int column, float value) {
    frmMenus* win = wiresWin();
    if (win) {
        WriteWireCell(currentItemRow(*win), column, value);
    }
}

void ProgramWireCells::ReBindGrid(bool keepPosition) {
    (void)keepPosition;
    refreshGrid();
}

void ProgramWireCells::refreshGrid() {
    if (frmMenus* win = wiresWin()) {
        win->RefreshListWindow(false);
    }
}
