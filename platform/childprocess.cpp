#include "platform/childprocess.h"

#include "platform/pipes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
    int pidFd = -1;  // a launcher's child: watched through this descriptor, not waited for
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

// Whether a process descriptor shows its process ended, waiting up to ms (negative: no limit).
bool descriptorEnded(int pidFd, int ms) {
    pollfd p{pidFd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms < 0 ? -1 : ms);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return r > 0;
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
            releaseDescriptorReserveOn(error);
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
        releaseDescriptorReserveOn(error);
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
    int pidFd = -1;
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
        pidFd = it->second.pidFd;
    }
    if (pidFd >= 0) {
        if (!descriptorEnded(pidFd, ms)) {
            return ChildState::Running;
        }
        std::lock_guard lock(registryMutex());
        ::close(pidFd);
        registry().erase(pid);
        if (exitStatus != nullptr) {
            *exitStatus = 0;
        }
        return ChildState::Ended;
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
    int pidFd = -1;
    {
        std::lock_guard lock(registryMutex());
        const auto it = registry().find(pid);
        if (pid <= 0 || it == registry().end() || it->second.collected) {
            return;
        }
        pidFd = it->second.pidFd;
    }
    if (pidFd >= 0) {
        // While its descriptor shows it running, its id still names it and its group.
        if (!descriptorEnded(pidFd, 0)) {
            ::kill(-pid, SIGKILL);
            ::syscall(SYS_pidfd_send_signal, pidFd, SIGKILL, nullptr, 0);
        }
        const bool ended = descriptorEnded(pidFd, 5000);
        std::lock_guard lock(registryMutex());
        if (ended) {
            ::close(pidFd);
            registry()[pid] = ChildEntry{true, SIGKILL, -1};
        }
        return;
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
    {
        std::lock_guard lock(registryMutex());
        const auto it = registry().find(pid);
        if (it != registry().end() && it->second.pidFd >= 0) {
            return ::fcntl(it->second.pidFd, F_DUPFD_CLOEXEC, 0);
        }
    }
    // Process descriptors are close-on-exec from the start.
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    return -1;
#endif
}

ChildLauncher::~ChildLauncher() {
    if (m_socket >= 0) {
        ::close(m_socket);  // the launcher ends at the end of its socket
    }
    if (m_pid != 0 && waitForChild(m_pid, 2000) == ChildState::Running) {
        endChildGroup(m_pid);
        waitForChild(m_pid, 0);
    }
}

bool ChildLauncher::start(ChildSpec child, int socketFd, int& error) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        error = errno;
        return false;
    }
    child.fds.push_back({sv[1], socketFd});
    m_pid = startChild(child, error);
    ::close(sv[1]);
    if (m_pid == 0) {
        ::close(sv[0]);
        return false;
    }
    m_socket = sv[0];
    return true;
}

bool ChildLauncher::ready(const char* hello, int ms) {
    if (m_ready || m_socket < 0) {
        return m_ready;
    }
    pollfd p{m_socket, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) {
        return false;
    }
    char word[4] = {};
    if (::recv(m_socket, word, sizeof word, MSG_DONTWAIT) == 4 &&
        std::memcmp(word, hello, 4) == 0) {
        m_ready = true;
    } else {
        ::close(m_socket);  // not a launcher, or gone
        m_socket = -1;
    }
    return m_ready;
}

std::int32_t ChildLauncher::launch(const std::string& folder, const std::vector<FdMapping>& fds,
                                   int& error) {
    error = EPIPE;
    if (!m_ready || m_socket < 0 || fds.size() > 3) {
        return 0;
    }
    std::string payload(4 + 4 * fds.size(), '\0');
    const std::int32_t count = static_cast<std::int32_t>(fds.size());
    std::memcpy(payload.data(), &count, 4);
    std::vector<int> sent;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const std::int32_t target = fds[i].childFd;
        std::memcpy(payload.data() + 4 + 4 * i, &target, 4);
        sent.push_back(fds[i].parentFd);
    }
    payload += folder;
    iovec io{payload.data(), payload.size()};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    if (!sent.empty()) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sent.size() * sizeof(int));
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sent.size() * sizeof(int));
        std::memcpy(CMSG_DATA(c), sent.data(), sent.size() * sizeof(int));
    }
    std::int32_t pid = 0;
    int pidFd = -1;
    pollfd p{m_socket, POLLIN, 0};
    if (::sendmsg(m_socket, &msg, MSG_NOSIGNAL) >= 0 && ::poll(&p, 1, 10000) == 1) {
        iovec in{&pid, sizeof pid};
        msghdr reply{};
        reply.msg_iov = &in;
        reply.msg_iovlen = 1;
        alignas(cmsghdr) char replyControl[CMSG_SPACE(sizeof(int))] = {};
        reply.msg_control = replyControl;
        reply.msg_controllen = sizeof replyControl;
        if (::recvmsg(m_socket, &reply, MSG_CMSG_CLOEXEC) == static_cast<ssize_t>(sizeof pid)) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&reply); c != nullptr; c = CMSG_NXTHDR(&reply, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                    std::memcpy(&pidFd, CMSG_DATA(c), sizeof pidFd);
                }
            }
        } else {
            pid = 0;
        }
    }
    if (pid <= 0 || pidFd < 0) {
        if (pidFd >= 0) {
            ::close(pidFd);
        }
        ::close(m_socket);
        m_socket = -1;
        return 0;
    }
    error = 0;
    std::lock_guard lock(registryMutex());
    registry()[pid] = ChildEntry{false, 0, pidFd};
    return pid;
}

}  // namespace platform
