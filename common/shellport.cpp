#include "common/shellport.h"

namespace {

// No Control Center: nothing to refresh, no window open.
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
};

SilentShellPort g_silent;
ShellPort* g_port = &g_silent;

}  // namespace

ShellPort& shell() {
    return *g_port;
}

void setShellPort(ShellPort* port) {
    g_port = port ? port : &g_silent;
}
