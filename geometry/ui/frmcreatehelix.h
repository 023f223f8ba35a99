/*
 * Declares the dialog that gathers the inputs of a helix in one HelixDialogValues, m_v. Callers go
 * through the static ShowHelixDialog(), which takes references for the values and the cancelled
 * flag, or create the form and read values() themselves. Entry checks and the keeping of values
 * hook into GeomDialogBase through two overrides.
 */
#pragma once

#include "geometry/createports.h"
#include "geometry/helix.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Create Helix dialog.
class frmCreateHelix : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmCreateHelix(QWidget* parent = nullptr);
    static void ShowHelixDialog(HelixDialogValues& v, bool& cancelled, QWidget* parent = nullptr);
    // Fills the form from HelixVals (or the defaults).
    void fill();
    // This refers to a member of the dialog, so copy what is needed before the dialog is
    // destroyed.
    const HelixDialogValues& values() const { return m_v; }
    int32_t wireCount() const { return m_v.wireCount; }

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    HelixCheck runCheck();
    void updateWireCount();
    void enableTSL();
    void spiralClicked();

    HelixDialogValues m_v;
    std::array<double, 3> m_tsl{-1, -1, -1};
    bool m_checking = false;
    std::array<QRadioButton*, 2> optSense{};
    QLineEdit* txtWireDiaGa = nullptr;
    QLabel* lblWireUnits = nullptr;
    QLineEdit* txtSegsPerTurn = nullptr;
    std::array<QLineEdit*, 2> txtHelixDia{};
    QLabel* lblEnd2 = nullptr;
    QLabel* lblHelixDiaUnits2 = nullptr;
    QCheckBox* chkSpiral = nullptr;
    std::array<QCheckBox*, 3> chkTSL{};
    std::array<QLineEdit*, 3> txtTSL{};
    QCheckBox* chkExtendEnds = nullptr;
    std::array<QRadioButton*, 3> optCoord{};
    std::array<QLineEdit*, 3> txtPos{};
    std::array<QRadioButton*, 2> optOrientationSign{};
    std::array<QRadioButton*, 3> optOrientationDir{};
    QLabel* lblNrNewWires = nullptr;
};
