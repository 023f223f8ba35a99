/*
 * Holds the program's single AppGlobals object and restores its defaults.
 */
#include "app/shellglobals.h"

namespace {
AppGlobals g_app;
}

AppGlobals& appGlobals() {
    return g_app;
}

void resetAppGlobals() {
    g_app = AppGlobals{};
}
