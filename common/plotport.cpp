/*
 * Keeps the current plot port, with a silent one as fallback.
 */
#include "common/plotport.h"

namespace {

SilentPlotPort g_silent;
PlotPort* g_port = &g_silent;

}  // namespace

PlotPort& plots() {
    return *g_port;
}

void setPlotPort(PlotPort* port) {
    g_port = port ? port : &g_silent;
}
