#include "platform/pipes.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <array>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

// Moves a descriptor to FirstPipeFd or above (keeping close-on-exec); false when that failed,
// the original is closed either way when it was moved.
bool raiseFd(int& fd, int& error) {
    if (fd >= FirstPipeFd) {
        return true;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, FirstPipeFd);
    if (moved < 0) {
        error = errno;
        return false;
    }
    ::close(fd);
    fd = moved;
    return true;
}

// Enough for a message box and the drawing threads it starts; the margin stays free beside it.
constexpr int kReserveFds = 16;
constexpr int kReserveMargin = 8;

std::mutex g_reserveMutex;
std::array<int, kReserveFds> g_reserve;
bool g_reserveHeld = false;

bool addStatusFlag(int fd, int flag, int& error) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | flag) < 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace

bool openPipe(int& readFd, int& writeFd, const PipeOptions& options, int& error) {
    readFd = -1;
    writeFd = -1;
    error = 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = errno;
        releaseDescriptorReserveOn(error);
        return false;
    }
    bool ok = raiseFd(fds[0], error) && raiseFd(fds[1], error);
    if (ok && options.nonBlockingRead) {
        ok = addStatusFlag(fds[0], O_NONBLOCK, error);
    }
    if (ok && options.nonBlockingWrite) {
        ok = addStatusFlag(fds[1], O_NONBLOCK, error);
    }
    if (!ok) {
        closeFd(fds[0]);
        closeFd(fds[1]);
        releaseDescriptorReserveOn(error);
        return false;
    }
    if (options.size > 0) {
        ::fcntl(fds[1], F_SETPIPE_SZ, options.size);  // a hint; the default size works too
    }
    readFd = fds[0];
    writeFd = fds[1];
    return true;
}

void holdDescriptorReserve() {
    const std::lock_guard<std::mutex> lock(g_reserveMutex);
    if (g_reserveHeld) {
        return;
    }
    std::array<int, kReserveFds + kReserveMargin> taken;
    taken.fill(-1);
    bool all = true;
    for (int& fd : taken) {
        fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            all = false;
            break;
        }
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (all && i < g_reserve.size()) {
            g_reserve[i] = taken[i];
        } else {
            closeFd(taken[i]);
        }
    }
    g_reserveHeld = all;
}

void releaseDescriptorReserveOn(int error) {
    const std::lock_guard<std::mutex> lock(g_reserveMutex);
    if (!g_reserveHeld || (error != EMFILE && error != ENFILE)) {
        return;
    }
    for (const int fd : g_reserve) {
        closeFd(fd);
    }
    g_reserveHeld = false;
}

void closeFd(int fd) {
    if (fd >= 0) {
        ::close(fd);  // not retried on EINTR: on Linux the descriptor is gone either way
    }
}

long writeNoSignal(int fd, const void* data, std::size_t size) {
    // Block SIGPIPE for this thread around the write and swallow the one the write raised, so
    // that a reader that has gone away is an error code and never ends the program.
    sigset_t pipeSet;
    sigset_t oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    const int err = errno;

    if (n < 0 && err == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = err;
    return static_cast<long>(n);
}

long readSome(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

}  // namespace platform
