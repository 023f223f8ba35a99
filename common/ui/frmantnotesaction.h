#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Antenna Notes": the current notes beside those that already exist for the name a description
// is saved under; Yes replaces them, No keeps them, Cancel abandons the saving.
class frmAntNotesAction : public QDialog {
    Q_OBJECT
public:
    frmAntNotesAction(const QString& targetName, const QString& currentNotes,
                      const QString& existingNotes, QWidget* parent = nullptr);

    int answer() const { return m_answer; }

    QPushButton* cmdYes() const { return m_yes; }
    QPushButton* cmdNo() const { return m_no; }
    QPushButton* cmdCancel() const { return m_cancel; }
    QLabel* lblPrompt() const { return m_prompt; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void answerWith(int code);

    QLabel* m_prompt = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_answer;
};
