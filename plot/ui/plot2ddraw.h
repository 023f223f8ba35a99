#pragma once

#include "plot/plot2d.h"
#include "plot/ui/plotdatatable.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class PlotSurface;

// The per-window state the plot drawing reads and writes: the role, the view flags, the cursor's
// last drawn place, the persistent images of the plot and its data panel, and the data table.
struct PlotView {
    QString strTag = QStringLiteral("2");
    bool pblnDataOn = true;
    bool pblnCursorOn = true;
    bool pblnDataLinesOn = false;
    bool DrawingBusy = false;
    int32_t PlotShape = 0;
    int32_t cursorLastX = 0;
    int32_t cursorLastY = 0;
    bool cursorDrawn = false;
    double windowFontSize = 9.0;
    QImage plotImage;  // picPlot
    QFont plotFont;    // the plot's text font, kept between drawing steps as a picture's is
    bool hasPlotFont = false;
    QImage dataImage;  // picData
    PlotDataTable table;
    // The surfaces open on the two images while a drawing step runs (null otherwise).
    PlotSurface* plotSurface = nullptr;
    PlotSurface* dataSurface = nullptr;
    // Called after the images changed, so that the window repaints them.
    std::function<void()> changed;
    // Fractions of the printed page: the plot's height and where the data block starts.
    double printPlotFrac = 1.0;
    double printDataTop = 1.0;
};

// The program's name at the top, ending one letter width left of xOffset right of the middle;
// black on a light background and on paper, white on a black one.
void DrawProgramStamp(PlotSurface& target, int32_t xOffset, bool printing, bool printPro);
// The description title centred under the printed plot: at 0.1 of the page below lngY (the
// bottom of the plot) when given, but not below the plot's share of the page.
void DrawPrintTitle(PlotView& view, PlotSurface& target, int32_t lngY);
// The frequency one "W" from the right edge: at the bottom on screen, by the title when printing.
void DrawFrequencyText(PlotView& view, PlotSurface& target, bool printing, int32_t lngY,
                       int32_t colour);

// Line spacing of the printed data block: the special option "PrDataLineSp" (default 1.1), read
// at every print and limited to 1 .. 2.
double PrintDataLineSpacing();

// A persistent plot image of the given size (RGB32, which the XOR cursor needs).
QImage makePlotImage(int width, int height);
// The pitch of a data table's lines in the plots' face at the given size (none: the face's own
// size), measured on a plot image as the table is drawn.
int PlotDataLineHeight(double points);

void Layout2DPlot(PlotSurface& surface, bool printing, double heightFrac, double windowFontSize);
void DrawPolarGrid(PlotSurface& surface, bool printing, bool viaPrintControl);
void Draw2DTrace(int32_t n, float outerRing, const TraceArray& trace, PlotSurface& surface,
                 int32_t colour, bool& notDrawn, bool viaPrintControl, bool printing);
void CursorPixelPos(int32_t& x, int32_t& y);
void Draw2DCursor(PlotView& view, PlotSurface& surface, bool atNewPlace, bool printing);
void DrawDataLine(PlotSurface& surface, float gain, float angle, int32_t colour,
                  bool viaPrintControl);
void Draw2DDataLines(PlotView& view, PlotSurface& surface, bool erase, bool cursorDrawn,
                     bool printing, bool viaPrintControl);
void Draw2DLegend(PlotSurface& surface, bool& sweepShown, bool viaPrintControl, bool printing);
// Fills the panel texts for the mode and paints them on the data surface (the view's data image
// when dataSurface is null).
void Draw2DDataPanel(PlotView& view, int mode, PlotSurface* dataSurface, bool printing,
                     bool viaPrintControl);
void Redraw2DPlot(PlotView& view, PlotSurface& surface, PlotSurface* dataSurface, bool relayout,
                  bool clearFirst, bool printing, bool viaPrintControl, bool eraseCursorFirst,
                  bool drawData, bool dataLinesAfterCursor);
// Redraws the view's own images.
void Redraw2DView(PlotView& view, bool relayout, bool clearFirst, bool eraseCursorFirst,
                  bool drawData, bool dataLinesAfterCursor);
void Move2DCursor(PlotView& view, float x, float y, float angle, int32_t index);
void ResetCursorToMax(PlotView& view);

// The XOR cursor of the 2D, 3D and SWR roles: a filled circle drawn with XOR, so that drawing
// it again at the same place restores the picture.
void DrawPlotCursor(PlotView& view, int32_t colour, float baseSize, PlotSurface& surface,
                    bool atNewPlace, bool printing, int32_t& lastX, int32_t& lastY, bool& drawn);

// Stepping the highlighted 3D slice without a full redraw: the old primary trace is drawn in the
// background colour and the grid again, then the new slice's trace, the cursor and the panel.
void EraseSliceTrace(PlotView& view);
void DrawNewSliceTrace(PlotView& view);
