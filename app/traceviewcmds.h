#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Trace View: the Control Center shows stored pattern traces instead of a description. Entering
// saves the description in LAST.QX and leaving reads it back.

// failed: the user cancelled, or the description could not be saved. status: the open
// command's item status for a named trace file.
// beforeLeaving runs once the user has agreed, before the description is written to LAST.QX and
// left; false calls the entry off.
void EnterTraceView(const QString& traceFile, bool automated, bool& failed, int32_t& status,
                    const std::function<bool()>& beforeLeaving = {});
// Leaves the mode; false where the user chose to stay (a description or notes no folder takes).
bool LeaveTraceView();
// The session ends in Trace View: where another wrote LAST.QX since the mode began, the
// description it took is kept in a file of its own and told at the next start. Where no folder
// takes it, the user (userAsked: File > Exit) chooses between exiting without it and going back,
// false; at a session end it is left to the undo files where they hold it (the next start offers
// it), else recorded as lost. Once a session.
bool KeepTraceViewDescriptionAtEnd(bool userAsked = false);
// The session ends in Trace View with the description the mode began with in its undo files only
// (no folder took it, and LAST.QX was written by another): the end keeps them for the next start.
bool TraceViewDescriptionLeftToUndoFiles();
// The command line asked for Trace View: once the Control Center is shown it is set up for the
// mode and the primary trace is asked for.
void BeginTraceViewAtStartup();
// Loads the primary trace: the named file, or one chosen in the "Select Primary Trace" dialog.
// failed when nothing was loaded (a named file that cannot be read, or Cancel).
void OpenPrimaryTrace(const QString& traceFile, bool& failed);

// The trace file dialog: mode "R" opens (any case), else saves; only3D offers 3-D files only;
// primary asks for the primary trace.
void GetTraceFileSpec(QString& spec, const QString& mode, bool& cancel, bool only3D, bool primary);
// Message 159 (status 2, not a valid trace) or 160 (status 3, not viewable) naming the file;
// empty for any other status.
QString TraceRefusalText(int32_t status, const QString& path);
