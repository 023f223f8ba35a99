#include "state/plotstate.h"

PlotState& plotState() {
    static PlotState state;
    return state;
}

void resetPlotState() {
    plotState() = PlotState{};
}
