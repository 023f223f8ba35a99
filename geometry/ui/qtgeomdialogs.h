#pragma once

#include "geometry/geomports.h"

// The geometry tools' dialogs as Qt windows.
class QtGeomDialogs : public GeomDialogPort {
public:
    void ShowScaleDialog(bool showRange, bool& ok, bool& cancel, ScaleDialogValues& v) override;
    void ShowRotateDialog(bool showRange, bool& ok, bool& cancel, RotateDialogValues& v) override;
    void ShowMoveWiresDialog(bool showRange, bool copy, bool& ok, bool& cancel,
                             MoveDialogValues& v) override;
    void ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                           ReflectDialogValues& v) override;
    void ShowReplicateDialog(bool showRange, bool& edited, bool& cancel, bool cylindrical,
                             ReplicateDialogValues& v) override;
};

// Installs the Qt dialogs behind the geometry tools' dialog port.
void installGeometryDialogs();
