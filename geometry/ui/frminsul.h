#pragma once

#include "geometry/insulation.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

// The Wire Insulation Characteristics dialog: three common insulators, None, or one of three
// custom sets that are remembered with the row chosen.
class frmInsul : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmInsul(QWidget* parent = nullptr);
    // values: dielectric constant, thickness (metres), loss tangent of the chosen row;
    // applyThickness for None and the custom sets.
    static void ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness, bool& cancelled,
                                QWidget* parent = nullptr);
    // Builds the rows from InsulVals (or the defaults).
    void fill();
    const InsulChoices& choices() const { return m_c; }

protected:
    bool validateEntries() override;

private:
    InsulChoices m_c;
    std::array<QRadioButton*, 7> optChoice{};
    std::array<QLabel*, 4> lblEps{};
    std::array<QLabel*, 4> lblLT{};
    QLabel* lblThk3 = nullptr;
    std::array<QLineEdit*, 3> txtEps{};
    std::array<QLineEdit*, 3> txtThk{};
    std::array<QLineEdit*, 3> txtLT{};
};
