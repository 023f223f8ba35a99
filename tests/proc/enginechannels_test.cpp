/*
 * Tests how engine output becomes lines: first the splitter alone on raw bytes, then
 * EngineChannels with a real child process. The channels are opened, handed to the child at start,
 * and read by repeated calls of drain, which passes lines to the handlers. Draining has to go on
 * while the child runs, because a full pipe stops its writes.
 */
#include "calc/enginechannels.h"
#include "calc/processrunner.h"
#include "procsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <string>

using namespace proctest;

namespace {

TEST(ChannelLineSplitter, LineEndsAcrossPieces) {
    // Holds a CR LF, a lone CR, a lone LF and an empty line, and ends without a line end.
    const std::string stream = "-2\r\n45\rMEMINFO1\n\nlast";
    const std::vector<QString> expected = {QStringLiteral("-2"), QStringLiteral("45"),
                                           QStringLiteral("MEMINFO1"), QString(),
                                           QStringLiteral("last")};
    // Whole, and one byte at a time (a CR and its LF in different reads are one line end).
    for (qsizetype piece : {qsizetype(stream.size()), qsizetype(1)}) {
        // A new splitter for each piece size, as it carries an unfinished line from one feed to
        // the next.
        ChannelLineSplitter splitter;
        std::vector<QString> lines;
        for (qsizetype i = 0; i < qsizetype(stream.size()); i += piece) {
            splitter.feed(stream.data() + i, std::min(piece, qsizetype(stream.size()) - i), lines);
        }
        // Four of the five lines are out by now; "last" has no line end and comes only with
        // finish.
        EXPECT_EQ(lines.size(), expected.size() - 1) << "unfinished line held back";
        splitter.finish(lines);
        EXPECT_EQ(lines, expected) << "piece " << piece;
    }
}

TEST(ChannelLineSplitter, OverlongLineComesInPieces) {
    ChannelLineSplitter splitter;
    std::vector<QString> lines;
    // Ten bytes over the limit give one piece of MaxLineBytes and one of 10. The line end fed
    // afterwards closes the second piece and adds no empty third line.
    const std::string text(ChannelLineSplitter::MaxLineBytes + 10, 'x');
    splitter.feed(text.data(), qsizetype(text.size()), lines);
    splitter.feed("\n", 1, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), ChannelLineSplitter::MaxLineBytes);
    EXPECT_EQ(lines[1].size(), 10);
}

// Many lines written quickly (more than a pipe holds), then the engine ends: every line arrives
// whole and in order on its own channel.
TEST(EngineChannels, ManyLinesArriveWholeAndInOrder) {
    // The digits of 1 to 20000 alone come to 88,894 bytes per channel, above the 65,536 a Linux
    // pipe holds by default, so the engine cannot finish unless the loop below keeps draining.
    constexpr int Count = 20000;
    EngineFolder dir;
    EngineChannels channels;
    int error = 0;
    ASSERT_TRUE(channels.open(error));
    QStringList progress;
    QStringList data;
    channels.setProgressHandler([&](const QString& line) { progress << line; });
    channels.setDataHandler([&](const QString& line) { data << line; });
    dir.script({QStringLiteral("burst progress %1").arg(Count),
                QStringLiteral("burst data %1").arg(Count), QStringLiteral("exit 0")});

    std::int32_t h = 0;
    std::int32_t lastError = 0;
    std::int32_t timeoutCode = 0;
    // Returns without waiting for the end; the -1 given to childChannels means that no abort pipe
    // is passed on.
    ProcessRunner::StartProcess(fakeEngine(), QStringLiteral("/31 /P1"), h, false, false,
                                dir.path(), -1, -1, 0, lastError, timeoutCode, true,
                                channels.childChannels(-1));
    ASSERT_NE(h, 0);
    // A pipe reports its end only when every write end is closed. If this process kept its copies,
    // atEnd would stay false after the engine is gone.
    channels.releaseWriteEnds();

    // As the progress window does: drain on every tick, and once more after the end.
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    while (!ended && timer.elapsed() < 60000) {
        channels.drain();
        bool failed = false;
        // A wait of 0 only looks at the process. The handle is closed once the end is seen, so the
        // loop must not poll again after that.
        ProcessRunner::PollProcess(h, ended, 0, failed);
        QThread::msleep(2);
    }
    ASSERT_TRUE(ended);
    // The engine may have written between the last drain in the loop and the poll that found it
    // ended; those lines are fetched here.
    channels.drain();
    EXPECT_TRUE(channels.atEnd());

    // The sizes must match before the loop indexes the lists.
    ASSERT_EQ(progress.size(), Count);
    ASSERT_EQ(data.size(), Count);
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(progress[i], QString::number(i + 1)) << "progress line " << i;
        ASSERT_EQ(data[i], QString::number(i + 1)) << "data line " << i;
    }
}

// A handler that closes the channels (the window unloads) ends the drain cleanly.
TEST(EngineChannels, HandlerMayCloseTheChannels) {
    EngineFolder dir;
    EngineChannels channels;
    int error = 0;
    ASSERT_TRUE(channels.open(error));
    int seen = 0;
    channels.setProgressHandler([&](const QString&) {
        ++seen;
        channels.close();
    });
    dir.script({QStringLiteral("burst progress 50"), QStringLiteral("burst data 50")});
    std::int32_t h = 0;
    std::int32_t lastError = 0;
    std::int32_t timeoutCode = 0;
    // Waits for the engine to end. The 100 short lines fit into the pipes, so it can finish unread
    // and all of them are waiting when drain is first called.
    ProcessRunner::StartProcess(fakeEngine(), QString(), h, false, true, dir.path(), -1, 60000, 0,
                                lastError, timeoutCode, true, channels.childChannels(-1));
    ASSERT_NE(h, 0);
    // One line is delivered and counted; the handler closes the channels during it, and the other
    // waiting lines are dropped.
    EXPECT_EQ(channels.drain(), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(channels.isOpen());
    EXPECT_EQ(channels.drain(), 0);
}

}  // namespace
