#pragma once

#include "geometry/ui/geomdialogbase.h"
#include "geometry/wiregrid.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Create Wire Grid dialog: three corners, the spacing and wire diameter of each side, the
// edge wires and the box options, with the count of new wires while the user types. Accepted, it
// builds the wires itself.
class frmCreateWireGrid : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmCreateWireGrid(QWidget* parent = nullptr);
    static void CreateWireGrid(bool& cancelled, int32_t& newCount, QWidget* parent = nullptr);
    // Fills the form from GridVals (or the defaults) and runs the first refresh.
    void fill();
    int32_t newCount() const { return m_newCount; }
    int32_t errorCode() const { return m_errorCode; }

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    void RequestGridRefresh();
    void RefreshGridDialog();
    void arrangeBox();
    void ValidateGridEntries();
    void ReadGridSpacings(bool& spacingFailed);
    void ReadGridDiameters(bool& diaFailed);
    void rewriteSpacing(int side);
    void rewriteDiameter(int side);
    QString diameterText(float metres) const;
    int sidesInUse() const { return m_s.box ? 3 : 2; }
    std::array<float, 3> sideLengths() const;
    void ShowGridEntryError();

    GridDialogState m_s;
    GridSpec m_g;
    std::array<bool, 3> m_spacingValid{};
    int32_t m_errorCode = 0;
    int32_t m_count = 0;
    int32_t m_newCount = 0;
    int32_t m_limit = 0;
    float m_defaultSpacing = 0;
    bool m_updating = false;

    std::array<QLineEdit*, 3> txtX{};
    std::array<QLineEdit*, 3> txtY{};
    std::array<QLineEdit*, 3> txtZ{};
    std::array<QCheckBox*, 4> chkInclEdgeWires{};
    QCheckBox* chkCreateBox = nullptr;
    QCheckBox* chkDefaultSp = nullptr;
    QCheckBox* chkDefaultDia = nullptr;
    std::array<QLabel*, 3> lblSpacing{};
    std::array<QLineEdit*, 3> txtSpacing{};
    std::array<QRadioButton*, 3> optSpacingUnits{};
    std::array<QLabel*, 3> lblDia{};
    std::array<QLineEdit*, 3> txtDia{};
    std::array<QRadioButton*, 2> optDiaUnits{};
    QGroupBox* fraBox = nullptr;
    QLineEdit* txtDepth = nullptr;
    std::array<QRadioButton*, 2> optSecPlaneLoc{};
    QLabel* lblNrWires = nullptr;
};
