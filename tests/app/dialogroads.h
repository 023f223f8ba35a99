#pragma once

// Every road a user can take to a dialog, listed from the program's own windows as they stand:
// the Control Center's rows, action buttons and menu items, and in each window one of those
// opens, its menu items, its buttons with an access key and the right-button menus and dialogs
// of its cells. A road added to the program later is walked without a change here.
//
// Use (in a test with the program's ports installed and the Control Center shown):
//   DialogRoadWalker walker(shell, [] { /* the same fresh description for every road */ });
//   const QList<DialogRoad> roads = walker.walk([](const DialogRoad& road, QDialog& dialog) {
//       /* the dialog is up: press keys, type, give it up ... */
//   }, [](const DialogRoad& road) { /* the road's command has ended */ });
// A walk into every window takes minutes under the sanitizer; setWindowFilter() limits it.
// walk() takes every road in this process, each from a fresh state (the Control Center alone
// over the description fresh() makes), and returns those that brought up a dialog; a dialog
// left open by the callback is cancelled. Each road also carries the keys that take it in the
// real program (steps(): xdotool key names, each step pressed in the window the step before
// opened, the first in the Control Center; "click3:x,y,w,h" is a right click at x,y of the window
// as it lay at w x h).

#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/ccgrid.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "files/qxblockfile.h"
#include "model/descops.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

// One road: its name as a user would say it, the keys per window, and the same road's last step
// taken in this process (the windows before it open by the takes of the roads they came from).
struct UiRoad {
    QString name;
    QList<QStringList> steps;
    std::function<void()> take;
};

struct DialogRoad {
    UiRoad road;
    QString dialogClass;  // the class of the dialog that came up
    QString dialogTitle;
};

namespace dialogroads {

inline QString plain(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// The access key of a caption ("alt+w" for "&Wire"); empty when it has none.
inline QString accessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return caption[i + 1].toLower();
        }
    }
    return QString();
}

// The access keys that more than one shown item of menu, or of a menu under it, carries: each
// opened menu takes its keys for its own items.
inline void clashingMenuKeys(QMenu* menu, const QString& name, QStringList& clashes) {
    emit menu->aboutToShow();
    QMap<QString, QStringList> owners;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator()) {
            continue;
        }
        if (const QString key = accessKey(a->text()); !key.isEmpty()) {
            owners[key] << plain(a->text());
        }
        if (a->menu() != nullptr) {
            clashingMenuKeys(a->menu(), name + QStringLiteral(" > ") + plain(a->text()), clashes);
        }
    }
    emit menu->aboutToHide();
    for (auto it = owners.begin(); it != owners.end(); ++it) {
        if (it.value().size() > 1) {
            clashes << QStringLiteral("%1 in %2 is %3")
                           .arg(it.key(), name, it.value().join(QStringLiteral(" and ")));
        }
    }
}

// Each access key of the window with the controls that carry it: buttons, labels with a buddy,
// group boxes and tabs that are shown, and the menu bar's titles; and in each of its menus, the
// menu's items.
inline QStringList clashingAccessKeys(QWidget& window) {
    QMap<QString, QStringList> owners;
    const auto add = [&owners](const QString& caption, const QString& owner) {
        const QString key = accessKey(caption);
        if (!key.isEmpty()) {
            owners[key] << owner;
        }
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->window() != &window) {
            continue;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            add(b->text(), plain(b->text()));
        } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
            add(l->text(), plain(l->text()));
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            add(g->title(), plain(g->title()));
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(t->tabText(i), plain(t->tabText(i)));
            }
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                if (a->isVisible()) {
                    add(a->text(), plain(a->text()));
                }
            }
        }
    }
    QStringList clashes;
    for (auto it = owners.begin(); it != owners.end(); ++it) {
        if (it.value().size() > 1) {
            clashes << QStringLiteral("Alt+%1 is %2").arg(it.key(), it.value().join(" and "));
        }
    }
    if (auto* bar = window.findChild<QMenuBar*>(); bar && bar->window() == &window) {
        for (QAction* top : bar->actions()) {
            if (top->isVisible() && top->menu() != nullptr) {
                clashingMenuKeys(top->menu(), plain(top->text()), clashes);
            }
        }
    }
    return clashes;
}

// Whether the arrow keys stop at the item in an open menu.
inline bool stopsAt(const QAction* a) {
    return a->isVisible() && !a->isSeparator() &&
           (a->isEnabled() ||
            QApplication::style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled));
}

// The visible top-level windows but menus.
inline QList<QWidget*> shownWindows() {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMenu*>(w) == nullptr) {
            shown << w;
        }
    }
    return shown;
}

// Closes every shown window but keep (all for none). A window that asks before it closes (a text
// with unsaved changes) is answered Cancel and closed again without its text, so that the next
// road starts from the Control Center; atBox sees each such question first.
inline void closeWindowsBut(QWidget* keep, const std::function<void(QMessageBox&)>& atBox = {}) {
    QTimer answer;
    answer.setInterval(20);
    QList<QPointer<QMessageBox>> seen;
    QObject::connect(&answer, &QTimer::timeout, [&seen, &atBox] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box != nullptr && atBox && !seen.contains(box)) {
            seen << QPointer<QMessageBox>(box);
            atBox(*box);
        }
        if (dialog != nullptr && dialog->isVisible()) {
            dialog->reject();
        }
    });
    answer.start();
    for (QWidget* w : shownWindows()) {
        if (w != keep) {
            const QPointer<QWidget> window(w);
            window->close();
            if (window && window->isVisible()) {
                window->hide();
            }
        }
    }
    answer.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The items of menu and of its submenus, each with the keys from the opened menu (its first
// item active) to the item.
inline void menuRoads(QMenu* menu, const QString& name, const QStringList& keys,
                      QList<UiRoad>& roads) {
    emit menu->aboutToShow();
    int stop = 0;
    for (QAction* a : menu->actions()) {
        if (!stopsAt(a)) {
            continue;
        }
        QStringList here = keys;
        for (int i = 0; i < stop; ++i) {
            here << QStringLiteral("Down");
        }
        ++stop;
        if (!a->isEnabled()) {
            continue;
        }
        const QString itemName = name + QStringLiteral(" > ") + plain(a->text());
        if (a->menu() != nullptr) {
            menuRoads(a->menu(), itemName, here << QStringLiteral("Right"), roads);
            continue;
        }
        const QPointer<QAction> action(a);
        roads << UiRoad{itemName, {here << QStringLiteral("Return")}, [action] {
                            if (action) {
                                action->trigger();
                            }
                        }};
    }
}

// The roads of a window but the Control Center: its menu items, its buttons that have an access
// key and its cells' right-button dialogs and menus (first item row).
inline QList<UiRoad> windowRoads(QWidget& window) {
    QList<UiRoad> roads;
    if (auto* bar = window.findChild<QMenuBar*>()) {
        for (QAction* top : bar->actions()) {
            if (top->menu() != nullptr && top->isVisible() && top->isEnabled() &&
                !accessKey(top->text()).isEmpty()) {
                menuRoads(top->menu(), plain(top->text()),
                          {QStringLiteral("alt+") + accessKey(top->text())}, roads);
            }
        }
    }
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (b->isVisibleTo(&window) && b->isEnabled() && !accessKey(b->text()).isEmpty()) {
            const QPointer<QAbstractButton> button(b);
            roads << UiRoad{QStringLiteral("button ") + plain(b->text()),
                            {{QStringLiteral("alt+") + accessKey(b->text())}},
                            [button] {
                                if (button) {
                                    button->click();
                                }
                            }};
        }
    }
    for (QTableView* view : window.findChildren<QTableView*>()) {
        QAbstractItemModel* model = view->model();
        if (!view->isVisibleTo(&window) || model == nullptr || model->rowCount() == 0) {
            continue;
        }
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex at = model->index(0, column);
            const QRect rect = view->visualRect(at);
            if (view->isColumnHidden(column) || rect.isEmpty() ||
                !view->viewport()->rect().contains(rect.center())) {
                continue;
            }
            const QPoint inWindow = view->viewport()->mapTo(&window, rect.center());
            const QString header =
                model->headerData(column, Qt::Horizontal).toString().simplified();
            const QPointer<QTableView> v(view);
            const QPoint inViewport = rect.center();
            roads << UiRoad{QStringLiteral("cell %1 (%2)").arg(column).arg(header),
                            {{QStringLiteral("click3:%1,%2,%3,%4")
                                  .arg(inWindow.x())
                                  .arg(inWindow.y())
                                  .arg(window.width())
                                  .arg(window.height())}},
                            [v, inViewport] {
                                if (v) {
                                    QTest::mouseClick(v->viewport(), Qt::RightButton, {},
                                                      inViewport);
                                }
                            }};
        }
    }
    return roads;
}

}  // namespace dialogroads

class DialogRoadWalker {
public:
    DialogRoadWalker(AppShell& shell, std::function<void()> fresh)
        : m_shell(shell), m_fresh(std::move(fresh)) {}

    // The roads of the Control Center: its rows, its action buttons and its menu items but
    // the program's end.
    QList<UiRoad> controlCenterRoads() {
        QList<UiRoad> roads;
        frmMainMenu* cc = m_shell.controlCenter();
        QTableWidget* grid = cc->Grid1();
        for (int row = 0; row < grid->rowCount(); ++row) {
            QTableWidgetItem* caption = grid->item(row, 1);
            if (caption == nullptr || caption->text().trimmed().isEmpty()) {
                continue;
            }
            // Escape puts the focus on the first action button; the grid is the one before it.
            QStringList keys = {QStringLiteral("Escape"), QStringLiteral("shift+Tab"),
                                QStringLiteral("ctrl+Home")};
            for (int i = 0; i < row; ++i) {
                keys << QStringLiteral("Down");
            }
            keys << QStringLiteral("Return");
            roads << UiRoad{
                QStringLiteral("row ") + caption->text().trimmed(), {keys}, [this, row] {
                    QTableWidget* g = m_shell.controlCenter()->Grid1();
                    g->setFocus();
                    g->setCurrentCell(row, 1);
                    QTest::keyClick(g, Qt::Key_Return);
                }};
        }
        int tabs = 0;
        for (int i = 1; cc->cmdMMAction(i) != nullptr; ++i) {
            QPushButton* b = cc->cmdMMAction(i);
            if (!b->isVisible() || !b->isEnabled()) {
                continue;
            }
            QStringList keys = {QStringLiteral("Escape")};
            for (int t = 0; t < tabs; ++t) {
                keys << QStringLiteral("Tab");
            }
            ++tabs;
            keys << QStringLiteral("Return");
            roads << UiRoad{QStringLiteral("button ") + b->text(), {keys}, [this, i] {
                                QTest::mouseClick(m_shell.controlCenter()->cmdMMAction(i),
                                                  Qt::LeftButton);
                            }};
        }
        for (QAction* top : cc->menuBar()->actions()) {
            if (top->menu() != nullptr && top->isVisible() &&
                !dialogroads::accessKey(top->text()).isEmpty()) {
                QList<UiRoad> items;
                dialogroads::menuRoads(
                    top->menu(), dialogroads::plain(top->text()),
                    {QStringLiteral("alt+") + dialogroads::accessKey(top->text())}, items);
                for (const UiRoad& r : items) {
                    if (!r.name.startsWith(QLatin1String("File > Exit"))) {
                        roads << r;
                    }
                }
            }
        }
        return roads;
    }

    // Takes every road; see the top of this file.
    QList<DialogRoad> walk(const std::function<void(const DialogRoad&, QDialog&)>& atDialog,
                           const std::function<void(const DialogRoad&)>& afterDialog = {}) {
        m_found.clear();
        m_leaves = 0;
        m_atDialog = atDialog;
        m_afterDialog = afterDialog;
        m_fresh();
        const QList<UiRoad> first = controlCenterRoads();
        for (const UiRoad& road : first) {
            QWidget* opened = nullptr;
            take(road, nullptr, &opened);
            if (opened == nullptr) {
                ++m_leaves;
                continue;
            }
            if (m_windowFilter && !m_windowFilter(road)) {
                continue;
            }
            // A window of its own: its roads, each from a fresh start through this road.
            const QString kind = windowKind(opened);
            const QList<UiRoad> inner = dialogroads::windowRoads(*opened);
            QSet<QString> menusSeen;
            // The window stays open from one road to the next while they leave the description
            // as the window found it and bring up nothing (opening it anew for each is slow).
            QPointer<QWidget> window;
            QByteArray opening;
            bool quiet = false;
            for (const UiRoad& r : inner) {
                if (!quiet || !window || !window->isVisible() || descBytes() != opening) {
                    QWidget* reopened = nullptr;
                    take(road, nullptr, &reopened);
                    window = reopened;
                    opening = descBytes();
                }
                quiet = false;
                if (window == nullptr || windowKind(window) != kind) {
                    continue;
                }
                // The reopened window's own road of that name.
                const QList<UiRoad> now = dialogroads::windowRoads(*window);
                const auto same = std::find_if(now.begin(), now.end(),
                                               [&r](const UiRoad& o) { return o.name == r.name; });
                if (same == now.end()) {
                    continue;
                }
                UiRoad whole = *same;
                whole.name = road.name + QStringLiteral(": ") + r.name;
                whole.steps = road.steps + r.steps;
                QMenu* popup = nullptr;
                const bool dialog = take(whole, window, nullptr, &popup);
                if (popup == nullptr) {
                    ++m_leaves;
                    quiet = !dialog;
                    continue;
                }
                if (menusSeen.contains(popup->objectName())) {
                    closePopups();
                    continue;
                }
                // A cell's right-button menu: each of its items, once per menu.
                menusSeen.insert(popup->objectName());
                QList<UiRoad> items;
                // A menu the mouse opened has no item active: the first Down goes to the first.
                dialogroads::menuRoads(popup, whole.name, {QStringLiteral("Down")}, items);
                closePopups();
                for (const UiRoad& item : items) {
                    QWidget* again = nullptr;
                    take(road, nullptr, &again);
                    QMenu* shown = nullptr;
                    if (again != nullptr) {
                        take(whole, again, nullptr, &shown);
                    }
                    // The reopened window's own menu, and in it the same item.
                    QList<UiRoad> now;
                    if (shown != nullptr) {
                        dialogroads::menuRoads(shown, whole.name, {QStringLiteral("Down")}, now);
                    }
                    const auto same =
                        std::find_if(now.begin(), now.end(),
                                     [&item](const UiRoad& r) { return r.name == item.name; });
                    if (same == now.end()) {
                        closePopups();
                        continue;
                    }
                    // The item's keys follow the click in the same window.
                    UiRoad full = *same;
                    full.steps = whole.steps;
                    full.steps.last() << same->steps.value(0);
                    ++m_leaves;
                    take(full, again);
                    closePopups();
                }
            }
        }
        m_fresh();
        return m_found;
    }

    // Limits the walk to the windows opened by the roads filter takes (all when unset).
    void setWindowFilter(std::function<bool(const UiRoad&)> filter) {
        m_windowFilter = std::move(filter);
    }

    // Leaves out the roads filter refuses (a run, say, that a test cannot wait for).
    void setRoadFilter(std::function<bool(const UiRoad&)> filter) {
        m_roadFilter = std::move(filter);
    }
    // A road that has not ended within limitMs stops the test program with its name.
    void setRoadLimit(int limitMs) { m_roadLimitMs = limitMs; }
    // Called before each road is taken (also the roads that open a window again); a road it
    // answers false for is not taken. A test that must survive a road that holds the program
    // names the road here before it is taken.
    void setRoadHook(std::function<bool(const UiRoad&)> hook) { m_roadHook = std::move(hook); }

    // The roads the last walk took to their end (a dialog, or nothing to walk on from).
    int roadsTaken() const { return m_leaves; }

    // Called for every message box a road brings up, the first dialog of the road or one after
    // it, and every question a window asks as it is closed for the next road, while the box is
    // up (before it is answered with its cancel).
    void setBoxHook(std::function<void(const UiRoad&, QMessageBox&)> hook) {
        m_boxHook = std::move(hook);
    }

private:
    static QString windowKind(QWidget* w) {
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('|') +
               w->windowTitle();
    }
    static void closePopups() {
        for (int i = 0; i < 10 && QApplication::activePopupWidget() != nullptr; ++i) {
            QApplication::activePopupWidget()->close();
        }
    }
    void closeWindows() {
        closePopups();
        dialogroads::closeWindowsBut(m_shell.controlCenter(), [this](QMessageBox& box) {
            if (m_boxHook) {
                m_boxHook(UiRoad{QStringLiteral("closing the windows"), {}, {}}, box);
            }
        });
    }

    // Takes road (from a fresh state unless in is the window it starts in); the window it
    // opened, the popup menu it showed, and the dialog it brought up (recorded): true when one
    // came.
    bool take(const UiRoad& road, QWidget* in, QWidget** opened = nullptr,
              QMenu** popup = nullptr) {
        if (m_roadFilter && !m_roadFilter(road)) {
            return false;
        }
        const testsupport::Watchdog roadGuard(road.name, m_roadLimitMs);
        if (in == nullptr) {
            closeWindows();
            m_fresh();
        }
        if (m_roadHook && !m_roadHook(road)) {
            if (opened != nullptr) {
                *opened = nullptr;
            }
            if (popup != nullptr) {
                *popup = nullptr;
            }
            return false;
        }
        const QList<QWidget*> before = dialogroads::shownWindows();
        bool dialogSeen = false;
        // A box deleted since may leave its address to the next: only live boxes count as seen.
        QList<QPointer<QMessageBox>> boxesSeen;
        QTimer watch;
        watch.setInterval(20);
        bool inTake = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // A menu that holds the road's command in its own loop leads to no dialog.
            if (inTake && QApplication::activePopupWidget() != nullptr) {
                closePopups();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (modal == nullptr) {
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal);
                box != nullptr && m_boxHook && !boxesSeen.contains(box)) {
                boxesSeen << QPointer<QMessageBox>(box);
                const QPointer<QMessageBox> guard(box);
                m_boxHook(road, *box);
                if (!guard || !guard->isVisible()) {
                    return;
                }
            }
            if (!dialogSeen && dialog != nullptr) {
                dialogSeen = true;
                DialogRoad found{road, QString::fromLatin1(dialog->metaObject()->className()),
                                 dialog->windowTitle()};
                m_found << found;
                const QPointer<QDialog> guard(dialog);
                if (m_atDialog) {
                    m_atDialog(found, *dialog);
                }
                if (!guard || !guard->isVisible()) {
                    return;
                }
            }
            // What is left open (or came after) is cancelled.
            if (dialog != nullptr) {
                dialog->reject();
                if (dialog->isVisible()) {
                    dialog->done(QDialog::Rejected);
                }
            } else {
                modal->close();
            }
        });
        watch.start();
        inTake = true;
        road.take();
        inTake = false;
        QTest::qWait(30);
        watch.stop();
        if (dialogSeen && m_afterDialog) {
            m_afterDialog(m_found.last());
        }
        if (popup != nullptr) {
            *popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
        if (opened != nullptr) {
            *opened = nullptr;
            for (QWidget* w : dialogroads::shownWindows()) {
                if (!before.contains(w) && !w->isModal()) {
                    *opened = w;
                }
            }
        }
        return dialogSeen;
    }
    static QByteArray descBytes() {
        return QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(),
                                                 QStringLiteral("compare"));
    }

    AppShell& m_shell;
    std::function<void()> m_fresh;
    std::function<void(const DialogRoad&, QDialog&)> m_atDialog;
    std::function<void(const DialogRoad&)> m_afterDialog;
    std::function<bool(const UiRoad&)> m_windowFilter;
    std::function<bool(const UiRoad&)> m_roadFilter;
    int m_roadLimitMs = 120000;
    std::function<bool(const UiRoad&)> m_roadHook;
    std::function<void(const UiRoad&, QMessageBox&)> m_boxHook;
    QList<DialogRoad> m_found;
    int m_leaves = 0;
};

// The program as a user finds it for a walk over its windows: its own ports and engine, every
// folder it works in the test's own, and the Control Center shown over the description fresh()
// makes.
class ProgramWindowsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        shell = &installFreshProgramPorts();
        setOutputWaitSleeper([](int) {});
        testsupport::runOwnEngineIn(dir.path());
        cfg().AD7Path = dir.path() + QLatin1Char('/');
        cfg().EN7Path = cfg().AD7Path;
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        fresh();
        // The Control Center's rows, and the dialogs behind them, are there only with their texts.
        InitCCGridTexts();
        shell->ShowControlCenter();
        ASSERT_NE(shell->controlCenter(), nullptr);
    }
    void TearDown() override {
        dialogroads::closeWindowsBut(nullptr);
        removeProgramPorts();
        setOutputWaitSleeper({});
        resetUndoState();
        QDir::setCurrent(previousFolder);
        ShellTest::TearDown();
    }
    static void fresh() {
        NewDescription(QStringLiteral("Walk"), true);
        NormalizeDescription(QString(), false, 0);
    }

    QTemporaryDir dir;
    QString previousFolder;
    AppShell* shell = nullptr;
};
