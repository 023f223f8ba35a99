#pragma once

#include "common/dialogport.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The general input dialog: a prompt, one to four labelled value boxes sized to the widest value
// type, an optional check box that may disable the values, and Ok (or Continue) and Cancel. Ok
// runs the request's check and stays open on the first refused entry; Esc cancels until
// something was changed and then only moves the focus to Cancel.
class frmInput : public QDialog {
    Q_OBJECT
public:
    explicit frmInput(const InputsDialogRequest& request, QWidget* parent = nullptr);

    // After the window closed: false when cancelled.
    bool finish(InputsDialogResult& result) const;

    QLabel* lblPrompt() const { return m_prompt; }
    QLabel* lblInput(int i) const { return m_labels[size_t(i - 1)]; }    // 1-based
    QLineEdit* txtInput(int i) const { return m_boxes[size_t(i - 1)]; }  // 1-based
    QCheckBox* chkChk() const { return m_check; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }
    bool changed() const { return m_changed; }

    // The OK processing: true when every entry passed and the window closes.
    bool acceptEntries();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(int index);
    void checkClicked(bool on);
    void enableRows(bool on);

    InputsDialogRequest m_request;
    int m_count = 1;
    QLabel* m_prompt = nullptr;
    std::array<QLabel*, 4> m_labels{};
    std::array<QLineEdit*, 4> m_boxes{};
    QCheckBox* m_check = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loading = true;
    bool m_changed = false;
    bool m_cancelled = true;
    bool m_checked = false;
    std::array<VVariant, 4> m_values;
};
