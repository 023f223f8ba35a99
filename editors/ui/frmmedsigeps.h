#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Ground Characteristics: the conductivity and dielectric constant of a ground, typed ("Direct
// Entry") or picked from the typical grounds. The dialog only returns the pair.
class frmMedSigEps : public QDialog {
    Q_OBJECT
public:
    frmMedSigEps(float conductivity, float dielectric, bool focusConductivity,
                 QWidget* parent = nullptr);

    QRadioButton* optRow(int row) const { return m_options[size_t(row)]; }  // 0 Direct Entry
    QLabel* lblCond(int row) const { return m_condLabels[size_t(row - 1)]; }
    QLabel* lblDiel(int row) const { return m_dielLabels[size_t(row - 1)]; }
    QLineEdit* txtCond() const { return m_cond; }
    QLineEdit* txtDiel() const { return m_diel; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }
    bool changed() const { return m_changed; }
    bool cancelled() const { return m_cancelled; }
    float newConductivity() const { return m_newCond; }
    float newDielectric() const { return m_newDiel; }

    // The OK processing; true when the window closes.
    bool AcceptGroundDialog();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void optionClicked(int row);
    int selectedRow() const;

    std::vector<QRadioButton*> m_options;
    std::vector<QLabel*> m_condLabels;
    std::vector<QLabel*> m_dielLabels;
    QLineEdit* m_cond = nullptr;
    QLineEdit* m_diel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    float m_oldCond = 0;
    float m_oldDiel = 0;
    float m_newCond = 0;
    float m_newDiel = 0;
    bool m_focusConductivity = true;
    bool m_settingUp = true;
    bool m_changed = false;
    bool m_cancelled = true;
};

// Shows the dialog modally. newConductivity and newDielectric are written only when not
// cancelled; changed is true only when the pair differs from the one passed in.
void GetGroundConstants(float conductivity, float dielectric, float& newConductivity,
                        float& newDielectric, bool focusConductivity, bool& changed,
                        bool& cancelled, QWidget* owner = nullptr);

// Options > Default Ground Const.: the program's default ground constants through the dialog.
// True when they changed.
bool EditDefaultGroundConstants();
