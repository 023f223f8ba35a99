#pragma once

#include "geometry/geomports.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

// The Move Wires XYZ dialog, which also serves Copy Wires: the wire range (when no rows are
// selected), the X, Y and Z offsets and, for a copy, the place in the list and whether the items
// on the wires are copied with them.
class frmMoveWiresXYZ : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmMoveWiresXYZ(QWidget* parent = nullptr);
    static void ShowMoveWiresDialog(bool showRange, bool copy, bool& ok, bool& cancel,
                                    MoveDialogValues& v, QWidget* parent = nullptr);
    void fill(bool showRange, bool copy, const MoveDialogValues& v);
    void read(MoveDialogValues& v) const { v = m_values; }

protected:
    bool validateEntries() override;

private:
    bool m_showRange = true;
    bool m_copy = false;
    std::array<QLabel*, 6> lblInput{};
    std::array<QLineEdit*, 6> txtInput{};
    std::array<QLabel*, 3> lblUnits{};
    QCheckBox* chkCopySLT = nullptr;
    MoveDialogValues m_values;
};
