#include "geometry/ui/qtcreatedialogs.h"

#include "geometry/ui/frmcreatehelix.h"
#include "geometry/ui/frmcreateloop.h"

void QtCreateDialogs::ShowHelixDialog(HelixDialogValues& v, bool& cancelled) {
    frmCreateHelix::ShowHelixDialog(v, cancelled);
}

void QtCreateDialogs::ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled) {
    frmCreateLoop::ShowCreateLoopDialog(v, cancelled);
}

void installCreationDialogs() {
    static QtCreateDialogs dialogs;
    setCreateDialogPort(&dialogs);
}
