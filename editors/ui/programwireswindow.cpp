/*
 * Carries the geometry tools' questions and commands to the Wires window on screen. Each method
 * looks the window up anew through shownWiresWindow, so no pointer is kept past its closing;
 * without a window it falls back to CoreWiresWindow, gives an empty answer or does nothing. Rows
 * passed in and out are item rows, while the grid model has levels() grid rows for each item,
 * hence the conversions between the two.
 */
#include "editors/ui/programwireswindow.h"

#include "editors/gridlayout.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"

#include <QItemSelection>
#include <QItemSelectionModel>

#include <algorithm>

frmMenus* shownWiresWindow() {
    EditorWindows* windows = editorWindows();
    return windows ? windows->window(QStringLiteral("G")) : nullptr;
}

bool ProgramWiresWindow::isOpen() {
    return shownWiresWindow() != nullptr;
}

int ProgramWiresWindow::currentRow() {
    frmMenus* w = shownWiresWindow();
    if (!w) {
        return CoreWiresWindow::currentRow();
    }
    const QModelIndex current = w->grid().currentIndex();
    // -1 cannot be mistaken for a row, as item rows count from 0; setCurrentRow ignores it.
    return current.isValid() ? w->model().itemRow(current.row()) : -1;
}

// Absolute columns, as the grid layout numbers the end cells.
int ProgramWiresWindow::currentColumn() {
    frmMenus* w = shownWiresWindow();
    if (!w) {
        return CoreWiresWindow::currentColumn();
    }
    const QModelIndex current = w->grid().currentIndex();
    return current.isValid() ? w->model().absColumn(current) : 0;
}

void ProgramWiresWindow::setCurrentRow(int row) {
    frmMenus* w = shownWiresWindow();
    // The bound is rowCount, not the itemCount of SelectRows, so the cursor may also go to a row
    // past the last item.
    if (!w || row < 0 || row >= w->editor().rowCount()) {
        return;
    }
    const QModelIndex current = w->grid().currentIndex();
    const int column = current.isValid() ? w->model().absColumn(current) : 1;
    QModelIndex target = w->model().indexOf(row, column);
    // When the kept column has no cell in this row, the cursor takes the first cell of the item's
    // top grid row: with two levels, row 3 starts at grid row 6.
    if (!target.isValid()) {
        target = w->model().index(row * w->model().levels(), 0);
    }
    w->grid().setCurrentIndex(target);
}

// Only whole rows count: a single selected cell is the cursor, not a row choice.
std::vector<int> ProgramWiresWindow::selectedRows() {
    frmMenus* w = shownWiresWindow();
    if (!w || !w->grid().selectionModel()) {
        return {};
    }
    if (w->pblnGroupModify()) {
        return w->selectedRows();  // the group, in the order it was chosen
    }
    std::vector<int> rows;
    const int items = w->editor().itemCount();
    for (const QModelIndex& index : w->grid().selectionModel()->selectedRows()) {
        const int row = w->model().itemRow(index.row());
        if (row < items) {
            rows.push_back(row);
        }
    }
    // An item of several levels comes once per grid row: with two levels, grid rows 4 and 5 both
    // give row 2. unique drops only neighbours, so the sort must come first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool ProgramWiresWindow::groupModify() {
    frmMenus* w = shownWiresWindow();
    return w && w->pblnGroupModify();
}

void ProgramWiresWindow::SelectRows(const std::vector<int>& rows) {
    frmMenus* w = shownWiresWindow();
    if (!w || !w->grid().selectionModel()) {
        return;
    }
    const ItemGridModel& model = w->model();
    const int last = model.columnCount() - 1;
    QItemSelection selection;
    for (const int row : rows) {
        if (row < 0 || row >= w->editor().itemCount()) {
            continue;
        }
        const int top = row * model.levels();
        // The range spans all levels and columns, since selectedRows counts only fully selected
        // grid rows.
        selection.select(model.index(top, 0), model.index(top + model.levels() - 1, last));
    }
    // Replaces the old selection, so a list without a valid row leaves nothing selected.
    w->grid().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ProgramWiresWindow::clearSelection() {
    if (frmMenus* w = shownWiresWindow()) {
        w->grid().clearSelection();
    }
}

int ProgramWiresWindow::ColumnWireEnd(int column) {
    frmMenus* w = shownWiresWindow();
    // The leading :: is needed because the method hides the free function of the same name.
    return w ? ::ColumnWireEnd(w->editor().layout(), column) : 0;
}

void ProgramWiresWindow::refreshRowEnds(const std::vector<int>& rows) {
    frmMenus* w = shownWiresWindow();
    if (w && std::find(rows.begin(), rows.end(), currentRow()) != rows.end()) {
        w->RefreshListWindow(false);
    }
}

// UpdateGrid of the core ends here too.
void ProgramWiresWindow::ChangeComplete(const GeomChange& change) {
    // The core handles the change before the window refreshes.
    CoreWiresWindow::ChangeComplete(change);
    if (frmMenus* w = shownWiresWindow()) {
        w->RefreshListWindow(false);
    }
}

void ProgramWiresWindow::RefreshColumnUnits(bool refresh) {
    (void)refresh;
    // Refreshes whatever the argument says.
    if (frmMenus* w = shownWiresWindow()) {
        w->RefreshListWindow(true);
    }
}

// The End menu's commands arrive here as the cell shortcuts they stand for.
void ProgramWiresWindow::EnterShortcutValues(int column, const VVariant& v1, const VVariant& v2,
                                             int mode, bool& flag) {
    frmMenus* w = shownWiresWindow();
    if (!w) {
        CoreWiresWindow::EnterShortcutValues(column, v1, v2, mode, flag);
        return;
    }
    w->EnterShortcutValues(column, v1, v2, mode, flag);
}
