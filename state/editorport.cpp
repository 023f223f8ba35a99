/*
 * Hands out the installed editor port or, failing that, the silent one, so callers need no null
 * check.
 */
#include "state/editorport.h"

namespace {
SilentEditorPort g_silent;
EditorPort* g_port = &g_silent;
}  // namespace

EditorPort& editors() {
    return *g_port;
}

void setEditorPort(EditorPort* port) {
    g_port = port ? port : &g_silent;
}
