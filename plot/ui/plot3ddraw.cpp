/*
 * Draws the 3D pattern as a wire frame of projected slices, with the axes, the highlighted slice,
 * its cursor and the captions. World points are projected to plane points, and the scale and
 * origin in the shared Plot3DGeometry turn these into pixels. Layout3DPlot sets that transform, so
 * it has to run for the target surface before a redraw. While the user rotates the plot, a frame
 * can be given up between two slices and begun again with the newest rotation.
 */
#include "plot/ui/plot3ddraw.h"

#include "common/plotsettings.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "plot/plotchoices.h"
#include "plot/plotfeed.h"
#include "plot/ui/plot2ddraw.h"
#include "plot/ui/plotsurface.h"

#include <algorithm>

namespace {

// An unallocated table or a slot outside its bounds gives 0, which is drawn as black.
int32_t colour3D(int32_t slot) {
    const VArray<int32_t, 1>& t = plotTables().Plot3DColors;
    return t.isAllocated() && slot >= t.LBound(1) && slot <= t.UBound(1) ? t(slot) : 0;
}

// Falls back to a size of 1 where the table has no such slot.
int32_t size3D(int32_t slot) {
    const VArray<int32_t, 1>& t = plotTables().Plot3DSizes;
    return t.isAllocated() && slot >= t.LBound(1) && slot <= t.UBound(1) ? t(slot) : 1;
}

QPoint pixelOf(const Point2& q) {
    return {CLng(Plot3DX(q.x)), CLng(Plot3DY(q.y))};
}

// The output is resized to the input, so out[i] belongs to points[i]; the caller can reuse one
// vector for slice after slice.
void projectAll(const std::vector<Point3>& points, std::vector<Point2>& out) {
    out.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        ProjectPoint3D(points[i], out[i], true, Point3{}, 1.0f);
    }
}

void drawSlice(PlotSurface& surface, const std::vector<Point2>& q, int32_t colour, int32_t width) {
    std::vector<QPoint> pts;
    pts.reserve(q.size());
    for (const Point2& p : q) {
        pts.push_back(pixelOf(p));
    }
    PlotPolyline(surface, pts, colour, width, 0);
}

void drawAxes(PlotSurface& surface) {
    std::array<AxisStroke, 11> strokes{};
    BuildAxisStrokes(2.8f, 3.0f, kPlot3DScale / 50.0f, strokes, {kPlot3DScale, kPlot3DScale});
    // PlotLine takes its pen width from the surface and not from an argument, so the width is set
    // here and put back for whatever is drawn next.
    const int32_t savedWidth = surface.drawWidth;
    surface.drawWidth = 1;
    for (const AxisStroke& s : strokes) {
        Point2 a;
        Point2 b;
        ProjectPoint3D(s[0], a, true, Point3{}, 1.0f);
        ProjectPoint3D(s[1], b, true, Point3{}, 1.0f);
        const QPoint pa = pixelOf(a);
        const QPoint pb = pixelOf(b);
        PlotLine(surface, pa.x(), pa.y(), pb.x(), pb.y(), colour3D(7), false, false, false, true);
    }
    surface.drawWidth = savedWidth;
}

// The wire frame; false when a newer drag point abandoned the frame.
bool drawSlices(PlotView& view, PlotSurface& surface, bool rotating, bool printing,
                const std::function<void()>& yield) {
    Plot3DState& s = plot3DState();
    const Pattern3D p = CurrentPattern3D();
    if (!p.pattern) {
        return true;
    }
    // With a highlighted slice the frame takes a colour slot of its own, apart from slot 4 used
    // for the slice.
    const int32_t colour = s.HighlightOn ? colour3D(3) : colour3D(2);
    int32_t width = LineWidthPixels(size3D(2), true);
    int32_t sliceWidth = LineWidthPixels(size3D(3), false);
    if (printing) {
        // A printer's dot is far finer than a screen pixel: the printer pen width stands for one
        // pixel, so the slice keeps its weight over the frame on paper.
        const int32_t unit = std::max(cfg().PrinterLineWidth, 1);
        // With a printer pen width of 4, a frame width of 1 becomes 4 and a slice width of 2
        // becomes 8. The floors of 1 keep a zero setting from making the product 0, which Qt draws
        // as a one-dot line.
        width = unit * std::max(width, 1);
        sliceWidth = unit * std::max(sliceWidth, 1);
    }
    std::vector<Point3> points;
    std::vector<Point2> projected;
    const WireFrameProjector fast(p);
    for (const SliceId& id : EnumerateSlices3D(p.step, p.freeSpace)) {
        if (!id.skipped) {
            // Both branches leave the slice in projected. The slower one builds the slice's trace,
            // turns it into 3D points and projects them one by one.
            if (fast.usable()) {
                fast.project(id.letter, id.index, projected);
            } else {
                const TraceArray t = PatternSliceTrace(p, id.letter, id.index);
                Slice3DPoints(p, id.letter, id.index, t, p.column, points);
                projectAll(points, projected);
            }
            drawSlice(surface, projected, colour, width);
        }
        // Yielding also happens after a skipped slice. The yield callback may lead back into
        // drawing; InYield stops such a nested frame from yielding again. A rotation left pending
        // by the callback makes this frame outdated, so it ends here without the highlighted
        // slice.
        if (rotating && !printing && yield && !s.InYield) {
            s.InYield = true;
            yield();
            s.InYield = false;
            if (s.RotationPending) {
                return false;
            }
        }
    }
    if (s.HighlightOn) {
        const TraceArray t = PatternSliceTrace(p, s.SliceLetter, s.SliceIndex);
        Slice3DPoints(p, s.SliceLetter, s.SliceIndex, t, p.column, points);
        // The highlighted slice comes last, so that it lies over the frame. Its projection is kept
        // in the shared geometry because Get3DCursorPixel looks the cursor's point up there, so
        // this must come before the cursor is drawn.
        projectAll(points, plot3DGeometry().highlight);
        drawSlice(surface, plot3DGeometry().highlight, colour3D(4), sliceWidth);
        Draw3DCursor(view, surface, true, printing);
    }
    return true;
}

}  // namespace

// One instance serves screen and paper alike: laying out a printed page replaces the window's
// transform until the window is laid out again.
Plot3DGeometry& plot3DGeometry() {
    static Plot3DGeometry g;
    return g;
}

void Layout3DPlot(PlotSurface& surface, bool printing, double heightFrac, double windowFontSize) {
    Plot3DGeometry& g = plot3DGeometry();
    const PlotAreaLayout l =
        LayoutPlotArea(surface, QStringLiteral("3"), kPlot3DScale, kPlot3DScale, windowFontSize,
                       printing, heightFrac, 0, 0, 0, false);
    g.sx = l.scaleX;
    g.sy = l.scaleY;
    g.x0 = l.centreX;
    g.y0 = l.centreY;
    // The cursor's radius is 3 percent of the scale but at least 3 pixels: a scale of 200 gives 6,
    // a scale of 50 would give 1.5 and so gets 3.
    g.CursorBaseRadius = static_cast<float>(std::max(0.03 * g.sx, 3.0));
}

float Plot3DX(float x) {
    const Plot3DGeometry& g = plot3DGeometry();
    return static_cast<float>(x * g.sx + g.x0);
}

// Pixel rows grow downwards, so y is subtracted: with y0 at 300 and sy at 100, a y of 1 lands on
// row 200.
float Plot3DY(float y) {
    const Plot3DGeometry& g = plot3DGeometry();
    return static_cast<float>(g.y0 - y * g.sy);
}

// Falls back to the plot's centre while no highlighted slice has been projected. CursorIndex is
// 1-based and limited to the slice: with 5 points, an index of 9 gives the last one, element 4.
void Get3DCursorPixel(int32_t& x, int32_t& y) {
    const Plot3DGeometry& g = plot3DGeometry();
    x = g.x0;
    y = g.y0;
    if (g.highlight.empty()) {
        return;
    }
    const auto i = static_cast<size_t>(
        std::clamp(plot3DState().CursorIndex, 1, static_cast<int32_t>(g.highlight.size())) - 1);
    const QPoint p = pixelOf(g.highlight[i]);
    x = p.x();
    y = p.y();
}

void Draw3DCursor(PlotView& view, PlotSurface& surface, bool atNewPlace, bool printing) {
    // The cursor is XORed, so erasing one that is not on the picture would draw it instead.
    if (!atNewPlace && !view.cursorDrawn) {
        return;
    }
    // A recalled trace shown in the 2D plot has no place on this pattern.
    if (plot2DData().ActiveTrace != 0) {
        return;
    }
    DrawPlotCursor(view, colour3D(5), plot3DGeometry().CursorBaseRadius, surface, atNewPlace,
                   printing, view.cursorLastX, view.cursorLastY, view.cursorDrawn);
}

// Without results or a pattern it returns at once and leaves the surface as it was, not even
// cleared. Otherwise it runs one pass, or on screen as many as it takes until no rotation is
// pending.
void Redraw3DPlot(PlotView& view, PlotSurface& surface, bool rotating, bool clearFirst,
                  bool printing, bool eraseCursor, const std::function<void()>& yield) {
    Plot3DState& s = plot3DState();
    if (!plot2DData().FFResultsPresent || !CurrentPattern3D().pattern) {
        return;
    }
    if (printing) {
        // A printed page is drawn in a single pass; it cannot be cleared and started over.
        rotating = false;
    }
    view.pblnCursorOn = s.HighlightOn;
    for (;;) {
        if (!printing) {
            view.DrawingBusy = true;
            // Applied at the top of each screen pass, so a restarted frame begins from the latest
            // drag point.
            ApplyPendingRotation();
            if (clearFirst) {
                surface.backColor = colour3D(1);
                surface.clear();
                // Clearing has removed the cursor as well; with the flag left set, the next erase
                // would XOR a stray one onto the picture.
                view.cursorDrawn = false;
            } else if (eraseCursor) {
                Draw3DCursor(view, surface, false, false);
            }
        }
        view.PlotShape = 0;
        SetPlotTextSize(surface, plotOptions().PlotTextSizePct,
                        printing ? 0.0 : view.windowFontSize, 0, printing,
                        CLng(kPlot3DScale * plot3DGeometry().sy));
        if (s.AxesShown) {
            drawAxes(surface);
        }
        // An abandoned frame skips the captions, as the next pass clears the picture anyway.
        const bool complete = drawSlices(view, surface, rotating, printing, yield);
        if (complete) {
            const int32_t bottomY = CLng(Plot3DY(-1.0f));
            if (printing) {
                surface.setFontSize(plotOptions().MaxPlotTextSize[1]);
                DrawPrintTitle(view, surface, bottomY);
            }
            DrawProgramStamp(surface, plot3DGeometry().x0, printing, false);
            // The frequency in the 2D plot's text colour, as on every pattern plot.
            DrawFrequencyText(view, surface, printing, bottomY, plotTables().Plot2DColors(6));
        }
        if (printing || !s.RotationPending) {
            break;
        }
        // The picture now holds a frame at the old rotation, so the next pass has to clear it even
        // if the caller asked for no clearing.
        clearFirst = true;
    }
    view.DrawingBusy = false;
}

void Redraw3DView(PlotView& view, bool rotating, const std::function<void()>& yield) {
    if (view.plotImage.isNull()) {
        return;
    }
    {
        // The surface lives in its own block so that its painter has ended on the image before
        // changed lets the window repaint from it.
        PlotSurface plot(&view.plotImage);
        plot.backColor = colour3D(1);
        Redraw3DPlot(view, plot, rotating, true, false, false, yield);
    }
    if (view.changed) {
        view.changed();
    }
}
