#include "apptestfixture.h"

#include "app/autolink.h"
#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/startup.h"
#include "app/ui/autolinkserver.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "app/ui/smalldialogs.h"
#include "calc/outputreader.h"
#include "calc/sweep.h"
#include "calc/sweepahead.h"
#include "common/filewrite.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "common/ui/formhelpers.h"
#include "common/ui/qtdialogport.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/crashinfo.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "fullfolder.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "platform/ui/frmhelp.h"
#include "privatedisplay.h"
#include "results/ui/frmeditor.h"
#include "runningprogram.h"
#include "state/calcstate.h"
#include "state/editorport.h"
#include "state/patternlayout.h"
#include "state/reportstate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// A file's bytes; none where it cannot be read.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AutoLinkArgs, TraceExtensionsAndFileChecks) {
    struct Ext {
        const char* ext;
        bool trace;
    };
    const Ext exts[] = {{"PF", true},   {"pf3", true}, {"ENT", true}, {"P1", true},
                        {"F12", true},  {"P", false},  {"", false},   {"PX", false},
                        {"P-1", false}, {"QX", false}, {"F1a", false}};
    for (const Ext& e : exts) {
        EXPECT_EQ(IsTraceFileExt(QString::fromLatin1(e.ext)), e.trace) << e.ext;
    }
    QTemporaryDir dir;
    const QString qx = dir.filePath(QStringLiteral("a.QX"));
    QFile f(qx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Check {
        QString text;
        bool mustExist;
        bool traceKinds;
        int32_t status;
    };
    const Check checks[] = {
        {QString(), true, false, -2},
        {qx, true, false, 0},
        {dir.filePath(QStringLiteral("b.QX")), true, false, -3},
        {dir.filePath(QStringLiteral("b.QX")), false, false, 0},
        {dir.filePath(QStringLiteral("a.txt")), false, false, -1},
        {dir.filePath(QStringLiteral("t.PF")), false, true, 0},
        {qx, true, true, -1},
    };
    for (const Check& c : checks) {
        QString path;
        int32_t status = 99;
        QString err;
        CheckAutoFileArg(c.text, path, status, err, c.mustExist, c.traceKinds);
        EXPECT_EQ(status, c.status) << c.text.toStdString();
        EXPECT_EQ(path.isEmpty(), status != 0) << c.text.toStdString();
    }
}

// The manual's table of replies names every number a request may answer, and no other.
TEST(AutoLinkArgs, TheManualNamesEveryReply) {
    QFile page(QStringLiteral(TARVO_BUILD_DIR "/help/automation.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const qsizetype from = html.indexOf(QStringLiteral("<h2 id=\"replies\">"));
    ASSERT_GE(from, 0);
    // The first cell of each row: a number, or a range "1 to 7".
    static const QRegularExpression row(
        QStringLiteral("<tr><td>(-?\\d+)(?: to (-?\\d+))?(?: \\([^<]*\\))?</td>"));
    QSet<int32_t> named;
    for (auto it = row.globalMatch(html, from); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        for (int n = first; n <= last; ++n) {
            named.insert(n);
        }
    }
    const QList<int32_t>& replies = AutoReplyNumbers();
    for (const int32_t reply : replies) {
        EXPECT_TRUE(named.contains(reply)) << reply << " is not in the manual's table";
    }
    for (const int32_t n : named) {
        EXPECT_TRUE(replies.contains(n)) << n << " is in the manual's table but never answered";
    }
}

// The real program, alone in a home of its own, driven over its socket as another program
// would drive it.
class AutoLinkProgram : public RunningProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RunningProgram::SetUp());
        // The program's own default description as LAST.QX and as the description the client
        // opens.
        for (const QString& name : {QStringLiteral("LAST"), QStringLiteral("Link")}) {
            ASSERT_NO_FATAL_FAILURE(saveDescription(name, nullptr, QStringLiteral("Link test")));
        }
    }

    QString ask(QLocalSocket& socket, const QString& request) {
        socket.write(request.toUtf8() + '\n');
        socket.flush();
        QDeadlineTimer deadline(180000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    }

    // Starts the program in the private home (in the environment the test set, if any) and
    // connects socket to its link.
    void startConnected(QLocalSocket& socket) {
        if (p.processEnvironment().isEmpty()) {
            p.setProcessEnvironment(env);
        }
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
    }
    // The same, then opens Link.QX through the link.
    void startWithLinkOpened(QLocalSocket& socket) {
        ASSERT_NO_FATAL_FAILURE(startConnected(socket));
        ASSERT_EQ(ask(socket, QStringLiteral("1|Link.QX")), QStringLiteral("0"));
    }

    // A screen with a window manager for the program, which is started on it, and its output to
    // the file output: nobody reads its pipes while the test waits on raw sockets.
    void showOn(PrivateDisplay& display, const QString& output) {
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(display.startWindowManager());
        p.setProcessEnvironment(display.programEnvironment(env));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardOutputFile(output);
    }

    // The window id of the running program's Control Center on display, once it is shown; empty
    // when it is not within a minute.
    QString controlCenterOn(const PrivateDisplay& display) {
        QStringList centers;
        for (QDeadlineTimer shown(60000); centers.isEmpty() && !shown.hasExpired();) {
            centers = display.windowsOf(p.processId(), QStringLiteral("Velmora"));
            p.waitForFinished(200);
        }
        return centers.size() == 1 ? centers.first().trimmed() : QString();
    }

    // Starts the program on display after a session that ended abruptly and answers "Yes" to
    // its restore question, until the log tells the restore or two minutes pass.
    void startAnsweringTheRestore(PrivateDisplay& display) {
        p.setProcessEnvironment(display.programEnvironment(env));
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        if (!p.waitForStarted(30000)) {
            return;
        }
        QDeadlineTimer deadline(120000);
        while (!sessionLogText().contains(QStringLiteral("after crash")) &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            display.pressIn(p.processId(), QStringLiteral("y"));
            p.waitForFinished(500);
        }
    }

    // Long.QX in the program's description folder: nec2c takes several seconds for this many
    // segments on one wire.
    void saveLongDescription() {
        saveDescription(QStringLiteral("Long"), [](Description& d) {
            d.WireEnds(3, 1, 1) = -100.0f;
            d.WireEnds(3, 2, 1) = 100.0f;
            d.WireSegs(1) = 2000;
        });
    }
    // Starts the program on display with Long.QX opened through the link on socket.
    void startOnScreenWithLongOpened(PrivateDisplay& display, QLocalSocket& socket) {
        saveLongDescription();
        ASSERT_NO_FATAL_FAILURE(showOn(display, home.path() + QStringLiteral("/output.txt")));
        ASSERT_NO_FATAL_FAILURE(startConnected(socket));
        ASSERT_EQ(ask(socket, QStringLiteral("1|Long.QX")), QStringLiteral("0"));
    }
    // The id of the program's window titled name (a pattern) on display; empty when none comes up
    // within a minute.
    QString windowOn(const PrivateDisplay& display, const QString& name) {
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
            if (const QStringList ids = display.windowsOf(p.processId(), name); !ids.isEmpty()) {
                return ids.first().trimmed();
            }
            p.waitForFinished(100);
        }
        return QString();
    }

    // What the user does on the Control Center (the window cc) behind a box that has the
    // keyboard: a click low in its column of buttons, where no window stands, and its File menu,
    // the first title of its menu bar, opened with a click and closed by Escape.
    struct Gesture {
        const char* name;
        std::function<void()> act;
    };
    QList<Gesture> gesturesBehindABox(const PrivateDisplay& display, const QString& cc) {
        const auto clickAt = [&display, cc](int x, int y) {
            display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), cc.trimmed(),
                             QString::number(x), QString::number(y), QStringLiteral("click"),
                             QStringLiteral("1")});
        };
        const QRect place = display.placeOf(cc);
        return {
            {"a click", [clickAt, place] { clickAt(20, place.height() - 12); }},
            {"the File menu closed by Escape",
             [this, &display, clickAt] {
                 const qsizetype before = display.windowsOf(p.processId()).size();
                 clickAt(12, 10);
                 QDeadlineTimer opened(20000);
                 while (display.windowsOf(p.processId()).size() <= before && !opened.hasExpired()) {
                     p.waitForFinished(100);
                 }
                 ASSERT_FALSE(opened.hasExpired()) << "no menu opened";
                 display.keyToFocus(QStringLiteral("Escape"));
                 QDeadlineTimer closed(20000);
                 while (display.windowsOf(p.processId()).size() > before && !closed.hasExpired()) {
                     p.waitForFinished(100);
                 }
             }},
        };
    }

    // A window of the program titled so (a pattern) that is not among known, once the window
    // manager has taken it in (and so decided about the focus); it then joins known. Empty when
    // none comes within two minutes.
    QString newWindowOn(const PrivateDisplay& display, QStringList& known,
                        const QString& title = QString()) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            for (const QString& id : display.windowsOf(p.processId(), title)) {
                if (!known.contains(id) && display.isFramed(id)) {
                    known << id;
                    return id;
                }
            }
            p.waitForFinished(200);
        }
        return QString();
    }

    // Swept.QX in the program's description folder: a description whose sweep runs 290 to 310
    // MHz by stepMHz.
    // Waits for the start's notice of kept work, which must tell told, and closes it as the user
    // does: the next start tells it no more.
    void closeNoticeTelling(const PrivateDisplay& display, const QString& told) {
        const QString notice = windowOn(display, QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Kept work told: .*"))
                        .match(sessionLogText())
                        .captured(0)
                        .contains(told))
            << sessionLogText().toStdString();
        // No window manager here to activate it.
        display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), notice,
                         QStringLiteral("key"), QStringLiteral("Return")});
        for (QDeadlineTimer deadline(60000);
             !display.windowsOf(p.processId(), QStringLiteral("Notice")).isEmpty() &&
             !deadline.hasExpired();) {
            p.waitForFinished(100);
        }
    }
    void saveSweptDescription(float stepMHz = 0.5f) {
        saveDescription(QStringLiteral("Swept"), [stepMHz](Description&) {
            CalcState& cs = calcState();
            cs.SweepStartMHz = 290.0f;
            cs.SweepStopMHz = 310.0f;
            cs.SweepStepMHz = stepMHz;
        });
    }
};

int rawConnection(const QString& path);

// The link as the running program serves it, in this process with the program's own ports, so
// that the state a request leaves behind can be read.
// The frequency the user changes in the tests below: not saved.
constexpr float kChangedMHz = 14.5f;

class AutoLinkWiring : public ShellTest {
protected:
    // Notes whether a request was being handled whenever it asked something.
    class WatchingDialogs : public ScriptedDialogPort {
    public:
        QList<bool> busyWhenAsked;
        // Whether the program's port would show the dialog with the keyboard.
        QList<bool> keysWhenAsked;
        // Whether the program's port would show each message box with the keyboard.
        QList<bool> boxKeysWhenAsked;
        // What happens elsewhere while the next file dialog waits for the user.
        std::function<void()> whileFileAsked;
        int msgBox(const QString& prompt, int style, const QString& title) override {
            boxKeysWhenAsked.append(BoxAnswersUsersPick(style));
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }
        bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
            busyWhenAsked.append(shellState().AutomationBusy);
            keysWhenAsked.append(QtDialogPort::dialogTakesKeyboard());
            if (const auto meanwhile = std::exchange(whileFileAsked, nullptr)) {
                meanwhile();
            }
            return ScriptedDialogPort::fileDialog(request, result);
        }
    };

    // A frequency sweep of steps from 280 MHz, a pattern file "swp.Pn" for each, run by the own
    // engine; its files and the result files written at its end go to the test's folder.
    void setUpOwnEngineSweep(float stepMHz, int32_t steps) {
        testsupport::runOwnEngineIn(dir.path());
        setOutputWaitSleeper([](int) {});
        setSweepEngineCountOverride(1);
        workFileNames().lastZBase = dir.filePath(QStringLiteral("LastZ"));
        workFileNames().lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
        workFileNames().lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
        CalcState& cs = calcState();
        cs.SweepStartMHz = 280.0f;
        cs.SweepStepMHz = stepMHz;
        cs.SweepStopMHz = 280.0f + stepMHz * static_cast<float>(steps - 1);
        cs.SweepStepCount = steps;
        cs.SweepPlotFileName = dir.filePath(QStringLiteral("swp"));
        cs.SweepOptions = sweepbit::On | sweepbit::PatternPlots;
    }

    // What setUpOwnEngineSweep set goes, with the boxes the sweeps left.
    void tearDownOwnEngineSweep(const WorkFileNames& namesBefore) {
        workFileNames() = namesBefore;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(w)) {
                w->close();
            }
        }
        calcState().SweepOptions = 0;
        setSweepEngineCountOverride(0);
        setOutputWaitSleeper({});
    }

    void SetUp() override {
        ShellTest::SetUp();
        // Counts and the log's share start afresh, whatever the test before left.
        FlushAutoRequestRepeats(true);
        setAutoRequestLogShare(0);
        resetAutoLinkState();
        AutoReportOptions() = -1;
        installProgramPorts();
        dialogs = std::make_unique<WatchingDialogs>();
        ASSERT_TRUE(dir.isValid());
        cfg().EN7Path = dir.path() + QLatin1Char('/');
        // Requests record undo steps: they go to the test's folder, not the current one.
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        LoadDefaultDesc();
        ASSERT_TRUE(server.start());
        socket.connectToServer(server.fullServerName());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 30000));
    }
    // Other.QX in the description folder, a description of the program's own, titled "Other".
    void saveOtherDescription() {
        NewDescription(QStringLiteral("Other"), true);
        NormalizeDescription(QString(), false, 0);
        int32_t result = -1;
        SaveDescRecordFile(dir.filePath(QStringLiteral("Other.QX")), 0, result, QString(),
                           QString());
        ASSERT_EQ(result, 0);
    }
    // Request 6 after a real run of the own engine writes first.PF.
    void writeFirstTraceFromARealRun() {
        testsupport::runOwnEngineIn(dir.path());
        setOutputWaitSleeper([](int) {});
        ASSERT_EQ(ask(QStringLiteral("6|A|first.PF")), QStringLiteral("0"));
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("first.PF"))));
    }
    // The same, for a test that needs nec2c: without it the test is skipped. The caller ends
    // where IsSkipped() or HasFatalFailure() says so.
    void writeFirstTraceOrSkip() {
        if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
            GTEST_SKIP() << "nec2c is missing";
        }
        writeFirstTraceFromARealRun();
    }
    void TearDown() override {
        socket.abort();
        plots().unloadPlot(QStringLiteral("V"));
        dialogs.reset();
        removeProgramPorts();
        resetAutoLinkState();
        AutoReportOptions() = -1;
        ShellTest::TearDown();
    }

    // The default description with its frequency changed by the user, as the one undo step.
    void changeFrequency() {
        LoadDefaultDesc();
        resetUndoState();
        dialogs->clear();
        dialogs->answerInputs({QString::number(kChangedMHz)});
        MM(3);
        ASSERT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, kChangedMHz);
    }

    QString ask(const QString& request) { return askOn(socket, request); }
    // The link runs in this process: its replies come while the event loop turns.
    static QString askOn(QLocalSocket& on, const QString& request) {
        on.write(request.toUtf8() + '\n');
        on.flush();
        if (!QTest::qWaitFor([&] { return on.canReadLine(); }, 120000)) {
            return QStringLiteral("<no reply>");
        }
        return QString::fromUtf8(on.readLine()).trimmed();
    }

    // Takes count replies from the socket; false when they have not come within two minutes.
    bool takeReplies(int count) {
        int replies = 0;
        return QTest::qWaitFor(
            [&] {
                while (socket.canReadLine()) {
                    socket.readLine();
                    ++replies;
                }
                return replies == count;
            },
            120000);
    }
    // What a client's lines, all sent at once, left in the log, and in how many of the log's
    // windows their replies came.
    struct Flood {
        bool answered = false;
        qint64 windows = 0;
        QString log;
    };
    Flood flood(const QByteArray& lines, int sent) {
        QElapsedTimer took;
        took.start();
        socket.write(lines);
        socket.flush();
        Flood f;
        f.answered = takeReplies(sent);
        f.windows = took.elapsed() / AutoRequestRepeatWindowMs() + 1;
        FlushAutoRequestRepeats(true);
        f.log = sessionLog().pendingLines;
        return f;
    }

    // The requests the log tells of: those written (their lines begin with written) and those
    // counted as not written one by one.
    static qsizetype requestsTold(const QString& log, const QString& written) {
        static const QRegularExpression counted(
            QStringLiteral("AutoQX: (\\d+) more request\\(s\\) in \\d+ s not written one by one"));
        qsizetype told = log.count(written);
        for (auto it = counted.globalMatch(log); it.hasNext();) {
            told += it.next().captured(1).toInt();
        }
        return told;
    }

    // Every request the log tells of: written, counted as not written one by one, or repeated.
    static qsizetype everyRequestTold(const QString& log) {
        static const QRegularExpression repeated(
            QStringLiteral("AutoQX request repeated (\\d+) more time"));
        qsizetype told = requestsTold(log, QStringLiteral("AutoQX request: "));
        for (auto it = repeated.globalMatch(log); it.hasNext();) {
            told += it.next().captured(1).toInt();
        }
        return told;
    }

    // The wire count the antenna view last drew, from the session log.
    int viewWires() const {
        const QString log = sessionLog().pendingLines;
        const qsizetype at = log.lastIndexOf(QStringLiteral("ShowViewAntenna: "));
        if (at < 0) {
            return -1;
        }
        return log.mid(at + 17).section(QLatin1Char(' '), 0, 0).toInt();
    }

    QTemporaryDir dir;
    std::unique_ptr<WatchingDialogs> dialogs;
    AutoLinkServer server;
    QLocalSocket socket;
};

// Request 1 with flag bit 0 keeps the antenna view open and shows the new antenna in it.
TEST_F(AutoLinkWiring, OpeningWithTheViewKeptRedrawsIt) {
    Description& d = curDesc();
    const int32_t wires = d.DescRecord.NWires;
    ASSERT_GE(wires, 1);
    // A copy of wire 1 beside it.
    DescArrayTools().ResizeWires(d, wires + 1, true);
    for (int e = 1; e <= 2; ++e) {
        for (int x = 1; x <= 3; ++x) {
            d.WireEnds(x, e, wires + 1) = d.WireEnds(x, e, 1) + (x == 2 ? 1.0f : 0.0f);
        }
    }
    d.WireSegs(wires + 1) = d.WireSegs(1);
    d.WireDia(wires + 1) = d.WireDia(1);
    d.WireGauge(wires + 1) = d.WireGauge(1);
    int32_t result = -1;
    NormalizeDescription(QString(), false, 0);
    ASSERT_EQ(curDesc().DescRecord.NWires, wires + 1);
    SaveDescRecordFile(dir.filePath(QStringLiteral("More.QX")), 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    LoadDefaultDesc();
    ASSERT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
    ASSERT_TRUE(plots().isPlotShown(QStringLiteral("V")));
    ASSERT_EQ(viewWires(), wires);
    EXPECT_EQ(ask(QStringLiteral("1|More.QX|1")), QStringLiteral("0"));
    EXPECT_EQ(curDesc().DescRecord.NWires, wires + 1);
    EXPECT_TRUE(plots().isPlotShown(QStringLiteral("V")));
    EXPECT_EQ(viewWires(), wires + 1);
}

// Request 1 refused for its file (no such file, a wrong extension, a folder) opens nothing and
// leaves the user's windows as they were: the antenna view he looks at stays. Without a file the
// request closes them only once the user has picked one: given up in its question or its dialog,
// it did nothing, where it had closed every window before asking.
TEST_F(AutoLinkWiring, ARefusedOpenLeavesTheWindowsOpen) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.QX")));
    int32_t saved = -1;
    SaveDescRecordFile(dir.filePath(QStringLiteral("Picked.QX")), 0, saved, QString(), QString());
    ASSERT_EQ(saved, 0);
    enum class User { None, CancelsDialog, CancelsQuestion, Picks };
    struct Case {
        const char* request;
        User user;
        const char* reply;
        bool viewStays;
    };
    const Case cases[] = {
        {"1|nosuch.QX", User::None, "-3", true},
        {"1|x.txt", User::None, "-1", true},
        {"1|Folder.QX", User::None, "75", true},
        {"1|nosuch.QX|1", User::None, "-3", true},
        {"1", User::CancelsDialog, "9995", true},
        {"1|", User::CancelsDialog, "9995", true},
        {"1", User::Picks, "0", false},
        {"1||1", User::Picks, "0", true},
        // Last: the description stays changed.
        {"1", User::CancelsQuestion, "9995", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        if (c.user == User::CancelsQuestion) {
            ASSERT_NO_FATAL_FAILURE(changeFrequency());
        }
        dialogs->clear();
        if (c.user == User::CancelsDialog) {
            dialogs->cancelFile();
        } else if (c.user == User::CancelsQuestion) {
            dialogs->answerMsgBox(mb::Cancel);
        } else if (c.user == User::Picks) {
            dialogs->answerFile({dir.filePath(QStringLiteral("Picked.QX"))});
        }
        ASSERT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
        ASSERT_TRUE(plots().isPlotShown(QStringLiteral("V")));
        EXPECT_EQ(ask(QString::fromLatin1(c.request)), QString::fromLatin1(c.reply));
        EXPECT_EQ(plots().isPlotShown(QStringLiteral("V")), c.viewStays);
    }
}

// The sweep report word follows requests 3 and 11; request 3 sets it only while a sweep is on.
// The sweep's data file cannot be written here, so request 3 stops before any run.
TEST_F(AutoLinkWiring, SweepReportWordFollowsRequestsThreeAndEleven) {
    CalcState& c = calcState();
    c.SweepDataFileName = dir.filePath(QStringLiteral("no such folder/sweep.txt"));
    struct Case {
        bool sweepOn;
        int32_t before;
        const char* request;
        int32_t after;
    };
    const Case cases[] = {
        {true, -1, "3|1|0", 0},  {true, -1, "3|1|5", 5}, {true, -1, "3|1", 0},
        {true, -1, "3|1|x", -1}, {true, 7, "3", 7},      {false, 7, "11|0", -1},
        {false, 0, "11|1", 0},   {false, 0, "11|2", 0},
    };
    for (const Case& k : cases) {
        c.SweepOptions = k.sweepOn ? (1 | (1 << 13)) : 0;
        AutoReportOptions() = k.before;
        ask(QString::fromLatin1(k.request));
        EXPECT_EQ(AutoReportOptions(), k.after) << k.request;
    }
}

// A dialog a request raises sees the request in progress, so no helper moves the focus; after
// the request the focus is free again.
TEST_F(AutoLinkWiring, RequestsInProgressHoldTheFocus) {
    dialogs->cancelFile();
    ask(QStringLiteral("1"));
    ASSERT_EQ(dialogs->busyWhenAsked.size(), 1);
    EXPECT_TRUE(dialogs->busyWhenAsked[0]);
    EXPECT_FALSE(shellState().AutomationBusy);
}

// Request 1 without a file opens what the user picks in its dialog: a pick that cannot be read
// opens nothing, and the client hears so as it would for the same file named in the request. The
// box that says why answers the user's own choice: it waits for him, where one left on the screen
// without the keyboard gave his Enter to the Control Center's Open button. Request 7's dialog for
// the primary trace says so at once and comes back, where it came back without a word and the
// box was held until he gave the dialog up.
TEST_F(AutoLinkWiring, AFileTheUserPicksThatCannotBeReadIsNoSuccess) {
    const QString titleBefore = curDesc().DescRecord.Title.text();
    struct Case {
        const char* request;
        const char* ext;
        const char* reply;
        // The dialog comes back after the box, and the user gives it up.
        bool dialogAgain;
    };
    const Case cases[] = {
        {"1", "QX", "-1", false},
        {"1|", "QX", "-1", false},
        {"7|2", "PF", "9995", true},
    };
    for (const Case& c : cases) {
        const QString ext = QString::fromLatin1(c.ext);
        const QString damaged = dir.filePath(QStringLiteral("Damaged.") + ext);
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a description at all, only some words that are no record");
        file.close();
        const QString fifo = dir.filePath(QStringLiteral("Fifo.") + ext);
        if (!QFileInfo::exists(fifo)) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        for (const QString& picked : {damaged, fifo}) {
            SCOPED_TRACE(std::string(c.request) + " " + picked.toStdString());
            dialogs->clear();
            dialogs->keysWhenAsked.clear();
            dialogs->answerFile({picked});
            EXPECT_EQ(ask(QString::fromLatin1(c.request)), QString::fromLatin1(c.reply));
            EXPECT_EQ(curDesc().DescRecord.Title.text(), titleBefore);
            EXPECT_FALSE(shellState().TraceViewMode);
            QStringList seen;
            qsizetype dialog = 0;
            for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
                if (r.kind == ScriptedDialogPort::Kind::MsgBox) {
                    seen << (r.waited ? QStringLiteral("box waited") : QStringLiteral("box"));
                } else if (r.kind == ScriptedDialogPort::Kind::FileDialog) {
                    seen << (dialogs->keysWhenAsked.value(dialog++)
                                 ? QStringLiteral("dialog with keys")
                                 : QStringLiteral("dialog"));
                }
            }
            // The dialog that comes back after the box is where he goes on typing.
            const QStringList told =
                c.dialogAgain ? QStringList{QStringLiteral("dialog"), QStringLiteral("box waited"),
                                            QStringLiteral("dialog with keys")}
                              : QStringList{QStringLiteral("dialog"), QStringLiteral("box waited")};
            EXPECT_EQ(seen.join(QLatin1Char(',')).toStdString(),
                      told.join(QLatin1Char(',')).toStdString());
        }
    }
}

// Every line a client writes is one request with one reply of its own: a request that cannot be
// read is answered as unknown, not with the previous reply, and a line longer than the link reads
// at once is still one request.
TEST_F(AutoLinkWiring, EveryLineGetsOneReplyOfItsOwn) {
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    const QString engine = QString::number(engineState().CurCEType);
    struct Case {
        QString request;
        QString reply;
    };
    const Case cases[] = {
        {QStringLiteral("9"), version},
        // Folders other than 0 and 1 would answer with the version before them.
        {QStringLiteral("8|2"), QStringLiteral("9997")},
        {QStringLiteral("9"), version},
        {QStringLiteral("8|-1"), QStringLiteral("9997")},
        {QStringLiteral("abc"), QStringLiteral("9999")},
        {QStringLiteral("|9"), QStringLiteral("9999")},
        {QStringLiteral("  10  "), engine},
        // An argument request 9 does not take.
        {QStringLiteral("9|") + QString(200000, QLatin1Char('x')), QStringLiteral("9997")},
        {QStringLiteral("10"), engine},
        {QString::fromUtf8("\xc3\x28"), QStringLiteral("9999")},
        {QStringLiteral("13"), QStringLiteral("9999")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.request).toStdString(), c.reply.toStdString())
            << c.request.left(20).toStdString();
    }
}

// The log gives each request with the reply its client was sent: requests 0 and 12 alone, which
// have none of their own, with the previous reply they send again. An argument given empty is no
// argument left out: 8, 11 and 12 all answer it 9997, as the manual's table says.
TEST_F(AutoLinkWiring, TheLogGivesEachRequestWithTheReplySent) {
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    const QString engine = QString::number(engineState().CurCEType);
    const QString output = dir.filePath(QStringLiteral("Out"));
    cfg().OF7Path = output + QLatin1Char('/');
    const QString programFolder = std::exchange(appGlobals().ProgramFolder, dir.path());
    struct Case {
        const char* request;
        QString reply;
        bool ownReply;  // false: the previous reply again
    };
    const Case cases[] = {
        {"9", version, true},
        {"0", version, false},
        {"8|", QStringLiteral("9997"), true},
        {"0", QStringLiteral("9997"), false},
        {"8", output, true},
        {"8|0", output, true},
        {"8|1", dir.path(), true},
        {"8|x", QStringLiteral("9997"), true},
        {"10", engine, true},
        {"12", engine, false},
        {"11|", QStringLiteral("9997"), true},
        {"11", QStringLiteral("9998"), true},
        {"12|", QStringLiteral("9997"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        sessionLog().pendingLines.clear();
        EXPECT_EQ(ask(QString::fromLatin1(c.request)), c.reply);
        const QString told = QStringLiteral("AutoQX request: ") + QString::fromLatin1(c.request) +
                             QStringLiteral("\r\nAutoQX response: ") + c.reply +
                             (c.ownReply ? QStringLiteral("\r\n")
                                         : QStringLiteral(" (none of its own: the previous reply "
                                                          "again)\r\n"));
        EXPECT_TRUE(sessionLog().pendingLines.contains(told))
            << sessionLog().pendingLines.toStdString();
    }
    appGlobals().ProgramFolder = programFolder;
}

// While a command waits in its dialog, or a dialog of the program waits for the user, a request
// that would act gets the busy reply and changes nothing; questions that only read still get
// their answers, and the same request succeeds once the dialog is gone.
TEST_F(AutoLinkWiring, RequestsThatWouldActWaitForNoDialog) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    const QString title = curDesc().DescRecord.Title.text();
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Setups > Near Field", [] { MM(116); }},
        {"Help > About", [] { ShowAboutBox(); }},
        // The exit the user chose during a run asks its question once the run has ended.
        {"the exit's question",
         [] {
             const auto waiting = qScopeGuard([] { dispatchState().ExitWaiting = 0; });
             dispatchState().ExitWaiting = 120;
             QDialog question;
             question.setModal(true);
             question.exec();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList replies;
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; },
                                 30000)) {
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            for (const char* r : {"1|Other.QX", "2", "3", "9"}) {
                replies << ask(QString::fromLatin1(r));
            }
            stillOpen = modal->isVisible();
            modal->close();
        });
        c.open();
        EXPECT_EQ(replies.join(QLatin1Char(' ')).toStdString(),
                  (QStringLiteral("9996 9996 9996 ") + version).toStdString());
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(curDesc().DescRecord.Title.text(), title);
        EXPECT_FALSE(plots().isPlotShown(QStringLiteral("V")));
    }
    EXPECT_EQ(ask(QStringLiteral("1|Other.QX")), QStringLiteral("0"));
    EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Other"));
}

// The near-field table's request tells whether the table was made: a description the run
// refuses answers with the run's status, not with success.
TEST_F(AutoLinkWiring, NearFieldTableRequestAnswersTheRunsStatus) {
    Description& d = curDesc();
    DescArrayTools().ResizeSources(d, 0, true);
    NormalizeDescription(QString(), false, 0);
    ASSERT_EQ(d.DescRecord.NSources, 0);
    const QString reply = ask(QStringLiteral("5"));
    EXPECT_NE(reply, QStringLiteral("0"));
    EXPECT_NE(reply, QStringLiteral("<no reply>"));
}

// Windows a request opens show without taking the keyboard focus from whatever the user works
// in; opened by the user later, they take it as usual.
TEST_F(AutoLinkWiring, WindowsARequestOpensLeaveTheFocus) {
    const auto viewWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmVAPlot") && w->isVisible()) {
                return w;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
    QWidget* view = viewWindow();
    ASSERT_NE(view, nullptr);
    // What the window system is told when it maps the window.
    const auto quiet = [](QWidget* w) {
        return w->windowHandle() &&
               w->windowHandle()->property("_q_showWithoutActivating").toBool();
    };
    EXPECT_TRUE(quiet(view));
    plots().unloadPlot(QStringLiteral("V"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MM(110);
    view = viewWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(quiet(view));
}

// In Trace View without a primary trace there is no pattern of this session: request 6 answers
// that no trace is loaded and writes nothing, rather than an earlier session's pattern.
TEST_F(AutoLinkWiring, TraceRequestWithoutAPrimaryTraceWritesNothing) {
    // The pattern of an earlier Trace View session, from a real run.
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // View > TraceView of the program's Control Center shows the mode the requests set.
    startupPort().ShowControlCenter();
    auto* center = qobject_cast<frmMainMenu*>(controlCenterWindow());
    ASSERT_NE(center, nullptr);
    QAction* mode = center->menuItem(QStringLiteral("mnuViewTraceView"));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(ask(QStringLiteral("7|2|first.PF")), QStringLiteral("0"))
        << sessionLog().pendingLines.right(3000).toStdString();
    ASSERT_TRUE(shellState().TraceViewMode);
    EXPECT_TRUE(mode->isChecked());
    ask(QStringLiteral("7|1"));
    ASSERT_FALSE(shellState().TraceViewMode);
    EXPECT_FALSE(mode->isChecked());
    // The user enters Trace View and cancels the dialog for the primary trace.
    dialogs->cancelFile();
    MM(121, 0, VVariant::null(), false, false, 2);
    ASSERT_TRUE(shellState().TraceViewMode);
    EXPECT_EQ(ask(QStringLiteral("6|A|z.PF")), QStringLiteral("4"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("z.PF"))));
    ask(QStringLiteral("7|1"));
    setOutputWaitSleeper({});
}

// Request 6 names its file without a save dialog: a read-only trace keeps its bytes and its mode
// also for root, and a FIFO or a device (a copy of /dev/null's node, where the rights allow) is
// not replaced by a plain file. The client reads why, in a number the manual's table names: 70
// for the read-only file, 75 for a name that is no file, 76 for a missing folder (not for one that
// is there), 61 for a full disk (a real small file system where the machine allows the mount).
TEST_F(AutoLinkWiring, TraceRequestLeavesAReadOnlyFileAFifoAndADeviceAlone) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const QString kept = dir.filePath(QStringLiteral("kept.PF"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("first.PF")), kept));
    const QByteArray bytes = fileBytes(kept);
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(kept, readOnly));
    const QString fifo = dir.filePath(QStringLiteral("pipe.PF"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("null.PF"));
    const bool haveDevice =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.PF")));
    FullFolder full(dir.filePath(QStringLiteral("full")), ::geteuid() == 0, {});
    struct Case {
        QString file;
        int reply;
    };
    const Case cases[] = {
        {kept, vberr::PermissionDenied},
        {fifo, vberr::PathFileAccess},
        {device, vberr::PathFileAccess},
        {dir.filePath(QStringLiteral("folder.PF")), vberr::PathFileAccess},
        {dir.filePath(QStringLiteral("no such folder/t.PF")), vberr::PathNotFound},
        // A folder that is there, where the system says there is no such file.
        {QStringLiteral("/proc/self/t.PF"), vberr::DeviceIO},
        {dir.filePath(QStringLiteral("full/t.PF")), vberr::DiskFull},
        // A name longer than the system takes: a reason of its own, which the log gives.
        {dir.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".PF")), vberr::DeviceIO},
    };
    for (const Case& c : cases) {
        if (c.file == device && !haveDevice) {
            continue;
        }
        SCOPED_TRACE(c.file.toStdString());
        sessionLog().pendingLines.clear();
        const QString reply = ask(QStringLiteral("6|A|") + c.file);
        EXPECT_EQ(reply, QString::number(c.reply));
        EXPECT_TRUE(AutoReplyNumbers().contains(reply.toInt()));
        EXPECT_TRUE(
            sessionLog().pendingLines.contains(QStringLiteral("AutoQX: no trace written: ")))
            << sessionLog().pendingLines.toStdString();
    }
    EXPECT_TRUE(
        sessionLog().pendingLines.contains(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t{0440});
    QFile::setPermissions(kept, readOnly | QFile::WriteOwner);
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (haveDevice) {
        ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    setOutputWaitSleeper({});
}

// An engine that cannot be started computes nothing: the requests that need its results answer
// with the run's failure, request 6 writes no trace (the earlier run's pattern is still in the
// tables), and the user reads the same message as after a press of the button.
TEST_F(AutoLinkWiring, RequestsNeedingARunAnswerAnEngineThatDoesNotStart) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const QString missing = dir.filePath(QStringLiteral("no engines/"));
    startValues().engineFolder = missing;
    struct Case {
        const char* request;
        const char* written;
    };
    const Case cases[] = {{"6|A|second.PF", "second.PF"}, {"5", nullptr}, {"3", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // The description changed since: the results of the first run are stale.
        MarkDescChanged(5, true);
        dialogs->clear();
        const QString reply = ask(QString::fromLatin1(c.request));
        EXPECT_NE(reply, QStringLiteral("0"));
        EXPECT_NE(reply, QStringLiteral("<no reply>"));
        if (c.written != nullptr) {
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.written))));
        }
        const QStringList shown = dialogs->messages();
        EXPECT_EQ(
            shown.filter(QStringLiteral("Unable to run calculating engine ") + missing).size(), 1)
            << shown.join(QLatin1Char('\n')).toStdString();
    }
    setOutputWaitSleeper({});
}

// A question a request raises is the user's: it waits for him, without taking the focus, and
// offers No and Cancel. Cancelling the save it leads to ends the request with the
// reply that nothing was done, instead of the question coming back answered for him.
TEST_F(AutoLinkWiring, TheSaveQuestionOfAnOpenWaitsForTheUser) {
    resetUndoState();
    const WorkFileNames& n = workFileNames();
    // The frequency row, changed by the user.
    dialogs->answerInputs({QStringLiteral("14.5")});
    MM(3);
    ASSERT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 14.5f);
    ASSERT_TRUE(CanUndoRedo(false));
    ASSERT_TRUE(n.descModified);
    dialogs.reset();  // the program's own boxes and file dialogs

    int questions = 0;
    int fileDialogs = 0;
    bool questionWaited = true;
    bool questionKeptFocus = true;
    bool offeredNoAndCancel = true;
    QList<QPointer<QWidget>> handled;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || handled.contains(QPointer<QWidget>(w))) {
                continue;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->text().contains(QStringLiteral("Description has changed"))) {
                handled.append(w);
                ++questions;
                // No reply while it is up: the request waits for the answer.
                questionWaited = questionWaited && !socket.canReadLine();
                questionKeptFocus =
                    questionKeptFocus && box->testAttribute(Qt::WA_ShowWithoutActivating);
                offeredNoAndCancel = offeredNoAndCancel && box->button(QMessageBox::No) &&
                                     box->button(QMessageBox::Cancel);
                box->button(QMessageBox::Yes)->click();
            } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                handled.append(w);
                // Past a few rounds only saving a copy got out of the loop.
                if (++fileDialogs < 3) {
                    fd->reject();
                } else {
                    fd->selectFile(dir.filePath(QStringLiteral("Copy%1.QX").arg(fileDialogs)));
                    static_cast<QDialog*>(fd)->accept();
                }
            }
        }
    });
    user.start(50);
    EXPECT_EQ(ask(QStringLiteral("1")), QStringLiteral("9995"));
    user.stop();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(questionWaited);
    EXPECT_TRUE(questionKeptFocus);
    EXPECT_TRUE(offeredNoAndCancel);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 14.5f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible())
            << qobject_cast<QMessageBox*>(w)->text().toStdString();
    }
    resetUndoState();
}

// Request 7 with a description that cannot be saved in LAST.QX (a zero-length wire the user
// keeps): Trace View, which would reload an older LAST.QX when it ends, is not entered, the
// reply says so, and the box left on the screen speaks of Trace View.
TEST_F(AutoLinkWiring, TraceViewRequestWithADescriptionThatCannotBeSaved) {
    Description& d = curDesc();
    DescArrayTools().InsertDefaultWires(d, d.DescRecord.NWires, 1, d.DescRecord.NWires + 1);
    const int32_t wires = d.DescRecord.NWires;
    const QString last = dir.filePath(QStringLiteral("LAST.QX"));
    {
        QFile older(last);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    dialogs.reset();  // the program's own boxes and file dialogs
    // The user keeps the wire; whatever else waits for him gets its default, so that a request
    // gone wrong ends rather than hangs.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                continue;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isModal()) {
                QAbstractButton* no = box->button(QMessageBox::No);
                if (box->text().contains(QStringLiteral("zero-length")) && no) {
                    no->click();
                } else if (box->defaultButton()) {
                    box->defaultButton()->click();
                }
            } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                fd->reject();
            }
        }
    });
    user.start(50);
    const QString reply = ask(QStringLiteral("7|2"));
    user.stop();
    EXPECT_EQ(reply, QStringLiteral("-4"));
    EXPECT_FALSE(shellState().TraceViewMode);
    EXPECT_EQ(curDesc().DescRecord.NWires, wires);
    QFile kept(last);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older"));
    bool told = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            told = told || box->text().contains(QStringLiteral("Trace View is not entered"));
            EXPECT_FALSE(box->text().contains(QStringLiteral("end program")))
                << box->text().toStdString();
            box->close();
        }
    }
    EXPECT_TRUE(told);
    if (shellState().TraceViewMode) {
        MM(121, 0, VVariant::null(), false, false, 1);
    }
}

// A message box a request raises is answered for the waiting client and left on the screen;
// its Help button still opens the explanation, and the box stays up for whoever reads it.
TEST_F(AutoLinkWiring, UnattendedBoxKeepsItsHelp) {
    dialogs.reset();  // the program's own boxes
    appGlobals().HelpFilePath = QStringLiteral(TARVO_BUILD_DIR "/QXW70.chm");
    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = QStringLiteral("R");
    r.PlotTypeLetter = QStringLiteral("A");
    r.PlotAngle = 0.0f;
    r.GndWaveDist = 0.0f;
    patternView().Is3D = false;
    EXPECT_NE(ask(QStringLiteral("3")), QStringLiteral("0"));
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
            box = b;
        }
    }
    ASSERT_NE(box, nullptr);
    QPointer<QMessageBox> guard(box);
    ASSERT_NE(box->button(QMessageBox::Help), nullptr);
    box->button(QMessageBox::Help)->click();
    frmHelp* help = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* h = qobject_cast<frmHelp*>(w); h && h->isVisible()) {
                    help = h;
                }
            }
            return help != nullptr;
        },
        30000));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->currentSource().fragment(), QStringLiteral("msg123"));
    EXPECT_TRUE(guard && guard->isVisible());
    help->close();
    ASSERT_NE(box->defaultButton(), nullptr);
    box->defaultButton()->click();
    // The box deletes itself once read, but only when deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// A link that cannot start is told to the user, once, beside the log line.
TEST_F(AutoLinkWiring, ALinkThatCannotStartIsToldToTheUser) {
    const QByteArray tmp = qgetenv("TMPDIR");
    const QByteArray run = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("no such folder"))));
    qunsetenv("XDG_RUNTIME_DIR");
    dialogs->clear();
    {
        AutoLinkServer second;
        EXPECT_FALSE(second.start());
    }
    tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
    if (!run.isNull()) {
        qputenv("XDG_RUNTIME_DIR", run);
    }
    const QStringList shown = dialogs->messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The automation link could not be started")))
        << shown[0].toStdString();
    EXPECT_TRUE(sessionLog().pendingLines.contains(QStringLiteral("AutoQX link not started: ")));
}

// A message box any request raises is answered with its default button for the waiting client
// and logged: none waits modal for a user who may not be there.
TEST_F(AutoLinkWiring, EveryBoxOfARequestIsAnsweredForTheClient) {
    const bool engine = QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable();
    if (engine) {
        writeFirstTraceFromARealRun();
        if (HasFatalFailure()) {
            return;
        }
        // The same trace as an older program would have written it.
        QFile f(dir.filePath(QStringLiteral("first.PF")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray b = f.readAll();
        f.close();
        const auto u8 = [&b](qsizetype at) { return static_cast<uint8_t>(b[at]); };
        const qsizetype summary = u8(1) | (u8(2) << 8);
        b[summary + 173 + 124] = 99;
        b[summary + 173 + 125] = 0;
        QFile old(dir.filePath(QStringLiteral("old.PF")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(b);
    }
    dialogs.reset();  // the program's own boxes
    // A user who is not there: a box that waits for him is noted and answered, so that the test
    // goes on.
    QStringList waited;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            waited << box->windowTitle();
            box->defaultButton()->click();
        }
    });
    user.start(50);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* request;
        const char* title;
        bool needsEngine;
    };
    const Case cases[] = {
        {"a zero-length wire",
         [] {
             Description& d = curDesc();
             for (int x = 1; x <= 3; ++x) {
                 d.WireEnds(x, 2, 1) = d.WireEnds(x, 1, 1);
             }
             NormalizeDescription(QString(), false, 0);
         },
         "3", "Wire Error", false},
        // A description that can be saved, so that Trace View is entered and reads the trace.
        {"a trace of an older program", [] { LoadDefaultDesc(); }, "7|2|old.PF", "Non-Tarvo File",
         true},
        {"a description that cannot be saved before Trace View",
         [this] {
             ask(QStringLiteral("7|1"));
             LoadDefaultDesc();
             Description& d = curDesc();
             for (int x = 1; x <= 3; ++x) {
                 d.WireEnds(x, 2, 1) = d.WireEnds(x, 1, 1);
             }
             NormalizeDescription(QString(), false, 0);
         },
         "7|2|first.PF", "Unable To Save Description", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsEngine && !engine) {
            continue;
        }
        c.setUp();
        waited.clear();
        const QString reply = ask(QString::fromLatin1(c.request));
        EXPECT_NE(reply, QStringLiteral("<no reply>"));
        EXPECT_TRUE(waited.isEmpty()) << waited.join(QLatin1Char(',')).toStdString();
        const QString log = sessionLog().pendingLines;
        EXPECT_TRUE(log.contains(QRegularExpression(
            QStringLiteral("Message not waited for \\(automation request\\), answered \\d+: ") +
            QRegularExpression::escape(QString::fromLatin1(c.title)))))
            << log.right(2000).toStdString();
    }
    user.stop();
    ask(QStringLiteral("7|1"));
    QDir(dir.filePath(QStringLiteral("LAST.QX"))).removeRecursively();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setOutputWaitSleeper({});
}

// While request 1 waits in its open dialog for the user, other clients are still answered (those
// that would act with the busy reply); the user's cancel is answered as such, not as busy.
TEST_F(AutoLinkWiring, OtherClientsAreAnsweredWhileARequestWaitsForTheUser) {
    dialogs.reset();  // the program's own file dialog
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    QStringList others;
    bool dialogSeen = false;
    // The other client, run from within the dialog's wait.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QFileDialog* fd = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                fd = d;
            }
        }
        if (!fd || dialogSeen) {
            return;
        }
        dialogSeen = true;
        QLocalSocket other;
        other.connectToServer(server.fullServerName());
        if (other.waitForConnected(30000)) {
            for (const char* r : {"9", "1|Link.QX", "12|0"}) {
                other.write(QByteArray(r) + '\n');
                other.flush();
                if (!QTest::qWaitFor([&] { return other.canReadLine(); }, 30000)) {
                    break;
                }
                others << QString::fromUtf8(other.readLine()).trimmed();
            }
        }
        fd->reject();
    });
    user.start(50);
    EXPECT_EQ(ask(QStringLiteral("1")), QStringLiteral("9995"));
    EXPECT_TRUE(dialogSeen);
    ASSERT_EQ(others.size(), 3);
    EXPECT_EQ(others[0], version);
    EXPECT_EQ(others[1], QStringLiteral("9996"));
    EXPECT_FALSE(others[2].isEmpty());
    // The waiting client's own reply is its own, after the others'.
    EXPECT_EQ(ask(QStringLiteral("9")), version);
}

// A client that hangs up while its request waits for the user is sent nothing: the log says
// so, not the reply it would have had.
TEST_F(AutoLinkWiring, ARequestWhoseClientHungUpIsLoggedAsNotAnswered) {
    dialogs.reset();  // the program's own file dialog
    bool dialogSeen = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible() && !dialogSeen) {
                dialogSeen = true;
                socket.abort();
                d->reject();
            }
        }
    });
    user.start(50);
    sessionLog().pendingLines.clear();
    socket.write("1\n");
    socket.flush();
    const QString log = QStringLiteral(
        "AutoQX request not answered: its connection has closed "
        "(its reply would have been 9995)");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return sessionLog().pendingLines.contains(log) ||
                   sessionLog().pendingLines.contains(QStringLiteral("AutoQX response: "));
        },
        120000));
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(sessionLog().pendingLines.contains(log)) << sessionLog().pendingLines.toStdString();
}

// A request's bytes reach the log escaped, so that it stays text, one line each. Control
// characters and bytes that are no UTF-8 are logged as \xNN, a backslash of the request
// as \\ (so that "\x" in a request is not taken for such a byte); valid UTF-8 stays as it is.
TEST_F(AutoLinkWiring, RequestBytesAreLoggedAsTheyCame) {
    const struct {
        QByteArray request;
        QString logged;
    } cases[] = {
        {QByteArray("9|a\x01"
                    "b\0c\rd\x7f",
                    10),
         QStringLiteral("9|a\\x01b\\x00c\\x0dd\\x7f")},
        {"9|\xff\xfe-\xc3", QStringLiteral("9|\\xff\\xfe-\\xc3")},
        // Overlong, an encoded surrogate, past U+10FFFF.
        {"9|\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
         QStringLiteral("9|\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80")},
        {"9|\xc3\xa9 \xf0\x90\x82\x80",
         QStringLiteral("9|\u00e9 ") + QString::fromUcs4(U"\U00010080")},
        {"9|\\xff\\", QStringLiteral("9|\\\\xff\\\\")},
    };
    for (const auto& c : cases) {
        sessionLog().pendingLines.clear();
        socket.write(c.request + '\n');
        socket.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.canReadLine(); }, 120000));
        socket.readLine();
        const QString log = sessionLog().pendingLines;
        const qsizetype at = log.indexOf(QStringLiteral("AutoQX request: "));
        ASSERT_GE(at, 0) << log.toStdString();
        const qsizetype start = at + QStringLiteral("AutoQX request: ").size();
        const QString line = log.mid(start, log.indexOf(QStringLiteral("\r\n"), start) - start);
        EXPECT_EQ(line, c.logged) << c.request.toHex().toStdString();
        // Nothing raw, nothing replaced.
        EXPECT_FALSE(
            line.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f\\x{fffd}]"))))
            << line.toStdString();
    }
}

// A request that would close a text window holding the user's unsaved text (his named file, or a
// text without a file) is refused with a reply of its own: the text is neither written into his
// file nor waited on in a Save As the client never sees, and the window stays as he left it.
TEST_F(AutoLinkWiring, ARequestLeavesTheUsersUnsavedTextAlone) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    const QString title = curDesc().DescRecord.Title.text();
    const QString mine = dir.filePath(QStringLiteral("mytext.txt"));
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original line\n");
    }
    dialogs.reset();  // the program's own boxes and file dialogs
    int fileDialogs = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
                ++fileDialogs;
                fd->reject();
            }
        }
    });
    user.start(50);
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "a named file" : "a text without a file");
        ASSERT_FALSE(OpenFileInEditor(mine, false, true, true, false));
        frmEditor* editor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* e = qobject_cast<frmEditor*>(w); e && e->isVisible()) {
                editor = e;
            }
        }
        ASSERT_NE(editor, nullptr);
        if (!named) {
            editor->New();
        }
        QTest::keyClicks(editor->scinWrap().editor(), QStringLiteral("half typed"));
        ASSERT_TRUE(editor->holdsUnsavedText());
        QPointer<frmEditor> guard(editor);
        for (const char* request : {"1|Other.QX", "7|2", "7"}) {
            EXPECT_EQ(ask(QString::fromLatin1(request)), QStringLiteral("9994")) << request;
        }
        EXPECT_FALSE(shellState().TraceViewMode);
        EXPECT_EQ(curDesc().DescRecord.Title.text(), title);
        ASSERT_TRUE(guard && guard->isVisible());
        EXPECT_TRUE(editor->holdsUnsavedText());
        EXPECT_TRUE(editor->scinWrap().GetText().contains(QStringLiteral("half typed")));
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("original line\n"));
        EXPECT_EQ(fileDialogs, 0);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible())
                << qobject_cast<QMessageBox*>(w)->text().toStdString();
        }
        editor->setExitAnswered(true);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    user.stop();
    // Without unsaved text the same request is carried out.
    EXPECT_EQ(ask(QStringLiteral("1|Other.QX")), QStringLiteral("0"));
}

// Request 1 without a file puts the text windows' own questions first: a Cancel there gives the
// request up, where the question came as the windows closed after the pick and the other
// description opened all the same. An answer the user has just given (to a text window or to
// "Description Changed") makes the open dialog his to type in; a dialog nothing led to does not
// take the keyboard.
TEST_F(AutoLinkWiring, TheTextWindowsAskBeforeRequestOnesDialog) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    const QString mine = dir.filePath(QStringLiteral("mytext.txt"));
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original line\n");
    }
    ASSERT_FALSE(OpenFileInEditor(mine, false, true, true, false));
    QPointer<frmEditor> editor;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<frmEditor*>(w); e && e->isVisible()) {
            editor = e;
        }
    }
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor->scinWrap().editor(), QStringLiteral("half typed"));
    ASSERT_TRUE(editor->holdsUnsavedText());
    const QString kContentsChanged = QStringLiteral("Contents have changed. Do you want to save?");
    struct Case {
        const char* what;
        int textAnswer;  // 0: no text window is left to ask
        bool descChanged;
        bool picks;
        const char* reply;
        int textQuestions;
        int fileDialogs;
        bool dialogTakesKeys;
        bool editorStays;
    };
    const Case cases[] = {
        {"text Cancel", mb::Cancel, false, true, "9995", 1, 0, false, true},
        {"text No, dialog cancelled", mb::No, false, false, "9995", 1, 1, true, true},
        {"text No, file picked", mb::No, false, true, "0", 1, 1, true, false},
        {"description No, file picked", 0, true, true, "0", 0, 1, true, false},
        {"nothing asked", 0, false, true, "0", 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.descChanged) {
            ASSERT_NO_FATAL_FAILURE(changeFrequency());
        }
        ASSERT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
        const QString descBefore = workFileNames().descFilePath;
        // Afresh: an answer no dialog took stays queued.
        dialogs.reset();
        dialogs = std::make_unique<WatchingDialogs>();
        if (c.textAnswer != 0) {
            dialogs->answerMsgBox(c.textAnswer);
        }
        if (c.descChanged) {
            dialogs->answerMsgBox(mb::No);
        }
        if (c.picks) {
            dialogs->answerFile({dir.filePath(QStringLiteral("Other.QX"))});
        } else {
            dialogs->cancelFile();
        }
        EXPECT_EQ(ask(QStringLiteral("1")), QString::fromLatin1(c.reply));
        EXPECT_EQ(dialogs->messages().count(kContentsChanged), c.textQuestions)
            << dialogs->messages().join('|').toStdString();
        ASSERT_EQ(dialogs->keysWhenAsked.size(), c.fileDialogs);
        if (c.fileDialogs > 0) {
            EXPECT_EQ(dialogs->keysWhenAsked[0], c.dialogTakesKeys);
        }
        EXPECT_EQ(plots().isPlotShown(QStringLiteral("V")), c.editorStays);
        EXPECT_EQ(editor && editor->isVisible(), c.editorStays);
        if (c.editorStays) {
            ASSERT_TRUE(editor);
            EXPECT_TRUE(editor->holdsUnsavedText());
            EXPECT_EQ(workFileNames().descFilePath, descBefore);
        }
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("original line\n"));
    }
}

// Request 1's "Description Changed" Yes whose save is refused (a read-only file picked) shows why,
// then asks again, as the Open button does; only his cancel gives the request up (9995), where
// the refusal ended the request as a cancel of his, with the description neither saved nor left.
TEST_F(AutoLinkWiring, ARefusedSaveInRequestOneAsksAgain) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    const QString readOnly = dir.filePath(QStringLiteral("kept.QX"));
    {
        QFile f(readOnly);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    const QString kQuestion = QStringLiteral("Description has changed. Do you want to save it?");
    struct Case {
        const char* what;
        bool refused;     // the read-only file is picked first
        int answerAfter;  // to the question asked again (0: none asked)
        const char* reply;
        int questions;
        bool opened;  // Other.QX is the description now
    };
    const Case cases[] = {
        {"Save As cancelled", false, 0, "9995", 1, false},
        {"refused, then No and a file picked", true, mb::No, "0", 2, true},
        {"refused, then Cancel", true, mb::Cancel, "9995", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(changeFrequency());
        dialogs.reset();
        dialogs = std::make_unique<WatchingDialogs>();
        dialogs->answerMsgBox(mb::Yes);
        if (c.refused) {
            dialogs->answerFile({readOnly});
            dialogs->answerMsgBox(mb::OK);
            dialogs->answerMsgBox(c.answerAfter);
        } else {
            dialogs->cancelFile();
        }
        dialogs->answerFile({dir.filePath(QStringLiteral("Other.QX"))});
        EXPECT_EQ(ask(QStringLiteral("1")), QString::fromLatin1(c.reply))
            << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(dialogs->messages().count(kQuestion), c.questions)
            << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(curDesc().DescRecord.FreqMHz != kChangedMHz, c.opened);
        if (c.refused) {
            // The box saying why and the question after it are his, with the keyboard.
            const auto& asked = dialogs->asked();
            ASSERT_GE(asked.size(), 4);
            EXPECT_TRUE(asked[2].prompt.contains(QStringLiteral("read-only")))
                << asked[2].prompt.toStdString();
            EXPECT_TRUE(asked[2].waited);
            EXPECT_TRUE(dialogs->boxKeysWhenAsked[1]);
            EXPECT_EQ(asked[3].prompt, kQuestion);
            EXPECT_TRUE(dialogs->boxKeysWhenAsked[2]);
        }
        QFile f(readOnly);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the user's own\n"));
    }
}

// Once the user has answered a text window's question in request 1, what follows is his: the next
// window's question and, after a Yes whose save fails, the box saying why and the question again
// wait for him with the keyboard, where they came without it (and the box beside the question,
// waited for by nobody). The first question, which he did not ask for, leaves the keyboard alone.
TEST_F(AutoLinkWiring, WhatFollowsAnAnsweredTextWindowQuestionIsTheUsers) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    QList<QPointer<frmEditor>> editors;
    for (const char* name : {"first.txt", "second.txt"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original line\n");
        f.close();
        ASSERT_FALSE(OpenFileInEditor(path, false, true, true, false));
        frmEditor* opened = TextWindowOn(path);
        ASSERT_NE(opened, nullptr);
        QTest::keyClicks(opened->scinWrap().editor(), QStringLiteral("half typed"));
        ASSERT_TRUE(opened->holdsUnsavedText());
        editors << opened;
    }
    const QString kContentsChanged = QStringLiteral("Contents have changed. Do you want to save?");
    struct Box {
        bool question;
        bool waited;
        bool keys;
    };
    struct Case {
        const char* what;
        bool filesArePipes;  // no save can go there: a Yes is told why and asked again
        std::vector<int> answers;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"first No, second Cancel",
         false,
         {mb::No, mb::Cancel},
         {{true, true, false}, {true, true, true}}},
        {"Yes, the save fails, Cancel",
         true,
         {mb::Yes, mb::OK, mb::Cancel},
         {{true, true, false}, {false, true, true}, {true, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.filesArePipes) {
            for (const char* name : {"first.txt", "second.txt"}) {
                const QString path = dir.filePath(QString::fromLatin1(name));
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            }
        }
        dialogs.reset();
        dialogs = std::make_unique<WatchingDialogs>();
        for (const int answer : c.answers) {
            dialogs->answerMsgBox(answer);
        }
        dialogs->cancelFile();
        EXPECT_EQ(ask(QStringLiteral("1")), QStringLiteral("9995"));
        const auto& asked = dialogs->asked();
        ASSERT_EQ(asked.size(), static_cast<qsizetype>(c.boxes.size()))
            << dialogs->messages().join('|').toStdString();
        for (qsizetype i = 0; i < asked.size(); ++i) {
            SCOPED_TRACE(asked[i].prompt.toStdString());
            EXPECT_EQ(asked[i].prompt == kContentsChanged, c.boxes[i].question);
            EXPECT_EQ(asked[i].waited, c.boxes[i].waited);
            EXPECT_EQ(dialogs->boxKeysWhenAsked[i], c.boxes[i].keys);
        }
        for (const QPointer<frmEditor>& editor : editors) {
            ASSERT_TRUE(editor && editor->isVisible());
            EXPECT_TRUE(editor->holdsUnsavedText());
            EXPECT_FALSE(editor->exitAnswered());
            const QFileInfo file(editor->fileSpec());
            if (c.filesArePipes) {
                EXPECT_FALSE(file.isFile());
            } else {
                QFile f(editor->fileSpec());
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("original line\n"));
            }
        }
    }
    for (const QPointer<frmEditor>& editor : editors) {
        editor->setExitAnswered(true);
        editor->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each reply says what was done. A name that is there but no file to read (a folder, a pipe, a
// link to a device) is no missing file; in Trace View, requests whose commands it does not offer
// say so, the user's cancel of the trace dialog is a cancel, and a trace that cannot be opened
// leaves Trace View off.
TEST_F(AutoLinkWiring, EachReplySaysWhatWasDone) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Folder.QX"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Folder.PF"))));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Pipe.QX"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("Null.QX"))));
    {
        QFile bad(dir.filePath(QStringLiteral("bad.PF")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(600, 'x'));
    }
    const bool engine = QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable();
    if (engine) {
        writeFirstTraceFromARealRun();
        if (HasFatalFailure()) {
            return;
        }
    }
    struct Case {
        const char* request;
        const char* reply;
        bool inTraceView;  // the request is sent in Trace View, with first.PF as primary trace
        bool traceViewAfter;
    };
    const Case cases[] = {
        {"1|Folder.QX", "75", false, false},
        {"1|Pipe.QX", "75", false, false},
        {"1|Null.QX", "75", false, false},
        {"1|Missing.QX", "-3", false, false},
        {"7|2|Folder.PF", "75", false, false},
        {"7|2|bad.PF", "-4", false, false},
        {"2", "9993", true, true},
        {"4|1", "9993", true, true},
        {"5", "9993", true, true},
        {"1", "9995", true, true},
        // The user cancels the dialog for the primary trace: Trace View is not entered.
        {"7", "9995", false, false},
        {"7|2", "9995", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        if (c.inTraceView) {
            if (!engine) {
                continue;
            }
            ASSERT_EQ(ask(QStringLiteral("7|2|first.PF")), QStringLiteral("0"));
        }
        dialogs->clear();
        dialogs->cancelFile();
        EXPECT_EQ(ask(QString::fromLatin1(c.request)), QString::fromLatin1(c.reply));
        EXPECT_EQ(shellState().TraceViewMode, c.traceViewAfter);
        if (shellState().TraceViewMode) {
            ask(QStringLiteral("7|1"));
        }
        ASSERT_FALSE(shellState().TraceViewMode);
    }
    EXPECT_FALSE(plots().isPlotShown(QStringLiteral("V")));
    setOutputWaitSleeper({});
}

// Request 6 computes its pattern in the plot type asked for, then gives the user back his pattern
// set-up as it was: a 3D plot with its step, not the set-up the plot type's defaults would give.
TEST_F(AutoLinkWiring, TraceRequestGivesThePatternSetUpBackAsItWas) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    testsupport::runOwnEngineIn(dir.path());
    setOutputWaitSleeper([](int) {});
    for (const char* request : {"6|A|az.PF", "6|E|el.PF"}) {
        SCOPED_TRACE(request);
        // The user's set-up: a 3D plot at a 5 degree step.
        MM(16, 0, VVariant(QStringLiteral("3")), false, true, mmaux::NoWindows);
        DescRec& rec = curDesc().DescRecord;
        ASSERT_EQ(rec.PlotTypeLetter.trimmed(), QStringLiteral("3"));
        rec.Step3D = 5.0f;
        patternView().ActiveStep = 5.0f;
        MarkDescChanged(5, true);
        const DescRec before = rec;
        const PatternView viewBefore = patternView();
        EXPECT_EQ(ask(QString::fromLatin1(request)), QStringLiteral("0"));
        const DescRec& after = curDesc().DescRecord;
        EXPECT_EQ(after.PlotTypeLetter.text(), before.PlotTypeLetter.text());
        EXPECT_EQ(after.Step3D, before.Step3D);
        EXPECT_EQ(after.Step2D, before.Step2D);
        EXPECT_EQ(after.PlotAngle, before.PlotAngle);
        EXPECT_EQ(after.StartAngle, before.StartAngle);
        EXPECT_EQ(after.EndAngle, before.EndAngle);
        EXPECT_EQ(after.RangeLetter.text(), before.RangeLetter.text());
        EXPECT_EQ(patternView().Is3D, viewBefore.Is3D);
        EXPECT_EQ(patternView().ActiveStep, viewBefore.ActiveStep);
    }
    setOutputWaitSleeper({});
}

// A request never lifts a protection the user put on: with LAST.QX read-only, request 7 does not
// remove the attribute to save the description there; Trace View is not entered and the reply
// says so, and LAST.QX keeps its bytes and its mode.
TEST_F(AutoLinkWiring, ARequestNeverRemovesAProtection) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const QString last = dir.filePath(QStringLiteral("LAST.QX"));
    int32_t result = -1;
    SaveDescRecordFile(last, 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    const QByteArray bytes = fileBytes(last);
    ASSERT_EQ(::chmod(QFile::encodeName(last).constData(), 0444), 0);
    dialogs.reset();  // the program's own boxes
    EXPECT_EQ(ask(QStringLiteral("7|2|first.PF")), QStringLiteral("-4"));
    EXPECT_FALSE(shellState().TraceViewMode);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(last).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t{0444});
    QFile f(last);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    const QString log = sessionLog().pendingLines;
    EXPECT_TRUE(log.contains(QStringLiteral("read-only attribute")))
        << log.right(2000).toStdString();
    // The question left on the screen tells what was answered and offers no choice any more.
    int notices = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) {
            continue;
        }
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::StandardButton kind = box->standardButton(b);
            EXPECT_TRUE(kind == QMessageBox::Ok || kind == QMessageBox::Help)
                << box->text().toStdString() << " " << b->text().toStdString();
        }
        notices += box->text().contains(QStringLiteral("read-only")) &&
                   box->text().contains(QStringLiteral("Answered \"No\""));
    }
    EXPECT_EQ(notices, 1);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ::chmod(QFile::encodeName(last).constData(), 0644);
    if (shellState().TraceViewMode) {
        ask(QStringLiteral("7|1"));
    }
    setOutputWaitSleeper({});
}

// A client that repeats a request whose message is already on the screen adds no box: one box
// each message, however often it is answered.
TEST_F(AutoLinkWiring, ARepeatedRequestLeavesOneBoxEachMessage) {
    dialogs.reset();  // the program's own boxes
    Description& d = curDesc();
    for (int x = 1; x <= 3; ++x) {
        d.WireEnds(x, 2, 1) = d.WireEnds(x, 1, 1);
    }
    NormalizeDescription(QString(), false, 0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(ask(QStringLiteral("3")), QStringLiteral("<no reply>"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            shown += box->windowTitle() == QLatin1String("Wire Error") ? 1 : 0;
            box->close();
        }
    }
    EXPECT_EQ(shown, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs a command as another user, nobody; false when it cannot be run or fails.
bool runAsNobody(const QStringList& command) {
    QProcess p;
    p.start(QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                command);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A runtime folder reached through a symbolic link another user owns, in a folder everyone may
// write to (with the sticky bit, only he can swap it): the link leads to a private folder of the
// user, so the link starts there, and once he points the link at his own folder holding a socket
// of the same name, clients still reach the program.
TEST_F(AutoLinkWiring, ARuntimeFolderReachedThroughALinkIsHeldWhereItLies) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's link can only be made here by root";
    }
    QTemporaryDir shared(QStringLiteral("/tmp/tarvo-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString mine = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
    const QString link = shared.filePath(QStringLiteral("rt"));
    const QString theirs = shared.filePath(QStringLiteral("theirs"));
    if (!runAsNobody({QStringLiteral("ln"), QStringLiteral("-s"), mine, link}) ||
        !runAsNobody(
            {QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("0700"), theirs})) {
        GTEST_SKIP() << "setpriv cannot run a command as the user nobody here";
    }
    const QByteArray run = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
    AutoLinkServer linked;
    const bool started = linked.start();
    qputenv("XDG_RUNTIME_DIR", run);
    ASSERT_TRUE(started);
    const QString name = linked.fullServerName();
    const QString folderName = QFileInfo(QFileInfo(name).absolutePath()).fileName();
    ASSERT_TRUE(folderName.startsWith(QStringLiteral("TarvoAutoQX-"))) << name.toStdString();
    // The other user's folder with a socket of the same name, which answers every request.
    ASSERT_TRUE(QDir(theirs).mkdir(folderName));
    QLocalServer impostor;
    impostor.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(impostor.listen(theirs + QLatin1Char('/') + folderName + QStringLiteral("/link")));
    QObject::connect(&impostor, &QLocalServer::newConnection, [&impostor] {
        QLocalSocket* s = impostor.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
            s->readAll();
            s->write("impostor\n");
        });
    });
    ASSERT_TRUE(runAsNobody({QStringLiteral("ln"), QStringLiteral("-sfn"), theirs, link}));
    ASSERT_EQ(QFileInfo(link).symLinkTarget(), theirs);
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(30000));
    client.write("9\n");
    client.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.canReadLine(); }, 60000));
    EXPECT_EQ(QString::fromUtf8(client.readLine()).trimmed(),
              QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')));
    client.abort();
}

// The link's end removes the socket it bound and nothing else: what the user put at the socket's
// name in its folder meanwhile stays, whatever its kind, and so does the folder holding it.
TEST_F(AutoLinkWiring, TheLinksEndLeavesAUsersEntryAtTheSocketsName) {
    const QString run = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0700), 0);
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtimeBefore); });
    for (const testsupport::UserKind kind :
         {testsupport::UserKind::Regular, testsupport::UserKind::ReadOnly,
          testsupport::UserKind::Fifo, testsupport::UserKind::Link,
          testsupport::UserKind::Folder}) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        QString socketPath;
        QString seen;
        {
            AutoLinkServer link;
            ASSERT_TRUE(link.start());
            socketPath = link.fullServerName();
            ASSERT_TRUE(QFile::rename(socketPath, socketPath + QStringLiteral(".moved")));
            testsupport::plantUserEntry(socketPath, kind, dir.filePath(QStringLiteral("outside")));
            seen = testsupport::lookAtEntry(socketPath);
        }
        EXPECT_EQ(testsupport::lookAtEntry(socketPath), seen);
        EXPECT_TRUE(
            sessionLog().pendingLines.contains(socketPath + QStringLiteral(" is left as it is")))
            << sessionLog().pendingLines.right(2000).toStdString();
    }
}

// Every request the link knows, sent while the description is changed and not saved (with, for
// the requests that close windows, a cell half-typed in the Wires window): the change is never
// lost. A request that replaces the description (1 with a file, 7 entering Trace View) keeps it
// first in a file beside the session log, names the file in the log and tells it in a box; the
// file opens again with the change in it. One that does not (Trace View given up in its trace
// dialog) leaves the description under its own name and still unsaved, and tells nothing.
TEST_F(AutoLinkWiring, NoRequestLosesTheChangedDescription) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    cfg().OF7Path = dir.path() + QStringLiteral("/Out/");
    ASSERT_TRUE(QDir().mkpath(cfg().OF7Path));
    struct Case {
        const char* request;
        bool halfTyped;             // a Wires cell holds a typed value, not yet stored
        bool replaces;              // the request replaces the description, so it is kept aside
        bool lastReadOnly = false;  // LAST.QX cannot be written: Trace View is not entered
    };
    const Case cases[] = {
        {"0", false, false},           {"1|Other.QX", false, true},  {"1|Other.QX", true, true},
        {"1", false, false},           {"2", false, false},          {"3", false, false},
        {"4|0", false, false},         {"5", false, false},          {"6|A|t.PF", false, false},
        {"7|2|first.PF", false, true}, {"7|2|first.PF", true, true}, {"7|2", false, false},
        {"7|2", true, false},          {"7|2", false, false, true},  {"7|2", true, false, true},
        {"8|0", false, false},         {"9", false, false},          {"10", false, false},
        {"11|1", false, false},        {"12|0", false, false},
    };
    const QString last = dir.filePath(QStringLiteral("LAST.QX"));
    // What the requests leave beside the log, whether told or not.
    const auto keptFiles = [] {
        return QDir(cfg().OF7Path).entryList({QStringLiteral("UnsavedDescription_*")}, QDir::Files);
    };
    QSet<int32_t> covered;
    for (const Case& c : cases) {
        covered.insert(QString::fromLatin1(c.request).section(QLatin1Char('|'), 0, 0).toInt());
    }
    for (const int32_t code : AutoRequestCodes()) {
        EXPECT_TRUE(covered.contains(code)) << "request " << code << " is not tried";
    }
    const float typedX = 7.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + (c.halfTyped ? " with a half-typed cell" : ""));
        ASSERT_NO_FATAL_FAILURE(changeFrequency());
        ASSERT_TRUE(workFileNames().descModified);
        if (c.halfTyped) {
            editors().show(QStringLiteral("G"), WiresGridPos{});
            frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
            ASSERT_NE(wires, nullptr);
            const QModelIndex cell = wires->model().indexOf(0, wires->editor().layout().EndCol[1]);
            wires->grid().setCurrentIndex(cell);
            wires->grid().setFocus();
            for (const QChar k : QString::number(typedX)) {
                QWidget* editor = wires->grid().delegate().openEditor();
                QTest::keyClicks(editor ? editor : &wires->grid(), QString(k));
                QApplication::processEvents();
            }
            ASSERT_NE(wires->grid().delegate().openEditor(), nullptr);
            ASSERT_NE(curDesc().WireEnds(1, 1, 1), typedX);
        }
        // The open dialog and the trace dialog are cancelled; the save question of request 1
        // without a file is the user's, and he says No.
        dialogs->answerMsgBox(mb::No);
        dialogs->cancelFile();
        QFile::remove(last);
        if (c.lastReadOnly) {
            int32_t result = -1;
            SaveDescRecordFile(last, 0, result, QString(), QString());
            ASSERT_EQ(result, 0);
            ASSERT_TRUE(QFile::setPermissions(last, QFile::ReadOwner));
        }
        const QString nameBefore = workFileNames().descFilePath;
        const qsizetype logFrom = sessionLog().pendingLines.size();
        const qsizetype toldBefore = dialogs->messages().size();
        EXPECT_NE(ask(QString::fromLatin1(c.request)), QStringLiteral("<no reply>"));
        const QString log = sessionLog().pendingLines.mid(logFrom);
        QFile::setPermissions(last, QFile::ReadOwner | QFile::WriteOwner);
        if (shellState().TraceViewMode) {
            ask(QStringLiteral("7|1"));
        }
        ASSERT_FALSE(shellState().TraceViewMode);
        const QRegularExpressionMatch kept =
            QRegularExpression(QStringLiteral("AutoQX: the changed description is kept in (.+)\r"))
                .match(log);
        EXPECT_EQ(kept.hasMatch(), c.replaces) << log.toStdString();
        if (kept.hasMatch()) {
            const QString path = kept.captured(1);
            EXPECT_TRUE(path.startsWith(dir.path())) << path.toStdString();
            const QStringList told = dialogs->messages();
            EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(), [&](const QString& m) {
                return m.contains(path);
            })) << told.join(QLatin1Char('\n')).toStdString();
            // Opened again, it holds the change.
            ASSERT_EQ(ask(QStringLiteral("1|") + path), QStringLiteral("0"));
            QFile::remove(path);
        } else {
            // Nothing replaced: no box says so, and no copy is left behind.
            EXPECT_EQ(workFileNames().descFilePath, nameBefore);
            EXPECT_TRUE(DescHasUnsavedChanges());
            const QStringList told = dialogs->messages().mid(toldBefore);
            EXPECT_FALSE(std::any_of(told.cbegin(), told.cend(), [](const QString& m) {
                return m.contains(QStringLiteral("UnsavedDescription_"));
            })) << told.join(QLatin1Char('\n')).toStdString();
            const QStringList left = keptFiles();
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString() << "\n"
                                        << log.toStdString();
            for (const QString& name : left) {
                QFile::remove(cfg().OF7Path + name);
            }
        }
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, kChangedMHz);
        if (c.halfTyped) {
            EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 1), typedX);
            // Trace View not entered: the window stays as the user left it.
            EXPECT_EQ(editors().isShown(QStringLiteral("G")), c.lastReadOnly);
        }
        editors().unload(QStringLiteral("G"));
        QApplication::processEvents();
    }
    // Where the change cannot be kept, the request is not carried out, and the one box that says
    // so names the cause.
    FullFolder full(dir.filePath(QStringLiteral("full")), ::geteuid() == 0, {});
    ASSERT_TRUE(full.ready());
    const struct {
        QString folder;
        QString cause;
    } unkept[] = {
        {dir.path() + QStringLiteral("/no such folder/"), QString::fromLocal8Bit(strerror(ENOENT))},
        {dir.filePath(QStringLiteral("full")) + QLatin1Char('/'),
         QString::fromLocal8Bit(strerror(ENOSPC))},
    };
    for (const auto& u : unkept) {
        cfg().OF7Path = u.folder;
        for (const char* request : {"1|Other.QX", "7|2"}) {
            SCOPED_TRACE(u.folder.toStdString() + " " + request);
            const qsizetype toldBefore = dialogs->messages().size();
            EXPECT_EQ(ask(QString::fromLatin1(request)), QString::fromLatin1(kAutoReplyNotKept));
            EXPECT_FALSE(shellState().TraceViewMode);
            EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, kChangedMHz);
            const QStringList told = dialogs->messages().mid(toldBefore);
            ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("could not be kept")) &&
                        told[0].contains(u.cause))
                << told[0].toStdString();
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(dir.filePath(QStringLiteral("LAST.QX"))).removeRecursively();
    resetUndoState();
}

// Trace View given up in its trace dialog comes back with what LAST.QX holds. While the dialog
// waited, LAST.QX may have gone or been written by another instance: what comes back then is not
// the description the user changed, so it must not take his file's name, and the copy of his
// changes kept aside stays and is told.
TEST_F(AutoLinkWiring, TraceViewGivenUpAfterLastQXChangedKeepsTheUsersChanges) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    const QString other = dir.filePath(QStringLiteral("Other.QX"));
    const QString last = dir.filePath(QStringLiteral("LAST.QX"));
    const QString anotherInstances = dir.filePath(QStringLiteral("another.QX"));
    LoadDefaultDesc();
    int32_t result = -1;
    SaveDescRecordFile(anotherInstances, 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    cfg().OF7Path = dir.path() + QStringLiteral("/Out/");
    ASSERT_TRUE(QDir().mkpath(cfg().OF7Path));
    const struct {
        const char* name;
        std::function<void()> meanwhile;
    } cases[] = {
        {"LAST.QX removed", [&] { QFile::remove(last); }},
        {"LAST.QX written by another instance",
         [&] {
             QFile::remove(last);
             QFile::copy(anotherInstances, last);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ask(QStringLiteral("1|") + other), QStringLiteral("0"));
        dialogs->clear();
        dialogs->answerInputs({QString::number(kChangedMHz)});
        MM(3);
        ASSERT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, kChangedMHz);
        ASSERT_EQ(workFileNames().descFilePath, other);
        dialogs->whileFileAsked = c.meanwhile;
        dialogs->cancelFile();
        const qsizetype logFrom = sessionLog().pendingLines.size();
        EXPECT_EQ(ask(QStringLiteral("7|2")), QString::fromLatin1(kAutoReplyCancelled));
        const QString log = sessionLog().pendingLines.mid(logFrom);
        ASSERT_FALSE(shellState().TraceViewMode);
        ASSERT_FALSE(dialogs->whileFileAsked) << "no trace dialog was asked";
        // Another description never goes by the name of the user's file.
        EXPECT_NE(workFileNames().descFilePath.toStdString(), other.toStdString());
        const QRegularExpressionMatch kept =
            QRegularExpression(QStringLiteral("AutoQX: the changed description is kept in (.+)\r"))
                .match(log);
        ASSERT_TRUE(kept.hasMatch()) << log.toStdString();
        const QString path = kept.captured(1);
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        const QStringList told = dialogs->messages();
        EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(), [&](const QString& m) {
            return m.contains(path);
        })) << told.join(QLatin1Char('\n')).toStdString();
        // The copy holds the change.
        ASSERT_EQ(ask(QStringLiteral("1|") + path), QStringLiteral("0"));
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, kChangedMHz);
        QFile::remove(path);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetUndoState();
}

// A request while the Wires window holds a row its check refuses (a letter typed for a number)
// is not carried out, as the Control Center's buttons and View > TraceView wait for the row:
// entering Trace View or opening a file would close the window and drop the row, and a run, a
// trace or the antenna view would take the description without it. The window stays with what
// was typed, to be mended.
TEST_F(AutoLinkWiring, ARequestWhileAnEditWindowRefusesItsRowLeavesItToBeMended) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    const QString other = dir.filePath(QStringLiteral("Other.QX"));
    const QString trace = dir.filePath(QStringLiteral("t.PF"));
    testsupport::runOwnEngineIn(dir.path());
    setOutputWaitSleeper([](int) {});
    const QString refused = QString::fromLatin1(kAutoReplyUnsavedText);
    const struct {
        QString request;
        QString reply;
    } cases[] = {
        {QStringLiteral("7|2"), QStringLiteral("-4")},
        {QStringLiteral("1|") + other, refused},
        {QStringLiteral("3"), refused},
        {QStringLiteral("5"), refused},
        {QStringLiteral("6|A|") + trace, refused},
        {QStringLiteral("2"), refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        editors().show(QStringLiteral("G"), WiresGridPos{});
        frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(wires, nullptr);
        const float storedX = curDesc().WireEnds(1, 1, 1);
        const QModelIndex cell = wires->model().indexOf(0, wires->editor().layout().EndCol[1]);
        wires->grid().setCurrentIndex(cell);
        wires->grid().setFocus();
        MarkDescChanged(5, true);
        for (const QChar k : QStringLiteral("x7")) {
            QWidget* editor = wires->grid().delegate().openEditor();
            QTest::keyClicks(editor ? editor : &wires->grid(), QString(k));
            QApplication::processEvents();
        }
        ASSERT_NE(wires->grid().delegate().openEditor(), nullptr);
        // The trace dialog, were it reached, is cancelled.
        dialogs->cancelFile();
        const qsizetype logFrom = sessionLog().pendingLines.size();
        EXPECT_EQ(ask(c.request), c.reply);
        const QString log = sessionLog().pendingLines.mid(logFrom);
        EXPECT_FALSE(log.contains(QStringLiteral("Starting TraceViewMode"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Opening "))) << log.toStdString();
        EXPECT_FALSE(shellState().TraceViewMode);
        EXPECT_TRUE(editors().isShown(QStringLiteral("G")));
        EXPECT_EQ(editorWindows()->window(QStringLiteral("G")), wires);
        EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 1), storedX);
        EXPECT_FALSE(QFileInfo::exists(trace));
        EXPECT_FALSE(plots().isPlotShown(QStringLiteral("V")));
        EXPECT_FALSE(IsResultWinOpen(108));
        if (shellState().TraceViewMode) {
            ask(QStringLiteral("7|1"));
        }
        if (editorWindows()->window(QStringLiteral("G")) == wires) {
            if (QWidget* editor = wires->grid().delegate().openEditor()) {
                QTest::keyClick(editor, Qt::Key_Escape);
            }
        }
        editors().unload(QStringLiteral("G"));
        plots().unloadPlot(QStringLiteral("V"));
        QFile::remove(trace);
        QApplication::processEvents();
    }
    setOutputWaitSleeper({});
}

// An undo or a redo after Save As brings back a state that no file holds: a request that
// replaces the description keeps it aside first, as after any change, also when the undo has
// gone back as far as it can.
TEST_F(AutoLinkWiring, AnUndoOrRedoAfterSaveAsIsKeptBeforeARequestReplacesIt) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    cfg().OF7Path = dir.path() + QStringLiteral("/Out/");
    ASSERT_TRUE(QDir().mkpath(cfg().OF7Path));
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        ASSERT_NO_FATAL_FAILURE(changeFrequency());
        if (redo) {
            UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        }
        dialogs->answerFile({dir.filePath(QStringLiteral("b.QX"))});
        ASSERT_EQ(MM(102).status, 0) << dialogs->messages().join('|').toStdString();
        ASSERT_FALSE(DescHasUnsavedChanges());
        UndoRedo(redo ? QStringLiteral("R") : QStringLiteral("U"), QStringLiteral("test"));
        const float undone = curDesc().DescRecord.FreqMHz;
        ASSERT_EQ(undone == kChangedMHz, redo);
        const qsizetype logFrom = sessionLog().pendingLines.size();
        EXPECT_EQ(ask(QStringLiteral("1|Other.QX")), QStringLiteral("0"));
        const QString log = sessionLog().pendingLines.mid(logFrom);
        const QRegularExpressionMatch kept =
            QRegularExpression(QStringLiteral("AutoQX: the changed description is kept in (.+)\r"))
                .match(log);
        ASSERT_TRUE(kept.hasMatch()) << log.toStdString();
        ASSERT_EQ(ask(QStringLiteral("1|") + kept.captured(1)), QStringLiteral("0"));
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, undone);
        QFile::remove(kept.captured(1));
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetUndoState();
}

// Request 4 refuses to switch on a sweep without frequencies to step through, with a reply of
// its own, and leaves the sweep off; a range with steps, or a frequency file, is taken.
TEST_F(AutoLinkWiring, ASweepWithoutFrequenciesIsRefused) {
    struct Case {
        float start, stop, step;
        const char* request;
        const char* reply;
        QString freqFile = {};  // the sweep's frequency file (bit 5 of the word)
    };
    const QString freqs = dir.filePath(QStringLiteral("freqs.txt"));
    {
        QFile f(freqs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("299\n300\n");
    }
    const Case cases[] = {
        {0, 0, 0, "4|1", "9991"},
        {290, 310, 0, "4|1", "9991"},
        {310, 290, 0.5f, "4|1", "9991"},
        {290, 310, 0.5f, "4|1", "0"},
        {0, 0, 0, "4|0", "0"},
        {0, 0, 0, "4|33", "9991", dir.filePath(QStringLiteral("missing.txt"))},
        {0, 0, 0, "4|33", "0", freqs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " from " + std::to_string(c.start));
        CalcState& cs = calcState();
        cs.SweepOptions = 0;
        cs.SweepStartMHz = c.start;
        cs.SweepStopMHz = c.stop;
        cs.SweepStepMHz = c.step;
        cs.SweepFreqFileName = c.freqFile;
        EXPECT_EQ(ask(QString::fromLatin1(c.request)), QString::fromLatin1(c.reply));
        // Refused, the sweep stays off.
        const bool on = QByteArray(c.reply) == "0" && QByteArray(c.request) != "4|0";
        EXPECT_EQ((cs.SweepOptions & 1) != 0, on);
    }
    calcState().SweepOptions = 0;
    calcState().SweepFreqFileName.clear();
    EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("of 0")));
}

// Request 6 writes a trace of the plot type asked for or none: after a near-field table it
// computes the far field, and where the pattern is of another type (ground wave analysis knows
// azimuth only; Trace View's trace has its own type) it writes nothing and says so.
TEST_F(AutoLinkWiring, TraceRequestWritesThePlotTypeAskedForOrNothing) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ASSERT_EQ(ask(QStringLiteral("5")), QStringLiteral("0"));
    EXPECT_EQ(ask(QStringLiteral("6|A|afterNF.PF")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("afterNF.PF"))).size() > 0);

    ASSERT_EQ(ask(QStringLiteral("7|2|first.PF")), QStringLiteral("0"));
    EXPECT_EQ(ask(QStringLiteral("6|3|tv3.PF")), QString::fromLatin1(kAutoReplyOtherPlotType));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tv3.PF"))));
    EXPECT_EQ(ask(QStringLiteral("6|A|tvA.PF")), QStringLiteral("0"));
    ask(QStringLiteral("7|1"));
    ASSERT_FALSE(shellState().TraceViewMode);

    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = QStringLiteral("R");
    r.GndWaveDist = 1000.0f;
    MarkDescChanged(3, true);
    EXPECT_EQ(ask(QStringLiteral("6|E|gw.PF")), QString::fromLatin1(kAutoReplyOtherPlotType));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gw.PF"))));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(dir.filePath(QStringLiteral("LAST.QX"))).removeRecursively();
    setOutputWaitSleeper({});
}

// Request 6 knows the plot types A, E and 3 (and none, the description's own): any other text
// names no plot type, and a trace of the type at hand would pass for the one asked for. A file
// name that is not UTF-8 text is refused as well.
TEST_F(AutoLinkWiring, TraceRequestRefusesAPlotTypeItDoesNotKnow) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    for (const char* type : {"X", "AE", "E3", "a3"}) {
        SCOPED_TRACE(type);
        const QString file = dir.filePath(QStringLiteral("t%1.PF").arg(QLatin1String(type)));
        EXPECT_EQ(ask(QStringLiteral("6|%1|").arg(QLatin1String(type)) + file),
                  QString::fromLatin1(kAutoReplyBadArgument));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    EXPECT_EQ(ask(QStringLiteral("6|e|") + dir.filePath(QStringLiteral("e.PF"))),
              QStringLiteral("0"));
    // A file name of bytes that are no UTF-8 text names no file the program can write or open:
    // decoded, it would name another.
    for (const QByteArray& request : {QByteArray("6|A|"), QByteArray("1|"), QByteArray("7|2|")}) {
        SCOPED_TRACE(request.toStdString());
        socket.write(request + QFile::encodeName(dir.path()) + "/t\xff\xfe.PF\n");
        socket.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.canReadLine(); }, 120000));
        EXPECT_EQ(socket.readLine().trimmed(), QByteArray(kAutoReplyBadArgument));
    }
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({QStringLiteral("t*.PF")}, QDir::AllEntries | QDir::System)
                    .isEmpty());
    EXPECT_FALSE(shellState().TraceViewMode);
    setOutputWaitSleeper({});
}

// Only the first 1024 characters of a request are read. A file name or number cut there names
// another file or number (a.PF for a.PF.old.PF): such a request is refused, and touches nothing.
TEST_F(AutoLinkWiring, ARequestCutAtItsLengthLimitIsRefused) {
    constexpr qsizetype kLimit = 1024;
    const bool engine = QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable();
    if (engine) {
        writeFirstTraceFromARealRun();
        if (HasFatalFailure()) {
            return;
        }
    }
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    const QString defaultTitle = curDesc().DescRecord.Title.text().trimmed();
    ASSERT_NE(defaultTitle, QStringLiteral("Other"));
    // Folders deep enough for a path of about a thousand characters, each name a legal length.
    QString deep = dir.path();
    while (deep.size() < kLimit - 200) {
        deep += QLatin1Char('/') + QString(150, QLatin1Char('d'));
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    // The file name, of letters fill, in a request of head that ends exactly at the limit with
    // ext.
    const auto nameAtLimit = [&](const QString& head, char fill, const QString& ext) {
        return deep + QLatin1Char('/') +
               QString(kLimit - head.size() - deep.size() - 1 - ext.size(), QLatin1Char(fill)) +
               ext;
    };
    const QString openCut = nameAtLimit(QStringLiteral("1|"), 'o', QStringLiteral(".QX"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("Other.QX")), openCut));
    const QString traceCut = nameAtLimit(QStringLiteral("7|2|"), 't', QStringLiteral(".PF"));
    if (engine) {
        ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("first.PF")), traceCut));
    }
    const QString writeCut = nameAtLimit(QStringLiteral("6|A|"), 'w', QStringLiteral(".PF"));
    struct Case {
        QString request;
        const char* reply;
        bool needsEngine;
    };
    const Case cases[] = {
        {QStringLiteral("1|") + openCut + QStringLiteral(".old.QX"), kAutoReplyBadArgument, false},
        {QStringLiteral("4|") + QString(kLimit, QLatin1Char('0')) + QStringLiteral("1"),
         kAutoReplyBadArgument, false},
        {QStringLiteral("6|A|") + writeCut + QStringLiteral(".old.PF"), kAutoReplyBadArgument,
         true},
        {QStringLiteral("7|2|") + traceCut + QStringLiteral(".old.PF"), kAutoReplyBadArgument,
         true},
        // At the limit, the whole request is read.
        {QStringLiteral("1|") + openCut, "0", false},
    };
    CalcState& cs = calcState();
    cs.SweepStartMHz = 290.0f;
    cs.SweepStopMHz = 310.0f;
    cs.SweepStepMHz = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.left(4).toStdString() + "... of " +
                     std::to_string(c.request.size()) + " characters");
        if (c.needsEngine && !engine) {
            continue;
        }
        cs.SweepOptions = 1;
        const bool refused = QByteArray(c.reply) == kAutoReplyBadArgument;
        sessionLog().pendingLines.clear();
        EXPECT_EQ(ask(c.request), QString::fromLatin1(c.reply));
        // A refusal is one reply: the client is sent one line, and the log tells it once.
        EXPECT_EQ(sessionLog().pendingLines.count(QStringLiteral("AutoQX response: ")), 1)
            << sessionLog().pendingLines.toStdString();
        EXPECT_FALSE(shellState().TraceViewMode);
        if (refused) {
            EXPECT_EQ(cs.SweepOptions, 1);
            EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), defaultTitle);
        } else {
            EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Other"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(writeCut));
    EXPECT_FALSE(QFileInfo::exists(writeCut + QStringLiteral(".old.PF")));
    cs.SweepOptions = 0;
    setOutputWaitSleeper({});
}

// A sweep that stops part way (here a step's pattern file cannot be written: a folder holds its
// name), or whose result files are not written at its end, is no success for request 3, though
// the run of each step went through.
TEST_F(AutoLinkWiring, ASweepThatStopsPartWayIsNoSuccess) {
    if (!QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "the own engine is missing";
    }
    const WorkFileNames namesBefore = workFileNames();
    setUpOwnEngineSweep(2.0f, 4);
    CalcState& cs = calcState();
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("swp.P4"))));
    // Stopped part way, and at its first step, where no step was calculated at all: the disk
    // takes no more when that step's pattern file is written.
    for (const int stop : {3, 1}) {
        for (int step = 1; step <= 4; ++step) {
            QFile::remove(dir.filePath(QStringLiteral("swp.P%1").arg(step)));
        }
        setWriteFailurePrefix(dir.filePath(QStringLiteral("swp.P%1").arg(stop)));
        MarkDescChanged(5, true);
        EXPECT_EQ(ask(QStringLiteral("3")), QString::fromLatin1(kAutoReplySweepStopped)) << stop;
        setWriteFailurePrefix(QString());
        EXPECT_TRUE(sessionLog().pendingLines.contains(
            QStringLiteral("sweep stopped at step %1 of 4").arg(stop)))
            << sessionLog().pendingLines.right(3000).toStdString();
    }
    // Every step runs, but the result file written at the end cannot be: a folder holds its name
    // (as a full disk refuses it).
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("LastZ.txt"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LastZ.txt")));
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QString::fromLatin1(kAutoReplySweepStopped));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("swp.P4"))));
    workFileNames() = namesBefore;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w)) {
            w->close();
        }
    }
    cs.SweepOptions = 0;
    setSweepEngineCountOverride(0);
    setOutputWaitSleeper({});
}

// A sweep whose files another session's sweep holds is not run: the request says it was stopped
// before the run (the box and the log say why), not that the user cancelled it, and the files stay;
// so is one whose own data file is named as one of its pattern files or as its frequency file.
TEST_F(AutoLinkWiring, ASweepAnotherSessionHoldsIsStoppedNotCancelled) {
    if (!QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "the own engine is missing";
    }
    const WorkFileNames namesBefore = workFileNames();
    setUpOwnEngineSweep(2.0f, 2);
    {
        // The other session's hold: the same names, bound by another holder.
        SweepNamesHold other;
        ASSERT_TRUE(other.take());
        MarkDescChanged(5, true);
        EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("2"));
        EXPECT_TRUE(sessionLog().pendingLines.contains(
            QStringLiteral("Frequency sweep not run: another session's sweep writes")))
            << sessionLog().pendingLines.right(3000).toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("swp.P1"))));
    }
    // Its own data file named as one of its pattern files: stopped too, nothing written.
    CalcState& cs = calcState();
    cs.SweepDataFileName = dir.filePath(QStringLiteral("swp.P2"));
    cs.SweepOptions |= sweepbit::DataFile | sweepbit::SourceData;
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("2"));
    EXPECT_TRUE(sessionLog().pendingLines.contains(
        QStringLiteral("is one of the sweep's own pattern files")))
        << sessionLog().pendingLines.right(3000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("swp.P1"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("swp.P2"))));
    // A number with a leading zero is no step's name: the sweep runs, and its end leaves the data
    // file, where it removed it as an older sweep's pattern file above its two steps.
    cs.SweepDataFileName = dir.filePath(QStringLiteral("swp.P05"));
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("0"));
    QFile data(cs.SweepDataFileName);
    EXPECT_TRUE(data.open(QIODevice::ReadOnly) && data.readAll().contains("SOURCE DATA"));
    data.close();
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("swp.P2"))));
    // A data file beside them under a name of its own is no pattern file's.
    cs.SweepDataFileName = dir.filePath(QStringLiteral("swp.P"));
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("swp.P2"))));
    // Its own frequency file named as its data file: stopped too, the frequencies left as they
    // are (a sweep wrote its report over them, and the next took its numbers for frequencies).
    const QString freqs = dir.filePath(QStringLiteral("freqs.txt"));
    {
        QFile f(freqs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2\n4\n");
    }
    cs.SweepOptions |= sweepbit::FromFile;
    cs.SweepFreqFileName = freqs;
    cs.SweepDataFileName = dir.filePath(QStringLiteral("./freqs.txt"));
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("2"));
    EXPECT_TRUE(sessionLog().pendingLines.contains(
        QStringLiteral("is the file the sweep reads its frequencies from")))
        << sessionLog().pendingLines.right(3000).toStdString();
    {
        QFile f(freqs);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("2\n4\n"));
    }
    // Nor may a step's pattern file take the frequency file's name.
    const QString freqsAsPattern = dir.filePath(QStringLiteral("swp.P2"));
    QFile::remove(freqsAsPattern);
    ASSERT_TRUE(QFile::copy(freqs, freqsAsPattern));
    cs.SweepFreqFileName = freqsAsPattern;
    cs.SweepDataFileName = dir.filePath(QStringLiteral("data.txt"));
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("2"));
    EXPECT_TRUE(sessionLog().pendingLines.contains(
        QStringLiteral("its pattern file ") + freqsAsPattern +
        QStringLiteral(" is the file the sweep reads its frequencies from")))
        << sessionLog().pendingLines.right(3000).toStdString();
    {
        QFile f(freqsAsPattern);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("2\n4\n"));
    }
    QFile::remove(freqsAsPattern);
    cs.SweepOptions &= ~sweepbit::FromFile;
    cs.SweepFreqFileName.clear();
    cs.SweepDataFileName.clear();
    // A file of the user's at a step's name, read-only (never written over) or plain (the
    // question nobody at a request answers): stopped before its run, which nobody cancelled.
    const QString usersStep = dir.filePath(QStringLiteral("swp.P1"));
    cs.SweepOptions &= ~(sweepbit::DataFile | sweepbit::SourceData);
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "plain");
        QFile::remove(usersStep);
        {
            QFile f(usersStep);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's own file\n");
        }
        if (readOnly) {
            ASSERT_TRUE(QFile::setPermissions(usersStep, QFileDevice::ReadOwner));
        }
        MarkDescChanged(5, true);
        EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("2"))
            << sessionLog().pendingLines.right(3000).toStdString();
        QFile f(usersStep);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the user's own file\n"));
    }
    QFile::remove(usersStep);
    tearDownOwnEngineSweep(namesBefore);
}

// A pattern file named through a link and ".." is the file the file system finds there (beside
// the link's target), not the one beside the link: the sweep neither writes over the user's file
// there as if it were the program's own one beside the link, nor takes it for one.
TEST_F(AutoLinkWiring, ASweepNamedThroughALinkAndUpWritesNoUsersFile) {
    if (!QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "the own engine is missing";
    }
    const WorkFileNames namesBefore = workFileNames();
    setUpOwnEngineSweep(2.0f, 2);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("t")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere/sub")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere/sub")),
                            dir.filePath(QStringLiteral("t/link"))));
    CalcState& cs = calcState();
    cs.SweepPlotFileName = dir.filePath(QStringLiteral("t/q"));
    MarkDescChanged(5, true);
    EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("0"));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("t/q.P2"))));
    const QByteArray usersText("the user's own file\n");
    for (const QString& name :
         {QStringLiteral("elsewhere/q.P1"), QStringLiteral("elsewhere/q.P2")}) {
        QFile users(dir.filePath(name));
        ASSERT_TRUE(users.open(QIODevice::WriteOnly) && users.write(usersText) == usersText.size());
    }
    // Another session's sweep into the same files, named without the link, holds them.
    {
        cs.SweepPlotFileName = dir.filePath(QStringLiteral("elsewhere/q"));
        SweepNamesHold other;
        ASSERT_TRUE(other.take());
        cs.SweepPlotFileName = dir.filePath(QStringLiteral("t/link/../q"));
        MarkDescChanged(5, true);
        EXPECT_EQ(ask(QStringLiteral("3")), QStringLiteral("2"));
    }
    MarkDescChanged(5, true);
    const QString reply = ask(QStringLiteral("3"));
    for (const QString& name :
         {QStringLiteral("elsewhere/q.P1"), QStringLiteral("elsewhere/q.P2")}) {
        QFile users(dir.filePath(name));
        ASSERT_TRUE(users.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(users.readAll(), usersText)
            << name.toStdString() << " reply " << reply.toStdString();
    }
    cs.SweepPlotFileName.clear();
    tearDownOwnEngineSweep(namesBefore);
}

// A run whose progress window closes before the run begins calculates nothing: request 3 does not
// answer with what the run before it left. Here the window's loop cannot turn, as after a Quit
// the program handled once its own loop had ended (the last window's close at a session end).
TEST_F(AutoLinkWiring, ARunWhoseWindowClosesBeforeItBeginsIsNoSuccess) {
    if (!QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "the own engine is missing";
    }
    const WorkFileNames namesBefore = workFileNames();
    struct Case {
        const char* name;
        bool sweep;
        const char* reply;
    };
    const Case cases[] = {{"a far-field run", false, "-1"},
                          {"a sweep", true, kAutoReplySweepStopped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpOwnEngineSweep(2.0f, 2);
        if (!c.sweep) {
            calcState().SweepOptions = 0;
        }
        MarkDescChanged(5, true);
        ASSERT_EQ(ask(QStringLiteral("3")), QStringLiteral("0"));
        MarkDescChanged(5, true);
        const qsizetype logBefore = sessionLog().pendingLines.size();
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        QCoreApplication::sendPostedEvents(qApp, QEvent::Quit);
        const QString reply = ask(QStringLiteral("3"));
        // The loops of this process turn again: the application's own loop resets that.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        EXPECT_EQ(reply, QString::fromLatin1(c.reply));
        const QString log = sessionLog().pendingLines.mid(logBefore);
        EXPECT_TRUE(log.contains(QStringLiteral("The calculation did not begin")))
            << log.toStdString();
    }
    workFileNames() = namesBefore;
    calcState().SweepOptions = 0;
    setSweepEngineCountOverride(0);
    setOutputWaitSleeper({});
}

// Past the session's share of the log, requests are counted, not written; a sweep a request runs
// that stops part way (a folder holds a step's pattern file's name, as a full disk refuses it) is
// still told in the log, and the lines a request writes past the most it keeps are counted.
TEST_F(AutoLinkWiring, PastTheSharesEndARequestsFailureIsWrittenAndItsDroppedLinesCounted) {
    if (!QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "the own engine is missing";
    }
    const WorkFileNames namesBefore = workFileNames();
    setUpOwnEngineSweep(2.0f, 4);
    CalcState& cs = calcState();
    // Request 1's open dialog writes many lines to the log before it is answered.
    class WritingMeanwhile : public WatchingDialogs {
    public:
        bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
            for (int i = 0; i < 300; ++i) {
                LogLine(QStringLiteral("a line of the request %1").arg(i));
            }
            return WatchingDialogs::fileDialog(request, result);
        }
    };
    dialogs.reset();
    dialogs = std::make_unique<WritingMeanwhile>();
    setAutoRequestLogShare(1500);
    sessionLog().pendingLines.clear();
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(ask(QStringLiteral("6|X%1|a.PF").arg(i)).isEmpty());
    }
    MarkDescChanged(5, true);
    // The disk takes no more at the third step's pattern file.
    setWriteFailurePrefix(dir.filePath(QStringLiteral("swp.P3")));
    EXPECT_EQ(ask(QStringLiteral("3")), QString::fromLatin1(kAutoReplySweepStopped));
    setWriteFailurePrefix(QString());
    // A trace the system refuses leaves its reason to the log (the reply says only "another
    // reason of the system").
    const QString tooLong =
        QStringLiteral("6||") + QString(300, QLatin1Char('y')) + QStringLiteral(".PF");
    EXPECT_EQ(ask(tooLong), QStringLiteral("57"));
    // A client failing the same way again and again: the failure is told once, the rest counted.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ask(tooLong), QStringLiteral("57"));
    }
    EXPECT_FALSE(ask(QStringLiteral("1")).isEmpty());
    FlushAutoRequestRepeats(true);
    const QString log = sessionLog().pendingLines;
    const qsizetype cutAt =
        log.indexOf(QStringLiteral("AutoQX: the requests of this session have written "));
    ASSERT_GE(cutAt, 0) << log.toStdString();
    const QString past = log.mid(cutAt);
    // Each failure line comes after the request it belongs to: a failure alone names no file.
    const auto toldAfterItsRequest = [&past](const QString& request, const QString& failure) {
        const qsizetype at = past.indexOf(failure);
        const qsizetype its =
            past.lastIndexOf(QStringLiteral("AutoQX request: ") + request + '\r', at);
        return at > 0 && its >= 0 &&
               past.lastIndexOf(QStringLiteral("AutoQX request: "), at) == its;
    };
    EXPECT_TRUE(
        toldAfterItsRequest(QStringLiteral("3"), QStringLiteral("sweep stopped at step 3 of 4")))
        << log.toStdString();
    EXPECT_TRUE(toldAfterItsRequest(tooLong, QStringLiteral("AutoQX: no trace written: ")))
        << log.toStdString();
    EXPECT_EQ(past.count(QStringLiteral("AutoQX: no trace written: ")), 1) << log.toStdString();
    static const QRegularExpression repeated(
        QStringLiteral("; (\\d+) line\\(s\\) of their failures, each the same as one written "
                       "before in the same minute, were not written again"));
    const QRegularExpressionMatch again = repeated.match(past);
    ASSERT_TRUE(again.hasMatch()) << log.toStdString();
    EXPECT_EQ(again.captured(1).toInt(), 4);
    EXPECT_FALSE(past.contains(QStringLiteral("a line of the request"))) << log.toStdString();
    static const QRegularExpression dropped(
        QStringLiteral("; (\\d+) more line\\(s\\) of theirs, past the first 200 of a request, "
                       "were dropped"));
    const QRegularExpressionMatch m = dropped.match(past);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 100);
    workFileNames() = namesBefore;
    cs.SweepOptions = 0;
    setSweepEngineCountOverride(0);
    setOutputWaitSleeper({});
}

// A client that polls, asking the same again and again, leaves a log a person can read: its
// first request and reply, then a count of the repeats once they stop; a request that is
// answered otherwise is written whole.
// A polling client asks the same while the user's command runs (answered busy, counted as a
// repeat), then once more when it can run: while that run waits, other clients are served and the
// session end writes the counts, which changes the record of repeats beneath the request. It
// still ends whole in the log.
TEST_F(AutoLinkWiring, ARepeatedRequestOutlivesTheRepeatsChangedWhileItRuns) {
    writeFirstTraceOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    dispatchState().MMBusy = true;
    ASSERT_EQ(ask(QStringLiteral("6|A|first.PF")), QStringLiteral("9996"));
    ASSERT_EQ(ask(QStringLiteral("6|A|first.PF")), QStringLiteral("9996"));
    dispatchState().MMBusy = false;
    sessionLog().pendingLines.clear();
    bool servedInRun = false;
    QTimer others;
    QObject::connect(&others, &QTimer::timeout, [&] {
        if (servedInRun || !dispatchState().MMBusy || !shellState().AutomationBusy) {
            return;
        }
        servedInRun = true;
        // Clients that vary their requests, more kinds than the record keeps, and the end.
        for (int i = 0; i < 80; ++i) {
            QString reply;
            HandleAutoRequest(QStringLiteral("8|%1").arg(i + 100), reply, true);
        }
        FlushAutoRequestRepeats(true);
    });
    others.start(1);
    calcResults().CalcSettings.FFResultsValid = false;
    EXPECT_EQ(ask(QStringLiteral("6|A|first.PF")), QStringLiteral("0"));
    others.stop();
    ASSERT_TRUE(servedInRun) << "no event came within the run";
    const QString log = sessionLog().pendingLines;
    EXPECT_TRUE(log.contains(QStringLiteral("AutoQX request: 6|A|first.PF\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("AutoQX response: 0"))) << log.toStdString();
}

// Blanks around a number are no part of it in any request: each answers alike with them and
// without. A choice (a folder, a stopwatch mark, a mode) is a whole number, so 0.5 or 1.5 choose
// none; a flags word is rounded as the manual says.
TEST_F(AutoLinkWiring, BlanksAroundANumberAreNoPartOfItInAnyRequest) {
    // Runs fail at once: no engine is there.
    startValues().engineFolder = dir.filePath(QStringLiteral("no engines/"));
    cfg().OF7Path = dir.path() + QLatin1Char('/');
    // A reply the table of replies names, or the kind of text it is (a folder, a time).
    const auto kind = [](const QString& reply) {
        bool ok = false;
        const int n = reply.toInt(&ok);
        return ok && AutoReplyNumbers().contains(n) && QString::number(n) == reply
                   ? reply
                   : (reply.isEmpty() ? QStringLiteral("none") : QStringLiteral("a text"));
    };
    const QStringList blanks{QStringLiteral("%1| %2"), QStringLiteral("%1|%2 "),
                             QStringLiteral("%1 |\t%2 ")};
    for (const int32_t code : AutoRequestCodes()) {
        for (const QString& arg : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}) {
            // The file dialogs a request opens (request 1 without a file, 7 entering Trace
            // View) are cancelled.
            const QString plain = QStringLiteral("%1|%2").arg(code).arg(arg);
            const QString want = kind(ask(plain));
            for (const QString& form : blanks) {
                const QString request = form.arg(code).arg(arg);
                EXPECT_EQ(kind(ask(request)), want) << request.toStdString();
                EXPECT_FALSE(shellState().TraceViewMode) << request.toStdString();
                if (shellState().TraceViewMode) {
                    ask(QStringLiteral("7|1"));
                }
            }
        }
    }
    struct Case {
        const char* request;
        const char* reply;  // "a text" for a folder or a time
    };
    const Case cases[] = {{"8|0.5", "9997"},  {"8|1.5", "9997"},  {"8|0.0", "a text"},
                          {"11|0.5", "9997"}, {"12|1.5", "9997"}, {"12|2.0", "a text"},
                          {"4|0.5", "0"},     {"1.5", "9999"},    {" 9 ", "a text"},
                          {"7|1.5", "9997"},  {"7|x", "9997"},    {"7|", "9997"}};
    for (const Case& c : cases) {
        EXPECT_EQ(kind(ask(QString::fromLatin1(c.request))), QString::fromLatin1(c.reply))
            << c.request;
        EXPECT_FALSE(shellState().TraceViewMode) << c.request;
    }
    // A flags word rounded halves to even: 2.5 is 2.
    ASSERT_EQ(ask(QStringLiteral("4|2.5")), QStringLiteral("0"));
    EXPECT_EQ(calcState().SweepOptions, 2);
}

// A number is read alike wherever a request takes one (a flags word, a choice), and a request
// given an argument more than it takes is refused and changes nothing: the table is made from the
// link's own record of its requests, so a request added later is held to it too.
TEST_F(AutoLinkWiring, EveryRequestReadsNumbersAlikeAndRefusesArgumentsItDoesNotTake) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    // Runs fail at once: no engine is there.
    startValues().engineFolder = dir.filePath(QStringLiteral("no engines/"));
    cfg().OF7Path = dir.path() + QLatin1Char('/');
    dialogs->cancelFile();
    // What a request leaves that its numbers choose, and its reply (a time only as a time).
    const auto outcome = [&](int32_t code, const QString& request) {
        resetAutoLinkState();
        autoLinkState().AutoFlags = 77;
        AutoReportOptions() = -1;
        calcState().SweepOptions = 1 | (1 << 13);
        const QString reply = ask(request);
        const bool time = code == 12 && reply != QLatin1String(kAutoReplyBadArgument);
        const QString left = QStringLiteral("%1 flags %2 report %3 sweep %4 trace view %5")
                                 .arg(time ? QStringLiteral("<a time>") : reply)
                                 .arg(autoLinkState().AutoFlags)
                                 .arg(AutoReportOptions())
                                 .arg(calcState().SweepOptions)
                                 .arg(shellState().TraceViewMode);
        if (shellState().TraceViewMode) {
            ask(QStringLiteral("7|1"));
        }
        return left;
    };
    // An argument before the one tried: one the request takes without asking anything.
    const auto filler = [](AutoArg kind) {
        switch (kind) {
            case AutoArg::File:
                return QStringLiteral("Other.QX");
            case AutoArg::PlotType:
                return QStringLiteral("A");
            default:
                return QStringLiteral("0");
        }
    };
    const std::pair<const char*, const char*> spellings[] = {
        {"00", "0"}, {"+1", "1"}, {"1.0", "1"}, {"1e0", "1"}, {" 1", "1"}, {"2.0", "2"}};
    int tried = 0;
    for (const int32_t code : AutoRequestCodes()) {
        const QList<AutoArg>& takes = AutoRequestArgs(code);
        QStringList before;
        for (qsizetype i = 0; i < takes.size(); ++i) {
            if (takes[i] == AutoArg::Flags || takes[i] == AutoArg::Choice) {
                for (const auto& [spelt, plain] : spellings) {
                    const QString head = QStringList(before).join(QLatin1Char('|'));
                    const auto with = [&](const char* number) {
                        return QStringLiteral("%1|").arg(code) +
                               (head.isEmpty() ? QString() : head + QLatin1Char('|')) +
                               QString::fromLatin1(number);
                    };
                    EXPECT_EQ(outcome(code, with(spelt)).toStdString(),
                              outcome(code, with(plain)).toStdString())
                        << with(spelt).toStdString();
                    ++tried;
                }
            }
            before << filler(takes[i]);
        }
        // One argument more than it takes: refused, nothing changed.
        before << QStringLiteral("0");
        const QString extra = QStringLiteral("%1|").arg(code) + before.join(QLatin1Char('|'));
        EXPECT_EQ(outcome(code, extra).toStdString(),
                  QStringLiteral("9997 flags 77 report -1 sweep %1 trace view 0")
                      .arg(1 | (1 << 13))
                      .toStdString())
            << extra.toStdString();
    }
    EXPECT_GT(tried, 0);
}

// Flags that are no number (an empty field too) are refused before anything is done: no run, no
// window closed, no description opened, the report options as they were.
TEST_F(AutoLinkWiring, FlagsThatAreNoNumberAreRefused) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    const QString title = curDesc().DescRecord.Title.text();
    startValues().engineFolder = dir.filePath(QStringLiteral("no engines/"));
    const char* const requests[] = {"3|x",          "3|0|abc",     "3|",    "3|1|",
                                    "1|Other.QX|x", "1|Other.QX|", "3|0x1", "1|Other.QX|1|2"};
    for (const bool sweepOn : {false, true}) {
        for (const char* request : requests) {
            SCOPED_TRACE(std::string(request) + (sweepOn ? " sweep on" : " sweep off"));
            calcState().SweepOptions = sweepOn ? (1 | (1 << 13)) : 0;
            autoLinkState().AutoFlags = 5;
            AutoReportOptions() = 3;
            sessionLog().pendingLines.clear();
            EXPECT_EQ(ask(QString::fromLatin1(request)), QLatin1String(kAutoReplyBadArgument));
            EXPECT_EQ(autoLinkState().AutoFlags, 5);
            EXPECT_EQ(AutoReportOptions(), 3);
            EXPECT_EQ(curDesc().DescRecord.Title.text(), title);
            EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("\r\nMM ")))
                << sessionLog().pendingLines.toStdString();
        }
    }
}

// A trace is never written into the link's own folder, which goes at the session's end with
// only the socket in it: not by its name, nor through a link that leads there.
TEST_F(AutoLinkWiring, NoTraceIsWrittenIntoTheLinksOwnFolder) {
    const QString folder = QFileInfo(server.fullServerName()).path();
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("there"))));
    for (const QString& name :
         {folder + QStringLiteral("/x.PF"), dir.filePath(QStringLiteral("there/y.PF3"))}) {
        EXPECT_EQ(ask(QStringLiteral("6|E|") + name), QStringLiteral("70")) << name.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("link")});
}

TEST_F(AutoLinkWiring, APollingClientLeavesAReadableLog) {
    sessionLog().pendingLines.clear();
    const QString version = ask(QStringLiteral("9"));
    QByteArray lines = QByteArray("9\n").repeated(500);
    lines += "10\n";
    socket.write(lines);
    socket.flush();
    ASSERT_TRUE(takeReplies(501));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sessionLog().pendingLines.contains(QStringLiteral("more time(s)")); }, 30000));
    const QString log = sessionLog().pendingLines;
    EXPECT_EQ(log.count(QStringLiteral("AutoQX request: 9\r\n")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("AutoQX request repeated 500 more time(s)")))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("AutoQX request: 10\r\n")), 1) << log.toStdString();
    EXPECT_LT(log.size(), 2000) << log.toStdString();
    // Answered otherwise, a request is written again.
    ask(QStringLiteral("8|0"));
    cfg().OF7Path = dir.filePath(QStringLiteral("elsewhere/"));
    ask(QStringLiteral("8|0"));
    EXPECT_EQ(sessionLog().pendingLines.count(QStringLiteral("AutoQX request: 8|0")), 2);
}

// A client that varies every request (a counter in an argument) repeats none, and still leaves a
// log a person can open: the first requests of a few seconds written whole, the rest counted.
TEST_F(AutoLinkWiring, AClientVaryingItsRequestsLeavesABoundedLog) {
    sessionLog().pendingLines.clear();
    constexpr int kSent = 1000;
    QByteArray lines;
    for (int i = 0; i < kSent; ++i) {
        lines += "8|1|" + QByteArray::number(i) + '\n';
    }
    socket.write(lines);
    socket.flush();
    ASSERT_TRUE(takeReplies(kSent));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sessionLog().pendingLines.contains(QStringLiteral("not written one by one"));
        },
        30000))
        << sessionLog().pendingLines.size();
    const QString log = sessionLog().pendingLines;
    EXPECT_EQ(requestsTold(log, QStringLiteral("AutoQX request: 8|1|")), kSent);
    EXPECT_LT(log.count(QStringLiteral("AutoQX request: 8|1|")), kSent / 2);
}

// Requests that make the log tell more (here a line on the plot type each refuses) have a larger
// share of every window than plain ones: the line counting the rest names the share they had.
TEST_F(AutoLinkWiring, TheCountOfRequestsNotWrittenNamesTheShareTheyHad) {
    FlushAutoRequestRepeats(true);
    sessionLog().pendingLines.clear();
    constexpr int kSent = 2000;
    QByteArray lines;
    for (int i = 0; i < kSent; ++i) {
        lines += "6|X" + QByteArray::number(i) + "|a.PF\n";
    }
    const auto [answered, windows, log] = flood(lines, kSent);
    ASSERT_TRUE(answered);
    static const QRegularExpression counted(
        QStringLiteral("AutoQX: \\d+ more request\\(s\\) in \\d+ s not written one by one \\(the "
                       "log keeps ([^\r]*)\\)\r"));
    const QRegularExpressionMatch first = counted.match(log);
    ASSERT_TRUE(first.hasMatch()) << log.left(3000).toStdString();
    // The requests written before it are the first window's (the share counts no line ends).
    const qsizetype written =
        log.left(first.capturedStart()).remove(QStringLiteral("\r\n")).toUtf8().size();
    qsizetype most = 0;
    static const QRegularExpression bytes(QStringLiteral("(\\d+) bytes"));
    for (auto it = bytes.globalMatch(first.captured(1)); it.hasNext();) {
        most = std::max<qsizetype>(most, it.next().captured(1).toLongLong());
    }
    EXPECT_GE(most, written) << first.captured(0).toStdString();
}

// A request asked again whose reply differs each time (the stopwatch), or that writes a line of
// its own to the log, is held to the same share of the log as varying requests: the log keeps
// the start of every window and counts the rest.
TEST_F(AutoLinkWiring, RequestsAskedAgainWithOtherRepliesLeaveABoundedLog) {
    const QList<QByteArrayList> shapes{{"12|0"}, {"12|0", "12|1", "8|1"}, {"6|X|t.PF"}};
    for (const QByteArrayList& shape : shapes) {
        SCOPED_TRACE(shape.join(',').toStdString());
        FlushAutoRequestRepeats(true);
        sessionLog().pendingLines.clear();
        constexpr int kSent = 3000;
        QByteArray lines;
        for (int i = 0; i < kSent; ++i) {
            lines += shape[i % shape.size()] + '\n';
        }
        const auto [answered, windows, log] = flood(lines, kSent);
        ASSERT_TRUE(answered);
        EXPECT_LT(log.toUtf8().size(), windows * 18000) << windows << " window(s)";
        EXPECT_EQ(everyRequestTold(log), kSent);
    }
}

// The count of a client's repeated requests stands where the repeats were: before the request of
// another client that came after them, and before any other line the program writes. It names
// the reply and the request, where it called the request the reply.
TEST_F(AutoLinkWiring, RepeatCountsStandWhereTheRepeatsWere) {
    QLocalSocket other;
    other.connectToServer(server.fullServerName());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return other.state() == QLocalSocket::ConnectedState; }, 30000));
    sessionLog().pendingLines.clear();
    const QString own = QStringLiteral("A line of the program's own");
    QString reply;
    const auto repeat = [&](int times) {
        for (int i = 0; i < times; ++i) {
            reply = ask(QStringLiteral("9"));
        }
    };
    repeat(5);
    askOn(other, QStringLiteral("10"));
    repeat(3);
    LogLine(own);
    repeat(2);
    FlushAutoRequestRepeats(true);
    QStringList told;
    for (const QString& line : sessionLog().pendingLines.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("AutoQX request")) || line == own) {
            told << QString(line).replace(QRegularExpression(QStringLiteral(" in \\d+ s,")),
                                          QStringLiteral(","));
        }
    }
    ASSERT_EQ(reply.size(), 9);
    const QString count = QStringLiteral(
                              "AutoQX request repeated %1 more time(s), each with the "
                              "same reply: ") +
                          reply + QStringLiteral(" (request: 9)");
    const QStringList expected{QStringLiteral("AutoQX request: 9"),
                               count.arg(4),
                               QStringLiteral("AutoQX request: 10"),
                               count.arg(3),
                               own,
                               count.arg(2)};
    EXPECT_EQ(told.join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

// A request asked again that did something again (opened a description once more) is written
// with all its lines each time, never counted as a repeat: read as written, the log must say
// which description the requests after it changed.
TEST_F(AutoLinkWiring, ARequestThatActedAgainIsWrittenAgain) {
    saveOtherDescription();
    NewDescription(QStringLiteral("Second"), true);
    NormalizeDescription(QString(), false, 0);
    int32_t result = -1;
    SaveDescRecordFile(dir.filePath(QStringLiteral("Second.QX")), 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    sessionLog().pendingLines.clear();
    for (const char* request : {"1|Other.QX", "1|Second.QX", "1|Other.QX", "1|Second.QX"}) {
        ASSERT_EQ(ask(QString::fromLatin1(request)), QStringLiteral("0")) << request;
    }
    EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Second"));
    FlushAutoRequestRepeats(true);
    const QString log = sessionLog().pendingLines;
    for (const char* name : {"Other.QX", "Second.QX"}) {
        EXPECT_EQ(log.count(QStringLiteral("\r\nOpening ") + QLatin1String(name)), 2)
            << name << "\n"
            << log.toStdString();
    }
    EXPECT_FALSE(log.contains(QStringLiteral("request repeated"))) << log.toStdString();
}

// Requests of binary bytes, each a little different, are held to the same share of the log as
// any varying requests: it is their bytes as written, four for each byte escaped, that count.
TEST_F(AutoLinkWiring, BinaryRequestsAreHeldToTheLogsShare) {
    sessionLog().pendingLines.clear();
    constexpr int kSent = 100;
    // Control bytes that are neither a line end nor blank space a request is trimmed of.
    QByteArray junk;
    for (int i = 0; i < 500; ++i) {
        junk += static_cast<char>(0x0e + i % 18);
    }
    QByteArray lines;
    for (int i = 0; i < kSent; ++i) {
        lines += junk + QByteArray::number(i) + junk + '\n';
    }
    // The windows the requests were answered in, each with its share.
    const auto [answered, windows, log] = flood(lines, kSent);
    ASSERT_TRUE(answered);
    EXPECT_LT(log.toUtf8().size(), windows * 16000 + 1000) << windows << " window(s)";
    EXPECT_EQ(requestsTold(log, QStringLiteral("AutoQX request: ")), kSent);
}

// A client that polls all night, its requests varying, leaves a log a person can open: past the
// requests' share of the session's log they are counted with their replies, the log's start kept,
// and one line says where the log stopped writing them.
TEST_F(AutoLinkWiring, RequestsPastTheSessionsShareAreCountedByReply) {
    constexpr qint64 kShare = 6000;
    setAutoRequestLogShare(kShare);
    sessionLog().pendingLines.clear();
    constexpr int kSent = 2000;
    QByteArray lines;
    for (int i = 0; i < kSent; ++i) {
        lines += i % 2 == 0 ? "6|X" + QByteArray::number(i) + "|a.PF\n" : QByteArray("9\n");
    }
    const auto [answered, windows, log] = flood(lines, kSent);
    ASSERT_TRUE(answered);
    const qsizetype cutAt =
        log.indexOf(QStringLiteral("AutoQX: the requests of this session have written "));
    ASSERT_GE(cutAt, 0) << log.toStdString();
    EXPECT_TRUE(log.startsWith(QStringLiteral("AutoQX request: 6|X0|a.PF"))) << log.toStdString();
    EXPECT_LT(log.left(cutAt).toUtf8().size(), kShare + 500);
    EXPECT_FALSE(log.mid(cutAt).contains(QStringLiteral("AutoQX request"))) << log.toStdString();
    EXPECT_LT(log.toUtf8().size(), kShare + 2000) << log.toStdString();
    // Every request is told, and the counts past the share by reply.
    EXPECT_EQ(everyRequestTold(log), kSent);
    static const QRegularExpression counted(QStringLiteral(
        "AutoQX: (\\d+) more request\\(s\\) in \\d+ s not written one by one \\(the "
        "session's share of the log for requests is used up\\); their replies: ([^\r]*)"));
    const QRegularExpressionMatch past = counted.match(log, cutAt);
    ASSERT_TRUE(past.hasMatch()) << log.mid(cutAt).toStdString();
    QMap<QString, qsizetype> byReply;
    for (const QString& part : past.captured(2).split(QStringLiteral(", "))) {
        byReply[part.section(QStringLiteral(" x"), 0, 0)] +=
            part.section(QStringLiteral(" x"), 1).toInt();
    }
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    EXPECT_EQ(byReply.keys(), (QStringList{version, QStringLiteral("9997")}));
    EXPECT_EQ(byReply.value(version) + byReply.value(QStringLiteral("9997")),
              past.captured(1).toInt());
}

// A client that opens and runs all night, its opens waiting on the user's dialog a moment, each
// taking longer than a request kept back: past the session's share these are counted too, and
// only where the user's changed description went is still written.
TEST_F(AutoLinkWiring, RequestsThatTakeTheirTimeAreCountedPastTheSessionsShare) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    // The user picks the file after a moment, as one does.
    class UnhurriedUser : public WatchingDialogs {
    public:
        bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
            QTest::qWait(400);
            return WatchingDialogs::fileDialog(request, result);
        }
    };
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    testsupport::runOwnEngineIn(dir.path());
    dialogs.reset();
    dialogs = std::make_unique<UnhurriedUser>();
    constexpr qint64 kShare = 3000;
    setAutoRequestLogShare(kShare);
    sessionLog().pendingLines.clear();
    int sent = 0;
    const auto openAndRun = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            dialogs->answerFile({dir.filePath(QStringLiteral("Other.QX"))});
            EXPECT_EQ(ask(QStringLiteral("1")), QStringLiteral("0"));
            EXPECT_EQ(ask(QStringLiteral("3|0")), QStringLiteral("0"));
            sent += 2;
        }
    };
    openAndRun(12);
    // The user changes the description; a request replaces it.
    ASSERT_NO_FATAL_FAILURE(changeFrequency());
    EXPECT_EQ(ask(QStringLiteral("1|Other.QX")), QStringLiteral("0"));
    ++sent;
    openAndRun(12);
    FlushAutoRequestRepeats(true);
    const QString log = sessionLog().pendingLines;
    setOutputWaitSleeper({});

    const qsizetype cutAt =
        log.indexOf(QStringLiteral("AutoQX: the requests of this session have written "));
    ASSERT_GE(cutAt, 0) << log.toStdString();
    EXPECT_LT(log.left(cutAt).toUtf8().size(), 2 * kShare);
    const QString past = log.mid(cutAt);
    EXPECT_FALSE(past.contains(QStringLiteral("AutoQX request: "))) << past.toStdString();
    EXPECT_LT(past.toUtf8().size(), 1500) << past.toStdString();
    EXPECT_TRUE(past.contains(QStringLiteral("AutoQX: the changed description is kept in ")))
        << past.toStdString();
    EXPECT_EQ(everyRequestTold(log), sent) << log.toStdString();
}

// Past the session's share, what the user does while a request waits for him is his own, not
// the request's: his menu item, refused while the request runs, is written each time, while the
// requests themselves are only counted.
TEST_F(AutoLinkWiring, TheUsersOwnLinesAreWrittenPastTheSessionsShare) {
    ASSERT_NO_FATAL_FAILURE(saveOtherDescription());
    LoadDefaultDesc();
    frmMainMenu center;
    // While the open dialog waits, the user picks Outputs > Geom And Seg Check.
    class UserChoosingMeanwhile : public WatchingDialogs {
    public:
        QAction* item = nullptr;
        bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
            item->trigger();
            return WatchingDialogs::fileDialog(request, result);
        }
    };
    QAction* item = center.menuItem(QStringLiteral("mnuOutputsGeomAndSegCk"));
    ASSERT_NE(item, nullptr);
    dialogs.reset();
    auto user = std::make_unique<UserChoosingMeanwhile>();
    user->item = item;
    dialogs = std::move(user);
    setAutoRequestLogShare(1500);
    sessionLog().pendingLines.clear();
    // Requests that vary use the share up first.
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(ask(QStringLiteral("6|X%1|a.PF").arg(i)).isEmpty());
    }
    constexpr int kOpens = 12;
    for (int i = 0; i < kOpens; ++i) {
        dialogs->answerFile({dir.filePath(QStringLiteral("Other.QX"))});
        EXPECT_EQ(ask(QStringLiteral("1")), QStringLiteral("0"));
    }
    FlushAutoRequestRepeats(true);
    const QString log = sessionLog().pendingLines;
    const qsizetype cutAt =
        log.indexOf(QStringLiteral("AutoQX: the requests of this session have written "));
    ASSERT_GE(cutAt, 0) << log.toStdString();
    EXPECT_FALSE(log.mid(cutAt).contains(QStringLiteral("AutoQX request: "))) << log.toStdString();
    EXPECT_EQ(log.mid(cutAt).count(
                  QStringLiteral("Menu item not carried out, a command runs: Geom And Seg Check")),
              kOpens)
        << log.toStdString();
}

// The Control Center's action button captioned so; null when none is.
QPushButton* actionButton(frmMainMenu& center, const QString& caption) {
    for (int i = 1; i <= 11; ++i) {
        if (QPushButton* b = center.cmdMMAction(i); b && b->text() == caption) {
            return b;
        }
    }
    return nullptr;
}

// A client that asks for one run after another does not refuse the user's button again and
// again: once a button was refused for a request's run, the requests that would begin a command
// wait until he has begun one of his own; the others are answered. A button refused for his own
// command gives no such turn.
TEST_F(AutoLinkWiring, AButtonRefusedForARequestsRunGivesTheUserTheNextTurn) {
    LoadDefaultDesc();
    frmMainMenu center;
    QPushButton* viewAnt = actionButton(center, QStringLiteral("View Ant"));
    ASSERT_NE(viewAnt, nullptr);
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    const auto refusedWhile = [&](bool request) {
        dialogs->clear();
        dispatchState().MMBusy = true;
        shellState().AutomationBusy = request;
        viewAnt->click();
        dispatchState().MMBusy = false;
        shellState().AutomationBusy = false;
        ASSERT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(dialogs->asked().first().title, QStringLiteral("Busy"));
    };
    ASSERT_NO_FATAL_FAILURE(refusedWhile(false));
    EXPECT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
    plots().unloadPlot(QStringLiteral("V"));

    ASSERT_NO_FATAL_FAILURE(refusedWhile(true));
    for (const char* request : {"2", "3", "7|2"}) {
        EXPECT_EQ(ask(QLatin1String(request)), QLatin1String(kAutoReplyBusy)) << request;
    }
    EXPECT_EQ(ask(QStringLiteral("9")), version);
    EXPECT_FALSE(plots().isPlotShown(QStringLiteral("V")));
    // He chooses it again: it is carried out, and the requests run again.
    dialogs->clear();
    viewAnt->click();
    EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('\n').toStdString();
    EXPECT_TRUE(plots().isPlotShown(QStringLiteral("V")));
    plots().unloadPlot(QStringLiteral("V"));
    EXPECT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
}

// The Busy box of a refusal for a request's run stays on the screen (the request does not wait
// for it): the user's turn lasts as long as he reads it and a while after he closed it, but not
// once a command of his own has begun.
TEST_F(AutoLinkWiring, TheUsersTurnLastsWhileTheBusyBoxIsUp) {
    dialogs.reset();  // the program's own boxes
    const auto noTurnLeft = qScopeGuard([] { shellState().UsersTurn = QDeadlineTimer(); });
    frmMainMenu center;
    QPushButton* viewAnt = actionButton(center, QStringLiteral("View Ant"));
    ASSERT_NE(viewAnt, nullptr);
    const QLatin1String busy(kAutoReplyBusy);
    const auto runEnds = [] {
        boxWait() = BoxWait::User;
        dispatchState().MMBusy = false;
        shellState().AutomationBusy = false;
    };
    // The box up, the request's run ended, unless it goes on.
    const auto refusedForARequest = [&](QPointer<QMessageBox>& box, bool runGoesOn = false) {
        dispatchState().MMBusy = true;
        shellState().AutomationBusy = true;
        boxWait() = BoxWait::Automation;
        viewAnt->click();
        if (!runGoesOn) {
            runEnds();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* b = qobject_cast<QMessageBox*>(w);
                        b && b->isVisible() && b->windowTitle() == QStringLiteral("Busy")) {
                        box = b;
                    }
                }
                return !box.isNull();
            },
            30000));
    };
    const auto closeIt = [](QPointer<QMessageBox>& box) {
        ASSERT_TRUE(box && box->defaultButton());
        box->defaultButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull());
    };

    // He chooses it again with the box still up: the turn is taken, and its close gives none.
    QPointer<QMessageBox> first;
    ASSERT_NO_FATAL_FAILURE(refusedForARequest(first));
    EXPECT_EQ(ask(QStringLiteral("2")), busy);
    viewAnt->click();
    EXPECT_TRUE(plots().isPlotShown(QStringLiteral("V")));
    plots().unloadPlot(QStringLiteral("V"));
    ASSERT_NO_FATAL_FAILURE(closeIt(first));
    EXPECT_EQ(ask(QStringLiteral("2")), QStringLiteral("0"));
    plots().unloadPlot(QStringLiteral("V"));

    // He reads the box longer than the turn lasts once it is closed: it has not run out.
    QPointer<QMessageBox> second;
    ASSERT_NO_FATAL_FAILURE(refusedForARequest(second));
    QTest::qWait(10500);
    ASSERT_TRUE(second && second->isVisible());
    EXPECT_EQ(ask(QStringLiteral("2")), busy);
    ASSERT_NO_FATAL_FAILURE(closeIt(second));
    EXPECT_EQ(ask(QStringLiteral("2")), busy);

    // He closes it while the run goes on longer than the turn lasts: the turn begins once the run
    // has ended, when he can choose the item again.
    QPointer<QMessageBox> third;
    ASSERT_NO_FATAL_FAILURE(refusedForARequest(third, true));
    ASSERT_NO_FATAL_FAILURE(closeIt(third));
    QTest::qWait(10500);
    runEnds();
    EXPECT_EQ(ask(QStringLiteral("2")), busy);
    // Closed and left: the requests run again.
    QString reply;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            reply = ask(QStringLiteral("2"));
            return reply != busy;
        },
        30000));
    EXPECT_EQ(reply, QStringLiteral("0"));
}

// A client that hangs up with requests in hand: the log says how many were read and not run,
// and that the rest it sent was not read at all.
TEST_F(AutoLinkWiring, RequestsOfAClientThatHungUpAreCountedAsRead) {
    sessionLog().pendingLines.clear();
    const int fd = rawConnection(server.fullServerName());
    ASSERT_GE(fd, 0);
    const QByteArray lines = QByteArray("9\n").repeated(200);
    ASSERT_EQ(::send(fd, lines.constData(), static_cast<size_t>(lines.size()), MSG_NOSIGNAL),
              lines.size());
    ::close(fd);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sessionLog().pendingLines.contains(QStringLiteral("closed its connection")); },
        30000));
    static const QRegularExpression said(
        QStringLiteral("the client closed its connection: (\\d+) request\\(s\\) read from it were "
                       "not run; what it "
                       "sent after them \\((\\d+) bytes\\) was not read"));
    const QRegularExpressionMatch m = said.match(sessionLog().pendingLines);
    ASSERT_TRUE(m.hasMatch()) << sessionLog().pendingLines.toStdString();
    const int run =
        static_cast<int>(sessionLog().pendingLines.count(QStringLiteral("AutoQX request: 9")));
    EXPECT_EQ(m.captured(1).toInt() * 2 + m.captured(2).toInt() + run * 2, lines.size());
    EXPECT_LT(m.captured(1).toInt(), 200);
}

// A file name a request brings reaches the log escaped in every line that names it, as the
// request line itself does: an escape sequence or a carriage return in it is written as \xNN.
TEST_F(AutoLinkWiring, NamesARequestBringsAreLoggedEscaped) {
    const QString name = QStringLiteral("a\x1b[2J\rb.QX");
    int32_t result = -1;
    SaveDescRecordFile(dir.filePath(name), 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    sessionLog().pendingLines.clear();
    EXPECT_EQ(ask(QStringLiteral("1|") + name), QStringLiteral("0"));
    const QString log = sessionLog().pendingLines;
    EXPECT_TRUE(log.contains(QStringLiteral("Opening a\\x1b[2J\\x0db.QX"))) << log.toStdString();
    QString withoutLineEnds = log;
    withoutLineEnds.remove(QStringLiteral("\r\n"));
    EXPECT_FALSE(withoutLineEnds.contains(
        QRegularExpression(QStringLiteral("[\\x00-\\x08\\x0a-\\x1f\\x7f]"))))
        << log.toStdString();
}

TEST_F(AutoLinkProgram, RequestsRunThroughTheSocketAndTheExitClearsTheValues) {
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    const QString path = autoValue(QStringLiteral("Request"));
    EXPECT_EQ(autoValue(QStringLiteral("Response")), path);
    EXPECT_EQ(ask(socket, QStringLiteral("9")),
              QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')));
    const QString engine = ask(socket, QStringLiteral("10"));
    EXPECT_GT(engine.toInt(), 0) << engine.toStdString();
    EXPECT_EQ(ask(socket, QStringLiteral("1|Link.QX")), QStringLiteral("0"));
    EXPECT_EQ(ask(socket, QStringLiteral("1|Missing.QX")), QStringLiteral("-3"));
    EXPECT_EQ(ask(socket, QStringLiteral("6|A")), QStringLiteral("9998"));
    EXPECT_EQ(ask(socket, QStringLiteral("6|A|") + home.path() + QStringLiteral("/t.txt")),
              QStringLiteral("-1"));
    EXPECT_EQ(ask(socket, QStringLiteral("11|x")), QStringLiteral("9997"));
    // Nothing to reply: the previous reply stands, as the reply box would show it.
    EXPECT_EQ(ask(socket, QStringLiteral("12")), QStringLiteral("9997"));
    EXPECT_EQ(ask(socket, QStringLiteral("0")), QStringLiteral("9997"));
    EXPECT_EQ(ask(socket, QStringLiteral("99")), QStringLiteral("9999"));
    const QString mark = ask(socket, QStringLiteral("12|0"));
    EXPECT_FALSE(mark.isEmpty());
    if (QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        EXPECT_EQ(ask(socket, QStringLiteral("3")), QStringLiteral("0"));
        const QString trace = home.path() + QStringLiteral("/az.PF");
        EXPECT_EQ(ask(socket, QStringLiteral("6|A|") + trace), QStringLiteral("0"));
        QFile written(trace);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const TraceReadResult read = ParseTraceFile(written.readAll());
        EXPECT_EQ(read.status, tracestatus::Read);
        EXPECT_FALSE(read.is3D);
        // The azimuth cut of the run: a full circle of points.
        EXPECT_GE(read.pointCount, 36);
    }
    socket.disconnectFromServer();

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    for (const char* key : {"MainForm", "Request", "Response"}) {
        QDirIterator it(home.path() + QStringLiteral("/config"), QDir::Files,
                        QDirIterator::Subdirectories);
        bool found = false;
        while (it.hasNext()) {
            QSettings s(it.next(), QSettings::IniFormat);
            if (s.contains(QStringLiteral("AutoQX/") + QString::fromLatin1(key))) {
                found = true;
                EXPECT_EQ(s.value(QStringLiteral("AutoQX/") + QString::fromLatin1(key)).toString(),
                          QStringLiteral("0"))
                    << key;
            }
        }
        EXPECT_TRUE(found) << key;
    }
}

// A user whose desktop writes numbers with a decimal comma, or in digits of its own: a client still
// sends and reads them with the point, as the link's other users do, so that "1,5" is never read
// as 15 or as 1; the session log, read by tools and by people of other desktops, writes every
// number (its dates too) in the digits 0 to 9.
TEST_F(AutoLinkProgram, NumbersTakeThePointWhateverTheUsersLocale) {
    for (const char* locale : {"de_DE.UTF-8", "fa_IR.UTF-8"}) {
        SCOPED_TRACE(locale);
        removeSessionLog();
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
        p.setProcessEnvironment(env);
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startConnected(socket));
        const QString programFolder = ask(socket, QStringLiteral("8|1"));
        struct Case {
            const char* request;
            QString reply;
        };
        const Case cases[] = {
            {"8|1.0", programFolder},
            {"11|1.0", QStringLiteral("0")},
            {"4|0.0", QStringLiteral("0")},
            {"8|1,0", QStringLiteral("9997")},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(ask(socket, QString::fromLatin1(c.request)), c.reply) << c.request;
        }
        static const QRegularExpression seconds(
            QStringLiteral("^-?\\d+(\\.\\d+)?([eE][-+]?\\d+)?$"));
        for (const char* request : {"12|0", "12|1", "12|2"}) {
            const QString reply = ask(socket, QString::fromLatin1(request));
            EXPECT_TRUE(seconds.match(reply).hasMatch()) << request << ": " << reply.toStdString();
        }
        socket.abort();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString log = sessionLogText();
        ASSERT_TRUE(log.contains(QStringLiteral("Closing:"))) << log.right(2000).toStdString();
        for (const QChar ch : log) {
            ASSERT_FALSE(ch.isDigit() && (ch < u'0' || ch > u'9'))
                << "a digit of the desktop's own in the log: " << log.toStdString();
        }
    }
}

// A file name with a NUL in it: the system would take only what stands before it, a name the
// extension check never saw, so the request would read or write another file of the user's.
TEST_F(AutoLinkProgram, AFileNameCutByANulByteIsRefused) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c missing";
    }
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    const QByteArray own("the user's own\n");
    const QString keep = home.path() + QStringLiteral("/keep");
    {
        QFile f(keep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(own);
    }
    const QByteArray nul(1, '\0');
    const QByteArray requests[] = {
        "6|A|" + QFile::encodeName(keep) + nul + ".PF",
        "1|" + QFile::encodeName(antFolder) + "/Link.QX" + nul + ".QX",
        "7|2|" + QFile::encodeName(keep) + nul + "x.PF",
    };
    for (const QByteArray& request : requests) {
        socket.write(request + '\n');
        socket.flush();
        QDeadlineTimer deadline(180000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
        }
        EXPECT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QStringLiteral("9997"))
            << request.left(2).constData();
        EXPECT_EQ(fileBytes(keep), own) << request.left(2).constData();
    }
    EXPECT_EQ(ask(socket, QStringLiteral("7|1")), QStringLiteral("9997"));
}

// The requests a client repeated just before the session ended are counted in the log, though
// their window had not yet passed.
TEST_F(AutoLinkProgram, RepeatsCountedAsTheSessionEndsReachTheLog) {
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(ask(socket, QStringLiteral("8|1")), testsupport::buildDir());
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString log = sessionLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("AutoQX request repeated 49 more time(s)")))
        << log.right(2000).toStdString();
}

// Another user who made the link's old socket names in the shared temporary folder beforehand
// (simulated here by folders in their place) no longer keeps the link from starting: the socket
// lies in a folder only the user can use, his runtime folder where that is his alone, and names
// the user does not own are left alone.
TEST_F(AutoLinkProgram, TheSocketLiesInAFolderOfTheUsersOwn) {
    enum class Runtime { None, Private, OpenToOthers };
    const Runtime cases[] = {Runtime::None, Runtime::Private, Runtime::OpenToOthers};
    int n = 0;
    for (const Runtime runtime : cases) {
        SCOPED_TRACE(static_cast<int>(runtime));
        const QString tmp = home.path() + QStringLiteral("/tmp%1").arg(n);
        const QString run = home.path() + QStringLiteral("/run%1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_TRUE(QDir().mkpath(run));
        ASSERT_EQ(::chmod(QFile::encodeName(run).constData(),
                          runtime == Runtime::OpenToOthers ? 0777 : 0700),
                  0);
        // The names of the next few thousand processes.
        QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        ASSERT_TRUE(last.open(QIODevice::ReadOnly));
        const qint64 from = last.readAll().trimmed().toLongLong();
        QStringList squatted;
        for (qint64 pid = from + 1; pid <= from + 3000; ++pid) {
            squatted << tmp + QStringLiteral("/TarvoAutoQX-%1-%2").arg(::getuid()).arg(pid);
            ASSERT_TRUE(QDir().mkdir(squatted.last()));
        }
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("TMPDIR"), tmp);
        if (runtime == Runtime::None) {
            e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else {
            e.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        }
        p.setProcessEnvironment(e);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(ask(socket, QStringLiteral("9")),
                  QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')));
        const QFileInfo path(autoValue(QStringLiteral("Request")));
        const QString folder = path.absolutePath();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), runtime == Runtime::Private ? run : tmp);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Nothing else is made in the temporary folder (Qt's runtime folder without
        // XDG_RUNTIME_DIR), while the session runs and after it.
        const auto qtRuntimeFolders = [&tmp] {
            return QDir(tmp).entryList({QStringLiteral("runtime-*")},
                                       QDir::AllEntries | QDir::Hidden | QDir::System);
        };
        EXPECT_TRUE(qtRuntimeFolders().isEmpty()) << qtRuntimeFolders().join(' ').toStdString();
        socket.disconnectFromServer();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_TRUE(qtRuntimeFolders().isEmpty()) << qtRuntimeFolders().join(' ').toStdString();
        // The session's folder goes with it; what others made stays.
        EXPECT_FALSE(QFileInfo::exists(folder));
        for (const QString& name : squatted) {
            EXPECT_TRUE(QFileInfo(name).isDir()) << name.toStdString();
        }
    }
}

// A client that hangs up while its request waits for the user holds up no later client. The
// sanitizer's quarantine is off, so that the next connection gets the gone one's memory back as it
// would without the sanitizer.
TEST_F(AutoLinkProgram, AClientThatHungUpHoldsUpNoOther) {
    QProcessEnvironment e = env;
    e.insert(QStringLiteral("ASAN_OPTIONS"),
             e.value(QStringLiteral("ASAN_OPTIONS")) +
                 QStringLiteral(":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
    p.setProcessEnvironment(e);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    {
        QLocalSocket first;
        ASSERT_TRUE(connectToLink(first)) << p.readAllStandardError().toStdString();
        // Request 1 without a file waits in the open dialog for the user.
        first.write("1\n");
        first.flush();
        QDeadlineTimer deadline(120000);
        while (!sessionLogText().contains(QStringLiteral("AutoQX request: 1")) &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(100);
        }
        ASSERT_TRUE(sessionLogText().contains(QStringLiteral("AutoQX request: 1")));
        first.abort();
    }
    // Many clients at once, so that the gone connection's memory is likely among theirs.
    const QString path = autoValue(QStringLiteral("Request"));
    std::vector<std::unique_ptr<QLocalSocket>> next;
    for (int i = 0; i < 60; ++i) {
        next.push_back(std::make_unique<QLocalSocket>());
        next.back()->connectToServer(path);
    }
    for (auto& s : next) {
        ASSERT_TRUE(s->waitForConnected(30000));
        s->write("9\n");
        s->flush();
    }
    int answered = 0;
    QDeadlineTimer deadline(60000);
    for (auto& s : next) {
        while (!s->canReadLine() && !deadline.hasExpired()) {
            s->waitForReadyRead(200);
        }
        answered += QString::fromUtf8(s->readLine()).trimmed() == version ? 1 : 0;
    }
    EXPECT_EQ(answered, 60);
}

// A connection of the test's own to the running program's link, with plain descriptors: a leaky
// client holds a thousand of them. -1 when it cannot connect.
int rawConnection(const QString& path) {
    sockaddr_un addr{};
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) {
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends request on fd and reads its reply line; empty when the link closed the connection or
// gave no reply within the time.
QString rawAsk(int fd, const QByteArray& request, int waitMs = 60000) {
    const QByteArray line = request + '\n';
    if (::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) !=
        line.size()) {
        return QString();
    }
    QByteArray reply;
    QDeadlineTimer deadline(waitMs);
    while (!reply.contains('\n') && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, n);
    }
    return reply.contains('\n') ? QString::fromUtf8(reply.left(reply.indexOf('\n'))) : QString();
}

// The program's open descriptors.
int openDescriptors(qint64 pid) {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/%1/fd").arg(pid))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
            .size());
}

// The connections the session log tells the link closed to make room: a line each, and the count
// of those not written one by one that a line carries.
int closingsTold(const QString& log) {
    static const QRegularExpression closing(QStringLiteral(
        "AutoQX link: \\d+ connections are open, [^\\n]* is closed(?: \\(and (\\d+) more times "
        "since the last such line\\))?"));
    int told = 0;
    for (auto it = closing.globalMatch(log); it.hasNext();) {
        told += 1 + it.next().captured(1).toInt();
    }
    return told;
}

// Under a real descriptor limit, a client that opens connection after connection, asks on each
// and never closes one: the link stays up (it closes the connections idle longest and says so),
// the program keeps the descriptors for its own work (a real run with the engine goes through),
// and a real SIGTERM ends the session in order.
TEST_F(AutoLinkProgram, ALeakyClientLeavesTheProgramItsDescriptors) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    // The test holds the client's connections: its own limit must take them.
    struct rlimit own {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 4096) {
        GTEST_SKIP() << "the test's own descriptor limit is too low";
    }
    own.rlim_cur = own.rlim_max == RLIM_INFINITY ? 65536 : own.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    struct Case {
        rlim_t limit;
        int connections;
    };
    // The usual desktop limit, and a low one where the windows' own libraries meet it first.
    const Case cases[] = {{256, 400}, {1024, 1100}};
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        removeSessionLog();
        p.setProcessEnvironment(env);
        const rlim_t limit = c.limit;
        p.setChildProcessModifier([limit] {
            const struct rlimit lim { limit, limit };
            ::setrlimit(RLIMIT_NOFILE, &lim);
        });
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
        const QString path = autoValue(QStringLiteral("Request"));
        std::vector<int> leaked;
        int answered = 0;
        {
            testsupport::Watchdog guard(QStringLiteral("the leaky client"), 300000);
            for (int i = 0; i < c.connections; ++i) {
                const int fd = rawConnection(path);
                if (fd < 0) {
                    break;
                }
                leaked.push_back(fd);
                answered += rawAsk(fd, "9") == version ? 1 : 0;
            }
        }
        EXPECT_EQ(answered, c.connections);
        EXPECT_LT(openDescriptors(p.processId()), static_cast<int>(c.limit) * 3 / 4);
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("the one idle longest is closed")))
            << sessionLogText().toStdString();
        // The link is still there for a new client, and a run gets the descriptors it needs.
        const int fresh = rawConnection(path);
        ASSERT_GE(fresh, 0) << "the link's socket is gone";
        EXPECT_EQ(rawAsk(fresh, "9"), version);
        EXPECT_EQ(rawAsk(fresh, "3", 300000), QStringLiteral("0"));
        EXPECT_FALSE(sessionLogText().contains(QStringLiteral("Engine channels not opened")));
        ::close(fresh);
        p.terminate();
        EXPECT_TRUE(p.waitForFinished(120000)) << "SIGTERM did not end the session";
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Closing:")))
            << sessionLogText().toStdString();
        // Every connection the link closed is told, one by one or counted, also the ones of a
        // burst after which no such line came again: at most a connection limit's worth stay.
        EXPECT_GE(closingsTold(sessionLogText()), c.connections - static_cast<int>(c.limit) / 16)
            << sessionLogText().toStdString();
        for (const int fd : leaked) {
            ::close(fd);
        }
        p.setChildProcessModifier({});
    }
}

// Lowers the running program's descriptor limit to its open descriptors (once their count stands
// still) and spare more; 0, or errno. Two to spare are fewer than a run's channels take; the
// sanitizer's type check of a sanitized build takes a pipe of its own and reports a sound object
// as broken without one.
int lowerDescriptorLimit(QProcess& p, int spare) {
    int open = openDescriptors(p.processId());
    for (int before = -1; open != before && p.state() == QProcess::Running;) {
        before = open;
        p.waitForFinished(300);
        open = openDescriptors(p.processId());
    }
    const auto pid = static_cast<pid_t>(p.processId());
    struct rlimit lim {};
    if (p.state() != QProcess::Running || ::prlimit(pid, RLIMIT_NOFILE, nullptr, &lim) != 0) {
        return ESRCH;
    }
    lim.rlim_cur = static_cast<rlim_t>(open + spare);
    return ::prlimit(pid, RLIMIT_NOFILE, &lim, nullptr) == 0 ? 0 : errno;
}

// A run whose engine channels cannot be opened (the program's descriptors are used up: its
// real limit lowered while it runs) says why and ends; once descriptors are free again the next
// run goes through, and a real SIGTERM still ends the session in order.
TEST_F(AutoLinkProgram, ARunWithoutItsChannelsSaysSoAndTheProgramGoesOn) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    testsupport::Watchdog guard(QStringLiteral("a run without its channels"), 600000);
    // Nobody reads the program's pipes while the test waits on a raw socket: a program that
    // writes much to them would stop on a full pipe. A file takes all it writes.
    const QString output = home.path() + QStringLiteral("/output.txt");
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(output);
    p.setProcessEnvironment(env);
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    const int fd = rawConnection(autoValue(QStringLiteral("Request")));
    ASSERT_GE(fd, 0);
    struct rlimit old {};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(p.processId()), RLIMIT_NOFILE, nullptr, &old), 0);
    ASSERT_EQ(lowerDescriptorLimit(p, 2), 0);
    EXPECT_EQ(rawAsk(fd, "3", 300000), QStringLiteral("-1"));
    const QString said = QStringLiteral(
                             "The calculating engine was not started: its channels to the program "
                             "could not be opened due to '") +
                         QString::fromLocal8Bit(std::strerror(EMFILE)) + QStringLiteral("'.");
    EXPECT_TRUE(sessionLogText().contains(said)) << sessionLogText().toStdString();
    ASSERT_EQ(::prlimit(static_cast<pid_t>(p.processId()), RLIMIT_NOFILE, &old, nullptr), 0);
    EXPECT_EQ(rawAsk(fd, "3", 300000), QStringLiteral("0"));
    ::close(fd);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000)) << "SIGTERM did not end the session";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Closing:")))
        << sessionLogText().toStdString();
    EXPECT_FALSE(fileBytes(output).contains("runtime error")) << fileBytes(output).toStdString();
}

// The same from the Control Center's run buttons, on a real display: the message is drawn (the
// window libraries end a program that cannot start a drawing thread for want of a descriptor)
// and the program stays.
TEST_F(AutoLinkProgram, ARunButtonWithoutDescriptorsSaysSoAndTheProgramStays) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    testsupport::Watchdog guard(QStringLiteral("run buttons without descriptors"), 600000);
    PrivateDisplay display;
    const QString output = home.path() + QStringLiteral("/output.txt");
    ASSERT_NO_FATAL_FAILURE(showOn(display, output));
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QLocalSocket socket;
    ASSERT_TRUE(connectToLink(socket));
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    struct Button {
        const char* caption;
        int y;  // where the Control Center lays it out on the test's screen
    };
    const Button buttons[] = {{"Src Dat", 161}, {"FF Plot", 401}};
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.caption);
        const pid_t pid = static_cast<pid_t>(p.processId());
        struct rlimit old {};
        ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
        ASSERT_EQ(lowerDescriptorLimit(p, 2), 0);
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), center,
                         QStringLiteral("45"), QString::number(b.y), QStringLiteral("click"),
                         QStringLiteral("1")});
        QStringList boxes;
        QDeadlineTimer deadline(120000);
        while (boxes.isEmpty() && !deadline.hasExpired() && p.state() == QProcess::Running) {
            boxes = display.windowsOf(p.processId(), QStringLiteral("^Tarvo$"));
            p.waitForFinished(200);
        }
        ASSERT_EQ(p.state(), QProcess::Running) << fileBytes(output).toStdString();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Engine channels not opened")))
            << sessionLogText().toStdString();
        display.keyIn(boxes.first(), QStringLiteral("Return"));
        ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
        QDeadlineTimer gone(60000);
        while (!display.windowsOf(p.processId(), QStringLiteral("^Tarvo$")).isEmpty() &&
               !gone.hasExpired()) {
            p.waitForFinished(200);
        }
    }
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000)) << "SIGTERM did not end the session";
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Closing:")));
}

// The requests a client sent before it hung up are not run for nobody, and a connection's
// backlog holds up no other: the connections take turns.
TEST_F(AutoLinkProgram, ConnectionsTakeTurnsAndAHungUpOnesLinesAreDropped) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    p.setProcessEnvironment(env);
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    const QString path = autoValue(QStringLiteral("Request"));
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    // Each pair changes the plot type twice, so that every request computes its pattern.
    const auto pairs = [this](int n) {
        QByteArray lines;
        for (int i = 0; i < n; ++i) {
            lines += "6|E|" + QFile::encodeName(home.path()) + "/g.PF\n6|A|" +
                     QFile::encodeName(home.path()) + "/g.PF\n";
        }
        return lines;
    };
    const auto traceRequests = [this] {
        return static_cast<int>(sessionLogText().count(QStringLiteral("AutoQX request: 6|")));
    };
    {
        SCOPED_TRACE("a client that writes 40 requests and hangs up");
        const int gone = rawConnection(path);
        ASSERT_GE(gone, 0);
        const QByteArray lines = pairs(20);
        ASSERT_EQ(::send(gone, lines.constData(), static_cast<size_t>(lines.size()), MSG_NOSIGNAL),
                  lines.size());
        ::close(gone);
        const int other = rawConnection(path);
        ASSERT_GE(other, 0);
        EXPECT_EQ(rawAsk(other, "9"), version);
        QDeadlineTimer deadline(60000);
        while (!sessionLogText().contains(QStringLiteral("the client closed its connection: ")) &&
               !deadline.hasExpired()) {
            p.waitForFinished(100);
        }
        EXPECT_TRUE(
            sessionLogText().contains(QStringLiteral("the client closed its connection: ")));
        // At most the one that had begun when the hang-up was seen.
        EXPECT_LE(traceRequests(), 1);
        ::close(other);
    }
    {
        SCOPED_TRACE("a client with 40 requests waiting and another with one");
        const int before = traceRequests();
        const int busy = rawConnection(path);
        ASSERT_GE(busy, 0);
        const QByteArray lines = pairs(20);
        ASSERT_EQ(::send(busy, lines.constData(), static_cast<size_t>(lines.size()), MSG_NOSIGNAL),
                  lines.size());
        // Once the first of them runs, the other client asks.
        QDeadlineTimer deadline(120000);
        while (traceRequests() == before && !deadline.hasExpired()) {
            p.waitForFinished(100);
        }
        const int other = rawConnection(path);
        ASSERT_GE(other, 0);
        EXPECT_EQ(rawAsk(other, "9", 300000), version);
        EXPECT_LE(traceRequests() - before, 3) << "the other client waited for the backlog";
        ::close(other);
        ::close(busy);
    }
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
}

// A client that writes request after request and never reads a reply: the link takes its lines
// only as its requests run and runs them only while the client takes their replies, so the
// client waits in its own writes instead of the program's memory filling with its lines and
// replies. Another client is answered meanwhile, and the first one's replies come in order once
// it reads.
TEST_F(AutoLinkProgram, AClientThatNeverReadsWaitsInItsOwnWrites) {
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    const QString path = autoValue(QStringLiteral("Request"));
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    const int flood = rawConnection(path);
    ASSERT_GE(flood, 0);
    ASSERT_EQ(::fcntl(flood, F_SETFL, ::fcntl(flood, F_GETFL) | O_NONBLOCK), 0);
    const QByteArray lines = QByteArray("9\n").repeated(64 * 1024);
    constexpr qint64 kOffered = 16 << 20;
    // What the sockets' own buffers hold, with the few lines and replies the link keeps.
    constexpr qint64 kHeld = 4 << 20;
    qint64 sent = 0;
    // Until the link has taken far more than it may hold, or takes no more for a while.
    QElapsedTimer still;
    still.start();
    while (sent < kOffered && still.elapsed() < 5000 && p.state() == QProcess::Running) {
        pollfd out{flood, POLLOUT, 0};
        if (::poll(&out, 1, 200) <= 0) {
            continue;
        }
        const ssize_t n = ::send(flood, lines.constData(), static_cast<size_t>(lines.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            still.restart();
        }
    }
    EXPECT_LT(sent, kHeld) << "the link took every line of a client that reads no reply";
    const int other = rawConnection(path);
    ASSERT_GE(other, 0);
    EXPECT_EQ(rawAsk(other, "9"), version);
    ::close(other);
    if (sent < kHeld) {
        // The first replies, one per line, as the client at last reads.
        QByteArray replies;
        QDeadlineTimer deadline(120000);
        while (replies.count('\n') < 200 && !deadline.hasExpired()) {
            pollfd in{flood, POLLIN, 0};
            char buffer[4096];
            const ssize_t n = ::poll(&in, 1, 200) > 0 ? ::recv(flood, buffer, sizeof buffer, 0) : 0;
            if (n > 0) {
                replies.append(buffer, n);
            }
        }
        const QList<QByteArray> got = replies.split('\n').mid(0, 200);
        ASSERT_EQ(got.size(), 200);
        EXPECT_EQ(got.count(version.toUtf8()), 200);
    }
    ::close(flood);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
}

int hostileConnection(const QString& path);
bool sendSome(int fd, const QByteArray& bytes, qsizetype& offset);

// A client that sends ahead and takes its replies slowly but steadily is not taken for one that
// never reads: when the link is full, an idle connection is closed rather than it.
TEST_F(AutoLinkProgram, AClientThatReadsSlowlyKeepsItsConnectionWhenTheLinkIsFull) {
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    const QString path = autoValue(QStringLiteral("Request"));
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    const int steady = hostileConnection(path);
    ASSERT_GE(steady, 0);
    const QByteArray lines = QByteArray("9\n").repeated(1024);
    qsizetype offset = 0;
    qint64 taken = 0;
    bool open = true;
    // Sends what it can and takes a few replies, far fewer than the link answers meanwhile.
    const auto step = [&] {
        open = open && sendSome(steady, lines, offset);
        char buffer[1024];
        const ssize_t n = ::recv(steady, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            taken += std::count(buffer, buffer + n, '\n');
        }
        open = open && (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)));
        p.waitForFinished(100);
    };
    // Long enough for its replies to wait in the socket well past any grace.
    for (QElapsedTimer lagging; !lagging.isValid() || lagging.elapsed() < 5000;) {
        if (!lagging.isValid()) {
            lagging.start();
        }
        step();
    }
    ASSERT_TRUE(open);
    ASSERT_GT(taken, 0) << sessionLogText().right(3000).toStdString();
    // The link full of idle connections, and then a few more clients.
    QList<int> idle;
    for (int i = 0; i < AutoLinkServer::connectionLimit() + 3 && open; ++i) {
        const int fd = rawConnection(path);
        ASSERT_GE(fd, 0);
        idle << fd;
        EXPECT_EQ(rawAsk(fd, "9"), version);
        step();
    }
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_TRUE(open) << "the connection of a client that reads its replies was closed";
    int closed = 0;
    for (const int fd : idle) {
        char byte = 0;
        closed += ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_GT(closed, 0) << "the link was never full";
    ::close(steady);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
}

// A client that pipelines its requests and reads every reply keeps its connection when seventy
// that write requests and never read fill the link: those, whose replies lie untaken, are closed
// first, also before any of them has held its replies long enough to count as not reading.
TEST_F(AutoLinkProgram, APipeliningClientThatReadsKeepsItsConnectionAmongNeverReaders) {
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    const QString path = autoValue(QStringLiteral("Request"));
    const QByteArray lines = QByteArray("9\n").repeated(1000);
    const int reader = hostileConnection(path);
    ASSERT_GE(reader, 0);
    qsizetype offset = 0;
    qint64 taken = 0;
    bool open = true;
    const auto pipeline = [&] {
        open = open && sendSome(reader, lines, offset);
        char buffer[16384];
        ssize_t n = 0;
        while ((n = ::recv(reader, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            taken += std::count(buffer, buffer + n, '\n');
        }
        open = open && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    };
    for (QDeadlineTimer started(120000); taken < 100 && open && !started.hasExpired();) {
        pipeline();
        p.waitForFinished(20);
    }
    ASSERT_GE(taken, 100) << sessionLogText().right(3000).toStdString();
    struct Silent {
        int fd;
        qsizetype offset = 0;
    };
    std::vector<Silent> silent;
    const auto closeSilent = qScopeGuard([&silent] {
        for (const Silent& s : silent) {
            ::close(s.fd);
        }
    });
    for (int i = 0; i < 70 && open; ++i) {
        const int fd = hostileConnection(path);
        ASSERT_GE(fd, 0);
        silent.push_back({fd});
        sendSome(fd, lines, silent.back().offset);
        pipeline();
    }
    const qint64 before = taken;
    for (QElapsedTimer flooding; open && (!flooding.isValid() || flooding.elapsed() < 5000);) {
        if (!flooding.isValid()) {
            flooding.start();
        }
        for (Silent& s : silent) {
            sendSome(s.fd, lines, s.offset);
        }
        pipeline();
        p.waitForFinished(20);
    }
    EXPECT_TRUE(open) << "the connection of a client that reads every reply was closed after "
                      << taken << " replies\n"
                      << sessionLogText().right(3000).toStdString();
    EXPECT_GT(taken, before);
    ::close(reader);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
}

// A client that shuts its sending side after its requests, as command-line tools do at the end
// of their input, still gets every reply, and then the end of the connection; the end of its
// input ends a last request sent without its newline.
TEST_F(AutoLinkProgram, AClientThatShutsItsSendingSideGetsItsReplies) {
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    const QByteArray version =
        QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')).toUtf8();
    const QByteArray ten = ask(socket, QStringLiteral("10")).toUtf8();
    const struct {
        QByteArray sent;
        QByteArray replies;
    } cases[] = {
        {"9\n10\n", version + '\n' + ten + '\n'},
        {"9\n10", version + '\n' + ten + '\n'},
        {"9", version + '\n'},
        {"9\r\n10\r", version + '\n' + ten + '\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        const int fd = rawConnection(autoValue(QStringLiteral("Request")));
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, c.sent.constData(), static_cast<size_t>(c.sent.size()), MSG_NOSIGNAL),
                  c.sent.size());
        ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
        QByteArray replies;
        bool ended = false;
        QDeadlineTimer deadline(120000);
        while (!ended && !deadline.hasExpired()) {
            pollfd in{fd, POLLIN, 0};
            char buffer[256];
            if (::poll(&in, 1, 200) > 0) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                ended = n <= 0;
                replies.append(buffer, std::max<ssize_t>(n, 0));
            }
        }
        ::close(fd);
        EXPECT_TRUE(ended);
        EXPECT_EQ(replies, c.replies);
    }
    // Nothing was left unread, and the clients ended their input, they did not hang up.
    ASSERT_EQ(ask(socket, QStringLiteral("9")), QString::fromUtf8(version));
    const QString log = sessionLogText();
    EXPECT_FALSE(log.contains(QStringLiteral("was not read"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("no whole request"))) << log.toStdString();
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
}

// A connection of a hostile client in the test below: non-blocking, -1 when it cannot connect.
int hostileConnection(const QString& path) {
    const int fd = rawConnection(path);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
}

// Sends what it can of bytes from offset on; false when the link has closed the connection.
bool sendSome(int fd, const QByteArray& bytes, qsizetype& offset) {
    const ssize_t n =
        ::send(fd, bytes.constData() + offset, static_cast<size_t>(bytes.size() - offset),
               MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        offset = (offset + n) % bytes.size();
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Reads what fd holds until its peer has closed the connection (or a minute passes), counting the
// whole lines.
qint64 linesUntilClosed(int fd) {
    qint64 lines = 0;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, 200) <= 0) {
            continue;
        }
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            lines += std::count(buffer, buffer + n, '\n');
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return lines;
}

// The responses the log tells of: each written, repeated or counted as not written one by one.
qint64 responsesLogged(const QString& log) {
    static const QRegularExpression counted(
        QStringLiteral("AutoQX(?: request repeated|:) (\\d+) more (?:time|request)"));
    qint64 logged = log.count(QStringLiteral("\r\nAutoQX response: "));
    for (auto it = counted.globalMatch(log); it.hasNext();) {
        logged += it.next().captured(1).toLongLong();
    }
    return logged;
}

// The desktop session ends (SIGTERM) while hostile clients flood the link: one pipelines and
// reads, one never reads its replies, thirty send a burst and read only once the program has
// gone. From "Session end requested" on nothing is answered; the end writes LAST.QX and its EndPgm
// line; the replies it leaves unsent are logged, and with what the clients got they make up every
// response the log gives. The end's time is reported; only a generous bound is asserted.
TEST_F(AutoLinkProgram, TheSessionEndAmongHostileClientsAnswersNothingMoreAndTellsWhatItLeft) {
    testsupport::Watchdog guard(QStringLiteral("a session end among hostile clients"), 300000);
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    socket.abort();
    const QString path = autoValue(QStringLiteral("Request"));
    // Asks for the program folder, a longer reply, and never reads: once the link takes no more
    // of its requests, its replies wait in the program.
    const int silent = hostileConnection(path);
    ASSERT_GE(silent, 0);
    const QByteArray asks = QByteArray("8|1\n").repeated(2048);
    qsizetype offset = 0;
    bool heldBack = false;
    for (QDeadlineTimer deadline(120000); !heldBack && !deadline.hasExpired();) {
        ASSERT_TRUE(sendSome(silent, asks, offset));
        pollfd pf{silent, POLLOUT, 0};
        heldBack = ::poll(&pf, 1, 3000) == 0;
    }
    ASSERT_TRUE(heldBack);
    std::vector<int> lazy;
    for (int i = 0; i < 30; ++i) {
        lazy.push_back(hostileConnection(path));
        ASSERT_GE(lazy.back(), 0);
        qsizetype at = 0;
        ASSERT_TRUE(sendSome(lazy.back(), QByteArray("10\n").repeated(300), at));
    }
    const int flooding = hostileConnection(path);
    ASSERT_GE(flooding, 0);
    std::atomic<qint64> pipelined{0};
    std::thread pipeliner([&] {
        const QByteArray lines = QByteArray("9\n").repeated(1000);
        qsizetype at = 0;
        QByteArray got;
        for (;;) {
            pollfd pf{flooding, POLLIN | POLLOUT, 0};
            ::poll(&pf, 1, 100);
            char buffer[16384];
            const ssize_t n = ::recv(flooding, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                break;
            }
            if (n > 0) {
                pipelined += std::count(buffer, buffer + n, '\n');
            }
            if (!sendSome(flooding, lines, at)) {
                pipelined += linesUntilClosed(flooding);
                break;
            }
        }
    });
    while (pipelined < 2000 && p.state() == QProcess::Running) {
        p.waitForFinished(50);
    }
    const QString lastQx = antFolder + QStringLiteral("/LAST.QX");
    ASSERT_TRUE(QFile::remove(lastQx));

    QElapsedTimer ending;
    ending.start();
    p.terminate();
    qint64 closedAfter = -1;
    while (p.state() == QProcess::Running && ending.elapsed() < 60000) {
        p.waitForFinished(20);
        if (closedAfter < 0 && sessionLogText().contains(QStringLiteral("\r\nClosing:"))) {
            closedAfter = ending.elapsed();
        }
    }
    const qint64 endedAfter = ending.elapsed();
    pipeliner.join();
    qint64 received = 1 + pipelined + linesUntilClosed(silent);
    ::close(silent);
    ::close(flooding);
    for (const int fd : lazy) {
        received += linesUntilClosed(fd);
        ::close(fd);
    }
    std::cout << "[          ] SIGTERM among hostile clients: the log closed after " << closedAfter
              << " ms, the program ended after " << endedAfter << " ms\n";
    ASSERT_EQ(p.state(), QProcess::NotRunning);
    EXPECT_LT(endedAfter, 30000);

    const QString log = sessionLogText();
    const qsizetype endAt = log.indexOf(QStringLiteral("\r\nSession end requested\r\n"));
    ASSERT_GE(endAt, 0) << log.right(4000).toStdString();
    const QString after = log.mid(endAt);
    EXPECT_FALSE(after.contains(QStringLiteral("AutoQX response:"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("AutoQX request repeated"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("not written one by one"))) << after.toStdString();
    // The link stops as the end begins, before the exit's own steps.
    const qsizetype stopAt =
        after.indexOf(QStringLiteral("AutoQX link: the session ends, no request is answered any "
                                     "more (32 connection(s) closed)"));
    ASSERT_GE(stopAt, 0) << after.toStdString();
    EXPECT_LT(stopAt, after.indexOf(QStringLiteral("\r\nMM QU "))) << after.toStdString();
    EXPECT_TRUE(QFileInfo::exists(lastQx));
    EXPECT_TRUE(after.contains(QStringLiteral("\r\nEndPgm: Normal exit\r\nClosing:\r\n")))
        << after.toStdString();

    static const QRegularExpression unsentLine(QStringLiteral(
        "AutoQX link: the session ends, (\\d+) reply\\(ies\\) made are not sent \\(to requests "
        "the log tells of above, written with their response or counted\\)"));
    const QRegularExpressionMatch unsent = unsentLine.match(after);
    ASSERT_TRUE(unsent.hasMatch()) << after.toStdString();
    const qint64 logged = responsesLogged(log.left(endAt));
    EXPECT_GT(unsent.captured(1).toLongLong(), 0);
    EXPECT_EQ(unsent.captured(1).toLongLong(), logged - received)
        << logged << " responses logged, " << received << " received";
}

// A full link closes a connection whose client does not take its replies: those replies, given
// in the log as responses, never went, and the log's count of replies left unsent includes them.
TEST_F(AutoLinkProgram, RepliesOfAConnectionClosedForNotReadingAreCountedAsUnsent) {
    testsupport::Watchdog guard(QStringLiteral("a full link of clients that do not read"), 300000);
    // Room for 16 connections.
    p.setChildProcessModifier([] {
        const struct rlimit lim { 256, 256 };
        ::setrlimit(RLIMIT_NOFILE, &lim);
    });
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    socket.abort();
    const QString path = autoValue(QStringLiteral("Request"));
    const QByteArray asks = QByteArray("8|1\n").repeated(2048);
    std::vector<int> silent;
    // Each until the link takes no more of it: its replies wait in the program.
    for (int i = 0; i < 16; ++i) {
        silent.push_back(hostileConnection(path));
        ASSERT_GE(silent.back(), 0);
        qsizetype offset = 0;
        bool heldBack = false;
        for (QDeadlineTimer deadline(120000); !heldBack && !deadline.hasExpired();) {
            ASSERT_TRUE(sendSome(silent.back(), asks, offset));
            pollfd pf{silent.back(), POLLOUT, 0};
            heldBack = ::poll(&pf, 1, 3000) == 0;
        }
        ASSERT_TRUE(heldBack);
    }
    // A new client is let in: one that does not read makes room.
    const int newcomer = rawConnection(path);
    ASSERT_GE(newcomer, 0);
    ASSERT_FALSE(rawAsk(newcomer, "9").isEmpty()) << sessionLogText().right(3000).toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    qint64 received = 2;  // the open's reply and the newcomer's
    for (const int fd : silent) {
        received += linesUntilClosed(fd);
        ::close(fd);
    }
    ::close(newcomer);

    const QString log = sessionLogText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("one whose client does not take its replies is closed")))
        << log.right(3000).toStdString();
    const qsizetype endAt = log.indexOf(QStringLiteral("\r\nSession end requested\r\n"));
    ASSERT_GE(endAt, 0) << log.right(3000).toStdString();
    static const QRegularExpression unsentLine(QStringLiteral(
        "AutoQX link: the session ends, (\\d+) reply\\(ies\\) made are not sent \\(to requests "
        "the log tells of above, written with their response or counted\\)"));
    const QRegularExpressionMatch unsent = unsentLine.match(log, endAt);
    ASSERT_TRUE(unsent.hasMatch()) << log.mid(endAt).toStdString();
    EXPECT_EQ(unsent.captured(1).toLongLong(), responsesLogged(log.left(endAt)) - received);
}

// Reads what has come; false when the link has closed the connection.
bool readSome(int fd, qint64& replies) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            replies += std::count(buffer, buffer + n, '\n');
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}

// Every shape of hostile client at once, in three spans of seven seconds and more, on the real
// socket of the real program shown on a real screen: one connection that pipelines its requests
// and reads its replies, 70 that write requests and never read, 64 that write a byte a second, a
// leaky client that opens up to 10 000 connections and closes none, and one that connects and
// hangs up as fast as it can. Beside them a well-behaved client asks once a second and is
// answered within 2 s, the user's own FF Plot (a click on a real screen) takes less than three
// times what it takes alone (while the clients rest before each span), and a
// SIGTERM ends the session within 3 s (the program too, but for a sanitized build's own runtime
// end), with nothing answered once the session end began.
TEST_F(AutoLinkProgram, NoClientHoldsUpAnotherOrTheUser) {
    if (const QString missing = missingPrograms(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
        !missing.isEmpty() || !QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "Xvfb, xdotool, openbox or nec2c is missing";
    }
    constexpr int kLeaky = 10000;
#if defined(__SANITIZE_ADDRESS__)
    // Once its session has ended, a sanitized build takes its runtime's own end (the shadow of
    // every library's globals given back): seconds more on a busy machine, no part of the
    // program's end.
    constexpr qint64 kMostEndMs = 8000;
#else
    constexpr qint64 kMostEndMs = 3000;
#endif
    struct rlimit own {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < kLeaky + 1000) {
        GTEST_SKIP() << "the test's own descriptor limit is too low for the leaky client";
    }
    own.rlim_cur = own.rlim_max == RLIM_INFINITY ? kLeaky + 4000 : own.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    testsupport::Watchdog guard(QStringLiteral("hostile clients"), 600000);
    PrivateDisplay display;
    const QString output = home.path() + QStringLiteral("/output.txt");
    ASSERT_NO_FATAL_FAILURE(showOn(display, output));
    // The sanitizer's leak check scans the whole heap once the program has ended its session,
    // seconds in a sanitized build that has shown plots: no part of the end the desktop waits
    // for, and the other tests check for leaks.
    QProcessEnvironment shown = display.programEnvironment(env);
    shown.insert(QStringLiteral("ASAN_OPTIONS"),
                 shown.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(shown);
    // A usual desktop limit: the link holds its 64 connections.
    p.setChildProcessModifier([] {
        const struct rlimit lim { 4096, 4096 };
        ::setrlimit(RLIMIT_NOFILE, &lim);
    });
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    socket.abort();
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    const QString path = autoValue(QStringLiteral("Request"));
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    const QString plotDone = QStringLiteral("MM Done CR");

    // The user's FF Plot, each time with a run: the description is opened again first.
    const auto ffPlot = [&]() -> qint64 {
        const int control = rawConnection(path);
        const QString opened = control >= 0 ? rawAsk(control, "1|Link.QX", 120000) : QString();
        if (control >= 0) {
            ::close(control);
        }
        if (opened != QStringLiteral("0")) {
            ADD_FAILURE() << "the description was not opened again: " << opened.toStdString();
            return -1;
        }
        const qsizetype before = sessionLogText().count(plotDone);
        QElapsedTimer took;
        took.start();
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), center,
                         QStringLiteral("45"), QStringLiteral("401"), QStringLiteral("click"),
                         QStringLiteral("1")});
        QDeadlineTimer deadline(180000);
        while (sessionLogText().count(plotDone) == before && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForFinished(20);
        }
        return sessionLogText().count(plotDone) > before ? took.elapsed() : -1;
    };
    const auto median = [](QList<qint64> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    std::atomic<bool> stop{false};
    // The hostile clients rest while FF Plot is measured alone: between their spans, so that the
    // machine's load (other programs at work) is the same for both measures.
    std::atomic<bool> paused{true};
    constexpr int kHostile = 5;
    std::array<std::atomic<bool>, kHostile> resting{};
    // Waits while the clients are to rest; client's connections are closed first.
    const auto rest = [&](int client, const std::function<void()>& closeAll) {
        if (!paused) {
            return false;
        }
        closeAll();
        resting[static_cast<size_t>(client)] = true;
        while (paused && !stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        resting[static_cast<size_t>(client)] = false;
        return true;
    };
    const auto closeFds = [](std::vector<int>& fds) {
        for (int& fd : fds) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    };
    std::atomic<bool> measuring{true};
    std::vector<std::thread> clients;
    std::mutex timesLock;
    QList<qint64> wellTimes;
    // When each well-behaved request was sent, from the start of the clients.
    QList<qint64> wellSentAt;
    QElapsedTimer hostile;
    hostile.start();
    std::atomic<int> wellWrong{0};
    clients.emplace_back([&] {
        int fd = -1;
        while (!stop) {
            QElapsedTimer took;
            took.start();
            QString reply;
            while (reply.isEmpty() && !stop && took.elapsed() < 30000) {
                if (fd < 0) {
                    fd = rawConnection(path);
                }
                // A connection kept between requests may be closed as the one idle longest.
                reply = fd >= 0 ? rawAsk(fd, "9", 30000) : QString();
                if (reply.isEmpty() && fd >= 0) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (measuring) {
                const std::lock_guard lock(timesLock);
                wellTimes << took.elapsed();
                wellSentAt << hostile.elapsed() - took.elapsed();
                wellWrong += reply == version ? 0 : 1;
            }
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::max<qint64>(0, 1000 - took.elapsed())));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
    std::atomic<qint64> pipelined{0};
    clients.emplace_back([&] {
        const QByteArray lines = QByteArray("9\n").repeated(1000);
        int fd = -1;
        qsizetype offset = 0;
        qint64 replies = 0;
        while (!stop) {
            if (rest(0, [&] {
                    if (fd >= 0) {
                        ::close(fd);
                        fd = -1;
                        offset = 0;
                    }
                })) {
                continue;
            }
            if (fd < 0 && (fd = hostileConnection(path)) < 0) {
                continue;
            }
            pollfd pf{fd, POLLIN | POLLOUT, 0};
            ::poll(&pf, 1, 100);
            if (!readSome(fd, replies) || !sendSome(fd, lines, offset)) {
                ::close(fd);
                fd = -1;
                offset = 0;
            }
            pipelined = replies;
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
    std::atomic<int> neverReadClosed{0};
    clients.emplace_back([&] {
        const QByteArray lines = QByteArray("9\n").repeated(4096);
        std::vector<int> fds(70, -1);
        std::vector<qsizetype> offsets(fds.size(), 0);
        while (!stop) {
            if (rest(1, [&] {
                    closeFds(fds);
                    std::fill(offsets.begin(), offsets.end(), 0);
                })) {
                continue;
            }
            std::vector<pollfd> pfs;
            for (int& fd : fds) {
                if (fd < 0) {
                    fd = hostileConnection(path);
                }
                pfs.push_back(pollfd{fd, POLLOUT, 0});
            }
            ::poll(pfs.data(), pfs.size(), 100);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] >= 0 && (pfs[i].revents & (POLLOUT | POLLERR | POLLHUP)) != 0 &&
                    !sendSome(fds[i], lines, offsets[i])) {
                    ::close(fds[i]);
                    fds[i] = -1;
                    offsets[i] = 0;
                    ++neverReadClosed;
                }
            }
        }
        closeFds(fds);
    });
    clients.emplace_back([&] {
        std::vector<int> fds(64, -1);
        qint64 replies = 0;
        for (int second = 0; !stop; ++second) {
            if (rest(2, [&] { closeFds(fds); })) {
                continue;
            }
            for (int& fd : fds) {
                if (fd < 0) {
                    fd = hostileConnection(path);
                }
                // One byte of the request "9" at a time.
                const QByteArray one = second % 2 == 0 ? QByteArray("9") : QByteArray("\n");
                qsizetype offset = 0;
                if (fd >= 0 && (!readSome(fd, replies) || !sendSome(fd, one, offset))) {
                    ::close(fd);
                    fd = -1;
                }
            }
            for (int tenth = 0; tenth < 10 && !stop; ++tenth) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        closeFds(fds);
    });
    // Connects, asks and goes on to the next connection without reading or closing any.
    std::vector<int> leaked;
    std::atomic<int> leakedSoFar{0};
    clients.emplace_back([&] {
        while (!stop && static_cast<int>(leaked.size()) < kLeaky) {
            // Its connections stay: the link holds only the newest, each idle.
            if (rest(3, [] {})) {
                continue;
            }
            const int fd = rawConnection(path);
            if (fd < 0) {
                break;
            }
            ::send(fd, "9\n", 2, MSG_NOSIGNAL);
            leaked.push_back(fd);
            ++leakedSoFar;
        }
        // Done: it rests from here on.
        resting[3] = true;
    });
    std::atomic<int> hungUp{0};
    clients.emplace_back([&] {
        while (!stop) {
            if (rest(4, [] {})) {
                continue;
            }
            const int fd = rawConnection(path);
            if (fd >= 0) {
                ::send(fd, "9\n", 2, MSG_NOSIGNAL);
                ::close(fd);
                ++hungUp;
            }
        }
    });

    // The user's FF Plot three times alone, each followed by seven seconds of the clients at work
    // with FF Plot three and a half seconds into them, then the session end.
    const auto runFor = [&](qint64 ms) {
        for (QElapsedTimer span; !span.isValid() || span.elapsed() < ms;) {
            if (!span.isValid()) {
                span.start();
            }
            if (p.state() != QProcess::Running) {
                return;
            }
            p.waitForFinished(100);
        }
    };
    QList<qint64> alone;
    QList<qint64> during;
    QList<qint64> plotsAt;
    for (int round = 0; round < 3 && p.state() == QProcess::Running; ++round) {
        paused = true;
        for (QDeadlineTimer quiet(60000);
             !std::all_of(resting.begin(), resting.end(), [](const auto& r) { return r.load(); }) &&
             !quiet.hasExpired();) {
            p.waitForFinished(20);
        }
        // What the clients sent before they rested is answered, or dropped with their
        // connections, before this one's request.
        if (const int probe = rawConnection(path); probe >= 0) {
            rawAsk(probe, "9", 60000);
            ::close(probe);
        }
        plotsAt << hostile.elapsed();
        alone << ffPlot();
        paused = false;
        runFor(3500);
        plotsAt << hostile.elapsed();
        during << ffPlot();
        runFor(3500);
    }
    // Until the leaky client holds its connections (the link takes new ones only at its turns).
    while (leakedSoFar < kLeaky && hostile.elapsed() < 180000 && p.state() == QProcess::Running) {
        p.waitForFinished(100);
    }
    ASSERT_EQ(p.state(), QProcess::Running) << fileBytes(output).toStdString();
    // What the clients measure from here on is the session's end, not the link's turns.
    measuring = false;
    QElapsedTimer ending;
    ending.start();
    p.terminate();
    // The session's end in order: the link stopped, LAST.QX written, the log closed.
    qint64 closedAfter = -1;
    while (p.state() == QProcess::Running && ending.elapsed() < kMostEndMs) {
        p.waitForFinished(20);
        if (closedAfter < 0 && sessionLogText().contains(QStringLiteral("Closing:"))) {
            closedAfter = ending.elapsed();
        }
    }
    const qint64 endedAfter = ending.elapsed();
    const bool ended = p.state() == QProcess::NotRunning;
    stop = true;
    if (!ended) {
        p.waitForFinished(120000);
    }
    if (closedAfter < 0 && sessionLogText().contains(QStringLiteral("Closing:"))) {
        closedAfter = endedAfter;
    }
    for (std::thread& t : clients) {
        t.join();
    }
    for (const int fd : leaked) {
        ::close(fd);
    }

    ASSERT_EQ(during.size(), 3) << fileBytes(output).toStdString();
    ASSERT_FALSE(wellTimes.isEmpty());
    const auto slowestAt = std::max_element(wellTimes.begin(), wellTimes.end());
    const qint64 slowest = *slowestAt;
    const qint64 slowestSent = wellSentAt.at(slowestAt - wellTimes.begin());
    QStringList plots;
    for (const qint64 at : plotsAt) {
        plots << QString::number(at);
    }
#if defined(__SANITIZE_ADDRESS__)
    const char* const build = "sanitized";
#elif defined(NDEBUG)
    const char* const build = "Release";
#else
    const char* const build = "Debug";
#endif
    std::cout << "[          ] " << build << " build; well-behaved replies " << wellTimes.size()
              << ", slowest " << slowest << " ms, sent at " << slowestSent
              << " ms (FF Plots began at " << plots.join(QStringLiteral(", ")).toStdString()
              << " ms); FF Plot alone " << alone[0] << "/" << alone[1] << "/" << alone[2]
              << " ms, among the clients " << during[0] << "/" << during[1] << "/" << during[2]
              << " ms; pipelined replies " << pipelined << ", never-reading "
              << "connections closed " << neverReadClosed << ", leaky connections " << leaked.size()
              << ", hung up " << hungUp << "; SIGTERM: log closed after " << closedAfter
              << " ms, the program ended after " << endedAfter << " ms\n";
    EXPECT_GE(wellTimes.size(), 18);
    EXPECT_LT(slowest, 2000);
    EXPECT_EQ(wellWrong, 0);
    // Each time as the middle of three, which a busy machine's single spike does not move; the
    // times alone taken between the clients' spans, under the machine's load of the moment.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(alone[i], 0) << "FF Plot did not finish alone";
        EXPECT_GT(during[i], 0) << "FF Plot did not finish among the clients";
    }
    EXPECT_LT(median(during), 3 * median(alone));
    EXPECT_GE(closedAfter, 0);
    EXPECT_LT(closedAfter, 3000);
    EXPECT_TRUE(ended) << "SIGTERM took " << endedAfter << " ms";
    // Every shape was at work, and each got answers of its own.
    EXPECT_GT(pipelined, 0);
    EXPECT_GT(neverReadClosed, 0);
    EXPECT_EQ(leaked.size(), static_cast<size_t>(kLeaky));
    EXPECT_GT(hungUp, 0);
    const QString log = sessionLogText();
    const qsizetype endAt = log.indexOf(QStringLiteral("Session end requested"));
    ASSERT_GE(endAt, 0) << log.right(4000).toStdString();
    EXPECT_FALSE(log.mid(endAt).contains(QStringLiteral("AutoQX response:")))
        << log.mid(endAt).left(4000).toStdString();
    // Nor counted as a repeat: the counts of before are written as the link stops (when it sees
    // the end, or as the exit takes it down).
    const qsizetype stopAt = log.indexOf(QStringLiteral("no request is answered any more"), endAt);
    ASSERT_GE(stopAt, 0) << log.mid(endAt).left(4000).toStdString();
    EXPECT_FALSE(log.mid(stopAt).contains(QStringLiteral("AutoQX request repeated")))
        << log.mid(stopAt).left(4000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Closing:")));
    EXPECT_LT(log.size(), 1 << 20) << "the session log grew to " << log.size() << " characters";
}

// File > Exit chosen on a real screen while a client asks again and again on a real connection:
// every reply the client got stands in the log before the exit began (its request, or the count
// of its repeats), nothing is answered after that, and the program itself closes the connection
// as the exit takes the link down, soon after the user chose it.
TEST_F(AutoLinkProgram, NothingIsAnsweredOnceTheExitBegins) {
    if (const QString missing = missingPrograms(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kMostCloseMs = 8000;
#else
    constexpr qint64 kMostCloseMs = 3000;
#endif
    testsupport::Watchdog guard(QStringLiteral("the exit among requests"), 300000);
    PrivateDisplay display;
    ASSERT_NO_FATAL_FAILURE(showOn(display, home.path() + QStringLiteral("/output.txt")));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    socket.abort();
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    const int fd = rawConnection(autoValue(QStringLiteral("Request")));
    ASSERT_GE(fd, 0);
    const QString version = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> replies{0};
    std::atomic<qint64> wrong{0};
    std::atomic<qint64> closedAt{-1};
    std::thread client([&] {
        // A reply missing for a minute is a link that neither answers nor closes.
        for (QString reply; !(reply = rawAsk(fd, "9", 60000)).isEmpty();) {
            (reply == version ? replies : wrong) += 1;
        }
        closedAt = clock.elapsed();
    });
    while (replies < 200 && closedAt < 0 && clock.elapsed() < 120000) {
        p.waitForFinished(50);
    }
    const QStringList shown = display.windowsOf(p.processId());
    display.keyIn(center, QStringLiteral("alt+f"));
    for (QDeadlineTimer menu(60000);
         display.windowsOf(p.processId()).size() <= shown.size() && !menu.hasExpired();) {
        p.waitForFinished(100);
    }
    // Taken before the key goes: the program may act on it before xdotool returns.
    const qint64 chosenAt = clock.elapsed();
    display.keyToFocus(QStringLiteral("x"));
    const bool ended = p.waitForFinished(120000);
    client.join();
    ::close(fd);
    ASSERT_TRUE(ended);
    std::cout << "[          ] " << replies << " replies; the connection closed "
              << closedAt - chosenAt << " ms after Exit was chosen\n";

    const QString log = sessionLogText();
    const qsizetype exitAt = log.indexOf(QStringLiteral("\r\nMM QU "));
    ASSERT_GE(exitAt, 0) << log.right(4000).toStdString();
    EXPECT_FALSE(log.mid(exitAt).contains(QStringLiteral("AutoQX request")))
        << log.mid(exitAt).left(4000).toStdString();
    // With the line end of the last line before it.
    const QString before = log.left(exitAt + 2);
    qint64 logged = before.count(QStringLiteral("AutoQX request: 9\r\n"));
    static const QRegularExpression counted(
        QStringLiteral("AutoQX request repeated (\\d+) more time\\(s\\) in \\d+ s, each with the "
                       "same reply: \\d{9} \\(request: 9\\)\r\n"));
    for (auto it = counted.globalMatch(before); it.hasNext();) {
        logged += it.next().captured(1).toLongLong();
    }
    EXPECT_GT(replies, 200);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(logged, replies) << log.right(4000).toStdString();
    EXPECT_TRUE(log.mid(exitAt).contains(
        QStringLiteral("AutoQX link: the program ends, no request is answered any more (1 "
                       "connection(s) closed)")))
        << log.mid(exitAt).left(4000).toStdString();
    EXPECT_GE(closedAt, chosenAt);
    EXPECT_LT(closedAt - chosenAt, kMostCloseMs);
    EXPECT_TRUE(log.contains(QStringLiteral("EndPgm: Normal exit")));
}

// The user cancels a client's run as he cancels his own: Escape, and Yes to the question whether
// to stop it (the question waits for him); the progress window's close box; its Cancel button.
// The client is answered that the user cancelled, not that the engine failed.
TEST_F(AutoLinkProgram, TheUserCancelsARequestsRunAndTheClientIsToldSo) {
    if (const QString missing =
            missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                             QStringLiteral("openbox"), QStringLiteral("nec2c")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the user's cancel of a request's run"), 900000);
    PrivateDisplay display;
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startOnScreenWithLongOpened(display, socket));
    const auto windowCalled = [&](const QString& name) { return windowOn(display, name); };
    struct Way {
        const char* name;
        std::function<void(const QString& progress)> cancel;
    };
    const Way ways[] = {
        {"Escape, and Yes to the question",
         [&](const QString& progress) {
             display.keyIn(progress, QStringLiteral("Escape"));
             const QString question = windowCalled(QStringLiteral("^Cancel"));
             ASSERT_FALSE(question.isEmpty()) << sessionLogText().right(3000).toStdString();
             display.keyIn(question, QStringLiteral("y"));
         }},
        {"the close box",
         [&](const QString& progress) { display.keyIn(progress, QStringLiteral("alt+F4")); }},
        {"the Cancel button",
         [&](const QString& progress) {
             // At the window's lower right corner.
             const QRect inside = display.placeOf(progress);
             ASSERT_FALSE(inside.isEmpty());
             display.activate(progress);
             display.xdotool({QStringLiteral("mousemove"), QString::number(inside.right() - 42),
                              QString::number(inside.bottom() - 22), QStringLiteral("click"),
                              QStringLiteral("1")});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        socket.write("3\n");
        socket.flush();
        const QString progress = windowCalled(QStringLiteral("^Running"));
        ASSERT_FALSE(progress.isEmpty()) << sessionLogText().right(3000).toStdString();
        way.cancel(progress);
        if (HasFatalFailure()) {
            return;
        }
        QDeadlineTimer deadline(120000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
        }
        EXPECT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QStringLiteral("9995"))
            << sessionLogText().right(3000).toStdString();
        EXPECT_FALSE(
            sessionLogText().contains(QStringLiteral("not waited for (automation "
                                                     "request), answered 7: Cancel")))
            << sessionLogText().right(3000).toStdString();
    }
    EXPECT_EQ(sessionLogText().count(QStringLiteral("Calculations cancelled")), 3)
        << sessionLogText().right(3000).toStdString();
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// The Control Center closed on a real screen while a client's run is in the engine, the client
// asking for one run after another: the exit is not lost beneath the run, whether it comes
// through the close box or File > Exit (the request's progress window keeps the user's other
// input from the Control Center, not its menus). The caption says the exit waits; the program
// ends soon after that run, and no request sent after the Exit is carried out.
TEST_F(AutoLinkProgram, ClosingTheControlCenterInARequestsRunEndsTheProgramAfterIt) {
    if (const QString missing =
            missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                             QStringLiteral("openbox"), QStringLiteral("nec2c")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kMostEndMs = 20000;
#else
    constexpr qint64 kMostEndMs = 5000;
#endif
    testsupport::Watchdog guard(QStringLiteral("the exit during a run"), 900000);
    saveLongDescription();
    const auto solverAtWork = [this] {
        for (int pid : testsupport::processesWorkingIn(home.path())) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "nec2c") {
                return true;
            }
        }
        return false;
    };
    PrivateDisplay display;
    ASSERT_NO_FATAL_FAILURE(showOn(display, home.path() + QStringLiteral("/output.txt")));
    struct Way {
        const char* name;
        std::function<void(const QString& center)> choose;
    };
    const Way ways[] = {
        {"the close box",
         [&](const QString& center) { display.keyIn(center, QStringLiteral("alt+F4")); }},
        {"File > Exit",
         [&](const QString& center) {
             // The menu opens over the run; its item is chosen once it is on the screen.
             const qsizetype before = display.windowsOf(p.processId()).size();
             display.keyIn(center, QStringLiteral("alt+f"));
             for (QDeadlineTimer open(30000);
                  display.windowsOf(p.processId()).size() <= before && !open.hasExpired();) {
                 p.waitForFinished(50);
             }
             display.keyToFocus(QStringLiteral("x"));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        removeSessionLog();
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startConnected(socket));
        ASSERT_EQ(ask(socket, QStringLiteral("1|Long.QX")), QStringLiteral("0"));
        socket.abort();
        const QString center = controlCenterOn(display);
        ASSERT_FALSE(center.isEmpty());
        const int fd = rawConnection(autoValue(QStringLiteral("Request")));
        ASSERT_GE(fd, 0);
        struct Asked {
            qint64 sentAt;
            QString reply;
        };
        std::mutex lock;
        std::vector<Asked> asked;
        QElapsedTimer clock;
        clock.start();
        std::thread client([&] {
            for (;;) {
                const qint64 sentAt = clock.elapsed();
                const QString reply = rawAsk(fd, "3", 300000);
                const std::lock_guard held(lock);
                asked.push_back({sentAt, reply});
                if (reply.isEmpty()) {
                    return;
                }
            }
        });
        for (QDeadlineTimer started(120000); !solverAtWork() && !started.hasExpired();) {
            p.waitForFinished(50);
        }
        const bool solverStarted = solverAtWork();
        const qint64 chosenAt = clock.elapsed();
        // The user ends while the run is in the engine.
        way.choose(center);
        const bool inRun = solverAtWork();
        // Read while the run goes on: the caption tells that the exit waits.
        QString caption;
        for (QDeadlineTimer told(30000); !caption.endsWith(QString::fromUtf8(kExitWaitsCaption)) &&
                                         solverAtWork() && !told.hasExpired();) {
            caption = display.xdotool({QStringLiteral("getwindowname"), center}).trimmed();
            p.waitForFinished(50);
        }
        // Another client is answered while the exit waits: busy for a request that would begin
        // a command, as usual for one that acts on nothing.
        QString versionMeanwhile;
        QString runMeanwhile;
        if (const int other = rawConnection(autoValue(QStringLiteral("Request"))); other >= 0) {
            versionMeanwhile = rawAsk(other, "9", 30000);
            runMeanwhile = rawAsk(other, "3", 30000);
            ::close(other);
        }
        const bool askedInRun = solverAtWork();
        while (solverAtWork() && p.state() == QProcess::Running) {
            p.waitForFinished(50);
        }
        const qint64 runEndedAt = clock.elapsed();
        const bool ended = p.waitForFinished(kMostEndMs);
        const qint64 endedAfter = clock.elapsed() - runEndedAt;
        if (!ended) {
            // Ends the client too: its connection goes with the program.
            p.kill();
            p.waitForFinished(30000);
        }
        client.join();
        ::close(fd);
        ASSERT_TRUE(solverStarted) << sessionLogText().right(4000).toStdString();
        ASSERT_TRUE(inRun) << "the run ended before the Exit came; make it longer";
        // Unanswered, the other client waits until the run has ended.
        EXPECT_EQ(versionMeanwhile,
                  QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')));
        EXPECT_EQ(runMeanwhile, QLatin1String(kAutoReplyBusy));
        ASSERT_TRUE(askedInRun || versionMeanwhile.isEmpty())
            << "the run ended before the other client asked; make it longer";
        const QString log = sessionLogText();
        EXPECT_TRUE(caption.endsWith(QString::fromUtf8(kExitWaitsCaption)))
            << "the caption during the run: " << caption.toStdString();
        EXPECT_TRUE(ended) << "the program still ran " << kMostEndMs
                           << " ms after the run the Exit came in\n"
                           << log.right(4000).toStdString();
        std::cout << "[          ] " << way.name << ": the run took " << runEndedAt - chosenAt
                  << " ms more after Exit was chosen; the program ended " << endedAfter
                  << " ms after it\n";
        // A request sent after the Exit is not carried out: its connection closes, or it is told
        // that the program is busy.
        int carriedOut = 0;
        QString first;
        for (const Asked& a : asked) {
            if (a.sentAt > chosenAt && !a.reply.isEmpty() && a.reply != QStringLiteral("9996")) {
                if (carriedOut++ == 0) {
                    first = QStringLiteral("%1 ms after the Exit: %2")
                                .arg(a.sentAt - chosenAt)
                                .arg(a.reply);
                }
            }
        }
        EXPECT_EQ(carriedOut, 0) << "the first answered " << first.toStdString();
        const qsizetype exitAt = log.indexOf(QStringLiteral("\r\nMM QU "));
        ASSERT_GE(exitAt, 0) << log.right(4000).toStdString();
        EXPECT_FALSE(log.mid(exitAt).contains(QStringLiteral("AutoQX request")))
            << log.mid(exitAt).left(4000).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("EndPgm: Normal exit")));
    }
}

// The Control Center on a real screen while a client's request runs the engine: the progress
// window comes up without taking the keyboard from the Control Center the user works in, and a
// click on the Control Center leaves it above, its Cancel in sight.
TEST_F(AutoLinkProgram, ARequestsProgressWindowStaysOverTheControlCenter) {
    if (const QString missing = missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                                 QStringLiteral("openbox"), QStringLiteral("xprop"),
                                                 QStringLiteral("nec2c")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the progress window over the Control Center"),
                                600000);
    PrivateDisplay display;
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startOnScreenWithLongOpened(display, socket));
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    display.activate(center);
    for (QDeadlineTimer focused(30000);
         display.focusedWindow() != center && !focused.hasExpired();) {
        p.waitForFinished(50);
    }
    ASSERT_EQ(display.focusedWindow(), center);
    socket.write("3\n");
    socket.flush();
    QString progress;
    for (QDeadlineTimer up(60000); progress.isEmpty() && !up.hasExpired();) {
        if (const QStringList ids = display.windowsOf(p.processId(), QStringLiteral("^Running"));
            !ids.isEmpty() && display.isFramed(ids.first())) {
            progress = ids.first().trimmed();
        }
        p.waitForFinished(50);
    }
    ASSERT_FALSE(progress.isEmpty()) << sessionLogText().right(3000).toStdString();
    EXPECT_EQ(display.focusedWindow(), center);
    // The user clicks the Control Center.
    display.activate(center);
    for (QDeadlineTimer active(30000);
         display.xdotool({QStringLiteral("getactivewindow")}).trimmed() != center &&
         !active.hasExpired();) {
        p.waitForFinished(50);
    }
    const QList<qulonglong> order = display.stacking();
    const qsizetype centerAt = order.indexOf(center.toULongLong());
    const qsizetype progressAt = order.indexOf(progress.toULongLong());
    ASSERT_GE(centerAt, 0);
    ASSERT_GE(progressAt, 0);
    EXPECT_GT(progressAt, centerAt) << "the Control Center was raised over the run's window";
    display.keyIn(progress, QStringLiteral("alt+F4"));
    QDeadlineTimer answered(120000);
    while (!socket.canReadLine() && !answered.hasExpired()) {
        socket.waitForReadyRead(200);
    }
    EXPECT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QLatin1String(kAutoReplyCancelled));
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// The user's own menu item chosen while a client's run goes on is refused with a notice the log
// gives as his, not as a request's; a menu he opens between a client's runs comes first: the run
// the client asks for meanwhile is answered busy, and the item he then chooses is carried out.
TEST_F(AutoLinkProgram, TheUsersMenuComesBeforeAClientsRuns) {
    if (const QString missing =
            missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                             QStringLiteral("openbox"), QStringLiteral("nec2c")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the user's menu among a client's runs"), 600000);
    PrivateDisplay display;
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startOnScreenWithLongOpened(display, socket));
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    const auto windowCalled = [&](const QString& name) { return windowOn(display, name); };
    // Utilities > Show Folders, with the menu opened first.
    const auto openMenu = [&] {
        const qsizetype before = display.windowsOf(p.processId()).size();
        display.keyIn(center, QStringLiteral("alt+u"));
        for (QDeadlineTimer open(30000);
             display.windowsOf(p.processId()).size() <= before && !open.hasExpired();) {
            p.waitForFinished(50);
        }
    };
    const QString infoTitle = QStringLiteral("^Folders");

    // During a client's run: refused, and told as the user's own.
    socket.write("3\n");
    socket.flush();
    ASSERT_FALSE(windowCalled(QStringLiteral("^Running")).isEmpty())
        << sessionLogText().right(3000).toStdString();
    openMenu();
    display.keyToFocus(QStringLiteral("f"));
    const QString busy = windowCalled(QStringLiteral("^Busy"));
    EXPECT_FALSE(busy.isEmpty()) << sessionLogText().right(3000).toStdString();
    QDeadlineTimer ran(300000);
    while (!socket.canReadLine() && !ran.hasExpired()) {
        socket.waitForReadyRead(200);
    }
    EXPECT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QStringLiteral("0"));
    const QString log = sessionLogText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Message not waited for (the user's own, a request "
                                    "runs), answered 1: Busy")))
        << log.right(3000).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("(automation request), answered 1: Busy")))
        << log.right(3000).toStdString();
    // His answer to what he chose: the box has the keyboard, and his Return closes it where it
    // pressed the Control Center's focused button.
    if (!busy.isEmpty()) {
        for (QDeadlineTimer focused(20000);
             display.focusedWindow() != busy && !focused.hasExpired();) {
            p.waitForFinished(100);
        }
        EXPECT_EQ(display.focusedWindow(), busy) << "the keyboard stayed behind the box";
        display.keyToFocus(QStringLiteral("Return"));
        for (QDeadlineTimer closed(20000);
             display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy) &&
             !closed.hasExpired();) {
            p.waitForFinished(200);
        }
        EXPECT_FALSE(display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy))
            << "Return did not reach the box";
    }

    // The menu opened between runs: the client's next run waits for the user's choice.
    openMenu();
    EXPECT_EQ(ask(socket, QStringLiteral("3")), QLatin1String(kAutoReplyBusy));
    const qsizetype refusedBefore =
        sessionLogText().count(QStringLiteral("Menu item not carried out"));
    display.keyToFocus(QStringLiteral("f"));
    EXPECT_FALSE(windowCalled(infoTitle).isEmpty()) << sessionLogText().right(3000).toStdString();
    EXPECT_EQ(sessionLogText().count(QStringLiteral("Menu item not carried out")), refusedBefore)
        << sessionLogText().right(3000).toStdString();
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// The Busy box of the user's own item refused for a client's run keeps the keyboard while that
// run goes on, whatever he does on the Control Center behind it, which takes none of his input
// meanwhile but its menus: after a click on it, or one of its menus closed by Escape, Return and
// Escape went to the Control Center and the box stayed.
TEST_F(AutoLinkProgram, TheUsersBusyBoxKeepsTheKeyboardWhileTheClientsRunGoesOn) {
    if (const QString missing =
            missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                             QStringLiteral("openbox"), QStringLiteral("nec2c")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the user's Busy box in a client's run"), 600000);
    PrivateDisplay display;
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startOnScreenWithLongOpened(display, socket));
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    ASSERT_TRUE(display.placeOf(center).isValid());
    const auto windowCount = [&] { return display.windowsOf(p.processId()).size(); };

    socket.write("3\n");
    socket.flush();
    ASSERT_FALSE(windowOn(display, QStringLiteral("^Running")).isEmpty())
        << sessionLogText().right(3000).toStdString();
    // Utilities > Show Folders, refused for the run.
    const qsizetype before = windowCount();
    display.keyIn(center, QStringLiteral("alt+u"));
    for (QDeadlineTimer open(30000); windowCount() <= before && !open.hasExpired();) {
        p.waitForFinished(50);
    }
    display.keyToFocus(QStringLiteral("f"));
    const QString busy = windowOn(display, QStringLiteral("^Busy")).trimmed();
    ASSERT_FALSE(busy.isEmpty()) << sessionLogText().right(3000).toStdString();
    const auto boxHasTheKeyboard = [&] {
        for (QDeadlineTimer focused(20000);
             display.focusedWindow() != busy && !focused.hasExpired();) {
            p.waitForFinished(100);
        }
        return display.focusedWindow() == busy;
    };
    ASSERT_TRUE(boxHasTheKeyboard());

    for (const Gesture& g : gesturesBehindABox(display, center)) {
        SCOPED_TRACE(g.name);
        ASSERT_NO_FATAL_FAILURE(g.act());
        socket.waitForReadyRead(0);
        ASSERT_FALSE(socket.canReadLine()) << "the run ended before the gesture was tried";
        EXPECT_TRUE(boxHasTheKeyboard()) << "the keyboard stayed behind the box";
    }
    display.keyToFocus(QStringLiteral("Return"));
    for (QDeadlineTimer gone(20000);
         display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy) &&
         !gone.hasExpired();) {
        p.waitForFinished(200);
    }
    EXPECT_FALSE(display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy))
        << "Return did not reach the box";
    QDeadlineTimer ran(300000);
    while (!socket.canReadLine() && !ran.hasExpired()) {
        socket.waitForReadyRead(200);
    }
    EXPECT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QStringLiteral("0"));
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// The plot a client's run opens by itself when it ends, while the user's Busy box is up, stands
// behind the box, which keeps the keyboard: the window manager stacked the plot on top, and the
// box's text went under it.
TEST_F(AutoLinkProgram, AClientsPlotComesUpBehindTheUsersBusyBox) {
    if (const QString missing = missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                                 QStringLiteral("openbox"), QStringLiteral("nec2c"),
                                                 QStringLiteral("xprop")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("a client's plot behind the user's Busy box"),
                                600000);
    PrivateDisplay display;
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startOnScreenWithLongOpened(display, socket));
    const QString center = controlCenterOn(display);
    ASSERT_FALSE(center.isEmpty());
    socket.write("3\n");
    socket.flush();
    ASSERT_FALSE(windowOn(display, QStringLiteral("^Running")).isEmpty())
        << sessionLogText().right(3000).toStdString();
    // Utilities > Show Folders, refused for the run.
    const qsizetype before = display.windowsOf(p.processId()).size();
    display.keyIn(center, QStringLiteral("alt+u"));
    for (QDeadlineTimer open(30000);
         display.windowsOf(p.processId()).size() <= before && !open.hasExpired();) {
        p.waitForFinished(50);
    }
    display.keyToFocus(QStringLiteral("f"));
    const QString busy = windowOn(display, QStringLiteral("^Busy")).trimmed();
    ASSERT_FALSE(busy.isEmpty()) << sessionLogText().right(3000).toStdString();
    QDeadlineTimer ran(300000);
    while (!socket.canReadLine() && !ran.hasExpired()) {
        socket.waitForReadyRead(200);
    }
    ASSERT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QStringLiteral("0"));
    const QString plot = windowOn(display, QStringLiteral("^2D Plot")).trimmed();
    ASSERT_FALSE(plot.isEmpty()) << sessionLogText().right(3000).toStdString();
    ASSERT_TRUE(display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy));
    QList<qulonglong> order;
    const auto boxInFront = [&] {
        order = display.stacking();
        const qsizetype at = order.indexOf(busy.toULongLong());
        return at >= 0 && at > order.indexOf(plot.toULongLong());
    };
    // The box is raised once the plot is mapped: asked until the window manager has done it.
    bool inFront = boxInFront();
    for (QDeadlineTimer raised(30000); !inFront && !raised.hasExpired(); inFront = boxInFront()) {
        p.waitForFinished(200);
    }
    EXPECT_TRUE(inFront) << "box at " << order.indexOf(busy.toULongLong()) << ", plot at "
                         << order.indexOf(plot.toULongLong());
    EXPECT_EQ(display.focusedWindow(), busy);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// Every file the requests write, found by running each request of the link's table once: a
// symbolic link put in its place beforehand (to a copy of the file, so that reading through it
// still works) is replaced or refused, never written through.
TEST_F(AutoLinkProgram, NoRequestWritesThroughASymbolicLink) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    ASSERT_NO_FATAL_FAILURE(saveSweptDescription(10.0f));
    const QString out = home.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    // Every request of the table with the arguments it takes; a request added to the table
    // without lines here fails the test.
    const QHash<int32_t, QStringList> lines{
        {0, {QStringLiteral("0")}},
        {1, {QStringLiteral("1|Swept.QX")}},
        {2, {QStringLiteral("2")}},
        {3, {QStringLiteral("3")}},
        {4, {QStringLiteral("4|1"), QStringLiteral("3"), QStringLiteral("4|0")}},
        {5, {QStringLiteral("5")}},
        {6,
         {QStringLiteral("6|E|") + out + QStringLiteral("/trace3.PF"),
          QStringLiteral("6|3|") + out + QStringLiteral("/whole.PF3"),
          QStringLiteral("6|A|") + out + QStringLiteral("/az.PF")}},
        {7, {QStringLiteral("7|2|") + out + QStringLiteral("/trace3.PF"), QStringLiteral("7|1")}},
        {8, {QStringLiteral("8|0"), QStringLiteral("8|1")}},
        {9, {QStringLiteral("9")}},
        {10, {QStringLiteral("10")}},
        {11, {QStringLiteral("11|0")}},
        {12, {QStringLiteral("12|0"), QStringLiteral("12|1"), QStringLiteral("12|2")}},
    };
    QStringList session;
    for (const int32_t code : AutoRequestCodes()) {
        ASSERT_TRUE(lines.contains(code)) << "no lines for request " << code;
        session += lines.value(code);
    }
    // The regular files under the home, with what tells a write.
    struct Seen {
        ino_t inode;
        qint64 mtime;
        off_t size;
    };
    const auto files = [this] {
        QHash<QString, Seen> seen;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                seen.insert(path, {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                                   st.st_size});
            }
        }
        return seen;
    };
    QProcessEnvironment e = env;
    // The program's temporary and runtime folders lie in the home too.
    for (const char* name : {"tmp", "run"}) {
        ASSERT_TRUE(QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(name)));
        ASSERT_EQ(
            ::chmod(
                QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)).constData(),
                0700),
            0);
    }
    e.insert(QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/tmp"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    p.setProcessEnvironment(e);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QLocalSocket socket;
    ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
    QMap<QString, QString> written;  // file -> the request line that wrote it
    QStringList replies;
    for (const QString& line : std::as_const(session)) {
        const QHash<QString, Seen> before = files();
        replies << ask(socket, line);
        const QHash<QString, Seen> after = files();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const auto was = before.constFind(it.key());
            if (was == before.cend() || was->inode != it->inode || was->mtime != it->mtime ||
                was->size != it->size) {
                written.insert(it.key(), line);
            }
        }
    }
    ASSERT_TRUE(written.contains(out + QStringLiteral("/trace3.PF")))
        << QStringList(written.keys()).join(QLatin1Char('\n')).toStdString();
    // Each such file becomes a link to a copy of itself.
    const QString victims = home.path() + QStringLiteral("/victims");
    ASSERT_TRUE(QDir().mkpath(victims));
    QMap<QString, QString> victimOf;
    int n = 0;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (!QFileInfo(it.key()).isFile()) {
            continue;  // a run's scratch file, gone again
        }
        const QString victim = victims + QStringLiteral("/%1").arg(++n);
        ASSERT_TRUE(QFile::copy(it.key(), victim)) << it.key().toStdString();
        ASSERT_TRUE(QFile::remove(it.key()));
        ASSERT_TRUE(QFile::link(victim, it.key()));
        victimOf.insert(it.key(), victim);
    }
    const QHash<QString, Seen> victimsBefore = files();
    QMap<QString, QByteArray> victimBytes;
    for (const QString& victim : std::as_const(victimOf)) {
        victimBytes.insert(victim, fileBytes(victim));
    }
    QStringList again;
    for (const QString& line : std::as_const(session)) {
        again << ask(socket, line);
    }
    // The trace of the issue's own case is written, in place of the link.
    EXPECT_EQ(again.at(session.indexOf(lines.value(6).at(0))), QStringLiteral("0"));
    const QHash<QString, Seen> victimsAfter = files();
    for (auto it = victimOf.cbegin(); it != victimOf.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString() + " written by " +
                     written.value(it.key()).toStdString());
        // The settings file lies in the user's own folder, where no request can plant a link: a
        // link there is the user's dotfile and is written where it leads, and stays a link.
        if (it.key().endsWith(QStringLiteral("/Tarvo/Tarvo.ini"))) {
            EXPECT_TRUE(QFileInfo(it.key()).isSymLink());
            continue;
        }
        EXPECT_EQ(fileBytes(it.value()), victimBytes.value(it.value()));
        EXPECT_EQ(victimsAfter.value(it.value()).mtime, victimsBefore.value(it.value()).mtime);
        EXPECT_EQ(victimsAfter.value(it.value()).inode, victimsBefore.value(it.value()).inode);
    }
    std::printf("%lld files written by %lld request lines, each tried with a link in its place\n",
                static_cast<long long>(written.size()), static_cast<long long>(session.size()));
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(120000));
}

// Another user may write to the temporary folder. Where nothing keeps him from renaming what
// others made there (no sticky bit), the link does not start in it; where the sticky bit does, he
// cannot move the link folder away, and a link put in its place by whoever can is not followed
// at the exit: what it points to stays.
TEST_F(AutoLinkProgram, AnotherUserCannotTurnTheLinkFolderElsewhere) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a second user is made only as root";
    }
    if (const QString missing =
            missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    // The box telling that the link did not start is looked for on a display.
    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    const QString other = QStringLiteral("tarvolinkother");
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess q;
        q.start(program, args);
        return q.waitForFinished(60000) && q.exitStatus() == QProcess::NormalExit ? q.exitCode()
                                                                                  : -1;
    };
    run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-r"),
                                    QStringLiteral("-s"), QStringLiteral("/bin/sh"), other});
    ASSERT_EQ(run(QStringLiteral("id"), {QStringLiteral("-u"), other}), 0);
    // A shared folder the other user can reach.
    QTemporaryDir shared(QStringLiteral("/tmp/tarvo-link-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    const QString victim = home.path() + QStringLiteral("/victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile f(victim + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    struct Case {
        const char* what;
        mode_t mode;
        bool linkStarts;
    };
    const Case cases[] = {{"open to others without the sticky bit", 0777, false},
                          {"open to others with the sticky bit", 01777, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tmp = shared.path() + QStringLiteral("/tmp%1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), c.mode), 0);
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("TMPDIR"), tmp);
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(display.programEnvironment(e));
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running &&
               autoValue(QStringLiteral("MainForm")).toLongLong() != p.processId() &&
               display.windowsOf(p.processId(), QStringLiteral("Automation Link")).isEmpty()) {
            p.waitForFinished(100);
        }
        const QStringList folders = QDir(tmp).entryList({QStringLiteral("TarvoAutoQX-*")},
                                                        QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(folders.size(), c.linkStarts ? 1 : 0);
        for (const QString& name : folders) {
            const QString folder = tmp + QLatin1Char('/') + name;
            // The other user moves the link folder away and puts a link to the victim there.
            const int moved = run(QStringLiteral("runuser"),
                                  {QStringLiteral("-u"), other, QStringLiteral("--"),
                                   QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("mv \"$1\" \"$1.moved\" && ln -s \"$2\" \"$1\""),
                                   QStringLiteral("sh"), folder, victim});
            EXPECT_NE(moved, 0) << "the other user moved the link folder";
            if (moved != 0) {
                // Whoever may: the folder's owner.
                ASSERT_EQ(
                    ::rename(QFile::encodeName(folder).constData(),
                             QFile::encodeName(folder + QStringLiteral(".moved")).constData()),
                    0);
                ASSERT_TRUE(QFile::link(victim, folder));
            }
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(sessionLogText().contains(QStringLiteral("AutoQX link not started")),
                  !c.linkStarts)
            << sessionLogText().toStdString();
        for (const char* name : {"a.txt", "b.txt"}) {
            EXPECT_TRUE(QFileInfo::exists(victim + QLatin1Char('/') + QLatin1String(name))) << name;
        }
        for (const QString& name : folders) {
            EXPECT_TRUE(QFileInfo(tmp + QLatin1Char('/') + name).isSymLink());
        }
    }
}

// The user types in another program's window while requests run: the progress window of a
// sweep request 3 starts, and the plot type question of an older trace request 7 opens, take
// neither the keyboard nor any of his keys; the question takes its default, and each request is
// answered.
TEST_F(AutoLinkProgram, WindowsARequestOpensLeaveTheKeyboardToTheUser) {
    if (const QString missing = missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
                                                 QStringLiteral("openbox"), QStringLiteral("xev")});
        !missing.isEmpty() || !QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << missing.toStdString() << " or nec2c missing";
    }
    ASSERT_NO_FATAL_FAILURE(saveSweptDescription());

    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.startWindowManager());
    p.setProcessEnvironment(display.programEnvironment(env));
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QLocalSocket socket;
    ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
    ASSERT_EQ(ask(socket, QStringLiteral("1|Swept.QX")), QStringLiteral("0"));

    // The user's editor: a window of another program that reports every key it gets.
    QProcess editor;
    QProcessEnvironment onX = QProcessEnvironment::systemEnvironment();
    onX.insert(QStringLiteral("DISPLAY"), display.name());
    editor.setProcessEnvironment(onX);
    // Line-buffered, so that each key is told as it comes.
    editor.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("xev"),
                                            QStringLiteral("-event"), QStringLiteral("keyboard")});
    ASSERT_TRUE(editor.waitForStarted(30000));
    QString editorWindow;
    {
        QDeadlineTimer deadline(60000);
        while (editorWindow.isEmpty() && !deadline.hasExpired()) {
            const QStringList ids =
                display
                    .xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), QStringLiteral("Event Tester")})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& id : ids) {
                if (display.isFramed(id)) {
                    editorWindow = id.trimmed();
                }
            }
            editor.waitForFinished(200);
        }
    }
    ASSERT_FALSE(editorWindow.isEmpty());
    QByteArray keysSeen;
    // Sends request, and types while it runs; the windows that took the focus meanwhile.
    const auto typeWhileRunning = [&](const QString& request, QString& reply, int& typed) {
        display.activate(editorWindow);
        QStringList takers;
        socket.write(request.toUtf8() + '\n');
        socket.flush();
        QDeadlineTimer deadline(180000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            // A space and a Return would press a button of a window that had the keyboard.
            display.type(QStringLiteral("x "));
            ++typed;
            if (const QString focused = display.focusedWindow();
                focused != editorWindow.trimmed() && !takers.contains(focused)) {
                takers << focused;
            }
            socket.waitForReadyRead(100);
            // Read the editor's report as it comes: a full pipe would hold its keys back.
            editor.waitForReadyRead(0);
            keysSeen += editor.readAllStandardOutput();
        }
        reply = QString::fromUtf8(socket.readLine()).trimmed();
        return takers;
    };
    int typed = 0;
    ASSERT_EQ(ask(socket, QStringLiteral("4|1")), QStringLiteral("0"));
    QString reply;
    EXPECT_EQ(typeWhileRunning(QStringLiteral("3"), reply, typed), QStringList());
    EXPECT_EQ(reply, QStringLiteral("0"));
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Frequency sweep calculations complete")));

    // A trace of an older program holding an azimuth and an elevation cut: the trace of a run,
    // its first cut once more marked as an elevation cut, its summary marked older.
    ASSERT_EQ(ask(socket, QStringLiteral("4|0")), QStringLiteral("0"));
    const QString az = home.path() + QStringLiteral("/az.PF");
    ASSERT_EQ(ask(socket, QStringLiteral("6|A|") + az), QStringLiteral("0"));
    QFile f(az);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray b = f.readAll();
    f.close();
    const auto u8 = [&b](qsizetype at) { return static_cast<uint8_t>(b[at]); };
    const qsizetype summary = u8(1) | (u8(2) << 8);
    QByteArray elevation;
    for (qsizetype off = 0; off + 3 <= b.size();) {
        const qsizetype len = u8(off + 1) | (u8(off + 2) << 8);
        if (len < 3) {
            break;
        }
        if (u8(off) >= 1 && u8(off) <= 3 && len > 11 && elevation.isEmpty()) {
            elevation = b.mid(off, len);
            elevation[11] = 1;
        }
        off += len;
    }
    ASSERT_FALSE(elevation.isEmpty());
    b[summary + 173 + 124] = 99;
    b[summary + 173 + 125] = 0;
    b += elevation;
    const QString old = home.path() + QStringLiteral("/old.PF");
    QFile o(old);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(b);
    o.close();
    EXPECT_EQ(typeWhileRunning(QStringLiteral("7|2|") + old, reply, typed), QStringList());
    EXPECT_FALSE(reply.isEmpty());
    EXPECT_TRUE(display.windowsOf(p.processId(), QStringLiteral("Choose Plot Type")).isEmpty());
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Choice not waited for")))
        << sessionLogText().right(3000).toStdString();
    ask(socket, QStringLiteral("7|1"));

    // Every key the user typed reached his editor.
    for (QDeadlineTimer deadline(30000);
         keysSeen.count("KeyPress event") < 2 * typed && !deadline.hasExpired();) {
        editor.waitForReadyRead(200);
        keysSeen += editor.readAllStandardOutput();
    }
    EXPECT_EQ(keysSeen.count("KeyPress event"), 2 * typed);
    editor.kill();
    editor.waitForFinished(10000);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// A folder shaped as a session killed after its start leaves its link folder: private, holding a
// socket nobody listens on.
void makeDeadLinkFolder(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/link"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// The link folder of a session killed with SIGKILL goes at the next start of the same user's
// program, which made it. A folder of the same name and shape the program did not make stays,
// whatever it holds at the socket's name (a dead socket of the user's own program, a file, a
// pipe, a link, nothing), and so do a link named like one, a folder another user owns and the
// folder of a session still running.
TEST_F(AutoLinkProgram, TheStartRemovesTheLinkFoldersOfKilledSessions) {
    const QString tmp = home.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    QProcessEnvironment e = env;
    e.insert(QStringLiteral("TMPDIR"), tmp);
    e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    auto linkFolder = [](const QString& homePath) {
        return QFileInfo(testsupport::publishedAutoValue(homePath, QStringLiteral("Request")))
            .absolutePath();
    };
    // A session killed after its start.
    p.setProcessEnvironment(e);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
    }
    const QString killed = linkFolder(home.path());
    ASSERT_EQ(QFileInfo(killed).absolutePath(), tmp);
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_TRUE(QFileInfo::exists(killed + QStringLiteral("/link")));

    // The user's own folders by such names, each private to him.
    const QString outside = home.path() + QStringLiteral("/outside");
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere/TarvoAutoQX-Zz99zz");
    makeDeadLinkFolder(elsewhere);
    const struct {
        const char* name;
        std::function<void(const QString&)> plantLink;  // null: the folder stays empty
    } planted[] = {
        {"TarvoAutoQX-Ab12cD", nullptr},
        {"TarvoAutoQX-Em00ty", [](const QString&) {}},
        {"TarvoAutoQX-Rg00lr",
         [&](const QString& at) {
             testsupport::plantUserEntry(at, testsupport::UserKind::Regular, outside);
         }},
        {"TarvoAutoQX-Ro00nl",
         [&](const QString& at) {
             testsupport::plantUserEntry(at, testsupport::UserKind::ReadOnly, outside);
         }},
        {"TarvoAutoQX-Ff00ff",
         [&](const QString& at) {
             testsupport::plantUserEntry(at, testsupport::UserKind::Fifo, outside);
         }},
        {"TarvoAutoQX-Sy00ln",
         [&](const QString& at) {
             ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/link"), at));
         }},
    };
    // What the user sees of an entry and, for a folder, of each entry in it (a pipe in it is
    // looked at, never opened).
    const auto look = [](const QString& path) {
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink()) {
            return testsupport::lookAtEntry(path);
        }
        QString seen = QString::number(QFileInfo(path).permissions(), 16);
        for (const QString& entry : QDir(path).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot)) {
            seen += QLatin1Char(' ') + entry + QLatin1Char(':') +
                    testsupport::lookAtEntry(path + QLatin1Char('/') + entry);
        }
        return seen;
    };
    QMap<QString, QString> before;
    for (const auto& c : planted) {
        const QString folder = tmp + QLatin1Char('/') + QLatin1String(c.name);
        if (!c.plantLink) {
            // A dead socket of the user's own program.
            ASSERT_NO_FATAL_FAILURE(makeDeadLinkFolder(folder));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
            ASSERT_NO_FATAL_FAILURE(c.plantLink(folder + QStringLiteral("/link")));
        }
        before[folder] = look(folder);
    }
    const QString linked = tmp + QStringLiteral("/TarvoAutoQX-Lk00lk");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    before[linked] = look(linked);
    before[elsewhere] = look(elsewhere);
    if (::geteuid() == 0) {
        const QString foreign = tmp + QStringLiteral("/TarvoAutoQX-Ot44er");
        makeDeadLinkFolder(foreign);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        before[foreign] = look(foreign);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        ASSERT_NE(it.value(), QStringLiteral("gone")) << it.key().toStdString();
    }

    // A session of another home that runs on: the folder the first home's program made is not
    // on its record, and it leaves that too.
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    QProcessEnvironment otherEnv = testsupport::privateHomeEnvironment(otherHome.path());
    otherEnv.insert(QStringLiteral("TMPDIR"), tmp);
    otherEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess other;
    other.setProcessEnvironment(otherEnv);
    other.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(other.waitForStarted(30000));
    QLocalSocket otherSocket;
    {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && other.state() == QProcess::Running &&
               otherSocket.state() != QLocalSocket::ConnectedState) {
            if (testsupport::publishedAutoValue(otherHome.path(), QStringLiteral("MainForm"))
                    .toLongLong() == other.processId()) {
                otherSocket.connectToServer(
                    testsupport::publishedAutoValue(otherHome.path(), QStringLiteral("Request")));
                if (!otherSocket.waitForConnected(30000)) {
                    otherSocket.abort();
                }
            }
            other.waitForFinished(100);
        }
    }
    ASSERT_EQ(otherSocket.state(), QLocalSocket::ConnectedState)
        << other.readAllStandardError().toStdString();
    const QString running = linkFolder(otherHome.path());
    EXPECT_TRUE(QFileInfo::exists(killed + QStringLiteral("/link"))) << killed.toStdString();

    // The next start of the first home removes what its killed session left, and only that.
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(killed)) << killed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/link"))) << running.toStdString();
    EXPECT_EQ(ask(otherSocket, QStringLiteral("9")),
              QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        EXPECT_EQ(look(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    p.terminate();
    otherSocket.disconnectFromServer();
    other.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(other.waitForFinished(60000));
}

// A user types in a text window of the program when request 1 (no file) comes: the window's own
// question whether to save the text the open would close comes first, without taking the
// keyboard, so his typing does not answer it. His Cancel there gives the request up (9995) and
// closes nothing, where the question came only as the windows closed after the pick and the
// request went on. Once he has answered, the open dialog is his to type in; cancelled, it closes
// nothing and the window asks again next time; a file picked, the window closes without asking.
TEST_F(AutoLinkProgram, RequestOnesQuestionsLeaveTheKeyboardToTheUser) {
    if (const QString missing = missingPrograms(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.startWindowManager());
    const QString notes = antFolder + QStringLiteral("/Link.txt");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Notes as saved\n");
    }
    QProcessEnvironment onX = env;
    onX.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    onX.insert(QStringLiteral("DISPLAY"), display.name());
    // libxkbcommon-x11 hands strndup a buffer without a terminating zero, which is within its
    // rights; the sanitizer's strict string check would stop the program at start on X.
    onX.insert(QStringLiteral("ASAN_OPTIONS"), onX.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":strict_string_checks=0"));
    p.setProcessEnvironment(onX);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QLocalSocket socket;
    ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
    ASSERT_EQ(ask(socket, QStringLiteral("1|Link.QX")), QStringLiteral("0"));

    QStringList known;
    const auto newWindow = [&](const QString& title = QString()) {
        return newWindowOn(display, known, title);
    };
    // The Control Center's title carries the version ("Velmora  v. 7.0").
    const QString cc = newWindow(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty());
    known << display.windowsOf(p.processId());
    display.activate(cc);
    display.keyToFocus(QStringLiteral("alt+f"));
    display.keyToFocus(QStringLiteral("c"));
    const QString editor = newWindow();
    ASSERT_FALSE(editor.isEmpty());
    display.activate(editor);
    display.type(QStringLiteral("abc"));
    ASSERT_EQ(display.focusedWindow(), editor);

    // A window of the program's still there.
    const auto shown = [&](const QString& id) {
        return display.windowsOf(p.processId()).contains(id);
    };
    const auto reply = [&socket] {
        QDeadlineTimer deadline(120000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    };
    const auto notesAsSaved = [&notes] {
        QFile f(notes);
        return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray("Notes as saved\n");
    };

    // Whether the window gets the keyboard once the window system has handled its showing.
    const auto takesKeyboard = [&](const QString& id) {
        QDeadlineTimer deadline(10000);
        while (display.focusedWindow() != id && !deadline.hasExpired()) {
            p.waitForFinished(100);
        }
        return display.focusedWindow() == id;
    };
    // The text window's question (titled as the window), which typing does not answer.
    const auto question = [&] {
        socket.write("1\n");
        socket.flush();
        const QString asked = newWindow(QStringLiteral("Link\\.txt"));
        if (asked.isEmpty()) {
            ADD_FAILURE() << "no question came first: "
                          << sessionLogText().right(3000).toStdString();
            return asked;
        }
        // A space first: a box that had the keyboard would take it.
        display.type(QStringLiteral(" def"));
        EXPECT_NE(display.focusedWindow(), asked);
        EXPECT_TRUE(shown(asked)) << "the typing answered it";
        display.activate(asked);
        return asked;
    };

    ASSERT_FALSE(question().isEmpty());
    display.keyToFocus(QStringLiteral("Escape"));
    EXPECT_EQ(reply(), QStringLiteral("9995"));
    EXPECT_TRUE(shown(editor));
    EXPECT_TRUE(notesAsSaved());

    // No: the dialog his answer leads to takes the keyboard; Escape there closes nothing.
    ASSERT_FALSE(question().isEmpty());
    display.keyToFocus(QStringLiteral("alt+n"));
    const QString cancelled = newWindow();
    ASSERT_FALSE(cancelled.isEmpty());
    EXPECT_TRUE(takesKeyboard(cancelled)) << display.focusedWindow().toStdString();
    display.keyIn(cancelled, QStringLiteral("Escape"));
    EXPECT_EQ(reply(), QStringLiteral("9995"));
    EXPECT_TRUE(shown(editor));
    EXPECT_TRUE(notesAsSaved());

    // Asked again; No, and the description picked again: the window closes without asking.
    ASSERT_FALSE(question().isEmpty());
    display.keyToFocus(QStringLiteral("alt+n"));
    const QString openDialog = newWindow();
    ASSERT_FALSE(openDialog.isEmpty());
    EXPECT_TRUE(takesKeyboard(openDialog)) << display.focusedWindow().toStdString();
    display.keyIn(openDialog, QStringLiteral("ctrl+a"));
    display.type(antFolder + QStringLiteral("/Link.QX"));
    // The first Return may only take the name the completion list offers.
    for (QDeadlineTimer deadline(60000); shown(openDialog) && !deadline.hasExpired();) {
        display.keyIn(openDialog, QStringLiteral("Return"));
        for (QDeadlineTimer gone(2000); shown(openDialog) && !gone.hasExpired();) {
            p.waitForFinished(100);
        }
    }
    EXPECT_EQ(reply(), QStringLiteral("0")) << sessionLogText().right(3000).toStdString();
    EXPECT_FALSE(shown(editor));
    EXPECT_TRUE(notesAsSaved());
}

// The user answers request 1's "Description Changed" question Yes at the keyboard: the Save As
// his Yes asked for takes the keyboard, so that his Escape cancels it, where it came up without
// it as often as not and the Escape went to the Control Center, the request waiting on.
TEST_F(AutoLinkProgram, TheSaveAsAYesAsksForTakesTheKeyboard) {
    if (const QString missing = missingPrograms(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    ASSERT_NO_FATAL_FAILURE(saveSweptDescription());
    PrivateDisplay display;
    ASSERT_NO_FATAL_FAILURE(showOn(display, home.path() + QStringLiteral("/output.txt")));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startConnected(socket));
    ASSERT_EQ(ask(socket, QStringLiteral("1|Swept.QX")), QStringLiteral("0"));
    // The sweep switched on is a change of the description.
    ASSERT_EQ(ask(socket, QStringLiteral("4|1")), QStringLiteral("0"));

    QStringList known;
    // Whether the window gets the keyboard once the window system has handled its showing.
    const auto takesKeyboard = [&](const QString& id) {
        QDeadlineTimer deadline(10000);
        while (display.focusedWindow() != id && !deadline.hasExpired()) {
            p.waitForFinished(100);
        }
        return display.focusedWindow() == id;
    };
    const auto reply = [&socket] {
        QDeadlineTimer deadline(60000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    };
    // The race between the question's closing and the Save As's showing went either way.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        socket.write("1\n");
        socket.flush();
        const QString question = newWindowOn(display, known, QStringLiteral("Description Changed"));
        ASSERT_FALSE(question.isEmpty()) << sessionLogText().right(3000).toStdString();
        display.activate(question);
        display.keyToFocus(QStringLiteral("Return"));
        const QString saveAs = newWindowOn(display, known, QStringLiteral("Save"));
        ASSERT_FALSE(saveAs.isEmpty());
        EXPECT_TRUE(takesKeyboard(saveAs)) << display.focusedWindow().toStdString();
        display.keyToFocus(QStringLiteral("Escape"));
        ASSERT_EQ(reply(), QStringLiteral("9995"));
    }
    // Saved: the notice that the open resumes waits for his Return, and the open dialog after it
    // is his to type in, where the notice waited for nothing over a dialog without the keyboard.
    known << display.windowsOf(p.processId());
    socket.write("1\n");
    socket.flush();
    const QString question = newWindowOn(display, known, QStringLiteral("Description Changed"));
    ASSERT_FALSE(question.isEmpty());
    display.activate(question);
    display.keyToFocus(QStringLiteral("Return"));
    const QString saveAs = newWindowOn(display, known, QStringLiteral("Save"));
    ASSERT_FALSE(saveAs.isEmpty());
    ASSERT_TRUE(takesKeyboard(saveAs));
    const QString copy =
        QFileInfo(home.path() + QStringLiteral("/SweptCopy.QX")).absoluteFilePath();
    display.keyIn(saveAs, QStringLiteral("ctrl+a"));
    display.type(copy);
    const auto shown = [&](const QString& id) {
        return display.windowsOf(p.processId()).contains(id);
    };
    // The first Return may only take the name the completion list offers.
    for (QDeadlineTimer deadline(60000); shown(saveAs) && !deadline.hasExpired();) {
        display.keyIn(saveAs, QStringLiteral("Return"));
        for (QDeadlineTimer gone(2000); shown(saveAs) && !gone.hasExpired();) {
            p.waitForFinished(100);
        }
    }
    const QString notice = newWindowOn(display, known);
    ASSERT_FALSE(notice.isEmpty()) << sessionLogText().right(3000).toStdString();
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(takesKeyboard(notice)) << display.focusedWindow().toStdString();
    // Waiting for him: no dialog beside it yet.
    p.waitForFinished(1000);
    for (const QString& id : display.windowsOf(p.processId())) {
        EXPECT_TRUE(known.contains(id) || !display.isFramed(id)) << "shown beside the notice";
    }
    display.keyToFocus(QStringLiteral("Return"));
    const QString openDialog = newWindowOn(display, known);
    ASSERT_FALSE(openDialog.isEmpty());
    EXPECT_TRUE(takesKeyboard(openDialog)) << display.focusedWindow().toStdString();
    display.keyToFocus(QStringLiteral("Escape"));
    EXPECT_EQ(reply(), QStringLiteral("9995"));
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(60000));
}

// The Busy box that a key on the Control Center behind a request's open dialog brings takes the
// keyboard, his answer being due; what he does on the Control Center behind it, on which the window
// manager gives that window the keyboard, leaves it with the box, as a modal box would: Return
// there went nowhere and the box stayed (after a click; after a menu opened and closed by Escape,
// where no window is activated again).
TEST_F(AutoLinkProgram, AClickBehindTheBusyBoxLeavesItTheKeyboard) {
    if (const QString missing = missingPrograms(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.startWindowManager());
    p.setProcessEnvironment(display.programEnvironment(env));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithLinkOpened(socket));
    // The first window titled so, once the window manager has taken it in; empty when none came
    // within the time (waitMs) given.
    const auto windowCalled = [&](const QString& title, int waitMs = 120000) {
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            for (const QString& id : display.windowsOf(p.processId(), title)) {
                if (display.isFramed(id)) {
                    return id;
                }
            }
            p.waitForFinished(200);
        }
        return QString();
    };
    const QString cc = windowCalled(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty());
    socket.write("1\n");
    socket.flush();
    ASSERT_FALSE(windowCalled(QStringLiteral("^Open$")).isEmpty())
        << sessionLogText().right(3000).toStdString();
    ASSERT_TRUE(display.placeOf(cc).isValid());
    for (const Gesture& g : gesturesBehindABox(display, cc)) {
        SCOPED_TRACE(g.name);
        display.keyIn(cc, QStringLiteral("Return"));
        const QString busy = windowCalled(QStringLiteral("^Busy"));
        ASSERT_FALSE(busy.isEmpty()) << sessionLogText().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(g.act());
        QDeadlineTimer handedBack(20000);
        while (display.focusedWindow() != busy.trimmed() && !handedBack.hasExpired()) {
            p.waitForFinished(100);
        }
        EXPECT_EQ(display.focusedWindow().toStdString(), busy.trimmed().toStdString())
            << "the keyboard stayed behind the box";
        display.keyToFocus(QStringLiteral("Return"));
        QDeadlineTimer gone(20000);
        while (display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy) &&
               !gone.hasExpired()) {
            p.waitForFinished(200);
        }
        ASSERT_FALSE(display.windowsOf(p.processId(), QStringLiteral("^Busy")).contains(busy))
            << "Return did not reach the box";
    }
    // The open dialog is his again: he gives it up.
    const QString open = windowCalled(QStringLiteral("^Open$"));
    ASSERT_FALSE(open.isEmpty());
    display.keyIn(open, QStringLiteral("Escape"));
    QDeadlineTimer answered(120000);
    while (!socket.canReadLine() && !answered.hasExpired()) {
        socket.waitForReadyRead(200);
    }
    EXPECT_EQ(QString::fromUtf8(socket.readLine()).trimmed(), QStringLiteral("9995"));
}

// A session killed after two edits comes back at the next start: the description with its file
// name and both undo steps, the crashed session's files packed into a diagnostics archive.
TEST_F(AutoLinkProgram, AKilledSessionComesBackWithItsNameAndBothUndoSteps) {
    if (const QString missing =
            missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("xdotool")});
        !missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    installProgramPorts();
    NewDescription(QStringLiteral("Opened"), true);
    NormalizeDescription(QString(), false, 0);
    // A sweep range, so that the sweep can be switched on.
    calcState().SweepStartMHz = 290.0f;
    calcState().SweepStopMHz = 310.0f;
    calcState().SweepStepMHz = 0.5f;
    int32_t result = -1;
    SaveDescRecordFile(antFolder + QStringLiteral("/Opened.QX"), 0, result, QString(), QString());
    removeProgramPorts();
    resetCurDesc();
    resetCalcState();
    ASSERT_EQ(result, 0);

    const QString undo =
        home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/Temp/Instance_1/Undo/CRInfo.TMP");
    struct Record {
        int32_t level = -1;
        QString desc;
        qsizetype entries = -1;
    };
    auto readRecord = [&undo] {
        Record r;
        int32_t files = 0;
        int32_t bytes = 0;
        int32_t err = 0;
        QList<UndoEntry> list;
        int32_t total = 0;
        CrashInfo().ReadCRInfo(undo, false, files, bytes, r.desc, r.level, total, list, err);
        r.entries = list.size();
        return r;
    };
    // First session: open a description (no undo step) and make two edits, the sweep switched on
    // and off again; then the process is killed.
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(ask(socket, QStringLiteral("1|Opened.QX")), QStringLiteral("0"));
        EXPECT_EQ(ask(socket, QStringLiteral("4|1")), QStringLiteral("0"));
        EXPECT_EQ(ask(socket, QStringLiteral("4|0")), QStringLiteral("0"));
    }
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    // The examples came with the first start.
    EXPECT_TRUE(QFileInfo::exists(antFolder + QStringLiteral("/Dipole.QX")));
    const Record before = readRecord();
    EXPECT_EQ(before.level, 2);
    EXPECT_TRUE(before.desc.endsWith(QStringLiteral("/Opened.QX"))) << before.desc.toStdString();

    // Second start, on a display: "Yes" to the restore question.
    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    startAnsweringTheRestore(display);
    auto log = [this] { return sessionLogText(); };
    EXPECT_TRUE(log().contains(QStringLiteral("Restored after crash"))) << log().toStdString();
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        // A third edit writes the record anew from what the restore brought back.
        EXPECT_EQ(ask(socket, QStringLiteral("4|1")), QStringLiteral("0"));
    }
    const Record after = readRecord();
    EXPECT_EQ(after.level, 3) << "both earlier steps came back";
    EXPECT_EQ(after.entries, 3);
    EXPECT_TRUE(after.desc.endsWith(QStringLiteral("/Opened.QX"))) << after.desc.toStdString();
    QDirIterator zips(home.path(), {QStringLiteral("CrashDiag_*.zip")}, QDir::Files,
                      QDirIterator::Subdirectories);
    EXPECT_TRUE(zips.hasNext()) << "the crashed session's files are archived";

    // An orderly end keeps the restored description as LAST.QX.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    installProgramPorts();
    int32_t status = -1;
    bool failed = true;
    OpenDescRecordFile(antFolder + QStringLiteral("/LAST.QX"), status, false, 0, failed, 0);
    removeProgramPorts();
    EXPECT_FALSE(failed);
    EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Opened"));
    resetCurDesc();
}

}  // namespace

namespace {

// A session killed in the middle of a sweep comes back with the sweep on (the next FF Plot request
// runs the sweep, as it would have before the crash), and the folders its engines worked in are
// gone at the restart; a sweep that ends leaves none either. The start after a sweep that a kill
// or a session end cut off says that its files hold only part of it; after a whole one, nothing.
TEST_F(AutoLinkProgram, ASessionKilledInASweepComesBackWithTheSweepOn) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        !QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "Xvfb, xdotool or nec2c is missing";
    }
    ASSERT_NO_FATAL_FAILURE(saveSweptDescription());
    auto engineFolders = [this] {
        QStringList found;
        QDirIterator it(home.path(),
                        {QStringLiteral("Step engine*"), QStringLiteral("QXCalc-nec2c-*")},
                        QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    };

    // Asks for the sweep without waiting for its reply, until its engines are at work.
    const auto sweepUntilEnginesWork = [&](QLocalSocket& socket) {
        socket.write("3\n");
        socket.flush();
        QDeadlineTimer deadline(120000);
        while (engineFolders().isEmpty() && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForFinished(20);
        }
        ASSERT_FALSE(engineFolders().isEmpty());
    };

    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(ask(socket, QStringLiteral("1|Swept.QX")), QStringLiteral("0"));
        EXPECT_EQ(ask(socket, QStringLiteral("4|1")), QStringLiteral("0"));
        // The sweep's request is not waited for: the program is killed while its engines work.
        ASSERT_NO_FATAL_FAILURE(sweepUntilEnginesWork(socket));
    }
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    // Engines the killed program left may still end their steps.
    EXPECT_TRUE(testsupport::noProcessWorkingIn(home.path(), 120000));

    PrivateDisplay display;
    ASSERT_TRUE(display.start());
    startAnsweringTheRestore(display);
    auto log = [this] { return sessionLogText(); };
    ASSERT_TRUE(log().contains(QStringLiteral("Restored after crash"))) << log().toStdString();
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(engineFolders().isEmpty()) << engineFolders().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(closeNoticeTelling(
            display, QStringLiteral("The frequency sweep of 41 steps did not end")));
        EXPECT_EQ(ask(socket, QStringLiteral("3")), QStringLiteral("0"));
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Frequency sweep calculations complete")))
        << log().toStdString();
    EXPECT_TRUE(engineFolders().isEmpty()) << engineFolders().join('|').toStdString();
    // A logout in the middle of the next sweep: the session ends in order, without the sweep.
    {
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        ASSERT_NO_FATAL_FAILURE(sweepUntilEnginesWork(socket));
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(testsupport::noProcessWorkingIn(home.path(), 120000));
    // The next start tells it; the one after a whole sweep tells nothing.
    for (const bool cutOff : {true, false}) {
        SCOPED_TRACE(cutOff ? "after the cut-off sweep" : "after a whole sweep");
        p.setProcessEnvironment(display.programEnvironment(env));
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));
        QLocalSocket socket;
        ASSERT_TRUE(connectToLink(socket)) << p.readAllStandardError().toStdString();
        if (cutOff) {
            ASSERT_NO_FATAL_FAILURE(closeNoticeTelling(
                display, QStringLiteral("The frequency sweep of 41 steps was cut off by the "
                                        "session's end")));
            EXPECT_TRUE(
                log().contains(QStringLiteral("LastZ.txt, LastZ_sorted.txt, LastZ_src1.s1p")))
                << log().toStdString();
        }
        // By the request's answer the start has told what it had to.
        EXPECT_EQ(ask(socket, QStringLiteral("3")), QStringLiteral("0"));
        if (!cutOff) {
            EXPECT_FALSE(log().contains(QStringLiteral("Kept work told"))) << log().toStdString();
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
    }
}

// Without XDG_RUNTIME_DIR and with a TMPDIR that does not exist, Qt would make its runtime folder
// at the root: the start leaves nothing there (the link, which has no folder to go to, says so).
TEST_F(AutoLinkProgram, AStartWithoutATemporaryFolderLeavesNothingAtTheRoot) {
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    const QString atRoot = QStringLiteral("/runtime-") + QFile::decodeName(pw->pw_name);
    if (QFileInfo::exists(atRoot) || QFileInfo(atRoot).isSymLink()) {
        GTEST_SKIP() << atRoot.toStdString() << " is there already, made by something else";
    }
    QProcessEnvironment e = env;
    e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    e.insert(QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/no such folder"));
    p.setProcessEnvironment(e);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    // The examples are copied at the first start, once the window system is up.
    const QString example = antFolder + QStringLiteral("/Dipole.QX");
    QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(example) && !deadline.hasExpired() &&
           p.state() == QProcess::Running) {
        p.waitForFinished(200);
    }
    ASSERT_TRUE(QFileInfo::exists(example)) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(atRoot));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_FALSE(QFileInfo::exists(atRoot));
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("AutoQX link not started")));
    ::rmdir(QFile::encodeName(atRoot).constData());
}

}  // namespace
