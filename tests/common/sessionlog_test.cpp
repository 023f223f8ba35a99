/*
 * Drives the session log through its public functions and checks the file it leaves on disk, the
 * lines held in memory and the notices given to the user. The log is shared state reached through
 * sessionLog(), so the fixture resets it around each test and points it at a private temporary
 * folder. A typical test sets the folder or mode, calls OpenSessionLog, logs, and reads the file
 * back through logLines(). Lines logged while no log is open collect in pendingLines, which some
 * tests read directly instead of a file.
 */
#include "common/sessionlog.h"
#include "common/filehelpers.h"

#include "common/vberror.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSessionLog();
        ASSERT_TRUE(m_dir.isValid());
        sessionLog().folder = m_dir.path() + "/";
        // The source reads m_header at the moment it is called, so the fields filled in below, and
        // a test's own change such as safeMode, still reach the header as long as they are set
        // before OpenSessionLog.
        setSessionLogHeaderSource([this] { return m_header; });
        m_header.pgmName = "Tarvo";
        m_header.versionText = "7.0.1";
        m_header.osName = "Debian GNU/Linux 13";
        m_header.osVersion = "linux 6.1";
        m_header.dpi = 96;
        m_header.dpiFactor = 1.25;
    }
    void TearDown() override { resetSessionLog(); }

    // The log's lines; every line must end with CR LF.
    QStringList logLines(const QString& name = "LastRun.log") {
        QFile f(m_dir.path() + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) {
            // A missing file gives one marker line, so it cannot be mistaken for an empty log,
            // which gives no lines.
            return {"<missing>"};
        }
        const QString all = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(all.isEmpty() || all.endsWith("\r\n"));
        QStringList lines = all.split("\r\n");
        // Splitting text that ends in CR LF leaves an empty last piece: "a\r\nb\r\n" gives "a",
        // "b" and "". Dropping it makes the size the true line count; an empty file ends up as an
        // empty list.
        lines.removeLast();
        return lines;
    }

    QTemporaryDir m_dir;
    SessionLogHeader m_header;
};

}  // namespace

TEST_F(SessionLogTest, HeaderThenStartupLinesThenHeldLinesInOrder) {
    LogLine("held 1");
    LogLine("held 2");
    LogLine("held 3");
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false);
    // Logged after opening but before the held lines are written out, so it must land between the
    // header and "held 1" although it was logged later than the held lines.
    LogLine("Program directory = /opt/tarvo");
    WritePendingLogLines();
    LogLine("next");

    const QStringList lines = logLines();
    // Nine header lines (0 to 8) plus the five compared by mid(9) make 14. The assertion stops the
    // test before a short list is indexed past its end.
    ASSERT_EQ(lines.size(), 14) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "LastRun.log - contains a record of the last Tarvo session.");
    EXPECT_EQ(lines[1], "This file is used only for crash and problem analysis.");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Tarvo V. 7.0.1");
    EXPECT_TRUE(lines[4].contains("   ")) << lines[4].toStdString();  // date, 3 blanks, time
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Operating system = Debian GNU/Linux 13 (linux 6.1)");
    EXPECT_EQ(lines[7], "DPI = 96");
    EXPECT_EQ(lines[8], "DPI Factor = 1.25");
    EXPECT_EQ(lines.mid(9), QStringList({"Program directory = /opt/tarvo", "held 1", "held 2",
                                         "held 3", "next"}));
    EXPECT_TRUE(sessionLog().pendingLines.isEmpty());
    EXPECT_FALSE(sessionLog().file);  // reopen-per-line holds no file
}

TEST_F(SessionLogTest, SafeModeLinesAndInstanceName) {
    m_header.safeMode = true;
    sessionLog().fileName = SessionLogFileNameFor(3);
    OpenSessionLog(false);
    const QStringList lines = logLines("LastRun_Inst3.log");
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "LastRun_Inst3.log - contains a record of the last Tarvo session.");
    // Safe mode puts its line and a blank at 6 and 7, where the ordinary header has the operating
    // system and the DPI.
    EXPECT_EQ(lines[6], "*** Safe Mode ***");
    EXPECT_EQ(lines[7], "");
    // Instance 1 has the plain name; the number is added from instance 2 on.
    EXPECT_EQ(SessionLogFileNameFor(1), "LastRun.log");
    EXPECT_EQ(SessionLogFileNameFor(2), "LastRun_Inst2.log");
}

TEST_F(SessionLogTest, ReopenPerLineRecreatesADeletedLog) {
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false);
    LogLine("one");
    ASSERT_TRUE(QFile::remove(m_dir.path() + "/LastRun.log"));
    LogLine("two");
    // The new file holds only "two": the header is not written a second time, and what stood in
    // the deleted file is not restored.
    EXPECT_EQ(logLines(), QStringList({"two"}));
}

TEST_F(SessionLogTest, OpenRecreatesTheFileAndFailsLoudly) {
    {
        QFile old(m_dir.path() + "/LastRun.log");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content of a longer earlier session\r\n");
    }
    OpenSessionLog(false, m_dir.path());
    EXPECT_FALSE(logLines().join("\n").contains("old content"));

    // The log opened above is still in use; the reset puts it back to not open, so the failing
    // open below starts from a clean state.
    resetSessionLog();
    sessionLog().folder = m_dir.path() + "/no/such/folder/";
    try {
        OpenSessionLog(false);
        FAIL() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), vberr::PathNotFound);
    }
    LogLine("kept");  // not open: held
    // After the failed open the line is kept in memory with its CR LF already added.
    EXPECT_EQ(sessionLog().pendingLines, "kept\r\n");
}

TEST_F(SessionLogTest, ErrorReportBlockLineByLine) {
    OpenSessionLog(false);
    // Header lines are counted first and cut off later with mid(), so the report's indexes do not
    // depend on the header's length.
    const int headerLines = static_cast<int>(logLines().size());
    const QString path = m_dir.path() + "/X.dat";
    try {
        // The last argument makes ReportError raise a VBError after the block is written; the next
        // test passes false and the calls simply return. Number, description and source must come
        // through in the error unchanged.
        ReportError(53, "D", "ReadOutputFile", "QXCalc", path, fileop::Open, true, QString(), true);
        FAIL() << "no error raised";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), "D");
        EXPECT_EQ(e.source(), "QXCalc");
    }
    const QStringList lines = logLines().mid(headerLines);
    ASSERT_EQ(lines.size(), 8) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "*** Error 53 at ReadOutputFile: D");
    EXPECT_EQ(lines[1], "    File: " + path);
    EXPECT_EQ(lines[2], "    Attempted operation: Open");
    EXPECT_EQ(lines[3], "    Directory " + m_dir.path() + " exists");
    EXPECT_EQ(lines[4], "    File " + path + " does not exist");
    EXPECT_EQ(lines[5], "    Frequency/SWR sweep not running");
    // Raising also closes the log, so the block ends with the closing line and a date line. The
    // empty additional info adds no line, which leaves eight.
    EXPECT_EQ(lines[6], "Closing:");
    EXPECT_TRUE(lines[7].contains("   "));
}

TEST_F(SessionLogTest, ErrorReportWithFileSweepAndInfo) {
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false);
    const int headerLines = static_cast<int>(logLines().size());
    // The third and fourth values come back in the report as step number 4 and 11 steps.
    setSweepStateSource([] { return SweepLogState{0, 2, 4, 11}; });
    const QString path = m_dir.path() + "/LastRun.log";  // exists
    ReportError(61, "Disk full", "RunQXCalc", "", path, fileop::Write, true, "extra", false);
    // With no path, no operation, a false flag and no info, the report shrinks to its first line,
    // even though the sweep source is still set.
    ReportError(5, "Bad call", "Calc", "", "", fileop::None, false, "", false);
    const QStringList lines = logLines().mid(headerLines);
    EXPECT_EQ(lines, QStringList({"*** Error 61 at RunQXCalc: Disk full", "    File: " + path,
                                  "    Attempted operation: Write",
                                  "    Directory " + m_dir.path() + " exists",
                                  "    File " + path + " exists",
                                  "    File attributes = " + QString::number(GetFileAttr(path)),
                                  "    Running SWR sweep", "      Frequency sweep step number = 4",
                                  "      Frequency sweep steps = 11", "    Additional info: extra",
                                  "*** Error 5 at Calc: Bad call"}));
}

TEST_F(SessionLogTest, ClosingWritesLastLineAndDate) {
    OpenSessionLog(false);
    CloseSessionLogSafe("EndPgm: Normal exit");
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    // Closing adds three lines: the given text, "Closing:" and the date, so the text sits third
    // from the end.
    EXPECT_EQ(lines[lines.size() - 3], "EndPgm: Normal exit");
    EXPECT_EQ(lines[lines.size() - 2], "Closing:");
    // Not reopening and no file held: closing again writes nothing.
    CloseSessionLog("again");
    EXPECT_EQ(logLines().size(), lines.size());
}

// The log ends with its Closing lines, also where each line opens the file anew: what is logged
// after them (a window that goes at the end) does not follow them in the log.
TEST_F(SessionLogTest, NothingFollowsTheClosingLines) {
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false);
    CloseSessionLogSafe("EndPgm: Normal exit");
    // With reopenPerLine a log line can open the file by itself, as the deleted log test shows, so
    // having no file held is not enough to stop this one.
    LogLine("AutoQX link: removed");
    CloseSessionLog("again");
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    // Counted from the end on purpose: a single line added after closing would shift both
    // positions.
    EXPECT_EQ(lines[lines.size() - 3], "EndPgm: Normal exit");
    EXPECT_EQ(lines[lines.size() - 2], "Closing:");
}

// A log whose file can no longer be written mid-session (a read-only mount, a full disk, a file
// made immutable): the user is told once however many lines miss it, told again when it is written
// once more, and the log names the gap where the lines are missing, on a line of its own after
// one the disk cut short; a later failure is told anew.
TEST_F(SessionLogTest, ALogThatCannotBeWrittenIsToldOnceAndItsGapNamed) {
    // Each notice is kept as a pair: false when the log stops taking lines, true when it takes
    // them again.
    QList<std::pair<bool, QString>> told;
    setSessionLogWritableNotice([&told](bool writable, const QString& text) {
        told.append({writable, text});
    });
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false);
    LogLine("before");
    const QString path = m_dir.path() + "/LastRun.log";
    // What a full disk leaves of a line it took only part of.
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write("cut sho");
    }
    if (!testsupport::setUnwritable(path, true)) {
        GTEST_SKIP() << "the log's file cannot be made unwritable here";
    }
    // The test ends with the file unwritable, and a failed ASSERT can return while it is. The
    // guard undoes that on each way out, before the fixture's folder is removed.
    const auto writable = qScopeGuard([&path] { testsupport::setUnwritable(path, false); });
    for (const char* line : {"lost 1", "lost 2", "lost 3"}) {
        LogLine(line);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told[0].first);
    EXPECT_TRUE(told[0].second.contains(path)) << told[0].second.toStdString();
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // While writing fails the file stays as it was; the gap is named only once a line can be
        // written.
        EXPECT_TRUE(log.readAll().endsWith("before\r\ncut sho"));
    }

    ASSERT_TRUE(testsupport::setUnwritable(path, false));
    // The first line to get through brings the gap note with it, placed before the line itself.
    // The file then ends: "before", "cut sho", the note for 3 lines, "after", "later".
    LogLine("after");
    LogLine("later");
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].first);
    EXPECT_TRUE(told[1].second.contains("3 line(s)")) << told[1].second.toStdString();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 5, 2), QStringList({"before", "cut sho"}));
    // Times and the system's reason vary, so they are matched by pattern. The anchors at both ends
    // prove the note is not joined to "cut sho".
    EXPECT_TRUE(QRegularExpression("^\\*\\* 3 line\\(s\\) from \\d\\d:\\d\\d:\\d\\d to "
                                   "\\d\\d:\\d\\d:\\d\\d are missing here: the log could not "
                                   "be written \\(.+\\); they went to the standard error$")
                    .match(lines.at(lines.size() - 3))
                    .hasMatch())
        << lines.at(lines.size() - 3).toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"after", "later"}));

    ASSERT_TRUE(testsupport::setUnwritable(path, true));
    LogLine("lost again");
    ASSERT_EQ(told.size(), 3);
    EXPECT_FALSE(told[2].first);
}

TEST_F(SessionLogTest, SmallTextsAndTags) {
    // An empty text is replaced by "Error" and the number; the last argument set to true leaves
    // the quotes off.
    EXPECT_EQ(ErrTextQuoted(70, "", false), "'Error 70'");
    EXPECT_EQ(ErrTextQuoted(70, "T", true), "T");
    EXPECT_EQ(ErrTextQuoted(70, "T", false), "'T'");
    EXPECT_EQ(MMCodeTag(101), "OP");
    EXPECT_EQ(MMCodeTag(215), "S_5");
    EXPECT_EQ(MMCodeTag(25), "FI");
    // Codes without a tag come back as their own number.
    EXPECT_EQ(MMCodeTag(112), "112");
    EXPECT_EQ(MMCodeTag(0), "0");
    // The path checked is the file's folder, so a.txt need not exist for "Path exists".
    EXPECT_EQ(FileErrorPathText(53, m_dir.path() + "/a.txt", "File not found"),
              "  Error number 53: File not found\r\n  Checking path " + m_dir.path() +
                  "\r\n  Path exists");
    EXPECT_TRUE(FileErrorPathText(76, "/no/such/a.txt", "x").endsWith("\r\n  Path not found"));
}

TEST_F(SessionLogTest, DeleteFileLogged) {
    // The results start with wrong values, so the checks show that the call sets all three. A file
    // that is already missing counts as no error and logs nothing.
    bool deleted = true;
    int32_t errNo = 9;
    QString errText = "x";
    DeleteFileLogged(m_dir.path() + "/missing.txt", deleted, errNo, errText);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(errText, "");
    EXPECT_TRUE(sessionLog().pendingLines.isEmpty());

    const QString path = m_dir.path() + "/work.tmp";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    DeleteFileLogged(path, deleted, errNo, errText);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(QFile::exists(path));

    DeleteFileLogged(m_dir.path(), deleted, errNo, errText);  // a folder is never deleted
    EXPECT_FALSE(deleted);
    EXPECT_NE(errNo, 0);
    // No log is open here, so the logged line is found among the held ones. Only its start is
    // compared, because the system's error text follows.
    EXPECT_TRUE(sessionLog().pendingLines.startsWith(
        QStringLiteral("** Error %1 deleting ").arg(errNo) + m_dir.path() + ": "));
}

// A log on a disk that fills mid-session: the lines the file no longer takes were taken for
// written (a buffered write says so until its flush), so nobody was told and the log ended in a
// line cut short. They are told as a log that cannot be written.
TEST_F(SessionLogTest, ALogOnADiskThatFillsIsToldAsOneThatCannotBeWritten) {
    const QString small = m_dir.path() + "/small";
    ASSERT_TRUE(QDir().mkpath(small));
    // Mounting needs rights an ordinary user often lacks, hence the skip.
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    const auto unmount =
        qScopeGuard([&small] { ::umount2(QFile::encodeName(small).constData(), MNT_DETACH); });
    QList<std::pair<bool, QString>> told;
    setSessionLogWritableNotice([&told](bool writable, const QString& text) {
        told.append({writable, text});
    });
    sessionLog().folder = small + "/";
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false);
    LogLine("before");
    {
        QFile filler(small + "/filler");
        // Unbuffered, so a full disk shows at once as a short write and ends the loop; a buffered
        // write would report success.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    // More than the log's last page holds.
    const QString line(300, QLatin1Char('y'));
    // Space is given out in whole pages, so the log's last page may still take some lines. 40
    // lines of 302 bytes with CR LF are 12080 bytes, well past a 4096 byte page.
    for (int i = 0; i < 40; ++i) {
        LogLine(line);
    }
    // Many lines are lost, but the user is told once.
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told[0].first);
    EXPECT_TRUE(told[0].second.contains(small + "/LastRun.log")) << told[0].second.toStdString();
    EXPECT_TRUE(told[0].second.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << told[0].second.toStdString();
}
