#pragma once

#include <QString>
#include <QtGlobal>

// The lines LogLine was given so far: tells a caller whether others wrote to the session log in
// the meantime.
quint64 SessionLogLineCount();
// The bytes text takes in the log, its control characters written as \xNN.
qsizetype SessionLogLineBytes(const QString& text);
// Called before each line is written, but for the lines it writes itself: a summary held back
// (a count of repeated requests) is written where it belongs, before whatever the log says next.
// It returns false when it keeps the line to write it later itself (the lines of a request held
// until it is known whether they only repeat). closing: the log is about to close, nothing may
// be kept any longer (text is empty then). It runs on the thread that writes the line.
void setBeforeLogLine(bool (*hook)(const QString& text, bool closing));

// While one lives, the lines logged on this thread are the user's own doing (his menu item refused
// while a request runs, the box telling him so): the hook above writes them as they come, never
// counting them away with a request.
class UsersOwnLines {
public:
    UsersOwnLines();
    ~UsersOwnLines();
    UsersOwnLines(const UsersOwnLines&) = delete;
    UsersOwnLines& operator=(const UsersOwnLines&) = delete;
};
bool LinesAreUsersOwn();
// While one lives, the lines logged on this thread tell of a failure (an error report with its
// details): as the user's own, they are written as they come.
class FailureLines {
public:
    FailureLines();
    ~FailureLines();
    FailureLines(const FailureLines&) = delete;
    FailureLines& operator=(const FailureLines&) = delete;
};
// Whether the line is written whatever a request's share of the log: the user's own, or one that
// tells of a failure (the log starts those with "**", or they come within a FailureLines).
bool LineMustBeWritten(const QString& text);

// The news of the session log's notice being told (on this thread), in the words a later start
// tells it with once this session has ended: what the log lacks, not how it stands now.
QString SessionLogNoticeForLater();

// The start could not open the session log: this session keeps none, and its lines go to the
// standard error instead of being held for a log that never opens.
void KeepNoSessionLog();
