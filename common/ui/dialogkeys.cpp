#include "common/ui/dialogkeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel) {
    const int key = event->key();
    QWidget* focus = cancelButton ? cancelButton->window()->focusWidget() : nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter on a button presses that button: once Escape has moved the focus to Cancel,
        // Enter cancels rather than applying the edit.
        if (focus && focus == cancelButton) {
            cancel();
        } else if (auto* button = qobject_cast<QPushButton*>(focus);
                   button && button->isEnabled()) {
            button->click();
        } else {
            ok();
        }
        return true;
    }
    if (key != Qt::Key_Escape) {
        return false;
    }
    // The first Escape after an edit only moves the focus to Cancel; the second one cancels.
    if (changed && cancelButton && focus != cancelButton) {
        cancelButton->setFocus();
    } else {
        cancel();
    }
    return true;
}
