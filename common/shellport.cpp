#include "common/shellport.h"

namespace {

class SilentShellPort : public ShellPort {
public:
    void MMChangeComplete(int32_t, int32_t, int32_t) override {}
    void RefreshCCGrid() override {}
    void focusControlCenter() override {}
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
