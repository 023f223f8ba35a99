#pragma once

#include "geometry/geomports.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Scale Wires dialog.
class frmScaleGeom : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmScaleGeom(QWidget* parent = nullptr);
    // Fills the form, shows it modally and returns the entries (first and last only when the
    // range is shown).
    static void ShowScaleDialog(bool showRange, bool& ok, bool& cancel, ScaleDialogValues& v,
                                QWidget* parent = nullptr);
    // The filling and reading around the modal run (tests drive the form in between).
    void fill(bool showRange, const ScaleDialogValues& v);
    void read(ScaleDialogValues& v) const;

protected:
    bool validateEntries() override;

private:
    void centreUpdate();
    void axisUpdate();

    bool m_showRange = true;
    std::array<QLabel*, 3> lblInput{};
    std::array<QLineEdit*, 3> txtInput{};
    std::array<QCheckBox*, 3> chkAxis{};
    std::array<QRadioButton*, 3> optScaleCtr{};
    QLabel* lblCtrWireNr = nullptr;
    QLineEdit* txtCtrWireNr = nullptr;
    std::array<QRadioButton*, 3> optCtrWireEnd{};
    std::array<QLabel*, 3> lblCtrCoord{};
    std::array<QLineEdit*, 3> txtCtrCoord{};
    QLabel* lblCtrCoordUnits = nullptr;
    QCheckBox* chkScaleDia = nullptr;
    QCheckBox* chkScaleAWG = nullptr;
    QCheckBox* chkScaleIns = nullptr;
    ScaleDialogValues m_values;
};
