#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Child processes: started in a process group of their own, so that ending one also ends what it
// started; known by their process id.
namespace platform {

// One of the program's descriptors handed to the child under another number.
struct FdMapping {
    int parentFd = -1;
    int childFd = -1;
};

struct ChildSpec {
    std::string program;  // file to run; a relative path is taken from the caller's folder
    std::vector<std::string> argv;  // arguments as the child sees them, argv[0] included
    std::string folder;             // the child's working folder; empty keeps the caller's
    std::vector<FdMapping> fds;     // the only descriptors (besides 0, 1, 2) the child inherits
    bool quiet = false;             // standard output and error go to /dev/null
    int niceDelta = 0;              // added to the caller's nice value, where the system allows
};

// Starts a child. Returns its process id (> 0), or 0 with `error` set to the errno of the failure
// (ENOENT for a missing program or folder, EACCES ...). Standard input is /dev/null; signal
// dispositions and the signal mask start at their defaults.
std::int32_t startChild(const ChildSpec& child, int& error);

enum class ChildState {
    Running,  // still running (or the wait timed out)
    Ended,    // it has ended and has been collected; its id must not be used again
    Unknown,  // not a child started here that is still to be collected
};

// Waits up to `ms` milliseconds for a child started by startChild to end: 0 only looks,
// a negative value waits without limit. `exitStatus`, when given, receives the wait status of an
// ended child.
ChildState waitForChild(std::int32_t pid, int ms, int* exitStatus = nullptr);

// Kills the child's process group (the child and everything it started that stayed in the group)
// and collects the child. The next waitForChild of the id reports Ended. Does nothing for an id
// that is not a running child started here.
void endChildGroup(std::int32_t pid);

// A descriptor that becomes readable when the child ends (close-on-exec; the caller closes it), so
// that its end can be waited for among other events; -1 where the system offers none.
int openExitWatch(std::int32_t pid);

// A child that starts further processes on request by copying itself (fork): they spare the
// loading of a program. Those processes are children of the launcher, not of the caller; the
// functions above know them by their process descriptor instead (they report an ended one with
// the wait status 0). Ending the launcher leaves them running.
class ChildLauncher {
public:
    ChildLauncher() = default;
    ~ChildLauncher();
    ChildLauncher(const ChildLauncher&) = delete;
    ChildLauncher& operator=(const ChildLauncher&) = delete;

    // Starts the launcher as `child` with a socket to it at descriptor socketFd; false with
    // `error` set when it could not start.
    bool start(ChildSpec child, int socketFd, int& error);
    // Waits up to ms for the launcher to say `hello` (4 bytes); false while it has not (yet).
    bool ready(const char* hello, int ms);
    // It ended, said something else, or failed a request: of no further use.
    bool failed() const { return m_socket < 0; }
    // A new process working in `folder` with these descriptors: its process id, or 0 with
    // `error` set (the launcher is of no further use then).
    std::int32_t launch(const std::string& folder, const std::vector<FdMapping>& fds, int& error);

private:
    int m_socket = -1;
    std::int32_t m_pid = 0;
    bool m_ready = false;
};

}  // namespace platform
