#pragma once

#include <QDialog>

// A dialog whose entries count only through its own Ok. However else it goes (Cancel, Escape,
// the window's close, the session end's done(Rejected)), it is cancelled: its caller applies
// nothing and records no undo step.
class CancellableDialog : public QDialog {
    Q_OBJECT
public:
    // Without a parent it stands over the window that opened it (StandOverOwner).
    explicit CancellableDialog(QWidget* parent = nullptr);

    bool cancelled() const { return m_cancelled; }
    void done(int r) override;

protected:
    bool m_cancelled = false;
};
