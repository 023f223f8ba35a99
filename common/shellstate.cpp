/*
 * Keeps the one program-wide ShellState; a reset assigns defaults into that same object, so
 * references already handed out stay valid.
 */
#include "common/shellstate.h"

namespace {
ShellState g_state;
}

ShellState& shellState() {
    return g_state;
}

void resetShellState() {
    g_state = ShellState();
}
