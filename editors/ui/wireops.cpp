#include "editors/ui/wireops.h"

#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/programwireswindow.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "geometry/wireendedits.h"

#include <QString>

namespace {

bool onChosenWires(int32_t op) {
    return (op >= 19 && op <= 29) || op == 31;
}

void writeSnapshot(int32_t op) {
    SnapshotTag tag{4, 'G', 0, op, 0, 0};
    WriteUndoTmp(tag);
}

}  // namespace

bool RunWireOp(int32_t op, bool flag, bool fixOnly, bool fromList) {
    const bool creation = op >= structcode::Radials && op <= structcode::Catenary;
    if (!creation && !onChosenWires(op) && op != 18 && op != 30) {
        return false;
    }
    frmMenus* win = shownWiresWindow();
    if (onChosenWires(op)) {
        // These work on the Wires window's rows: the window comes up first.
        if (!win && editorWindows()) {
            editorWindows()->show(QStringLiteral("G"), WiresGridPos{});
            win = shownWiresWindow();
        }
        if (!win) {
            return false;
        }
        win->ItemChange(op);
        return true;
    }
    if (win && creation) {
        win->ItemChange(op);
        return true;
    }
    // The change's undo step is made from this snapshot.
    writeSnapshot(op);
    bool cancel = false;
    if (op == 30) {
        RunImportWires(flag, cancel);
    } else if (op == 18) {
        bool nothingChanged = true;
        RunAutoSeg(flag, fixOnly, fromList, nothingChanged, QStringLiteral("RunWireOp"));
    } else {
        RunCreateStructure(op, cancel);
    }
    return true;
}

void RunWireOp(const VAAddWire& add) {
    // The change updates an open Wires window's grid itself; the snapshot is wanted either way.
    writeSnapshot(34);
    ApplyVAWireEdit(add);
}

void RunWireOp(const VAMoveEnd& move) {
    writeSnapshot(34);
    ApplyVAWireEdit(move);
}

void RunWireDelete(std::vector<int>& wires) {
    // An open Wires window takes the deletion on its rows, with its own undo step.
    if (!shownWiresWindow()) {
        writeSnapshot(34);
    }
    ApplyVAWireDelete(wires);
}
