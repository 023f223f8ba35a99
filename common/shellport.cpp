/*
 * Hands out the current port through one swappable pointer.
 */
#include "common/shellport.h"

namespace {

SilentShellPort g_silent;
ShellPort* g_port = &g_silent;

}  // namespace

ShellPort& shell() {
    return *g_port;
}

void setShellPort(ShellPort* port) {
    // Stays non-null because shell() dereferences it unchecked.
    g_port = port ? port : &g_silent;
}
