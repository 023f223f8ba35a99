/*
 * Runs the program's start-up inside the test process by calling StartMain, then checks what it
 * left behind: the calls on the start-up port, the messages told, the session log and the global
 * state. A start-up test first installs a port, either RecordingStartup or the real windows
 * through installProgramPorts, then a ScriptedDialogPort for the message boxes, and then calls
 * StartMain. That state is global, so tests that start several times clear it between rounds and
 * put back the ports and options they changed. The other tests call the command-line readers and
 * the folder set-up directly, without a start.
 */
#include "apptestfixture.h"

#include "app/appfolders.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "app/ui/sessionend.h"
#include "calc/sweep.h"
#include "common/filehelpers.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/versions.h"
#include "model/descops.h"
#include "plot/plotlayout.h"
#include "results/ui/frmeditor.h"
#include "state/sdcstate.h"
#include "testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>

namespace {

// Records what the start-up asks of the windows and the components, in order.
class RecordingStartup : public CoreStartup {
public:
    // The object is the start-up port for as long as it lives, so it must exist before StartMain
    // is called; the destructor takes it out again so that no pointer to a dead object stays
    // behind.
    RecordingStartup() { setStartupPort(this); }
    ~RecordingStartup() override { setStartupPort(nullptr); }

    // Noted without calling the base class, so no splash window comes up in these tests.
    // ShowControlCenter is different: it goes on to the base class.
    void ShowSplash() override { calls << QStringLiteral("ShowSplash"); }
    void UnloadSplash() override { calls << QStringLiteral("UnloadSplash"); }
    void ShowControlCenter() override {
        // Noted before the base class runs, so whatever the base step asks of this port in turn
        // comes after it in the list.
        calls << QStringLiteral("ShowControlCenter");
        CoreStartup::ShowControlCenter();
    }
    void UpdateMenuVisibility() override { calls << QStringLiteral("UpdateMenuVisibility"); }
    void ApplyUtilMenuLevel(int32_t level) override {
        calls << QStringLiteral("ApplyUtilMenuLevel %1").arg(level);
    }
    bool CkComponent(int32_t index, bool fatal, const QString&, const QString&, int32_t libNo,
                     bool) override {
        // A negative index means a library, told by libNo; otherwise the index names an engine.
        // Library 2 gives "lib 2", and index 2 with fatal set gives "engine 2 fatal=1".
        const QString call = index < 0 ? QStringLiteral("lib %1").arg(libNo)
                                       : QStringLiteral("engine %1 fatal=%2").arg(index).arg(fatal);
        calls << call;
        // The recorded text is also the key for failing, so an entry there must match it to the
        // letter, "fatal=1" included. With failing empty, all components pass.
        return !failing.contains(call);
    }

    QStringList calls;
    QStringList failing;
};

// The whole log as it stands now, or an empty string when it cannot be opened. A check that some
// text is absent would pass on a missing log, so it needs a check for text that must be there
// beside it. The line ends stay "\r\n", because the file is not opened in text mode.
QString readLog() {
    QFile f(sessionLog().path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

using StartupSequence = ShellTest;

TEST_F(StartupSequence, RunsItsStepsInOrderAndShowsTheControlCenterLast) {
    RecordingStartup port;
    ScriptedDialogPort dialogs;
    ASSERT_TRUE(StartMain(QString()));

    // The list is compared whole, so an extra call fails the test as surely as a missing or
    // misplaced one. UnloadSplash is not expected on this port.
    const QStringList expected = {QStringLiteral("ShowSplash"),
                                  QStringLiteral("lib 1"),
                                  QStringLiteral("lib 2"),
                                  QStringLiteral("lib 3"),
                                  QStringLiteral("engine 2 fatal=1"),
                                  QStringLiteral("ApplyUtilMenuLevel 0"),
                                  QStringLiteral("UpdateMenuVisibility"),
                                  QStringLiteral("ShowControlCenter")};
    EXPECT_EQ(port.calls, expected);
    // No LAST.QX yet: the user is told that the internal default antenna was loaded.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("LAST file was missing or defective. The internal "
                                         "default antenna was loaded instead.")});

    const QString log = readLog();
    // The header names this program and its version.
    EXPECT_EQ(log.split(QStringLiteral("\r\n")).value(3),
              startValues().PgmName + QStringLiteral(" V. ") + GetVersionText(false, true));
    // indexOf gives -1 for a text that is not there. As dir must be at least 0 and the others must
    // come after it, the three checks prove presence and order together.
    const qsizetype dir = log.indexOf(QStringLiteral("Program directory = "));
    const qsizetype undo = log.indexOf(QStringLiteral("Undo directory = "));
    const qsizetype done = log.indexOf(QStringLiteral("Initialization complete"));
    EXPECT_GE(dir, 0);
    EXPECT_GT(undo, dir);
    EXPECT_GT(done, undo);
    // Lines written before the log was open (the folders made) follow the header.
    EXPECT_TRUE(log.contains(QStringLiteral("Creating ")));
    EXPECT_FALSE(shellState().StartingUp);
    // The first program running gets number 1 and keeps its instance lock after the start, while
    // the mutex that guards the start itself must be free again by now.
    EXPECT_EQ(startValues().instanceNumber, 1);
    EXPECT_TRUE(instanceLocked());
    EXPECT_FALSE(startMutexHeld());
    EXPECT_EQ(engineState().CurCEType, 2);
    // The internal default description is loaded when there is no LAST.QX.
    EXPECT_GT(curDesc().DescRecord.NWires, 0);
    EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Default"));
    EXPECT_EQ(workFileNames().descFilePath, QStringLiteral("Internal default"));

    // An error reported during a sweep says which sweep step it met.
    calcState().SweepOptions = 1;
    // No sweep runs here: the state is set by hand to step 3 of 7, and the log must repeat those
    // two numbers.
    calcState().SweepStep = 3;
    calcState().SweepStepCount = 7;
    ReportError(5, QStringLiteral("test"), QStringLiteral("StartupTest"), QString(), QString(), 0,
                true, QString(), false);
    // Read anew, since log holds the text from before the error was reported.
    const QString after = readLog();
    EXPECT_TRUE(
        after.contains(QStringLiteral("    Running frequency sweep\r\n"
                                      "      Frequency sweep step number = 3\r\n"
                                      "      Frequency sweep steps = 7")));
}

TEST_F(StartupSequence, AFailedComponentEndsTheStartAbnormally) {
    struct Case {
        const char* failing;
        const char* logLine;
        const char* lastCall;
    };
    // The first text is both the check made to fail and the last call expected: the start must
    // stop at the failed check and ask nothing more of the port.
    const Case cases[] = {
        {"lib 2", "** QXWf2 compatibility error", "lib 2"},
        {"engine 2 fatal=1", "** Calculating engine compatibility error", "engine 2 fatal=1"},
    };
    for (const Case& c : cases) {
        // The round before ended in the middle of a start, so the global state is set back before
        // the next one.
        resetAll();
        bool abnormal = false;
        // The handler just notes that an abnormal stop was asked for. Control then comes back
        // through StartMain, which must answer false.
        setAbnormalStopHandler([&abnormal] { abnormal = true; });
        RecordingStartup port;
        port.failing << QString::fromLatin1(c.failing);
        ScriptedDialogPort dialogs;
        EXPECT_FALSE(StartMain(QString()));
        EXPECT_TRUE(abnormal) << c.failing;
        EXPECT_EQ(port.calls.last(), QString::fromLatin1(c.lastCall));
        EXPECT_FALSE(port.calls.contains(QStringLiteral("ShowControlCenter")));
        const QString log = readLog();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << c.failing;
        EXPECT_TRUE(log.contains(QStringLiteral("EndPgm: Not normal exit")));
        EXPECT_FALSE(log.contains(QStringLiteral("Initialization complete")));
    }
}

TEST_F(StartupSequence, TraceViewFromTheCommandLineSkipsTheDescription) {
    RecordingStartup port;
    ScriptedDialogPort dialogs;
    ASSERT_TRUE(StartMain(QStringLiteral("/tv")));
    EXPECT_TRUE(shellState().TraceViewMode);
    // Only the mode's own set-up shows its menus: the description's branch is not run.
    EXPECT_EQ(port.calls.count(QStringLiteral("UpdateMenuVisibility")), 1);
    EXPECT_TRUE(readLog().contains(QStringLiteral("* TraceView mode")));
}

// A word that begins like a switch but is none: when it names a file (a user's "-dip.QX") that
// file opens, otherwise the user is told it was ignored; either way the start goes on. The
// arguments take the road of the running program's: joined, then handed to the start.
TEST_F(StartupSequence, AnArgumentThatIsNoSwitchOpensItsFileOrIsReported) {
    // The folder must exist first: canonicalPath gives an empty string for a path that does not.
    QDir().mkpath(documents());
    const QString folder = QDir(documents()).canonicalPath();
    NewDescription(QStringLiteral("Named dipole"), true);
    NormalizeDescription(QString(), false, 0);
    installProgramPorts();
    // Starts at a value other than 0, so that a save that never set it would not pass for a good
    // one.
    int32_t result = -1;
    SaveDescRecordFile(folder + QStringLiteral("/-dip.QX"), 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    // A name that holds "-TV" and "/TV" without being the switch.
    const QString tvNamed = folder + QStringLiteral("/TV ants/my-tv.QX");
    QDir().mkpath(QFileInfo(tvNamed).path());
    SaveDescRecordFile(tvNamed, 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    // Two of the cases name "-dip.QX" without a folder, so it is found from the current folder.
    // That folder belongs to the whole process and is set back at the end of the test.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    struct Case {
        QStringList args;
        const char* title;    // the description started with
        const char* ignored;  // what the user is told was not understood
    };
    // The title tells which description was loaded: "Named dipole" stands only in the two saved
    // files, "Default" is the internal one. In the third case "-dip.QX" is opened from between two
    // unknown words, and these are reported together as "-x /y". The last path holds a space, so
    // it opens only if the joined line keeps it as one argument.
    const Case cases[] = {
        {{QStringLiteral("-dip.QX")}, "Named dipole", ""},
        {{QStringLiteral("-dipp.QX")}, "Default", "-dipp.QX"},
        {{QStringLiteral("-x"), QStringLiteral("-dip.QX"), QStringLiteral("/y")},
         "Named dipole",
         "-x /y"},
        {{tvNamed}, "Named dipole", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        resetAll();
        RecordingStartup port;
        ScriptedDialogPort dialogs;
        ASSERT_TRUE(StartMain(JoinArguments(c.args)));
        EXPECT_FALSE(shellState().TraceViewMode);
        EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed().toStdString(), c.title);
        const QString ignored = QString::fromLatin1(c.ignored);
        const QString log = readLog();
        // Other messages may come as well, such as the one about the missing LAST file, so the
        // list is narrowed to those about arguments.
        const QStringList told = dialogs.messages().filter(QStringLiteral("not understood"));
        if (ignored.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("not understood")));
        } else {
            // One message for the whole line, even when two words were ignored.
            ASSERT_EQ(told.size(), 1) << dialogs.messages().join('|').toStdString();
            EXPECT_TRUE(told[0].contains(ignored)) << told[0].toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("not understood, ignored: ") + ignored))
                << log.toStdString();
        }
        EXPECT_TRUE(log.contains(QStringLiteral("Initialization complete")));
        // The windows this start opened are closed, so that the next round does not begin with
        // them on the screen.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
    }
    QDir::setCurrent(cwd);
    removeProgramPorts();
}

// "-tv" on the command line as the running program takes it: once the Control Center shows, the
// primary trace is asked for, and while none is open the grid shows no description.
TEST_F(StartupSequence, TraceViewFromTheCommandLineAsksForThePrimaryTrace) {
    setProgramFolder(testsupport::buildDir());
    AppShell& shell = installProgramPorts();
    {
        ScriptedDialogPort dialogs;
        // The file dialog is answered with Cancel, which leaves the mode without a primary trace;
        // the caption checked below depends on that.
        dialogs.cancelFile();
        ASSERT_TRUE(StartMain(QStringLiteral("-tv"))) << dialogs.messages().join('|').toStdString();
        ASSERT_TRUE(shellState().TraceViewMode);
        // The request is found by its title among all that was asked, so other questions during
        // the start do no harm.
        QStringList titles;
        for (const auto& r : dialogs.asked()) {
            titles << r.file.title;
        }
        EXPECT_TRUE(titles.contains(QStringLiteral("Select Primary Trace")))
            << titles.join('|').toStdString();
        frmMainMenu* cc = shell.controlCenter();
        ASSERT_NE(cc, nullptr);
        EXPECT_TRUE(
            cc->gridCaption()->text().startsWith(QStringLiteral("* No Primary Trace Selected *")))
            << cc->gridCaption()->text().toStdString();
        // isVisibleTo tells whether the widget would show along with the Control Center, so a
        // false answer means it was hidden itself and not merely that its window is off the
        // screen.
        EXPECT_FALSE(cc->cmdMMAction(2)->isVisibleTo(cc));
        cc->hide();
    }
    removeProgramPorts();
    setProgramFolder(QString());
}

// The special options that the plots and the stepped-diameter correction read reach them when
// the running program starts: each key of the INI file changes its reader's value.
TEST_F(StartupSequence, SpecialOptionsReachThePlotsAndTheSteppedDiameterCorrection) {
    setProgramFolder(testsupport::buildDir());
    const QString folder = documents() + QStringLiteral("/Tarvo 7.0");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The INI file is written and closed before StartMain, which reads it; the inner block
        // sees to the closing.
        QFile ini(folder + QStringLiteral("/TARVO.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[Special Options]\r\nPlotTextSizePct=20\r\nVAObjTextSizePct=12.5\r\n"
            "2DDataBoxDispFontSize=14\r\n2DPolLines=solid\r\nCursorBorder=None\r\n"
            "SDCLog=On\r\nSDC0LenTolPct=7\r\nQXSDCC=off\r\nSDCSLPosCk=OFF\r\n"
            "AltFont=Courier New\r\n");
    }
    installProgramPorts();
    {
        ScriptedDialogPort dialogs;
        ASSERT_TRUE(StartMain(QString())) << dialogs.messages().join('|').toStdString();
    }
    const PlotOptions& p = plotOptions();
    EXPECT_FLOAT_EQ(p.PlotTextSizePct, 20.0f);
    EXPECT_FLOAT_EQ(p.VAObjTextSizePct, 12.5f);
    EXPECT_FLOAT_EQ(p.DataBoxFontSize2D, 14.0f);
    EXPECT_TRUE(p.PolLinesSolid2D);
    EXPECT_TRUE(p.CursorNoBorder);
    EXPECT_EQ(p.FontName, QStringLiteral("Courier New"));
    // The two "Off" fields hold the reverse of their keys: QXSDCC=off makes SDCCollinearOff true,
    // and SDCSLPosCk=OFF makes SDCPosCheckOff true. The file writes the word once in small and
    // once in capital letters, and both must count.
    const SDCState& sdc = sdcState();
    EXPECT_TRUE(sdc.SDCLogOn);
    EXPECT_FLOAT_EQ(sdc.SDCLenTolPct, 7.0f);
    EXPECT_TRUE(sdc.SDCCollinearOff);
    EXPECT_TRUE(sdc.SDCPosCheckOff);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->close();
    }
    removeProgramPorts();
    // These options are global and outlive the program ports. Without fresh values, the next test
    // would draw with Courier New and the 7 percent tolerance.
    plotOptions() = PlotOptions{};
    sdcState() = SDCState{};
    setProgramFolder(QString());
}

// An AltFont face that the display cannot show is reported at start-up and Arial is used; a face
// it has, in whatever case, is kept without a word.
TEST_F(StartupSequence, AltFontThatCannotBeShownIsReportedAndArialUsed) {
    setProgramFolder(testsupport::buildDir());
    const QString folder = documents() + QStringLiteral("/Tarvo 7.0");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The face is one the system itself names, so it is there on any machine, and it is put in
    // capitals to differ in case. The test expects the name back in capitals: it is kept as the
    // user wrote it, not corrected.
    const QString installed =
        QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toUpper();
    struct Case {
        QString face;
        bool reported;
        QString used;
    };
    const Case cases[] = {
        {QStringLiteral("Qwzx Nonexistent Grotesk"), true, QStringLiteral("Arial")},
        {installed, false, installed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face.toStdString());
        {
            QFile ini(folder + QStringLiteral("/TARVO.INI"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            // Opening with WriteOnly empties the file, so the second round holds its own AltFont
            // line alone.
            ini.write("[Special Options]\r\nAltFont=" + c.face.toUtf8() + "\r\n");
        }
        installProgramPorts();
        // Declared outside the block because the messages are needed after the dialog port has
        // gone.
        QStringList said;
        {
            ScriptedDialogPort dialogs;
            ASSERT_TRUE(StartMain(QString())) << dialogs.messages().join('|').toStdString();
            said = dialogs.messages().filter(QStringLiteral("AltFont"));
        }
        if (c.reported) {
            EXPECT_EQ(said, QStringList{QStringLiteral("The font \"") + c.face +
                                        QStringLiteral("\" named by AltFont in TARVO.INI is not "
                                                       "available. Arial is used instead.")});
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
        }
        EXPECT_EQ(plotOptions().FontName.toStdString(), c.used.toStdString());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        removeProgramPorts();
        // Set back in each round, so that Arial from the first case cannot be what the second one
        // finds.
        plotOptions() = PlotOptions{};
    }
    setProgramFolder(QString());
}

// The session's end (SIGTERM) can come while the start is still on its way: during the splash's
// first paint, or while a start-up message waits for the user. The start then goes on to the
// Control Center, and the program ends as File > Exit ends it, the description written as
// LAST.QX, and its window loop ends.
TEST_F(StartupSequence, ASessionEndDuringTheStartEndsTheProgramOnceTheControlCenterShows) {
    // The end arrives as the signal's notifier delivers it: from the next event loop that turns,
    // here the one of the missing file's message.
    class EndAtMessage : public ScriptedDialogPort {
    public:
        explicit EndAtMessage(AppShell& shell) : m_shell(shell) {}
        int msgBox(const QString& prompt, int style, const QString& title) override {
            // The message about the missing description file has this title. Other boxes are
            // answered as usual and bring no session end.
            if (title == QStringLiteral("File Error")) {
                // The end is queued and the event loop turned at once, so it arrives while the
                // start is still inside this box and has not had its answer.
                QMetaObject::invokeMethod(
                    qApp, [this] { EndSessionOnSignal(m_shell); }, Qt::QueuedConnection);
                QCoreApplication::processEvents();
            }
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }

    private:
        AppShell& m_shell;
    };
    struct Case {
        const char* name;
        bool atSplash;
    };
    const Case cases[] = {{"during the splash's first paint", true},
                          {"while a start-up message waits", false}};
    setProgramFolder(testsupport::buildDir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        AppShell& shell = installProgramPorts();
        const QString last = documents() + QStringLiteral("/Tarvo 7.0/Ant/LAST.QX");
        // Removed before the start, so that finding it afterwards proves that the program's end
        // wrote it.
        QFile::remove(last);
        {
            EndAtMessage dialogs(shell);
            // Queued before the start, the end is delivered by the first event loop that turns
            // within it. The other case names a file that does not exist, which brings up the
            // message EndAtMessage waits for.
            if (c.atSplash) {
                QMetaObject::invokeMethod(
                    qApp, [&shell] { EndSessionOnSignal(shell); }, Qt::QueuedConnection);
            }
            const QString missing = documents() + QStringLiteral("/missing.QX");
            ASSERT_TRUE(StartMain(c.atSplash ? QString() : missing));
            // The end may be asked for during the start but must be put off: StartMain still
            // succeeds, and the end has not run when it returns.
            EXPECT_FALSE(endPgmDone()) << "the end ran in the middle of the start";
            // Ends the window loop after two minutes, so that a lost session end fails the test
            // instead of hanging it. A single-shot timer is no longer active once it has fired,
            // which is how the check below tells who ended the loop.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, qApp, &QApplication::quit);
            watchdog.start(120000);
            // If the end had already run, nothing would be left to quit the loop, and exec would
            // wait for the watchdog.
            if (!endPgmDone()) {
                QApplication::exec();
            }
            EXPECT_TRUE(watchdog.isActive()) << "the window loop did not end";
            watchdog.stop();
        }
        const QString log = readLog();
        EXPECT_TRUE(endPgmDone());
        // A missing exit line gives -1, which is greater than no other position, so this check
        // also proves that the line is there.
        EXPECT_GT(log.indexOf(QStringLiteral("EndPgm: Normal exit")),
                  log.indexOf(QStringLiteral("Initialization complete")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("ending without the exit command")))
            << log.toStdString();
        EXPECT_TRUE(QFile::exists(last));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        removeProgramPorts();
        // How boxes wait is global too; it goes back to waiting for the user before anything else
        // runs.
        boxWait() = BoxWait::User;
    }
    setProgramFolder(QString());
}

// The session's end while a modal text window (the sweep's frequency file, opened from the sweep
// set-up) waits for its user: the window keeps its typed text beside the session log, leaves its
// file as it was and closes, and the program ends as File > Exit ends it, instead of waiting for
// the window's command to give up.
TEST_F(StartupSequence, ASessionEndClosesAModalTextWindowAndEndsAsExit) {
    setProgramFolder(testsupport::buildDir());
    AppShell& shell = installProgramPorts();
    ScriptedDialogPort dialogs;
    ASSERT_TRUE(StartMain(QString()));
    const QString last = documents() + QStringLiteral("/Tarvo 7.0/Ant/LAST.QX");
    // Removed after the start this time, so the file found at the end can only have been written
    // since.
    QFile::remove(last);
    const QString freq = documents() + QStringLiteral("/freq.txt");
    {
        QFile f(freq);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Queued, because a modal edit would not return here before its window closed. It begins once
    // exec below turns the loop, and the typing timer goes on firing while the window is open.
    QTimer::singleShot(0, qApp, [&freq] { sweepPort().editFileModal(freq); });
    // Waits for the window, types into it, then the session ends.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* editor = qobject_cast<frmEditor*>(w);
            // Stays null for windows that are not editors, so the loop passes over them until the
            // text window is up.
            auto* text = editor ? editor->findChild<QsciScintilla*>() : nullptr;
            if (text != nullptr && editor->isVisible()) {
                // Stopped before anything else, so that events handled during the typing or the
                // end cannot start this a second time.
                typing.stop();
                QTest::keyClicks(text, QStringLiteral("14.1 typed"));
                EndSessionOnSignal(shell);
                // Leaves at once: the list of windows was taken before the end, which may have
                // closed some of them.
                return;
            }
        }
    });
    typing.start(50);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, &QApplication::quit);
    watchdog.start(120000);
    QApplication::exec();
    EXPECT_TRUE(watchdog.isActive()) << "the window loop did not end";
    watchdog.stop();
    const QString log = readLog();
    EXPECT_TRUE(endPgmDone());
    EXPECT_TRUE(log.contains(QStringLiteral("EndPgm: Normal exit"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("ending without the exit command")))
        << log.toStdString();
    EXPECT_TRUE(QFile::exists(last));
    QFile f(freq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file was made empty, so a size of 0 shows that the typed text was not saved into it.
    EXPECT_EQ(f.size(), 0) << "the file was written over";
    // The kept text lies in the session log's folder under the edited file's own name: freq.txt
    // becomes UnsavedText_freq.txt.
    QFile kept(QFileInfo(sessionLog().path).path() + QStringLiteral("/UnsavedText_freq.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << log.toStdString();
    EXPECT_TRUE(kept.readAll().startsWith("14.1 typed"));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->close();
    }
    removeProgramPorts();
    boxWait() = BoxWait::User;
    setProgramFolder(QString());
}

TEST(CommandLine, TraceViewAndFileName) {
    struct Case {
        const char* args;
        bool traceView;
        const char* file;
    };
    // The switch counts as a word of its own, in either case and on either side of the file name;
    // "-tv" within "my-tvant.QX" or "/tv/" within a path does not. Quotes keep a path with spaces
    // whole and are taken off. Edge cases: a quote that is never closed stays in the name, which
    // then ends at the space, leading spaces give no name, and an empty pair of quotes comes back
    // as it is.
    const Case cases[] = {
        {"/tv", true, ""},
        {"-tv dipole.QX", true, "dipole.QX"},
        {"my-tvant.QX", false, "my-tvant.QX"},
        {"/home/u/tv/dipole.QX", false, "/home/u/tv/dipole.QX"},
        {"\"/home/u/TV ants/my-tv.QX\"", false, "/home/u/TV ants/my-tv.QX"},
        {"\"/home/u/my ant.QX\" -TV", true, "/home/u/my ant.QX"},
        {"\"broken.QX -x", false, "\"broken.QX"},
        {"  dipole.QX", false, ""},
        {"-x dipole.QX", false, "dipole.QX"},
        {"\"\" dipole.QX", false, "\"\""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        const QString args = QString::fromLatin1(c.args);
        // Both functions read the same untouched line, so neither depends on the other having run:
        // "-tv dipole.QX" gives the mode and the name.
        EXPECT_EQ(CommandLineAsksTraceView(args), c.traceView) << c.args;
        EXPECT_EQ(CommandLineFileName(args), QString::fromLatin1(c.file)) << c.args;
    }
}

using ProgramFolders = ShellTest;

TEST_F(ProgramFolders, TreeAndIniAreMadeInTheUsersFoldersOnly) {
    ScriptedDialogPort dialogs;
    // This settles the folder names and CreateDefaultFolders then makes them, so the order matters
    // here and in the tests below.
    BuildDefaultFolders();
    ASSERT_TRUE(CreateDefaultFolders());
    const DefaultFolders& f = startValues().folders;
    for (const QString& folder : {appGlobals().RootFolder, f.appData, f.documents, f.tempBase,
                                  f.descriptions, f.groundData, f.ioncap}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_TRUE(folder.startsWith(QDir::homePath()) ||
                    folder.startsWith(qEnvironmentVariable("XDG_DATA_HOME")))
            << folder.toStdString();
    }
    QFile ini(startValues().IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // A new INI file holds the section's heading and no keys.
    EXPECT_EQ(ini.readAll(), QByteArray("[Special Options]\r\n"));
    EXPECT_TRUE(startValues().IniFilePath.startsWith(f.documents));
    // An existing INI is left as the user wrote it.
    ini.close();
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Special Options]\r\nAnalyze=On\r\n");
    ini.close();
    // The second call finds the folders and the INI file in place and must succeed without writing
    // the file anew.
    ASSERT_TRUE(CreateDefaultFolders());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Analyze=On"));
}

TEST_F(ProgramFolders, AnOlderIniIsCopiedOnlyWhenItHoldsData) {
    ScriptedDialogPort dialogs;
    BuildDefaultFolders();
    const QString older = documents() + QStringLiteral("/Tarvo 6.0");
    QDir().mkpath(older);
    struct Case {
        QByteArray olderText;
        bool copied;
    };
    // A heading followed by blank lines counts as no data; one key is enough to make the file
    // worth copying.
    const Case cases[] = {{"[Special Options]\r\n\r\n  \r\n", false},
                          {"[Special Options]\r\nUtil=1\r\n", true}};
    for (const Case& c : cases) {
        // An INI file that is already there is left alone, so the one from the round before must
        // go or nothing would be copied.
        QFile::remove(startValues().IniFilePath);
        QFile o(older + QStringLiteral("/TARVO.INI"));
        ASSERT_TRUE(o.open(QIODevice::WriteOnly | QIODevice::Truncate));
        o.write(c.olderText);
        o.close();
        ASSERT_TRUE(CreateDefaultFolders());
        QFile ini(startValues().IniFilePath);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // The whole texts are compared. In the first case the older file has blank lines after its
        // heading and a new one has none, so the two differ unless the older file was copied.
        EXPECT_EQ(ini.readAll() == c.olderText, c.copied);
    }
}

TEST_F(ProgramFolders, AFolderThatCannotBeMadeEndsTheProgramWithItsName) {
    ScriptedDialogPort dialogs;
    bool abnormal = false;
    setAbnormalStopHandler([&abnormal] { abnormal = true; });
    BuildDefaultFolders();
    // A file where the documents folder of the program belongs.
    QDir().mkpath(documents());
    // The folder's name ends with a separator, which a file's name cannot, so it is cut off before
    // the blocking file is made.
    QFile blocker(StripTrailingBackslash(startValues().folders.documents));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(CreateDefaultFolders());
    EXPECT_TRUE(abnormal);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString msg = dialogs.messages().first();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Errors occurred creating ") +
                               StripTrailingBackslash(startValues().folders.documents)));
    EXPECT_TRUE(msg.endsWith(QStringLiteral("Error 2.")));
    // Looked for in the root folder, since the documents folder could not be made.
    QFile log(appGlobals().RootFolder + QStringLiteral("LastRun.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("    Call location 1"));
    // Removed so that a later test can make its folder at this path.
    QFile::remove(blocker.fileName());
}

TEST_F(ProgramFolders, InstanceNamesCarryTheInstanceSuffix) {
    BuildDefaultFolders();
    struct Case {
        int32_t instance;
        const char* log;
        const char* appDataTail;
        const char* touchstone;
    };
    // The first instance has plain names; the second puts "_Inst2" into its file names and has a
    // subfolder of its own for its data.
    const Case cases[] = {{1, "LastRun.log", "AppData/", "LastZ_src1.s1p"},
                          {2, "LastRun_Inst2.log", "AppData/Instance_2/", "LastZ_Inst2_src1.s1p"}};
    // Set before the names are made, because lastZBase takes the output folder in. For instance 2
    // it ends in "/Out/LastZ_Inst2", to which a sweep's "_src1.s1p" is added.
    cfg().OF7Path = documents() + QStringLiteral("/Out/");
    for (const Case& c : cases) {
        startValues().instanceNumber = c.instance;
        MakeInstanceFileNames();
        EXPECT_EQ(appGlobals().LogFileName, QString::fromLatin1(c.log));
        EXPECT_TRUE(AppDataInstanceFolder().endsWith(QString::fromLatin1(c.appDataTail)));
        // A sweep's Touchstone file goes to the output folder, not wherever the program was
        // started.
        EXPECT_EQ((workFileNames().lastZBase + QStringLiteral("_src1.s1p")).toStdString(),
                  (cfg().OF7Path + QString::fromLatin1(c.touchstone)).toStdString());
    }
}

}  // namespace
