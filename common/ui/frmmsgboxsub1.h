#pragma once

#include "common/dialogport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The message box with Yes, No, Yes to All and No to All (mode 0), or Yes and No with "Don't show
// this again" (mode 1). Each button stores its answer and closes the box.
class frmMsgBoxSub1 : public QDialog {
    Q_OBJECT
public:
    frmMsgBoxSub1(const QString& prompt, const QString& title, int mode, QWidget* parent = nullptr);

    YesNoAllAnswer answer() const { return m_answer; }

    QLabel* lblPrompt() const { return m_prompt; }
    QPushButton* cmdYes() const { return m_yes; }
    QPushButton* cmdNo() const { return m_no; }
    QPushButton* cmdYesToAll() const { return m_yesToAll; }
    QPushButton* cmdNoToAll() const { return m_noToAll; }
    QCheckBox* chkDontShowAgain() const { return m_dontShow; }

private:
    QLabel* m_prompt = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_yesToAll = nullptr;
    QPushButton* m_noToAll = nullptr;
    QCheckBox* m_dontShow = nullptr;
    YesNoAllAnswer m_answer;
};
