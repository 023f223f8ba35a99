#include "common/sessionlog.h"
#include "common/logbytes.h"
#include "common/sessionlogcount.h"

#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/vberror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

std::recursive_mutex g_mutex;
// Set by KeepNoSessionLog.
bool g_noLog = false;

std::function<SessionLogHeader()>& headerSource() {
    static std::function<SessionLogHeader()> source;
    return source;
}

std::function<void(bool, const QString&)>& writableNotice() {
    static std::function<void(bool, const QString&)> notice;
    return notice;
}

// Lines that could not be written to the log's file since it first failed: the user is told once,
// and the log names the gap when it is written again.
struct LogGap {
    bool open = false;
    qint64 lines = 0;
    QString since;
    QString until;
    QString why;
};
LogGap g_gap;
// What the notice being told means once its session has ended, in the words of a later start; on
// the thread that tells it.
thread_local QString t_laterText;

QString timeNow() {
    return QLocale::c().toString(QTime::currentTime(), QStringLiteral("HH:mm:ss"));
}

std::function<SweepLogState()>& sweepSource() {
    static std::function<SweepLogState()> source;
    return source;
}

QString withSlash(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder
                                                                 : folder + QLatin1Char('/');
}

// In the user's order of day, month and year, but in the digits of every other number of the log
// (a Persian desktop's own would make it the only line a tool or a reader of another desktop
// cannot read).
QString dateTimeLine() {
    const QLocale user;
    const QLocale c = QLocale::c();
    const QDateTime now = QDateTime::currentDateTime();
    return c.toString(now.date(), user.dateFormat(QLocale::ShortFormat)) + QStringLiteral("   ") +
           c.toString(now.time(), user.timeFormat(QLocale::ShortFormat));
}

void writeRaw(QFile& file, const QString& text) {
    const QByteArray bytes = text.toUtf8() + "\r\n";
    // The write only fills a buffer: a full disk says so at the flush, and why only when asked.
    if (QString why; !WriteAndFlush(file, bytes, &why)) {
        raiseError(vberr::DeviceIO, why);
    }
}

// Whether the open log ends inside a line: a write the disk took only part of leaves one, and
// the next line written would run on from it.
bool endsInsideLine(const QFile& file) {
    struct stat written {};
    if (::fstat(file.handle(), &written) != 0 || written.st_size == 0) {
        return false;
    }
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat reading {};
    char last = '\n';
    if (::fstat(fd, &reading) == 0 && reading.st_dev == written.st_dev &&
        reading.st_ino == written.st_ino && S_ISREG(reading.st_mode)) {
        if (::pread(fd, &last, 1, reading.st_size - 1) != 1) {
            last = '\n';
        }
    }
    ::close(fd);
    return last != '\n';
}

}  // namespace

SessionLog& sessionLog() {
    static SessionLog log;
    return log;
}

void resetSessionLog() {
    std::lock_guard lock(g_mutex);
    sessionLog() = SessionLog();
    g_noLog = false;
    headerSource() = nullptr;
    sweepSource() = nullptr;
    writableNotice() = nullptr;
    g_gap = LogGap();
}

void setSessionLogWritableNotice(std::function<void(bool writable, const QString& text)> notice) {
    std::lock_guard lock(g_mutex);
    writableNotice() = std::move(notice);
}

QString SessionLogFileNameFor(int32_t instance) {
    return instance > 1 ? QStringLiteral("LastRun_Inst%1.log").arg(instance)
                        : QStringLiteral("LastRun.log");
}

SessionLogHeader defaultSessionLogHeader() {
    SessionLogHeader h;
    h.pgmName = QCoreApplication::applicationName();
    if (h.pgmName.isEmpty()) {
        h.pgmName = QStringLiteral("Tarvo");
    }
    h.versionText = QCoreApplication::applicationVersion();
    h.osName = QSysInfo::prettyProductName();
    h.osVersion = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return h;
}

void setSessionLogHeaderSource(std::function<SessionLogHeader()> source) {
    headerSource() = std::move(source);
}

void setSweepStateSource(std::function<SweepLogState()> source) {
    sweepSource() = std::move(source);
}

void OpenSessionLog(bool useDocsFolder, const QString& folder) {
    std::lock_guard lock(g_mutex);
    SessionLog& log = sessionLog();
    log.closed = false;
    QString path;
    if (!folder.isEmpty()) {
        path = withSlash(folder) + QStringLiteral("LastRun.log");
    } else if (useDocsFolder) {
        path = withSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
               QStringLiteral("LastRun.log");
    } else {
        path = withSlash(log.folder) + log.fileName;
    }
    const bool reopen = log.reopenPerLine;
    log.reopenPerLine = false;
    log.file.reset();

    auto file = std::make_unique<QFile>();
    const bool keep = log.keepEarlier;
    log.keepEarlier = false;
    log.leftAlone.clear();
    // The log's own file only: a file the user made read-only, a link, a FIFO or a folder by its
    // name is his, and stays as it is.
    if (const QString refused = ReplaceRefusalFor(OwnRoad::SessionLog, path, false);
        !refused.isEmpty()) {
        log.reopenPerLine = reopen;
        log.leftAlone = path + QStringLiteral(": ") + refused;
        raiseError(vberr::PathFileAccess, log.leftAlone, QStringLiteral("OpenSessionLog"));
    }
    if (QString why; !OpenForWriting(*file, path, !keep, &why)) {
        const bool folderMissing = !QFileInfo(GetFolderOfPath(path)).isDir();
        log.reopenPerLine = reopen;
        raiseError(folderMissing ? vberr::PathNotFound : vberr::PathFileAccess, why,
                   QStringLiteral("OpenSessionLog"));
    }
    log.file = std::move(file);
    log.path = path;
    log.logOpen = true;

    if (keep) {
        // The earlier session's lines stay above, as its end left them.
        LogLine(QString());
        LogLine(QStringLiteral(
            "======== A new session; the one above is kept for what this start tells of it "
            "========"));
    }
    const SessionLogHeader h = headerSource() ? headerSource()() : defaultSessionLogHeader();
    LogLine(QFileInfo(path).fileName() +
            QStringLiteral(" - contains a record of the last Tarvo session."));
    LogLine(QStringLiteral("This file is used only for crash and problem analysis."));
    LogLine(QString());
    LogLine(h.pgmName + QStringLiteral(" V. ") + h.versionText);
    LogLine(dateTimeLine());
    LogLine(QString());
    if (h.safeMode) {
        LogLine(QStringLiteral("*** Safe Mode ***"));
        LogLine(QString());
    }
    LogLine(QStringLiteral("Operating system = ") + h.osName + QStringLiteral(" (") + h.osVersion +
            QLatin1Char(')'));
    LogLine(QStringLiteral("DPI = %1").arg(h.dpi));
    LogLine(QStringLiteral("DPI Factor = ") + GeneralFormDbl(h.dpiFactor));

    log.reopenPerLine = reopen;
    if (reopen) {
        log.file.reset();
    }
}

QString TextKeepingBytes(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        // The length of the sequence the lead byte starts (0: none); then its continuation bytes,
        // without overlong forms, surrogates or code points past U+10FFFF.
        const qsizetype length = c < 0x80                 ? 1
                                 : c >= 0xC2 && c <= 0xDF ? 2
                                 : c >= 0xE0 && c <= 0xEF ? 3
                                 : c >= 0xF0 && c <= 0xF4 ? 4
                                                          : 0;
        bool ok = length > 0 && i + length <= n;
        for (qsizetype k = 1; ok && k < length; ++k) {
            ok = (b[i + k] & 0xC0) == 0x80;
        }
        if (ok && length > 2) {
            const unsigned char second = b[i + 1];
            ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0) &&
                 !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
        }
        if (ok) {
            out += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            out += QChar(static_cast<char16_t>(kNotUtf8Byte + c));
            ++i;
        }
    }
    return out;
}

namespace {

// text with its control characters (other than a tab) and the bytes that were no UTF-8 (see
// kNotUtf8Byte) as \xNN, and a backslash as \\ so that a "\x" of the text itself reads as such:
// one printable log line.
QString LogText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F)) {
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        } else if (u >= kNotUtf8Byte + 0x80 && u <= kNotUtf8Byte + 0xFF) {
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u - kNotUtf8Byte), 2, 16,
                                               QLatin1Char('0'));
        } else if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

// The file could not take lines (why): they go to the standard error, and the first of a gap
// has the user told (returned as the notice's text, empty when he was told already).
QString missedLines(const QString& path, const QString& why, const QString& lines) {
    std::fputs((QStringLiteral("Not in the log (") + path + QStringLiteral(": ") + why +
                QStringLiteral("): ") + lines + QLatin1Char('\n'))
                   .toUtf8()
                   .constData(),
               stderr);
    g_gap.lines += lines.count(QStringLiteral("\r\n")) + 1;
    g_gap.until = timeNow();
    if (g_gap.open) {
        return QString();
    }
    g_gap.open = true;
    g_gap.since = g_gap.until;
    g_gap.why = why;
    t_laterText = QStringLiteral("The session log ") + path +
                  QStringLiteral(" could not be written from %1 on (").arg(g_gap.since) + why +
                  QStringLiteral("): its lines from then on went to the standard error.");
    return QStringLiteral("The session log\n") + path + QStringLiteral("\ncannot be written (") +
           why +
           QStringLiteral(
               "), so what the program does from now on is not recorded there; its "
               "lines go to the standard error. You will be told when it is written "
               "again.");
}

// The line naming the gap, written before the first line the file takes again.
QString gapLine() {
    return QStringLiteral(
               "** %1 line(s) from %2 to %3 are missing here: the log could not be "
               "written (")
               .arg(g_gap.lines)
               .arg(g_gap.since, g_gap.until) +
           g_gap.why + QStringLiteral("); they went to the standard error");
}

// Lines as they stand, already made printable.
void writeLines(const QString& lines) {
    // Told once the log's lock is let go: the notice may write lines itself.
    std::optional<std::pair<bool, QString>> tell;
    std::function<void(bool, const QString&)> notice;
    const auto told = qScopeGuard([&] {
        if (tell && notice) {
            notice(tell->first, tell->second);
        }
    });
    try {
        std::lock_guard lock(g_mutex);
        notice = writableNotice();
        SessionLog& log = sessionLog();
        if (!log.logOpen && g_noLog) {
            std::fputs((lines + QLatin1Char('\n')).toUtf8().constData(), stderr);
            return;
        }
        if (!log.logOpen) {
            log.pendingLines += lines + QStringLiteral("\r\n");
            return;
        }
        if (log.closed) {
            std::fputs(
                (QStringLiteral("After the log's Closing line: ") + lines + QLatin1Char('\n'))
                    .toUtf8()
                    .constData(),
                stderr);
            return;
        }
        if (log.reopenPerLine) {
            // Never through a link or into a FIFO put by the log's name meanwhile, nor over it:
            // the lines go to the standard error instead.
            QFile file;
            QString why;
            if (OpenForWriting(file, log.path, false, &why)) {
                try {
                    // A full disk takes no line either.
                    if (g_gap.open) {
                        writeRaw(file, (endsInsideLine(file) ? QStringLiteral("\r\n") : QString()) +
                                           LogText(gapLine()));
                    }
                    writeRaw(file, lines);
                    if (g_gap.open) {
                        tell.emplace(true, QStringLiteral("The session log\n") + log.path +
                                               QStringLiteral("\nis written again. ") +
                                               gapLine().mid(3) + QLatin1Char('.'));
                        t_laterText = QStringLiteral("The session log ") + log.path +
                                      QStringLiteral(
                                          " lacks %1 line(s) from %2 to %3: it could not be "
                                          "written (")
                                          .arg(g_gap.lines)
                                          .arg(g_gap.since, g_gap.until) +
                                      g_gap.why +
                                      QStringLiteral("), and they went to the standard error.");
                        g_gap = LogGap();
                    }
                    return;
                } catch (const VBError& e) {
                    why = e.description();
                }
            }
            if (QString text = missedLines(log.path, why, lines); !text.isEmpty()) {
                tell.emplace(false, text);
            }
            return;
        }
        if (log.file) {
            writeRaw(*log.file, lines);
        }
    } catch (...) {
        // The log never fails its caller: the line is lost.
    }
}

}  // namespace

void WritePendingLogLines() {
    QString text;
    {
        std::lock_guard lock(g_mutex);
        SessionLog& log = sessionLog();
        if (log.pendingLines.isEmpty()) {
            return;
        }
        text = log.pendingLines;
        log.pendingLines.clear();
    }
    if (text.endsWith(QStringLiteral("\r\n"))) {
        text.chop(2);
    }
    writeLines(text);
}

namespace {
std::atomic<quint64> g_lineCount{0};
std::atomic<bool (*)(const QString&, bool)> g_beforeLine{nullptr};
// What the hook writes does not call it again.
thread_local bool t_inHook = false;
}  // namespace

quint64 SessionLogLineCount() {
    return g_lineCount.load();
}

qsizetype SessionLogLineBytes(const QString& text) {
    return LogText(text).toUtf8().size();
}

void setBeforeLogLine(bool (*hook)(const QString& text, bool closing)) {
    g_beforeLine = hook;
}

namespace {
thread_local int t_usersOwn = 0;
}  // namespace

UsersOwnLines::UsersOwnLines() {
    ++t_usersOwn;
}

UsersOwnLines::~UsersOwnLines() {
    --t_usersOwn;
}

bool LinesAreUsersOwn() {
    return t_usersOwn > 0;
}

namespace {
thread_local int t_failure = 0;
}  // namespace

FailureLines::FailureLines() {
    ++t_failure;
}

FailureLines::~FailureLines() {
    --t_failure;
}

bool LineMustBeWritten(const QString& text) {
    return t_usersOwn > 0 || t_failure > 0 || text.startsWith(QLatin1String("**"));
}

QString SessionLogNoticeForLater() {
    return t_laterText;
}

void LogLine(const QString& text) {
    ++g_lineCount;
    if (const auto hook = g_beforeLine.load(); hook != nullptr && !t_inHook) {
        t_inHook = true;
        const bool write = hook(text, false);
        t_inHook = false;
        if (!write) {
            return;
        }
    }
    // A file name or a request may carry control bytes (a carriage return, an escape sequence):
    // written raw, they would split the entry or act on the terminal the log is read in.
    writeLines(LogText(text));
}

void CloseSessionLog(const QString& lastLine) {
    // Lines kept back to be written later are written now or never.
    if (const auto hook = g_beforeLine.load(); hook != nullptr && !t_inHook) {
        t_inHook = true;
        hook(QString(), true);
        t_inHook = false;
    }
    std::lock_guard lock(g_mutex);
    SessionLog& log = sessionLog();
    if (log.closed || (!log.reopenPerLine && !log.file)) {
        return;
    }
    if (!lastLine.isEmpty()) {
        LogLine(lastLine);
    }
    LogLine(QStringLiteral("Closing:"));
    LogLine(dateTimeLine());
    log.closed = true;
    if (!log.reopenPerLine) {
        log.file.reset();
    }
}

void CloseSessionLogSafe(const QString& lastLine) {
    try {
        CloseSessionLog(lastLine);
    } catch (...) {
    }
}

void ReportError(int32_t errNo, const QString& description, const QString& procName,
                 const QString& source, const QString& path, int32_t fileOperation, bool sweepState,
                 const QString& addInfo, bool closeAndRaise) {
    const FailureLines failure;
    LogLine(QStringLiteral("*** Error %1 at ").arg(errNo) + procName + QStringLiteral(": ") +
            description);
    if (fileOperation != fileop::None) {
        static const char* const words[] = {"Open", "Close", "Write", "Delete"};
        const QString word = fileOperation >= 0 && fileOperation <= 3
                                 ? QString::fromLatin1(words[fileOperation])
                                 : QString::number(fileOperation);
        LogLine(QStringLiteral("    File: ") + path);
        LogLine(QStringLiteral("    Attempted operation: ") + word);
        const QString folder = GetFolderOfPath(path);
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            LogLine(QStringLiteral("    Directory ") + folder + QStringLiteral(" exists"));
            if (QFileInfo::exists(path)) {
                LogLine(QStringLiteral("    File ") + path + QStringLiteral(" exists"));
                LogLine(QStringLiteral("    File attributes = %1").arg(GetFileAttr(path)));
            } else {
                LogLine(QStringLiteral("    File ") + path + QStringLiteral(" does not exist"));
            }
        } else {
            LogLine(QStringLiteral("    Directory ") + folder + QStringLiteral(" does not exist"));
        }
    }
    if (sweepState) {
        const SweepLogState s = sweepSource() ? sweepSource()() : SweepLogState();
        const bool freqSweep = (s.sweepOptions & 1) != 0;
        const bool swrSweep = (s.sweepFlags & 2) != 0;
        if (freqSweep || swrSweep) {
            LogLine(freqSweep ? QStringLiteral("    Running frequency sweep")
                              : QStringLiteral("    Running SWR sweep"));
            LogLine(QStringLiteral("      Frequency sweep step number = %1").arg(s.stepNumber));
            LogLine(QStringLiteral("      Frequency sweep steps = %1").arg(s.stepCount));
        } else {
            LogLine(QStringLiteral("    Frequency/SWR sweep not running"));
        }
    }
    if (!addInfo.isEmpty()) {
        LogLine(QStringLiteral("    Additional info: ") + addInfo);
    }
    if (closeAndRaise) {
        CloseSessionLog(QString());
        raiseError(errNo, description, source);
    }
}

QString ErrTextQuoted(int32_t errNo, const QString& text, bool noQuotes) {
    const QString t = text.isEmpty() ? QStringLiteral("Error %1").arg(errNo) : text;
    return noQuotes ? t : QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString FileErrorPathText(int32_t errNo, const QString& path, const QString& errText) {
    const QString folder = GetFolderOfPath(path);
    const bool exists = !folder.isEmpty() && QFileInfo(folder).isDir();
    return QStringLiteral("  Error number %1: ").arg(errNo) + errText + QStringLiteral("\r\n") +
           QStringLiteral("  Checking path ") + folder + QStringLiteral("\r\n") +
           (exists ? QStringLiteral("  Path exists") : QStringLiteral("  Path not found"));
}

void DeleteFileLogged(const QString& path, bool& deleted, int32_t& errNo, QString& errText) {
    deleted = false;
    errNo = 0;
    errText.clear();
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    std::error_code ec;
    if (info.isDir() && !info.isSymLink()) {
        ec = std::make_error_code(std::errc::is_a_directory);  // only files are deleted here
    } else {
        std::filesystem::remove(std::filesystem::path(path.toStdString()), ec);
    }
    if (!ec) {
        deleted = true;
        return;
    }
    errNo = (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
                ? vberr::PermissionDenied
                : vberr::PathFileAccess;
    errText = vbErrorText(errNo);
    LogLine(QStringLiteral("** Error %1 deleting ").arg(errNo) + path + QStringLiteral(": ") +
            errText);
    if (QFileInfo::exists(path)) {
        LogLine(QStringLiteral("  File attributes = %1").arg(GetFileAttr(path)));
    }
}

QString MMCodeTag(int32_t code) {
    struct Tag {
        int32_t code;
        const char* tag;
    };
    static const Tag tags[] = {
        {1, "TI"},    {2, "X1"},    {3, "FR"},    {4, "X2"},    {5, "WI"},    {6, "SO"},
        {7, "LO"},    {8, "TL"},    {9, "XF"},    {10, "LN"},   {11, "NT"},   {12, "GT"},
        {13, "GD"},   {14, "WL"},   {15, "UN"},   {16, "PT"},   {17, "PA"},   {18, "SS"},
        {19, "RF"},   {20, "SZ"},   {21, "DO"},   {22, "GW"},   {23, "PR"},   {24, "OR"},
        {25, "FI"},   {101, "OP"},  {102, "SA"},  {103, "AN"},  {104, "CU"},  {105, "SD"},
        {106, "LD"},  {107, "TA"},  {108, "NF"},  {109, "SW"},  {110, "VA"},  {111, "CR"},
        {113, "VI"},  {114, "AZ"},  {115, "FS"},  {116, "NS"},  {117, "GC"},  {118, "PD"},
        {119, "EX"},  {120, "QU"},  {121, "TV"},  {122, "NR"},  {123, "BT"},  {202, "S_D"},
        {205, "S_G"}, {207, "S_I"}, {208, "S_M"}, {212, "S_T"}, {213, "S_V"}, {214, "S_W"},
        {215, "S_5"},
    };
    for (const Tag& t : tags) {
        if (t.code == code) {
            return QString::fromLatin1(t.tag);
        }
    }
    return QString::number(code);
}

void KeepNoSessionLog() {
    std::lock_guard lock(g_mutex);
    g_noLog = true;
}
