/*
 * Keeps one 2D cursor state; a reset overwrites it in place, so held references stay valid.
 */
#include "state/plotcursor.h"

namespace {
PlotCursorState g_state;
}

PlotCursorState& plotCursor() {
    return g_state;
}

void resetPlotCursorState() {
    g_state = PlotCursorState();
}
