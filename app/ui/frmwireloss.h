#pragma once

#include <QDialog>

#include <array>

class QLineEdit;
class QRadioButton;

// The Wire Loss dialog for the whole description: a material from the table, or User Defined
// resistivity and permeability. Mixed shows what the wires are but cannot be chosen.
class frmWireLoss : public QDialog {
    Q_OBJECT
public:
    explicit frmWireLoss(QWidget* parent = nullptr);
    QRadioButton* OptWL(int row) const { return m_opt[static_cast<size_t>(row)]; }
    QLineEdit* txtRho() const { return m_rho; }
    QLineEdit* txtMu() const { return m_mu; }
    // Ok: applies the choice to every wire; false (dialog open) when it is refused.
    bool apply();
    // Whether the wires' material changed by the last apply.
    bool changed() const { return m_changed; }
    // One wire's material: the wire's values (resistivity, permeability) are shown, Mixed is
    // not offered, and Ok only hands the chosen values back.
    void setRowMode(int wire, const std::array<float, 2>& values);
    const std::array<float, 2>& rowValues() const { return m_rowValues; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMaterial(int row);

    std::array<QRadioButton*, 7> m_opt{};
    QLineEdit* m_rho;
    QLineEdit* m_mu;
    int m_row = 1;
    bool m_suppress = false;
    bool m_changed = false;
    bool m_rowMode = false;
    std::array<float, 2> m_rowValues{0, 1};
};

// The Control Center's wire-loss row: ok when the material changed.
void ShowWireLossDialog(bool& ok);
// One wire's material from the Wires window: ok and values (resistivity, permeability) are set
// when accepted and left alone when cancelled.
void ShowWireLossRowDialog(bool& ok, int wire, std::array<float, 2>& values);
