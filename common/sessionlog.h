#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;

// The session log: a plain-text record of the run ("LastRun.log", "LastRun_Inst2.log" ...) for
// the analysis of crashes and problems. Lines written before it is opened are held and written
// by the start-up after its own lines. Every line ends with CR LF; the text is UTF-8.

struct SessionLog {
    bool logOpen = false;        // set by OpenSessionLog, never cleared
    bool reopenPerLine = false;  // each line opens, appends and closes, so the file is always whole
    bool keepEarlier = false;    // the next OpenSessionLog appends: the earlier log tells of a loss
    QString pendingLines;        // lines written before the log was opened, each + CR LF
    QString fileName = QStringLiteral("LastRun.log");
    QString folder;               // the output folder, ending in "/"
    QString path;                 // the file actually opened
    std::unique_ptr<QFile> file;  // the file held open (none in reopen-per-line mode)
    // Set by CloseSessionLog: the log ends with its "Closing:" lines, and what is logged later
    // goes to the standard error.
    bool closed = false;
    // Set by OpenSessionLog when what holds the log's name is not a log it may start afresh or
    // carry on (read-only, a link, a FIFO, a folder): why, with the name. It is left as it is.
    QString leftAlone;
};

// The program-wide log state.
SessionLog& sessionLog();
// Closes any held file and forgets every setting (tests, and a fresh start).
void resetSessionLog();

// "LastRun.log" for instance 1, "LastRun_Inst" + n + ".log" above.
QString SessionLogFileNameFor(int32_t instance);

// Facts of the header that come from other parts of the program; the start-up installs a source
// for them. Without one: the application's name and version, the system's names from QSysInfo,
// 96 dpi and factor 1.
struct SessionLogHeader {
    QString pgmName;
    QString versionText;
    bool safeMode = false;
    QString osName;
    QString osVersion;
    int32_t dpi = 96;
    double dpiFactor = 1.0;
};
SessionLogHeader defaultSessionLogHeader();
void setSessionLogHeaderSource(std::function<SessionLogHeader()> source);

// The sweep state that error reports describe; the calculation driver installs a source for it.
struct SweepLogState {
    int32_t sweepOptions = 0;  // bit 0: frequency sweep on
    int32_t sweepFlags = 0;    // bit 1: SWR sweep running
    int32_t stepNumber = 0;
    int32_t stepCount = 0;
};
void setSweepStateSource(std::function<SweepLogState()> source);

// Told when the log's file can no longer be written (writable false; what follows goes to the
// standard error) and when it is written again (writable true; the log names the gap): once each
// time it changes, never while the log's lock is held. text says what happened, for the user.
void setSessionLogWritableNotice(std::function<void(bool writable, const QString& text)> notice);

// Creates the log anew and writes its header: folder + "LastRun.log" when folder is given, the
// documents folder when useDocsFolder, else the log's folder + file name. Errors reach the caller;
// what is not a writable plain file by that name is never emptied, written into or replaced.
void OpenSessionLog(bool useDocsFolder, const QString& folder = QString());
// Writes the held lines as one entry (without their last CR LF) and forgets them.
void WritePendingLogLines();
// Writes one line. Never fails the caller.
void LogLine(const QString& text);
// Writes lastLine (when given), "Closing:" and the date and time, and lets the file go.
void CloseSessionLog(const QString& lastLine);
// The same, every error ignored.
void CloseSessionLogSafe(const QString& lastLine);

// File operations named in error reports.
namespace fileop {
inline constexpr int32_t None = -1;
inline constexpr int32_t Open = 0;
inline constexpr int32_t Close = 1;
inline constexpr int32_t Write = 2;
inline constexpr int32_t Delete = 3;
}  // namespace fileop

// The standard error report. With closeAndRaise it then closes the log and raises the same error.
void ReportError(int32_t errNo, const QString& description, const QString& procName,
                 const QString& source, const QString& path, int32_t fileOperation, bool sweepState,
                 const QString& addInfo, bool closeAndRaise);

// text, or "Error " + errNo when it is empty; in single quotes unless noQuotes.
QString ErrTextQuoted(int32_t errNo, const QString& text, bool noQuotes);
// Three lines (error, folder checked, whether it exists) joined by CR LF.
QString FileErrorPathText(int32_t errNo, const QString& path, const QString& errText);
// Deletes a file when it exists; a failure is logged and returned, never raised.
void DeleteFileLogged(const QString& path, bool& deleted, int32_t& errNo, QString& errText);
// The log tag of a command code ("OP" for 101 ...); other codes as their number.
QString MMCodeTag(int32_t code);
