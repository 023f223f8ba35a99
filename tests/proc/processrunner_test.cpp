#include "calc/processrunner.h"
#include "calc/enginechannels.h"
#include "procsupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace proctest;

namespace {

// Starts the fake engine without waiting, as a run starts an engine.
std::int32_t startEngine(const QString& exe, const QString& args, const QString& folder,
                         const ChildChannels& channels = {}, std::int32_t priority = 0) {
    std::int32_t h = -7;
    std::int32_t lastError = 0;
    std::int32_t timeoutCode = -7;
    ProcessRunner::StartProcess(exe, args, h, false, false, folder, -1, -1, priority, lastError,
                                timeoutCode, true, channels);
    EXPECT_EQ(timeoutCode, 0);
    return h;
}

void terminate(std::int32_t h) {
    std::int32_t result = -1;
    ProcessRunner::TerminateChild(h, result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(pollUntilEnded(h));
}

// The engine sees exactly the arguments of the command line, in the folder of its program when
// no folder is given; it is started and waited for as the version query does.
TEST(ProcessRunner, ArgumentsAndFolderAsTheEngineSeesThem) {
    EngineFolder dir;
    const QString folder = dir.file(QStringLiteral("my engines"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString exe = folder + QStringLiteral("/fake engine");
    ASSERT_TRUE(QFile::link(fakeEngine(), exe));
    {
        QFile f(folder + QStringLiteral("/FakeEngine.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("record rec.txt\n");
    }

    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("/31 /I1"), {QStringLiteral("/31"), QStringLiteral("/I1")}},
        {QStringLiteral("\"deck file.nec\" \"out file.txt\""),
         {QStringLiteral("deck file.nec"), QStringLiteral("out file.txt")}},
        {QStringLiteral(R"(a\\"b c" d\"e f\\)"),
         {QStringLiteral(R"(a\b c)"), QStringLiteral(R"(d"e)"), QStringLiteral(R"(f\\)")}},
    };
    for (const auto& [args, expected] : cases) {
        QFile::remove(folder + QStringLiteral("/rec.txt"));
        std::int32_t h = 0;
        std::int32_t lastError = 0;
        std::int32_t timeoutCode = -1;
        ProcessRunner::StartProcess(exe, args, h, true, true, QString(), 60000, -1, 0, lastError,
                                    timeoutCode, false);
        EXPECT_NE(h, 0) << args.toStdString();
        EXPECT_EQ(timeoutCode, 0);
        const QStringList lines =
            readText(folder + QStringLiteral("/rec.txt")).split(QLatin1Char('\n'));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), folder) << args.toStdString();
        EXPECT_EQ(lines.mid(1, lines.size() - 2), expected) << args.toStdString();
    }
}

TEST(ProcessRunner, GivenWorkingFolders) {
    EngineFolder dir;
    const QString rec = dir.file(QStringLiteral("rec.txt"));
    const QString args = QStringLiteral("\"--do=record %1\"").arg(rec);
    const std::pair<QString, QString> cases[] = {
        {dir.path() + QLatin1Char('/'), dir.path()},  // the trailing slash goes
        {QStringLiteral("."), QDir::currentPath()},
    };
    for (const auto& [folder, expected] : cases) {
        QFile::remove(rec);
        std::int32_t h = 0;
        std::int32_t lastError = 0;
        std::int32_t timeoutCode = 0;
        ProcessRunner::StartProcess(fakeEngine(), args, h, false, true, folder, -1, 60000, 0,
                                    lastError, timeoutCode, false);
        ASSERT_NE(h, 0) << folder.toStdString();
        EXPECT_EQ(readText(rec).section(QLatin1Char('\n'), 0, 0), expected);
    }
}

TEST(ProcessRunner, StartFailuresGiveNoHandleAndTheSystemError) {
    EngineFolder dir;
    QFile file(dir.file(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString exe;
        QString folder;
        int error;
    };
    const Case cases[] = {
        {dir.file(QStringLiteral("missing")), QString(), ENOENT},
        {fakeEngine(), dir.file(QStringLiteral("no such folder")), ENOENT},
        {fakeEngine(), dir.file(QStringLiteral("plain")), ENOTDIR},
        {dir.file(QStringLiteral("plain")), QString(), EACCES},  // not executable
    };
    for (const Case& c : cases) {
        std::int32_t h = 99;
        std::int32_t lastError = 0;
        std::int32_t timeoutCode = 0;
        ProcessRunner::StartProcess(c.exe, QString(), h, false, false, c.folder, -1, -1, 0,
                                    lastError, timeoutCode, false);
        EXPECT_EQ(h, 0) << c.exe.toStdString();
        EXPECT_EQ(lastError, c.error) << c.exe.toStdString();
    }
}

// Priority codes become nice values; unknown codes give normal priority. Each child leads a
// process group of its own.
TEST(ProcessRunner, PriorityAndProcessGroup) {
    EngineFolder dir;
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    const std::pair<std::int32_t, int> cases[] = {
        {0, own}, {7, own}, {-3, own}, {-1, std::min(own + 5, 19)}, {-2, 19}};
    for (const auto& [code, expected] : cases) {
        const std::int32_t h =
            startEngine(fakeEngine(), QStringLiteral("--do=hang"), dir.path(), {}, code);
        ASSERT_NE(h, 0);
        int nice = 0;
        int group = 0;
        EXPECT_TRUE(niceAndGroup(h, nice, group));
        EXPECT_EQ(nice, expected) << "priority code " << code;
        EXPECT_EQ(group, h);
        terminate(h);
    }
}

TEST(ProcessRunner, PollingDoesNotWaitAndClosesTheHandleOnce) {
    EngineFolder dir;
    const std::int32_t h = startEngine(fakeEngine(), QStringLiteral("--do=hang"), dir.path());
    ASSERT_NE(h, 0);
    bool ended = true;
    bool failed = true;
    ProcessRunner::PollProcess(h, ended, 0, failed);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(failed);
    ProcessRunner::PollProcess(h, ended, 50, failed);  // a short wait times out
    EXPECT_FALSE(ended);

    std::int32_t result = -1;
    ProcessRunner::TerminateChild(h, result);
    EXPECT_EQ(result, 0);
    ProcessRunner::PollProcess(h, ended, 0, failed);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(failed);
    // The handle is closed now: polling it again fails, and so does a zero handle; neither may
    // collect some other child.
    ProcessRunner::PollProcess(h, ended, 0, failed);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(failed);
    ProcessRunner::PollProcess(0, ended, 0, failed);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(failed);
}

TEST(ProcessRunner, ACrashingEngineEndsLikeAnyOther) {
    EngineFolder dir;
    EngineChannels channels;
    int error = 0;
    ASSERT_TRUE(channels.open(error));
    QStringList lines;
    channels.setProgressHandler([&](const QString& line) { lines << line; });
    dir.script({QStringLiteral("progress -2"), QStringLiteral("crash")});
    const std::int32_t h = startEngine(fakeEngine(), QStringLiteral("/31 /P1"), dir.path(),
                                       channels.childChannels(-1));
    ASSERT_NE(h, 0);
    channels.releaseWriteEnds();
    EXPECT_TRUE(pollUntilEnded(h));
    channels.drain();
    EXPECT_TRUE(channels.atEnd());
    EXPECT_EQ(lines, QStringList{QStringLiteral("-2")});
}

// A version query or probe that does not end within its limit comes back as a time-out, and the
// engine is not left running.
TEST(ProcessRunner, EndWaitTimeOutEndsTheChild) {
    EngineFolder dir;
    dir.script({QStringLiteral("hang")});
    std::int32_t h = 0;
    std::int32_t lastError = 0;
    std::int32_t timeoutCode = 0;
    ProcessRunner::StartProcess(fakeEngine(), QStringLiteral("/31 /I3"), h, true, true, dir.path(),
                                10000, 300, 0, lastError, timeoutCode, false);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(timeoutCode, 2);
    // Looked up by its working folder: a busy machine may end it before it could record its id.
    EXPECT_TRUE(testsupport::noProcessWorkingIn(dir.path()));
}

TEST(ProcessRunner, TerminatingEndsTheChildAndItsGrandchild) {
    EngineFolder dir;
    dir.script({QStringLiteral("grandchild gc.txt"), QStringLiteral("hang")});
    const std::int32_t h = startEngine(fakeEngine(), QStringLiteral("/31 /P1"), dir.path());
    ASSERT_NE(h, 0);
    ASSERT_TRUE(waitForFile(dir.file(QStringLiteral("gc.txt"))));
    const int grandchild = readText(dir.file(QStringLiteral("gc.txt"))).trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    ASSERT_FALSE(processGone(grandchild, 0));

    terminate(h);
    EXPECT_TRUE(processGone(h, 0));
    EXPECT_TRUE(processGone(grandchild));
}

// The stop request travels through the abort pipe to the engine's fd 5; the engine then goes on
// with what it does on a stop (here: one more progress line) and ends.
TEST(AbortPipe, StopRequestRoundTrip) {
    EngineFolder dir;
    std::int32_t readHandle = 0;
    std::int32_t writeHandle = 0;
    AbortPipe::OpenPipe(readHandle, writeHandle, 0);
    ASSERT_GE(readHandle, 3);
    ASSERT_GE(writeHandle, 3);
    EngineChannels channels;
    int error = 0;
    ASSERT_TRUE(channels.open(error));
    QStringList lines;
    channels.setProgressHandler([&](const QString& line) { lines << line; });

    dir.script({QStringLiteral("progress -2"), QStringLiteral("wait-stop 60000"),
                QStringLiteral("progress stopped")});
    const std::int32_t h = startEngine(fakeEngine(), QStringLiteral("/31 /P1"), dir.path(),
                                       channels.childChannels(readHandle));
    ASSERT_NE(h, 0);
    channels.releaseWriteEnds();
    AbortPipe::ClosePipeHandle(readHandle);  // the engine holds its own copy

    QElapsedTimer timer;
    timer.start();
    while (lines.isEmpty() && timer.elapsed() < 60000) {
        channels.drain();
        QThread::msleep(5);
    }
    ASSERT_EQ(lines, QStringList{QStringLiteral("-2")});

    std::int32_t written = 0;
    AbortPipe::WriteStop(0, writeHandle, written);  // not a stop request: skipped
    EXPECT_EQ(written, 4);
    AbortPipe::WriteStop(StopRequest, writeHandle, written);
    EXPECT_EQ(written, 4);
    EXPECT_TRUE(pollUntilEnded(h));
    channels.drain();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("-2"), QStringLiteral("stopped")}));
    AbortPipe::ClosePipeHandle(writeHandle);
}

// Only the engine the pipes are meant for holds them (at 3, 4 and 5); a child started later
// without them, while they are open, holds none of them.
TEST(AbortPipe, AnUnrelatedChildHoldsNoPipeEnds) {
    EngineFolder dir;
    std::int32_t readHandle = 0;
    std::int32_t writeHandle = 0;
    AbortPipe::OpenPipe(readHandle, writeHandle, 0);
    ASSERT_NE(writeHandle, 0);
    EngineChannels channels;
    int error = 0;
    ASSERT_TRUE(channels.open(error));
    const ChildChannels mapped = channels.childChannels(readHandle);
    const int self = static_cast<int>(::getpid());

    const std::int32_t engine =
        startEngine(fakeEngine(), QStringLiteral("--do=hang"), dir.path(), mapped);
    const std::int32_t other = startEngine(fakeEngine(), QStringLiteral("--do=hang"), dir.path());
    ASSERT_NE(engine, 0);
    ASSERT_NE(other, 0);

    EXPECT_EQ(fdTarget(engine, ProgressChannelFd), fdTarget(self, mapped.progress));
    EXPECT_EQ(fdTarget(engine, DataChannelFd), fdTarget(self, mapped.data));
    EXPECT_EQ(fdTarget(engine, AbortPipeFd), fdTarget(self, readHandle));

    // A pipe shows as the same "pipe:[inode]" at both ends.
    const QStringList ours = {fdTarget(self, mapped.progress), fdTarget(self, mapped.data),
                              fdTarget(self, readHandle)};
    const QStringList otherHolds = fdTargets(other);
    const QStringList engineHolds = fdTargets(engine);
    for (const QString& pipe : ours) {
        EXPECT_FALSE(otherHolds.contains(pipe)) << pipe.toStdString();
        EXPECT_EQ(engineHolds.count(pipe), 1) << pipe.toStdString();  // only its own end
    }
    terminate(engine);
    terminate(other);
    AbortPipe::ClosePipeHandle(readHandle);
    AbortPipe::ClosePipeHandle(writeHandle);
}

// A stop request never ends the program by SIGPIPE and never blocks it.
TEST(AbortPipe, FailedStopRequestsAreReportedNotFatal) {
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    std::int32_t written = -1;

    std::int32_t readHandle = 0;
    std::int32_t writeHandle = 0;
    AbortPipe::OpenPipe(readHandle, writeHandle, 0);
    ASSERT_NE(writeHandle, 0);
    // Nobody reads: the pipe fills and then refuses, without blocking.
    int accepted = 0;
    for (int i = 0; i < 1000000; ++i) {
        AbortPipe::WriteStop(StopRequest, writeHandle, written);
        if (written == 0) {
            break;
        }
        ++accepted;
    }
    EXPECT_EQ(written, 0);
    EXPECT_GT(accepted, 0);
    // The reader is gone: an error, not a signal.
    AbortPipe::ClosePipeHandle(readHandle);
    AbortPipe::WriteStop(StopRequest, writeHandle, written);
    EXPECT_EQ(written, 0);
    AbortPipe::ClosePipeHandle(writeHandle);

    // No handle, or a standard stream, is never written to or closed.
    AbortPipe::WriteStop(StopRequest, 0, written);
    EXPECT_EQ(written, 0);
    AbortPipe::WriteStop(StopRequest, 1, written);
    EXPECT_EQ(written, 0);
    const bool stdinOpen = ::fcntl(0, F_GETFD) != -1;
    AbortPipe::ClosePipeHandle(0);
    EXPECT_EQ(::fcntl(0, F_GETFD) != -1, stdinOpen);
    std::signal(SIGPIPE, previous);
}

}  // namespace
