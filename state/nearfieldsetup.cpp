/*
 * Shares one near-field set-up; the coordinate letter is handed out as a copy, so changing it
 * leaves the set-up alone.
 */
#include "state/nearfieldsetup.h"

NearFieldState& nearFieldState() {
    static NearFieldState state;
    return state;
}

void resetNearFieldState() {
    nearFieldState() = NearFieldState{};
}

QString NFCoordLetter() {
    return nearFieldState().setup.GridCoordLetter;
}
