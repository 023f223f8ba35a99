#pragma once

#include "geometry/createports.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Create Catenary dialog: the two ends (or a wire the catenary replaces), the number of
// straight wires, the wire diameter and one of five shape specifications.
class frmCreateCatenary : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmCreateCatenary(QWidget* parent = nullptr);
    static void ShowCatenaryDialog(CatenaryDialogValues& v, bool& cancelled,
                                   QWidget* parent = nullptr);
    // Fills the form from CatVals (or the defaults).
    void fill();
    const CatenaryDialogValues& values() const { return m_v; }

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    void showCaseLabels(int shapeCase);
    void showReplacedWire();
    void enableForReplace();
    void updateDistance();
    int selectedCase() const;

    CatenaryDialogValues m_v;
    bool m_replace = false;
    int32_t m_wireNr = 0;
    QCheckBox* chkReplace = nullptr;
    QLabel* lblWireNr = nullptr;
    QLineEdit* txtWireNr = nullptr;
    std::array<QLineEdit*, 3> txtE1{};
    std::array<QLineEdit*, 3> txtE2{};
    QLineEdit* txtWireDiaGa = nullptr;
    QLineEdit* txtTotSegs = nullptr;
    QLabel* lblDist = nullptr;
    std::array<QRadioButton*, 5> optCase{};
    QLabel* lblP1 = nullptr;
    QLineEdit* txtP1 = nullptr;
    QLabel* lblP2 = nullptr;
    QLineEdit* txtP2 = nullptr;
    QLabel* lblP2Units = nullptr;
    QWidget* m_defineBox = nullptr;
    int m_case = 1;
};
