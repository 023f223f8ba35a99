#pragma once

#include "common/ui/cancellabledialog.h"

#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

// "Far Field Table Units": gains in dBi (or dBref), or field strengths in mV/m for 1 kW at 1 mile
// or at 1 km; with ground-wave analysis allowed also dBi for a ground-wave table.
class frmTableUnits1 : public CancellableDialog {
    Q_OBJECT
public:
    // groundWaveAllowed shows the ground-wave column and the fourth option.
    explicit frmTableUnits1(bool groundWaveAllowed, QWidget* parent = nullptr);

    bool changed() const { return m_changed; }
    int selected() const { return m_selected; }
    QRadioButton* optChoice(int i) const { return m_opt[static_cast<std::size_t>(i)]; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QRadioButton*, 4> m_opt{};
    std::array<QString, 4> m_keys;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_last = 2;
    int m_selected = 0;
    bool m_changed = false;
    bool m_initialising = true;
};

// Shows the dialog; changed is set True when Ok after a change of option leaves the far-field
// table with another unit code, and is left as it was otherwise.
void ChooseTableUnits(bool& changed, bool groundWaveAllowed);
