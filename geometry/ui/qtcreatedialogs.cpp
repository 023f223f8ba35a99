/*
 * Connects the creation tools' dialog port to the Qt forms. Calls made through the port land in a
 * QtCreateDialogs method, which passes its arguments by reference to a static function of the
 * matching form, so entries and the cancelled flag come straight back to the caller.
 * installCreationDialogs has to run before a tool asks the port for these dialogs.
 */
#include "geometry/ui/qtcreatedialogs.h"

#include "app/ui/frmwireloss.h"
#include "geometry/ui/frmcreatecatenary.h"
#include "geometry/ui/frmcreatehelix.h"
#include "geometry/ui/frmcreateloop.h"
#include "geometry/ui/frmcreatemeander.h"
#include "geometry/ui/frmcreatewiregrid.h"
#include "geometry/ui/frminsul.h"
#include "geometry/ui/frmmodifyloop.h"
#include "geometry/ui/frmtapersegs.h"

void QtCreateDialogs::ShowHelixDialog(HelixDialogValues& v, bool& cancelled) {
    frmCreateHelix::ShowHelixDialog(v, cancelled);
}

void QtCreateDialogs::ShowCatenaryDialog(CatenaryDialogValues& v, bool& cancelled) {
    frmCreateCatenary::ShowCatenaryDialog(v, cancelled);
}

void QtCreateDialogs::ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled) {
    frmCreateLoop::ShowCreateLoopDialog(v, cancelled);
}

void QtCreateDialogs::ShowModifyLoopDialog(const std::vector<int>& wires, double& factor,
                                           bool& cancelled) {
    frmModifyLoop::ShowModifyLoopDialog(wires, factor, cancelled);
}

void QtCreateDialogs::ShowMeanderDialog(MeanderDialogValues& v, bool& cancelled) {
    frmCreateMeander::ShowMeanderDialog(v, cancelled);
}

void QtCreateDialogs::CreateWireGrid(bool& cancelled, int32_t& newCount) {
    frmCreateWireGrid::CreateWireGrid(cancelled, newCount);
}

void QtCreateDialogs::ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& cancelled) {
    frmTaperSegs::ShowTaperDialog(wire, v, cancelled);
}

void QtCreateDialogs::ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness,
                                      bool& cancelled) {
    frmInsul::ShowInsulDialog(values, applyThickness, cancelled);
}

void QtCreateDialogs::ShowWireLossDialog(bool& ok, bool rowMode, int32_t wire,
                                         std::array<float, 2>& values) {
    // Row mode edits the loss values of one wire through wire and values. Otherwise the general
    // dialog opens and values stays untouched; the leading :: reaches the free function, which the
    // member of the same name would hide.
    if (rowMode) {
        ShowWireLossRowDialog(ok, wire, values);
    } else {
        ::ShowWireLossDialog(ok);
    }
}

void installCreationDialogs() {
    // Static because the port is handed this object's address, which must stay valid after the
    // function returns.
    static QtCreateDialogs dialogs;
    setCreateDialogPort(&dialogs);
}
