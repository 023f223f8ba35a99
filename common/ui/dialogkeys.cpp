#include "common/ui/dialogkeys.h"

#include <QKeyEvent>
#include <QWidget>

bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ok();
        return true;
    }
    if (key != Qt::Key_Escape) {
        return false;
    }
    if (changed) {
        cancelButton->setFocus();
    } else {
        cancel();
    }
    return true;
}
