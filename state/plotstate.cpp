#include "state/plotstate.h"

PlotState& plotState() {
    static PlotState state;
    return state;
}

void resetPlotState() {
    // The count goes on: a reset is one more change of the list.
    const int32_t changes = plotState().VAWireListChanges;
    plotState() = PlotState{};
    plotState().VAWireListChanges = changes + 1;
}
