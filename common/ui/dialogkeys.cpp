#include "common/ui/dialogkeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel) {
    const int key = event->key();
    QWidget* focus = cancelButton ? cancelButton->window()->focusWidget() : nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button is the one the user sees Enter going to, Cancel among them.
        if (auto* button = qobject_cast<QPushButton*>(focus); button && button->isEnabled()) {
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
        FocusVisibly(cancelButton);
    } else {
        cancel();
    }
    return true;
}

void FocusVisibly(QWidget* target) {
    if (!target) {
        return;
    }
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::ShortcutFocusReason);
    target->update();
}
