// The manual as the running program reaches it (installProgramPorts): Help > Contents, F1 on a
// control or a menu item, and a message that sends the user to the manual.
#include "app/apptestfixture.h"

#include "app/ccgrid.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/helpkey.h"
#include "app/ui/programports.h"
#include "common/dialogport.h"
#include "common/messages.h"
#include "files/undo.h"
#include "platform/ui/frmhelp.h"
#include "results/ui/frmeditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class HelpWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetUndoState();
        resetAppGlobals();
        installProgramPorts();
        // The build folder is a program folder, the manual beside the program.
        appGlobals().HelpFilePath = QStringLiteral(TARVO_BUILD_DIR "/QXW70.chm");
        LoadDefaultDesc();
        InitCCGridTexts();
        cc = std::make_unique<frmMainMenu>();
    }
    void TearDown() override {
        cc.reset();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }
    static frmHelp* helpWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* h = qobject_cast<frmHelp*>(w); h && h->isVisible()) {
                return h;
            }
        }
        return nullptr;
    }
    // The page and anchor the manual's window shows, relative to the manual's folder.
    static QString shown() {
        const frmHelp* h = helpWindow();
        if (!h) {
            return QStringLiteral("(no help window)");
        }
        const QUrl url = h->currentSource();
        const QString folder = QStringLiteral(TARVO_BUILD_DIR "/help/");
        QString page = url.toLocalFile();
        if (page.startsWith(folder)) {
            page = page.mid(folder.size());
        }
        return url.hasFragment() ? page + QLatin1Char('#') + url.fragment() : page;
    }

    std::unique_ptr<frmMainMenu> cc;
};

TEST_F(HelpWiring, ContentsOpensTheContentsPage) {
    QAction* contents = cc->menuItem(QStringLiteral("mnuHelpContents"));
    ASSERT_NE(contents, nullptr);
    contents->trigger();
    EXPECT_EQ(shown(), QStringLiteral("index.html"));
}

// F1 lands on the page of the control pressed on, else of its window.
TEST_F(HelpWiring, F1OpensThePageOfWhatIsInFront) {
    struct Case {
        QWidget* target;
        const char* page;
    };
    auto* grid = cc->findChild<QTableWidget*>(QStringLiteral("Grid1"));
    ASSERT_NE(grid, nullptr);
    const Case cases[] = {
        {cc->cmdMMAction(5), "reports.html#source-data"},
        {cc->cmdMMAction(4), "reports.html#currents"},
        {cc->cmdMMAction(1), "controlcenter.html"},  // no page of its own: the window's
        {grid, "controlcenter.html#rows"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.target, nullptr);
        QTest::keyClick(c.target, Qt::Key_F1);
        EXPECT_EQ(shown(), QLatin1String(c.page));
    }
    // The frequency sweep's button leads to the sweep's page while it stands for the sweep.
    cc->SetPlotButton(115);
    QTest::keyClick(cc->cmdMMAction(11), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("sweeps.html#frequency-sweep"));
    cc->SetPlotButton(111);
    QTest::keyClick(cc->cmdMMAction(11), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("controlcenter.html"));
}

// In a menu, the item's topic, else the menu's.
TEST_F(HelpWiring, F1InAMenuOpensTheMenusPage) {
    QAction* addDesc = cc->menuItem(QStringLiteral("mnuFileAddDesc"));
    QAction* open = cc->menuItem(QStringLiteral("mnuFileOpen"));
    ASSERT_NE(addDesc, nullptr);
    ASSERT_NE(open, nullptr);
    auto* file = qobject_cast<QMenu*>(open->parent());
    ASSERT_NE(file, nullptr);
    file->setActiveAction(addDesc);
    QTest::keyClick(file, Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("files.html#add-description"));
    file->setActiveAction(open);
    QTest::keyClick(file, Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("controlcenter.html#file-menu"));
}

// A report window opens its report's section; a text window opened with a context, that one.
TEST_F(HelpWiring, F1InATextWindowOpensItsPage) {
    ShowReportWindow(105, false, QStringLiteral("Source 1"), 8);
    frmEditor* report = ResultWin(105);
    ASSERT_NE(report, nullptr);
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("Dipole.TXT"));
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_FALSE(OpenFileInEditor(notes, true, true, true, false, false, 19));
    frmEditor* notesWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<frmEditor*>(w); e && e != report && e->isVisible()) {
            notesWindow = e;
        }
    }
    ASSERT_NE(notesWindow, nullptr);
    const struct {
        frmEditor* window;
        const char* page;
    } cases[] = {{report, "reports.html#source-data"}, {notesWindow, "files.html#notes"}};
    for (const auto& c : cases) {
        QWidget* text = c.window->focusWidget() ? c.window->focusWidget() : c.window;
        QTest::keyClick(text, Qt::Key_F1);
        EXPECT_EQ(shown(), QLatin1String(c.page));
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmEditor*>(w)) {
            w->hide();
            w->deleteLater();
        }
    }
    QApplication::processEvents();
}

// A box with OK and Help is closed by Escape as any box with one answer is.
TEST_F(HelpWiring, EscapeClosesABoxThatOffersHelp) {
    bool pressed = false;
    bool stayed = false;
    int waits = 0;
    std::function<void()> press = [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            pressed = true;
            QTest::keyClick(box, Qt::Key_Escape);
            stayed = box->isVisible();
            if (stayed) {
                // Answer, so that the test ends.
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        if (++waits < 3000) {
            QTimer::singleShot(10, press);
        }
    };
    QTimer::singleShot(0, press);
    ShowMessage(123);
    waits = 3000;
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(stayed);
}

// The Antenna Notes question of Save As explains the notes, not the window it stands over; its
// answer is still the user's once the manual is closed.
TEST_F(HelpWiring, F1InTheNotesQuestionOpensTheNotesPage) {
    QString helpShown;
    int waits = 0;
    std::function<void()> press = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QLatin1String("frmAntNotesAction")) {
            if (helpShown.isEmpty()) {
                QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_F1);
                helpShown = shown();
                if (frmHelp* h = helpWindow()) {
                    h->close();
                }
            } else {
                QTest::keyClick(modal, Qt::Key_N);
                return;
            }
        }
        if (++waits < 3000) {
            QTimer::singleShot(10, press);
        }
    };
    QTimer::singleShot(0, press);
    const int answer = dialogs().askNotesAction(QStringLiteral("Yagi.QX"), QStringLiteral("new"),
                                                QStringLiteral("old"));
    waits = 3000;
    EXPECT_EQ(helpShown, QStringLiteral("files.html#notes"));
    EXPECT_EQ(answer, mb::No);
}

// Message 123 says "See manual": its box offers Help, which opens the explanation in a window
// that takes input over the box, and leaves the box up until it is answered.
TEST_F(HelpWiring, MessageBoxHelpOpensItsExplanation) {
    int waits = 0;
    bool helpClicked = false;
    bool answered = false;
    QString helpShown;
    // Each step waits for the window it expects (up to 30 s) rather than for a time.
    std::function<void()> press = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* help = qobject_cast<frmHelp*>(modal)) {
            helpShown = shown();
            help->close();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!helpClicked) {
                helpClicked = true;
                box->button(QMessageBox::Help)->click();
            } else if (!helpShown.isEmpty()) {
                answered = true;
                box->button(QMessageBox::Ok)->click();
                return;
            }
        }
        if (++waits < 3000) {
            QTimer::singleShot(10, press);
        }
    };
    QTimer::singleShot(0, press);
    ShowMessage(123);
    waits = 3000;  // no press after the box has gone
    QApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_EQ(helpShown, QStringLiteral("ground.html#msg123"));
}

}  // namespace
