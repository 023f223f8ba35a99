/*
 * Reads the undo state once per call and pushes it by property name, so the items' concrete class
 * doesn't matter here.
 */
#include "files/ui/undomenus.h"

#include "common/ui/formhelpers.h"
#include "files/undo.h"

#include <QObject>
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
        // The callback captures the bare pointer, so it must not run once the form is destroyed.
        KeepKeysCurrent(form, [form] { SetUndoMenus(form); });
    }
}
