#pragma once

#include "app/enginetable.h"

#include <QString>

#include <cstdint>

// The start-up sequence: pre-initialisation, main initialisation and the hand-over to the
// Control Center, and the exit road of the Control Center.
//
// What the sequence needs of the windows (the splash, the Control Center, Trace View) and of
// the outside components goes through the start-up port, so that tests can run the whole
// sequence without windows or engines and see the order of the calls.
class StartupPort {
public:
    virtual ~StartupPort() = default;
    virtual void ShowSplash() = 0;
    virtual void UnloadSplash() = 0;
    // Builds and shows the Control Center (it releases the start-up lock once it is built).
    virtual void ShowControlCenter() = 0;
    // Enters Trace View at start-up with no trace file.
    virtual void EnterTraceViewAtStartup() = 0;
    virtual void UpdateMenuVisibility() = 0;
    virtual void ApplyUtilMenuLevel(int32_t level) = 0;
    // The check of an outside library (index -1) or an engine; the real one runs the component.
    virtual bool CkComponent(int32_t index, bool fatal, const QString& folder,
                             const QString& workFolder, int32_t libNo, bool store) = 0;
};

// The start-up's own work without windows: the Control Center's hand-over releases the start-up
// lock, Trace View at start sets the mode, components are checked for real; no splash or menus to
// show. The port in use until the shell installs its own, and the base of the shell's.
class CoreStartup : public StartupPort {
public:
    void ShowSplash() override {}
    void UnloadSplash() override {}
    void ShowControlCenter() override;
    void EnterTraceViewAtStartup() override;
    void UpdateMenuVisibility() override {}
    void ApplyUtilMenuLevel(int32_t) override {}
    bool CkComponent(int32_t index, bool fatal, const QString& folder, const QString& workFolder,
                     int32_t libNo, bool store) override;
};

StartupPort& startupPort();
// The caller keeps ownership; nullptr restores the default one.
void setStartupPort(StartupPort* port);

// Pre-initialisation; status is always 0.
void PreInitialize(int32_t& status);
// Main initialisation; status 0 continue, -1 a required component failed. Folder failures end
// the program themselves (status -2 here, so that callers that survive the end stop too).
void MainInitialize(int32_t& status);
// The start procedure: both initialisations, "Initialization complete", the Control Center; an
// abnormal end when either fails. Returns true when the Control Center was shown.
bool StartMain(const QString& commandLine);

// The exit commands of the Control Center (120 Exit, 119 Exit Without Saving): true when the
// dispatcher agreed and the program ended normally.
bool RunExitCommand(int32_t code);
// The end of a session nobody attends: normal when LAST.QX was written by the last attempt (or
// in Trace View mode), else abnormal, keeping the instance's files, with the reason logged.
void EndSessionKeepingWork();

// Gives the session log the program's name and version for its header and the sweep's state
// for its error reports.
void installSessionLogSources();

// Opens the session log at the start, after one that tells of lost work; tells the user when a
// file of his holds the log's name.
void OpenSessionLogAtStart();

// Forgets every value the start-up set (tests).
void resetStartupState();
