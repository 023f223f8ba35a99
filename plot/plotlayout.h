#pragma once

#include "common/varray.h"
#include "plot/plottarget.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Values the start-up sets from the special options (and fixed values beside them) that the plot
// windows read.
struct PlotOptions {
    float PlotTextSizePct = 8.75f;
    // Largest plot text, points: [0] screen, [1] printer.
    std::array<float, 2> MaxPlotTextSize{18.75f, 18.75f};
    bool PolLinesSolid2D = false;    // "2DPolLines" = "Solid"
    bool CursorNoBorder = false;     // "CursorBorder" = "None"
    float DataBoxFontSize2D = 0.0f;  // "2DDataBoxDispFontSize"; 0 keeps the window's size
    float VAObjTextSizePct = 5.0f;   // the antenna view's object labels
    QString FontName;                // "AltFont" ("Arial" when empty); none in tests
    int32_t LinearMajorDivisions = 7;
    int32_t LinearMinorDivisions = 40;
    int32_t RadialLineSpacing = 45;
    QString PgmName = QStringLiteral("Tarvo");
};
PlotOptions& plotOptions();

// Layout kinds: the role codes "2", "3", "V", "S", and "2H" (the 2D plot as the upper half
// circle) and "SC" (Smith chart, laid out like "3").
struct PlotAreaLayout {
    double textH = 0;   // world units
    double scaleX = 0;  // pixels per world unit
    double scaleY = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t left = 0;  // kind "S" only
    int32_t bottom = 0;
    double usableWorldH = 0;  // kinds other than "S"
    double usableWorldW = 0;
    int32_t swrRightGap = 0;
};

// Fits a world window of half extents halfW, halfH on the target. vaZoom is the antenna view's
// zoom for the present centring mode (a printed view zoomed above 1.1 shows the screen's part).
PlotAreaLayout LayoutPlotArea(PlotTarget& target, const QString& kind, double halfW, double halfH,
                              double fontSize, bool printing, double heightFrac, double visH,
                              double visW, double halfShift, bool freqOn2DPlot,
                              double vaZoom = 1.0);

// Sets the target's font from pct percent of sizePx pixels (0: the smaller side), within
// minSize .. maxSize points (maxSize 0: the largest plot text size).
void SetPlotTextSize(PlotTarget& target, double pct, double minSize, double maxSize, bool printing,
                     int32_t sizePx);

// The cursor and slice bars of the pattern windows: bar values against pattern point indexes.
struct BarGeometry {
    bool bear = false;    // azimuths shown as bearings
    int32_t index90 = 0;  // Q
    int32_t index180 = 0;
    int32_t azPoints = 0;  // N
    int32_t elPoints = 0;  // E
    QString letter = QStringLiteral("A");
};
int32_t AzIndexToBearingIndex(int32_t barValue, const BarGeometry& g);
int32_t AzIndexToHBarValue(int32_t pointIndex, const BarGeometry& g);
int32_t WrapAngleIndex(int32_t barValue, const BarGeometry& g);
int32_t AngleIndexToVBarValue(int32_t pointIndex, const BarGeometry& g);
// step x (v - 1) as a plain number text with the local separator.
QString BarValueToAngleText(int32_t value, float step);

// 3D view geometry shared by the 3D plot and the antenna view. Angles in radians.
struct Point3 {
    float x = 0, y = 0, z = 0;
};
struct Point2 {
    float x = 0, y = 0;
};
struct ViewAngles {
    float ViewElevation = 0.5235988f;
    float ViewAzimuth = 0.5235988f;
    double ce = 0, se = 0, ca = 0, sa = 0;  // cache of UpdateViewTrig
};
ViewAngles& viewAngles();
void UpdateViewTrig();
void ProjectPoint3D(const Point3& p, Point2& q, bool noOffset, const Point3& offset, float scale);
void RecordDragStart(float x, float y, std::array<int32_t, 2>& startPoint,
                     std::array<float, 2>& startAngles);
// screenHeightPx: the screen height in pixels (720 degrees per screen height).
void RotateViewByDrag(const std::array<float, 2>& startAngles,
                      const std::array<int32_t, 2>& startPoint, const std::array<int32_t, 2>& point,
                      int32_t screenHeightPx);
using AxisStroke = std::array<Point3, 2>;
// Strokes 1..11 as entries 0..10: three axes and the letters X, Y, Z.
void BuildAxisStrokes(float letterSize, float letterGap, float unit,
                      std::array<AxisStroke, 11>& strokes, const std::array<float, 2>& extents);

// Where the program-name stamp starts: it ends one letter width left of xOffset right of the
// centre.
double ProgramStampX(double scaleWidth, double xOffset, double stampWidthWithW);

// What a slice curve needs beside its trace.
struct SliceCurveContext {
    bool is3D = false;    // 3D pattern data: the fixed angle from the slice index
    float step = 5;       // pattern step, degrees
    float plotAngle = 0;  // the description's fixed angle (observation height with a ground wave)
    float groundWaveDist = 0;
    float max3D = 0;  // reference level of 3D data
    bool linearScale = false;
};
// The 3D points of one pattern slice of trace (1..n as entries 0..n-1), scaled to 0.9 radius
// at the reference level; rangeDb (negative) is the linear scale's range.
void BuildSliceCurve3D(const VArray<float, 2>& trace, std::vector<Point3>& points,
                       int32_t sliceIndex, const QString& sliceType, float radius, int32_t rangeDb,
                       int32_t column, const SliceCurveContext& ctx);
// Elevation in degrees of the fixed angle of a slice.
float SliceFixedAngle(int32_t sliceIndex, const SliceCurveContext& ctx);
// Radius factor of a value dB below the reference.
float SliceRadiusFactor(float dB, int32_t rangeDb, bool linearScale);

// The ranges and captions of the cursor and slice bars of a pattern window: which bar moves the
// cursor and which the slice follows the cut letter (a vertical bar with Min above Max runs
// downwards, the highest angle at the top).
struct CursorSliceBarSetup {
    int32_t hMin = 1;
    int32_t hMax = 1;
    int32_t vMin = 1;
    int32_t vMax = 1;
    QString hCaption;
    QString vCaption;
    QString hMinText, hMaxText, vMinText, vMaxText;
};
CursorSliceBarSetup CursorSliceBarsFor(const BarGeometry& g, bool freeSpace, float step);
