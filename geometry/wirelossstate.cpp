/*
 * Keeps one program-wide wire-loss state, built on first use and reset in place.
 */
#include "geometry/wirelossstate.h"

WireLossState& wireLossState() {
    static WireLossState state;
    return state;
}

void resetWireLossState() {
    wireLossState() = WireLossState{};
}
