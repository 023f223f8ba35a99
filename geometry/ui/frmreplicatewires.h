#pragma once

#include "geometry/geomports.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The Make Multiple Copies dialog, which also serves Make Cylindrical Structure (copies only,
// without the offsets and rotations): the wire range (when no rows are selected), the number of
// copies, each copy's offset and rotation from the previous one, the place of the new wires in
// the list and whether the items on the wires are copied along.
class frmReplicateWires : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmReplicateWires(QWidget* parent = nullptr);
    static void ShowReplicateDialog(bool showRange, bool& edited, bool& cancel, bool cylindrical,
                                    ReplicateDialogValues& v, QWidget* parent = nullptr);
    void fill(bool showRange, bool cylindrical, const ReplicateDialogValues& v);
    void read(ReplicateDialogValues& v) const { v = m_values; }

protected:
    bool validateEntries() override;

private:
    bool m_showRange = true;
    bool m_cylindrical = false;
    std::array<QLabel*, 10> lblInput{};
    std::array<QLineEdit*, 10> txtInput{};
    std::array<QLabel*, 3> lblUnits{};
    QGroupBox* fraCopyPos = nullptr;
    QCheckBox* chkCopySLT = nullptr;
    ReplicateDialogValues m_values;
};
