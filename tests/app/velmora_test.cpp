#include "app/ui/programports.h"
#include "common/formplacement.h"
#include "common/programend.h"
#include "fullfolder.h"
#include "model/descops.h"
#include "model/description.h"
#include "privatedisplay.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <functional>

#include <sys/stat.h>

namespace {

// A rectangle as "WxH at X,Y".
std::string rectText(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

// A LAST.QX written by the program's own writer, so that the start has a description to load
// and no message about a missing one stops it.
void writeLastDescription(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    installProgramPorts();
    NewDescription(QStringLiteral("Start"), true);
    NormalizeDescription(QString(), false, 0);
    int32_t result = -1;
    SaveDescRecordFile(folder + QStringLiteral("/LAST.QX"), 0, result, QString(), QString());
    removeProgramPorts();
    resetCurDesc();
    ASSERT_EQ(result, 0);
}

// Without any window system the program must say so and end with status 1, not abort.
TEST(Velmora, WithoutADisplayItSaysSoAndEnds) {
    // A display number no X server on this machine holds (other programs' servers may run).
    int unused = 97;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(unused))) {
        ++unused;
    }
    const QString absent = QStringLiteral(":%1").arg(unused);
    struct Case {
        QString display;
        QString expected;
    };
    const Case cases[] = {{QString(), QStringLiteral("no display is available")},
                          {absent, QStringLiteral("the display %1 cannot be reached").arg(absent)}};
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!c.display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), c.display);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(c.expected))
            << c.expected.toStdString();
    }
}

// The program starts for real on the offscreen platform in a home of its own, reaches the end
// of its start-up, and ends in order when the session asks it to (SIGTERM closes the Control
// Center as the user would). A new user's very first start finds the last-description file the
// installed examples bring, so no message box (which nobody could answer here) holds it up.
TEST(Velmora, StartsOffscreenAndEndsInOrder) {
    struct Case {
        const char* name;
        bool lastWritten;
    };
    const Case cases[] = {{"a description left by an earlier session", true},
                          {"the very first start of a new user", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = testsupport::privateHomeEnvironment(home.path());
        const QString ant = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
        if (c.lastWritten) {
            writeLastDescription(ant);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));

        const QString logPath = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
        auto log = [&logPath] {
            QFile f(logPath);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QDeadlineTimer deadline(120000);
        while (!log().contains(QStringLiteral("Initialization complete")) &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            QThread::msleep(100);
        }
        const bool started = log().contains(QStringLiteral("Initialization complete"));
        if (!started && p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(30000);
        }
        ASSERT_TRUE(started) << log().toStdString() << p.readAllStandardError().toStdString();
        if (!c.lastWritten) {
            EXPECT_TRUE(QFile::exists(ant + QStringLiteral("/LAST.QX")));
            EXPECT_TRUE(QFile::exists(ant + QStringLiteral("/Dipole over ground.QX")));
        }
        // Give the Control Center time to show before the session ends.
        QThread::msleep(500);
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString text = log();
        EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Normal exit"))) << text.toStdString();
        // The instance's folder is gone after a normal end.
        EXPECT_FALSE(
            QDir(home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/Temp/Instance_1")).exists());
    }
}

// The program on a display of its own under a window manager, with a private home.
class VelmoraOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString missing = missingPrograms(
                {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
            !missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString() << " missing";
        }
        ASSERT_TRUE(display.start(screenSize()));
        ASSERT_TRUE(display.startWindowManager());
        ASSERT_TRUE(home.isValid());
        env = display.programEnvironment(testsupport::privateHomeEnvironment(home.path()));
    }
    virtual QSize screenSize() const { return {1280, 1024}; }
    // Starts the program as p in the private home; false when it does not start.
    bool startProgram(QProcess& p) const {
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        return p.waitForStarted(30000);
    }
    // Types value into the dialog of the Control Center's Frequency row (cc the Control Center
    // of p) and presses Enter.
    void enterFrequency(QProcess& p, const QString& cc, const QString& value) const {
        display.activate(cc);
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), cc,
                         QStringLiteral("200"), QStringLiteral("101"), QStringLiteral("click"),
                         QStringLiteral("1")});
        const QString dialog = framedWindowOf(p, QStringLiteral("^Frequency$"));
        ASSERT_FALSE(dialog.isEmpty());
        display.typeIn(dialog, value);
        display.keyIn(dialog, QStringLiteral("Return"));
    }
    // Waits for done while the program p runs, two minutes at most; what done says then.
    static bool waitWhileRunning(QProcess& p, const std::function<bool()>& done) {
        QDeadlineTimer deadline(120000);
        while (!done() && !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        return done();
    }
    // A window of p whose title matches, mapped or not (framed or not); empty when none comes.
    QString windowOf(QProcess& p, const QString& title) const {
        QString id;
        waitWhileRunning(p, [&] {
            const QStringList found =
                display
                    .xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                              QStringLiteral("--pid"), QString::number(p.processId()),
                              QStringLiteral("--name"), title})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            id = found.isEmpty() ? QString() : found.first().trimmed();
            return !id.isEmpty();
        });
        return id;
    }
    // Clicks View Ant in the Control Center of p with the window manager held (left held); the
    // View Antenna window, not framed yet; empty when it does not come.
    QString openViewAntennaWithTheWindowManagerHeld(QProcess& p) const {
        const QString cc = framedWindowOf(p, QStringLiteral(" v\\. "));
        if (cc.isEmpty()) {
            return {};
        }
        display.activate(cc);
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), cc,
                         QStringLiteral("45"), QStringLiteral("281")});
        display.holdWindowManager(true);
        // Sent to the window: the window manager held would take a click on the screen and sit
        // on it.
        display.xdotool(
            {QStringLiteral("click"), QStringLiteral("--window"), cc, QStringLiteral("1")});
        return windowOf(p, QStringLiteral("^View Antenna"));
    }
    // The window view of p comes to lie wholly on the screen, frame included.
    void expectFramedOnTheScreen(QProcess& p, const QString& view) const {
        const QRect screen(QPoint(0, 0), display.screen());
        QRect frame;
        EXPECT_TRUE(waitWhileRunning(p, [&] {
            frame = display.frameOf(view);
            return frame.isValid() && screen.contains(frame);
        })) << rectText(frame);
    }
    // The framed window of p whose title matches; empty when none comes.
    QString framedWindowOf(QProcess& p, const QString& title) const {
        QString id;
        waitWhileRunning(p, [&] {
            const QStringList found = display.windowsOf(p.processId(), title);
            id = found.isEmpty() ? QString() : found.first().trimmed();
            return !id.isEmpty() && display.isFramed(id);
        });
        return id;
    }

    PrivateDisplay display;
    QTemporaryDir home;
    QProcessEnvironment env;
};

// The user's settings file on a disk that is full when the program starts (none left, or only a
// page, which Qt's own writer filled with its lock and then renamed an empty file over the
// settings) stays byte for byte as it was, and the user is told once, in a box he answers.
TEST_F(VelmoraOnDisplay, SettingsFileOnAFullDiskStaysWholeAndTheUserIsToldOnce) {
    struct Case {
        const char* name;
        qint64 left;
    };
    const Case cases[] = {{"no room at all", 0}, {"room for one page", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseHome;
        ASSERT_TRUE(caseHome.isValid());
        writeLastDescription(caseHome.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
        // An older version's run: the start records this one's, a change it must write.
        const QByteArray before(
            "[Cfg]\nGridStyle=1\n\n[Last%20Run%20Versions]\nQXWpro.EXE=6.0.0\n\n[Settings]\n"
            "Flags1=6\nUserChoice=kept\n");
        FullFolder disk(caseHome.path() + QStringLiteral("/config/Tarvo"), true,
                        {{QStringLiteral("Tarvo.ini"), before}}, "size=64k");
        if (!disk.ready()) {
            GTEST_SKIP() << "no small file system can be mounted here (needs the right to mount)";
        }
        if (c.left > 0) {
            ASSERT_TRUE(disk.release(c.left));
        }
        QProcess p;
        p.setProcessEnvironment(
            display.programEnvironment(testsupport::privateHomeEnvironment(caseHome.path())));
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));
        // Every box of the program's (titled with its name) is answered as the user would, until
        // the Control Center is up.
        QDeadlineTimer deadline(180000);
        int boxes = 0;
        QString answered;
        while (display.windowsOf(p.processId(), QStringLiteral(" v\\. ")).isEmpty() &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            const QStringList box = display.windowsOf(p.processId(), QStringLiteral("^Tarvo$"));
            if (!box.isEmpty() && box.first() != answered && display.isFramed(box.first())) {
                answered = box.first();
                ++boxes;
                display.keyIn(answered, QStringLiteral("Return"));
            }
            p.waitForFinished(200);
        }
        p.terminate();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(30000);
        }
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(disk.read(QStringLiteral("Tarvo.ini")), before);
        EXPECT_EQ(boxes, 1);
        QFile log(caseHome.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log"));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : "";
        EXPECT_TRUE(text.contains(QStringLiteral("** Settings: ")) &&
                    text.contains(QStringLiteral("No space left on device")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Normal exit"))) << text.toStdString();
    }
}

// Something at the settings file's name that is no file (a FIFO, also behind a link), there at
// the start or put there while the program runs, holds neither the start nor File > Exit: the
// user is told once, in a box he answers, the program ends in order, and the FIFO and the link
// stay as they were.
TEST_F(VelmoraOnDisplay, ASettingsNameThatIsNoFileHoldsNeitherStartNorExit) {
    testsupport::Watchdog guard(QStringLiteral("the starts with a FIFO for settings"), 900000);
    enum class Put { Fifo, LinkToFifo, FifoWhileRunning };
    struct Case {
        const char* name;
        Put put;
    };
    const Case cases[] = {{"a FIFO there at the start", Put::Fifo},
                          {"a link to a FIFO there at the start", Put::LinkToFifo},
                          {"a FIFO put there before File > Exit", Put::FifoWhileRunning}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case held up fails alone: the others still run.
        [&] {
            QTemporaryDir caseHome;
            ASSERT_TRUE(caseHome.isValid());
            writeLastDescription(caseHome.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
            const QString ini = caseHome.path() + QStringLiteral("/config/Tarvo/Tarvo.ini");
            const QString fifo = caseHome.path() + QStringLiteral("/ini.fifo");
            ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
            const auto makeFifo = [&] {
                const QString at = c.put == Put::LinkToFifo ? fifo : ini;
                ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0) << at.toStdString();
                if (c.put == Put::LinkToFifo) {
                    ASSERT_TRUE(QFile::link(fifo, ini));
                }
            };
            if (c.put != Put::FifoWhileRunning) {
                ASSERT_NO_FATAL_FAILURE(makeFifo());
            }
            QProcess p;
            p.setProcessEnvironment(
                display.programEnvironment(testsupport::privateHomeEnvironment(caseHome.path())));
            p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
            ASSERT_TRUE(p.waitForStarted(30000));
            const auto stop = qScopeGuard([&p] {
                if (p.state() == QProcess::Running) {
                    p.kill();  // a program held in the open of a FIFO ends no other way
                    p.waitForFinished(30000);
                }
            });
            // Every box of the program's is answered as the user would, until done.
            int boxes = 0;
            QString answered;
            const auto answerBoxesUntil = [&](const std::function<bool()>& done) {
                QDeadlineTimer deadline(120000);
                while (!done() && !deadline.hasExpired() && p.state() == QProcess::Running) {
                    const QStringList box =
                        display.windowsOf(p.processId(), QStringLiteral("^Tarvo$"));
                    if (!box.isEmpty() && box.first() != answered &&
                        display.isFramed(box.first())) {
                        answered = box.first();
                        ++boxes;
                        display.keyIn(answered, QStringLiteral("Return"));
                    }
                    p.waitForFinished(200);
                }
                return done();
            };
            QString cc;
            ASSERT_TRUE(answerBoxesUntil([&] {
                const QStringList found =
                    display.windowsOf(p.processId(), QStringLiteral(" v\\. "));
                cc = found.isEmpty() ? QString() : found.first().trimmed();
                return !cc.isEmpty() && display.isFramed(cc);
            })) << "no Control Center";
            if (c.put == Put::FifoWhileRunning) {
                EXPECT_EQ(boxes, 0);
                ASSERT_TRUE(QFile::remove(ini));
                ASSERT_NO_FATAL_FAILURE(makeFifo());
                display.keyIn(cc, QStringLiteral("alt+F4"));
                ASSERT_TRUE(answerBoxesUntil([&] { return p.state() == QProcess::NotRunning; }))
                    << "File > Exit did not end the program";
            } else {
                p.terminate();
                ASSERT_TRUE(p.waitForFinished(60000)) << "the session end did not end the program";
            }
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            EXPECT_EQ(boxes, 1);
            QFile log(caseHome.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log"));
            const QString text =
                log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : "";
            EXPECT_TRUE(text.contains(QStringLiteral("is not read (")) &&
                        text.contains(QStringLiteral("a FIFO (named pipe)")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Normal exit"))) << text.toStdString();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &st), 0);
            if (c.put == Put::LinkToFifo) {
                EXPECT_EQ(QFileInfo(ini).symLinkTarget(), fifo);
                ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
            }
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }();
    }
}

// Under a window manager that frames its windows, the Control Center comes back at the next
// start exactly where the user left it, start after start, instead of creeping towards the top.
TEST_F(VelmoraOnDisplay, ControlCenterKeepsItsPlaceFromStartToStart) {
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    const QString ini = home.path() + QStringLiteral("/config/Tarvo/Tarvo.ini");
    auto storedPlace = [&ini] {
        QFile f(ini);
        if (!f.open(QIODevice::ReadOnly)) {
            return QString();
        }
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("frmMainMenu_Pos=")) {
                return QString::fromLatin1(line.mid(16)).trimmed();
            }
        }
        return QString();
    };
    // A place the user left it at: the middle of the screen (normal, 560 x 700 pixels at 300, 200).
    const QString left = QStringLiteral("B510510500445004300048400");
    {
        QDir().mkpath(QFileInfo(ini).path());
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\nfrmMainMenu_Pos=" + left.toLatin1() + "\n");
    }
    QStringList places;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));
        // The Control Center's title carries the version ("Velmora  v. 7.0"); the splash has none.
        const QString title = QStringLiteral(" v\\. ");
        QDeadlineTimer deadline(120000);
        QStringList found;
        while ((found = display.windowsOf(p.processId(), title)).isEmpty() &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        // How the program ended (or that it still runs), for a start that did not get as far.
        const auto howItEnded = [&] {
            QFile f(home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log"));
            return "state " + std::to_string(p.state()) + " exit " + std::to_string(p.exitCode()) +
                   " status " + std::to_string(p.exitStatus()) + "\n" +
                   p.readAllStandardError().toStdString() + "\n--- log:\n" +
                   (f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string());
        };
        // What the wait saw is what counts: asking again could find the start-up in another step.
        ASSERT_FALSE(found.isEmpty()) << howItEnded();
        // The window manager frames the window after mapping it; the end stores the place.
        const QString id = found.first();
        bool framed = false;
        while (!(framed = display.isFramed(id)) && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        ASSERT_TRUE(framed) << howItEnded();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        places << storedPlace();
        EXPECT_FALSE(places.last().isEmpty());
    }
    // The place (state, left, top) is the user's; the fixed window's size is its content's.
    const auto place = [](const QString& packed) {
        const QList<int32_t> v = UnpackLongs(packed);
        return v.size() >= 4 ? QList<int32_t>{v[0], v[2], v[3]} : QList<int32_t>{};
    };
    EXPECT_EQ(place(places[0]), place(left)) << places[0].toStdString();
    EXPECT_EQ(place(places[1]), place(left)) << places[1].toStdString();
}

// Under a window manager, View Antenna stored maximised comes back maximised, and restoring it
// gives back the normal rectangle it was stored with: at its first opening and when it is opened
// again after it was closed maximised.
TEST_F(VelmoraOnDisplay, ViewAntennaMaximisedGivesBackItsNormalSizeEachTimeItOpens) {
    if (const QString missing =
            missingPrograms({QStringLiteral("xprop"), QStringLiteral("xwininfo")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    const QString ini = home.path() + QStringLiteral("/config/Tarvo/Tarvo.ini");
    const QString key = QStringLiteral("frmVAPlot_Pos=");
    // Maximised, normally 700 x 880 pixels at 200, 60.
    const QString stored = QStringLiteral("B512513200430003900510500");
    const QRect normal(200, 60, 700, 880);
    {
        QDir().mkpath(QFileInfo(ini).path());
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\n" + (key + stored).toLatin1() + "\n");
    }
    const auto storedPlace = [&ini, &key] {
        QFile f(ini);
        if (!f.open(QIODevice::ReadOnly)) {
            return QString();
        }
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith(key.toLatin1())) {
                return QString::fromLatin1(line.mid(key.size())).trimmed();
            }
        }
        return QString();
    };

    QProcess p;
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QDeadlineTimer deadline(240000);
    // Waits for the condition while the program runs.
    const auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        return done();
    };
    QString cc;
    ASSERT_TRUE(waitFor([&] {
        const QStringList found = display.windowsOf(p.processId(), QStringLiteral(" v\\. "));
        cc = found.isEmpty() ? QString() : found.first().trimmed();
        return !cc.isEmpty() && display.isFramed(cc);
    }));
    const auto maximised = [this](const QString& id) {
        return display.property(id, QStringLiteral("_NET_WM_STATE"))
            .contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
    };
    // The View Ant button, then the framed and maximised window it shows.
    const auto openViewAntenna = [&] {
        display.activate(cc);
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), cc,
                         QStringLiteral("45"), QStringLiteral("281"), QStringLiteral("click"),
                         QStringLiteral("1")});
        QString id;
        waitFor([&] {
            const QStringList found =
                display.windowsOf(p.processId(), QStringLiteral("^View Antenna"));
            id = found.isEmpty() ? QString() : found.first().trimmed();
            return !id.isEmpty() && display.isFramed(id) && maximised(id);
        });
        return id;
    };
    // A double click on the title bar toggles maximised under openbox.
    const auto toggleOnTitle = [&](const QString& id) {
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                         QStringLiteral("300"), QStringLiteral("-10"), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("80"), QStringLiteral("1")});
    };
    for (const char* opening : {"first opening", "opened again after closing it maximised"}) {
        SCOPED_TRACE(opening);
        const QString view = openViewAntenna();
        ASSERT_FALSE(view.isEmpty());
        toggleOnTitle(view);
        QRect place;
        EXPECT_TRUE(waitFor([&] {
            place = display.placeOf(view);
            return !maximised(view) && place == normal;
        })) << "placed at "
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        // Maximised again, then closed (Alt+F4 under openbox): stored as it came.
        toggleOnTitle(view);
        ASSERT_TRUE(waitFor([&] { return maximised(view); }));
        display.keyIn(view, QStringLiteral("alt+F4"));
        ASSERT_TRUE(waitFor([&] {
            return display.windowsOf(p.processId(), QStringLiteral("^View Antenna")).isEmpty();
        }));
        EXPECT_EQ(storedPlace().toStdString(), stored.toStdString());
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Typing in the Wires window while the check list comes up after each committed row: the list
// shows beside it, in front of every window of the program (a window manager stacks a window
// mapped without the keyboard below the active one), and every typed number reaches its cell.
TEST_F(VelmoraOnDisplay, TheCheckListComingUpLeavesTheKeyboardToTheWiresWindow) {
    // Two wires of one segment each: too long a segment for the frequency, a warning in the
    // check after every change.
    const QString folder = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
    ASSERT_TRUE(QDir().mkpath(folder));
    installProgramPorts();
    NewDescription(QStringLiteral("Start"), true);
    {
        Description& d = curDesc();
        testsupport::copyFirstWire(d);
        d.WireEnds(1, 1, 2) = d.WireEnds(1, 2, 2) = 1;
        d.WireSegs(1) = d.WireSegs(2) = 1;
    }
    NormalizeDescription(QString(), false, 0);
    int32_t result = -1;
    SaveDescRecordFile(folder + QStringLiteral("/LAST.QX"), 0, result, QString(), QString());
    removeProgramPorts();
    resetCurDesc();
    ASSERT_EQ(result, 0);

    QProcess p;
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    // A framed window of the title, other than the one given.
    const auto waitForWindow = [&](const QString& title, const QString& other = QString()) {
        QDeadlineTimer deadline(120000);
        QString id;
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            for (const QString& found : display.windowsOf(p.processId(), title)) {
                if (found.trimmed() != other && display.isFramed(found)) {
                    id = found.trimmed();
                }
            }
            if (!id.isEmpty()) {
                break;
            }
            p.waitForFinished(200);
        }
        return id;
    };
    const QString cc = waitForWindow(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty());
    // The start's check list, then a click on the Control Center's Wires row. The list's first
    // place is chosen at random and may cover that row: the Control Center is brought forward
    // first, as a user would.
    const QString startCheck = waitForWindow(QStringLiteral("Check$"));
    ASSERT_FALSE(startCheck.isEmpty());
    // The user closes it, so that the first row's check brings it up (an open list is brought up
    // to date where it stands).
    display.keyIn(startCheck, QStringLiteral("alt+F4"));
    {
        QDeadlineTimer closed(60000);
        const auto shown = [&] {
            return display.windowsOf(p.processId(), QStringLiteral("Check$")).contains(startCheck);
        };
        while (!closed.hasExpired() && shown()) {
            p.waitForFinished(200);
        }
        ASSERT_FALSE(shown());
    }
    display.activate(cc);
    display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), cc,
                     QStringLiteral("200"), QStringLiteral("161"), QStringLiteral("click"),
                     QStringLiteral("1")});
    const QString wires = waitForWindow(QStringLiteral("^Wires$"));
    ASSERT_FALSE(wires.isEmpty());
    display.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), wires});
    // Wire 1's first x, then down to wire 2: the row goes in and the check list comes anew.
    const auto typeRow = [&](const QString& value) {
        display.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), value});
        display.xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    };
    typeRow(QStringLiteral("0.125"));
    const QString firstCheck = waitForWindow(QStringLiteral("Check$"));
    ASSERT_FALSE(firstCheck.isEmpty());
    {
        QList<qulonglong> order;
        const auto inFront = [&] {
            order = display.stacking();
            const qsizetype at = order.indexOf(firstCheck.toULongLong());
            return at >= 0 && at > order.indexOf(wires.toULongLong()) &&
                   at > order.indexOf(cc.toULongLong());
        };
        QDeadlineTimer raised(30000);
        while (!inFront() && !raised.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        EXPECT_TRUE(inFront()) << "list at " << order.indexOf(firstCheck.toULongLong())
                               << ", Wires at " << order.indexOf(wires.toULongLong())
                               << ", Control Center at " << order.indexOf(cc.toULongLong());
    }
    // Wire 2's, typed as the list is up and brought up to date.
    typeRow(QStringLiteral("0.375"));
    EXPECT_EQ(display.xdotool({QStringLiteral("getactivewindow")}).trimmed(), wires);
    // An orderly end keeps the description as LAST.QX.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    installProgramPorts();
    int32_t status = -1;
    bool failed = true;
    OpenDescRecordFile(folder + QStringLiteral("/LAST.QX"), status, false, 0, failed, 0);
    removeProgramPorts();
    ASSERT_FALSE(failed);
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 1), 0.125f);
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 2), 0.375f);
    resetCurDesc();
}

// A change made at the Control Center's keyboard brings the check list anew (the user closed it):
// it comes in front of the Control Center, which keeps the keyboard. A window manager stacks a
// window mapped without the keyboard below the active one, where nobody would see its findings.
TEST_F(VelmoraOnDisplay, ACheckListShownAnewStandsInFrontOfTheActiveControlCenter) {
    if (const QString missing = missingPrograms({QStringLiteral("xprop")}); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the check list shown anew"));
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    QProcess p;
    ASSERT_TRUE(startProgram(p));
    const QString cc = framedWindowOf(p, QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty());
    // A frequency far above what the dipole's segments allow: the check finds them too long.
    ASSERT_NO_FATAL_FAILURE(enterFrequency(p, cc, QStringLiteral("3000")));
    const QString first = framedWindowOf(p, QStringLiteral("Check$"));
    ASSERT_FALSE(first.isEmpty());
    display.keyIn(first, QStringLiteral("alt+F4"));
    ASSERT_TRUE(waitWhileRunning(
        p, [&] { return display.windowsOf(p.processId(), QStringLiteral("Check$")).isEmpty(); }));
    // Undone (the dipole's own frequency: nothing to tell) and done again, at the keyboard.
    display.keyIn(cc, QStringLiteral("ctrl+z"));
    display.keyIn(cc, QStringLiteral("ctrl+shift+z"));
    const QString again = framedWindowOf(p, QStringLiteral("Check$"));
    ASSERT_FALSE(again.isEmpty());
    QList<qulonglong> order;
    const auto inFront = [&] {
        order = display.stacking();
        const qsizetype at = order.indexOf(again.toULongLong());
        return at >= 0 && at > order.indexOf(cc.toULongLong());
    };
    // Raised once mapped: asked until the window manager has done it.
    for (QDeadlineTimer raised(30000);
         !inFront() && !raised.hasExpired() && p.state() == QProcess::Running;) {
        p.waitForFinished(200);
    }
    EXPECT_TRUE(inFront()) << "list at " << order.indexOf(again.toULongLong())
                           << ", Control Center at " << order.indexOf(cc.toULongLong());
    EXPECT_EQ(display.xdotool({QStringLiteral("getactivewindow")}).trimmed(), cc);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
}

// A laptop's screen under a window manager: the program on it with a private home.
class VelmoraOnLaptopScreen : public VelmoraOnDisplay, public ::testing::WithParamInterface<QSize> {
protected:
    QSize screenSize() const override { return GetParam(); }
};

// Every window opened on a small screen lies wholly on it, frame included, at its first place
// and at a place restored from a larger screen (then at most 0.95 of the screen's height): no
// control of it is out of reach, also where the window's controls would want more height.
TEST_P(VelmoraOnLaptopScreen, EveryWindowLiesOnTheScreen) {
    if (const QString missing =
            missingPrograms({QStringLiteral("xprop"), QStringLiteral("xwininfo")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    const QSize size = display.screen();
    const QRect screen(QPoint(0, 0), size);
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    const QString ini = home.path() + QStringLiteral("/config/Tarvo/Tarvo.ini");
    const auto startProgram = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        return p.waitForStarted(30000);
    };
    const auto waitFor = [](QProcess& p, const std::function<bool()>& done) {
        return waitWhileRunning(p, done);
    };
    const auto framedWindow = [&](QProcess& p, const QString& title) {
        return framedWindowOf(p, title);
    };
    const auto click = [this](const QString& window, int x, int y) {
        display.activate(window);
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                         QString::number(x), QString::number(y), QStringLiteral("click"),
                         QStringLiteral("1")});
    };
    // The window's frame once it lies on the screen; where it lies when it never comes to.
    const auto settledFrame = [&](QProcess& p, const QString& id) {
        QRect frame;
        waitFor(p, [&] {
            frame = display.frameOf(id);
            return frame.isValid() && screen.contains(frame);
        });
        return frame;
    };

    {
        SCOPED_TRACE("first places");
        QProcess p;
        ASSERT_TRUE(startProgram(p));
        const QString cc = framedWindow(p, QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty());
        struct Window {
            const char* name;
            std::function<void()> open;  // from the Control Center
            const char* title;
        };
        const Window windows[] = {
            {"Control Center", [] {}, " v\\. "},
            {"View Antenna", [&] { click(cc, 45, 281); }, "^View Antenna"},
            {"Wires", [&] { click(cc, 200, 161); }, "^Wires$"},
            {"Help",
             [&] {
                 display.keyIn(cc, QStringLiteral("alt+h"));
                 display.keyToFocus(QStringLiteral("c"));
             },
             "Velmora Help$"},
        };
        for (const Window& w : windows) {
            SCOPED_TRACE(w.name);
            w.open();
            const QString id = framedWindow(p, QLatin1String(w.title));
            ASSERT_FALSE(id.isEmpty());
            const QRect frame = settledFrame(p, id);
            EXPECT_TRUE(screen.contains(frame)) << rectText(frame);
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    {
        SCOPED_TRACE("a place restored from a larger screen");
        // View Antenna left 700 x 760 at 200, 40 (normal), in twips.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/frmVAPlot_Pos"),
                          PackLongs({0, 760 * 15, 200 * 15, 40 * 15, 700 * 15}));
        settings.sync();
        QProcess p;
        ASSERT_TRUE(startProgram(p));
        const QString cc = framedWindow(p, QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty());
        click(cc, 45, 281);
        const QString id = framedWindow(p, QStringLiteral("^View Antenna"));
        ASSERT_FALSE(id.isEmpty());
        const QRect frame = settledFrame(p, id);
        EXPECT_TRUE(screen.contains(frame)) << rectText(frame);
        EXPECT_LE(display.placeOf(id).height(), std::lround(0.95 * size.height()))
            << rectText(display.placeOf(id));
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}

// A window manager that frames View Antenna only after the program's first looks, and then step
// by step (stopped and let on in slices, as on a busy machine): the window still comes to lie
// wholly on the screen once framed. The program had fitted it to a frame guessed from the Control
// Center's (no resize handle) and took the frame told half-built for the real one.
TEST_P(VelmoraOnLaptopScreen, AWindowFramedLateLiesOnTheScreen) {
    if (const QString missing =
            missingPrograms({QStringLiteral("xprop"), QStringLiteral("xwininfo")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    QProcess p;
    ASSERT_TRUE(startProgram(p));
    const QString view = openViewAntennaWithTheWindowManagerHeld(p);
    ASSERT_FALSE(view.isEmpty());
    // The window manager stays away past the program's looks after the show, then frames the
    // window a millisecond at a time.
    QThread::msleep(1500);
    QDeadlineTimer deadline(120000);
    while (!display.isFramed(view) && !deadline.hasExpired()) {
        display.holdWindowManager(false);
        QThread::usleep(1000);
        display.holdWindowManager(true);
    }
    display.holdWindowManager(false);
    ASSERT_TRUE(display.isFramed(view));
    expectFramedOnTheScreen(p, view);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A window manager held up far longer than the program goes on looking at a new window's frame
// (a machine swapping, a compositor restarting), which then frames View Antenna where it was
// put (a stored place, kept by the window manager, so the window does not move): the window
// still comes to lie wholly on the screen. The program had fitted it to a frame guessed from the
// Control Center's (no resize handle), and nothing it watched told it of the frame's coming.
class VelmoraOnSmallScreen : public VelmoraOnDisplay {
protected:
    QSize screenSize() const override { return {1024, 768}; }
};

TEST_F(VelmoraOnSmallScreen, AWindowFramedLongAfterItsShowLiesOnTheScreen) {
    if (const QString missing =
            missingPrograms({QStringLiteral("xprop"), QStringLiteral("xwininfo")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    {
        // View Antenna left 700 x 760 at 200, 40 (normal), in twips: taller than the screen
        // allows, so its fit depends on the real frame's bottom.
        QSettings settings(home.path() + QStringLiteral("/config/Tarvo/Tarvo.ini"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/frmVAPlot_Pos"),
                          PackLongs({0, 760 * 15, 200 * 15, 40 * 15, 700 * 15}));
    }
    QProcess p;
    ASSERT_TRUE(startProgram(p));
    const QString view = openViewAntennaWithTheWindowManagerHeld(p);
    ASSERT_FALSE(view.isEmpty());
    // Held past every look the program takes by its own clock after the show (half a minute).
    QThread::sleep(45);
    display.holdWindowManager(false);
    expectFramedOnTheScreen(p, view);
    // Later the user puts the window partly off the screen on purpose and changes the window
    // manager's theme: the new frame does not pull the window back, as it would not for a window
    // framed in time. (The program stops following a frame a few seconds after it stands.)
    QThread::sleep(10);
    display.xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), view,
                     QStringLiteral("500"), QStringLiteral("300")});
    const QRect moved = display.frameOf(view);
    ASSERT_FALSE(QRect(QPoint(0, 0), display.screen()).contains(moved)) << rectText(moved);
    const QString extents = display.property(view, QStringLiteral("_NET_FRAME_EXTENTS"));
    ASSERT_TRUE(display.setWindowManagerTheme(QStringLiteral("Nightmare")));
    ASSERT_TRUE(waitWhileRunning(p, [&] {
        return display.property(view, QStringLiteral("_NET_FRAME_EXTENTS")) != extents;
    }));
    QThread::sleep(2);
    const QRect after = display.frameOf(view);
    EXPECT_FALSE(QRect(QPoint(0, 0), display.screen()).contains(after)) << rectText(after);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The session log turns unwritable while a dialog of the user's is up (the frequency typed in):
// the notice that says so comes up whole on the screen, beside the Control Center pushed to the
// screen's right edge, and the keyboard goes back where the dialog came from, not to the notice
// (openbox hands it to the window mapped last when the dialog closes).
TEST_P(VelmoraOnLaptopScreen, TheSessionLogNoticeLeavesTheKeyboardWhereItWas) {
    if (const QString missing =
            missingPrograms({QStringLiteral("xprop"), QStringLiteral("xwininfo")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the session log notice on a laptop"));
    const QRect screen(QPoint(0, 0), display.screen());
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    QProcess p;
    ASSERT_TRUE(startProgram(p));
    const auto waitFor = [&p](const std::function<bool()>& done) {
        return waitWhileRunning(p, done);
    };
    const auto framedWindow = [&](const QString& title) { return framedWindowOf(p, title); };
    const QString cc = framedWindow(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty());
    const QRect ccFrame = display.frameOf(cc);
    // Moved by its inside: the frame stands a border's width to the left. Asked again while the
    // program still fits its first place on a busy machine.
    ASSERT_TRUE(waitFor([&] {
        const int right = display.frameOf(cc).right();
        if (right <= screen.right() && right >= screen.right() - 2) {
            return true;
        }
        display.xdotool({QStringLiteral("windowmove"), cc,
                         QString::number(screen.width() - ccFrame.width()), QStringLiteral("0")});
        return false;
    })) << display.frameOf(cc).x();
    // A folder where the log's file was: no line can be written to it.
    const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
    ASSERT_TRUE(QFile::rename(log, log + QStringLiteral(".kept")));
    ASSERT_TRUE(QDir().mkdir(log));
    // The Frequency row opens its dialog, which writes to the log as it comes up.
    ASSERT_NO_FATAL_FAILURE(enterFrequency(p, cc, QStringLiteral("14.1")));
    const QString notice = framedWindow(QStringLiteral("^Session Log$"));
    ASSERT_FALSE(notice.isEmpty());
    ASSERT_TRUE(waitFor([&] {
        return display.windowsOf(p.processId(), QStringLiteral("^Frequency$")).isEmpty() &&
               !display.xdotool({QStringLiteral("getactivewindow")}).trimmed().isEmpty();
    }));
    EXPECT_EQ(display.xdotool({QStringLiteral("getactivewindow")}).trimmed().toStdString(),
              cc.toStdString())
        << display.xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
               .toStdString();
    QRect frame;
    EXPECT_TRUE(waitFor([&] {
        frame = display.frameOf(notice);
        return screen.contains(frame);
    })) << frame.width()
        << "x" << frame.height() << " at " << frame.x() << "," << frame.y();
    QDir().rmdir(log);
    QFile::rename(log + QStringLiteral(".kept"), log);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
}

// A double-click on the Control Center's Wires row opens the Wires window, or brings it forward,
// in front with the keyboard, as one click or Return does: where the window did not come over
// the row, the second click left it behind the Control Center, which kept the keyboard.
TEST_P(VelmoraOnLaptopScreen, ARowDoubleClickedGivesItsWindowTheKeyboard) {
    if (const QString missing = missingPrograms({QStringLiteral("xprop")}); !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("a row double-clicked"));
    writeLastDescription(home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant"));
    QProcess p;
    ASSERT_TRUE(startProgram(p));
    const QString cc = framedWindowOf(p, QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty());
    const auto clickWiresRow = [&](const QString& times) {
        display.activate(cc);
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), cc,
                         QStringLiteral("200"), QStringLiteral("161"), QStringLiteral("click"),
                         QStringLiteral("--repeat"), times, QStringLiteral("--delay"),
                         QStringLiteral("80"), QStringLiteral("1")});
    };
    // The window is first put low on the screen, where it comes again clear of the row.
    clickWiresRow(QStringLiteral("1"));
    const QString placed = framedWindowOf(p, QStringLiteral("^Wires$"));
    ASSERT_FALSE(placed.isEmpty());
    display.xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), placed,
                     QStringLiteral("16"), QString::number(display.screen().height() - 350)});
    display.keyIn(placed, QStringLiteral("alt+F4"));
    ASSERT_TRUE(waitWhileRunning(
        p, [&] { return display.windowsOf(p.processId(), QStringLiteral("^Wires$")).isEmpty(); }));
    // Opened by the double-click, then already open behind the Control Center, made active.
    for (const char* shown : {"opened", "brought forward"}) {
        SCOPED_TRACE(shown);
        clickWiresRow(QStringLiteral("2"));
        const QString wires = framedWindowOf(p, QStringLiteral("^Wires$"));
        ASSERT_FALSE(wires.isEmpty());
        QList<qulonglong> order;
        const auto inFront = [&] {
            order = display.stacking();
            return display.xdotool({QStringLiteral("getactivewindow")}).trimmed() == wires &&
                   order.indexOf(wires.toULongLong()) > order.indexOf(cc.toULongLong());
        };
        for (QDeadlineTimer handed(20000);
             !inFront() && !handed.hasExpired() && p.state() == QProcess::Running;) {
            p.waitForFinished(200);
        }
        EXPECT_TRUE(inFront()) << "active: "
                               << display
                                      .xdotool({QStringLiteral("getactivewindow"),
                                                QStringLiteral("getwindowname")})
                                      .toStdString()
                               << "Wires at " << order.indexOf(wires.toULongLong())
                               << ", Control Center at " << order.indexOf(cc.toULongLong());
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
}

INSTANTIATE_TEST_SUITE_P(Laptops, VelmoraOnLaptopScreen,
                         ::testing::Values(QSize(1366, 768), QSize(1024, 768), QSize(800, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
