#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Requests of an outside controlling program: "code|arg1|arg2..." in, one reply text out. Each
// request runs through the dispatcher as the Control Center's buttons would, with a value in
// place of a dialog where the request gives one.

struct AutoLinkState {
    int32_t AutoFlags = 0;
    float StopwatchA = 0.0f;
    float StopwatchB = 0.0f;
    float StopwatchDiff = 0.0f;
};
AutoLinkState& autoLinkState();
void resetAutoLinkState();

// A client that polls is not written to the session log request by request: a request whose
// log lines repeat the ones it had within the window is counted, and the count written once
// the window has passed (FlushAutoRequestRepeats, called from the event loop while counts are
// pending; with all, as the session ends, every count however recent).
qint64 AutoRequestRepeatWindowMs();
bool AutoRequestRepeatsPending();
void FlushAutoRequestRepeats(bool all = false);
// The bytes the requests of a session may write to its log in all, past which they are counted
// (tests give a small figure; 0 the program's own); the count starts afresh.
void setAutoRequestLogShare(qint64 bytes);
// What the link sends for a request's reply (empty when the request gives none): the reply, or
// the previous one again; nothing once the session end has begun or the client has gone. The
// log tells what was sent.
struct AutoReplyOut {
    bool sent = true;
    QString text;  // the line sent, or why none was
};
using AutoReplySent = std::function<AutoReplyOut(const QString& reply)>;
// Handles one request; reply is empty when the request gives none (the previous reply stands).
// userDialogOpen: a window waits for the user's answer, so nothing may change under it.
void HandleAutoRequest(const QString& request, QString& reply, bool userDialogOpen = false,
                       const AutoReplySent& sent = nullptr);
// The reply to a request that would act while a command runs or a dialog waits for the user:
// nothing was done, the client may ask again later. (A request the user cancelled answers 9995.)
inline constexpr const char* kAutoReplyBusy = "9996";
// A request that would close a text window holding the user's unsaved text: only he may say what
// becomes of it, so nothing was done.
inline constexpr const char* kAutoReplyUnsavedText = "9994";
// A request whose command Trace View does not offer: nothing was done.
inline constexpr const char* kAutoReplyNotInTraceView = "9993";
// A request carried out that made nothing (the program's message or log says why).
inline constexpr const char* kAutoReplyNothingMade = "9992";
// A sweep without frequencies to step through (no range, or a step of 0): nothing was set up.
inline constexpr const char* kAutoReplyNoSweepFrequencies = "9991";
// The pattern at hand is of another plot type than the one asked for (ground wave analysis knows
// only azimuth; Trace View has the type of its trace): no trace was written.
inline constexpr const char* kAutoReplyOtherPlotType = "9990";
// The changed description could not be kept aside before a request would replace it: nothing
// was done.
inline constexpr const char* kAutoReplyNotKept = "9989";
// A sweep that stopped before its last step (a step failed: a file that could not be written, a
// full disk): its files hold the steps done.
inline constexpr const char* kAutoReplySweepStopped = "9988";
// The pattern is too large for a trace file: none was written.
inline constexpr const char* kAutoReplyTraceTooLarge = "9987";
// The user cancelled what the request began (a dialog, a sweep).
inline constexpr const char* kAutoReplyCancelled = "9995";
// A bad argument, or nothing to do.
inline constexpr const char* kAutoReplyBadArgument = "9997";
// Every number a request may answer (the texts of requests 8, 9, 10 and 12 aside): the manual's
// table of replies names each one, and no other.
const QList<int32_t>& AutoReplyNumbers();
// The request codes the link knows; every other code is answered 9999.
const QList<int32_t>& AutoRequestCodes();
// What a request's arguments are, in their order. A number (a flags word or a choice) is read
// alike in every request; a request given more arguments than it takes is refused (9997).
enum class AutoArg { File, PlotType, Flags, Choice };
const QList<AutoArg>& AutoRequestArgs(int32_t code);
// status 0 and the full path when usable; -2 empty text, -1 wrong extension, -3 missing file
// (with mustExist), else a run-time error number with its text.
void CheckAutoFileArg(const QString& fileText, QString& fullPath, int32_t& status, QString& errText,
                      bool mustExist, bool traceKinds);
bool IsTraceFileExt(const QString& ext);
// The folder of the link's socket, removed at the session's end: no request writes into it (empty
// while there is none).
void setAutoLinkFolder(const QString& folder);
// The title of a text window holding typed text the user has not saved, empty when there is none
// (none without windows).
void setUnsavedTextQuery(std::function<QString()> query);
// The text windows' own questions, put before a request that closes them asks for a file, as the
// exit puts them: ask is false when the user cancelled one, and sets asked when a window holding
// his changes asked him; forget takes back the answers of windows the request left open (none
// without windows).
struct TextWindowsQuestions {
    std::function<bool(bool& asked)> ask;
    std::function<void()> forget;
};
void setTextWindowsQuestions(TextWindowsQuestions questions);
