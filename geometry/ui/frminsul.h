#pragma once

#include "geometry/insulation.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>
#include <limits>

class QLabel;
class QLineEdit;
class QRadioButton;

// The Wire Insulation Characteristics dialog: three common insulators, None, or one of three
// custom sets that are remembered with the row chosen.
class frmInsul : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmInsul(QWidget* parent = nullptr);
    // values: dielectric constant, thickness (metres), loss tangent; in: the current wire's (NaN
    // without one), out: those of the chosen row. applyThickness for None and the custom sets.
    // OK while no row is chosen (the wire's values are none of the rows) changes nothing.
    static void ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness, bool& cancelled,
                                QWidget* parent = nullptr);
    // Builds the rows from InsulVals (or the defaults) and chooses the row that gives the wire's
    // values, the remembered one without a wire.
    void fill(const std::array<float, 3>& wire = kNoWire);
    static constexpr std::array<float, 3> kNoWire{std::numeric_limits<float>::quiet_NaN(),
                                                  std::numeric_limits<float>::quiet_NaN(),
                                                  std::numeric_limits<float>::quiet_NaN()};
    const InsulChoices& choices() const { return m_c; }

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    InsulChoices m_c;
    bool m_noRowChosen = false;
    std::array<QRadioButton*, 7> optChoice{};
    std::array<QLabel*, 4> lblEps{};
    std::array<QLabel*, 4> lblLT{};
    QLabel* lblThk3 = nullptr;
    std::array<QLineEdit*, 3> txtEps{};
    std::array<QLineEdit*, 3> txtThk{};
    std::array<QLineEdit*, 3> txtLT{};
};
