#pragma once

#include "app/startup.h"
#include "common/shellport.h"

#include <QPointer>

#include <memory>

class AutoLinkServer;
class FormPlacementKeeper;
class QuietShowDuringRequests;
class frmMainMenu;
class frmStartup;

// The application shell's side of the ports: what the common services and the start-up ask of
// the Control Center, the splash and the instance bookkeeping.
class AppShell : public ShellPort, public CoreStartup {
public:
    AppShell();
    ~AppShell() override;

    // ShellPort.
    void MMChangeComplete(int32_t changeKind, int32_t detail, int32_t flag) override;
    void RefreshCCGrid() override;
    void focusControlCenter() override;
    void ClearFFResults() override;
    void ClearNFResults() override;
    bool IsResultWinOpen(int32_t kind) override;
    int32_t resultWinTag(int32_t kind) override;
    void unloadResultWin(int32_t kind) override;
    void CloseResultWins(int32_t mode) override;
    void UnzipExampleDescs() override;
    void PublishAutoHandles(bool clear) override;
    void ReleaseGlobalObjects() override;
    void CleanInstanceFolder(int32_t instance, int32_t mode, bool all) override;
    void EnableSourceButtons(int32_t sourceKind) override;
    void SetActionButton11FarField() override;
    bool controlCenterVisible() override;
    bool controlCenterMinimised() override;
    void focusFirstAction() override;
    void focusActiveControl() override;
    void UpdateCCRow(int32_t code) override;
    QList<LoadedWindow> loadedWindows() override;
    void unloadWindow(quintptr id) override;
    quintptr keyboardWindow() override;
    void giveKeyboardBack(quintptr id) override;

    // StartupPort.
    void ShowSplash() override;
    void UnloadSplash() override;
    void ShowControlCenter() override;
    void UpdateMenuVisibility() override;
    void ApplyUtilMenuLevel(int32_t level) override;

    frmMainMenu* controlCenter() const { return m_cc; }
    // The session ends: the automation link answers nothing more from here on.
    void endAutoLink();

private:
    QPointer<frmMainMenu> m_cc;
    QPointer<frmStartup> m_splash;
    std::unique_ptr<AutoLinkServer> m_autoLink;
    std::unique_ptr<FormPlacementKeeper> m_placements;
    std::unique_ptr<QuietShowDuringRequests> m_quietShow;
    // Only the instance that was alone at its start publishes, and only it clears at its end.
    bool m_autoPublished = false;
};
