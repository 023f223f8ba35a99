/*
 * Carries the engine's progress and data lines over two pipes to their handlers. After open, the
 * write ends go to the engine through childChannels and are then given up with releaseWriteEnds,
 * since the end of a pipe shows only once no writer holds it. drain reads what has arrived without
 * waiting, and the splitter keeps an unfinished line for the next drain.
 */
#include "calc/enginechannels.h"

#include "platform/pipes.h"

#include <cerrno>

void ChannelLineSplitter::feed(const char* data, qsizetype size, std::vector<QString>& lines) {
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        // A CR ends its line at once and the LF may come in a later feed: "ab\r" and then "\ncd\n"
        // give "ab" and "cd", with no empty line between.
        if (m_afterCr) {
            m_afterCr = false;
            if (c == '\n') {
                continue;  // the LF of a CR LF
            }
        }
        if (c == '\n' || c == '\r') {
            lines.push_back(QString::fromUtf8(m_pending));
            m_pending.clear();
            m_afterCr = c == '\r';
            continue;
        }
        m_pending.append(c);
        // Bounds the memory a writer without line ends can take; what follows starts a new line.
        if (m_pending.size() >= MaxLineBytes) {
            lines.push_back(QString::fromUtf8(m_pending));
            m_pending.clear();
        }
    }
}

void ChannelLineSplitter::finish(std::vector<QString>& lines) {
    if (!m_pending.isEmpty()) {
        lines.push_back(QString::fromUtf8(m_pending));
    }
    reset();
}

void ChannelLineSplitter::reset() {
    m_pending.clear();
    m_afterCr = false;
}

EngineChannels::~EngineChannels() {
    close();
}

bool EngineChannels::open(int& error) {
    close();
    platform::PipeOptions options;
    options.nonBlockingRead = true;
    for (Channel* channel : {&m_progress, &m_data}) {
        if (!platform::openPipe(channel->readFd, channel->writeFd, options, error)) {
            close();
            return false;
        }
        // Closing set this to true, and drainChannel would return at once if it stayed so.
        channel->atEnd = false;
    }
    error = 0;
    return true;
}

bool EngineChannels::isOpen() const {
    return m_progress.readFd >= 0 && m_data.readFd >= 0;
}

ChildChannels EngineChannels::childChannels(int abortRead) const {
    ChildChannels c;
    c.progress = m_progress.writeFd;
    c.data = m_data.writeFd;
    c.abortRead = abortRead;
    return c;
}

void EngineChannels::releaseWriteEnds() {
    for (Channel* channel : {&m_progress, &m_data}) {
        platform::closeFd(channel->writeFd);
        // Keeps a later close from closing the same number again, which may belong to another file
        // by then.
        channel->writeFd = -1;
    }
}

int EngineChannels::drain() {
    const std::uint64_t generation = m_generation;
    int count = drainChannel(m_progress, generation);
    // A progress handler that closed or reopened the channels has changed the generation; the data
    // pipe is then no longer the one this drain began with.
    if (generation == m_generation) {
        count += drainChannel(m_data, generation);
    }
    return count;
}

int EngineChannels::drainChannel(Channel& channel, std::uint64_t generation) {
    // A writer that never pauses must not keep the program in here: one drain reads at most this
    // much; the rest waits for the next one.
    constexpr qsizetype MaxBytesPerDrain = 1 << 20;
    if (channel.readFd < 0 || channel.atEnd) {
        return 0;
    }
    std::vector<QString> lines;
    char buffer[16384];
    qsizetype total = 0;
    while (total < MaxBytesPerDrain) {
        const long n = platform::readSome(channel.readFd, buffer, sizeof buffer);
        if (n > 0) {
            channel.splitter.feed(buffer, n, lines);
            total += n;
            continue;
        }
        // EAGAIN only means nothing is waiting now. End of file or another error ends the channel,
        // and finish delivers a last line that had no line end.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            channel.splitter.finish(lines);
            channel.atEnd = true;
        }
        break;
    }
    // A copy: the handler may replace itself.
    const LineHandler handler = channel.handler;
    int count = 0;
    for (const QString& line : lines) {
        if (handler) {
            handler(line);
        }
        ++count;
        if (generation != m_generation) {
            break;  // the handler closed or reopened the channels
        }
    }
    return count;
}

bool EngineChannels::atEnd() const {
    return m_progress.atEnd && m_data.atEnd;
}

void EngineChannels::closeChannel(Channel& channel) {
    platform::closeFd(channel.readFd);
    platform::closeFd(channel.writeFd);
    channel.readFd = -1;
    channel.writeFd = -1;
    channel.atEnd = true;
    channel.splitter.reset();
}

void EngineChannels::close() {
    closeChannel(m_progress);
    closeChannel(m_data);
    ++m_generation;
}
