#pragma once

#include "common/msgwindow.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The "please wait" window: a locked, borderless text box in the button-face colour and a button,
// placed outside the visible area, that only takes the focus.
class frmMsg : public QWidget {
    Q_OBJECT
public:
    explicit frmMsg(QWidget* parent = nullptr);

    void ShowMsg(const MsgWindowRequest& request);

    QPlainTextEdit* txtMsg() const { return m_txtMsg; }
    QPushButton* Command1() const { return m_command1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_txtMsg;
    QPushButton* m_command1;
};

// The one instance, created on first use; unloading discards it.
frmMsg* frmMsgInstance();
frmMsg* loadedFrmMsg();  // nullptr when not loaded
void unloadFrmMsg();

// Routes ShowMsg and UnloadMsg of the logic to this window.
void installMsgWindow();
