/*
 * Hands out the installed results port; nullptr brings back the silent one, so the pointer is
 * never null.
 */
#include "state/resultsport.h"

namespace {

SilentResultsPort g_silent;
ResultsPort* g_port = &g_silent;
}  // namespace

ResultsPort& resultsWindows() {
    return *g_port;
}

void setResultsPort(ResultsPort* port) {
    g_port = port ? port : &g_silent;
}
