#pragma once

#include "geometry/geomports.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

// The Reflect Wires in Coordinate Planes dialog: the wire range (when no rows are selected), the
// planes, the place of the new wires in the list and whether the items on the wires go along.
class frmReflectWires : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmReflectWires(QWidget* parent = nullptr);
    static void ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                                  ReflectDialogValues& v, QWidget* parent = nullptr);
    void fill(bool showRange, const ReflectDialogValues& v);
    void read(ReflectDialogValues& v) const { v = m_values; }

protected:
    bool validateEntries() override;

private:
    bool m_showRange = true;
    std::array<QLabel*, 3> lblInput{};
    std::array<QLineEdit*, 3> txtInput{};
    std::array<QCheckBox*, 3> chkPlane{};
    QCheckBox* chkCopySLT = nullptr;
    ReflectDialogValues m_values;
};
