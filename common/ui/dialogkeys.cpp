#include "common/ui/dialogkeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel) {
    const int key = event->key();
    QWidget* focus = cancelButton ? cancelButton->window()->focusWidget() : nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter closes the dialog as OK does, also when Escape has moved the focus to Cancel:
        // Escape is there to keep an edit from being thrown away by one key, not to turn Enter
        // into Cancel. Another focused button is pressed.
        if (auto* button = qobject_cast<QPushButton*>(focus);
            button && button != cancelButton && button->isEnabled()) {
            button->click();
        } else {
            ok();
        }
        return true;
    }
    if (key != Qt::Key_Escape) {
        return false;
    }
    // While the dialog counts a change, Escape only moves the focus to Cancel, however often it
    // is pressed, so that an edit is never thrown away by a key.
    if (changed && cancelButton) {
        cancelButton->setFocus();
    } else {
        cancel();
    }
    return true;
}
