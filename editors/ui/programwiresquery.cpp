#include "editors/ui/programwiresquery.h"

#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"

#include <QtGlobal>

namespace {

frmMenus* wiresWindow() {
    EditorWindows* windows = editorWindows();
    if (!windows || !windows->isShown(QStringLiteral("G"))) {
        return nullptr;
    }
    return windows->window(QStringLiteral("G"));
}

}  // namespace

bool ProgramWiresWindowQuery::wiresWindowShown() {
    return wiresWindow() != nullptr;
}

void ProgramWiresWindowQuery::GetGridPosition(int32_t& row, int32_t& column, int32_t& bookmark,
                                              bool& flag) {
    row = column = bookmark = 0;
    flag = false;
    frmMenus* w = wiresWindow();
    if (!w) {
        return;
    }
    ItemGridView& grid = w->grid();
    row = qMax(0, grid.rowAt(0));
    const QModelIndex current = grid.currentIndex();
    if (current.isValid()) {
        column = current.column();
        bookmark = current.row();
    }
}
