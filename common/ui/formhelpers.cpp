#include "common/ui/formhelpers.h"

#include "common/helperlib.h"
#include "common/screeninfo.h"
#include "common/shellstate.h"
#include "common/ui/ctlhelpers.h"
#include "common/vbconv.h"
#include "platform/ui/besidemodal.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QWindow>

#include <utility>

namespace {

// Watches the program's key events on their way to the shortcut map.
class KeyStateWatcher : public QObject {
public:
    KeyStateWatcher(QWidget* window, std::function<void()> refresh)
        : QObject(window), m_window(window), m_refresh(std::move(refresh)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !m_window) {
            return false;
        }
        // A window with no focus widget gets the key as its native window.
        const bool ours = watched->isWidgetType()
                              ? static_cast<QWidget*>(watched)->window() == m_window
                              : watched->isWindowType() && m_window->windowHandle() == watched;
        if (ours) {
            m_refresh();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_refresh;
};

QPointer<QWidget> g_controlCenter;

bool isMinimised(const QWidget* w) {
    return w->window()->isMinimized();
}

int tagOf(const QWidget* w) {
    return w->property("Tag").toInt();
}

enum class Side { Top = 1, Bottom = 2, Left = 3, Right = 4 };

struct Bar {
    QWidget* widget;
    Side side;
};

QList<Bar> dockedBars(QWidget* form) {
    QList<Bar> bars;
    const QList<QWidget*> children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        const bool isToolBar = qobject_cast<QToolBar*>(child) != nullptr;
        const bool isStatusBar = qobject_cast<QStatusBar*>(child) != nullptr;
        if ((!isToolBar && !isStatusBar) || child->isHidden()) {
            continue;
        }
        Side side = isStatusBar ? Side::Bottom : Side::Top;
        const QVariant align = child->property("Align");
        if (align.isValid() && align.toInt() >= 1 && align.toInt() <= 4) {
            side = static_cast<Side>(align.toInt());
        } else if (auto* main = qobject_cast<QMainWindow*>(form); main && isToolBar) {
            switch (main->toolBarArea(static_cast<QToolBar*>(child))) {
                case Qt::BottomToolBarArea:
                    side = Side::Bottom;
                    break;
                case Qt::LeftToolBarArea:
                    side = Side::Left;
                    break;
                case Qt::RightToolBarArea:
                    side = Side::Right;
                    break;
                default:
                    side = Side::Top;
                    break;
            }
        }
        bars.append({child, side});
    }
    return bars;
}

}  // namespace

namespace {

// The program's windows as they became active, the latest last. A few suffice: a dialog closed
// gives way to the window it was opened from, rarely to one further back.
QList<QPointer<QWidget>>& activeWindowsSeen() {
    static QList<QPointer<QWidget>> seen;
    return seen;
}

void noteActiveWindow(QWidget* w) {
    QList<QPointer<QWidget>>& seen = activeWindowsSeen();
    seen.removeIf([w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    seen.append(w);
    if (seen.size() > 8) {
        seen.removeFirst();
    }
}

// Notes each window of the program as it becomes the active one.
class ActiveWindowTracker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && !w->property(kStandsBesideModal).toBool()) {
                noteActiveWindow(w);
            }
        }
        return false;
    }
};

void trackActiveWindows() {
    static QPointer<QCoreApplication> trackedIn;
    if (!qApp || trackedIn == qApp) {
        return;
    }
    trackedIn = qApp;
    qApp->installEventFilter(new ActiveWindowTracker(qApp));
    if (QWidget* active = QApplication::activeWindow()) {
        noteActiveWindow(active);
    }
}

}  // namespace

void setControlCenterWindow(QWidget* window) {
    g_controlCenter = window;
    trackActiveWindows();
}

QWidget* dialogOwner() {
    trackActiveWindows();
    if (QWidget* active = QApplication::activeWindow();
        active && active->isVisible() && !active->property(kStandsBesideModal).toBool()) {
        return active;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    // A window hidden since, or one that is no longer the modal one in front, owns nothing; the
    // one active before it does (a tool dialog that closed and refuses its entries then).
    const QList<QPointer<QWidget>> seen = activeWindowsSeen();
    for (auto it = seen.crbegin(); it != seen.crend(); ++it) {
        if (QWidget* w = it->data(); w && w->isVisible() && !w->isMinimized() && !w->isModal()) {
            return w;
        }
    }
    QWidget* cc = controlCenterWindow();
    return cc && cc->isVisible() ? cc : nullptr;
}

QWidget* controlCenterWindow() {
    return g_controlCenter.data();
}

void StandOverOwner(QWidget* dialog) {
    QWidget* owner = dialogOwner();
    if (!dialog || dialog->parentWidget() || !owner || owner == dialog) {
        return;
    }
    (void)dialog->winId();
    if (QWindow* ownerWindow = owner->windowHandle()) {
        dialog->windowHandle()->setTransientParent(ownerWindow);
    }
}

void SelectAllText(QWidget* entry) {
    if (!entry || !entry->isEnabled()) {
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(entry)) {
        if (!edit->text().isEmpty()) {
            edit->selectAll();
        }
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(entry)) {
        spin->selectAll();
    }
    if (entry->isVisible()) {
        SafeSetFocus(entry);
    }
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous) {
            QWidget::setTabOrder(previous, w);
        }
        previous = w;
    }
}

void SafeSetFocus(QWidget* target) {
    if (shellState().AutomationBusy || !target) {
        return;
    }
    if (target->isWindow() && target->isMinimized()) {
        return;
    }
    if (!target->isVisible() || !target->isEnabled()) {
        return;
    }
    if (target->isWindow()) {
        target->activateWindow();
    }
    target->setFocus(Qt::OtherFocusReason);
}

void activateUnlessRequest(QWidget* window) {
    if (window && !shellState().AutomationBusy) {
        window->activateWindow();
    }
}

namespace {

// The box the user is answering, which a window shown by itself must not hide: a modal dialog,
// or the box with the keyboard that is not modal so that a client's run goes on (Busy). The box
// kept the keyboard, but its text went under the window the window manager stacked on top (the
// run's plot).
QWidget* modalToKeepInFront(const QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        modal = qobject_cast<QMessageBox*>(QApplication::activeWindow());
    }
    if (modal == nullptr || modal == window || !modal->isVisible() || window->isModal()) {
        return nullptr;
    }
    for (const QWidget* p = window->parentWidget(); p; p = p->parentWidget()) {
        if (p == modal) {
            return nullptr;  // a window of the box itself
        }
    }
    return modal;
}

// Raises its window once the window system has mapped it (a raise asked for before that is
// undone by the window manager's own stacking of the window it takes in), then a modal box that
// is up, which stays in front of it.
class RaiseWhenMapped : public QObject {
public:
    RaiseWhenMapped(QWidget* window, bool raiseWindow)
        : QObject(window), m_window(window), m_raiseWindow(raiseWindow) {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            if (m_window && m_window->isVisible()) {
                if (m_raiseWindow) {
                    m_window->raise();
                }
                if (QWidget* modal = modalToKeepInFront(m_window)) {
                    modal->raise();
                }
            }
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_raiseWindow;
};

}  // namespace

void ShowWithoutKeyboard(QWidget* window) {
    if (!window) {
        return;
    }
    const bool shown = window->isVisible();
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // The attribute reaches the window system only when the native window is made; one made
    // already carries it in this property of its own, which the platform reads on mapping.
    window->winId();
    if (QWindow* native = window->windowHandle()) {
        native->setProperty("_q_showWithoutActivating", true);
        if (!shown) {
            new RaiseWhenMapped(window, true);
        }
    }
    window->show();
    if (shown) {
        window->raise();
        if (QWidget* modal = modalToKeepInFront(window)) {
            modal->raise();
        }
    }
}

namespace {
constexpr const char* kQuietShowProp = "tarvoQuietShow";
}

bool QuietShowDuringRequests::eventFilter(QObject* watched, QEvent* event) {
    // The show event comes before the window system is asked to map the window.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
        return false;
    }
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) {
        return false;
    }
    bool quiet = false;
    if (shellState().AutomationBusy) {
        if (w->testAttribute(Qt::WA_ShowWithoutActivating)) {
            return false;
        }
        quiet = true;
    } else if (!w->property(kQuietShowProp).toBool()) {
        return false;
    }
    w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    w->setProperty(kQuietShowProp, quiet);
    // The attribute reaches the window system only when the native window is made; one made
    // already carries it in this property of its own, which the platform reads on mapping.
    if (QWindow* native = w->windowHandle()) {
        native->setProperty("_q_showWithoutActivating", quiet);
        if (quiet && modalToKeepInFront(w)) {
            new RaiseWhenMapped(w, false);
        }
    }
    return false;
}

void RestoreFocus(QWidget* target) {
    QWidget* cc = controlCenterWindow();
    if (!target && cc && !cc->isMinimized()) {
        target = cc;
    }
    QWidget* active = QApplication::activeWindow();
    const auto fallBack = [cc] {
        if (cc && !cc->isMinimized() && !shellState().AutomationBusy) {
            SafeSetFocus(cc);
        }
    };
    if (!active) {
        // The window system may not have handed the focus back yet after a dialog closed: the
        // window the user was in keeps it rather than the Control Center rising over it.
        if (QWidget* owner = dialogOwner();
            owner && owner != cc && !owner->isMinimized() && !shellState().AutomationBusy) {
            SafeSetFocus(owner);
            return;
        }
        fallBack();
        return;
    }
    if (!active->isMinimized()) {
        return;
    }
    if (!target) {
        fallBack();
        return;
    }
    SafeSetFocus(isMinimised(target) ? cc : target);
}

void CheckMenuItemByIndex(const QList<QAction*>& items, int index) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        if (!item) {
            continue;
        }
        const QVariant own = item->property("Index");
        const int itemIndex = own.isValid() ? own.toInt() : static_cast<int>(i);
        if (!item->isCheckable()) {
            item->setCheckable(true);
        }
        item->setChecked(itemIndex == index);
    }
}

void SetCtlValueClamped(QAbstractSlider* control, int value) {
    if (control) {
        control->setValue(
            CLng(ClampSng(static_cast<float>(value), static_cast<float>(control->minimum()),
                          static_cast<float>(control->maximum()))));
    }
}

void SetCtlValueClamped(QSpinBox* control, int value) {
    if (control) {
        control->setValue(
            CLng(ClampSng(static_cast<float>(value), static_cast<float>(control->minimum()),
                          static_cast<float>(control->maximum()))));
    }
}

float ScaledTextWidth(const QString& text, const QWidget* surface) {
    const QFontMetricsF fm(surface ? surface->font() : QApplication::font());
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    return static_cast<float>(widest) * GetDPIFactor(false);
}

float ScaledTextHeight(const QString& text, const QWidget* surface) {
    const QFontMetricsF fm(surface ? surface->font() : QApplication::font());
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    return static_cast<float>(fm.height() * static_cast<qreal>(lines)) * GetDPIFactor(true);
}

void FitFormToControl(QWidget* form, QWidget* control, bool hasMenu, bool allowBars) {
    if (!form || !control) {
        return;
    }
    int width = control->width();
    int height = control->height();
    int left = 0;
    int top = 0;
    if (hasMenu) {
        if (auto* main = qobject_cast<QMainWindow*>(form); main && main->menuWidget()) {
            top += main->menuWidget()->sizeHint().height();
            height += main->menuWidget()->sizeHint().height();
        }
    }
    if (allowBars) {
        for (const Bar& bar : dockedBars(form)) {
            switch (bar.side) {
                case Side::Top:
                    top += bar.widget->height();
                    height += bar.widget->height();
                    break;
                case Side::Bottom:
                    height += bar.widget->height();
                    break;
                case Side::Left:
                    left += bar.widget->width();
                    width += bar.widget->width();
                    break;
                case Side::Right:
                    width += bar.widget->width();
                    break;
            }
        }
    }
    control->move(left, top);
    form->resize(width, height);
}

void FitEditorToForm(QWidget* form, QWidget* editor, bool allowBars, int marginTwips) {
    if (!form || !editor) {
        return;
    }
    const int margin = CLng(marginTwips / twipsPerPixel(form));
    int left = margin;
    int top = margin;
    int width = std::max(form->width() - 2 * margin, 0);
    int height = std::max(form->height() - 2 * margin, 0);
    if (allowBars) {
        for (const Bar& bar : dockedBars(form)) {
            switch (bar.side) {
                case Side::Top:
                    top += bar.widget->height();
                    height -= bar.widget->height();
                    break;
                case Side::Bottom:
                    height -= bar.widget->height();
                    break;
                case Side::Left:
                    left += bar.widget->width();
                    width -= bar.widget->width();
                    break;
                case Side::Right:
                    width -= bar.widget->width();
                    break;
            }
            width = std::max(width, 0);
            height = std::max(height, 0);
        }
    }
    editor->setGeometry(left, top, width, height);
}

void GetCursorClientPos(const QWidget* widget, int& x, int& y) {
    if (!widget) {
        return;
    }
    const QPoint p = widget->mapFromGlobal(QCursor::pos());
    x = p.x();
    y = p.y();
}

void SelectTabFrame(QTabBar* tabs, const QList<QWidget*>& frames, int& index, bool keepAll,
                    QWidget* form) {
    const int tabCount = tabs ? tabs->count() : 0;
    // An unset tab tag counts as "may be shown"; only an explicit 0 removes a tab.
    const auto tabTag = [tabs](int tab) {
        const QVariant data = tabs->tabData(tab - 1);
        return data.isValid() ? data.toInt() : 2;
    };
    int position = index;
    if (!keepAll) {
        if (index < 1 || index > tabCount || tabTag(index) == 0) {
            index = -1;
            for (int t = 1; t <= tabCount; ++t) {
                if (tabTag(t) != 0) {
                    index = t;
                    break;
                }
            }
        }
        position = index;
        for (int t = tabCount; t >= 1; --t) {
            if (tabTag(t) != 0) {
                continue;
            }
            tabs->removeTab(t - 1);
            if (index != -1 && t < index) {
                --position;
            }
        }
        EnableFramesByTag(frames, form, false);
    }
    if (index == -1) {
        index = 1;
        return;
    }
    if (!tabs || position < 1 || position > tabs->count()) {
        return;
    }
    tabs->setCurrentIndex(position - 1);
    if (index >= 1 && index <= frames.size() && frames[index - 1]) {
        QWidget* frame = frames[index - 1];
        frame->setVisible(true);
        frame->raise();
    }
}

void EnableFramesByTag(const QList<QWidget*>& frames, QWidget* form, bool disabled) {
    for (QWidget* frame : frames) {
        if (!frame) {
            continue;
        }
        const int tag = tagOf(frame);
        frame->setEnabled(tag == 2 && !disabled);
        EnableFrameContents(form, frame, disabled || tag == 1);
    }
}

void EnableFrameContents(QWidget* form, QWidget* frame, bool disabled) {
    (void)form;  // the frame's own children are the controls it contains
    if (!frame) {
        return;
    }
    const QList<QWidget*> children = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (qobject_cast<QGroupBox*>(child)) {
            EnableFramesByTag({child}, form, disabled);
        } else {
            child->setEnabled(!disabled);
        }
    }
}

bool FormNotActive(const QWidget* window) {
    return !window || !window->isActiveWindow();
}

int VScrollWidth() {
    const int px = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return CLng(px * screenMetrics().TwipsPerPixel(false));
}

void KeepKeysCurrent(QWidget* window, std::function<void()> refresh) {
    if (window && refresh) {
        new KeyStateWatcher(window, std::move(refresh));
    }
}
