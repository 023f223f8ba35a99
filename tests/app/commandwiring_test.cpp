// Every command a user can give from the Control Center, through the program's own ports
// (installProgramPorts): each opens a window, asks a question or says what it cannot do. A
// command that ends in silence leaves the user guessing.
#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/description.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class CommandWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        shell = &installOwnEngineWiring(dialogs, dir.path());
        cfg().AD7Path = dir.path() + QLatin1Char('/');
        cfg().EN7Path = cfg().AD7Path;  // File > Exit writes LAST.QX there
        LoadDefaultDesc();
        shell->ShowControlCenter();
        cc = shell->controlCenter();
        ASSERT_NE(cc, nullptr);
        // Modal dialogs are closed as soon as they show: their showing is what is checked.
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalsShown << QString::fromLatin1(modal->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(modal)) {
                    d->reject();
                } else {
                    modal->close();
                }
            }
        });
        watchdog.start();
    }
    void TearDown() override {
        watchdog.stop();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != cc && w->isVisible()) {
                w->close();
            }
        }
        removeOwnEngineWiring(dialogs);
        ShellTest::TearDown();
    }

    // Runs one command and says what the user saw: a question or message, a modal dialog, a new
    // window; empty when nothing at all.
    QString seen(const std::function<void()>& command) {
        const qsizetype asked = dialogs->asked().size();
        modalsShown.clear();
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                before.insert(w);
            }
        }
        command();
        QTest::qWait(30);
        QStringList what;
        for (qsizetype i = asked; i < dialogs->asked().size(); ++i) {
            what << QStringLiteral("asked: ") + dialogs->asked()[i].prompt.left(60);
        }
        for (const QString& m : modalsShown) {
            what << QStringLiteral("dialog: ") + m;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !before.contains(w) && qobject_cast<QMenu*>(w) == nullptr) {
                what << QStringLiteral("window: ") +
                            QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        }
        // A closed window goes before the next command, as it does between a user's clicks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return what.join(QStringLiteral("; "));
    }

    QTemporaryDir dir;
    AppShell* shell = nullptr;
    frmMainMenu* cc = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    QTimer watchdog;
    QStringList modalsShown;
};

// The summary grid's rows and the action buttons.
TEST_F(CommandWiring, EveryGridRowAndActionButtonShowsSomething) {
    QStringList silent;
    QTableWidget* grid = cc->Grid1();
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem* caption = grid->item(row, 1);
        // The File and Wavelength rows (codes 2 and 4) only show what they say.
        const int code = row + 2;
        if (caption == nullptr || caption->text().isEmpty() || code == 2 || code == 4) {
            continue;
        }
        const QString name = QStringLiteral("row ") + caption->text();
        const QString what = seen([&] {
            grid->setFocus();
            grid->setCurrentCell(row, 1);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        if (what.isEmpty()) {
            silent << name;
        }
    }
    for (int i = 1; i <= 16; ++i) {
        QPushButton* b = cc->cmdMMAction(i);
        if (b == nullptr || !b->isVisible() || !b->isEnabled()) {
            continue;
        }
        const QString name = QStringLiteral("button ") + b->text();
        if (seen([b] { QTest::mouseClick(b, Qt::LeftButton); }).isEmpty()) {
            silent << name;
        }
    }
    EXPECT_EQ(silent.join(QStringLiteral(", ")).toStdString(), "")
        << "commands that end in silence";
}

// Every menu item a user can reach, but the program's end.
TEST_F(CommandWiring, EveryMenuItemShowsSomething) {
    // Items whose whole effect is a setting kept for later: the next file dialog starts in the
    // description folder; the settings are written as the defaults of the next start.
    const QSet<QString> marksOnly = {QStringLiteral("mnuFileDefaultFolder"),
                                     QStringLiteral("mnuOptionsSaveAsDefault")};
    QStringList silent;
    QStringList reached;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) {
                continue;
            }
            if (a->menu() != nullptr) {
                walk(a->menu());
                continue;
            }
            const QString name = a->objectName();
            if (name == QLatin1String("mnuFileExit")) {
                continue;
            }
            reached << name;
            const bool wasChecked = a->isChecked();
            const QString what = seen([a] { a->trigger(); });
            // A check mark that appears or goes shows the setting the item stands for.
            if (what.isEmpty() &&
                !(a->isCheckable() && (a->isChecked() || a->isChecked() != wasChecked)) &&
                !marksOnly.contains(name)) {
                silent << name;
            }
        }
    };
    for (QAction* top : cc->menuBar()->actions()) {
        if (top->menu() != nullptr && top->isVisible()) {
            walk(top->menu());
        }
    }
    EXPECT_GT(reached.size(), 40);
    EXPECT_EQ(silent.join(QStringLiteral(", ")).toStdString(), "")
        << "menu items that end in silence";
}

}  // namespace
