#include "files/ui/undomenus.h"

#include "files/undo.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

void setItem(QObject* form, const char* name, const QString& caption, bool enabled) {
    QObject* item = form->findChild<QObject*>(QLatin1String(name));
    if (!item) {
        return;
    }
    item->setProperty("text", caption);
    item->setProperty("enabled", enabled);
}

// Watches the application's key events on the way to the shortcut map.
class UndoKeyWatcher : public QObject {
public:
    explicit UndoKeyWatcher(QWidget* form) : QObject(form), m_form(form) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride && m_form && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_form) {
            SetUndoMenus(m_form);
        }
        return false;
    }

private:
    QPointer<QWidget> m_form;
};

}  // namespace

void SetUndoMenus(QObject* form) {
    if (!form) {
        return;
    }
    const UndoMenuState s = GetUndoMenuState();
    setItem(form, "mnuEditUndo", s.undoCaption, s.undoEnabled);
    setItem(form, "mnuEditRedo", s.redoCaption, s.redoEnabled);
}

void KeepUndoKeysCurrent(QWidget* form) {
    if (form) {
        new UndoKeyWatcher(form);
    }
}
