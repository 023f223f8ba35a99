#include "platform/childprocess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Children started here and not yet handed back as ended. A child that endChildGroup collected
// stays listed with its status until it is polled, so that the poll still reports "ended".
struct ChildEntry {
    bool collected = false;
    int status = 0;
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::int32_t, ChildEntry>& registry() {
    static std::map<std::int32_t, ChildEntry> children;
    return children;
}

// Fresh descriptors for the mapping sources lie above every target, so that no mapping
// overwrites the source of a later one.
constexpr int MappingScratchFd = 64;

std::string absoluteProgram(const std::string& program) {
    if (program.empty() || program.front() == '/') {
        return program;
    }
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) {
            return program;
        }
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(cwd.find('\0'));
    return cwd + '/' + program;
}

void applyNice(pid_t pid, int delta) {
    if (delta == 0) {
        return;
    }
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (own == -1 && errno != 0) {
        return;
    }
    // Raising the priority needs a privilege most users lack; the child then runs at the
    // caller's priority, as a priority class the system refuses falls back on Windows.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), std::clamp(own + delta, -20, 19));
}

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attr);
        for (int fd : scratch) {
            ::close(fd);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    std::vector<int> scratch;
};

// Waits for `pid` with WNOHANG polls until `ms` have passed (negative: no limit).
bool collect(pid_t pid, int ms, int& status, int& error) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, ms < 0 ? 0 : WNOHANG);
        if (r == pid) {
            return true;
        }
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        const auto now = Clock::now();
        if (ms == 0 || now >= deadline) {
            error = 0;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

std::int32_t startChild(const ChildSpec& child, int& error) {
    error = 0;
    const std::string program = absoluteProgram(child.program);
    if (program.empty()) {
        error = ENOENT;
        return 0;
    }
    for (const FdMapping& m : child.fds) {
        if (m.parentFd < 0 || m.childFd < 3 || m.childFd >= MappingScratchFd) {
            error = EBADF;
            return 0;
        }
    }

    SpawnSetup setup;
    posix_spawnattr_t& attr = setup.attr;
    posix_spawn_file_actions_t& actions = setup.actions;

    // Own process group; default signal handling (the program ignores SIGPIPE, and an ignored
    // signal would stay ignored across exec); nothing blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) {
        sigaddset(&defaults, sig);
    }
    sigset_t noMask;
    sigemptyset(&noMask);
    ::posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    ::posix_spawnattr_setpgroup(&attr, 0);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
    ::posix_spawnattr_setsigmask(&attr, &noMask);

    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (child.quiet) {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    for (const FdMapping& m : child.fds) {
        const int fd = ::fcntl(m.parentFd, F_DUPFD_CLOEXEC, MappingScratchFd);
        if (fd < 0) {
            error = errno;
            return 0;
        }
        setup.scratch.push_back(fd);
        // dup2 clears close-on-exec on the target: the child keeps exactly these.
        ::posix_spawn_file_actions_adddup2(&actions, fd, m.childFd);
    }
    if (!child.folder.empty()) {
        ::posix_spawn_file_actions_addchdir_np(&actions, child.folder.c_str());
    }

    std::vector<char*> argv;
    argv.reserve(child.argv.size() + 1);
    for (const std::string& a : child.argv) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    if (argv.empty()) {
        argv.push_back(const_cast<char*>(program.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    if (rc != 0) {
        error = rc;
        return 0;
    }
    {
        std::lock_guard lock(registryMutex());
        registry()[pid] = ChildEntry{};  // a new child may reuse the id of a forgotten one
    }
    applyNice(pid, child.niceDelta);
    return pid;
}

ChildState waitForChild(std::int32_t pid, int ms, int* exitStatus) {
    {
        std::lock_guard lock(registryMutex());
        const auto it = registry().find(pid);
        if (pid <= 0 || it == registry().end()) {
            return ChildState::Unknown;
        }
        if (it->second.collected) {
            if (exitStatus != nullptr) {
                *exitStatus = it->second.status;
            }
            registry().erase(it);
            return ChildState::Ended;
        }
    }
    int status = 0;
    int error = 0;
    const bool ended = collect(pid, ms, status, error);
    if (!ended && error == 0) {
        return ChildState::Running;
    }
    std::lock_guard lock(registryMutex());
    registry().erase(pid);
    if (!ended) {
        return ChildState::Unknown;
    }
    if (exitStatus != nullptr) {
        *exitStatus = status;
    }
    return ChildState::Ended;
}

void endChildGroup(std::int32_t pid) {
    {
        std::lock_guard lock(registryMutex());
        const auto it = registry().find(pid);
        if (pid <= 0 || it == registry().end() || it->second.collected) {
            return;
        }
    }
    // The child is not collected yet, so its id still names its group and nobody else's.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // in case it left its group
    int status = 0;
    int error = 0;
    // Collected here, the caller may drop the id without leaving a zombie behind. A child stuck
    // in the kernel may take longer; then the next poll collects it.
    const bool ended = collect(pid, 5000, status, error);
    std::lock_guard lock(registryMutex());
    if (ended) {
        registry()[pid] = ChildEntry{true, status};
    } else if (error != 0) {
        registry().erase(pid);
    }
}

int openExitWatch(std::int32_t pid) {
#ifdef SYS_pidfd_open
    if (pid <= 0) {
        return -1;
    }
    // Process descriptors are close-on-exec from the start.
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace platform
