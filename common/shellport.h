#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// What the common services ask of the application shell and the Control Center. The shell
// installs its implementation at start; until then (and in tests that install nothing) every call
// does nothing and answers "no window".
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

    // Unpacks the example description archives into the description folder.
    virtual void UnzipExampleDescs() = 0;
    // With clear: writes 0 for each automation window handle in the settings.
    virtual void PublishAutoHandles(bool clear) = 0;
    // Mark the far-field results invalid (and empty the average-gain and loss labels), and the
    // near-field results.
    virtual void ClearFFResults() = 0;
    virtual void ClearNFResults() = 0;
    // With all: deletes the folders of this and other ended instances, then RemoveTempFolder.
    virtual void CleanInstanceFolder(int32_t instance, int32_t mode, bool all) = 0;
    // Releases every program-wide object reference.
    virtual void ReleaseGlobalObjects() = 0;
    // Enables the Control Center's source-related actions for the excitation (1 plane wave).
    virtual void EnableSourceButtons(int32_t sourceKind) = 0;
    // Sets the Control Center's action button 11 to the far-field plot.
    virtual void SetActionButton11FarField() = 0;

    // Control Center window state and focus. The focus calls go through SafeSetFocus, so they do
    // nothing while an automation request is handled.
    virtual bool controlCenterVisible() = 0;
    virtual bool controlCenterMinimised() = 0;
    // Focus to the first action button (cmdMMAction(1)), or to the Control Center's active control.
    virtual void focusFirstAction() = 0;
    virtual void focusActiveControl() = 0;
    // Refreshes one row (command code 1..22) of the summary grid.
    virtual void UpdateCCRow(int32_t code) = 0;

    // Result text windows, one per report kind (104..118): whether it is open, its tag (the report
    // kind, negative for comma-delimited text), and unloading it.
    virtual bool IsResultWinOpen(int32_t kind) = 0;
    virtual int32_t resultWinTag(int32_t kind) = 0;
    virtual void unloadResultWin(int32_t kind) = 0;
    // Closes the result windows that a change made stale.
    virtual void CloseResultWins(int32_t mode) = 0;

    // The loaded windows in the order the window list yields them; id names one for unloading.
    struct LoadedWindow {
        QString name;  // window class name, e.g. "frmPlot"
        QString tag;   // "V" for the antenna view among the plot windows
        quintptr id = 0;
    };
    virtual QList<LoadedWindow> loadedWindows() = 0;
    virtual void unloadWindow(quintptr id) = 0;
    // The window that has the keyboard (0: none). Where none has it, a dialog of the Control
    // Center has just closed and the window system has not handed the keyboard back yet: the
    // Control Center.
    virtual quintptr keyboardWindow() = 0;
    // Gives the keyboard back to that window when it is still shown.
    virtual void giveKeyboardBack(quintptr id) = 0;
};

// The port in use (never null).
ShellPort& shell();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setShellPort(ShellPort* port);

// The port in use until the shell installs its own: no Control Center, nothing to refresh, no
// window open. Tests derive their recording fakes from it.
class SilentShellPort : public ShellPort {
public:
    void MMChangeComplete(int32_t, int32_t, int32_t) override {}
    void RefreshCCGrid() override {}
    void focusControlCenter() override {}
    void UnzipExampleDescs() override {}
    void PublishAutoHandles(bool) override {}
    void ClearFFResults() override {}
    void ClearNFResults() override {}
    void CleanInstanceFolder(int32_t, int32_t, bool) override {}
    void ReleaseGlobalObjects() override {}
    void EnableSourceButtons(int32_t) override {}
    void SetActionButton11FarField() override {}
    bool controlCenterVisible() override { return false; }
    bool controlCenterMinimised() override { return false; }
    void focusFirstAction() override {}
    void focusActiveControl() override {}
    void UpdateCCRow(int32_t) override {}
    bool IsResultWinOpen(int32_t) override { return false; }
    int32_t resultWinTag(int32_t kind) override { return kind; }
    void unloadResultWin(int32_t) override {}
    void CloseResultWins(int32_t) override {}
    QList<LoadedWindow> loadedWindows() override { return {}; }
    void unloadWindow(quintptr) override {}
    quintptr keyboardWindow() override { return 0; }
    void giveKeyboardBack(quintptr) override {}
};
