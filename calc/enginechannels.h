#pragma once

#include "calc/processrunner.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Cuts a byte stream into text lines. A line ends at LF, CR LF or CR (also when the CR and the
// LF arrive in different pieces); an overlong line is handed over in pieces of MaxLineBytes.
class ChannelLineSplitter {
public:
    static constexpr qsizetype MaxLineBytes = 65536;

    // Appends the whole lines found in data to `lines`.
    void feed(const char* data, qsizetype size, std::vector<QString>& lines);
    // The unfinished last line, when there is one, becomes a line (the writer has gone).
    void finish(std::vector<QString>& lines);
    void reset();

private:
    QByteArray m_pending;
    bool m_afterCr = false;
};

// The progress and data channels of one own-engine run. The engine writes one text per line on
// each; one line stands for one "set the text" of the progress window's hidden progress or data
// box. The program reads them without blocking, on its own schedule (the progress window's poll
// tick), and hands each whole line, in order, to the channel's handler.
class EngineChannels {
public:
    using LineHandler = std::function<void(const QString& line)>;

    EngineChannels() = default;
    ~EngineChannels();
    EngineChannels(const EngineChannels&) = delete;
    EngineChannels& operator=(const EngineChannels&) = delete;

    // Creates fresh channels for a run, dropping any earlier ones. False with `error` (errno)
    // when the system refused; nothing is open then.
    bool open(int& error);
    bool isOpen() const;

    // What to hand the engine with ProcessRunner::StartProcess: the write ends of both channels
    // and the given abort pipe read end (negative: none).
    ChildChannels childChannels(int abortRead) const;

    // After the engine has been started the program drops its copies of the write ends, so that
    // the channels reach their end when every writer has gone.
    void releaseWriteEnds();

    void setProgressHandler(LineHandler handler) { m_progress.handler = std::move(handler); }
    void setDataHandler(LineHandler handler) { m_data.handler = std::move(handler); }

    // Hands over every whole line that has arrived on either channel, without waiting; at the
    // end of a channel an unfinished last line too. Returns the number of lines handed over.
    // A handler may close or reopen the channels; the drain stops there.
    int drain();

    // True when both channels have reached their end (every writer has gone) or are closed.
    bool atEnd() const;
    // The program's read ends, to wait for lines among other events (-1 when closed or ended).
    int progressReadFd() const { return m_progress.atEnd ? -1 : m_progress.readFd; }
    int dataReadFd() const { return m_data.atEnd ? -1 : m_data.readFd; }

    // Closes both channels; what has not been drained is dropped.
    void close();

private:
    struct Channel {
        int readFd = -1;
        int writeFd = -1;
        bool atEnd = true;
        ChannelLineSplitter splitter;
        LineHandler handler;
    };

    int drainChannel(Channel& channel, std::uint64_t generation);
    static void closeChannel(Channel& channel);

    Channel m_progress;
    Channel m_data;
    std::uint64_t m_generation = 0;
};
