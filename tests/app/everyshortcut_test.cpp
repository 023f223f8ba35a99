// Every shortcut of every window, listed from the windows' own actions as the Control Center's
// roads open them: pressed in the window freshly shown, after its menus were opened and closed
// and what it holds changed since (a description change to undo, a text on the clipboard, the
// text selected), the key acts; a key that does nothing is one whose menu, opened now, offers
// nothing either. And in every such window each access key opens one thing: menu titles,
// buttons, radio buttons and check boxes apart.
#include "apptestfixture.h"
#include "dialogroads.h"
#include "ownenginewiring.h"
#include "testsupport.h"

#include "app/ccgrid.h"
#include "app/ui/programports.h"
#include "files/undo.h"
#include "model/descops.h"

#include <Qsci/qsciscintilla.h>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QTemporaryDir>

#include <iostream>

namespace {

// Whether a user reaches the action in its window: it is shown, and so is every menu it sits in
// up to the menu bar (an item of a hidden menu, such as the list windows' Edit menu outside the
// check results, has no key either).
bool reachable(const QAction* a) {
    if (!a->isVisible()) {
        return false;
    }
    for (QObject* o : a->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (reachable(menu->menuAction())) {
                return true;
            }
        } else if (o->isWidgetType()) {
            return true;
        }
    }
    return false;
}

struct ShortcutRow {
    QString window;
    QString key;
    QString item;
    QString verdict;  // "acts", "nothing to act on", or the fault
};

class EveryShortcut : public ProgramWindowsTest {
protected:
    void SetUp() override {
        ProgramWindowsTest::SetUp();
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("alpha beta\r\n");
        notes.close();
    }
    void closeOthers() const { dialogroads::closeWindowsBut(shell->controlCenter()); }
    // Takes road from a fresh start; the window it opened (the Control Center for none).
    QWidget* open(const UiRoad& road) const {
        closeOthers();
        fresh();
        const QList<QWidget*> before = dialogroads::shownWindows();
        // A file asked for is a text file of the test's own; any other dialog is given up.
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        // Only the road's first file dialog: one asked again (a name refused) is given up.
        bool fileGiven = false;
        QTimer reject;
        QObject::connect(&reject, &QTimer::timeout, [text, &fileGiven] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (files && files->acceptMode() == QFileDialog::AcceptOpen && !fileGiven) {
                fileGiven = true;
                files->selectFile(text);
                // Out of this slot: what the dialog raises next is answered by it again.
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            } else if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                d->reject();
            }
        });
        reject.start(20);
        if (road.take) {
            road.take();
        }
        QTest::qWait(30);
        reject.stop();
        for (QWidget* w : dialogroads::shownWindows()) {
            if (!before.contains(w) && !w->isModal()) {
                return w;
            }
        }
        return road.take ? nullptr : shell->controlCenter();
    }
    // What the window holds changes after its menus computed their states: an undo step, a text
    // on the clipboard, and the text of a text window selected.
    static void changeWhatItHolds(QWidget* window) {
        SnapshotTag tag{1, 'G', 0, 2, 0, 0};
        WriteUndoTmp(tag);
        curDesc().DescRecord.Title = QStringLiteral("Keys changed");
        AddUndo(QStringLiteral("change title"), true, 0, 0, QStringLiteral("test"));
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted "));
        if (auto* text = window->findChild<QsciScintilla*>()) {
            text->setFocus();
            text->selectAll(true);
        }
    }
    static void openAndCloseMenus(QWidget* window) {
        if (auto* bar = window->findChild<QMenuBar*>()) {
            for (QAction* top : bar->actions()) {
                if (QMenu* m = top->menu()) {
                    emit m->aboutToShow();
                    emit m->aboutToHide();
                }
            }
        }
    }
    static QString kindOf(QWidget* w) {
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('|') +
               w->windowTitle();
    }
};

TEST_F(EveryShortcut, EachKeyActsOnWhatTheWindowHoldsAndAccessKeysStandApart) {
    testsupport::Watchdog guard(QStringLiteral("every shortcut of every window"), 600000);
    DialogRoadWalker walker(*shell, [] { fresh(); });
    // The Control Center itself, then every window one of its roads opens (runs aside: a run's
    // windows are the run tests' own).
    QList<UiRoad> roads = {UiRoad{QStringLiteral("Control Center"), {}, {}}};
    static const QStringList runs = {"Currents", "Src Dat", "Load Dat", "FF Tab",
                                     "NF Tab",   "SWR",     "FF Plot"};
    for (const UiRoad& r : walker.controlCenterRoads()) {
        if (r.name.contains(QLatin1String("Ant Notes")) ||
            (r.name.startsWith(QLatin1String("button ")) && runs.contains(r.name.mid(7)))) {
            continue;
        }
        roads << r;
    }
    QList<ShortcutRow> table;
    QStringList faults;
    QSet<QString> windowsSeen;
    for (const UiRoad& road : roads) {
        QWidget* window = open(road);
        if (window == nullptr) {
            continue;
        }
        const QString kind = kindOf(window);
        if (windowsSeen.contains(kind)) {
            continue;
        }
        windowsSeen.insert(kind);
        for (const QString& f : dialogroads::clashingAccessKeys(*window)) {
            faults << window->windowTitle() + QStringLiteral(": ") + f;
        }
        QStringList names;
        for (QAction* a : window->findChildren<QAction*>()) {
            if (!a->shortcuts().isEmpty() && reachable(a)) {
                names << (a->objectName().isEmpty() ? a->text() : a->objectName());
            }
        }
        for (const QString& name : names) {
            QWidget* w = open(road);
            if (w == nullptr || kindOf(w) != kind) {
                continue;
            }
            QAction* action = nullptr;
            for (QAction* a : w->findChildren<QAction*>()) {
                if (a->objectName() == name || (a->objectName().isEmpty() && a->text() == name)) {
                    action = a;
                }
            }
            if (action == nullptr) {
                continue;
            }
            // The key may close the window or rebuild its menus: what the table names is taken
            // first.
            const QString title = w->windowTitle();
            const QString item = dialogroads::plain(action->text());
            const QPointer<QAction> still(action);
            const QPointer<QWidget> shown(w);
            openAndCloseMenus(w);
            changeWhatItHolds(w);
            bool acted = false;
            QObject::connect(action, &QAction::triggered, action, [&acted] { acted = true; });
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QWidget* focus = QApplication::focusWidget();
            const QKeySequence key = action->shortcuts().first();
            QTimer reject;
            QObject::connect(&reject, &QTimer::timeout, [] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    d->reject();
                }
            });
            reject.start(20);
            if (focus && focus->window() == w) {
                QTest::keySequence(focus, key);
            } else {
                // Nothing has the focus: the key comes to the window as the window system sends it.
                QTest::keySequence(w->windowHandle(), key);
            }
            QTest::qWait(30);
            reject.stop();
            QString verdict = QStringLiteral("acts");
            if (!acted) {
                // Nothing to act on only when the menu, opened now, offers nothing either.
                if (shown) {
                    openAndCloseMenus(shown);
                }
                verdict = still && still->isEnabled()
                              ? QStringLiteral("does nothing, though its menu offers it")
                              : QStringLiteral("nothing to act on");
            }
            table << ShortcutRow{title, key.toString(), item, verdict};
            if (verdict.startsWith(QLatin1String("does nothing"))) {
                faults << title + QStringLiteral(": ") + key.toString() + QStringLiteral(" (") +
                              item + QStringLiteral(") ") + verdict;
            }
        }
    }
    closeOthers();
    std::cout << "[ table  ] window | key | item | verdict\n";
    for (const ShortcutRow& r : table) {
        std::cout << "  " << r.window.toStdString() << " | " << r.key.toStdString() << " | "
                  << r.item.toStdString() << " | " << r.verdict.toStdString() << "\n";
    }
    std::cout << "[ windows] " << windowsSeen.size() << " windows, " << table.size()
              << " shortcuts\n";
    EXPECT_GT(windowsSeen.size(), 5);
    EXPECT_GT(table.size(), 3);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
