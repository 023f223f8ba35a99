#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// What the common services ask of the application shell and the Control Center. The shell
// installs its implementation at start; until then (and in tests that install nothing) every call
// does nothing.
class ShellPort {
public:
    virtual ~ShellPort() = default;

    // Change completion of the command dispatcher: clears the results that a change of the given
    // kind makes stale and refreshes or closes the windows that show them (kind -1: the decimal
    // separator changed).
    virtual void MMChangeComplete(int32_t changeKind, int32_t detail, int32_t flag) = 0;
    // Refills the Control Center's summary grid from the description.
    virtual void RefreshCCGrid() = 0;
    // Gives the keyboard focus back to the Control Center.
    virtual void focusControlCenter() = 0;

    // The calls below do nothing unless the shell overrides them.

    // Unpacks the example description archives into the description folder.
    virtual void UnzipExampleDescs() {}
    // With clear: writes 0 for each automation window handle in the settings.
    virtual void PublishAutoHandles(bool clear) { (void)clear; }
    // Mark the far-field results invalid (and empty the average-gain and loss labels), and the
    // near-field results.
    virtual void ClearFFResults() {}
    virtual void ClearNFResults() {}
    // With all: deletes the folders of this and other ended instances, then RemoveTempFolder.
    virtual void CleanInstanceFolder(int32_t instance, int32_t mode, bool all) {
        (void)instance;
        (void)mode;
        (void)all;
    }
    // Releases every program-wide object reference.
    virtual void ReleaseGlobalObjects() {}
    // Enables the Control Center's source-related actions for the excitation (1 plane wave).
    virtual void EnableSourceButtons(int32_t sourceKind) { (void)sourceKind; }
    // Sets the Control Center's action button 11 to the far-field plot.
    virtual void SetActionButton11FarField() {}

    // Control Center window state and focus. The focus calls go through SafeSetFocus, so they do
    // nothing while an automation request is handled.
    virtual bool controlCenterVisible() { return false; }
    virtual bool controlCenterMinimised() { return false; }
    // Focus to the first action button (cmdMMAction(1)), or to the Control Center's active control.
    virtual void focusFirstAction() {}
    virtual void focusActiveControl() {}
    // Refreshes one row (command code 1..22) of the summary grid.
    virtual void UpdateCCRow(int32_t code) { (void)code; }

    // Result text windows, one per report kind (104..118): whether it is open, its tag (the report
    // kind, negative for comma-delimited text), and unloading it.
    virtual bool IsResultWinOpen(int32_t kind) {
        (void)kind;
        return false;
    }
    virtual int32_t resultWinTag(int32_t kind) { return kind; }
    virtual void unloadResultWin(int32_t kind) { (void)kind; }
    // Closes the result windows that a change made stale.
    virtual void CloseResultWins(int32_t mode) { (void)mode; }

    // The loaded windows in the order the window list yields them; id names one for unloading.
    struct LoadedWindow {
        QString name;  // window class name, e.g. "frmPlot"
        QString tag;   // "V" for the antenna view among the plot windows
        quintptr id = 0;
    };
    virtual QList<LoadedWindow> loadedWindows() { return {}; }
    virtual void unloadWindow(quintptr id) { (void)id; }
};

// The port in use (never null).
ShellPort& shell();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setShellPort(ShellPort* port);
