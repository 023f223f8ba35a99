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
    // Item rows and absolute columns, as the grid position is restored by them.
    row = qMax(0, w->firstShownRow());
    const QModelIndex current = w->grid().currentIndex();
    if (current.isValid()) {
        column = qMax(0, w->model().absColumn(current));
        bookmark = w->model().itemRow(current.row());
    }
}
