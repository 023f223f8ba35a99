/*
 * Shares one geometry-tool state; a reset also returns DescLoads to 0.
 */
#include "state/geomstate.h"

GeomState& geomState() {
    static GeomState state;
    return state;
}

void resetGeomState() {
    geomState() = GeomState{};
}
