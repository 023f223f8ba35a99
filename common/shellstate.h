#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QPair>

#include <cstdint>

// Program-wide values that the application shell owns and the common services and the model read:
// the start-up phase, Trace View mode, the automation request in progress, the connection
// analysis's end matching and the ground constants saved by the ground-type command.
struct ShellState {
    // From the beginning of the start-up until the Control Center window has been set up.
    bool StartingUp = false;
    // The main window shows recalled traces instead of the current description's results.
    bool TraceViewMode = false;
    // The primary trace of Trace View came from an older trace file; only such a trace may be
    // saved again (in the current layout) from the 2-D plot.
    bool PrimaryTraceIsOld = false;
    // The file of Trace View's primary trace; the 2-D legend names that trace by it.
    QString PrimaryTraceFile;
    // The Control Center is handling one request of the automation link; nothing may move the
    // keyboard focus meanwhile.
    bool AutomationBusy = false;
    // An item the user chose was refused for a request's command: until he begins a command of
    // his own, or this runs out, no request begins one, so that choosing it again is not refused
    // for the next request's run. Expired: no such turn.
    QDeadlineTimer UsersTurn;
    // The connection analysis moves nearly joined ends onto each other; set at start-up, never
    // cleared.
    bool EndMatching = true;
    // (conductivity, dielectric constant) per ground medium, saved before the ground type changes.
    QList<QPair<float, float>> SavedMediaConsts;
};

ShellState& shellState();
void resetShellState();
