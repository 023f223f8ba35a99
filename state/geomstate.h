#pragma once

#include <cstdint>

// State of the geometry tools that a loaded description resets.
struct GeomState {
    bool TaperMarker = false;  // the tapered-segmentation colouring is active
    // Counts the descriptions loaded in place of the one at hand (not added to it, not an undo
    // step): what a tool offers again by wire number holds for the description it was typed for.
    uint32_t DescLoads = 0;
};

GeomState& geomState();
void resetGeomState();
