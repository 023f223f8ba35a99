/*
 * Connects the geometry tools' dialog port to the Qt forms for scaling, rotating, moving,
 * reflecting and replicating wires. The methods keep no state: they hand the caller's references
 * on to the form, so flags and values return without copying here. installGeometryDialogs has to
 * run before a tool asks the port for these dialogs.
 */
#include "geometry/ui/qtgeomdialogs.h"

#include "geometry/ui/frmmovewiresxyz.h"
#include "geometry/ui/frmreflectwires.h"
#include "geometry/ui/frmreplicatewires.h"
#include "geometry/ui/frmrotatewires.h"
#include "geometry/ui/frmscalegeom.h"

void QtGeomDialogs::ShowScaleDialog(bool showRange, bool& ok, bool& cancel, ScaleDialogValues& v) {
    frmScaleGeom::ShowScaleDialog(showRange, ok, cancel, v);
}

void QtGeomDialogs::ShowRotateDialog(bool showRange, bool& ok, bool& cancel,
                                     RotateDialogValues& v) {
    frmRotateWires::ShowRotateDialog(showRange, ok, cancel, v);
}

void QtGeomDialogs::ShowMoveWiresDialog(bool showRange, bool copy, bool& ok, bool& cancel,
                                        MoveDialogValues& v) {
    frmMoveWiresXYZ::ShowMoveWiresDialog(showRange, copy, ok, cancel, v);
}

void QtGeomDialogs::ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                                      ReflectDialogValues& v) {
    frmReflectWires::ShowReflectDialog(showRange, edited, cancel, v);
}

void QtGeomDialogs::ShowReplicateDialog(bool showRange, bool& edited, bool& cancel,
                                        bool cylindrical, ReplicateDialogValues& v) {
    frmReplicateWires::ShowReplicateDialog(showRange, edited, cancel, cylindrical, v);
}

void installGeometryDialogs() {
    // The port gets a pointer to this object, so it must outlive the call.
    static QtGeomDialogs dialogs;
    setGeomDialogPort(&dialogs);
}
