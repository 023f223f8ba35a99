#include "app/ui/helpkey.h"

#include "app/shellglobals.h"
#include "common/helpcaller.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace {

// The help topic an object carries: a context number or a page text.
VVariant topicOf(const QObject* o) {
    if (!o) {
        return VVariant();
    }
    const QVariant id = o->property("helpContextId");
    if (id.isValid() && id.toInt() != 0) {
        return VVariant(int32_t(id.toInt()));
    }
    const QVariant page = o->property("helpTopic");
    if (page.isValid() && !page.toString().isEmpty()) {
        return VVariant(page.toString());
    }
    return VVariant();
}

VVariant topicOfWidget(const QWidget* w);

// An item of an open menu, else the menus it hangs from, else the window the menu belongs to.
VVariant topicOfMenu(const QMenu* menu) {
    if (QAction* a = menu->activeAction()) {
        const VVariant t = topicOf(a);
        if (!t.isEmpty()) {
            return t;
        }
    }
    const QMenu* top = menu;
    for (const QMenu* m = menu; m; m = qobject_cast<const QMenu*>(m->parentWidget())) {
        const VVariant t = topicOf(m->menuAction());
        if (!t.isEmpty()) {
            return t;
        }
        const VVariant own = topicOf(m);
        if (!own.isEmpty()) {
            return own;
        }
        top = m;
    }
    return topicOfWidget(top->parentWidget());
}

// The control, then its parents up to the window, then the window a dialog stands over.
VVariant topicOfWidget(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const VVariant t = topicOf(w);
        if (!t.isEmpty()) {
            return t;
        }
    }
    return VVariant();
}

}  // namespace

VVariant helpTopicInFront(QWidget* receiver) {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        return topicOfMenu(menu);
    }
    if (auto* menu = qobject_cast<QMenu*>(receiver)) {
        return topicOfMenu(menu);
    }
    return topicOfWidget(receiver);
}

HelpKeyFilter::HelpKeyFilter() {
    qApp->installEventFilter(this);
}

HelpKeyFilter::~HelpKeyFilter() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's own delivery counts, so that one key press opens help once.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        HelpCaller().ShowHelp(appGlobals().HelpFilePath,
                              helpTopicInFront(static_cast<QWidget*>(watched)));
        return true;
    }
    return QObject::eventFilter(watched, event);
}
