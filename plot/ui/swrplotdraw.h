#pragma once

#include "plot/ui/plot2ddraw.h"

#include <cstdint>

class PlotSurface;

// Drawing of the SWR graph on a plot surface: the rectangular graph of SWR, reflection
// coefficient or return loss over frequency, the Smith chart, the cursor and the data panel.

// The Smith chart of one redraw: its grid and the sweep points as dots, a line or both.
class SmithChart {
public:
    void Draw(PlotSurface& surface, int32_t dotRadius, int32_t gridPenWidth, int32_t tracePenWidth,
              double sx, int32_t x0, int32_t y0, int32_t first, int32_t last, bool viaPrintControl);
    void DrawGrid(PlotSurface& surface, int32_t gridPenWidth, double sx, int32_t x0, int32_t y0,
                  bool viaPrintControl);
    void DrawData(PlotSurface& surface, int32_t dotRadius, int32_t tracePenWidth,
                  bool viaPrintControl);
    void DrawDots(PlotSurface& surface, int32_t dotRadius, bool viaPrintControl);
    void DrawLines(PlotSurface& surface, int32_t tracePenWidth, bool viaPrintControl);

private:
    int32_t m_first = 1;
    int32_t m_last = 0;
};

void DrawSWRAxes(PlotSurface& surface, bool viaPrintControl);
void DrawSWRTrace(PlotSurface& surface, bool viaPrintControl);
// The XOR cursor at its last place or at the cursor point; at a new place on screen the panel's
// values follow.
void DrawSWRCursor(PlotView& view, PlotSurface& surface, bool atNewPlace, bool whiteBackground);
// mode 0 the whole panel laid out afresh, 1 the values of the cursor point, 2 values with the
// source and Z0. dataSurface null: the view's data image.
void DrawSWRData(PlotView& view, int mode, PlotSurface* dataSurface, bool printing,
                 bool viaPrintControl);
void RedrawSWRPlot(PlotView& view, PlotSurface& surface, PlotSurface* dataSurface, bool clearFirst,
                   bool printing, bool viaPrintControl, bool eraseCursor, bool withData,
                   bool reprepare);
// Lays out and redraws the view's own images in full.
void RedrawSWRView(PlotView& view, bool reprepare);
