/*
 * Reads the live grid at each call and keeps no state, so with the window closed the position is
 * all zeros.
 */
#include "editors/ui/programwiresquery.h"

#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "editors/ui/programwireswindow.h"

#include <QtGlobal>

bool ProgramWiresWindowQuery::wiresWindowShown() {
    return shownWiresWindow() != nullptr;
}

void ProgramWiresWindowQuery::GetGridPosition(int32_t& row, int32_t& column, int32_t& bookmark,
                                              bool& flag) {
    row = column = bookmark = 0;
    flag = false;
    frmMenus* w = shownWiresWindow();
    if (!w) {
        return;
    }
    // Item rows and absolute columns, as the grid position is restored by them.
    row = qMax(0, w->firstShownRow());
    const QModelIndex current = w->grid().currentIndex();
    // With no current cell, column and bookmark stay 0, the same as for the first item row; flag
    // is false on every path.
    if (current.isValid()) {
        column = qMax(0, w->model().absColumn(current));
        bookmark = w->model().itemRow(current.row());
    }
}
