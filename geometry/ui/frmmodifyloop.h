#pragma once

#include "geometry/loops.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;

// The Change Loop Size dialog: the loop's present circumference, average side and approximate
// diameter, and one of them multiplied, changed by or set to a typed value.
class frmModifyLoop : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmModifyLoop(QWidget* parent = nullptr);
    // wires: one-based; factor: new / present value of the chosen dimension.
    static void ShowModifyLoopDialog(const std::vector<int>& wires, double& factor, bool& cancelled,
                                     QWidget* parent = nullptr);
    void InitModifyLoopDialog(const std::vector<int>& wires);
    // New / present value of the chosen dimension; 0 while the typed factor is invalid.
    double scaleFactor() const;

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    void ParseChangeFactor(bool store);
    void showNewSizes();
    void SetFactorUnitLabel();

    ModifyLoopState m_s;
    std::array<double, 3> m_present{};
    std::array<double, 3> m_new{};
    int32_t m_n = 0;
    bool m_valid = false;
    std::array<QLabel*, 3> lblCurrentSize{};
    std::array<QLabel*, 3> lblNewSize{};
    std::array<QRadioButton*, 3> optDimToChange{};
    std::array<QRadioButton*, 3> optOperation{};
    QLineEdit* txtChangeFactor = nullptr;
    QLabel* lblChangeFactor = nullptr;
    QLabel* lblCSHdr = nullptr;
    QLabel* lblNSHdr = nullptr;
};
