/*
 * Computes pixel layouts, bar values and 3D points for the plot windows and draws nothing itself.
 * LayoutPlotArea fits a world window on a target and sizes its text through SetPlotTextSize. The
 * bar functions convert between bar values and one-based pattern point indexes, over the ranges
 * that CursorSliceBarsFor sets. Projection and dragging share the one viewAngles() object, whose
 * cached sines and cosines must be renewed by UpdateViewTrig after a change of angle.
 */
#include "plot/plotlayout.h"

#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/vbconv.h"

#include <algorithm>
#include <cmath>

PlotOptions& plotOptions() {
    static PlotOptions options;
    return options;
}

// Measures an X at 12 points to get points per pixel, then converts pct percent of sizePx. If the
// X is 16 pixels high, 8.75 percent of 400 pixels is 35 pixels or 26.25 points, which a limit of
// 18.75 cuts back. minSize wins over a smaller maxSize.
void SetPlotTextSize(PlotTarget& target, double pct, double minSize, double maxSize, bool printing,
                     int32_t sizePx) {
    if (maxSize == 0) {
        maxSize = plotOptions().MaxPlotTextSize[printing ? 1 : 0];
    }
    target.setFontSize(12.0);
    const double xh = target.textHeight(QStringLiteral("X"));
    const double p = xh > 0 ? 12.0 / xh : 1.0;
    const double upper = std::max(minSize, maxSize);
    if (sizePx == 0) {
        sizePx = std::min(CLng(target.scaleHeight()), CLng(target.scaleWidth()));
    }
    double size = pct * 0.01 * sizePx * p;
    size = std::max(size, minSize);
    size = std::min(size, upper);
    target.setFontSize(size);
}

PlotAreaLayout LayoutPlotArea(PlotTarget& target, const QString& kind, double halfW, double halfH,
                              double fontSize, bool printing, double heightFrac, double visH,
                              double visW, double halfShift, bool freqOn2DPlot, double vaZoom) {
    PlotAreaLayout out;
    if (!printing) {
        heightFrac = 1.0;
    }
    double T = 0;
    // The first pass measures with the font the target came with. Its scaleY gives half the plot
    // height in pixels, which sizes the text of the second pass; the margins of kind "S" depend on
    // that text, so the layout is computed again.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            SetPlotTextSize(target, plotOptions().PlotTextSizePct, printing ? 0.0 : fontSize, 0,
                            printing, CLng(halfH * out.scaleY));
        }
        T = target.textHeight(QStringLiteral("XSWRX"));
        const double sw = target.scaleWidth();
        const double sh = target.scaleHeight();
        if (kind != QLatin1String("S")) {
            const int32_t Htw = CLng(sh * target.twipsPerPixelY());
            const int32_t Wtw = CLng(sw * target.twipsPerPixelX());
            const double tx = sw > 0 ? Wtw / sw : 15.0;
            const double ty = sh > 0 ? Htw / sh : 15.0;
            const int32_t mtw = printing ? CLng(0.05 * Wtw) : 0;
            const int32_t my = CLng(mtw / ty);
            const int32_t uhtw = CLng(heightFrac * Htw) - 2 * mtw;
            const int32_t uwtw = Wtw - 2 * mtw;
            const int32_t uh = CLng(uhtw / ty);
            const int32_t uw = CLng(uwtw / tx);
            const double r = halfH / halfW;
            int32_t plotW = 0;
            int32_t plotH = 0;
            // The side that runs out first sets the size, which keeps the ratio of halfH to halfW.
            // Usable 800 by 600 pixels with equal half extents give a plot of 600 by 600, and
            // usableWorldW is 2 * halfW * 800 / 600.
            if (uwtw > 0 && static_cast<double>(uhtw) / uwtw > r) {
                plotW = uw;
                plotH = CLng(r * uw);
            } else {
                plotH = uh;
                plotW = CLng(uh / r);
            }
            // An empty target gives a one-pixel plot rather than a division by zero.
            plotW = std::max(plotW, 1);
            plotH = std::max(plotH, 1);
            double ww = 2 * halfW;
            double wh = 2 * halfH;
            out.usableWorldW = ww * uw / plotW;
            out.usableWorldH = wh * uh / plotH;
            if (kind == QLatin1String("V") && printing && vaZoom > 1.1 && out.usableWorldH > 0 &&
                out.usableWorldW > 0) {
                // A z below 1 narrows the world window and so raises the scales. Both axes take
                // the smaller ratio to keep the proportions.
                const double z = std::min(visH / out.usableWorldH, visW / out.usableWorldW);
                ww *= z;
                wh *= z;
            }
            out.scaleX = plotW / ww;
            out.scaleY = plotH / wh;
            out.centreX = CLng(sw / 2);
            out.centreY = CLng(mtw / ty + uh / 2.0);
            if (kind == QLatin1String("2H")) {
                const double k = (freqOn2DPlot && !printing) ? 0.95 : 1.0;
                out.centreY = CLng(k * 0.5 * halfShift * out.scaleY + out.centreY);
            }
            // On paper these kinds sit against the top margin instead of in the middle of the
            // usable height, and the half circle gets its centre on the plot's lower edge.
            if (printing) {
                if (kind == QLatin1String("2") || kind == QLatin1String("3") ||
                    kind == QLatin1String("SC")) {
                    out.centreY = CLng(plotH / 2.0 + my);
                } else if (kind == QLatin1String("2H")) {
                    out.centreY = plotH + my;
                }
            }
            out.swrRightGap = 0;
        } else {
            const double W = target.textWidth(QStringLiteral("XSWRX"));
            const int32_t G = CLng(1.2 * target.textHeight(QStringLiteral("X")));
            int32_t L = 0;
            int32_t M = 0;
            int32_t R = 0;
            if (printing) {
                L = CLng(0.05 * sw);
                M = CLng(0.05 * sh);
            } else {
                R = CLng(0.05 * sw);
            }
            out.swrRightGap = R;
            // Room for the labels comes off first, then each axis is scaled on its own, so this
            // kind does not keep the ratio of halfW to halfH.
            out.left = CLng(W + L);
            const int32_t top = M + G;
            const int32_t right = CLng(sw - 2 * L - R);
            out.bottom = CLng(CLng(heightFrac * sh - M - G) - T);
            out.scaleX = (right - out.left) / (2 * halfW);
            out.scaleY = (out.bottom - top) / (2 * halfH);
            out.centreX = CLng(sw / 2);
            out.centreY = CLng(sh / 2);
        }
    }
    out.textH = out.scaleY != 0 ? T / out.scaleY : 0;
    return out;
}

// Bearings count backwards from index90. With a 5 degree step N is 73 and Q is 19: bar value 1
// (bearing 0) gives point 19 (azimuth 90), and 20 (bearing 95) gives 72 (azimuth 355). Without
// bearings the last point becomes point 1, the same direction on a full circle.
int32_t AzIndexToBearingIndex(int32_t v, const BarGeometry& g) {
    const int32_t Q = g.index90;
    const int32_t N = g.azPoints;
    if (!g.bear) {
        return v == N ? 1 : v;
    }
    if (v > Q) {
        return Q + N - v;
    }
    return CLng(std::min(Q, N) - v + 1);
}

// The way back from AzIndexToBearingIndex: with Q 19 and N 73, point 72 gives 20. Point 19 gives
// 1, so bearing 360 returns as bearing 0.
int32_t AzIndexToHBarValue(int32_t i, const BarGeometry& g) {
    const int32_t Q = g.index90;
    const int32_t N = g.azPoints;
    if (!g.bear) {
        return i == N ? 1 : i;
    }
    return i > Q ? Q + N - i : Q - i + 1;
}

// Values below 1 are negative angles, continued from the end of the circle. With 73 points of 5
// degrees, -17 becomes point 55, which is 270 or -90 degrees.
int32_t WrapAngleIndex(int32_t v, const BarGeometry& g) {
    return v > 0 ? v : v + g.elPoints - 1;
}

// Reverses WrapAngleIndex for points past the top of the bar, 180 degrees for an "E" cut and 90
// for an "A" cut: point 55 of 73 gives -17.
int32_t AngleIndexToVBarValue(int32_t i, const BarGeometry& g) {
    const bool e = g.letter == QLatin1String("E");
    if ((e && i > g.index180) || (!e && g.letter == QLatin1String("A") && i > g.index90)) {
        return i - g.elPoints + 1;
    }
    return i;
}

QString BarValueToAngleText(int32_t value, float step) {
    return FormatSigDigits(step * static_cast<float>(value - 1), 7);
}

ViewAngles& viewAngles() {
    static ViewAngles angles = [] {
        ViewAngles a;
        a.ce = std::cos(a.ViewElevation);
        a.se = std::sin(a.ViewElevation);
        a.ca = std::cos(a.ViewAzimuth);
        a.sa = std::sin(a.ViewAzimuth);
        return a;
    }();
    return angles;
}

void UpdateViewTrig() {
    ViewAngles& a = viewAngles();
    a.ce = std::cos(static_cast<double>(a.ViewElevation));
    a.se = std::sin(static_cast<double>(a.ViewElevation));
    a.ca = std::cos(static_cast<double>(a.ViewAzimuth));
    a.sa = std::sin(static_cast<double>(a.ViewAzimuth));
}

void ProjectPoint3D(const Point3& p, Point2& q, bool noOffset, const Point3& offset, float scale) {
    const ViewAngles& a = viewAngles();
    Point3 o = noOffset ? Point3{} : offset;
    const double s = noOffset ? 1.0 : scale;
    const double X = p.x + o.x;
    const double Y = p.y + o.y;
    const double Z = p.z + o.z;
    q.x = static_cast<float>((X * a.ca - Y * a.sa) * s);
    q.y = static_cast<float>(((Y * a.ca + X * a.sa) * a.se + Z * a.ce) * s);
}

void RecordDragStart(float x, float y, std::array<int32_t, 2>& startPoint,
                     std::array<float, 2>& startAngles) {
    // Elevation goes first in startAngles, as RotateViewByDrag expects.
    startPoint = {CLng(x), CLng(y)};
    startAngles = {viewAngles().ViewElevation, viewAngles().ViewAzimuth};
}

void RotateViewByDrag(const std::array<float, 2>& startAngles,
                      const std::array<int32_t, 2>& startPoint, const std::array<int32_t, 2>& point,
                      int32_t screenHeightPx) {
    // Pixels per degree: a height of 1080 gives 1.5, so 150 pixels in y change the elevation by
    // 100 degrees. Angles are counted from the start of the drag, so rounding does not build up
    // from move to move.
    const double k = screenHeightPx / 720.0;
    if (k <= 0) {
        return;
    }
    ViewAngles& a = viewAngles();
    a.ViewElevation =
        static_cast<float>(startAngles[0] + (point[1] - startPoint[1]) / k * kDegToRad);
    a.ViewAzimuth = static_cast<float>(startAngles[1] - (point[0] - startPoint[0]) / k * kDegToRad);
    UpdateViewTrig();
}

void BuildAxisStrokes(float letterSize, float letterGap, float unit, std::array<AxisStroke, 11>& s,
                      const std::array<float, 2>& extents) {
    // The axes end at 0.9 of extents[1], the same share BuildSliceCurve3D takes of its radius. c
    // is the centre of a letter beyond the axis end, h half its size.
    const float R = 0.9f * extents[1];
    const float c = letterGap * unit + R;
    const float h = 0.5f * letterSize * unit;
    s[0] = {Point3{0, 0, 0}, Point3{R, 0, 0}};
    s[1] = {Point3{0, 0, 0}, Point3{0, R, 0}};
    s[2] = {Point3{0, 0, 0}, Point3{0, 0, R}};
    s[3] = {Point3{c - h, -h, 0}, Point3{c + h, h, 0}};
    s[4] = {Point3{c - h, h, 0}, Point3{c + h, -h, 0}};
    s[5] = {Point3{-h, c + h, 0}, Point3{0, c, 0}};
    s[6] = {Point3{h, c + h, 0}, Point3{0, c, 0}};
    s[7] = {Point3{0, c - h, 0}, Point3{0, c, 0}};
    s[8] = {Point3{-h, 0, c + h}, Point3{h, 0, c + h}};
    s[9] = {Point3{-h, 0, c - h}, Point3{h, 0, c - h}};
    s[10] = {Point3{h, 0, c + h}, Point3{-h, 0, c - h}};
}

double ProgramStampX(double scaleWidth, double xOffset, double stampWidthWithW) {
    return scaleWidth / 2 + xOffset - stampWidthWithW;
}

// Index 1 of 3D data is 0 degrees, so index 4 at step 5 gives 15. With a ground wave the angle
// comes from height over distance, which must share one unit.
float SliceFixedAngle(int32_t sliceIndex, const SliceCurveContext& ctx) {
    if (ctx.is3D) {
        return ctx.step * static_cast<float>(sliceIndex - 1);
    }
    if (ctx.groundWaveDist != 0) {
        return static_cast<float>(std::atan(ctx.plotAngle / ctx.groundWaveDist) / kDegToRad);
    }
    return ctx.plotAngle;
}

// On the linear scale -10 dB in a range of -40 gives 0.75; values at or beyond the range give 0,
// as does a range of 0. Otherwise each 2 dB multiplies by 0.89, so -10 dB gives about 0.56.
float SliceRadiusFactor(float dB, int32_t rangeDb, bool linearScale) {
    if (linearScale) {
        return (rangeDb != 0 && dB > static_cast<float>(rangeDb))
                   ? 1.0f - dB / static_cast<float>(rangeDb)
                   : 0.0f;
    }
    return std::pow(0.89f, -dB / 2.0f);
}

void BuildSliceCurve3D(const VArray<float, 2>& trace, std::vector<Point3>& points,
                       int32_t sliceIndex, const QString& sliceType, float radius, int32_t rangeDb,
                       int32_t column, const SliceCurveContext& ctx) {
    points.clear();
    if (!trace.isAllocated() || column > trace.UBound(2) || trace.UBound(1) < 1) {
        return;
    }
    const double fixed = SliceFixedAngle(sliceIndex, ctx) * kDegToRad;
    // 3D data are measured against one common maximum, so a weak slice is drawn smaller. A 2D
    // trace uses its own level from row 0.
    const float G = ctx.is3D ? ctx.max3D : trace(0, column);
    const int32_t n = std::min(CLng(trace(0, 0)), trace.UBound(1));
    for (int32_t i = 1; i <= n; ++i) {
        const double a = trace(i, 0) * kDegToRad;
        const float dB = std::min(trace(i, column) - G, 0.0f);
        const double r = 0.9 * radius * SliceRadiusFactor(dB, rangeDb, ctx.linearScale);
        // The fixed angle is an elevation for an "A" cut and an azimuth otherwise. An elevation
        // past 90 degrees has a negative cosine, which puts the point on the opposite side.
        const double az = sliceType == QLatin1String("A") ? a : fixed;
        const double el = sliceType == QLatin1String("A") ? fixed : a;
        points.push_back(Point3{static_cast<float>(r * std::cos(el) * std::cos(az)),
                                static_cast<float>(r * std::cos(el) * std::sin(az)),
                                static_cast<float>(r * std::sin(el))});
    }
}

CursorSliceBarSetup CursorSliceBarsFor(const BarGeometry& g, bool freeSpace, float step) {
    CursorSliceBarSetup s;
    s.hMin = 1;
    s.hMax = g.azPoints;
    const bool az = g.letter == QLatin1String("A");
    const int32_t top = az ? g.index90 : g.index180;
    s.vMin = top;
    // In free space the range mirrors about value 1, which is 0 degrees: a top of 19 gives -17, or
    // -90 degrees at step 5. Otherwise the bar ends at 0 degrees.
    s.vMax = freeSpace ? 2 - top : 1;
    if (az) {
        s.hCaption = g.bear ? QStringLiteral("Cursor Bearing") : QStringLiteral("Cursor Azimuth");
        s.vCaption = QStringLiteral("Slice Elev");
    } else {
        s.hCaption = g.bear ? QStringLiteral("Slice Bearing") : QStringLiteral("Slice Azimuth");
        s.vCaption = QStringLiteral("Cursor Elev");
    }
    s.hMinText = BarValueToAngleText(s.hMin, step);
    s.hMaxText = BarValueToAngleText(s.hMax, step);
    s.vMinText = BarValueToAngleText(s.vMin, step);
    s.vMaxText = BarValueToAngleText(s.vMax, step);
    return s;
}
