#pragma once

#include "common/ui/cancellabledialog.h"

#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What the geometry tools' dialogs share: the loading, edit-pending and cancel flags, Enter and
// Escape handling (Escape cancels when nothing was changed, else moves to Cancel), whole-text
// selection on focus, and the validation message box.
class GeomDialogBase : public CancellableDialog {
    Q_OBJECT
public:
    explicit GeomDialogBase(QWidget* parent = nullptr);

    bool editPending() const { return m_editPending; }
    void done(int r) final;

    // Shows a tool dialog modally on values v; ok and cancel as the tools' callers expect, and v
    // takes the entries unless cancelled. A form whose fill takes more switches gets them after
    // showRange.
    template <typename Form, typename Values, typename... Switches>
    static void showModal(bool showRange, bool& ok, bool& cancel, Values& v, QWidget* parent,
                          Switches... switches) {
        Form form(parent);
        form.fill(showRange, switches..., v);
        form.exec();
        cancel = form.cancelled();
        ok = !cancel;
        if (!cancel) {
            form.read(v);
        }
    }

protected:
    // Keeps the entries of a dialog closed by its Ok for its next showing. A tool that opens on
    // its defaults keeps nothing; the rotation and the multiple copies are offered again by their
    // commands, which know when the wire numbers stop fitting.
    virtual void keepValues() {}
    // Runs the checks of the dialog; true when the entries may be taken.
    virtual bool validateEntries() = 0;
    // A line edit that selects its whole text on focus and double-click and sets the edit flag.
    QLineEdit* makeEntry(const QString& name);
    QPushButton* makeButton(const QString& name, const QString& caption);
    // The Ok and Cancel buttons, right-aligned, as the last row of top.
    void addOkCancelRow(QVBoxLayout* top);
    // The First and Last wire rows take the range and are shown only where the dialog asks for it
    // (no rows are selected in the Wires window).
    static void fillRangeRows(QLabel* const* labels, QLineEdit* const* entries, int32_t first,
                              int32_t last, bool showRange);
    // Reads the First and Last wire entries as whole positive numbers; false after the message,
    // with the faulty entry focused.
    bool readRangeRows(QLineEdit* const* entries, int32_t& first, int32_t& last);
    // Shows prefix + message with the exclamation icon (and the dialog's error title).
    void refuse(const QString& text, const QString& title = QString());
    void setEdited() {
        if (!m_loading) {
            m_editPending = true;
        }
    }
    void tryClose();
    void cancelAndClose();
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

    bool m_loading = false;
    bool m_editPending = false;
    QPushButton* m_cmdOk = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};
