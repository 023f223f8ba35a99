/*
 * Runs child programs through the platform layer and sends an engine its stop request.
 * StartProcess turns the program, its arguments, folder, priority and channels into one ChildSpec;
 * the process id it hands back is what PollProcess and TerminateChild work on. AbortPipe makes the
 * pipe whose read end goes to the child as ChildChannels::abortRead and whose write end WriteStop
 * uses. Nothing is remembered between calls, so the caller has to keep the handles and close the
 * pipe ends.
 */
#include "calc/processrunner.h"

#include "platform/childprocess.h"
#include "platform/commandline.h"
#include "platform/pipes.h"

#include <QFile>

#include <cerrno>

#include <sys/wait.h>

// lastError is written only when the start fails and otherwise keeps its old value, so look at
// hProcess first. timeoutCode is cleared on each call.
void ProcessRunner::StartProcess(const QString& exe, const QString& args, std::int32_t& hProcess,
                                 bool waitIdle, bool waitExit, const QString& folder,
                                 std::int32_t idleMs, std::int32_t exitMs, std::int32_t priority,
                                 std::int32_t& lastError, std::int32_t& timeoutCode, bool show,
                                 const ChildChannels& channels) {
    timeoutCode = 0;
    // A Linux program has no input queue to become idle on: the idle wait is satisfied at once.
    (void)waitIdle;
    (void)idleMs;

    const QByteArray line = QFile::encodeName(commandLine(exe, args));
    platform::ChildSpec child;
    // The file to run is exe itself; the split line only gives the arguments, as a Windows
    // program would parse them.
    child.program = QFile::encodeName(exe).toStdString();
    child.argv = splitWindowsCommandLine(std::string_view(line.constData(), line.size()));
    child.folder = QFile::encodeName(workingFolder(exe, folder)).toStdString();
    child.quiet = !show;
    child.niceDelta = niceForPriority(priority);
    // Each pair is the descriptor here and the number the child sees it under. Channels of {7, -1,
    // 9} hand over 7 as 3 and 9 as 5, and the child gets no data channel.
    const std::pair<int, int> maps[] = {{channels.progress, ProgressChannelFd},
                                        {channels.data, DataChannelFd},
                                        {channels.abortRead, AbortPipeFd}};
    for (const auto& [parentFd, childFd] : maps) {
        if (parentFd >= 0) {
            child.fds.push_back({parentFd, childFd});
        }
    }

    int error = 0;
    const std::int32_t pid = platform::startChild(child, error);
    if (pid == 0) {
        lastError = error;
        hProcess = 0;
        return;
    }
    hProcess = pid;

    // An exitMs of 0 does not wait even with waitExit: the caller gets the id of a child that may
    // still be running.
    if (waitExit && exitMs != 0) {
        const platform::ChildState state = platform::waitForChild(pid, exitMs < 0 ? -1 : exitMs);
        if (state == platform::ChildState::Running) {
            timeoutCode = 2;
            // The caller gets no handle to end it with; a hung engine must not stay behind.
            platform::endChildGroup(pid);
            platform::waitForChild(pid, 0);
            hProcess = 0;
        } else if (state == platform::ChildState::Unknown) {
            // There was no such child to wait for, so the id must not be handed on as a success
            // mark.
            hProcess = 0;
        }
    }
}

void ProcessRunner::TerminateChild(std::int32_t hProcess, std::int32_t& result) {
    platform::endChildGroup(hProcess);
    result = 0;
}

void ProcessRunner::PollProcess(std::int32_t hProcess, bool& ended, std::int32_t ms, bool& failed,
                                int* endSignal) {
    int status = 0;
    if (endSignal != nullptr) {
        *endSignal = 0;
    }
    // The wait gives three answers. Unknown sets ended as well as failed, so that a caller looping
    // until the end does not wait forever on a handle that is no child.
    switch (platform::waitForChild(hProcess, ms < 0 ? -1 : ms, &status)) {
        case platform::ChildState::Running:
            ended = false;
            failed = false;
            break;
        case platform::ChildState::Ended:
            ended = true;
            failed = false;
            // The signal number in a wait status has a meaning only when WIFSIGNALED holds; after
            // an ordinary exit endSignal stays 0.
            if (endSignal != nullptr && WIFSIGNALED(status)) {
                *endSignal = WTERMSIG(status);
            }
            break;
        case platform::ChildState::Unknown:
            ended = true;
            failed = true;
            break;
    }
}

QString ProcessRunner::FolderOfPath(const QString& path, bool addSlash) {
    if (path.isEmpty()) {
        return QStringLiteral(".");
    }
    // "/opt/nec/a.out" gives "/opt/nec", and "a.out" gives ".", or "./" with addSlash.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder;
    if (slash < 0) {
        folder = QStringLiteral(".");
    } else if (slash == 0) {
        folder = QStringLiteral("/");  // a file in the root: the text before it would be empty
    } else {
        folder = path.left(slash);
    }
    if (addSlash && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

std::int32_t ProcessRunner::LastIndexOf(const QString& text, const QString& find) {
    // Qt finds an empty text in any text, so this case is answered before the search. Otherwise
    // the 0-based result is moved up by one: "/" in "a/b/c" is found at 3 and returned as 4, and
    // Qt's -1 for no match becomes 0.
    if (find.isEmpty()) {
        return 0;
    }
    return static_cast<std::int32_t>(text.lastIndexOf(find) + 1);
}

QString ProcessRunner::StripTrailingBackslash(const QString& path) {
    QString s = path;
    // Blanks go first, since they would hide the slash: "/tmp/ " becomes "/tmp/" and then "/tmp".
    // The length test below leaves the root "/" whole.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    s.truncate(end);
    if (s.size() < 3 || !s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1String(":/"))) {
        return s;
    }
    s.chop(1);
    return s;
}

QString ProcessRunner::commandLine(const QString& exe, const QString& args) {
    // The quotes keep a program path with blanks in one argument when the line is split again.
    // args is added as it stands, so the caller must quote blanks inside it.
    QString line = QLatin1Char('"') + exe + QLatin1Char('"');
    if (!args.isEmpty()) {
        line += QLatin1Char(' ') + args;
    }
    return line;
}

QString ProcessRunner::workingFolder(const QString& exe, const QString& folder) {
    if (folder == QLatin1String(".")) {
        return folder;
    }
    if (folder.isEmpty()) {
        return FolderOfPath(exe, false);
    }
    return StripTrailingBackslash(folder);
}

// A higher nice value means less processor time, so the signs run against the priority codes: -1
// gives 5 and 1 gives -5.
int ProcessRunner::niceForPriority(std::int32_t priority) {
    switch (priority) {
        case -2:
            return 19;  // idle: the lowest there is
        case -1:
            return 5;
        case 1:
            return -5;
        case 2:
            return -10;
        case 3:
            return -20;
        default:
            return 0;
    }
}

void AbortPipe::OpenPipe(std::int32_t& readHandle, std::int32_t& writeHandle, std::int32_t size) {
    platform::PipeOptions options;
    options.nonBlockingWrite = true;
    options.size = size > 0 ? size : 0;
    int readFd = -1;
    int writeFd = -1;
    int error = 0;
    if (!platform::openPipe(readFd, writeFd, options, error)) {
        readHandle = 0;
        writeHandle = 0;
        return;
    }
    readHandle = readFd;
    writeHandle = writeFd;
}

void AbortPipe::ClosePipeHandle(std::int32_t h) {
    if (h >= platform::FirstPipeFd) {
        platform::closeFd(h);
    }
}

void AbortPipe::WriteStop(std::int32_t value, std::int32_t h, std::int32_t& written) {
    written = 0;
    if (h < platform::FirstPipeFd) {
        return;
    }
    // The shifts are done on the unsigned value, lowest byte first and whatever the byte order of
    // the machine: StopRequest (1) goes out as 1, 0, 0, 0.
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    // At most PIPE_BUF bytes go in whole or not at all.
    if (platform::writeNoSignal(h, bytes, sizeof bytes) == static_cast<long>(sizeof bytes)) {
        written = 4;
    }
}
