#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class ScinWrap;

// The modeless Find dialog of one text window; it searches that window's editing component
// forward from the end of the current selection.
class frmFindText : public QDialog {
    Q_OBJECT
public:
    explicit frmFindText(QWidget* parent = nullptr);

    // Shows the dialog for the wrapper; a one-line selection becomes the search text.
    void FindText(ScinWrap* wrap);
    // Find Next; the match position or -1 (after "Search is finished.").
    int FindNext();

    QLineEdit* txtSearch() const { return m_txtSearch; }
    QCheckBox* chkWholeWord() const { return m_chkWholeWord; }
    QCheckBox* chkMatchCase() const { return m_chkMatchCase; }
    QPushButton* cmdFindNext() const { return m_cmdFindNext; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_txtSearch;
    QCheckBox* m_chkWholeWord;
    QCheckBox* m_chkMatchCase;
    QPushButton* m_cmdFindNext;
    QPushButton* m_cmdCancel;
    ScinWrap* m_wrap = nullptr;
};
