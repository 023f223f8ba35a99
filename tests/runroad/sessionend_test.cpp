// The running program, alone in a home of its own: an automation client always gets its reply,
// also when its request raises a message box, and the end of the session (SIGTERM) ends the
// program in order while a dialog is open. Every way of ending keeps the user's work somewhere
// the next start or the user finds it, and leaves no engine running.
#include "app/privatedisplay.h"
#include "app/runningprogram.h"
#include "app/ui/programports.h"
#include "common/fileread.h"
#include "common/ownfiles.h"
#include "editors/gridlayout.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "nec/necimport.h"
#include "state/calcstate.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of a folder whose names begin with stem.
QStringList filesNamed(const QString& folder, const QString& stem) {
    return QDir(folder).entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::System);
}

// The folders given refuse every new name, for root too, as long as this lives (the immutable
// attribute, as chattr +i gives it); files in them can still be written.
class ImmutableFolders {
public:
    explicit ImmutableFolders(const QStringList& folders) {
        for (const QString& folder : folders) {
            if (!set(folder, true)) {
                return;
            }
            m_set << folder;
        }
        m_ready = true;
    }
    ~ImmutableFolders() {
        for (const QString& folder : m_set) {
            set(folder, false);
        }
    }
    ImmutableFolders(const ImmutableFolders&) = delete;
    ImmutableFolders& operator=(const ImmutableFolders&) = delete;
    bool ready() const { return m_ready; }

private:
    static bool set(const QString& folder, bool on) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return ok;
    }
    QStringList m_set;
    bool m_ready = false;
};

class SessionEnd : public RunningProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RunningProgram::SetUp());
        // LAST.QX to start from, and a description without a source, which FF Plot refuses
        // with a message.
        ASSERT_NO_FATAL_FAILURE(
            saveDescription(QStringLiteral("LAST"), nullptr, QStringLiteral("Start")));
        ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("Sourceless"), [](Description& d) {
            DescArrayTools().ResizeSources(d, 0, true);
        }));
        ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("Second")));
    }

    // The session end finished by itself: the program's own deadline for it, which ends a hung
    // session end all the same (exit code 1 would also come from the leak check), did not cut
    // it short.
    // What the program wrote to stderr is kept in endErrors for later messages.
    void expectEndedInOrder() {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        endErrors = p.readAllStandardError();
        EXPECT_FALSE(endErrors.contains("did not finish in time"))
            << endErrors.right(2000).toStdString() << sessionLogText().right(4000).toStdString();
    }
    QByteArray endErrors;
    void send(QLocalSocket& socket, const QString& request) {
        socket.write(request.toUtf8() + '\n');
        socket.flush();
    }
    // The reply line; empty when none came within the limit.
    QString reply(QLocalSocket& socket, int limitMs = 120000) {
        QDeadlineTimer deadline(limitMs);
        while (!socket.canReadLine() && !deadline.hasExpired() &&
               socket.state() == QLocalSocket::ConnectedState) {
            socket.waitForReadyRead(200);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    }
    bool waitForLog(const QString& text, int limitMs = 120000) {
        QDeadlineTimer deadline(limitMs);
        while (!sessionLogText().contains(text) && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForFinished(100);
        }
        return sessionLogText().contains(text);
    }

    // Starts the program with args and connects to its automation link.
    void startLinked(QLocalSocket& socket, const QStringList& args = {}) {
        // What an earlier session left must not pass for this one's.
        removeSessionLog();
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), args);
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(waitForLog(QStringLiteral("Initialization complete")))
            << sessionLogText().toStdString() << p.readAllStandardError().toStdString();
        ASSERT_NO_FATAL_FAILURE(connectLink(socket));
    }
    // A session killed (its lock and instance folder left for the next start to look at).
    void killLinkedSession() {
        {
            QLocalSocket socket;
            ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        }
        p.kill();
        ASSERT_TRUE(p.waitForFinished(30000));
    }
    // Starts the program, which is to write the session log at log: the log once the start is
    // complete.
    QString startWritingLog(const QString& log) {
        QFile::remove(log);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), QStringList());
        EXPECT_TRUE(p.waitForStarted(30000));
        for (QDeadlineTimer up(120000); !fileBytes(log).contains("Initialization complete") &&
                                        !up.hasExpired() && p.state() == QProcess::Running;) {
            p.waitForFinished(100);
        }
        const QString text = QString::fromUtf8(fileBytes(log));
        EXPECT_TRUE(text.contains(QStringLiteral("Initialization complete"))) << text.toStdString();
        return text;
    }
    // Starts the program, which must tell the kept file named first among what it tells, and ends
    // it.
    void startTellingKeptAndEnd(const QString& name) {
        removeSessionLog();
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), QStringList());
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(waitForLog(QStringLiteral("Kept work told"))) << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Kept work told: ") + name))
            << sessionLogText().toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
    // Connects to the automation link of the program started.
    void connectLink(QLocalSocket& socket) {
        ASSERT_TRUE(connectToLink(socket)) << sessionLogText().toStdString();
    }
    QString instanceFolder() const {
        return home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/Temp/Instance_1");
    }
    struct Mounted {
        explicit Mounted(QByteArray at) : where(std::move(at)) {}
        ~Mounted() { ::umount2(where.constData(), MNT_DETACH); }
        Mounted(const Mounted&) = delete;
        Mounted& operator=(const Mounted&) = delete;
        QByteArray where;
    };
    // The fixture's descriptions on a small file system of their own, mounted at folder (the home
    // or the part of it that holds the description folder) until the result goes; null where
    // this machine cannot mount one.
    std::unique_ptr<Mounted> descriptionsOnSmallDisk(const QString& folder, const char* size) {
        QMap<QString, QByteArray> files;
        for (const QFileInfo& f : QDir(antFolder).entryInfoList(QDir::Files)) {
            QFile in(f.filePath());
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            files.insert(f.fileName(), in.readAll());
        }
        const QByteArray where = QFile::encodeName(folder);
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, size) != 0) {
            return nullptr;
        }
        auto mounted = std::make_unique<Mounted>(where);
        // The test fills it: never the disk beneath.
        struct statvfs room {};
        if (::statvfs(where.constData(), &room) != 0 ||
            static_cast<double>(room.f_blocks) * room.f_frsize > 64.0 * 1024 * 1024) {
            ADD_FAILURE() << "the small file system is not in place at " << where.constData();
            return nullptr;
        }
        EXPECT_TRUE(QDir().mkpath(antFolder));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile out(antFolder + QLatin1Char('/') + it.key());
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            EXPECT_EQ(out.write(it.value()), it.value().size());
        }
        return mounted;
    }
};

TEST_F(SessionEnd, BoxesNeverKeepTheLinkOrTheSessionEndWaiting) {
    testsupport::Watchdog guard(QStringLiteral("the program's session"));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));

    send(socket, QStringLiteral("1|Sourceless.QX"));
    EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    // FF Plot is refused with a message box: the client still gets the run status, and the
    // message is in the log.
    send(socket, QStringLiteral("3"));
    EXPECT_EQ(reply(socket), QStringLiteral("1")) << sessionLogText().toStdString();
    EXPECT_TRUE(
        sessionLogText().contains(QStringLiteral("Message not waited for (automation request)")))
        << sessionLogText().toStdString();

    send(socket, QStringLiteral("1|Second.QX"));
    EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();

    // The open dialog of request 1 is up when the session ends.
    send(socket, QStringLiteral("1"));
    QDeadlineTimer asked(120000);
    while (sessionLogText().count(QStringLiteral("AutoQX request: 1")) < 3 && !asked.hasExpired()) {
        p.waitForFinished(100);
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
        << sessionLogText().toStdString();
    // The request whose dialog the session end closed got no reply, and the log says so instead
    // of giving the one it would have had.
    socket.waitForDisconnected(30000);
    EXPECT_EQ(socket.readAll(), QByteArray());
    const QString text = sessionLogText();
    const qsizetype endAt = text.indexOf(QStringLiteral("Session end requested"));
    ASSERT_GE(endAt, 0) << text.toStdString();
    EXPECT_FALSE(text.mid(endAt).contains(QStringLiteral("AutoQX response:")))
        << text.toStdString();
    EXPECT_TRUE(
        text.mid(endAt).contains(QStringLiteral("AutoQX request not answered: the session "
                                                "ends")))
        << text.toStdString();
    // LAST.QX holds the description of the session that ended.
    QFile last(antFolder + QStringLiteral("/LAST.QX"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_TRUE(last.readAll().contains("Second")) << sessionLogText().toStdString();
}

// A session end that cannot write LAST.QX, or may not, ends as an abnormal end: the undo files and
// the crash-recovery record stay for the next start to offer, and the log says why.
TEST_F(SessionEnd, WithoutLastQxTheUndoFilesStayForTheNextStart) {
    testsupport::Watchdog guard(QStringLiteral("the sessions that cannot save"));
    saveDescription(QStringLiteral("ZeroWire"), [](Description& d) {
        for (int axis = 1; axis <= 3; ++axis) {
            d.WireEnds(axis, 2, 1) = d.WireEnds(axis, 1, 1);
        }
    });
    struct Case {
        const char* name;
        QString open;
        // LAST.QX cannot be written (a folder stands in its place), nor can the folder of the
        // session log take the description instead.
        bool lastBlocked;
        QString why;
    };
    const Case cases[] = {
        {"neither LAST.QX nor a kept file can be written", QStringLiteral("Second.QX"), true,
         QStringLiteral("it cannot be replaced: Is a directory, and the description could not be "
                        "kept aside")},
        {"the description fails its check before saving", QStringLiteral("ZeroWire.QX"), false,
         QStringLiteral("the description failed its check before saving")},
    };
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    QFile::copy(antFolder + QStringLiteral("/Second.QX"), antFolder + QStringLiteral("/Kept.QX"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(last).removeRecursively();
        QFile::remove(last);
        ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Kept.QX"), last));
        QDir(instanceFolder()).removeRecursively();
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        send(socket, QStringLiteral("1|") + c.open);
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        // An edit: an undo step and the record the next start restores from.
        send(socket, QStringLiteral("4|2"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        const QString record = instanceFolder() + QStringLiteral("/Undo/CRInfo.TMP");
        ASSERT_TRUE(QFileInfo::exists(record)) << sessionLogText().toStdString();
        std::optional<ImmutableFolders> refusing;
        if (c.lastBlocked) {
            ASSERT_TRUE(QFile::remove(last));
            ASSERT_TRUE(QDir().mkdir(last));
            refusing.emplace(QStringList{home.path() + QStringLiteral("/Documents/Tarvo 7.0")});
            if (!refusing->ready()) {
                GTEST_SKIP() << "this file system has no immutable attribute";
            }
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        const QString text = sessionLogText();
        EXPECT_TRUE(text.contains(QStringLiteral("Session end: LAST.QX was not written (") + c.why))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Not normal exit"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("EndPgm: Normal exit"))) << text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(record)) << text.toStdString();
        refusing.reset();
    }
    QDir(last).removeRecursively();
}

// A hang-up (the terminal or the session going away) and an interrupt (Ctrl+C in the terminal)
// end the program as the session end does, with the description written as LAST.QX, instead of
// killing it on the spot; also when the parent blocked them. One it was started to ignore (nohup,
// a background job) leaves it running. The test sets what the program inherits itself: a test
// run as a background job ignores SIGINT, and so would the program.
TEST_F(SessionEnd, AHangUpOrAnInterruptEndsInOrder) {
    // Four sessions, each up to a minute on a loaded machine.
    testsupport::Watchdog guard(QStringLiteral("the session that hangs up"), 600000);
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QString start = antFolder + QStringLiteral("/Start.QX");
    ASSERT_TRUE(QFile::copy(last, start));
    enum class Inherited { Default, Ignored, Blocked };
    struct Case {
        const char* name;
        int sig;
        Inherited inherited;
    };
    const Case cases[] = {
        {"a hang-up", SIGHUP, Inherited::Default},
        {"an interrupt", SIGINT, Inherited::Default},
        {"an interrupt to a background job", SIGINT, Inherited::Ignored},
        // A parent that takes its signals through signalfd.
        {"a session end, blocked by the parent", SIGTERM, Inherited::Blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(last);
        ASSERT_TRUE(QFile::copy(start, last));
        p.setChildProcessModifier([c] {
            sigset_t all;
            sigemptyset(&all);
            for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGALRM}) {
                ::signal(sig, SIG_DFL);
                sigaddset(&all, sig);
            }
            ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
            if (c.inherited == Inherited::Ignored) {
                ::signal(c.sig, SIG_IGN);
            } else if (c.inherited == Inherited::Blocked) {
                ::sigprocmask(SIG_BLOCK, &all, nullptr);
            }
        });
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        send(socket, QStringLiteral("1|Second.QX"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        ::kill(static_cast<pid_t>(p.processId()), c.sig);
        if (c.inherited == Inherited::Ignored) {
            // Ignored, the signal is gone: the program answers on, and a session end ends it.
            send(socket, QStringLiteral("1|Second.QX"));
            EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
            EXPECT_FALSE(sessionLogText().contains(QStringLiteral("Session end requested")))
                << sessionLogText().toStdString();
            p.terminate();
        }
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        expectEndedInOrder();
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Session end requested")))
            << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
            << sessionLogText().toStdString();
        QFile written(last);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("Second")) << sessionLogText().toStdString();
    }
    p.setChildProcessModifier({});
}

// A disk full from the first change on: no snapshot of the session could be written, so the
// session end promises no restore, and the next start offers none it cannot make.
TEST_F(SessionEnd, AFullDiskFromTheFirstChangePromisesNoRestore) {
    testsupport::Watchdog guard(QStringLiteral("the session on a full disk"));
    // The whole home on a small file system of its own, holding what the fixture made.
    const auto disk = descriptionsOnSmallDisk(home.path(), "size=16m");
    if (!disk) {
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    // The settings on a disk of their own: rewriting them on the full disk would empty them and
    // free the pages the snapshot then takes.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray configWhere = QFile::encodeName(env.value(QStringLiteral("XDG_CONFIG_HOME")));
    ASSERT_TRUE(QDir().mkpath(env.value(QStringLiteral("XDG_CONFIG_HOME"))));
    ASSERT_EQ(::mount(QFile::encodeName(config.path()).constData(), configWhere.constData(),
                      nullptr, MS_BIND, nullptr),
              0)
        << std::strerror(errno);
    const Mounted unmountConfig(configWhere);
    // Started with the file: no undo file holds the description as loaded. (Open writes one.)
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket, {antFolder + QStringLiteral("/Second.QX")}));
    // The record of the program's files, written anew at its next change and renamed over
    // itself, would free the pages of its old file for the snapshot: a second name holds them.
    const QString record = env.value(QStringLiteral("XDG_DATA_HOME")) +
                           QStringLiteral("/Tarvo/Tarvo 7.0/OwnFiles.lst");
    const QString held = home.path() + QStringLiteral("/record held");
    ASSERT_EQ(::link(QFile::encodeName(record).constData(), QFile::encodeName(held).constData()), 0)
        << record.toStdString() << ": " << std::strerror(errno);
    // Filled to the last byte, again while the program's own writes free a page meanwhile.
    const QString filler = home.path() + QStringLiteral("/filler");
    struct statvfs room {};
    for (int n = 1; n <= 20; ++n) {
        QFile f(filler + QString::number(n));
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            for (const qsizetype size : {qsizetype(65536), qsizetype(4096), qsizetype(1)}) {
                const QByteArray block(size, 'x');
                while (f.write(block) == block.size()) {
                }
            }
        }
        ASSERT_EQ(::statvfs(disk->where.constData(), &room), 0);
        if (room.f_bavail == 0) {
            break;
        }
    }
    ASSERT_EQ(room.f_bavail, 0u);
    // The first change (a sweep option): its snapshot cannot be written.
    send(socket, QStringLiteral("4|2"));
    EXPECT_FALSE(reply(socket).isEmpty());
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString ended = sessionLogText();
    for (int n = 1; n <= 20; ++n) {
        QFile::remove(filler + QString::number(n));
    }
    QFile::remove(held);
    ASSERT_TRUE(ended.contains(QStringLiteral("Changes can no longer be protected")))
        << ended.toStdString();
    EXPECT_FALSE(ended.contains(QStringLiteral("the undo files stay for the next start")))
        << ended.toStdString();
    // Whatever the disk took of the undo files (a first snapshot may fit where the description
    // of the restore does not), the next start offers no restore it cannot make.
    removeSessionLog();
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QDeadlineTimer deadline(120000);
    while (!sessionLogText().contains(QStringLiteral("Initialization complete")) &&
           !sessionLogText().contains(QStringLiteral("Abandoned instance")) &&
           !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForFinished(100);
    }
    EXPECT_FALSE(sessionLogText().contains(QStringLiteral("Abandoned instance")))
        << ended.toStdString();
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Initialization complete")))
        << sessionLogText().toStdString() << p.readAllStandardError().right(3000).toStdString();
    p.terminate();
    p.waitForFinished(120000);
}

// Killing the program in the middle of a long run ends its engine and the engine's nec2c with it:
// nobody is left to read what they compute.
TEST_F(SessionEnd, AKilledProgramLeavesNoEngineRunning) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the killed run"));
    // nec2c needs minutes for this many segments, far longer than the engine may outlive the
    // program.
    saveDescription(QStringLiteral("Long"), [](Description& d) {
        d.WireEnds(3, 1, 1) = -250.0f;
        d.WireEnds(3, 2, 1) = 250.0f;
        d.WireSegs(1) = 5000;
    });
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    send(socket, QStringLiteral("1|Long.QX"));
    ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    send(socket, QStringLiteral("3"));
    auto solverAtWork = [this] {
        for (int pid : testsupport::processesWorkingIn(home.path())) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "nec2c") {
                return true;
            }
        }
        return false;
    };
    QDeadlineTimer deadline(120000);
    while (!solverAtWork() && !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForFinished(100);
    }
    ASSERT_TRUE(solverAtWork()) << sessionLogText().toStdString();
    p.kill();
    ASSERT_TRUE(p.waitForFinished(30000));
    const bool ended = testsupport::noProcessWorkingIn(home.path(), 60000);
    const QList<int> left = testsupport::processesWorkingIn(home.path());
    for (int pid : left) {
        ::kill(pid, SIGKILL);
    }
    EXPECT_TRUE(ended) << left.size() << " processes still at work";
}

// A pipe at a lock the start takes or looks at (the start's own, an instance's, or the one Qt takes
// to remove a dead instance's) holds no start: the start goes on without it and names it.
TEST_F(SessionEnd, APipeAtALocksNameHoldsNoStart) {
    const QString root = home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/");
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0/");
    const QString instanceLock = root + QStringLiteral("Temp/Instance_1/.instance.lock");
    struct Case {
        QString pipe;
        // An instance whose lock cannot be looked at counts as running: the start is the second.
        QString log;
    };
    const Case cases[] = {
        {root + QStringLiteral("QXI_Delay.lock"), docs + QStringLiteral("LastRun.log")},
        {instanceLock + QStringLiteral(".rmlock"), docs + QStringLiteral("LastRun_Inst2.log")},
        {instanceLock, docs + QStringLiteral("LastRun_Inst2.log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe.toStdString());
        testsupport::Watchdog guard(QStringLiteral("a start beside a pipe at a lock's name"));
        // A killed session leaves its instance folder and lock for the next start to look at.
        ASSERT_NO_FATAL_FAILURE(killLinkedSession());
        ASSERT_TRUE(QFileInfo::exists(instanceLock)) << sessionLogText().toStdString();
        QFile::remove(c.pipe);
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.pipe).constData(), 0600), 0);
        const QString log = startWritingLog(c.log);
        EXPECT_TRUE(log.contains(QStringLiteral("Lock not used: ") + c.pipe)) << log.toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << log.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << log.toStdString();
        EXPECT_TRUE(QFileInfo(c.pipe).exists()) << "the user's pipe is left where it was";
        QFile::remove(c.pipe);
    }
}

// A power cut leaves an instance's lock made but empty. The next start knows it for the program's,
// held by none, takes it away and is that instance again, so that its work would be offered back;
// an empty lock some process holds still counts as running, and so does an empty file the user
// made by the lock's name after the session ended: that file is his, not the lock made.
TEST_F(SessionEnd, AnEmptyLockAPowerCutLeftHoldsNoInstance) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0/");
    const QString lock = instanceFolder() + QStringLiteral("/.instance.lock");
    struct Case {
        const char* name;
        bool held;
        const char* users;  // a file of the user's made at the name since; nullptr: the lock
        QString log;
    };
    const Case cases[] = {
        {"held by none", false, nullptr, docs + QStringLiteral("LastRun.log")},
        {"held by a process", true, nullptr, docs + QStringLiteral("LastRun_Inst2.log")},
        {"the user's, made since", false, "", docs + QStringLiteral("LastRun_Inst2.log")},
        // Qt would take it for a stale lock of a process that is gone.
        {"the user's, a number first", false, "999999\nmy own pid file\n",
         docs + QStringLiteral("LastRun_Inst2.log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Watchdog guard(QStringLiteral("a start beside an empty lock"));
        ASSERT_NO_FATAL_FAILURE(killLinkedSession());
        if (c.users != nullptr) {
            ASSERT_TRUE(QFile::remove(lock));
            QFile users(lock);
            ASSERT_TRUE(users.open(QIODevice::WriteOnly));
            users.write(c.users);
        } else {
            ASSERT_EQ(::truncate(QFile::encodeName(lock).constData(), 0), 0)
                << std::strerror(errno);
        }
        const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(lock).constData(), anHourAgo), 0);
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto closeIt = qScopeGuard([fd] { ::close(fd); });
        if (c.held) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }
        const QString log = startWritingLog(c.log);
        EXPECT_EQ(log.contains(QStringLiteral("The lock ") + lock), !c.held && c.users == nullptr)
            << log.toStdString();
        const QByteArray left = c.users == nullptr ? QByteArray() : QByteArray(c.users);
        if (c.held || c.users != nullptr) {
            EXPECT_EQ(fileBytes(lock), left) << "a lock not the program's is left as it is";
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << log.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << log.toStdString();
        if (c.users != nullptr) {
            EXPECT_EQ(fileBytes(lock), left) << "the user's file is gone or changed";
            QFile::remove(lock);
        }
    }
}

// A session ended (SIGTERM) while the engine works: the folder the engine made for nec2c goes
// with the session, not at the next start.
TEST_F(SessionEnd, ASessionEndInARunLeavesNoEngineFolder) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the ended run"));
    saveDescription(QStringLiteral("Long"), [](Description& d) {
        d.WireEnds(3, 1, 1) = -250.0f;
        d.WireEnds(3, 2, 1) = 250.0f;
        d.WireSegs(1) = 5000;
    });
    auto solverFolders = [this] {
        QStringList found;
        QDirIterator it(home.path(), {QStringLiteral("QXCalc-nec2c-*")},
                        QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    };
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    send(socket, QStringLiteral("1|Long.QX"));
    ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    send(socket, QStringLiteral("3"));
    QDeadlineTimer deadline(120000);
    while (solverFolders().isEmpty() && !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForFinished(100);
    }
    ASSERT_FALSE(solverFolders().isEmpty()) << sessionLogText().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000));
    expectEndedInOrder();
    EXPECT_TRUE(testsupport::noProcessWorkingIn(home.path(), 60000));
    EXPECT_EQ(solverFolders().join('|').toStdString(), "")
        << sessionLogText().right(3000).toStdString();
}

// What a user keeps in the program's default temporary folder, of any kind, and an instance
// folder of his own there, outlive a start and a session end: the session takes the next number
// rather than work in his folder.
TEST_F(SessionEnd, TheUsersFilesInTheTemporaryFolderOutliveAStartAndAnEnd) {
    testsupport::Watchdog guard(QStringLiteral("the program's session"));
    const QString temp = home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/Temp/");
    QMap<QString, QString> planted;
    int n = 0;
    for (const testsupport::UserKind kind : testsupport::kUserKinds) {
        const QString name = temp + QStringLiteral("keep%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(name, kind, home.path() + "/outside"));
    }
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(temp + QStringLiteral("MyFolder"),
                                                        testsupport::UserKind::Folder, QString()));
    // A folder by the first instance's name, made by the user's hand.
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(
        instanceFolder() + QStringLiteral("/mine.txt"), testsupport::UserKind::Regular, QString()));
    for (const QString& name : QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                    QDir::NoDotAndDotDot)) {
        planted[name] = testsupport::lookAtEntry(temp + name);
    }
    const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun_Inst2.log");
    const auto logText = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"));
    ASSERT_TRUE(p.waitForStarted(30000));
    QDeadlineTimer deadline(120000);
    while (!logText().contains(QStringLiteral("Initialization complete")) &&
           !deadline.hasExpired() && p.state() == QProcess::Running) {
        p.waitForFinished(100);
    }
    ASSERT_TRUE(logText().contains(QStringLiteral("Initialization complete")))
        << logText().toStdString() << sessionLogText().toStdString();
    EXPECT_TRUE(QFileInfo(temp + QStringLiteral("Instance_2")).isDir());
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        EXPECT_EQ(testsupport::lookAtEntry(temp + it.key()).toStdString(), it.value().toStdString())
            << "after the start: " << it.key().toStdString();
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000));
    expectEndedInOrder();
    for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
        EXPECT_EQ(testsupport::lookAtEntry(temp + it.key()).toStdString(), it.value().toStdString())
            << "after the end: " << it.key().toStdString();
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("EndPgm: Normal exit")))
        << logText().toStdString();
}

// A LAST.QX of the user's (a symbolic link, one that leads nowhere, a folder, a pipe) stays as
// it is at the session end, and what a link leads to is not written: the session's description
// is kept in a file of its own, which the next start tells.
TEST_F(SessionEnd, ALastQxOfTheUsersStaysAndTheDescriptionIsKeptAside) {
    testsupport::Watchdog guard(QStringLiteral("the sessions with LAST.QX the user's"));
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString outside = home.path() + QStringLiteral("/Sync");
    struct Case {
        const char* name;
        testsupport::UserKind kind;
        bool leadsNowhere;
    };
    const Case cases[] = {
        {"a link to a file in another folder", testsupport::UserKind::Link, false},
        {"a link that leads nowhere", testsupport::UserKind::Link, true},
        {"a folder", testsupport::UserKind::Folder, false},
        {"a pipe", testsupport::UserKind::Fifo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        // Put in place while the program runs: the start reads LAST.QX.
        QFile::remove(last);
        ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(last, c.kind, outside));
        if (c.leadsNowhere) {
            ASSERT_TRUE(QFile::remove(QFileInfo(last).symLinkTarget()));
        }
        const QString before = testsupport::lookAtEntry(last);
        send(socket, QStringLiteral("1|Second.QX"));
        ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        send(socket, QStringLiteral("4|2"));
        ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        expectEndedInOrder();
        const QString ended = sessionLogText();
        EXPECT_EQ(testsupport::lookAtEntry(last).toStdString(), before.toStdString());
        EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Normal exit"))) << ended.toStdString();
        const QStringList kept = filesNamed(docs, QStringLiteral("UnsavedDescription_"));
        ASSERT_EQ(kept.size(), 1) << ended.toStdString();
        QFile f(docs + QLatin1Char('/') + kept.first());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("Second"));
        EXPECT_TRUE(ended.contains(QStringLiteral("LAST.QX left as it is"))) << ended.toStdString();

        // The box was given up with the session: the next start tells it.
        QDir(last).removeRecursively();
        QFile::remove(last);
        ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Second.QX"), last));
        ASSERT_NO_FATAL_FAILURE(startTellingKeptAndEnd(kept.first()));
        ASSERT_TRUE(f.remove());
        QDir(outside).removeRecursively();
    }
}

// A session ended in Trace View, after another Tarvo or a save under its name wrote LAST.QX (which
// took the description as the mode began): the description is kept in a file of its own and told
// at the next start, not lost with a normal end.
TEST_F(SessionEnd, ASessionEndInTraceViewKeepsTheDescriptionLastQxNoLongerHolds) {
    testsupport::Watchdog guard(QStringLiteral("the session ended in Trace View"));
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    send(socket, QStringLiteral("1|Second.QX"));
    ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    send(socket, QStringLiteral("6|A|first.PF"));
    ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    send(socket, QStringLiteral("7|2|first.PF"));
    ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    ASSERT_TRUE(fileBytes(last).contains("Second"));
    ASSERT_TRUE(QFile::remove(last));
    ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Sourceless.QX"), last));
    const QByteArray others = fileBytes(last);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    expectEndedInOrder();
    const QString ended = sessionLogText();
    EXPECT_EQ(fileBytes(last), others);
    const QStringList kept = filesNamed(docs, QStringLiteral("UnsavedDescription_"));
    ASSERT_EQ(kept.size(), 1) << ended.toStdString();
    EXPECT_TRUE(fileBytes(docs + QLatin1Char('/') + kept.first()).contains("Second"))
        << ended.toStdString();
    ASSERT_NO_FATAL_FAILURE(startTellingKeptAndEnd(kept.first()));
}

// A LAST.QX the user keeps as a link to a description of his: a session end keeps its description
// in a file of its own, told until the user has seen it. A later end with the same description
// writes over that file rather than keep a new one every time; one with another description (the
// next session starts from the link's, not from the kept one) never takes an earlier session's.
TEST_F(SessionEnd, ALastQxKeptAsALinkHasOneKeptFileForEveryDescription) {
    testsupport::Watchdog guard(QStringLiteral("the sessions with LAST.QX a link"));
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString mine = home.path() + QStringLiteral("/Sync/Mine.QX");
    ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("Third")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mine).path()));
    ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Third.QX"), mine));
    QFile::remove(last);
    ASSERT_TRUE(QFile::link(mine, last));
    const QString before = testsupport::lookAtEntry(last);
    // The kept files, by name, with their contents.
    auto keptFiles = [&] {
        QMap<QString, QByteArray> kept;
        for (const QString& name : filesNamed(docs, QStringLiteral("UnsavedDescription_"))) {
            kept.insert(name, fileBytes(docs + QLatin1Char('/') + name));
        }
        return kept;
    };
    {
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        send(socket, QStringLiteral("1|Second.QX"));
        ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        send(socket, QStringLiteral("4|2"));
        ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000));
        expectEndedInOrder();
    }
    const QMap<QString, QByteArray> first = keptFiles();
    ASSERT_EQ(first.size(), 1) << sessionLogText().toStdString();
    EXPECT_TRUE(first.first().contains("Second"));
    // The next sessions start from the link's description and end without a word of their own.
    for (const char* pass : {"second end", "third end"}) {
        SCOPED_TRACE(pass);
        removeSessionLog();
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), QStringList());
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(waitForLog(QStringLiteral("Kept work told: UnsavedDescription_1.QX")))
            << sessionLogText().toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000));
        expectEndedInOrder();
        EXPECT_EQ(testsupport::lookAtEntry(last).toStdString(), before.toStdString());
        const QMap<QString, QByteArray> kept = keptFiles();
        ASSERT_EQ(kept.size(), 2) << QStringList(kept.keys()).join('|').toStdString() << "\n"
                                  << sessionLogText().toStdString();
        EXPECT_EQ(kept.value(first.firstKey()), first.first());
        EXPECT_TRUE(kept.last().contains("Third"));
    }
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("the description is kept again in")))
        << sessionLogText().toStdString();
}

// The instance folder the program made for itself goes at the end with what the program wrote in
// it; a file or folder the user put there meanwhile stays, and the folder with it, said in the log.
TEST_F(SessionEnd, WhatTheUserPutInTheProgramsInstanceFolderStays) {
    testsupport::Watchdog guard(QStringLiteral("the program's sessions"));
    const QString mark = instanceFolder() + QLatin1Char('/') + QLatin1String(kOwnFolderMark);
    const QString deck = antFolder + QStringLiteral("/Deck.NEC");
    {
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "CM Deck\r\nCM a note\r\nCE\r\nGW 1 21 0 -5 10 0 5 10 0.001\r\nGE 0\r\n"
            "FR 0 1 0 0 14 0\r\nEX 0 1 11 0 1 0\r\nXQ\r\nEN\r\n");
    }
    for (const bool planting : {false, true}) {
        SCOPED_TRACE(planting ? "the user's files in it" : "nothing of the user's");
        QDir(instanceFolder()).removeRecursively();
        QLocalSocket socket;
        // A deck whose comments become notes in the folder, and an edit: undo files and the
        // record of the session.
        ASSERT_NO_FATAL_FAILURE(startLinked(socket, {deck}));
        ASSERT_TRUE(QFileInfo(mark).isFile()) << sessionLogText().toStdString();
        ASSERT_EQ(QDir(instanceFolder()).entryList({QStringLiteral("*Deck.txt")}).size(), 1);
        send(socket, QStringLiteral("4|2"));
        ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        QMap<QString, QString> planted;
        if (planting) {
            for (const auto& [name, kind] :
                 {std::pair{QStringLiteral("/mine.txt"), testsupport::UserKind::Regular},
                  std::pair{QStringLiteral("/Mine"), testsupport::UserKind::Folder},
                  std::pair{QStringLiteral("/Undo/mine.txt"), testsupport::UserKind::Regular}}) {
                ASSERT_NO_FATAL_FAILURE(
                    testsupport::plantUserEntry(instanceFolder() + name, kind, QString()));
                planted[name] = testsupport::lookAtEntry(instanceFolder() + name);
            }
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000));
        expectEndedInOrder();
        const QString ended = sessionLogText();
        EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Normal exit"))) << ended.toStdString();
        if (!planting) {
            EXPECT_FALSE(QFileInfo::exists(instanceFolder())) << ended.toStdString();
            continue;
        }
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            EXPECT_EQ(testsupport::lookAtEntry(instanceFolder() + it.key()).toStdString(),
                      it.value().toStdString())
                << it.key().toStdString() << "\n"
                << ended.toStdString();
        }
        EXPECT_TRUE(ended.contains(instanceFolder() +
                                   QStringLiteral("/mine.txt left (instance folder removal)")))
            << ended.toStdString();
    }
}

// The program as a user drives it, on a display of the test's own with a window manager.
class SessionEndOnDisplay : public SessionEnd {
protected:
    void SetUp() override {
        if (const QString missing = missingPrograms(
                {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
            !missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString() << " missing";
        }
        ASSERT_NO_FATAL_FAILURE(SessionEnd::SetUp());
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(display.startWindowManager());
        env = display.programEnvironment(env);
    }
    // The program's visible windows; waits until their number is count.
    QStringList windowsWhen(int count) {
        QDeadlineTimer deadline(120000);
        QStringList found;
        while ((found = display.windowsOf(p.processId())).size() != count &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        return found;
    }
    // Starts the program with args.
    void startProgram(const QStringList& args) {
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), args);
        ASSERT_TRUE(p.waitForStarted(30000));
    }
    // The first window of the program whose title holds name; empty when none came.
    QString windowNamed(const QString& name) {
        QDeadlineTimer deadline(120000);
        QStringList found;
        while ((found = display.windowsOf(p.processId(), name)).isEmpty() &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(200);
        }
        return found.value(0);
    }
    // Starts the program and waits for the Control Center.
    void startShown(const QStringList& args) {
        ASSERT_NO_FATAL_FAILURE(startProgram(args));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        const QStringList shown = windowsWhen(1);
        ASSERT_EQ(shown.size(), 1) << titles(shown).toStdString() << "\n"
                                   << sessionLogText().toStdString();
    }
    // The windows' titles, one per line, for a failure's message.
    QString titles(const QStringList& ids) const {
        QStringList names;
        for (const QString& id : ids) {
            names << id.trimmed() + QStringLiteral(": ") +
                         display.xdotool({QStringLiteral("getwindowname"), id.trimmed()}).trimmed();
        }
        return names.join(QLatin1Char('\n'));
    }
    // A window that has come beside those seen before; empty when none came.
    QString newWindow(const QStringList& before) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            for (const QString& id : display.windowsOf(p.processId())) {
                if (!before.contains(id)) {
                    return id;
                }
            }
            p.waitForFinished(200);
        }
        return QString();
    }
    // File > Exit in the Control Center; whether the program ended within a minute. One that
    // stays is killed.
    bool exitFromMenu() {
        const QStringList shown = display.windowsOf(p.processId());
        display.keyIn(cc, QStringLiteral("alt+f"));
        if (newWindow(shown).isEmpty()) {
            ADD_FAILURE() << "no File menu came";
        }
        display.keyToFocus(QStringLiteral("x"));
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            p.kill();
            p.waitForFinished(30000);
        }
        return ended;
    }
    // File > Edit Current Ant Notes; the notes window.
    QString openNotes() {
        display.keyIn(cc, QStringLiteral("alt+f"));
        const QString menu = newWindow({cc});
        if (menu.isEmpty()) {
            return QString();
        }
        display.keyToFocus(QStringLiteral("c"));
        return newWindow({cc, menu});
    }
    // The close box of the Control Center (the window manager's close), waiting for the question
    // of the text window.
    QString closeAndWaitForQuestion(const QStringList& open) {
        display.keyIn(cc, QStringLiteral("alt+F4"));
        return newWindow(open);
    }
    // Starts the program, whose notice tells what earlier sessions kept (the log: "Kept work
    // told: " and told); answers it and closes the Control Center then shown.
    void startAnswerNoticeAndEnd(const QString& told) {
        ASSERT_NO_FATAL_FAILURE(startProgram({}));
        const QString notice = windowNamed(QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Kept work told: ") + told))
            << sessionLogText().toStdString();
        ASSERT_NO_FATAL_FAILURE(answerNoticeAndClose(notice));
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
    // Answers the start's notice and closes the Control Center then shown.
    void answerNoticeAndClose(const QString& notice) {
        display.keyIn(notice, QStringLiteral("Return"));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        display.keyIn(cc, QStringLiteral("alt+F4"));
    }
    // Answers the session's Session Log notice (one of those shown), ends the session, and checks
    // that the next start has nothing left to tell.
    void answerLogNoticeAndEnd(const QString& notice, qsizetype shown) {
        display.keyIn(notice, QStringLiteral("Return"));
        for (QDeadlineTimer closed(60000);
             display.windowsOf(p.processId(), QStringLiteral("Session Log")).size() == shown &&
             !closed.hasExpired();) {
            p.waitForFinished(100);
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
    }
    // A start that has nothing to tell: the Control Center alone; then closed.
    void startTellingNothingAndEnd() {
        removeSessionLog();
        ASSERT_NO_FATAL_FAILURE(startShown({}));
        EXPECT_FALSE(sessionLogText().contains(QStringLiteral("Kept work told")))
            << sessionLogText().toStdString();
        display.keyIn(cc, QStringLiteral("alt+F4"));
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
    // Starts the program linked; the description changed by a request, another opened by the
    // next: the "Description Replaced" notice stays up unread.
    void startWithReplacedNoticeUp(QLocalSocket& socket) {
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        send(socket, QStringLiteral("4|2"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        send(socket, QStringLiteral("1|Second.QX"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        ASSERT_FALSE(windowNamed(QStringLiteral("Description Replaced")).isEmpty())
            << sessionLogText().toStdString();
    }
    // Ends the session (SIGTERM) while folders refuse every new name; false, the session left
    // running, where this machine cannot make them refuse.
    bool terminateWhileRefusing(const QStringList& folders) {
        const ImmutableFolders refusing(folders);
        if (!refusing.ready()) {
            return false;
        }
        p.terminate();
        p.waitForFinished(120000);
        return true;
    }
    // Writes a deck with comments at deck, starts the program on it (a new session log), closes its
    // import report and types "new note " into its notes window, returned.
    static constexpr char kCommentedDeck[] =
        "CM Deck\r\nCM old note\r\nCE\r\nGW 1 21 0 -5 10 0 5 10 0.001\r\nGE 0\r\n"
        "FR 0 1 0 0 14 0\r\nEX 0 1 11 0 1 0\r\nXQ\r\nEN\r\n";
    QString startOnDeckTypingNotes(const QString& deck) {
        QFile f(deck);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kCommentedDeck);
        f.close();
        removeSessionLog();
        startProgram({deck});
        cc = windowNamed(QStringLiteral(" v\\. "));
        // The import report of the deck.
        const QString report = windowNamed(QStringLiteral("NEC File Input"));
        if (cc.isEmpty() || report.isEmpty()) {
            ADD_FAILURE() << sessionLogText().toStdString();
            return QString();
        }
        display.keyIn(report, QStringLiteral("alt+F4"));
        EXPECT_EQ(windowsWhen(1).size(), 1) << sessionLogText().toStdString();
        const QString editor = openNotes();
        if (editor.isEmpty()) {
            ADD_FAILURE() << sessionLogText().toStdString();
            return QString();
        }
        display.typeIn(editor, QStringLiteral("new note "));
        return editor;
    }
    // startOnDeckTypingNotes, and Ctrl+S: the notes are in the working file before this returns.
    QString startOnDeckSavingNotes(const QString& deck) {
        const QString editor = startOnDeckTypingNotes(deck);
        if (editor.isEmpty()) {
            return editor;
        }
        display.keyIn(editor, QStringLiteral("ctrl+s"));
        const QString working = instanceFolder() + QStringLiteral("/$NTEMP_Deck.txt");
        for (QDeadlineTimer saved(60000);
             !fileBytes(working).contains("new note") && !saved.hasExpired();) {
            p.waitForFinished(100);
        }
        EXPECT_TRUE(fileBytes(working).contains("new note")) << sessionLogText().toStdString();
        return editor;
    }
    bool fileHolds(const QString& path, const QByteArray& text) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    }

    // Request 12|0, whose reply is the time of day: sent until its reply differs from the one
    // before (last), since the same reply twice is a repeat the log counts instead of writing it,
    // and a phase of the log's file without a line written would pass unseen. Its reply.
    QString stopwatchWritten(QLocalSocket& socket, const QString& last) {
        QString answer;
        do {
            send(socket, QStringLiteral("12|0"));
            answer = reply(socket);
        } while (answer == last && !answer.isEmpty());
        return answer;
    }

    // LAST.QX holding start, beside notes an earlier session carried there (on its record).
    void writeLastWithCarriedNotes(const QByteArray& start) {
        const QString last = antFolder + QStringLiteral("/LAST.QX");
        const QString notes = antFolder + QStringLiteral("/LAST.txt");
        QFile::remove(last);
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(start);
        QFile n(notes);
        ASSERT_TRUE(n.open(QIODevice::WriteOnly | QIODevice::Truncate));
        n.write("older notes\r\n");
        n.close();
        const QString data =
            env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Tarvo/Tarvo 7.0");
        ASSERT_TRUE(QDir().mkpath(data));
        setOwnFileRecord(data + QStringLiteral("/OwnFiles.lst"));
        RecordOwnFile(notes);
        setOwnFileRecord(QString());
    }

    PrivateDisplay display;
    QString cc;
};

// A session end with an unsaved text in a window without a file ends, and keeps the text in a
// file beside the session log that the log names; the next start, which begins that log anew,
// names the kept text once.
TEST_F(SessionEndOnDisplay, AnUnnamedTextIsKeptBesideTheLog) {
    testsupport::Watchdog guard(QStringLiteral("the session with an unnamed text"));
    QFile notes(antFolder + QStringLiteral("/LAST.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    ASSERT_NO_FATAL_FAILURE(startShown({}));
    const QString editor = openNotes();
    ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
    display.keyIn(editor, QStringLiteral("ctrl+n"));
    display.typeIn(editor, QStringLiteral("words nobody saved"));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << "the session end did not end";
    const QString text = sessionLogText();
    const QRegularExpressionMatch kept =
        QRegularExpression(QStringLiteral("is kept in (.*UnsavedText_1\\.txt)")).match(text);
    ASSERT_TRUE(kept.hasMatch()) << text.toStdString();
    EXPECT_EQ(QFileInfo(kept.captured(1)).path(),
              home.path() + QStringLiteral("/Documents/Tarvo 7.0"));
    EXPECT_TRUE(fileHolds(kept.captured(1), "words nobody saved"));
    EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Normal exit"))) << text.toStdString();

    ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(QStringLiteral("UnsavedText_1.txt")));

    // Told once: the start after that shows the Control Center alone.
    ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
}

// A session end never writes a text window's unsaved text over its file: the file stays as it
// was and the text is kept beside the session log, named after the file. The next starts name it
// until the user has answered the notice; one given up at a hang-up counts as unseen.
TEST_F(SessionEndOnDisplay, ANamedTextIsKeptBesideItsFileAndToldUntilSeen) {
    testsupport::Watchdog guard(QStringLiteral("the session with a named text"));
    const QString notesPath = antFolder + QStringLiteral("/Second.txt");
    {
        QFile notes(notesPath);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("old notes\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
    const QString editor = openNotes();
    ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
    display.typeIn(editor, QStringLiteral("half typed "));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << "the session end did not end";
    EXPECT_EQ(p.exitCode(), 0) << sessionLogText().right(3000).toStdString()
                               << p.readAllStandardError().right(3000).toStdString();
    {
        QFile notes(notesPath);
        ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
        EXPECT_EQ(notes.readAll(), QByteArray("old notes\r\n")) << sessionLogText().toStdString();
    }
    const QString kept =
        home.path() + QStringLiteral("/Documents/Tarvo 7.0/UnsavedText_Second.txt");
    EXPECT_TRUE(fileHolds(kept, "half typed")) << sessionLogText().toStdString();

    // The notice, given up by a hang-up, then answered.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "hung up");
        removeSessionLog();
        ASSERT_NO_FATAL_FAILURE(startProgram({}));
        const QString notice = windowNamed(QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        EXPECT_TRUE(
            sessionLogText().contains(QStringLiteral("Kept work told: UnsavedText_Second.txt")))
            << sessionLogText().toStdString();
        if (answered) {
            ASSERT_NO_FATAL_FAILURE(answerNoticeAndClose(notice));
        } else {
            ::kill(static_cast<pid_t>(p.processId()), SIGHUP);
        }
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
}

// A refused entry in an item window's grid gives way to a session end as Esc would: the program
// ends in order and the entry is dropped. Every item window the Control Center's rows open, the
// refusal answered or still up.
TEST_F(SessionEndOnDisplay, ARefusedGridEntryGivesWayToTheSessionEnd) {
    // Over real ground, so that the media window opens too, with an item of each kind NEC has.
    {
        const QString deck = antFolder + QStringLiteral("/items.nec");
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "CM items\nCE\nGW 1 21 0 -5 10 0 5 10 0.001\nGW 2 11 0 -5 12 0 5 12 0.001\nGE 1\n"
            "LD 4 1 11 11 50 0\nTL 1 11 2 6 50 0 0 0 0 0\nNT 1 5 2 6 0 0.01 0 0 0 0.01\n"
            "GN 2 0 0 0 13 0.005\nFR 0 1 0 0 14 0\nEX 0 1 11 0 1 0\nXQ\nEN\n");
        f.close();
        installProgramPorts();
        bool failed = true;
        int32_t refresh = 0;
        int32_t prepare = 0;
        ImportNecFile(deck, failed, refresh, prepare);
        ASSERT_FALSE(failed);
        int32_t result = -1;
        SaveDescRecordFile(antFolder + QStringLiteral("/Items.QX"), 0, result, QString(),
                           QString());
        removeProgramPorts();
        resetCurDesc();
        ASSERT_EQ(result, 0);
    }
    const QString items = antFolder + QStringLiteral("/Items.QX");
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    // The windows as the program lists them; the stepped-diameter view is the Wires window's.
    QList<int32_t> rows;
    for (const QString& type : ItemWindowTypes()) {
        const int32_t row = MenuTypeInfo(type, Description()).ccRow;
        if (!rows.contains(row)) {
            rows << row;
        }
    }
    ASSERT_GE(rows.size(), 8);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int32_t code = rows[i];
        const bool boxUp = i % 2 == 1;
        SCOPED_TRACE(QStringLiteral("Control Center row %1, the refusal %2")
                         .arg(code)
                         .arg(boxUp ? QStringLiteral("up") : QStringLiteral("answered"))
                         .toStdString());
        testsupport::Watchdog guard(QStringLiteral("the refused entry"));
        removeSessionLog();
        ASSERT_NO_FATAL_FAILURE(startShown({items}));
        display.keyIn(cc, QStringLiteral("shift+Tab"));
        display.keyToFocus(QStringLiteral("ctrl+Home"));
        for (int32_t k = 2; k < code; ++k) {
            display.keyToFocus(QStringLiteral("Down"));
        }
        display.keyToFocus(QStringLiteral("Return"));
        const QString window = newWindow({cc});
        ASSERT_FALSE(window.isEmpty()) << sessionLogText().toStdString();
        display.typeIn(window, QStringLiteral("abc"));
        display.keyIn(window, QStringLiteral("Return"));
        const QString box = newWindow({cc, window});
        ASSERT_FALSE(box.isEmpty()) << sessionLogText().toStdString();
        if (!boxUp) {
            display.keyIn(box, QStringLiteral("Return"));
            ASSERT_EQ(windowsWhen(2).size(), 2) << sessionLogText().toStdString();
        }
        p.terminate();
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            ADD_FAILURE() << "the session end did not end\n"
                          << sessionLogText().right(3000).toStdString();
            p.kill();
            p.waitForFinished(30000);
            continue;
        }
        expectEndedInOrder();
        EXPECT_EQ(p.exitCode(), 0)
            << sessionLogText().right(3000).toStdString() << endErrors.right(3000).toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
            << sessionLogText().toStdString();
        EXPECT_TRUE(fileHolds(last, "items")) << sessionLogText().toStdString();
    }
}

// A description folder chosen for the session alone (Options > Folders, no Save As Default):
// LAST.QX still goes to the folder the next start reads, however the session ends. The chooser
// takes "ant" beside "Ant" as the folder it is.
TEST_F(SessionEndOnDisplay, LastQxStaysWhereTheNextStartReadsIt) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/Other")));
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/ant")));
    ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Second.QX"),
                            docs + QStringLiteral("/ant/Lower.QX")));
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    QFile::copy(last, antFolder + QStringLiteral("/Start.QX.kept"));
    // Options > Folders > Description, the folder the key picks in the chooser's tree.
    const auto chooseFolder = [this](const QString& key) {
        display.keyIn(cc, QStringLiteral("alt+o"));
        const QString menu = newWindow({cc});
        display.keyToFocus(QStringLiteral("f"));
        newWindow({cc, menu});
        display.keyToFocus(QStringLiteral("Return"));
        const QString chooser = windowNamed(QStringLiteral("Select description file folder"));
        if (chooser.isEmpty()) {
            return false;
        }
        display.keyIn(chooser, QStringLiteral("shift+Tab"));
        display.keyToFocus(key);
        display.keyToFocus(QStringLiteral("Return"));
        return windowsWhen(1).size() == 1;
    };
    for (const bool exitCommand : {false, true}) {
        SCOPED_TRACE(exitCommand ? "File > Exit" : "SIGTERM");
        testsupport::Watchdog guard(QStringLiteral("the session in another folder"));
        QFile::remove(last);
        ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Start.QX.kept"), last));
        QFile::remove(docs + QStringLiteral("/Other/LAST.QX"));
        ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
        ASSERT_TRUE(chooseFolder(QStringLiteral("o"))) << sessionLogText().toStdString();
        if (exitCommand) {
            display.keyIn(cc, QStringLiteral("alt+f"));
            newWindow({cc});
            display.keyToFocus(QStringLiteral("x"));
        } else {
            p.terminate();
        }
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << sessionLogText().right(3000).toStdString()
                                   << p.readAllStandardError().right(3000).toStdString();
        EXPECT_TRUE(fileHolds(last, "Second")) << sessionLogText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/Other/LAST.QX")));
    }
    testsupport::Watchdog guard(QStringLiteral("the session in ant"));
    ASSERT_NO_FATAL_FAILURE(startShown({}));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(connectLink(socket));
    // The tree reads a folder's neighbours after it opens: a key that comes before them finds
    // "Ant" again. Choose until the chooser's tree has them; a chooser that turns "ant" into
    // "Ant" never gets there.
    QString answer;
    for (int32_t attempt = 0; attempt < 5 && answer != QStringLiteral("0"); ++attempt) {
        ASSERT_TRUE(chooseFolder(QStringLiteral("a"))) << sessionLogText().toStdString();
        // A name alone is looked for in the description folder.
        send(socket, QStringLiteral("1|Lower.QX"));
        answer = reply(socket);
    }
    EXPECT_EQ(answer, QStringLiteral("0")) << sessionLogText().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
}

// File > Exit keeps the description aside where LAST.QX is a link of the user's, and says so in a
// box; the session ends (SIGTERM) while that box is up. The end is a normal one and its log names
// the kept file, as the next start does: the box given up is no description lost.
TEST_F(SessionEndOnDisplay, ASessionEndInTheKeptBoxLogsWhereTheDescriptionIs) {
    testsupport::Watchdog guard(QStringLiteral("the exit with LAST.QX a link"));
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString mine = home.path() + QStringLiteral("/Sync/Mine.QX");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mine).path()));
    ASSERT_TRUE(QFile::copy(last, mine));
    QFile::remove(last);
    ASSERT_TRUE(QFile::link(mine, last));
    const QString before = testsupport::lookAtEntry(last);
    ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
    display.keyIn(cc, QStringLiteral("alt+f"));
    newWindow({cc});
    display.keyToFocus(QStringLiteral("x"));
    ASSERT_FALSE(windowNamed(QStringLiteral("Description Kept")).isEmpty())
        << sessionLogText().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    expectEndedInOrder();
    EXPECT_EQ(p.exitCode(), 0) << endErrors.right(3000).toStdString();
    const QString kept = docs + QStringLiteral("/UnsavedDescription_1.QX");
    EXPECT_TRUE(fileHolds(kept, "Second"));
    EXPECT_EQ(testsupport::lookAtEntry(last).toStdString(), before.toStdString());
    const QString log = sessionLogText();
    const QString afterEnd = log.mid(log.indexOf(QStringLiteral("Session end requested")));
    EXPECT_TRUE(afterEnd.contains(QStringLiteral("the description is kept in ") + kept))
        << log.toStdString();
    EXPECT_FALSE(afterEnd.contains(QStringLiteral("LAST.QX was not written"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("EndPgm: Normal exit"))) << log.toStdString();
}

// A session that ended in order with a description that failed its check: File > Exit, where the
// user agreed to end, keeps it in a file of its own that the next start tells; the session end
// (SIGTERM) keeps it in the undo files, and the next start offers it back saying why, not as a
// crash, nor logs it as one. The session that took it over and then crashes is offered as a crash.
TEST_F(SessionEndOnDisplay, AnOrderlyEndIsNotToldAsAnAbruptOne) {
    // The next start, a restore offered answered Yes as the user would; its log.
    const auto startSayingYes = [this]() -> QString {
        removeSessionLog();
        startProgram({});
        QDeadlineTimer deadline(120000);
        while (!sessionLogText().contains(QStringLiteral("Initialization complete")) &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            display.pressIn(p.processId(), QStringLiteral("y"));
            p.waitForFinished(500);
        }
        return sessionLogText();
    };
    const QRegularExpression offer(QStringLiteral("Restore offered: [^\\r\\n]*"));
    saveDescription(QStringLiteral("ZeroWire"), [](Description& d) {
        for (int axis = 1; axis <= 3; ++axis) {
            d.WireEnds(axis, 2, 1) = d.WireEnds(axis, 1, 1);
        }
    });
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    for (const bool exitCommand : {true, false}) {
        SCOPED_TRACE(exitCommand ? "File > Exit" : "SIGTERM");
        testsupport::Watchdog guard(QStringLiteral("the sessions with a failing description"));
        QDir(instanceFolder()).removeRecursively();
        removeSessionLog();
        // What the exit kept was told (and is no longer told once gone).
        for (const QString& name : filesNamed(docs, QStringLiteral("UnsavedDescription_"))) {
            QFile::remove(docs + QLatin1Char('/') + name);
        }
        ASSERT_NO_FATAL_FAILURE(startShown({}));
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(connectLink(socket));
        send(socket, QStringLiteral("1|ZeroWire.QX"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        socket.abort();
        const QStringList shown = display.windowsOf(p.processId());
        if (exitCommand) {
            // The check's own message, then "Unable To Save Description": Enter there goes back,
            // Ok ends the program with the description kept in a file of its own.
            for (const bool end : {false, true}) {
                SCOPED_TRACE(end ? "Ok" : "Enter");
                display.keyIn(cc, QStringLiteral("alt+f"));
                newWindow(shown);
                display.keyToFocus(QStringLiteral("x"));
                QStringList told;
                while (p.state() == QProcess::Running && told.size() < 4) {
                    const QString box = newWindow(shown);
                    if (box.isEmpty()) {
                        break;
                    }
                    told << titles({box});
                    if (told.last().contains(QStringLiteral("Unable To Save"))) {
                        if (end) {
                            display.keyIn(box, QStringLiteral("shift+Tab"));
                            display.keyToFocus(QStringLiteral("space"));
                        } else {
                            display.keyIn(box, QStringLiteral("Return"));
                            QDeadlineTimer gone(60000);
                            while (display.windowsOf(p.processId()).contains(box) &&
                                   !gone.hasExpired()) {
                                p.waitForFinished(200);
                            }
                        }
                        break;
                    }
                    display.keyIn(box, QStringLiteral("Return"));
                    p.waitForFinished(500);
                }
                EXPECT_TRUE(told.join(QLatin1Char(' ')).contains(QStringLiteral("Unable To Save")))
                    << told.join(QLatin1Char('\n')).toStdString();
                if (end) {
                    EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(120000));
                } else {
                    EXPECT_EQ(p.state(), QProcess::Running);
                    EXPECT_FALSE(sessionLogText().contains(QStringLiteral("EndPgm")))
                        << sessionLogText().toStdString();
                }
            }
        } else {
            p.terminate();
        }
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(120000))
            << sessionLogText().toStdString();
        const QString ended = sessionLogText();
        const QString next = startSayingYes();
        ASSERT_TRUE(next.contains(QStringLiteral("Initialization complete"))) << next.toStdString();
        const QRegularExpressionMatch offered = offer.match(next);
        EXPECT_EQ(offered.hasMatch(), !exitCommand) << ended.toStdString() << next.toStdString();
        // Told as the Control Center comes up.
        const QString keptTold = QStringLiteral("Kept work told: UnsavedDescription_");
        for (QDeadlineTimer told(exitCommand ? 120000 : 0); !sessionLogText().contains(keptTold) &&
                                                            !told.hasExpired() &&
                                                            p.state() == QProcess::Running;) {
            p.waitForFinished(200);
        }
        EXPECT_EQ(sessionLogText().contains(keptTold), exitCommand)
            << sessionLogText().toStdString();
        EXPECT_FALSE(next.contains(QStringLiteral("after crash"))) << next.toStdString();
        if (offered.hasMatch()) {
            EXPECT_FALSE(offered.captured(0).contains(QStringLiteral("abruptly")))
                << offered.captured(0).toStdString();
            EXPECT_TRUE(offered.captured(0).contains(
                QStringLiteral("the description failed its check before saving")))
                << offered.captured(0).toStdString();
            EXPECT_TRUE(
                next.contains(QStringLiteral("Restored the description the last session kept (")))
                << next.toStdString();
            // The session that took the work over crashes: that is what the next start tells.
            p.kill();
            ASSERT_TRUE(p.waitForFinished(120000));
            const QString afterCrash = startSayingYes();
            const QRegularExpressionMatch again = offer.match(afterCrash);
            EXPECT_TRUE(again.hasMatch() && again.captured(0).contains(QStringLiteral("abruptly")))
                << afterCrash.toStdString();
            EXPECT_TRUE(afterCrash.contains(QStringLiteral("Restored after crash")))
                << afterCrash.toStdString();
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
}

// A description the start restored from the undo files (the session ended with LAST.QX's disk
// full) is held by no file: when File > Exit cannot write LAST.QX either, its box says that Exit
// Without Saving loses the changes, as it does for a description changed in this session, and the
// restore's offer names why LAST.QX was not written.
TEST_F(SessionEndOnDisplay, ARestoredDescriptionIsNoSavedOneAtTheExit) {
    testsupport::Watchdog guard(QStringLiteral("the sessions with LAST.QX's disk full"));
    const auto disk = descriptionsOnSmallDisk(antFolder, "size=1m");
    if (!disk) {
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    ASSERT_NO_FATAL_FAILURE(startShown({}));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(connectLink(socket));
    send(socket, QStringLiteral("4|2"));
    EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    socket.abort();
    const QString filler = antFolder + QStringLiteral("/filler");
    const auto removeFiller = qScopeGuard([&filler] { QFile::remove(filler); });
    {
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (const qsizetype size : {qsizetype(65536), qsizetype(4096), qsizetype(1)}) {
            const QByteArray block(size, 'x');
            while (f.write(block) == block.size()) {
            }
        }
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    ASSERT_TRUE(sessionLogText().contains(QStringLiteral("the undo files stay for the next start")))
        << sessionLogText().toStdString();
    // The next start, the restore offered answered Yes as the user would.
    removeSessionLog();
    ASSERT_NO_FATAL_FAILURE(startProgram({}));
    for (QDeadlineTimer deadline(120000);
         !sessionLogText().contains(QStringLiteral("Initialization complete")) &&
         !deadline.hasExpired() && p.state() == QProcess::Running;) {
        display.pressIn(p.processId(), QStringLiteral("y"));
        p.waitForFinished(500);
    }
    const QString started = sessionLogText();
    ASSERT_TRUE(started.contains(QStringLiteral("Restored the description the last session kept")))
        << started.toStdString();
    const QRegularExpressionMatch offered =
        QRegularExpression(QStringLiteral("Restore offered: [^\\r\\n]*")).match(started);
    EXPECT_TRUE(offered.captured(0).contains(QStringLiteral("No space left on device")))
        << offered.captured(0).toStdString();
    cc = windowNamed(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
    ASSERT_EQ(windowsWhen(1).size(), 1) << sessionLogText().toStdString();
    // File > Exit: LAST.QX cannot be written; Enter goes back.
    display.keyIn(cc, QStringLiteral("alt+F4"));
    const QString box = newWindow({cc});
    ASSERT_FALSE(box.isEmpty()) << sessionLogText().toStdString();
    display.keyIn(box, QStringLiteral("Return"));
    for (QDeadlineTimer deadline(120000);
         !sessionLogText().contains(QStringLiteral("** Unable to save Last.qx")) &&
         !deadline.hasExpired() && p.state() == QProcess::Running;) {
        p.waitForFinished(200);
    }
    const QString told = sessionLogText();
    const qsizetype at = told.indexOf(QStringLiteral("** Unable to save Last.qx"));
    ASSERT_GE(at, 0) << told.toStdString();
    EXPECT_TRUE(told.mid(at, told.indexOf(QLatin1Char('\n'), at) - at)
                    .contains(QStringLiteral("The description has changes that no file holds: "
                                             "Exit Without Saving loses them")))
        << told.toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
}

// Cancel on a text window's question at the exit returns to the program as it was; Yes there
// saves the notes before LAST.QX is written, so LAST.QX carries them.
TEST_F(SessionEndOnDisplay, TheTextWindowsQuestionComesBeforeTheExit) {
    testsupport::Watchdog guard(QStringLiteral("the exit with edited notes"));
    const QString notesPath = antFolder + QStringLiteral("/Second.txt");
    QFile notes(notesPath);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("old notes\r\n");
    notes.close();
    ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
    const QString editor = openNotes();
    ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
    display.typeIn(editor, QStringLiteral("new notes "));

    QString question = closeAndWaitForQuestion({cc, editor});
    ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
    EXPECT_FALSE(sessionLogText().contains(QStringLiteral("EndPgm")))
        << "the exit ran before the question";
    display.keyIn(question, QStringLiteral("Escape"));
    const QStringList left = windowsWhen(2);
    EXPECT_TRUE(left.contains(cc) && left.contains(editor)) << sessionLogText().toStdString();

    question = closeAndWaitForQuestion({cc, editor});
    ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
    display.keyIn(question, QStringLiteral("y"));
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().right(6000).toStdString();
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
        << sessionLogText().toStdString();
    EXPECT_TRUE(fileHolds(notesPath, "new notes"));
    EXPECT_TRUE(fileHolds(antFolder + QStringLiteral("/LAST.txt"), "new notes"));
}

// Every modal dialog the user can have up when the session ends (logout, shutdown, kill PID): the
// program gives up every dialog as a Cancel does, asks nothing again and ends within its watchdog;
// the description goes to LAST.QX (or, when that is read-only, stays in the undo files), and a
// text nobody saved goes to a file beside the log.
TEST_F(SessionEndOnDisplay, EveryDialogUpGivesWayToTheSessionEnd) {
    QFile(antFolder + QStringLiteral("/Second.txt")).open(QIODevice::WriteOnly);
    // A frequency file without a frequency: the sweep offers to edit it, and asks again after.
    const QString badFreqs = antFolder + QStringLiteral("/nofreqs.txt");
    {
        QFile f(badFreqs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no frequencies here\n");
    }
    ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("Swept"), [&badFreqs](Description&) {
        calcState().SweepFreqFileName = badFreqs;
    }));
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    QFile::copy(last, antFolder + QStringLiteral("/Start.QX.kept"));

    // What brings the dialog up; the dialog's window.
    using Road = std::function<QString(QLocalSocket&)>;
    struct Case {
        const char* name;
        QString open;  // the description started with
        bool edit;     // a change to the description first (an undo step)
        Road road;
        int signal = SIGTERM;
        bool textKept = false;      // an unsaved text goes to UnsavedText_1.txt
        bool lastReadOnly = false;  // LAST.QX is read-only: it stays, the undo files stay
        bool engine = false;        // the road runs nec2c
    };
    // Keys in the window as a user presses them, each waiting for the window it brings up (a key
    // after one that opened a menu goes to the menu); the last window that came.
    const auto keysIn = [this](const QString& window, const QStringList& keys) {
        QStringList seen = display.windowsOf(p.processId());
        QString last = window;
        bool inMenu = false;
        for (const QString& key : keys) {
            if (inMenu) {
                display.keyToFocus(key);
            } else {
                display.keyIn(last, key);
            }
            inMenu = key.startsWith(QStringLiteral("alt+"));
            last = newWindow(seen);
            if (last.isEmpty()) {
                return last;
            }
            seen << last;
        }
        return last;
    };
    const auto menu = [this, keysIn](const QString& keys) -> Road {
        return [this, keysIn, keys](QLocalSocket&) {
            return keysIn(cc, keys.split(QLatin1Char(' ')));
        };
    };
    // An Untitled text typed in a text window, then keys in that window.
    const auto text = [this, keysIn](const QString& keys) -> Road {
        return [this, keysIn, keys](QLocalSocket&) {
            const QString editor = openNotes();
            if (editor.isEmpty()) {
                return QString();
            }
            display.keyIn(editor, QStringLiteral("ctrl+n"));
            display.typeIn(editor, QStringLiteral("words nobody saved"));
            return keysIn(editor, keys.split(QLatin1Char(' ')));
        };
    };
    const Road none = [](QLocalSocket&) { return QStringLiteral("none"); };
    const QString second = antFolder + QStringLiteral("/Second.QX");
    // nec2c takes several seconds for this many segments on one wire; at 30 MHz they are short
    // enough for no segmentation warning to open a window at the start.
    ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("Long"), [](Description& d) {
        d.WireEnds(3, 1, 1) = -100.0f;
        d.WireEnds(3, 2, 1) = 100.0f;
        d.WireSegs(1) = 2000;
        d.DescRecord.FreqMHz = 30.0f;
    }));
    const QString longRun = antFolder + QStringLiteral("/Long.QX");
    // A client's run, its progress window up.
    const Road requestsRun = [this](QLocalSocket& socket) {
        send(socket, QStringLiteral("3"));
        return windowNamed(QStringLiteral("^Running"));
    };
    const std::vector<Case> cases = {
        {"Open's file dialog", second, false, menu(QStringLiteral("alt+f o"))},
        {"Save As's file dialog", second, false, menu(QStringLiteral("alt+f s")), SIGHUP},
        {"Add Description's file dialog", second, false, menu(QStringLiteral("alt+f a"))},
        {"View File's file dialog", second, false, menu(QStringLiteral("alt+f v"))},
        {"Edit File's file dialog", second, false, menu(QStringLiteral("alt+f e")), SIGHUP},
        {"Edit Antenna Notes' file dialog", second, false, menu(QStringLiteral("alt+f n"))},
        {"the question to save the changed description before Open", second, true,
         menu(QStringLiteral("alt+f o"))},
        {"the Save As that Yes to that question brings up", second, true,
         menu(QStringLiteral("alt+f o y"))},
        {"an input dialog (Options > Power Level)", second, false, menu(QStringLiteral("alt+o p"))},
        {"a text window's question before File > Open", second, false,
         text(QStringLiteral("ctrl+o")), SIGTERM, true},
        {"a text window's Save As reached by File > Open and Yes", second, false,
         text(QStringLiteral("ctrl+o y")), SIGTERM, true},
        {"a text window's Save As reached by File > New and Yes", second, false,
         text(QStringLiteral("ctrl+n y")), SIGHUP, true},
        {"a text window's Save As reached by File > Exit and Yes", second, false,
         text(QStringLiteral("alt+f x y")), SIGTERM, true},
        {"a text window's print dialog", second, false, text(QStringLiteral("ctrl+p")), SIGTERM,
         true},
        {"the frequency-file editor of a sweep without valid frequencies",
         antFolder + QStringLiteral("/Swept.QX"), false,
         [this](QLocalSocket& socket) {
             send(socket, QStringLiteral("4|33"));
             return windowNamed(QStringLiteral("nofreqs"));
         }},
        {"no dialog, LAST.QX read-only", second, true, none, SIGTERM, false, true},
        {"the Save As of the changed description, LAST.QX read-only", second, true,
         menu(QStringLiteral("alt+f o y")), SIGHUP, false, true},
        {"a client's run", longRun, false, requestsRun, SIGTERM, false, false, true},
        {"the user's question whether to stop a client's run", longRun, false,
         [this, requestsRun](QLocalSocket& socket) {
             const QString progress = requestsRun(socket);
             if (progress.isEmpty()) {
                 return progress;
             }
             display.keyIn(progress, QStringLiteral("Escape"));
             return windowNamed(QStringLiteral("^Cancel"));
         },
         SIGTERM, false, false, true},
        {"the notice a client's request left on the screen", second, true,
         [this](QLocalSocket& socket) {
             send(socket, QStringLiteral("1|Second.QX"));
             return windowNamed(QStringLiteral("Description Replaced"));
         }},
    };
    const bool engine = QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.engine && !engine) {
            continue;
        }
        testsupport::Watchdog guard(QString::fromLatin1(c.name), 600000);
        QFile::setPermissions(last, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(last);
        ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Start.QX.kept"), last));
        QDir(instanceFolder()).removeRecursively();
        const QString keptText =
            home.path() + QStringLiteral("/Documents/Tarvo 7.0/UnsavedText_1.txt");
        QFile::remove(keptText);
        removeSessionLog();

        ASSERT_NO_FATAL_FAILURE(startShown({c.open}));
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(connectLink(socket));
        if (c.edit) {
            send(socket, QStringLiteral("4|2"));
            ASSERT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        }
        QByteArray lastBefore;
        if (c.lastReadOnly) {
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            lastBefore = f.readAll();
            ASSERT_TRUE(QFile::setPermissions(last, QFile::ReadOwner | QFile::ReadGroup));
        }
        const QString dialog = c.road(socket);
        ASSERT_FALSE(dialog.isEmpty()) << sessionLogText().toStdString();

        ::kill(static_cast<pid_t>(p.processId()), c.signal);
        const bool ended = p.waitForFinished(120000);
        const QString text = sessionLogText();
        if (!ended) {
            ADD_FAILURE() << "the session end did not end\n" << text.right(4000).toStdString();
            p.kill();
            p.waitForFinished(30000);
            continue;
        }
        expectEndedInOrder();
        // Nothing is asked again and again.
        EXPECT_LE(text.count(QStringLiteral("Message not waited for (session end)")), 3)
            << text.right(4000).toStdString();
        EXPECT_FALSE(
            text.contains(QStringLiteral("Message not waited for (session end), answered 6")))
            << text.right(4000).toStdString();
        if (c.lastReadOnly) {
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), lastBefore) << "LAST.QX lost its protection";
            EXPECT_TRUE(text.contains(
                QStringLiteral("Session end: LAST.QX was not written (it is read-only")))
                << text.toStdString();
            EXPECT_TRUE(QFileInfo::exists(instanceFolder() + QStringLiteral("/Undo/CRInfo.TMP")))
                << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Normal exit")))
                << text.right(4000).toStdString();
            EXPECT_TRUE(fileHolds(last, QFileInfo(c.open).completeBaseName().toUtf8()))
                << text.right(4000).toStdString();
        }
        if (c.textKept) {
            EXPECT_TRUE(fileHolds(keptText, "words nobody saved"))
                << text.right(4000).toStdString();
        }
    }
    QFile::setPermissions(last, QFile::ReadOwner | QFile::WriteOwner);
}

// A start with a description file that cannot be read loads the internal default; however the
// session then ends, before the default was changed, LAST.QX keeps the last session's work.
TEST_F(SessionEndOnDisplay, AStartWithAnUnreadableFileKeepsLastQx) {
    const QString fifo = home.path() + QStringLiteral("/pipe.QX");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = antFolder + QStringLiteral("/Folder.QX");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString large = antFolder + QStringLiteral("/Large.QX");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(UserFileLimit(UserFileKind::Description) + 1));
    }
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    QFile kept(last);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    kept.close();

    enum class Ending { CloseBox, Sigterm, SigtermWithBoxUp, Sighup, FileExit };
    // What the user does with the stand-in: nothing, Frequency 200 then Ctrl+Z (the stand-in's
    // content again), or Frequency 200 kept.
    enum class Change { None, Undone, Kept };
    struct Case {
        const char* name;
        QString file;
        Ending ending;
        Change change = Change::None;
    };
    const QString missing = antFolder + QStringLiteral("/Missing.QX");
    const Case cases[] = {
        {"a missing file, then the close box", missing, Ending::CloseBox},
        {"a mistyped name, then SIGTERM", antFolder + QStringLiteral("/Secnod.QX"),
         Ending::Sigterm},
        {"a FIFO, then the close box", fifo, Ending::CloseBox},
        {"a folder, then SIGHUP", folder, Ending::Sighup},
        {"a file too large, then SIGTERM", large, Ending::Sigterm},
        {"a missing file, SIGTERM while its message is up", missing, Ending::SigtermWithBoxUp},
        {"changed then undone to the default, then SIGTERM", missing, Ending::Sigterm,
         Change::Undone},
        {"changed then undone to the default, then File > Exit", missing, Ending::FileExit,
         Change::Undone},
        {"changed and kept, then SIGTERM", missing, Ending::Sigterm, Change::Kept},
    };
    const auto count = [this](const QString& line) { return sessionLogText().count(line); };
    // Waits for one more of the log line than there were.
    const auto waitForAnother = [&](const QString& line, qsizetype before) {
        QDeadlineTimer deadline(120000);
        while (count(line) <= before && !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(100);
        }
        return count(line) > before;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Watchdog guard(QString::fromLatin1(c.name));
        {
            QFile restore(last);
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
            ASSERT_EQ(restore.write(before), before.size());
        }
        removeSessionLog();
        ASSERT_NO_FATAL_FAILURE(startProgram({c.file}));
        const QString box = windowNamed(QStringLiteral("File Error"));
        ASSERT_FALSE(box.isEmpty()) << sessionLogText().toStdString();
        if (c.ending == Ending::SigtermWithBoxUp) {
            p.terminate();
        } else {
            display.keyIn(box, QStringLiteral("Return"));
            cc = windowNamed(QStringLiteral(" v\\. "));
            ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
            ASSERT_TRUE(waitForLog(QStringLiteral("Initialization complete")));
            if (c.change != Change::None) {
                // The Control Center's Frequency row.
                const qsizetype steps = count(QStringLiteral("End AddUndo"));
                display.keyIn(cc, QStringLiteral("shift+Tab"));
                display.keyToFocus(QStringLiteral("ctrl+Home"));
                display.keyToFocus(QStringLiteral("Down"));
                display.keyToFocus(QStringLiteral("Return"));
                const QString input = windowNamed(QStringLiteral("^Frequency$"));
                ASSERT_FALSE(input.isEmpty()) << sessionLogText().toStdString();
                display.keyIn(input, QStringLiteral("ctrl+a"));
                display.typeIn(input, QStringLiteral("200"));
                display.keyIn(input, QStringLiteral("Return"));
                ASSERT_TRUE(waitForAnother(QStringLiteral("End AddUndo"), steps))
                    << sessionLogText().toStdString();
                if (c.change == Change::Undone) {
                    const qsizetype undos = count(QStringLiteral("End UndoRedo"));
                    display.keyIn(cc, QStringLiteral("ctrl+z"));
                    ASSERT_TRUE(waitForAnother(QStringLiteral("End UndoRedo"), undos))
                        << sessionLogText().toStdString();
                }
            }
            if (c.ending == Ending::CloseBox) {
                display.keyIn(cc, QStringLiteral("alt+F4"));
            } else if (c.ending == Ending::FileExit) {
                display.keyIn(cc, QStringLiteral("alt+f"));
                newWindow({cc});
                display.keyToFocus(QStringLiteral("x"));
            } else {
                ::kill(static_cast<pid_t>(p.processId()),
                       c.ending == Ending::Sighup ? SIGHUP : SIGTERM);
            }
        }
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
            << sessionLogText().toStdString();
        QFile after(last);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        if (c.change == Change::Kept) {
            // The user's work: the changed stand-in is the description the next start opens.
            EXPECT_TRUE(after.readAll().contains("Default")) << sessionLogText().toStdString();
        } else {
            EXPECT_EQ(after.readAll(), before) << "LAST.QX was overwritten\n"
                                               << sessionLogText().toStdString();
        }
    }
}

// Print to File into a FIFO from a text window's print dialog: the name is checked before anything
// opens it, whether the FIFO was the name offered or came while the dialog was up; the program
// goes on and ends at the session end.
TEST_F(SessionEndOnDisplay, APrintIntoAFifoNeverHoldsTheProgram) {
    QFile(antFolder + QStringLiteral("/Second.txt")).open(QIODevice::WriteOnly);
    for (const bool fifoFirst : {true, false}) {
        SCOPED_TRACE(fifoFirst ? "the FIFO is the name offered" : "the FIFO comes meanwhile");
        testsupport::Watchdog guard(QStringLiteral("the print into a FIFO"));
        const QString logFolder = home.path() + QStringLiteral("/Documents/Tarvo 7.0/");
        QFile::remove(logFolder + QStringLiteral("LastRun.log"));
        // The notes the round before kept would bring their notice up at this start.
        for (const QString& kept : QDir(logFolder).entryList({QStringLiteral("UnsavedText_*")})) {
            QFile::remove(logFolder + kept);
        }
        ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
        const QString editor = openNotes();
        ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
        display.typeIn(editor, QStringLiteral("some notes"));
        // The name the print offers: the window's title in the output folder.
        QString name = display.xdotool({QStringLiteral("getwindowname"), editor}).trimmed();
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_ -]")), QStringLiteral("_"));
        const QString fifo =
            home.path() + QStringLiteral("/Documents/Tarvo 7.0/") + name + QStringLiteral(".pdf");
        QFile::remove(fifo);
        if (fifoFirst) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        const QStringList before = display.windowsOf(p.processId());
        display.keyIn(editor, QStringLiteral("ctrl+p"));
        const QString dialog = newWindow(before);
        ASSERT_FALSE(dialog.isEmpty()) << sessionLogText().toStdString();
        if (!fifoFirst) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        display.keyIn(dialog, QStringLiteral("Return"));
        // The print is refused with a message, or goes to another file; either way the program
        // is free to act on the session end.
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running &&
               !sessionLogText().contains(QStringLiteral("Unable to print to the file")) &&
               display.windowsOf(p.processId()).contains(dialog)) {
            p.waitForFinished(200);
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << "the print held the program\n"
                                               << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
            << sessionLogText().toStdString();
        QFileInfo left(fifo);
        EXPECT_TRUE(left.exists() && !left.isFile()) << "the FIFO was replaced";
        QFile::remove(fifo);
    }
}

// Kept work: what a session keeps aside of the user's work, and what it cannot keep, is told at
// the following starts until the user has seen it.

// Changed descriptions replaced by requests, their notices given up at the session end, are told
// at each start until the user has seen them; a name the program did not write is never told.
TEST_F(SessionEnd, KeptDescriptionsAreToldUntilSeenAndOnlyThose) {
    testsupport::Watchdog guard(QStringLiteral("the sessions with kept descriptions"));
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    for (int n = 1; n <= 3; ++n) {
        send(socket, QStringLiteral("4|2"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
        send(socket, QStringLiteral("1|Second.QX"));
        EXPECT_EQ(reply(socket), QStringLiteral("0")) << sessionLogText().toStdString();
    }
    EXPECT_EQ(filesNamed(docs, QStringLiteral("UnsavedDescription_")).size(), 3);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    // A user's link by a name a kept text could have.
    ASSERT_TRUE(QFile::link(antFolder + QStringLiteral("/Second.QX"),
                            docs + QStringLiteral("/UnsavedText_1.txt")));
    // A kept file rewritten under its name as it was (a sync tool: a new file number) is still
    // the one kept; one rewritten with other bytes is the user's now.
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("/UnsavedDescription_2.QX"), QByteArray()},
          std::pair{QStringLiteral("/UnsavedDescription_3.QX"), QByteArray("the user's own\n")}}) {
        const QString kept = docs + name;
        QByteArray content = bytes;
        if (content.isEmpty()) {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        QFile f(kept + QStringLiteral(".new"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(f.fileName()).constData(),
                           QFile::encodeName(kept).constData()),
                  0);
    }

    // The start's notice, given up by a session end twice: told again each time.
    const QString told =
        QStringLiteral("Kept work told: UnsavedDescription_1.QX, UnsavedDescription_2.QX");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), QStringList());
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(waitForLog(QStringLiteral("Kept work told"))) << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(told)) << sessionLogText().toStdString();
        EXPECT_FALSE(sessionLogText().contains(QStringLiteral("UnsavedText_1.txt")))
            << sessionLogText().toStdString();
        const QString log = sessionLogText();
        const qsizetype at = log.indexOf(QStringLiteral("Kept work told"));
        EXPECT_FALSE(log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at)
                         .contains(QStringLiteral("UnsavedDescription_3.QX")))
            << log.toStdString();
        // The record of the one rewritten is forgotten, said once.
        EXPECT_EQ(log.contains(QStringLiteral("Kept work no longer told: ") + docs +
                               QStringLiteral("/UnsavedDescription_3.QX")),
                  start == 1)
            << log.toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
    EXPECT_TRUE(QFileInfo(docs + QStringLiteral("/UnsavedText_1.txt")).isSymLink());
}

// Two instances share one LAST.QX: however they end (a logout's SIGTERM to both, or File > Exit
// in turn), neither session's description is lost, and the next start tells where the other is.
// Notes without a word (each description's notes file is empty) are kept nowhere.
TEST_F(SessionEndOnDisplay, TwoInstancesEndingKeepBothDescriptionsAndOnlyThose) {
    ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("SevenOne"), [](Description&) {}));
    ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("SevenTwo"), [](Description&) {}));
    for (const char* notes : {"/SevenOne.txt", "/SevenTwo.txt"}) {
        QFile f(antFolder + QLatin1String(notes));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QByteArray start = fileBytes(last);
    const auto logOf = [&docs](const QString& name) {
        QFile f(docs + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Two started on the same description that neither changes leave nothing to keep: the later
    // end's LAST.QX holds what the earlier one's did, but for the time it was written.
    struct Case {
        const char* name;
        QStringList first;
        QStringList second;
        bool exitCommand;
        qsizetype kept;
    };
    const QString one = antFolder + QStringLiteral("/SevenOne.QX");
    const QString two = antFolder + QStringLiteral("/SevenTwo.QX");
    const QList<Case> cases = {
        {"differing, SIGTERM to both", {one}, {two}, false, 1},
        {"differing, File > Exit in turn", {one}, {two}, true, 1},
        {"both on LAST.QX, unchanged, SIGTERM to both", {}, {}, false, 0},
        {"both on one file, unchanged, File > Exit in turn", {one}, {one}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool exitCommand = c.exitCommand;
        testsupport::Watchdog guard(QStringLiteral("the two instances"));
        for (const QString& kept : filesNamed(docs, QStringLiteral("UnsavedDescription_"))) {
            QFile::remove(docs + QLatin1Char('/') + kept);
        }
        // Notes an earlier session left with LAST.QX: the first to end empties them.
        ASSERT_NO_FATAL_FAILURE(writeLastWithCarriedNotes(start));
        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        QFile::remove(docs + QStringLiteral("/LastRun_Inst2.log"));
        ASSERT_NO_FATAL_FAILURE(startShown(c.first));
        const QString cc1 = cc;
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(testsupport::buildDir() + QStringLiteral("/Velmora"), c.second);
        ASSERT_TRUE(second.waitForStarted(30000));
        QDeadlineTimer up(120000);
        QStringList cc2;
        while ((cc2 = display.windowsOf(second.processId(), QStringLiteral(" v\\. "))).isEmpty() &&
               !up.hasExpired() && second.state() == QProcess::Running) {
            second.waitForFinished(200);
        }
        ASSERT_FALSE(cc2.isEmpty()) << logOf(QStringLiteral("LastRun_Inst2.log")).toStdString();
        if (exitCommand) {
            for (const auto& [window, process] :
                 {std::pair{cc1, &p}, std::pair{cc2.first(), &second}}) {
                const qsizetype before = display.windowsOf(process->processId()).size();
                display.keyIn(window, QStringLiteral("alt+f"));
                QDeadlineTimer menu(120000);
                while (display.windowsOf(process->processId()).size() <= before &&
                       !menu.hasExpired()) {
                    process->waitForFinished(200);
                }
                display.keyToFocus(QStringLiteral("x"));
                ASSERT_TRUE(process->waitForFinished(120000)) << sessionLogText().toStdString();
            }
        } else {
            p.terminate();
            second.terminate();
            ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
            ASSERT_TRUE(second.waitForFinished(120000));
        }
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().right(3000).toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().right(3000).toStdString();
        // One description in LAST.QX, the other kept beside the log.
        const QStringList kept = filesNamed(docs, QStringLiteral("UnsavedDescription_"));
        QByteArray all = fileBytes(last);
        for (const QString& name : kept) {
            all += fileBytes(docs + QLatin1Char('/') + name);
        }
        for (const QString& arg : c.first + c.second) {
            EXPECT_TRUE(all.contains(QFileInfo(arg).completeBaseName().toUtf8()))
                << sessionLogText().toStdString()
                << logOf(QStringLiteral("LastRun_Inst2.log")).toStdString();
        }
        ASSERT_EQ(kept.size(), c.kept) << kept.join(QLatin1Char(' ')).toStdString();

        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        if (c.kept == 0) {
            ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
        } else {
            ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(kept.first()));
        }
    }
}

// Notes the user typed into LAST.txt and saved in one instance are his: another instance's end,
// which gives LAST.QX its own description and that one's notes (or none), keeps a copy of them
// first, and the next start tells where it is.
TEST_F(SessionEndOnDisplay, NotesTypedIntoLastTxtOutliveAnotherInstancesEnd) {
    ASSERT_NO_FATAL_FAILURE(saveDescription(QStringLiteral("SevenTwo"), [](Description&) {}));
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    const QString lastNotes = antFolder + QStringLiteral("/LAST.txt");
    const QString two = antFolder + QStringLiteral("/SevenTwo.QX");
    const QString twoNotes = antFolder + QStringLiteral("/SevenTwo.txt");
    const QString kept = docs + QStringLiteral("/UnsavedText_LAST.QX.txt");
    const QByteArray start = fileBytes(last);
    struct Case {
        const char* name;
        const char* secondsNotes;  // null: the second's description has none
        bool exitCommand;
    };
    for (const Case& c : {Case{"to one without notes, File > Exit", nullptr, true},
                          Case{"to one with notes, SIGTERM", "seven two notes\r\n", false}}) {
        SCOPED_TRACE(c.name);
        testsupport::Watchdog guard(QStringLiteral("the two instances"));
        for (const QString& name : filesNamed(docs, QStringLiteral("Unsaved"))) {
            QFile::remove(docs + QLatin1Char('/') + name);
        }
        QFile::remove(twoNotes);
        if (c.secondsNotes != nullptr) {
            QFile f(twoNotes);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.secondsNotes);
        }
        ASSERT_NO_FATAL_FAILURE(writeLastWithCarriedNotes(start));
        removeSessionLog();
        QFile::remove(docs + QStringLiteral("/LastRun_Inst2.log"));
        // The first, on LAST.QX, types into its notes and saves them.
        ASSERT_NO_FATAL_FAILURE(startShown({}));
        const QString editor = openNotes();
        ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
        display.typeIn(editor, QStringLiteral("FIRST INSTANCE NOTES "));
        display.keyIn(editor, QStringLiteral("ctrl+s"));
        for (QDeadlineTimer saved(120000);
             !fileHolds(lastNotes, "FIRST INSTANCE NOTES") && !saved.hasExpired();) {
            p.waitForFinished(100);
        }
        ASSERT_TRUE(fileHolds(lastNotes, "FIRST INSTANCE NOTES")) << sessionLogText().toStdString();
        // The second, started on another description, ends.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {two});
        ASSERT_TRUE(second.waitForStarted(30000));
        QStringList cc2;
        for (QDeadlineTimer up(120000);
             (cc2 = display.windowsOf(second.processId(), QStringLiteral(" v\\. "))).isEmpty() &&
             !up.hasExpired() && second.state() == QProcess::Running;) {
            second.waitForFinished(200);
        }
        ASSERT_FALSE(cc2.isEmpty());
        if (c.exitCommand) {
            const qsizetype before = display.windowsOf(second.processId()).size();
            display.keyIn(cc2.first(), QStringLiteral("alt+f"));
            for (QDeadlineTimer menu(120000);
                 display.windowsOf(second.processId()).size() <= before && !menu.hasExpired();) {
                second.waitForFinished(200);
            }
            display.keyToFocus(QStringLiteral("x"));
        } else {
            second.terminate();
        }
        ASSERT_TRUE(second.waitForFinished(120000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().right(3000).toStdString();
        // LAST.QX's notes are the second's; the first's typed ones are kept.
        EXPECT_TRUE(fileBytes(kept).contains("FIRST INSTANCE NOTES"))
            << fileBytes(docs + QStringLiteral("/LastRun_Inst2.log")).toStdString();
        EXPECT_EQ(fileBytes(lastNotes),
                  c.secondsNotes == nullptr ? QByteArray() : QByteArray(c.secondsNotes));
        EXPECT_EQ(QFileInfo::exists(lastNotes), c.secondsNotes != nullptr);
        // The first ends with its description; the next start tells the kept notes.
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << sessionLogText().toStdString();
        removeSessionLog();
        ASSERT_NO_FATAL_FAILURE(startProgram({}));
        const QString notice = windowNamed(QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        const QString told = QRegularExpression(QStringLiteral("Kept work told: .*"))
                                 .match(sessionLogText())
                                 .captured(0);
        EXPECT_TRUE(told.contains(QStringLiteral("UnsavedText_LAST.QX.txt"))) << told.toStdString();
        ASSERT_NO_FATAL_FAILURE(answerNoticeAndClose(notice));
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
}

// The display going away (a remote session or the desktop ended) ends the program as a session
// end does, without a crash in taking down windows there is no display for: a text typed and not
// saved is kept and told at the next start, the description goes to LAST.QX. Also with an item
// window opened, and with Qt's warnings, by which Qt says the display is gone, turned off.
TEST_F(SessionEndOnDisplay, TheDisplayGoingAwayEndsTheProgramWithoutACrash) {
    const QString notesPath = antFolder + QStringLiteral("/Second.txt");
    const QString kept =
        home.path() + QStringLiteral("/Documents/Tarvo 7.0/UnsavedText_Second.txt");
    const QString last = antFolder + QStringLiteral("/LAST.QX");
    struct Case {
        const char* what;
        bool typing;
        bool wires;  // the Wires window opened first
        bool warningsOff;
    };
    const Case cases[] = {
        {"the Control Center alone", false, false, false},
        {"a text typed in the notes window", true, false, false},
        {"the Wires window opened, Qt's warnings off", true, true, true},
    };
    const QProcessEnvironment plain = env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Watchdog guard(QStringLiteral("the program without its display"));
        {
            QFile notes(notesPath);
            ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
            notes.write("old notes\r\n");
        }
        QFile::remove(last);
        removeSessionLog();
        if (c.warningsOff) {
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.warning=false"));
        }
        ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
        if (c.typing) {
            const QString editor = openNotes();
            ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
            display.typeIn(editor, QStringLiteral("typed words "));
            // The Find window comes after the typing: every key has reached the text by then.
            const QStringList before = display.windowsOf(p.processId());
            display.keyIn(editor, QStringLiteral("ctrl+f"));
            ASSERT_FALSE(newWindow(before).isEmpty()) << sessionLogText().toStdString();
        }
        if (c.wires) {
            const QStringList before = display.windowsOf(p.processId());
            display.keyIn(cc, QStringLiteral("shift+Tab"));
            display.keyToFocus(QStringLiteral("ctrl+Home"));
            for (int32_t k = 2; k < MenuTypeInfo(QStringLiteral("G"), Description()).ccRow; ++k) {
                display.keyToFocus(QStringLiteral("Down"));
            }
            display.keyToFocus(QStringLiteral("Return"));
            ASSERT_FALSE(newWindow(before).isEmpty()) << sessionLogText().toStdString();
        }
        display.endServer();
        ASSERT_TRUE(p.waitForFinished(120000));
        env = plain;
        const QByteArray err = p.readAllStandardError();
        const QString ended = sessionLogText();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.right(3000).toStdString();
        EXPECT_FALSE(err.contains("AddressSanitizer")) << err.right(3000).toStdString();
        // What the user turned off stays off.
        EXPECT_EQ(err.contains("The X11 connection broke"), !c.warningsOff)
            << err.right(3000).toStdString();
        EXPECT_TRUE(ended.contains(QStringLiteral("Session end: the display is gone")))
            << ended.toStdString();
        EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Normal exit"))) << ended.toStdString();
        EXPECT_TRUE(fileHolds(last, "Second")) << ended.toStdString();
        EXPECT_EQ(fileBytes(notesPath), QByteArray("old notes\r\n"));
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(display.startWindowManager());
        env = display.programEnvironment(env);
        if (!c.typing) {
            EXPECT_FALSE(QFileInfo::exists(kept));
            ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
            continue;
        }
        EXPECT_TRUE(fileHolds(kept, "typed words")) << ended.toStdString();
        ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(QStringLiteral("UnsavedText_Second.txt")));
        QFile::remove(kept);
    }
}

// A box of the exit waits for the user without holding LAST.QX's lock: the one that LAST.QX could
// not be written, and one of the notes carried beside it once it was. Another instance's exit goes
// through meanwhile without waiting for the lock, and the display going away ends the program,
// where both waited for that lock.
TEST_F(SessionEndOnDisplay, TheExitsBoxesHoldNeitherAnotherExitNorTheDisplaysEnd) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString notesFolder = antFolder + QStringLiteral("/Second.txt");
    struct Case {
        const char* what;
        bool lastRefused;  // else the notes cannot be read
    };
    // Where folders cannot be made immutable, the first row still runs.
    const Case cases[] = {
        {"the notes carried beside LAST.QX cannot be read", false},
        {"LAST.QX cannot be written", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Watchdog guard(QStringLiteral("the exit's box beside another instance"));
        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        QFile::remove(docs + QStringLiteral("/LastRun_Inst2.log"));
        if (!c.lastRefused) {
            ASSERT_TRUE(QDir().mkpath(notesFolder));
        }
        const auto dropNotesFolder = qScopeGuard([&] { QDir(notesFolder).removeRecursively(); });
        ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/Second.QX")}));
        const QString first = cc;
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(testsupport::buildDir() + QStringLiteral("/Velmora"), QStringList());
        ASSERT_TRUE(second.waitForStarted(30000));
        const auto endSecond = qScopeGuard([&second] {
            second.kill();
            second.waitForFinished(30000);
        });
        QStringList others;
        for (QDeadlineTimer up(120000);
             (others = display.windowsOf(second.processId(), QStringLiteral(" v\\. "))).isEmpty() &&
             !up.hasExpired() && second.state() == QProcess::Running;) {
            second.waitForFinished(200);
        }
        ASSERT_FALSE(others.isEmpty());
        {
            const ImmutableFolders refusing(c.lastRefused ? QStringList{antFolder} : QStringList{});
            if (!refusing.ready()) {
                GTEST_SKIP() << "folders cannot be made immutable here";
            }
            const QStringList before = display.windowsOf(p.processId());
            display.keyIn(first, QStringLiteral("alt+F4"));
            ASSERT_FALSE(newWindow(before).isEmpty()) << sessionLogText().toStdString();
        }
        display.keyIn(others.first(), QStringLiteral("alt+F4"));
        EXPECT_TRUE(second.waitForFinished(60000))
            << "the other instance's exit waited for the box";
        const QString secondsLog =
            QString::fromUtf8(fileBytes(docs + QStringLiteral("/LastRun_Inst2.log")));
        EXPECT_TRUE(secondsLog.contains(QStringLiteral("EndPgm: Normal exit")))
            << secondsLog.toStdString();
        EXPECT_FALSE(secondsLog.contains(QStringLiteral("held by another program")))
            << secondsLog.toStdString();
        display.endServer();
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            p.kill();
            p.waitForFinished(30000);
        }
        EXPECT_TRUE(ended) << "the display's end waited for the box's lock\n"
                           << sessionLogText().right(2000).toStdString();
        EXPECT_TRUE(sessionLogText().contains(QStringLiteral("Session end: the display is gone")))
            << sessionLogText().toStdString();
        if (c.lastRefused) {
            EXPECT_TRUE(fileHolds(antFolder + QStringLiteral("/LAST.QX"), "Second"))
                << sessionLogText().toStdString();
        }
        ASSERT_TRUE(display.start());
        ASSERT_TRUE(display.startWindowManager());
        env = display.programEnvironment(env);
        // Where the first wrote LAST.QX before its box, each wrote it over the other's, which is
        // kept aside and told.
        if (!c.lastRefused) {
            ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(QStringLiteral("UnsavedDescription_")));
        }
    }
}

// A text the session end cannot keep beside the log is kept beside its own file, else in the
// program's data folder, and only then in the runtime folder, which a logout empties; when no
// folder takes it, the end is not normal and the next start says what was lost, below the log of
// the session that lost it.
TEST_F(SessionEndOnDisplay, ATextNoFolderTakesIsToldAsLost) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString other = docs + QStringLiteral("/Other");
    const QString data = home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/AppData");
    const QString runtime = home.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Second.QX"),
                            other + QStringLiteral("/Second.QX")));
    const QString notesPath = other + QStringLiteral("/Second.txt");
    {
        QFile notes(notesPath);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("old notes\r\n");
    }
    struct Case {
        const char* name;
        QStringList refusing;
        QString keptIn;  // empty: lost
    };
    const Case cases[] = {
        {"every folder refuses", {docs, other, data, runtime}, QString()},
        {"the log's folder refuses", {docs}, other},
        {"the text's own folder refuses too", {docs, other}, data},
        {"the data folder refuses too", {docs, other, data}, runtime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Watchdog guard(QStringLiteral("the session whose text has nowhere to go"));
        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        ASSERT_NO_FATAL_FAILURE(startShown({other + QStringLiteral("/Second.QX")}));
        const QString editor = openNotes();
        ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
        display.typeIn(editor, QStringLiteral("typed words "));
        if (!terminateWhileRefusing(c.refusing)) {
            GTEST_SKIP() << "folders cannot be made immutable here";
        }
        ASSERT_EQ(p.state(), QProcess::NotRunning) << "the session end did not end";
        const QString ended = sessionLogText();
        EXPECT_EQ(fileBytes(notesPath), QByteArray("old notes\r\n"));
        if (!c.keptIn.isEmpty()) {
            EXPECT_EQ(p.exitCode(), 0) << ended.toStdString();
            EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Normal exit")))
                << ended.toStdString();
            const QString kept = c.keptIn + QStringLiteral("/UnsavedText_Second.txt");
            EXPECT_TRUE(fileBytes(kept).contains("typed words")) << ended.toStdString();
            // The notice of the next start names it.
            ASSERT_NO_FATAL_FAILURE(
                startAnswerNoticeAndEnd(QStringLiteral("UnsavedText_Second.txt")));
            QFile::remove(kept);
            continue;
        }
        EXPECT_NE(p.exitCode(), 0) << ended.toStdString();
        EXPECT_TRUE(ended.contains(QStringLiteral("it is lost"))) << ended.toStdString();
        EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Not normal exit")))
            << ended.toStdString();
        EXPECT_FALSE(ended.contains(QStringLiteral("EndPgm: Normal exit"))) << ended.toStdString();
        // The next start keeps that log and tells the user, until he has seen it.
        for (const bool answered : {false, true}) {
            SCOPED_TRACE(answered ? "answered" : "given up");
            ASSERT_NO_FATAL_FAILURE(startProgram({}));
            const QString notice = windowNamed(QStringLiteral("Notice"));
            ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
            const QString text = sessionLogText();
            EXPECT_TRUE(text.startsWith(ended.left(200))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Kept work told: lost: The unsaved text of")))
                << text.toStdString();
            if (answered) {
                ASSERT_NO_FATAL_FAILURE(answerNoticeAndClose(notice));
            } else {
                p.terminate();
            }
            ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
    }
}

// On a disk that is full (the log's, the text's own, the data folder and the runtime folder all on
// it), a text that nothing can keep is said lost once, and the next start tells it once: also when
// the session ends while the exit's failed save of the text is told (the end keeps the text from
// within that box, and the question's round must not keep it again).
TEST_F(SessionEndOnDisplay, ATextLostOnAFullDiskIsToldOnce) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const auto disk = descriptionsOnSmallDisk(docs, "size=4m");
    if (!disk) {
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    const QString other = docs + QStringLiteral("/Other");
    const QString runtime = docs + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The program's data folder on the same full disk, as in a home that has filled.
    const QString onDisk = docs + QStringLiteral("/AppData");
    const QByteArray data =
        QFile::encodeName(home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/AppData"));
    ASSERT_TRUE(QDir().mkpath(onDisk));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(data)));
    ASSERT_EQ(
        ::mount(QFile::encodeName(onDisk).constData(), data.constData(), nullptr, MS_BIND, nullptr),
        0)
        << std::strerror(errno);
    const Mounted unmountData(data);
    ASSERT_TRUE(QFile::copy(antFolder + QStringLiteral("/Second.QX"),
                            other + QStringLiteral("/Second.QX")));
    {
        QFile notes(other + QStringLiteral("/Second.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("old notes\r\n");
    }
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString filler = docs + QStringLiteral("/filler");
    for (const bool inTheFailedSave : {false, true}) {
        SCOPED_TRACE(inTheFailedSave ? "while the failed save is told" : "while typing");
        testsupport::Watchdog guard(QStringLiteral("the session on a full disk"));
        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        ASSERT_NO_FATAL_FAILURE(startShown({other + QStringLiteral("/Second.QX")}));
        const QString editor = openNotes();
        ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
        display.typeIn(editor, QStringLiteral("typed words "));
        {
            // Filled to the last byte.
            QFile f(filler);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            for (const qsizetype size : {qsizetype(65536), qsizetype(4096), qsizetype(1)}) {
                const QByteArray block(size, 'x');
                while (f.write(block) == block.size()) {
                }
            }
        }
        if (inTheFailedSave) {
            // The exit asks about the text; Yes, and its file cannot take it.
            const QString question = closeAndWaitForQuestion({cc, editor});
            ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
            display.keyIn(question, QStringLiteral("y"));
            ASSERT_FALSE(newWindow({cc, editor, question}).isEmpty())
                << sessionLogText().toStdString();
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << "the session end did not end";
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        const QString ended = sessionLogText();
        EXPECT_NE(p.exitCode(), 0) << ended.toStdString();
        EXPECT_EQ(errors.count(QStringLiteral("it is lost")), 1) << errors.toStdString();
        EXPECT_EQ(ended.count(QStringLiteral("it is lost")), 1) << ended.toStdString();
        EXPECT_EQ(fileBytes(other + QStringLiteral("/Second.txt")), QByteArray("old notes\r\n"));
        ASSERT_TRUE(QFile::remove(filler));
        // The next start tells it once, and the user has seen it.
        ASSERT_NO_FATAL_FAILURE(startProgram({}));
        const QString notice = windowNamed(QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        const QString text = sessionLogText();
        // The line that names what the notice told (the notice's own text follows in the log).
        const qsizetype at = text.indexOf(QStringLiteral("Kept work told: "));
        const QString told = text.mid(at, text.indexOf(QLatin1Char('\n'), at) - at);
        EXPECT_EQ(told.count(QStringLiteral("The unsaved text of")), 1) << text.toStdString();
        display.keyIn(notice, QStringLiteral("Return"));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        display.keyIn(cc, QStringLiteral("alt+F4"));
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
}

// The notes of a description read from a NEC deck, changed and saved in their window, are not
// lost when the description is left: File > Exit asks to keep them in the deck; a session end,
// with nobody to ask, keeps them in a file the next start names. Typed and not saved when a
// hang-up ends the session, they are kept under the same name, told as the deck's notes, not by
// the working file that goes with the session.
TEST_F(SessionEndOnDisplay, ChangedNotesOfADeckAreKeptWhenItIsLeft) {
    const QString deck = antFolder + QStringLiteral("/Deck.NEC");
    const QByteArray deckText(kCommentedDeck);
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    // No to the deck at File > Exit Without Saving, which writes no LAST.QX: they are kept in a
    // file of their own too.
    enum class End { Exit, Terminate, HangUpUnsaved, NoWithoutSaving };
    for (const End end : {End::Exit, End::Terminate, End::HangUpUnsaved, End::NoWithoutSaving}) {
        const bool exitCommand = end == End::Exit;
        const bool no = end == End::NoWithoutSaving;
        SCOPED_TRACE(exitCommand                 ? "File > Exit"
                     : end == End::Terminate     ? "SIGTERM"
                     : end == End::HangUpUnsaved ? "SIGHUP"
                                                 : "No, File > Exit Without Saving");
        testsupport::Watchdog guard(QStringLiteral("the session with a deck's notes"));
        const QString editor = startOnDeckTypingNotes(deck);
        ASSERT_FALSE(editor.isEmpty());
        if (end != End::HangUpUnsaved) {
            display.keyIn(editor, QStringLiteral("ctrl+s"));
        }
        if (exitCommand) {
            display.keyIn(cc, QStringLiteral("alt+f"));
            const QString menu = newWindow({cc, editor});
            ASSERT_FALSE(menu.isEmpty()) << sessionLogText().toStdString();
            display.keyToFocus(QStringLiteral("x"));
            const QString question = windowNamed(QStringLiteral("Antenna Notes Changed"));
            ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
            display.keyIn(question, QStringLiteral("y"));
            ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
            EXPECT_EQ(p.exitCode(), 0) << sessionLogText().toStdString();
            EXPECT_TRUE(fileBytes(deck).contains("new note")) << sessionLogText().toStdString();
            continue;
        }
        if (no) {
            display.keyIn(cc, QStringLiteral("alt+f"));
            ASSERT_FALSE(newWindow({cc, editor}).isEmpty()) << sessionLogText().toStdString();
            display.keyToFocus(QStringLiteral("w"));
            const QString question = windowNamed(QStringLiteral("Antenna Notes Changed"));
            ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
            const QStringList before = display.windowsOf(p.processId());
            display.keyIn(question, QStringLiteral("n"));
            const QString sure = newWindow(before);
            ASSERT_FALSE(sure.isEmpty()) << sessionLogText().toStdString();
            display.keyIn(sure, QStringLiteral("y"));
            ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
            EXPECT_EQ(p.exitCode(), 0) << sessionLogText().toStdString();
            EXPECT_EQ(fileBytes(deck), deckText);
            const QString kept = docs + QStringLiteral("/UnsavedText_Deck.NEC.txt");
            EXPECT_TRUE(fileBytes(kept).contains("new note")) << sessionLogText().toStdString();
            QFile::remove(docs + QStringLiteral("/LastRun.log"));
            ASSERT_NO_FATAL_FAILURE(
                startAnswerNoticeAndEnd(QStringLiteral("UnsavedText_Deck.NEC.txt")));
            QFile::remove(kept);
            continue;
        }
        ::kill(static_cast<pid_t>(p.processId()), end == End::Terminate ? SIGTERM : SIGHUP);
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        EXPECT_EQ(fileBytes(deck), deckText);
        const QString kept = docs + QStringLiteral("/UnsavedText_Deck.NEC.txt");
        EXPECT_TRUE(fileBytes(kept).contains("new note")) << sessionLogText().toStdString();
        // The log's line, as the next start's notice, tells them by their deck.
        const QString line =
            QRegularExpression(QStringLiteral("^.* kept in ") + QRegularExpression::escape(kept) +
                                   QStringLiteral("\\s*$"),
                               QRegularExpression::MultilineOption)
                .match(sessionLogText())
                .captured(0);
        EXPECT_TRUE(line.contains(QStringLiteral("antenna notes of ") + deck))
            << sessionLogText().toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("$NTEMP"))) << line.toStdString();
        QFile::remove(docs + QStringLiteral("/LastRun.log"));
        ASSERT_NO_FATAL_FAILURE(
            startAnswerNoticeAndEnd(QStringLiteral("UnsavedText_Deck.NEC.txt")));
        QFile::remove(kept);
    }
}

// No to the deck at File > Exit where LAST.txt is the user's, so the notes go nowhere with LAST.QX,
// and no folder takes them in a file of their own: the user, who is here, is told and the exit is
// called off; once a folder takes them, the session's end keeps them there.
TEST_F(SessionEndOnDisplay, NoToTheDeckWithNowhereToKeepTheNotesCallsTheExitOff) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString decks = docs + QStringLiteral("/Decks");
    ASSERT_TRUE(QDir().mkpath(decks));
    const QString deck = decks + QStringLiteral("/Deck.NEC");
    const QString data = home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/AppData");
    const QString runtime = home.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString lastNotes = antFolder + QStringLiteral("/LAST.txt");
    {
        QFile f(lastNotes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
    }
    testsupport::Watchdog guard(QStringLiteral("the exit whose deck notes have nowhere to go"));
    QString editor;
    ASSERT_NO_FATAL_FAILURE(editor = startOnDeckSavingNotes(deck));
    const QString working = instanceFolder() + QStringLiteral("/$NTEMP_Deck.txt");
    {
        const ImmutableFolders refusing({docs, decks, data, runtime});
        if (!refusing.ready()) {
            GTEST_SKIP() << "folders cannot be made immutable here";
        }
        display.keyIn(cc, QStringLiteral("alt+f"));
        ASSERT_FALSE(newWindow({cc, editor}).isEmpty()) << sessionLogText().toStdString();
        display.keyToFocus(QStringLiteral("x"));
        const QString question = windowNamed(QStringLiteral("Antenna Notes Changed"));
        ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
        const QStringList before = display.windowsOf(p.processId());
        display.keyIn(question, QStringLiteral("n"));
        const QString told = newWindow(before);
        ASSERT_FALSE(told.isEmpty()) << "the exit ended without a word\n"
                                     << sessionLogText().toStdString();
        EXPECT_TRUE(sessionLogText().contains(
            QStringLiteral("not kept in the deck: they could not be kept")))
            << sessionLogText().toStdString();
        display.keyIn(told, QStringLiteral("Return"));
    }
    EXPECT_EQ(p.state(), QProcess::Running);
    EXPECT_TRUE(fileBytes(working).contains("new note"));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    EXPECT_TRUE(fileBytes(docs + QStringLiteral("/UnsavedText_Deck.NEC.txt")).contains("new note"))
        << sessionLogText().toStdString();
    EXPECT_EQ(fileBytes(lastNotes), QByteArray("the user's own\n"));
    QFile::setPermissions(lastNotes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(lastNotes);
}

// The settings store refuses every write as the session ends (its folder refuses new names, as a
// full disk or another program holding the store would): the record of the kept notes goes into
// the session log, and the next start takes it from there and tells them, once.
TEST_F(SessionEndOnDisplay, KeptWorkTheSettingsStoreRefusedIsToldAtTheNextStart) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString decks = docs + QStringLiteral("/Decks");
    ASSERT_TRUE(QDir().mkpath(decks));
    const QString settings = home.path() + QStringLiteral("/config/Tarvo");
    const QString keptName = QStringLiteral("UnsavedText_Deck.NEC.txt");
    testsupport::Watchdog guard(QStringLiteral("the session whose settings store refuses"));
    ASSERT_NO_FATAL_FAILURE(startOnDeckSavingNotes(decks + QStringLiteral("/Deck.NEC")));
    ASSERT_TRUE(QFileInfo(settings).isDir());
    if (!terminateWhileRefusing({settings})) {
        GTEST_SKIP() << "folders cannot be made immutable here";
    }
    ASSERT_EQ(p.state(), QProcess::NotRunning) << "the session end did not end";
    const QString ended = sessionLogText();
    EXPECT_TRUE(ended.contains(QStringLiteral("Kept work not recorded: "))) << ended.toStdString();
    EXPECT_TRUE(fileBytes(docs + QLatin1Char('/') + keptName).contains("new note"))
        << ended.toStdString();
    ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(keptName));
    ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
}

// A session end that cannot keep a deck's changed notes beside the session log tries the deck's
// own folder, the data folder and the runtime folder in turn, as for any text; where none takes
// them the end is no normal one, the working file stays, and the next start keeps them and tells
// them kept, not lost.
TEST_F(SessionEndOnDisplay, ChangedNotesOfADeckGoWhereAFolderTakesThem) {
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    // Apart from LAST.QX's folder, which the exit must still write.
    const QString decks = docs + QStringLiteral("/Decks");
    ASSERT_TRUE(QDir().mkpath(decks));
    const QString deck = decks + QStringLiteral("/Deck.NEC");
    const QByteArray deckText(kCommentedDeck);
    const QString data = home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/AppData");
    const QString runtime = home.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString keptName = QStringLiteral("UnsavedText_Deck.NEC.txt");
    struct Case {
        const char* name;
        QStringList refusing;
        QString keptIn;  // empty: kept by the next start
    };
    const Case cases[] = {
        {"the log's folder refuses", {docs}, decks},
        {"the deck's and the data folder refuse too", {docs, decks, data}, runtime},
        {"every folder refuses", {docs, decks, data, runtime}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Watchdog guard(
            QStringLiteral("the session whose deck notes have nowhere to go"));
        QString editor;
        ASSERT_NO_FATAL_FAILURE(editor = startOnDeckSavingNotes(deck));
        if (!terminateWhileRefusing(c.refusing)) {
            GTEST_SKIP() << "folders cannot be made immutable here";
        }
        ASSERT_EQ(p.state(), QProcess::NotRunning) << "the session end did not end";
        const QString ended = sessionLogText();
        EXPECT_EQ(fileBytes(deck), deckText);
        if (!c.keptIn.isEmpty()) {
            EXPECT_EQ(p.exitCode(), 0) << ended.toStdString();
            EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Normal exit")))
                << ended.toStdString();
            EXPECT_TRUE(fileBytes(c.keptIn + QLatin1Char('/') + keptName).contains("new note"))
                << ended.toStdString();
            QFile::remove(docs + QStringLiteral("/LastRun.log"));
            ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(keptName));
            QFile::remove(c.keptIn + QLatin1Char('/') + keptName);
            continue;
        }
        EXPECT_NE(p.exitCode(), 0) << ended.toStdString();
        EXPECT_TRUE(ended.contains(QStringLiteral("EndPgm: Not normal exit")))
            << ended.toStdString();
        // The next start keeps them from the working file the end left, and tells only that.
        ASSERT_NO_FATAL_FAILURE(startProgram({}));
        const QString notice = windowNamed(QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        const QString text = sessionLogText();
        EXPECT_TRUE(text.contains(QStringLiteral("Kept work told: ") + keptName))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Kept work told: lost"))) << text.toStdString();
        EXPECT_TRUE(fileBytes(docs + QLatin1Char('/') + keptName).contains("new note"))
            << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(answerNoticeAndClose(notice));
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
    }
}

// A description saved in the block format (.QX1) has its notes beside it as a .QX has, and
// Save As takes them along.
TEST_F(SessionEndOnDisplay, ABlockFileReachesItsNotesAndSaveAsTakesThem) {
    testsupport::Watchdog guard(QStringLiteral("the session with a block file"));
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    {
        QFile ini(docs + QStringLiteral("/TARVO.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Special Options]\r\nRWQX1=Enable\r\n");
    }
    installProgramPorts();
    NewDescription(QStringLiteral("Block"), true);
    NormalizeDescription(QString(), false, 0);
    const bool saved =
        SaveDescBlockFile(antFolder + QStringLiteral("/D1.QX1"), 0, std::nullopt, QString());
    removeProgramPorts();
    resetCurDesc();
    ASSERT_TRUE(saved);
    {
        QFile notes(antFolder + QStringLiteral("/D1.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("block notes\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(startShown({antFolder + QStringLiteral("/D1.QX1")}));
    const QString editor = openNotes();
    ASSERT_FALSE(editor.isEmpty()) << sessionLogText().toStdString();
    const QString title = display.xdotool({QStringLiteral("getwindowname"), editor});
    EXPECT_TRUE(title.contains(QStringLiteral("D1.txt"))) << title.toStdString();
    display.keyIn(editor, QStringLiteral("alt+F4"));
    ASSERT_EQ(windowsWhen(1).size(), 1) << sessionLogText().toStdString();

    // File > Save Description As, D2.QX; the notes question answered Yes.
    display.keyIn(cc, QStringLiteral("alt+f"));
    ASSERT_FALSE(newWindow({cc}).isEmpty());
    display.keyToFocus(QStringLiteral("s"));
    const QString dialog = newWindow({cc});
    ASSERT_FALSE(dialog.isEmpty()) << sessionLogText().toStdString();
    display.typeIn(dialog, antFolder + QStringLiteral("/D2.QX"));
    display.keyIn(dialog, QStringLiteral("Return"));
    const QString question = windowNamed(QStringLiteral("Antenna Notes"));
    ASSERT_FALSE(question.isEmpty()) << sessionLogText().toStdString();
    display.keyIn(question, QStringLiteral("y"));
    QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(antFolder + QStringLiteral("/D2.QX")) && !deadline.hasExpired()) {
        p.waitForFinished(200);
    }
    EXPECT_TRUE(fileHolds(antFolder + QStringLiteral("/D2.txt"), "block notes"))
        << sessionLogText().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
}

// The session log cannot be written for a while (the user saw the notice saying so); the first
// lines it takes again are the session end's, after which no notice is shown: the next start
// tells which lines the log lacks, and where that log is now: kept above its own lines, or, where
// the user removed it meanwhile, lost.
TEST_F(SessionEndOnDisplay, ALogWrittenAgainOnlyAtTheSessionEndIsToldAtTheNextStart) {
    testsupport::Watchdog guard(QStringLiteral("the log written again at the session end"));
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the log removed before the next start" : "the log left");
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
        if (!testsupport::setUnwritable(log, true)) {
            GTEST_SKIP() << "the log's file cannot be made unwritable here";
        }
        auto writable = qScopeGuard([&log] { testsupport::setUnwritable(log, false); });
        send(socket, QStringLiteral("9"));
        EXPECT_FALSE(reply(socket).isEmpty());
        const QString failed = windowNamed(QStringLiteral("Session Log"));
        ASSERT_FALSE(failed.isEmpty());
        display.keyIn(failed, QStringLiteral("Return"));
        for (QDeadlineTimer closed(60000);
             !display.windowsOf(p.processId(), QStringLiteral("Session Log")).isEmpty() &&
             !closed.hasExpired();) {
            p.waitForFinished(100);
        }
        ASSERT_TRUE(testsupport::setUnwritable(log, false));
        writable.dismiss();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
        const QString ended = sessionLogText();
        ASSERT_TRUE(ended.contains(QStringLiteral("are missing here"))) << ended.toStdString();

        if (removed) {
            removeSessionLog();
        }
        ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(QStringLiteral("told: The session log ")));
        const QString next = sessionLogText();
        // The next session's own lines.
        const QString own = next.mid(next.startsWith(ended) ? ended.size() : 0);
        EXPECT_FALSE(own.contains(QStringLiteral(" is written again. "))) << next.toStdString();
        EXPECT_TRUE(own.contains(QStringLiteral("LastRun.log lacks "))) << next.toStdString();
        if (removed) {
            EXPECT_TRUE(next.contains(QStringLiteral("That log is no longer there")))
                << next.toStdString();
        } else {
            // The ended session's lines, its gap named, above the next start's.
            EXPECT_TRUE(next.startsWith(ended)) << next.toStdString();
            EXPECT_TRUE(
                next.contains(QStringLiteral("That log is kept, with this session's lines "
                                             "below its own, in ")))
                << next.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(startTellingNothingAndEnd());
    }
}

// The session log fails and is written again, ten times over: one notice tells it, brought up
// to date and no taller after the first few (the older gaps counted), and one OK has the user seen
// all it told, so the next start has nothing to tell.
TEST_F(SessionEndOnDisplay, TheLogsStateIsOneNoticeBroughtUpToDate) {
    testsupport::Watchdog guard(QStringLiteral("the log failing again and again"));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    cc = windowNamed(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
    const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
    auto writable = qScopeGuard([&log] { testsupport::setUnwritable(log, false); });
    constexpr int kTurns = 10;
    int heightHalfWay = 0;
    QString last;
    for (int i = 0; i < kTurns; ++i) {
        if (!testsupport::setUnwritable(log, true)) {
            GTEST_SKIP() << "the log's file cannot be made unwritable here";
        }
        last = stopwatchWritten(socket, last);
        EXPECT_FALSE(last.isEmpty());
        ASSERT_TRUE(testsupport::setUnwritable(log, false));
        last = stopwatchWritten(socket, last);
        EXPECT_FALSE(last.isEmpty());
        if (i == kTurns / 2) {
            send(socket, QStringLiteral("9"));
            EXPECT_FALSE(reply(socket).isEmpty());
            const QString shown = windowNamed(QStringLiteral("Session Log"));
            ASSERT_FALSE(shown.isEmpty());
            heightHalfWay = display.placeOf(shown).height();
        }
    }
    // A request answered after the last change: its notice has been shown or brought up to date.
    send(socket, QStringLiteral("9"));
    EXPECT_FALSE(reply(socket).isEmpty());
    // The log names each of its gaps.
    static const QRegularExpression gap(QStringLiteral("\\n\\*\\* \\d+ line\\(s\\) from "));
    ASSERT_EQ(sessionLogText().count(gap), kTurns) << sessionLogText().toStdString();
    const QStringList notices = display.windowsOf(p.processId(), QStringLiteral("Session Log"));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.size(), 1);
    // A wrapped line more or less, no paragraph more.
    ASSERT_GT(heightHalfWay, 0);
    EXPECT_LE(display.placeOf(notices.first()).height(), heightHalfWay + 20);
    ASSERT_NO_FATAL_FAILURE(answerLogNoticeAndEnd(notices.first(), notices.size()));
}

// The session log fails, is written again and fails once more, and the session is killed with its
// notice unread. The next start tells what that notice said by then: the gap once, and the failure
// the log did not come back from; not the first failure as lines lost from then on. Many gaps are
// told as the window told them: the newest, and how many more there were.
TEST_F(SessionEndOnDisplay, AKilledSessionsLogNoticeIsToldAsItsWindowTold) {
    testsupport::Watchdog guard(QStringLiteral("the log's notice of a killed session"));
    struct Case {
        int gaps;
        int gapsTold;
        int leftOut;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{6, 3, 3}}) {
        SCOPED_TRACE(QStringLiteral("%1 gap(s)").arg(c.gaps).toStdString());
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
        auto writable = qScopeGuard([&log] { testsupport::setUnwritable(log, false); });
        QString last;
        for (int turn = 0; turn < 2 * c.gaps + 1; ++turn) {
            if (!testsupport::setUnwritable(log, turn % 2 == 0)) {
                GTEST_SKIP() << "the log's file cannot be made unwritable here";
            }
            last = stopwatchWritten(socket, last);
            EXPECT_FALSE(last.isEmpty());
        }
        send(socket, QStringLiteral("9"));
        EXPECT_FALSE(reply(socket).isEmpty());
        ASSERT_FALSE(windowNamed(QStringLiteral("Session Log")).isEmpty());
        p.kill();
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_TRUE(testsupport::setUnwritable(log, false));
        writable.dismiss();

        ASSERT_NO_FATAL_FAILURE(startProgram({}));
        ASSERT_TRUE(waitForLog(QStringLiteral("Kept work told: ")))
            << sessionLogText().toStdString();
        const QString text = sessionLogText();
        const qsizetype at = text.lastIndexOf(QStringLiteral("Kept work told: "));
        const QString told = text.mid(at, text.indexOf(QLatin1Char('\n'), at) - at);
        EXPECT_EQ(told.count(QStringLiteral(" could not be written from ")), 1)
            << told.toStdString();
        EXPECT_EQ(told.count(QStringLiteral("LastRun.log lacks ")), c.gapsTold)
            << told.toStdString();
        EXPECT_EQ(
            told.contains(QStringLiteral(" was written again %1 more time(s) ").arg(c.leftOut)),
            c.leftOut > 0)
            << told.toStdString();
        const QString notice = windowNamed(QStringLiteral("Notice"));
        ASSERT_FALSE(notice.isEmpty()) << sessionLogText().toStdString();
        ASSERT_NO_FATAL_FAILURE(answerNoticeAndClose(notice));
        ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    }
}

// The log's failure told while a dialog waits comes up once the dialog has closed; the log
// written again meanwhile brings that same notice up to date, where a second one stood on top
// of it. Answered, the next start has nothing to tell.
TEST_F(SessionEndOnDisplay, TheLogsNoticeThatWaitedForADialogIsTheOneBroughtUpToDate) {
    testsupport::Watchdog guard(QStringLiteral("the log's notice behind a dialog"));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    cc = windowNamed(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
    const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
    if (!testsupport::setUnwritable(log, true)) {
        GTEST_SKIP() << "the log's file cannot be made unwritable here";
    }
    auto writable = qScopeGuard([&log] { testsupport::setUnwritable(log, false); });
    // The user's open dialog waits; a request's lines meet the log that cannot be written.
    const QStringList before = display.windowsOf(p.processId());
    display.keyIn(cc, QStringLiteral("alt+f"));
    ASSERT_FALSE(newWindow(before).isEmpty());
    display.keyToFocus(QStringLiteral("o"));
    const QString dialog = windowNamed(QStringLiteral("^Open"));
    ASSERT_FALSE(dialog.isEmpty()) << sessionLogText().toStdString();
    send(socket, QStringLiteral("9"));
    EXPECT_FALSE(reply(socket).isEmpty());
    QByteArray errors;
    for (QDeadlineTimer told(60000);
         !errors.contains("Message not waited for (a notice") && !told.hasExpired();) {
        p.waitForReadyRead(200);
        errors += p.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains("Message not waited for (a notice")) << errors.toStdString();
    display.keyIn(dialog, QStringLiteral("Escape"));
    ASSERT_FALSE(windowNamed(QStringLiteral("Session Log")).isEmpty());
    ASSERT_TRUE(testsupport::setUnwritable(log, false));
    writable.dismiss();
    // A request not asked before, so that its lines are written; the next answered after the
    // notice was brought up to date.
    for (const char* request : {"12|0", "9"}) {
        send(socket, QString::fromLatin1(request));
        EXPECT_FALSE(reply(socket).isEmpty());
    }
    ASSERT_TRUE(sessionLogText().contains(QStringLiteral("are missing here")))
        << sessionLogText().toStdString();
    const QStringList notices = display.windowsOf(p.processId(), QStringLiteral("Session Log"));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.size(), 1);
    ASSERT_NO_FATAL_FAILURE(answerLogNoticeAndEnd(notices.last(), notices.size()));
}

// On a full disk the notice's own record cannot be written: the notice says that it will not be
// told again should the session end before it is seen.
TEST_F(SessionEndOnDisplay, ALogNoticeWhoseRecordTheFullDiskRefusesSaysSo) {
    testsupport::Watchdog guard(QStringLiteral("the log's notice on a full settings disk"));
    const QString config = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    ASSERT_TRUE(QDir().mkpath(config));
    const QByteArray where = QFile::encodeName(config);
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    const Mounted unmount(where);
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startLinked(socket));
    cc = windowNamed(QStringLiteral(" v\\. "));
    ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
    QFile filler(config + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (const qsizetype size : {qsizetype(65536), qsizetype(4096), qsizetype(1)}) {
        const QByteArray block(size, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    struct statvfs room {};
    ASSERT_EQ(::statvfs(where.constData(), &room), 0);
    ASSERT_EQ(room.f_bavail, 0u);
    const QString log = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
    if (!testsupport::setUnwritable(log, true)) {
        GTEST_SKIP() << "the log's file cannot be made unwritable here";
    }
    auto writable = qScopeGuard([&log] { testsupport::setUnwritable(log, false); });
    send(socket, QStringLiteral("9"));
    EXPECT_FALSE(reply(socket).isEmpty());
    // The notice's line goes where the log's lines go now.
    QByteArray errors;
    for (QDeadlineTimer told(60000);
         !errors.contains("answered 1: Session Log: ") && !told.hasExpired();) {
        p.waitForReadyRead(200);
        errors += p.readAllStandardError();
    }
    const qsizetype at = errors.indexOf("answered 1: Session Log: ");
    ASSERT_GE(at, 0) << errors.toStdString();
    const QByteArray notice = errors.mid(at, errors.indexOf('\n', at) - at);
    EXPECT_TRUE(notice.contains("cannot be written")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("it is not told again")) << notice.toStdString();
    ASSERT_TRUE(testsupport::setUnwritable(log, false));
    writable.dismiss();
    filler.remove();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
}

// A session's unread notices (a changed description a request replaced, the session log that
// cannot be written) are its own while it runs: a second instance started meanwhile tells neither
// as news of an ended session, and its start forgets neither; the next start after the first
// session ended tells both.
TEST_F(SessionEndOnDisplay, ASecondInstanceLeavesTheRunningSessionsNoticesToIt) {
    testsupport::Watchdog guard(QStringLiteral("a second instance beside unread notices"));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithReplacedNoticeUp(socket));
    const QString docs = home.path() + QStringLiteral("/Documents/Tarvo 7.0");
    const QString log = docs + QStringLiteral("/LastRun.log");
    if (!testsupport::setUnwritable(log, true)) {
        GTEST_SKIP() << "the log's file cannot be made unwritable here";
    }
    auto writable = qScopeGuard([&log] { testsupport::setUnwritable(log, false); });
    send(socket, QStringLiteral("9"));
    EXPECT_FALSE(reply(socket).isEmpty());
    ASSERT_FALSE(windowNamed(QStringLiteral("Session Log")).isEmpty());

    // The second instance, as a user starts it; a notice it shows is answered as he would.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(second.waitForStarted(30000));
    auto ended = qScopeGuard([&second] {
        second.kill();
        second.waitForFinished(30000);
    });
    QStringList centers;
    for (QDeadlineTimer shown(120000);
         (centers = display.windowsOf(second.processId(), QStringLiteral(" v\\. "))).isEmpty() &&
         !shown.hasExpired() && second.state() == QProcess::Running;) {
        second.waitForFinished(200);
    }
    ASSERT_FALSE(centers.isEmpty()) << second.readAllStandardError().right(3000).toStdString();
    const auto secondLog = [&docs] {
        QFile f(docs + QStringLiteral("/LastRun_Inst2.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_FALSE(secondLog().contains(QStringLiteral("Kept work told")))
        << secondLog().toStdString();
    for (const QString& notice : display.windowsOf(second.processId(), QStringLiteral("^Notice"))) {
        display.keyIn(notice, QStringLiteral("Return"));
    }
    display.keyIn(centers.first(), QStringLiteral("alt+F4"));
    EXPECT_TRUE(second.waitForFinished(120000)) << secondLog().toStdString();
    ended.dismiss();

    // The first session ends with both notices unread: the next start tells them.
    ASSERT_TRUE(testsupport::setUnwritable(log, false));
    writable.dismiss();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << sessionLogText().toStdString();
    removeSessionLog();
    ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(QStringLiteral("UnsavedDescription_1.QX")));
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("told: The session log ")))
        << sessionLogText().toStdString();
}

// File > Exit while a request's dialog waits for the user (its open dialog, the trace dialog of
// Trace View entered without a trace): the exit gives the dialog up, the request answers as
// cancelled and opens nothing, and the program ends as the exit ends it.
TEST_F(SessionEndOnDisplay, ExitGivesUpARequestsDialogThatWaitsForTheUser) {
    testsupport::Watchdog guard(QStringLiteral("the exit with a request's open dialog"));
    struct Case {
        const char* request;
        const char* dialog;  // its window's title
    };
    for (const Case& c : {Case{"1", "^Open$"}, Case{"7|2", "^Select Primary Trace$"}}) {
        SCOPED_TRACE(c.request);
        QLocalSocket socket;
        ASSERT_NO_FATAL_FAILURE(startLinked(socket));
        cc = windowNamed(QStringLiteral(" v\\. "));
        ASSERT_FALSE(cc.isEmpty()) << sessionLogText().toStdString();
        send(socket, QString::fromLatin1(c.request));
        ASSERT_FALSE(windowNamed(QString::fromLatin1(c.dialog)).isEmpty())
            << sessionLogText().toStdString();
        EXPECT_TRUE(exitFromMenu()) << "the program stayed with the dialog\n"
                                    << sessionLogText().toStdString();
        EXPECT_EQ(reply(socket, 30000), QStringLiteral("9995")) << sessionLogText().toStdString();
        const QString log = sessionLogText();
        EXPECT_TRUE(log.contains(QStringLiteral("EndPgm: Normal exit"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Opening "))) << log.toStdString();
    }
}

// File > Exit ends the program while a notice a request left is up; what the notice told is told
// at the next start.
TEST_F(SessionEndOnDisplay, ExitEndsTheProgramWithARequestsNoticeUp) {
    testsupport::Watchdog guard(QStringLiteral("the exit with a request's notice"));
    QLocalSocket socket;
    ASSERT_NO_FATAL_FAILURE(startWithReplacedNoticeUp(socket));
    const QStringList shown = display.windowsOf(p.processId());
    display.keyIn(cc, QStringLiteral("alt+f"));
    ASSERT_FALSE(newWindow(shown).isEmpty());
    display.keyToFocus(QStringLiteral("x"));
    const bool ended = p.waitForFinished(60000);
    EXPECT_TRUE(ended) << "the program stayed with the notice\n" << sessionLogText().toStdString();
    if (!ended) {
        p.kill();
        p.waitForFinished(30000);
    }
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(sessionLogText().contains(QStringLiteral("EndPgm: Normal exit")))
        << sessionLogText().toStdString();

    removeSessionLog();
    ASSERT_NO_FATAL_FAILURE(startAnswerNoticeAndEnd(QStringLiteral("UnsavedDescription_1.QX")));
}

}  // namespace
