#pragma once

#include <cstddef>

// Anonymous pipes for talking to child processes.
namespace platform {

// Descriptors below this number are never handed out for a pipe, so that a pipe end cannot be
// mistaken for a standard stream or for "no descriptor" (0).
inline constexpr int FirstPipeFd = 3;

struct PipeOptions {
    bool nonBlockingRead = false;
    bool nonBlockingWrite = false;
    int size = 0;  // bytes the pipe should hold; 0 keeps the system's default
};

// Creates a pipe whose both ends are close-on-exec (a child only gets an end that is mapped into
// it explicitly) and numbered FirstPipeFd or above. False with `error` (errno) when it failed;
// both descriptors are -1 then.
bool openPipe(int& readFd, int& writeFd, const PipeOptions& options, int& error);

// A few descriptors the program holds back while it has them to spare. Once an open meets the end
// of the descriptors they are let go: without any, the window libraries end the program at the
// next thread they start (each needs one for its wakeups), before the failure could be shown.
// Taking them again is left out when it would leave almost none free.
void holdDescriptorReserve();
// Lets the reserve go when error (errno) says the descriptors have run out.
void releaseDescriptorReserveOn(int error);

// Closes a descriptor; a negative one is ignored, and so are errors.
void closeFd(int fd);

// write() that reports a closed reader as EPIPE instead of raising SIGPIPE, whatever the
// process's signal disposition. Returns the bytes written, or -1 with errno.
long writeNoSignal(int fd, const void* data, std::size_t size);

// read() retried on interruption. Returns the bytes read, 0 at end of file, or -1 with errno
// (EAGAIN when a non-blocking descriptor has nothing).
long readSome(int fd, void* buffer, std::size_t size);

}  // namespace platform
