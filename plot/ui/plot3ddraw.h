#pragma once

#include "plot/plot3d.h"

#include <functional>

class PlotSurface;
struct PlotView;

// The world-to-pixel transform of the 3D plot, set by its layout.
struct Plot3DGeometry {
    double sx = 100;
    double sy = 100;
    int32_t x0 = 0;
    int32_t y0 = 0;
    float CursorBaseRadius = 3;
    // The highlighted slice as last projected (world units); the cursor is read from it.
    std::vector<Point2> highlight;
};
Plot3DGeometry& plot3DGeometry();

void Layout3DPlot(PlotSurface& surface, bool printing, double heightFrac, double windowFontSize);
float Plot3DX(float x);
float Plot3DY(float y);
void Get3DCursorPixel(int32_t& x, int32_t& y);

// Full redraw of the 3D plot: axes, every slice, the highlighted slice and its cursor. yield
// lets queued mouse moves in between slices; a newer drag point abandons the frame and starts
// the next one from it.
void Redraw3DPlot(PlotView& view, PlotSurface& surface, bool rotating, bool clearFirst,
                  bool printing, bool eraseCursor, const std::function<void()>& yield = {});
void Draw3DCursor(PlotView& view, PlotSurface& surface, bool atNewPlace, bool printing);
// Redraws the view's own image.
void Redraw3DView(PlotView& view, bool rotating, const std::function<void()>& yield = {});
