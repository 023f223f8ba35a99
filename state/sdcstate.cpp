#include "state/sdcstate.h"

SDCState& sdcState() {
    static SDCState state;
    return state;
}

void resetSDCState() {
    sdcState() = SDCState{};
}
