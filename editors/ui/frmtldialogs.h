#pragma once

#include "geometry/ui/geomdialogbase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Transmission Line Z0, VF": Z0 and velocity factor typed, from the cable list, or computed for
// two parallel conductors; the Result labels hold what OK returns.
class frmTLZ0VF : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmTLZ0VF(QWidget* parent = nullptr);
    // Fills the dialog with a pair; focusZ0 chooses the box that gets the focus.
    void fill(float z0, float vf, bool focusZ0);
    float newZ0() const { return m_newZ0; }
    float newVF() const { return m_newVF; }
    bool changed() const { return m_changed; }
    // Recomputes the Result labels for the chosen way; show: a failure is told.
    bool UpdateTLZ0VFResult(bool show);

protected:
    bool validateEntries() override;
    void showEvent(QShowEvent* event) override;

private:
    void chooseWay(int way);
    void touched();

    QRadioButton* m_opt[3] = {};
    QLineEdit* m_txtZ0 = nullptr;
    QLineEdit* m_txtVF = nullptr;
    QComboBox* m_cboType = nullptr;
    QLineEdit* m_txtDia = nullptr;
    QLineEdit* m_txtSpacing = nullptr;
    QLineEdit* m_txtPVF = nullptr;
    QLabel* m_lblUnits = nullptr;
    QLabel* m_lblZ0 = nullptr;
    QLabel* m_lblVF = nullptr;
    float m_newZ0 = 0;
    float m_newVF = 0;
    bool m_focusZ0 = true;
    bool m_changed = false;
};

// "Transmission Line Length": the length in the length unit or in degrees, or the actual
// distance between the line's ends.
class frmTLLength : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmTLLength(QWidget* parent = nullptr);
    void fill(float length, bool actualDistanceNotAllowed);
    float newLength() const { return m_newLength; }
    bool unchanged() const { return m_unchanged; }

protected:
    bool validateEntries() override;
    void showEvent(QShowEvent* event) override;

private:
    void applyEnabling();

    QLineEdit* m_txtLength = nullptr;
    QRadioButton* m_optUnits = nullptr;
    QRadioButton* m_optDegrees = nullptr;
    QCheckBox* m_chkActual = nullptr;
    float m_length = 0;
    float m_newLength = 0;
    bool m_unchanged = false;
};

// Shows the dialogs modally. Z0/VF: the new pair unless cancelled, changed when the user touched
// anything. Length: unchanged when cancelled or the same length was accepted.
void ShowTLZ0VFDialog(float z0, float vf, float& newZ0, float& newVF, bool focusZ0, bool& changed,
                      bool& cancelled, QWidget* owner);
void ShowTLLengthDialog(float length, bool actualDistanceNotAllowed, float& newLength,
                        bool& unchanged, QWidget* owner);
