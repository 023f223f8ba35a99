#pragma once

#include <QString>

#include <cstdint>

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

// Handles one request; reply is empty when the request gives none (the previous reply stands).
// userDialogOpen: a window waits for the user's answer, so nothing may change under it.
void HandleAutoRequest(const QString& request, QString& reply, bool userDialogOpen = false);
// The reply to a request that would act while a command runs or a dialog waits for the user:
// nothing was done, the client may ask again later. (A request the user cancelled answers 9995.)
inline constexpr const char* kAutoReplyBusy = "9996";
// status 0 and the full path when usable; -2 empty text, -1 wrong extension, -3 missing file
// (with mustExist), else a run-time error number with its text.
void CheckAutoFileArg(const QString& fileText, QString& fullPath, int32_t& status, QString& errText,
                      bool mustExist, bool traceKinds);
bool IsTraceFileExt(const QString& ext);
