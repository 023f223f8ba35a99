#pragma once

#include <QString>

#include <cstdint>

// Descriptor numbers at which an own engine finds its channels. They are written into the engine
// input file where the window handles of the progress and data boxes and the read handle of the
// abort pipe go; NoChannelFd marks a channel that is not there.
inline constexpr std::int32_t ProgressChannelFd = 3;
inline constexpr std::int32_t DataChannelFd = 4;
inline constexpr std::int32_t AbortPipeFd = 5;
inline constexpr std::int32_t NoChannelFd = -1;

// The int32 an own engine stops on.
inline constexpr std::int32_t StopRequest = 1;

// The program's descriptors handed to one child as ProgressChannelFd, DataChannelFd and
// AbortPipeFd; a negative value leaves that one out. No other child gets them.
struct ChildChannels {
    int progress = -1;   // write end of the progress channel
    int data = -1;       // write end of the data channel
    int abortRead = -1;  // read end of the abort pipe
};

// Starts, waits for, polls and ends child programs. A process handle is the child's process id;
// 0 means none. Holds no state between calls.
class ProcessRunner {
public:
    // Starts `exe` with the command line "\"exe\" args" split into arguments as a Windows program
    // would split it. Working folder: "." as it stands, empty: the folder of exe, otherwise the
    // folder without its trailing "/". Priority codes: -2 idle, -1 below normal, 0 normal,
    // 1 above normal, 2 high, 3 realtime, anything else normal; a priority above normal that the
    // system refuses leaves normal. Without `show` the child's standard output and error are
    // discarded. A program has no input queue here, so the idle wait is over at once.
    // Success: hProcess = the process id (with waitExit: the id of the ended, collected child as a
    // success mark). Failure: hProcess = 0 and lastError = the errno of the failure, or
    // timeoutCode = 2 when the end wait timed out; such a child is ended, not left behind.
    // exitMs (and idleMs) negative means no limit.
    static void StartProcess(const QString& exe, const QString& args, std::int32_t& hProcess,
                             bool waitIdle, bool waitExit, const QString& folder,
                             std::int32_t idleMs, std::int32_t exitMs, std::int32_t priority,
                             std::int32_t& lastError, std::int32_t& timeoutCode, bool show,
                             const ChildChannels& channels = {});

    // Ends the child and everything it started in its process group; result = 0. The handle may
    // still be polled once (it reports the end).
    static void TerminateChild(std::int32_t hProcess, std::int32_t& result);

    // Waits up to ms (0: only looks; negative: no limit) for the child to end. Ended: the handle
    // is closed, ended = true, failed = true when the handle was not a child to wait for.
    // Otherwise ended = failed = false. endSignal, when given, receives the signal that ended the
    // child, 0 when it ended by itself or that is not known.
    static void PollProcess(std::int32_t hProcess, bool& ended, std::int32_t ms, bool& failed,
                            int* endSignal = nullptr);

    // "." for an empty path; else the text before the last "/" ("." when there is none; "/" for
    // a file in the root), with "/" appended when addSlash (never doubled).
    static QString FolderOfPath(const QString& path, bool addSlash);

    // 1-based position of the last occurrence of find in text, 0 when none (or find is empty).
    static std::int32_t LastIndexOf(const QString& text, const QString& find);

    // The path with trailing blanks removed and one final "/" removed, unless the path is shorter
    // than 3 characters or ends in ":/".
    static QString StripTrailingBackslash(const QString& path);

    // The command line StartProcess starts: exe in double quotes, then one blank and args when
    // args is not empty.
    static QString commandLine(const QString& exe, const QString& args);

    // The working folder StartProcess uses for `folder` and `exe`.
    static QString workingFolder(const QString& exe, const QString& folder);

    // Nice value added to the program's own for a priority code.
    static int niceForPriority(std::int32_t priority);
};

// The abort pipe of an own engine's run. Handles are descriptors; 0 means none (a pipe end is
// never below 3, so a standard stream is never taken for one). Holds no state between calls.
class AbortPipe {
public:
    // Creates the pipe, both ends close-on-exec: the read end reaches only the child it is
    // mapped into (ChildChannels::abortRead). The write end does not block: a stop request into
    // a full pipe fails instead of hanging the program. size > 0 asks for that capacity.
    // On failure both handles are 0.
    static void OpenPipe(std::int32_t& readHandle, std::int32_t& writeHandle, std::int32_t size);

    // Closes h when it is a handle (3 or above); errors are ignored.
    static void ClosePipeHandle(std::int32_t h);

    // Writes value as 4 bytes, little-endian, into h. written = 4, or 0 when it failed (no
    // handle, reader gone, pipe full). Never raises SIGPIPE.
    static void WriteStop(std::int32_t value, std::int32_t h, std::int32_t& written);
};
