#pragma once

// State of the geometry tools that a loaded description resets.
struct GeomState {
    bool TaperMarker = false;  // the tapered-segmentation colouring is active
};

GeomState& geomState();
void resetGeomState();
