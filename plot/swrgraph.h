#pragma once

#include "common/varray.h"
#include "plot/plotlayout.h"
#include "plot/plottarget.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The SWR graph of a finished SWR sweep: the sweep's points sorted by frequency, the scales of the
// rectangular graph and of the Smith chart, the cursor and the texts of the data panel. The window
// draws what these give; all of it is plain arithmetic on the sweep results.

namespace swrq {
inline constexpr int32_t Freq = 1;
inline constexpr int32_t R = 2;
inline constexpr int32_t X = 3;
inline constexpr int32_t Swr50 = 4;
inline constexpr int32_t SwrAlt = 5;
}  // namespace swrq

namespace swrtype {
inline constexpr int32_t SWR = 0;
inline constexpr int32_t ReflCoeff = 1;
inline constexpr int32_t ReturnLoss = 2;
inline constexpr int32_t Smith = 3;
}  // namespace swrtype

// World to pixel of the graph on display (set by LayoutSWRPlot).
struct SWRTransform {
    double sx = 1;
    double sy = 1;
    int32_t x0c = 0;  // Smith chart centre
    int32_t y0c = 0;
    int32_t x0r = 0;  // rectangular graph: the pixel of SWRFreqMin at y = 0
    int32_t y0r = 0;
    int32_t rightGap = 0;
};

struct SWRGraph {
    // (point 1..n, source, quantity 1..5): MHz, R, X, SWR on 50 ohms, SWR on the alternative Z0.
    VArray<float, 3> SWRData;
    int32_t n = 0;
    int32_t first = 1;
    int32_t last = 0;
    float SWRFreqMin = 0;
    float SWRFreqMax = 0;
    double xSpan = 0;
    double ySpan = 1;
    int32_t SWRDisplayType = swrtype::SWR;
    int32_t SWRDataMarkers = 0;  // Smith chart: 0 dots, 1 line, 2 both
    int32_t SWRCursor = 1;
    float SWRCursorBaseRadius = 3;
    bool cursorShown = false;
    SWRTransform t;
};
SWRGraph& swrGraph();
void resetSWRGraph();

// The number of sources held by the prepared data (0 when none).
int32_t SWRSourceCount();
// The reference impedance in use: 50 ohms or the description's alternative Z0.
float SWRZ0();

// Copies the sweep results (rows 1..steps + 1, the last never written) into SWRData, sorted by
// the frequency of source 1 (equal frequencies keep their order), and clamps the cursor. With no
// steps the data stay as they were.
void PrepareSWRData(const VArray<float, 3>& results, float altZ0);

// The plotted height of an SWR: the magnitude of the reflection coefficient, an SWR below 1 (a
// negative resistance) at the top.
float SWRPlotRho(float swr);
// The stored SWR of point i of the shown source for the chosen Z0.
float SWRAt(int32_t point);

// One horizontal grid value of a rectangular display type: its height, its label and whether a
// dotted line goes across.
struct SWRGridLabel {
    float rho = 0;
    QString text;
    bool line = false;
};
std::vector<SWRGridLabel> SWRGridLabels(int32_t displayType);

// Lays out the graph of the display type on the target and sets the transform and the cursor
// radius.
void LayoutSWRPlot(PlotTarget& target, bool printing, double heightFrac, double fontSize);

int32_t SWRPlotX(double world);
int32_t SWRPlotY(double world);
// The pixel of the reflection coefficient of point i on the Smith chart.
void SmithPointPixel(int32_t point, int32_t& x, int32_t& y);
// The pixel of point i on the graph of the display type.
void SWRPointPixel(int32_t point, int32_t& x, int32_t& y);
void GetSWRCursorPixel(int32_t& x, int32_t& y);

// The point the cursor goes to for a key (forward: next, wrapping) or for the mouse at (x, y).
int32_t NextSWRCursor(bool forward);
int32_t SWRCursorForMouse(int32_t x, int32_t y);

// The panel texts [row 0..6][column 0..4] for the cursor point; labels with full.
std::vector<std::vector<QString>> SWRPanelTexts(bool full);
// The template texts that size the panel's columns, [row][column] as the labels.
std::vector<std::vector<QString>> SWRPanelTemplates();
// Bold cells [row][column] for the display type.
std::vector<std::vector<bool>> SWRPanelBold(int32_t displayType);
// "> 100", "1.05", "2.35", "Undefined".
QString SWRValueText(float swr);

// The Smith chart's grid in pixels for the transform in use: circles and arcs (angles in
// radians, counter-clockwise on screen; start kFullCircleAngle for a whole circle) and the
// labels' top-left corners.
inline constexpr float kFullCircleAngle = -999.0f;
struct SmithArc {
    int32_t x = 0;
    int32_t y = 0;
    int32_t radius = 0;
    float start = kFullCircleAngle;
    float end = 0;
};
struct SmithLabel {
    QString text;
    int32_t x = 0;
    int32_t y = 0;
};
struct SmithGrid {
    SmithArc unitCircle;
    std::array<int32_t, 4> axis{};  // x1, y1, x2, y2
    std::vector<SmithArc> resistance;
    std::vector<SmithArc> reactance;  // the negative arcs first
    std::vector<SmithLabel> labels;   // "0", resistance values, then reactance values
};
SmithGrid BuildSmithGrid(const PlotTarget& target);
