#pragma once

#include <QString>

#include <cstdint>

// The 2D plot cursor: where it stands on the pattern and which slice is shown.
struct PlotCursorState {
    // The cursor has been moved away from the maximum (enables "Reset &Cursor to Max").
    bool CursorMovedFromMax = false;
    // The cursor index is recomputed at the next redraw.
    bool RecomputeCursorIndex = false;
    int32_t CursorPos = 1;
    int32_t SlicePos = 1;
    int32_t CursorIndex = 1;
    int32_t SliceIndex = 1;
    // The plot type of the pattern shown: "E" in 3D mode, else the description's.
    QString DisplayedPlotType;
};

PlotCursorState& plotCursor();
void resetPlotCursorState();
