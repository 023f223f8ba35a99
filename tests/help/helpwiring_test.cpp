// The manual as the running program reaches it (installProgramPorts): Help > Contents, F1 on a
// control or a menu item, and a message that sends the user to the manual.
#include "app/apptestfixture.h"

#include "app/ccgrid.h"
#include "app/commanddispatch.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/startupnotices.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/helpkey.h"
#include "app/ui/programports.h"
#include "calc/sweep.h"
#include "calc/ui/frmfm.h"
#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/programend.h"
#include "common/shellstate.h"
#include "common/ui/frminput.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/descfilekinds.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/upkeep.h"
#include "platform/ui/frmhelp.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmswrplot.h"
#include "plot/ui/frmviewant.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmshowlist.h"
#include "testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs each test on the installed program ports and a new main window over the default
// description. The tests send F1 or a click, then compare what shown() reads from the manual's
// window, as "page#anchor", with the expected place. helpWindow() finds that window among the
// application's top-level widgets, so no test has to keep a pointer to it.
class HelpWiring : public ShellTest {
protected:
    void SetUp() override {
        // The order matters: the shared state is cleared before the ports go in, and the main
        // window is made last, when the ports, the manual's path, the description and the grid
        // texts are in place.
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
        // The window goes first, so that it is destroyed while the ports installed in SetUp are
        // still there.
        cc.reset();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }
    // Returns the first visible manual window, or null. A window that was closed but not yet
    // deleted is hidden and does not count.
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
        // The text makes a failed comparison say that no window was open. It is also not empty,
        // which lets a test that waits for a first result go on.
        if (!h) {
            return QStringLiteral("(no help window)");
        }
        const QUrl url = h->currentSource();
        const QString folder = QStringLiteral(TARVO_BUILD_DIR "/help/");
        QString page = url.toLocalFile();
        // With the folder cut off, wires.html opened at the anchor stepped-diameter reads
        // "wires.html#stepped-diameter". A page from any other folder keeps its full path and so
        // matches no expected place.
        if (page.startsWith(folder)) {
            page = page.mid(folder.size());
        }
        return url.hasFragment() ? page + QLatin1Char('#') + url.fragment() : page;
    }
    // F1 in the Control Center's menu with the named item active in it.
    void pressF1OnMenuItem(const char* name) {
        QAction* item = cc->menuItem(QLatin1String(name));
        ASSERT_NE(item, nullptr) << name;
        // The menu is taken from the action's parent object, so this works for items that were
        // created as children of their menu.
        auto* menu = qobject_cast<QMenu*>(item->parent());
        ASSERT_NE(menu, nullptr) << name;
        // The menu is not popped up. The key goes straight to it, and the active action is what
        // tells which item F1 is about.
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_F1);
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
    // The manual stays open from one case to the next, so each F1 has to change the page in the
    // window that shown() finds.
    for (const Case& c : cases) {
        ASSERT_NE(c.target, nullptr);
        QTest::keyClick(c.target, Qt::Key_F1);
        EXPECT_EQ(shown(), QLatin1String(c.page));
    }
    // The frequency sweep's button leads to the sweep's page while it stands for the sweep.
    cc->SetPlotButton(115);
    QTest::keyClick(cc->cmdMMAction(11), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("sweeps.html#frequency-sweep"));
    // With 111 the same button has no place of its own, and F1 falls back to the window's page.
    cc->SetPlotButton(111);
    QTest::keyClick(cc->cmdMMAction(11), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("controlcenter.html"));
}

// In a menu, the item's topic, else the menu's.
TEST_F(HelpWiring, F1InAMenuOpensTheMenusPage) {
    // An ASSERT inside the helper leaves only the helper. The wrapper ends the test as well, which
    // would otherwise compare the page of an earlier key press.
    ASSERT_NO_FATAL_FAILURE(pressF1OnMenuItem("mnuFileAddDesc"));
    EXPECT_EQ(shown(), QStringLiteral("files.html#add-description"));
    ASSERT_NO_FATAL_FAILURE(pressF1OnMenuItem("mnuFileOpen"));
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
    // False is the result expected of a file that opened. The call gives no pointer to its window,
    // so the loop below looks for a visible editor other than the report's.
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
        // The key goes to the focused child, where a real key press would arrive, and to the
        // window itself if nothing in it has the focus.
        QWidget* text = c.window->focusWidget() ? c.window->focusWidget() : c.window;
        QTest::keyClick(text, Qt::Key_F1);
        EXPECT_EQ(shown(), QLatin1String(c.page));
    }
    // Hiding works at once, so later searches for visible windows pass these editors over, while
    // deleteLater leaves the pointers of the list valid until the loop is done.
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
    // ShowMessage does not return before the box is answered, so the answer has to come from a
    // timer that fires inside the box's event loop. The function schedules itself again every 10
    // ms until a message box is the active modal widget, and gives up after 3000 tries, about 30
    // seconds.
    std::function<void()> press = [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            pressed = true;
            QTest::keyClick(box, Qt::Key_Escape);
            // Read right after the key: a box that took Escape as its answer is already hidden
            // here.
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
    // Queued before the blocking call below; it first runs once the box has started its event
    // loop.
    QTimer::singleShot(0, press);
    ShowMessage(123);
    // With the count at its limit, no step schedules another one.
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
            // The question is met twice. The first time helpShown is empty: F1 is pressed, the
            // page is noted and the manual closed. The second time the question is answered. If F1
            // opened nothing, shown() still returns a text, so the next pass answers and the test
            // ends.
            if (helpShown.isEmpty()) {
                QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_F1);
                helpShown = shown();
                if (frmHelp* h = helpWindow()) {
                    h->close();
                }
            } else {
                // N is the key for No. The expected mb::No below therefore also shows that the
                // question still took keys after the manual had closed.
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

// F1 pressed in whatever modal window the command opens first; the page and section shown. Every
// window the command opens is then closed unanswered (No, Cancel, Escape).
QString f1InModal(const std::function<void()>& command, QString (*shown)()) {
    // Stays as the result if the command opens no modal window, so the comparison with a place in
    // the manual fails with a clear text.
    QString seen = QStringLiteral("(no modal window)");
    bool pressed = false;
    // A repeating timer, since a command may open several windows one after another, and each has
    // to be closed before the command can return.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        // The manual may itself be the active modal widget. It is left open and gets no F1 of its
        // own.
        if (!m || qobject_cast<frmHelp*>(m)) {
            return;
        }
        if (!pressed) {
            // Set before the key is sent: if handling the key runs an event loop, the timer can
            // fire again inside it, and only the first window is to get F1.
            pressed = true;
            QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_F1);
            seen = shown();
        }
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            // A box with Yes, No and Cancel gets No. A box without No gets the button Qt assigns
            // to Escape, and if there is none, its first button, so that a box is always closed by
            // some answer.
            QAbstractButton* b = box->button(QMessageBox::No) ? box->button(QMessageBox::No)
                                 : box->escapeButton()        ? box->escapeButton()
                                                              : box->buttons().first();
            b->click();
        } else if (auto* d = qobject_cast<QDialog*>(m)) {
            // Rejecting ends the dialog's event loop as Cancel does, so the command carries
            // nothing out.
            d->reject();
        } else {
            m->close();
        }
    });
    poll.start();
    // Blocks while the command's windows are open; the timer fires in their event loops. The
    // lambda refers to locals of this function, which is why the timer is a local too: its
    // connection ends with it.
    command();
    poll.stop();
    return seen;
}

// Finds a menu at any depth below the window, so a submenu such as "Calculating Engine" is found
// like a top menu. The "&" that marks the shortcut letter is dropped before comparing, so "&Wire"
// matches "Wire". Returns null if no title matches; the window itself must not be null.
QMenu* menuTitled(QWidget* window, const char* title) {
    for (QMenu* m : window->findChildren<QMenu*>()) {
        if (QString(m->title()).remove(QLatin1Char('&')) == QLatin1String(title)) {
            return m;
        }
    }
    return nullptr;
}

// F1 in each window, dialog, box and open menu lands on the page and section about it.
TEST_F(HelpWiring, F1LandsOnThePlaceOfEachWindowDialogBoxAndMenu) {
    // Runs the Control Center command with this number and drops its output. If the command opens
    // a modal window, the call lasts until that window is closed.
    const auto mm = [](int code) {
        MMOut out;
        RunMM(code, 0, out, false, VVariant::null(), false, 0);
    };
    // A window or action that is missing is recorded as a failure. The ASSERT leaves only this
    // lambda, so the test itself goes on.
    const auto trigger = [](QWidget* window, const char* name) {
        QAction* a = window ? window->findChild<QAction*>(QLatin1String(name)) : nullptr;
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    QTemporaryDir work;
    // A second wire beside the first, so that the Wires window can delete one.
    {
        Description& d = curDesc();
        testsupport::copyFirstWire(d);
        // Moves both ends of wire 2 by 1 in the first coordinate, so that the copy does not lie on
        // wire 1. The ends are written directly, and NormalizeDescription then runs over the
        // changed description.
        d.WireEnds(1, 1, 2) += 1.0f;
        d.WireEnds(1, 2, 2) += 1.0f;
        NormalizeDescription(QString(), false, 0);
    }
    // A small sweep, so that the SWR plot can open.
    VArray<float, 3>& sweep = SweepResults();
    // The bounds come in pairs: points 1 to 2, 1 to 1, and values 1 to 3. The loop fills in the
    // points 14.1 and 14.2, each with 50 and 0 as its other two values.
    sweep.ReDim(1, 2, 1, 1, 1, 3);
    for (int i = 1; i <= 2; ++i) {
        sweep(i, 1, 1) = 14.0f + 0.1f * float(i);
        sweep(i, 1, 2) = 50.0f;
        sweep(i, 1, 3) = 0.0f;
    }
    // Commands 5 and 6 open the editor windows that are then found under the keys "G" and "S".
    // They stay open, because the menu cases and the dialog cases below both use them.
    mm(5);
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    mm(6);
    frmMenus* sources = editorWindows()->window(QStringLiteral("S"));
    ASSERT_NE(sources, nullptr);
    // The plot windows have keys of their own: "S" is the SWR plot here, while "S" in
    // editorWindows() is the Sources window.
    ShowPlotWindow(QStringLiteral("S"));
    ASSERT_NE(frmSWRPlot(), nullptr);
    QWidget* swr = frmSWRPlot();
    ShowPlotWindow(QStringLiteral("2"));
    QWidget* plot2d = frm2DPlot();
    ASSERT_NE(plot2d, nullptr);
    mm(110);
    QWidget* viewAnt = frmVAPlot();
    ASSERT_NE(viewAnt, nullptr);
    // The report windows as the Control Center's output commands show them.
    const auto report = [](int32_t kind) -> QWidget* {
        // Opens the report and returns the widget that would get the keys. If no window came up
        // the result is null, which the loop below reports under the case's name.
        ShowReportWindow(kind, false, QStringLiteral("report"), 8);
        frmEditor* w = ResultWin(kind);
        return w && w->focusWidget() ? w->focusWidget() : w;
    };

    // The target is a function, so a report is opened and a menu looked up only when its case is
    // reached, inside the trace that names the case.
    struct Shown {
        const char* name;
        std::function<QWidget*()> target;  // a window's control, or a menu opened
        const char* place;
    };
    const Shown windows[] = {
        {"Wires window", [&] { return wires; }, "wires.html"},
        {"Wires: Wire menu", [&] { return menuTitled(wires, "Wire"); }, "editing.html#item-menu"},
        {"Wires: Create menu", [&] { return menuTitled(wires, "Create"); },
         "wiretools.html#create"},
        {"Wires: Other menu", [&] { return menuTitled(wires, "Other"); },
         "editing.html#other-menu"},
        {"Wires: Edit menu", [&] { return menuTitled(wires, "Edit"); }, "editing.html#rows"},
        {"Sources: Source menu", [&] { return menuTitled(sources, "Source"); },
         "editing.html#item-menu"},
        {"Sources: Other menu", [&] { return menuTitled(sources, "Other"); },
         "editing.html#other-menu"},
        {"SWR plot", [&] { return swr; }, "plots.html#swr-plot"},
        {"SWR plot: View menu", [&] { return menuTitled(swr, "View"); }, "plots.html#swr-plot"},
        {"2-D plot", [&] { return plot2d; }, "plots.html#plot-2d"},
        {"View Antenna", [&] { return viewAnt; }, "viewant.html"},
        {"Source Data", [&] { return report(105); }, "reports.html#source-data"},
        {"Far Field table", [&] { return report(107); }, "reports.html#far-field-table"},
        {"Currents", [&] { return report(104); }, "reports.html#currents"},
        {"Control Center: Utilities menu", [&] { return menuTitled(cc.get(), "Utilities"); },
         "controlcenter.html#utilities-menu"},
        {"Options > Calculating Engine", [&] { return menuTitled(cc.get(), "Calculating Engine"); },
         "engines.html#choosing"},
        {"Options > External Calculating Engine File",
         [&] { return menuTitled(cc.get(), "External Calculating Engine File. . ."); },
         "engines.html#engine-file"},
        {"Options > Show Ext Calc Eng Console",
         [&] { return menuTitled(cc.get(), "Show Ext Calc Eng Console. . ."); },
         "engines.html#console"},
        {"View Antenna: File menu", [&] { return menuTitled(viewAnt, "File"); },
         "viewant.html#file-menu"},
        {"View Antenna: Edit menu", [&] { return menuTitled(viewAnt, "Edit"); },
         "viewant.html#edit-menu"},
        {"View Antenna: View menu", [&] { return menuTitled(viewAnt, "View"); },
         "viewant.html#view-menu"},
        {"View Antenna: Options menu", [&] { return menuTitled(viewAnt, "Options"); },
         "viewant.html#options-menu"},
        {"View Antenna: Reset menu", [&] { return menuTitled(viewAnt, "Reset"); },
         "viewant.html#reset-menu"},
    };
    for (const Shown& c : windows) {
        SCOPED_TRACE(c.name);
        QWidget* target = c.target();
        ASSERT_NE(target, nullptr);
        auto* menu = qobject_cast<QMenu*>(target);
        if (menu) {
            // popup() returns at once, where exec() would block, so the key can be sent to the
            // open menu. The position does not matter to F1; the parent's corner only puts the
            // menu somewhere.
            menu->popup(target->parentWidget()->mapToGlobal(QPoint(0, 0)));
        }
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(shown(), QLatin1String(c.place));
        // The menu is closed before the next case, whose key is meant for another window.
        if (menu) {
            menu->hide();
        }
    }
    // The Control Center and its rows stand for the saved patterns in Trace View.
    shellState().TraceViewMode = true;
    // The flag is set directly, without the question that entering Trace View asks, so the window
    // has to be told to bring its controls in line. The same pair of steps leads back to normal
    // operation below.
    cc->SyncTraceViewControls();
    for (QWidget* target : {static_cast<QWidget*>(cc.get()), static_cast<QWidget*>(cc->Grid1())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(shown(), QStringLiteral("traceview.html"));
    }
    shellState().TraceViewMode = false;
    cc->SyncTraceViewControls();
    QTest::keyClick(cc->Grid1(), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("controlcenter.html#rows"));
    // An item of an open menu that is explained on another page than its menu.
    ASSERT_NO_FATAL_FAILURE(pressF1OnMenuItem("mnuOptionsPowerLevel"));
    EXPECT_EQ(shown(), QStringLiteral("sources.html#power"));

    // Set by the case that changes a notes file and used after the loop. As a QPointer it turns
    // null if the window is deleted in between.
    QPointer<frmEditor> notesWindow;
    struct Modal {
        const char* name;
        std::function<void()> command;
        const char* place;
    };
    // The cases run in this order and share the program's state. The file name set for the Antenna
    // Notes question stays in force for the cases after it, and the two SWR cases clear and then
    // set the same flag. A case that is moved or added can change which window a later command
    // opens first.
    const Modal modals[] = {
        {"Frequency dialog", [&] { mm(3); }, "controlcenter.html#rows"},
        {"Copy Wires dialog", [&] { trigger(wires, "mnuItemCopyWires"); },
         "wiretools.html#transform"},
        {"Create Radials dialog", [&] { trigger(wires, "mnuCreateRadials"); },
         "wiretools.html#radials"},
        {"File Open dialog", [&] { mm(101); }, "files.html#descriptions"},
        {"Save As dialog", [&] { mm(102); }, "files.html#descriptions"},
        {"Add Description dialog", [&] { trigger(cc.get(), "mnuFileAddDesc"); },
         "files.html#add-description"},
        {"Help > About", [&] { trigger(cc.get(), "mnuHelpAbout"); },
         "controlcenter.html#help-menu"},
        {"Ant Notes: create it?",
         [&] {
             // The description is named after a file in the temporary folder, where no notes file
             // lies beside it, so the command has to ask whether to create one.
             SetDescFileName(work.filePath(QStringLiteral("ant.QX")));
             mm(103);
         },
         "files.html#notes"},
        {"Stepped Diameter Correction dialog", [&] { trigger(cc.get(), "mnuOptionsSDC"); },
         "wires.html#stepped-diameter"},
        {"Load Data without loads", [&] { mm(106); }, "reports.html#load-data"},
        {"Trace View: end normal operation?",
         [] {
             MMOut out;
             RunMM(121, -1, out, false, VVariant::null(), false, 0);
         },
         "traceview.html#entering"},
        {"Exit Without Saving: sure?", [&] { mm(119); }, "files.html#session"},
        {"Folders > Description: its folder gone",
         [&] {
             const QString kept = cfg().EN7Path;
             // The folder "gone" is never created inside the temporary one. The command only sees
             // this path while it runs; the old setting is put back because later cases use the
             // same configuration.
             cfg().EN7Path = work.filePath(QStringLiteral("gone/"));
             trigger(cc.get(), "mnuOptionsFoldersDescription");
             cfg().EN7Path = kept;
         },
         "files.html#folders"},
        {"Open: save the changed description?",
         [&] {
             // Stands in for an edit by the user: a snapshot and an undo entry are made and the
             // description is marked as modified. Command 101, which opened the file dialog
             // directly in an earlier case, now has to ask about saving first.
             SnapshotTag tag{1, 0, 0, 0, 0, 0};
             WriteUndoTmp(tag);
             AddUndo(QStringLiteral("change"), true, 1, 0, QStringLiteral("test"));
             workFileNames().descModified = true;
             mm(101);
         },
         "files.html#session"},
        {"SWR Sweep Parameters dialog",
         [&] {
             // With the lowest bit of SweepFlags clear, command 109 starts with the parameters
             // dialog.
             changeState().SweepFlags &= ~1;
             mm(109);
         },
         "sweeps.html#swr-sweep"},
        {"SWR: view the last sweep's data?",
         [&] {
             // With the plot unloaded and the lowest bit set, the same command starts with the
             // question about the last sweep's data instead of the dialog.
             UnloadSWRPlot();
             changeState().SweepFlags |= 1;
             mm(109);
         },
         "sweeps.html#swr-sweep"},
        {"Power Level dialog", [&] { trigger(cc.get(), "mnuOptionsPowerLevel"); },
         "sources.html#power"},
        {"Calculation Time box", [&] { trigger(cc.get(), "mnuUtilCalcTime"); },
         "controlcenter.html#utilities-menu"},
        {"View File dialog", [&] { trigger(cc.get(), "mnuFileView"); },
         "reports.html#text-windows"},
        {"Edit File dialog", [&] { trigger(cc.get(), "mnuFileEdit"); },
         "reports.html#text-windows"},
        {"Wire > Add dialog", [&] { trigger(wires, "mnuItemAdd"); }, "editing.html#add-items"},
        {"Wire > Delete dialog", [&] { trigger(wires, "mnuItemDelete"); },
         "editing.html#delete-items"},
        {"Wire > Move Wire(s) in List dialog", [&] { trigger(wires, "mnuItemMoveInList"); },
         "editing.html#move-in-list"},
        {"Wire > Change Height by dialog", [&] { trigger(wires, "mnuItemChangeHeightBy"); },
         "wiretools.html#change-height"},
        {"Wire > Split Wires dialog", [&] { trigger(wires, "mnuItemSplitWires"); },
         "wiretools.html#split"},
        {"Wire > Stack dialog", [&] { trigger(wires, "mnuItemStack"); }, "wiretools.html#stack"},
        {"Exit: save the changed notes?",
         [&] {
             const QString notes = work.filePath(QStringLiteral("notes.TXT"));
             QFile text(notes);
             // If this fails, only the lambda is left. No modal window has opened by then, so
             // f1InModal returns its "(no modal window)" text and the case fails by that as well.
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.close();
             // Taken before the file is opened, so that the new editor can be told from the report
             // windows that are still open.
             const QWidgetList before = QApplication::topLevelWidgets();
             ASSERT_FALSE(OpenFileInEditor(notes, false, true, true, false, false, 19));
             for (QWidget* w : QApplication::topLevelWidgets()) {
                 if (auto* e = qobject_cast<frmEditor*>(w);
                     e && e->isVisible() && !before.contains(w)) {
                     notesWindow = e;
                 }
             }
             ASSERT_FALSE(notesWindow.isNull());
             auto* editing = notesWindow->findChild<QsciScintilla*>();
             ASSERT_NE(editing, nullptr);
             // An unchanged text gives no reason to ask, so a word is added before the windows are
             // asked about exiting.
             editing->append(QStringLiteral("changed"));
             AskTextWindowsBeforeExit();
         },
         "files.html#session"},
        {"Exit: LAST.QX is read-only",
         [&] {
             QFile last(LastDescFilePath());
             ASSERT_TRUE(last.open(QIODevice::WriteOnly));
             last.close();
             // Without write permission for its owner the file cannot be replaced, which is what
             // command 120 has to report. The permission is given back after the command, so that
             // the file can be written again.
             ASSERT_TRUE(last.setPermissions(QFile::ReadOwner));
             mm(120);
             last.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
         },
         "files.html#session"},
    };
    for (const Modal& c : modals) {
        SCOPED_TRACE(c.name);
        // f1InModal is a free function outside the fixture, so the protected shown() is handed to
        // it as a pointer.
        EXPECT_EQ(f1InModal(c.command, &HelpWiring::shown), QLatin1String(c.place));
    }
    // The notes window goes without its question.
    if (notesWindow) {
        notesWindow->hide();
        notesWindow->deleteLater();
    }

    // A list window of the Utilities menu.
    trigger(cc.get(), "mnuUtilCompVer");
    frmShowList* versions = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* l = qobject_cast<frmShowList*>(w); l && l->isVisible()) {
            versions = l;
        }
    }
    ASSERT_NE(versions, nullptr);
    QTest::keyClick(versions->grid(), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("controlcenter.html#utilities-menu"));
    delete versions;

    // The windows of the first half are taken down and the sweep data dropped before another
    // description is loaded.
    UnloadSWRPlot();
    Unload2DPlot();
    UnloadViewAntenna();
    for (int32_t kind : {104, 105, 107}) {
        UnloadResultWin(kind);
    }
    resetSweepResults();
    wires->close();
    sources->close();
    QApplication::processEvents();

    // A vertical standing on real ground, and a wire with too long segments above it.
    const QString deck = work.filePath(QStringLiteral("contact.NEC"));
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Wire 1 runs from height 0 to 10, so it touches the ground. Its 21 segments are about 0.48 m
    // long, a small part of the wavelength of about 21.4 m at 14 MHz. Wire 2 starts at height 5
    // and is 20 m long in 3 segments, about 6.7 m or 0.31 wavelengths each, which is what the
    // segment check has to complain about.
    f.write(
        "CM ground contact\nCE\nGW 1 21 0 0 0 0 0 10 0.001\nGW 2 3 5 0 5 5 0 25 0.001\n"
        "GE 1\nGN 2 0 0 0 13 0.005\nEX 0 1 1 0 1 0\nFR 0 1 0 0 14 0\nEN\n");
    f.close();
    ASSERT_TRUE(LoadStartDescription(deck));
    // The import's report, held while the program starts and shown once it is up, explains NEC
    // decks.
    ShowHeldImportReport();
    frmShowList* importReport = nullptr;
    // Several kinds of lists share the class frmShowList, so the title decides which of the
    // visible ones is the import's report.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* l = qobject_cast<frmShowList*>(w);
        if (l && l->isVisible() && l->list().title == QLatin1String("NEC File Input")) {
            importReport = l;
        }
    }
    ASSERT_NE(importReport, nullptr);
    QTest::keyClick(importReport->grid(), Qt::Key_F1);
    EXPECT_EQ(shown(), QStringLiteral("files.html#nec"));
    importReport->close();
    // The box that says so when the ground becomes real.
    EXPECT_EQ(f1InModal(
                  [] {
                      bool found = false;
                      CkRealGndContact(true, found);
                  },
                  &HelpWiring::shown),
              QStringLiteral("ground.html#ground-contact"));
    // The check list: a line that sends the user to the manual has its own section, the
    // others the list's.
    trigger(cc.get(), "mnuOutputsSegCk");
    frmShowList* check = checkListWindow();
    ASSERT_NE(check, nullptr);
    QTableWidget* lines = check->grid();
    // Returns the first row whose first cell begins with the text, or -1 if there is none. A cell
    // without an item is passed over.
    const auto rowOf = [lines](const QString& start) {
        for (int r = 0; r < lines->rowCount(); ++r) {
            if (lines->item(r, 0) && lines->item(r, 0)->text().startsWith(start)) {
                return r;
            }
        }
        return -1;
    };
    const int contact = rowOf(QStringLiteral("WARNING: Wire connected to real"));
    const int tooLong = rowOf(QStringLiteral("Wire 2 segment length too long"));
    ASSERT_GE(contact, 0);
    // Since contact is at least 0, this also rules out -1 for tooLong.
    ASSERT_GT(tooLong, contact);
    // Each row expects another place than the row before it, so a click that does not select its
    // line shows up as the previous place. The third entry checks that the right button selects a
    // line as the left one does.
    const struct {
        int row;
        Qt::MouseButton button;
        const char* place;
    } rows[] = {
        {contact, Qt::LeftButton, "ground.html#ground-contact"},
        {tooLong, Qt::LeftButton, "wires.html#segment-check"},
        {contact, Qt::RightButton, "ground.html#ground-contact"},
        {0, Qt::LeftButton, "wires.html#segment-check"},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.row);
        // visualRect() gives coordinates of the viewport, so the click has to go to the viewport
        // and not to the table. F1 is then sent to the window, which has to find the section from
        // the selected line.
        QTest::mouseClick(lines->viewport(), c.button, {},
                          lines->visualRect(lines->model()->index(c.row, 0)).center());
        QTest::keyClick(check, Qt::Key_F1);
        EXPECT_EQ(shown(), QLatin1String(c.place));
    }
    check->close();

    // A wire of no length stops a run, and says so.
    Description& d = curDesc();
    for (int a = 1; a <= 3; ++a) {
        // Puts the second end of wire 2 on its first end in all three coordinates. Because the
        // ends are written directly, the stored length is set to zero as well and the connections
        // are worked out again before the run.
        d.WireEnds(a, 2, 2) = d.WireEnds(a, 1, 2);
    }
    d.WireLength(2) = 0.0f;
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
    EXPECT_EQ(f1InModal([&] { mm(105); }, &HelpWiring::shown),
              QStringLiteral("wires.html#segment-check"));
}

// Change Loop Size asks for the loop's wires, and lists why wires that make no loop are refused.
TEST_F(HelpWiring, F1InChangeLoopSizesQuestionAndErrorsLandsOnTheLoopSize) {
    MMOut out;
    RunMM(5, 0, out, false, VVariant::null(), false, 0);
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    // Returns the visible error list, or null while there is none. The cast in the last line gives
    // both returns the same type, without which the lambda would not compile.
    const auto errorList = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* l = qobject_cast<frmShowList*>(w);
                l && l->isVisible() && l->list().title == QLatin1String("Loop Resize Errors")) {
                return l;
            }
        }
        return static_cast<frmShowList*>(nullptr);
    };
    QString inQuestion;
    QString inList;
    int waits = 0;
    std::function<void()> step = [&] {
        auto* ask = qobject_cast<frmInput*>(QApplication::activeModalWidget());
        if (ask && ask->windowTitle().startsWith(QLatin1String("Select Loop Wires"))) {
            // The first pass finds no list, enters wire 1 in both fields and presses OK. The
            // refusal leaves the question open and shows the list, so the next pass comes in here,
            // presses F1 in the list and then in the question, and cancels.
            if (frmShowList* list = errorList()) {
                QTest::keyClick(list->grid(), Qt::Key_F1);
                inList = shown();
                QTest::keyClick(ask->focusWidget() ? ask->focusWidget() : ask, Qt::Key_F1);
                inQuestion = shown();
                ask->cmdCancel()->click();
                return;
            }
            // The one wire of the dipole is no loop.
            ask->txtInput(1)->setText(QStringLiteral("1"));
            ask->txtInput(2)->setText(QStringLiteral("1"));
            ask->cmdOk()->click();
        }
        if (++waits < 3000) {
            QTimer::singleShot(10, step);
        }
    };
    QTimer::singleShot(0, step);
    QAction* change = wires->findChild<QAction*>(QStringLiteral("mnuItemChangeLoopSize"));
    ASSERT_NE(change, nullptr);
    change->trigger();
    waits = 3000;
    EXPECT_EQ(inQuestion, QStringLiteral("wiretools.html#loop-size"));
    EXPECT_EQ(inList, QStringLiteral("wiretools.html#loop-size"));
    // errorList() returns null if the list never came up, and deleting null does nothing.
    delete errorList();
    wires->close();
    QApplication::processEvents();
}

// The warnings Qt prints on stderr while it lives, but for the offscreen platform's notices of
// what it cannot do.
class QtWarnings {
public:
    // Qt has one message handler for the whole process. The previous one is kept and put back by
    // the destructor, so two objects of this class would have to end in the reverse order of their
    // making.
    QtWarnings() { m_previous = qInstallMessageHandler(&QtWarnings::record); }
    ~QtWarnings() {
        qInstallMessageHandler(m_previous);
        seen().clear();
    }
    QStringList said() const { return seen(); }

private:
    // The handler is a plain function and cannot refer to an object, so the texts lie in a static
    // list shared by all objects of the class. The destructor empties it, or the next object would
    // start with old warnings.
    static QStringList& seen() {
        static QStringList list;
        return list;
    }
    // Keeps warnings and worse, and drops debug and info messages. Nothing is passed on to the
    // previous handler, so while an object lives the messages appear only in said().
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg &&
            !text.startsWith(QLatin1String("This plugin does not support"))) {
            seen() << text;
        }
    }
    QtMessageHandler m_previous = nullptr;
};

// The pictures of a page fit the help window without a sideways scroll, from the first page shown
// (the Control Center's, by F1) on, and without a word on stderr; Esc closes the window.
TEST_F(HelpWiring, PicturesFitTheHelpWindowAndEscapeClosesIt) {
    // Made before any window is shown, so that warnings from opening the first page are caught
    // too.
    const QtWarnings warnings;
    cc->show();
    QTest::keyClick(cc->findChild<QTableWidget*>(QStringLiteral("Grid1")), Qt::Key_F1);
    frmHelp* help = helpWindow();
    ASSERT_NE(help, nullptr);
    auto* page = help->findChild<QTextBrowser*>(QStringLiteral("txtPage"));
    ASSERT_NE(page, nullptr);
    for (const char* name : {"wires.html", "controlcenter.html", "plots.html"}) {
        SCOPED_TRACE(name);
        page->setSource(
            QUrl::fromLocalFile(QStringLiteral(TARVO_BUILD_DIR "/help/") + QLatin1String(name)));
        // Lets the pending layout and resize events run; the widths and the scroll bar are read
        // after that.
        QApplication::processEvents();
        int pictures = 0;
        // A picture is a fragment of a text block with an image format, so the walk goes through
        // the blocks and then through the fragments of each.
        for (QTextBlock b = page->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    ++pictures;
                    const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                    // The format gives 0 when no width was set on it, so this shows that the
                    // picture has a width of its own that can be compared with the viewport.
                    EXPECT_GT(f.width(), 0);
                    EXPECT_LE(f.width(), page->viewport()->width());
                }
            }
        }
        // Without a picture the loop above would check nothing and the page would pass.
        EXPECT_GT(pictures, 0);
        EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    }
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(helpWindow(), nullptr);
    // On failure the joined text shows every warning, not just how many there were.
    EXPECT_EQ(warnings.said().join(QLatin1Char('\n')).toStdString(), "");
}

// Clicks a button as the window system delivers a click, which a window blocked by a modal one
// never gets.
void clickThroughWindow(QAbstractButton* button) {
    // The click is sent to the native window, so the button's centre has to be translated into
    // coordinates of its top-level window. That window must have been shown before, since
    // windowHandle() is null until the native window exists.
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(top, button->rect().center()));
}

// The manual opened over a waiting box (F1 in the Frequency dialog, Help of message 123, which
// says "See manual") is read beside the box: both take input, and the box answers while the
// manual stays open.
TEST_F(HelpWiring, HelpOverAWaitingBoxLeavesTheBoxAnswering) {
    // openBox blocks until the box is answered. The other functions are called by step meanwhile:
    // isBox recognises the box among modal widgets, askHelp opens the manual from it, and answer
    // gives the button that closes it.
    struct Case {
        const char* name;
        std::function<void()> openBox;
        std::function<bool(QWidget*)> isBox;
        std::function<void(QWidget*)> askHelp;
        std::function<QAbstractButton*(QWidget*)> answer;
        const char* page;
    };
    const Case cases[] = {
        {"F1 in the Frequency dialog",
         [] {
             MMOut out;
             RunMM(3, 0, out, false, VVariant::null(), false, 0);
         },
         [](QWidget* w) { return qobject_cast<frmInput*>(w) != nullptr; },
         [](QWidget* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1); },
         [](QWidget* w) -> QAbstractButton* { return qobject_cast<frmInput*>(w)->cmdCancel(); },
         "controlcenter.html#rows"},
        {"Help of message 123", [] { ShowMessage(123); },
         [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
         [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Help)->click(); },
         [](QWidget* w) { return qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok); },
         "ground.html#msg123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> box;
        QString helpShown;
        bool helpTookInput = false;
        bool boxAnswered = false;
        int waits = 0;
        // Each step waits for the window it expects (up to 30 s) rather than for a time.
        std::function<void()> step = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!box && modal && c.isBox(modal)) {
                // Stored before help is asked for, so that the next step takes the second branch
                // and help is asked for once.
                box = modal;
                c.askHelp(box);
            } else if (box && box->isVisible() && helpWindow() && helpShown.isEmpty()) {
                helpShown = shown();
                // Contents is clicked as a click from the user would arrive. If the waiting box
                // blocked the manual, the page would stay where it was and helpTookInput would be
                // false.
                auto* contents = helpWindow()->findChild<QAbstractButton*>("cmdContents");
                clickThroughWindow(contents);
                helpTookInput = shown() == QLatin1String("index.html");
                clickThroughWindow(c.answer(box));
                // The answer is clicked in the same way while the manual is still open, so the box
                // is hidden here only if the manual does not block it.
                boxAnswered = !box->isVisible();
                if (!boxAnswered) {
                    // The box did not take the click. Whatever modal window is in front is closed
                    // and the button clicked directly, so that openBox returns and the failure is
                    // reported instead of the test hanging.
                    if (QWidget* m = QApplication::activeModalWidget(); m && m != box) {
                        m->close();
                    }
                    c.answer(box)->click();
                }
                return;
            }
            if (++waits < 3000) {
                QTimer::singleShot(10, step);
            }
        };
        QTimer::singleShot(0, step);
        c.openBox();
        waits = 3000;  // no step after the box has gone
        QApplication::processEvents();
        EXPECT_EQ(helpShown, QLatin1String(c.page));
        EXPECT_TRUE(helpTookInput);
        EXPECT_TRUE(boxAnswered);
        // Closed between the cases, because the next one would otherwise take this window for the
        // manual it has just asked for.
        if (frmHelp* h = helpWindow()) {
            h->close();
        }
    }
}

// The manual's window goes when it is closed; a box that comes up while the manual is the active
// window must outlive it, since the manual takes input beside a waiting box.
TEST_F(HelpWiring, ClosingTheManualLeavesABoxThatCameUpOverIt) {
    // Windows closed by earlier tests may still wait for their deletion, so that is carried out
    // before the manual opens.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    HelpCaller().ShowHelp(appGlobals().HelpFilePath, VVariant(QStringLiteral("index.html")));
    QPointer<frmHelp> help = helpWindow();
    ASSERT_TRUE(help);
    // The manual has to be the active window when the box comes up, since that is the situation
    // under test. Activation may take a while, hence the wait of up to 30 seconds.
    QApplication::setActiveWindow(help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help, 30000));
    QPointer<QMessageBox> box;
    bool outlivedTheManual = false;
    int waits = 0;
    std::function<void()> step = [&] {
        if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box = modal;
            help->close();
            // Closing only schedules the deletion. It is carried out here by hand, while the box
            // still waits, so that the next line sees whether the box went with the manual.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Both pointers turn null when their window is deleted, so this is true only if the
            // manual is gone and the box is still there.
            outlivedTheManual = !help && box;
            if (box) {
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        if (++waits < 3000) {
            QTimer::singleShot(10, step);
        }
    };
    QTimer::singleShot(0, step);
    MsgBox(QStringLiteral("A box over the manual."), mb::OKOnly, QStringLiteral("Test"));
    waits = 3000;
    EXPECT_TRUE(outlivedTheManual);
}

// After the Help button the box is still the user's to answer: Enter answers it with its default
// button instead of opening the manual again.
TEST_F(HelpWiring, EnterAfterTheHelpButtonAnswersTheBox) {
    for (const int32_t msgNo : {123, 134}) {
        SCOPED_TRACE(msgNo);
        QPointer<QMessageBox> box;
        int helpsShown = 0;
        QTimer poll;
        poll.setInterval(10);
        // The first tick that finds the box clicks Help. A tick that finds the manual closes it
        // and presses Enter, which should end the box. If the manual shows up a second time, Enter
        // has pressed Help again, and OK is clicked instead.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box && modal) {
                box = modal;
                QTest::mouseClick(box->button(QMessageBox::Help), Qt::LeftButton);
            } else if (box && box->isVisible() && helpWindow()) {
                if (++helpsShown == 1) {
                    helpWindow()->close();
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(),
                                    Qt::Key_Return);
                } else {
                    box->button(QMessageBox::Ok)->click();  // so that the test ends
                }
            }
        });
        // No window closed before (the manual of an earlier case) may take the box with it.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        poll.start();
        ShowMessage(msgNo);
        poll.stop();
        // 0 would mean that Help opened no manual, 2 that Enter opened it again.
        EXPECT_EQ(helpsShown, 1);
        if (frmHelp* h = helpWindow()) {
            h->close();
        }
    }
}

// Each Run refused in the SWR Sweep Parameters dialog shows its errors in one list, which can be
// closed while the dialog waits; F1 there explains the SWR sweep.
TEST_F(HelpWiring, SweepErrorsShowInOneListThatClosesBesideTheDialog) {
    // Returns all visible sweep error lists, not just the first, because their number is what the
    // test is about.
    const auto lists = [] {
        QList<frmShowList*> open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* l = qobject_cast<frmShowList*>(w);
                l && l->isVisible() && l->list().title == QLatin1String("Frequency Sweep")) {
                open << l;
            }
        }
        return open;
    };
    qsizetype listsAfterRuns = 0;
    QString listHelp;
    bool listClosed = false;
    bool seen = false;
    int waits = 0;
    std::function<void()> step = [&] {
        if (auto* fm = qobject_cast<frmFM*>(QApplication::activeModalWidget())) {
            seen = true;
            auto* stop = fm->findChild<QLineEdit*>(QStringLiteral("txtFStop"));
            auto* run = fm->findChild<QAbstractButton*>(QStringLiteral("cmdOk"));
            // A stop below the start is refused.
            stop->setText(QStringLiteral("1"));
            // Both runs are refused for the same stop value. The second must not leave another
            // list beside the first, so the count after it is 1 and not 2.
            run->click();
            run->click();
            listsAfterRuns = lists().size();
            if (!lists().isEmpty()) {
                QTest::keyClick(lists().first()->grid(), Qt::Key_F1);
                listHelp = shown();
                // Sent through the native window, as a key from the user is, so that a list
                // blocked by the waiting dialog would not get it and would stay open.
                QTest::keyClick(lists().first()->windowHandle(), Qt::Key_Escape);
                QApplication::processEvents();
                listClosed = lists().isEmpty();
            }
            // Lists that did not close are removed before the dialog is cancelled, so that a
            // failure here leaves no window behind for later tests.
            for (frmShowList* l : lists()) {
                l->setWindowModality(Qt::NonModal);
                delete l;
            }
            // Cancelling ends the dialog, which lets the RunMM call below return.
            fm->findChild<QAbstractButton*>(QStringLiteral("cmdCancel"))->click();
            return;
        }
        if (++waits < 3000) {
            QTimer::singleShot(10, step);
        }
    };
    QTimer::singleShot(0, step);
    MMOut out;
    RunMM(109, 0, out, false, VVariant::null(), false, 0);
    waits = 3000;
    EXPECT_TRUE(seen);
    EXPECT_EQ(listsAfterRuns, 1);
    EXPECT_EQ(listHelp, QStringLiteral("sweeps.html#swr-sweep"));
    EXPECT_TRUE(listClosed);
}

}  // namespace
