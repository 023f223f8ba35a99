#pragma once

#include "common/dialogport.h"
#include "common/ui/cancellabledialog.h"

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The one-of-N choice window: up to five options and an optional second group of up to four,
// which is enabled only while the last option of the first group is chosen. A plain access
// letter picks its option; Esc after a change only moves the focus to Cancel.
class frmChoice : public CancellableDialog {
    Q_OBJECT
public:
    explicit frmChoice(const ChoiceRequest& request, QWidget* parent = nullptr);

    // After the window closed: false when cancelled; result as the caller gets it.
    bool finish(ChoiceResult& result) const;

    QRadioButton* optChoice(int i) const;     // 1-based
    QRadioButton* optSecChoice(int i) const;  // 1-based
    QGroupBox* fraSecChoices() const { return m_frame; }
    QPushButton* cmdCancel() const { return m_cancel; }
    QPushButton* cmdOk() const { return m_ok; }
    bool changed() const { return m_changed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Option {
        QRadioButton* button = nullptr;
        bool disabled = false;
        QChar letter;
    };
    Option makeOption(QWidget* parent, const QString& caption);
    void select(std::vector<Option>& group, int index, int& selected);
    void applySecondRule();

    std::vector<Option> m_first;
    std::vector<Option> m_second;
    int m_choice = 1;
    int m_secChoice = 1;
    bool m_changed = false;
    bool m_loading = true;
    bool m_noCancel = false;
    QGroupBox* m_frame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
