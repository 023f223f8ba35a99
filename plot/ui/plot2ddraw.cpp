/*
 * Paints a polar gain plot with its grid, traces, cursor, data lines, legend and texts, plus the
 * data table beside it, on the screen images or a print surface. Redraw2DPlot runs the full
 * sequence, while Move2DCursor, EraseSliceTrace and DrawNewSliceTrace change parts of an existing
 * picture. Layout2DPlot writes the shared geometry that the drawing code reads, so it has to run
 * before anything is drawn. The view holds the surfaces open in the current step and the last
 * cursor position, which is what lets an XOR-drawn cursor be taken off again.
 */
#include "plot/ui/plot2ddraw.h"

#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/settingsstore.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "plot/plot2dpanel.h"
#include "plot/plotchoices.h"
#include "plot/plotlayout.h"
#include "plot/ui/plot3ddraw.h"
#include "plot/ui/plotsurface.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// An unallocated table or a slot outside its bounds gives 0, so callers may pass a computed slot
// without checking it first. As a colour, 0 is black.
int32_t slotColour(const VArray<int32_t, 1>& table, int32_t slot) {
    return table.isAllocated() && slot >= table.LBound(1) && slot <= table.UBound(1) ? table(slot)
                                                                                     : 0;
}
int32_t colour2D(int32_t slot) {
    return slotColour(plotTables().Plot2DColors, slot);
}
// Sizes use the same bounds-checked lookup as colours, so a missing size also comes back as 0.
int32_t size2D(int32_t slot) {
    return slotColour(plotTables().Plot2DSizes, slot);
}

QPoint pixelOf(float x, float y) {
    return {CLng(PlotToPixelX(x)), CLng(PlotToPixelY(y))};
}

// The value is 240 in each of its three bytes, a light grey whichever way the bytes are ordered.
constexpr int32_t kPanelBack = 15790320;

// Runs fn on the view's plot surface: the one open in the current drawing step, or a new one on
// the plot image.
template <typename Fn>
void onPlotSurface(PlotView& view, Fn fn) {
    // Nested calls land here, for example DrawNewSliceTrace calling Draw2DDataPanel in mode 2.
    // Reusing the open surface matters because Qt allows only one active painter on an image. The
    // change callback is left to the outermost call.
    if (view.plotSurface) {
        fn(*view.plotSurface);
        return;
    }
    if (view.plotImage.isNull()) {
        return;
    }
    PlotSurface s(&view.plotImage);
    s.backColor = colour2D(4);
    // A new surface starts without the text size chosen by the last screen redraw, so the font
    // saved there is put back to keep partial updates consistent with the full picture.
    if (view.hasPlotFont) {
        s.setFont(view.plotFont);
    }
    // The pointer refers to a local object, so it is published only while fn runs and cleared
    // before the surface goes out of scope.
    view.plotSurface = &s;
    fn(s);
    view.plotSurface = nullptr;
    if (view.changed) {
        view.changed();
    }
}

}  // namespace

// The text is white only on screen over a black background (backColor 0). On paper or over any
// other background it is black. The surface's text colour is put back afterwards.
void DrawProgramStamp(PlotSurface& target, int32_t xOffset, bool printing, bool printPro) {
    const int32_t fore = target.foreColor;
    target.foreColor = (printing || target.backColor != 0) ? 0 : 16777215;
    const QString name = plotOptions().PgmName;
    const double x =
        ProgramStampX(target.scaleWidth(), xOffset, target.textWidth(name + QStringLiteral("W")));
    PlotText(name, target, printPro, CLng(x), 0, false, false, true, false);
    target.foreColor = fore;
}

// With lngY at 0 the title sits at the fraction printPlotFrac of the page height. Otherwise it
// follows the plot's bottom edge but goes no lower than that: with height 1000, fraction 0.6 and
// lngY 450, y is min(550, 600) = 550.
void DrawPrintTitle(PlotView& view, PlotSurface& target, int32_t lngY) {
    const double h = target.scaleHeight();
    double y = h * view.printPlotFrac;
    if (lngY != 0) {
        y = std::min<double>(CLng(0.1 * h + lngY), CLng(h * view.printPlotFrac));
    }
    const QString title = plot2DData().Title.trimmed();
    const double x = (target.scaleWidth() - target.textWidth(title)) / 2;
    const int32_t fore = target.foreColor;
    target.foreColor = 0;
    PlotText(title, target, false, CLng(x), CLng(y), false, false, true, false);
    target.foreColor = fore;
}

// The text is right-aligned with the width of one W as margin. On screen it starts one and a half
// text heights above the bottom edge; in print it uses the same height rule as DrawPrintTitle, so
// both stand on one line.
void DrawFrequencyText(PlotView& view, PlotSurface& target, bool printing, int32_t lngY,
                       int32_t colour) {
    if (!cfg().FreqOn2DPlot) {
        return;
    }
    const QString text = FormatSigDigits(plot2DData().CurFreqMHz, 6) + QStringLiteral(" MHz");
    const double x = target.scaleWidth() - target.textWidth(QStringLiteral("W") + text);
    double y = target.scaleHeight() - 1.5 * target.textHeight(text);
    if (printing) {
        const double h = target.scaleHeight();
        y = lngY != 0 ? std::min<double>(CLng(0.1 * h + lngY), CLng(h * view.printPlotFrac))
                      : h * view.printPlotFrac;
    }
    const int32_t fore = target.foreColor;
    target.foreColor = colour;
    PlotText(text, target, false, CLng(x), CLng(y), false, false, true, false);
    target.foreColor = fore;
}

// The result stays within 1.0 to 2.0: "1,3" gives 1.3, "5" gives 2.0, and text that is not a
// number gives 1.1.
double PrintDataLineSpacing() {
    QString text = GetSpecialOption(QStringLiteral("PrDataLineSp"), QStringLiteral("1.1"), 6, 0)
                       .toText()
                       .trimmed();
    // An INI file written with a decimal comma means the same number.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    return ParseDotNumber(text, v) ? std::clamp(v, 1.0, 2.0) : 1.1;
}

// Sizes below 1 are raised to 1 because a QImage without area is null, and the drawing functions
// here treat a null image as nothing to draw on.
QImage makePlotImage(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Nothing is painted; the one-pixel image only gives the surface a device on which the font can be
// measured.
int PlotDataLineHeight(double points) {
    QImage probe = makePlotImage(1, 1);
    PlotSurface s(&probe);
    s.setFontSize(points);
    return static_cast<int>(std::lround(s.textHeight(QStringLiteral("W"))));
}

// Fills the shared geometry that converts plot units to pixels. It must run again when the surface
// size changes, and before printing as well, since Redraw2DPlot does not lay out a print surface
// itself.
void Layout2DPlot(PlotSurface& surface, bool printing, double heightFrac, double windowFontSize) {
    Plot2DGeometry& g = plot2DGeometry();
    g.HalfPlot = Plot2DElevationOverGround(2);
    const bool freqOn = cfg().FreqOn2DPlot;
    double halfH = 1.1;
    QString kind = QStringLiteral("2");
    if (g.HalfPlot) {
        // A full plot uses a vertical half extent of 1.1. A half plot needs 1.1 - 1/2 = 0.6, or
        // 1.1 - 0.95/2 = 0.625 when the frequency text is enabled on screen.
        const double f = (printing || !freqOn) ? 1.0 : 0.95;
        halfH = 1.1 - f / 2;
        kind = QStringLiteral("2H");
    }
    const PlotAreaLayout l = LayoutPlotArea(surface, kind, 1.1, halfH, windowFontSize, printing,
                                            heightFrac, 0, 0, 1.0, freqOn);
    g.PlotTextHeight = static_cast<float>(l.textH);
    g.PlotRadiusX = l.scaleX;
    g.PlotRadiusY = l.scaleY;
    g.PlotCentreX = l.centreX;
    g.PlotCentreY = l.centreY;
    // The cursor scales with the plot at 3 % of the radius but not below 3: a radius of 300 gives
    // 9, a radius of 80 gives 3 instead of 2.4.
    g.CursorBaseSize = static_cast<float>(std::max(0.03 * g.PlotRadiusX, 3.0));
}

// Works in units where the outer radius is 1 and relies on the geometry being current. Line width,
// line style and text colour are restored at the end, so callers can go on with their own
// settings.
void DrawPolarGrid(PlotSurface& surface, bool printing, bool viaPrintControl) {
    const Plot2DGeometry& g = plot2DGeometry();
    const int32_t savedWidth = surface.drawWidth;
    const int32_t savedStyle = surface.drawStyle;
    surface.drawWidth = printing ? 1 : LineWidthPixels(size2D(3), false);
    const PolarRings rings = BuildPolarRings();
    const bool half = g.HalfPlot;
    // A half plot includes both ends, 0 and 180 degrees. A full plot stops at 359 so that the
    // spoke at 360 is not drawn a second time over the one at 0.
    const float limit = half ? 180.0f : 359.0f;
    const int32_t grid = colour2D(5);
    for (size_t k = 0; k < rings.labelR.size(); ++k) {
        // The first ring keeps the style the surface came with; the further rings get a style of
        // their own.
        surface.drawStyle = k == 0 ? savedStyle : LineStyleCode(1, false);
        const int32_t radius = CLng(rings.labelR[k] * g.PlotRadiusX);
        // Rings that round to no pixels, as on a very small plot, are skipped.
        if (radius > 0) {
            PlotCircle(surface, g.PlotCentreX, g.PlotCentreY, radius, grid, viaPrintControl, 1.0f,
                       true, half ? 0.0f : kFullCircle, half ? static_cast<float>(kPi) : 0.0f);
        }
    }
    // The ring loop may have left the inner-ring style active, so the style is set anew for the
    // ticks and spokes.
    surface.drawStyle = LineStyleCode(0, false);
    auto line = [&](float x1, float y1, float x2, float y2) {
        const QPoint a = pixelOf(x1, y1);
        const QPoint b = pixelOf(x2, y2);
        PlotLine(surface, a.x(), a.y(), b.x(), b.y(), grid, viaPrintControl, false, false, true);
    };
    // Short marks every 5 degrees run inwards from radius 1 to 0.98, 72 of them on a full plot and
    // 37 on a half plot.
    for (int a = 0; a <= limit; a += 5) {
        const double rad = a * kDegToRad;
        const auto c = static_cast<float>(std::cos(rad));
        const auto s = static_cast<float>(std::sin(rad));
        line(c, s, 0.98f * c, 0.98f * s);
    }
    // A spacing of 0 or less from the options would keep the loop below from ever ending, so the
    // step is at least 1 degree.
    const int step = std::max(plotOptions().RadialLineSpacing, 1);
    for (int a = 0; a <= limit; a += step) {
        const double rad = a * kDegToRad;
        const auto c = static_cast<float>(std::cos(rad));
        const auto s = static_cast<float>(std::sin(rad));
        line(0, 0, c, s);
        // Draws a mark at right angles to the spoke, centred at radius r and reaching h to either
        // side. At angle 0 (c = 1, s = 0) it runs from (r, h) to (r, -h).
        auto cross = [&](float r, float h) {
            line(r * c - h * s, r * s + h * c, r * c + h * s, r * s - h * c);
        };
        for (size_t k = 1; k < rings.labelR.size(); ++k) {
            cross(rings.labelR[k], 0.015f);
        }
        // These marks are half as long as those at the labelled rings. Both loops start at 1, so
        // the first entry of each list gets no mark.
        for (size_t k = 1; k < rings.tickR.size(); ++k) {
            cross(rings.tickR[k], 0.0075f);
        }
    }
    const int32_t fore = surface.foreColor;
    surface.foreColor = grid;
    for (const RingLabel& label : RingLabels(rings, CurrentGainUnitText())) {
        const double x = g.PlotCentreX - surface.textWidth(label.text) / 2 -
                         surface.textWidth(QStringLiteral(" "));
        // PlotTextHeight is added to a radius here, so it counts in plot units, whereas the widths
        // used for x are pixels.
        const double y = PlotToPixelY(label.radius + g.PlotTextHeight / 2);
        PlotText(label.text + QStringLiteral(" "), surface, viaPrintControl, CLng(x), CLng(y),
                 false, false, true, false);
    }
    surface.foreColor = fore;
    surface.drawWidth = savedWidth;
    surface.drawStyle = savedStyle;
}

// Column 0 of the trace holds angles and the other columns hold gains; element (0, 0) holds the
// point count. Index n is 0 for the current result and above 0 for the others. A colour of -1
// selects each component's own colour, while any other value is used for the whole trace, which is
// how EraseSliceTrace paints in the background colour.
void Draw2DTrace(int32_t n, float outerRing, const TraceArray& trace, PlotSurface& surface,
                 int32_t colour, bool& notDrawn, bool viaPrintControl, bool printing) {
    (void)viaPrintControl;
    const Plot2DData& d = plot2DData();
    notDrawn = false;
    const int32_t recalled = RecalledTraceCount();
    // Once traces are recalled, one without field data is skipped and reported through notDrawn.
    // The current result, n = 0, is not subject to this test.
    if (recalled > 0 && n > 0 && static_cast<size_t>(n) < d.traces.size() &&
        !d.traces[static_cast<size_t>(n)].hasField) {
        notDrawn = true;
        return;
    }
    // A trace without points is not drawn.
    if (!trace.isAllocated() || trace.UBound(1) < 1 || CLng(trace(0, 0)) < 1) {
        return;
    }
    const int32_t width = printing ? surface.drawWidth : LineWidthPixels(size2D(2), false);
    struct Comp {
        int32_t column;
        int32_t colourIndex;
    };
    std::vector<Comp> comps;
    if (recalled == 0) {
        const auto count = static_cast<int32_t>(d.components.size());
        // Components are drawn from last to first, so the first one ends up on top where curves
        // overlap.
        for (int32_t k = count; k >= 1; --k) {
            comps.push_back(
                {d.components[static_cast<size_t>(k - 1)].column, ComponentColorIndex(k, count)});
        }
    } else {
        // With recalled traces present, each trace shows only the one common column, so that the
        // same quantity is compared.
        comps.push_back({d.MultTraceColumn, 0});
    }
    const TraceLineStyles& styles = traceLineStyles();
    const int32_t N = trace.UBound(1);
    for (const Comp& c : comps) {
        // A trace may lack the wanted column; it is left out instead of being read out of bounds.
        if (c.column < trace.LBound(2) || c.column > trace.UBound(2)) {
            continue;
        }
        // The clamp protects the lookup in the style array. The colour lookup takes the unclamped
        // index because colour2D checks its range itself.
        const auto ci = static_cast<size_t>(std::clamp(c.colourIndex, 0, 2));
        const int32_t col = colour != -1 ? colour : colour2D(c.colourIndex + 1);
        std::vector<QPoint> points;
        points.reserve(static_cast<size_t>(N));
        for (int32_t i = 1; i <= N; ++i) {
            float x = 0;
            float y = 0;
            // Gains are taken relative to the outer ring: a gain of 4 with the outer ring at 10 is
            // passed on as -6.
            PolarPoint(trace(i, c.column) - outerRing, trace(i, 0), x, y);
            points.push_back(pixelOf(x, y));
        }
        // Without a print control the screen table serves every target.
        PlotPolyline(surface, points, col, width, styles.screen[ci]);
    }
}

// Without usable trace data, or when the selected column does not exist, the result is the plot
// centre, so the caller gets a valid position in either case.
void CursorPixelPos(int32_t& x, int32_t& y) {
    const Plot2DData& d = plot2DData();
    const Plot2DGeometry& g = plot2DGeometry();
    x = g.PlotCentreX;
    y = g.PlotCentreY;
    const TraceArray* t = ActiveTraceData();
    const int32_t c = CursorColumn();
    if (!t || t->UBound(1) < 1 || c > t->UBound(2)) {
        return;
    }
    // The stored count is limited to the rows that exist, then the cursor index to that count.
    // With 361 points an index of 400 becomes 361 and 0 becomes 1. The early return above
    // guarantees an upper bound of at least 1, which std::clamp needs.
    const int32_t n = std::clamp(CLng((*t)(0, 0)), 1, t->UBound(1));
    const int32_t i = std::clamp(d.CursorIndex, 1, n);
    float px = 0;
    float py = 0;
    PolarPoint((*t)(i, c) - g.OuterRingInUse, (*t)(i, 0), px, py);
    const QPoint p = pixelOf(px, py);
    x = p.x();
    y = p.y();
}

// On screen the cursor is an XOR drawing, so drawing it twice at the same place restores the
// picture. With atNewPlace false it reuses lastX and lastY to toggle the existing cursor; with
// true it works out the position from the current index and remembers it. Both halves must use the
// same size and colours, or traces of the cursor remain.
void DrawPlotCursor(PlotView& view, int32_t colour, float baseSize, PlotSurface& surface,
                    bool atNewPlace, bool printing, int32_t& lastX, int32_t& lastY, bool& drawn) {
    if (!view.pblnCursorOn) {
        return;
    }
    int32_t x = lastX;
    int32_t y = lastY;
    if (atNewPlace) {
        if (view.strTag == QLatin1String("2")) {
            CursorPixelPos(x, y);
        } else if (view.strTag == QLatin1String("3")) {
            Get3DCursorPixel(x, y);
        }
    }
    int32_t r = std::max(CursorRadiusPixels(view.strTag, baseSize), 5);
    const int32_t b = printing ? 16777215 : surface.backColor;
    QPainter& p = surface.painter();
    p.save();
    if (plotOptions().CursorNoBorder) {
        p.setPen(Qt::NoPen);
        // Without an outline the ellipse would come out smaller, so the radius grows by one pixel.
        r += 1;
    } else {
        p.setPen(surface.pen(colour, 1, 0));
    }
    if (printing) {
        // A printer engine may not know raster operations; on the white page XOR with
        // (colour XOR white) gives the colour itself, so it is drawn plainly.
        p.setBrush(colorFromValue(colour));
        if (!plotOptions().CursorNoBorder) {
            p.setPen(surface.pen(colour ^ b, 1, 0));
        }
    } else {
        // XOR with the background is undone by the background itself: b ^ (colour ^ b) = colour.
        // Red 0x0000FF on white 0xFFFFFF gives the brush 0xFFFF00, which shows as 0x0000FF on the
        // white area. Over lines the colour differs, but a second pass still restores them.
        p.setBrush(colorFromValue(colour ^ b));
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    p.drawEllipse(QRect(x - r, y - r, 2 * r, 2 * r));
    p.restore();
    // Only a screen drawing is remembered. Printing leaves the stored position alone, so the
    // cursor on screen can still be removed at its own place.
    if (atNewPlace && !printing) {
        lastX = x;
        lastY = y;
        drawn = true;
        if (view.strTag == QLatin1String("2")) {
            // Moving the cursor also refreshes its figures in the data table. Mode 1 does not draw
            // on the plot, so this does not lead back here.
            Draw2DDataPanel(view, 1, nullptr, false, false);
        }
    }
}

// Moving the cursor takes two calls: first with atNewPlace false to remove the old one, then with
// true to draw the new one. Toggling off does not clear view.cursorDrawn, so code that removes the
// cursor for good has to do so itself.
void Draw2DCursor(PlotView& view, PlotSurface& surface, bool atNewPlace, bool printing) {
    // Toggling at the old place only makes sense when a cursor is there.
    if (!atNewPlace && !view.cursorDrawn) {
        return;
    }
    DrawPlotCursor(view, colour2D(7), plot2DGeometry().CursorBaseSize, surface, atNewPlace,
                   printing, view.cursorLastX, view.cursorLastY, view.cursorDrawn);
}

void DrawDataLine(PlotSurface& surface, float gain, float angle, int32_t colour,
                  bool viaPrintControl) {
    const Plot2DGeometry& g = plot2DGeometry();
    float x = 0;
    float y = 0;
    PolarPoint(gain - g.OuterRingInUse, angle, x, y);
    const QPoint p = pixelOf(x, y);
    PlotLine(surface, g.PlotCentreX, g.PlotCentreY, p.x(), p.y(), colour, viaPrintControl, false,
             false, true);
}

// Draws lines from the centre to the maximum, the 3 dB points and the sidelobe of the last slice
// analysis. With erase set they are painted over in the background colour, which works only while
// the analysis still holds the values they were drawn with.
void Draw2DDataLines(PlotView& view, PlotSurface& surface, bool erase, bool cursorDrawn,
                     bool printing, bool viaPrintControl) {
    if (!view.pblnDataOn || !view.pblnDataLinesOn) {
        return;
    }
    const int32_t savedWidth = surface.drawWidth;
    if (!printing) {
        surface.drawWidth = LineWidthPixels(size2D(4), false);
    }
    const int32_t back = surface.backColor;
    const int32_t cMax = erase ? back : colour2D(8);
    const int32_t c3dB = erase ? back : colour2D(9);
    const int32_t cSide = erase ? back : colour2D(10);
    bool toggled = false;
    // The XOR cursor must be off while lines are painted beneath it; otherwise its next removal
    // would leave wrong pixels where a line crosses it. It is put back at the same place
    // afterwards.
    if (view.pblnCursorOn && !erase && cursorDrawn) {
        Draw2DCursor(view, surface, false, printing);
        toggled = true;
    }
    const SliceFigures& s = sliceAnalysis();
    DrawDataLine(surface, s.maxGain, s.maxAngle, cMax, viaPrintControl);
    for (float a : {s.upper3dB, s.lower3dB}) {
        // A negative angle marks a 3 dB point that does not exist, so none, one or two of these
        // lines appear.
        if (a >= 0) {
            DrawDataLine(surface, s.maxGain - 3.0f, a, c3dB, viaPrintControl);
        }
    }
    // A sidelobe gain of -100 or less counts as no sidelobe and gets no line.
    if (s.sidelobeGain > -100) {
        DrawDataLine(surface, s.sidelobeGain, s.sidelobeAngle, cSide, viaPrintControl);
    }
    if (toggled) {
        Draw2DCursor(view, surface, false, printing);
    }
    surface.drawWidth = savedWidth;
}

// Besides drawing, it records in the shared legend layout where the rows stand, how wide they are
// and which trace each belongs to. sweepShown tells the caller whether the frequency text is to be
// left out. Kind 1 puts a sample line under each name; kinds from 2 up show a heading with
// coloured rows.
void Draw2DLegend(PlotSurface& surface, bool& sweepShown, bool viaPrintControl, bool printing) {
    const int32_t savedWidth = surface.drawWidth;
    const int32_t savedStyle = surface.drawStyle;
    const int32_t savedFore = surface.foreColor;
    const bool savedBold = surface.bold();
    const double H = surface.textHeight(QStringLiteral("W"));
    const double x0 = surface.textWidth(QStringLiteral("W")) / 2;
    const int32_t width = printing ? surface.drawWidth : LineWidthPixels(size2D(2), false);
    surface.foreColor = 0;
    LegendLayout& layout = legendLayout();
    // The rows are appended below, so the previous layout must be emptied first or old rows would
    // pile up.
    layout = LegendLayout{};
    layout.left = CLng(x0);
    layout.textHeight = CLng(H);
    const LegendModel m = BuildLegendModel();
    sweepShown = m.sweepShown;
    layout.kind = m.kind;
    if (m.kind == 1) {
        // The widest name is measured before drawing because all the sample lines share that
        // length.
        double widest = 0;
        for (const LegendRow& row : m.rows) {
            widest = std::max(widest, surface.textWidth(row.nameOnly));
        }
        double y = 0;
        for (const LegendRow& row : m.rows) {
            surface.foreColor = row.colour;
            surface.setBold(row.bold);
            PlotText(row.text, surface, viaPrintControl, CLng(x0), CLng(y), false, false, true,
                     false);
            layout.widths.push_back(CLng(surface.textWidth(row.nameOnly)));
            layout.rowTrace.push_back(0);
            surface.setBold(false);
            const auto style = static_cast<size_t>(std::clamp(row.styleIndex, 0, 2));
            // With a text height of 20, a name at y = 0 has its sample line at 22 and the next
            // name starts at 30.
            const int32_t ly = CLng(y + 1.1 * H);
            PlotPolyline(surface, {QPoint(CLng(x0), ly), QPoint(CLng(x0 + widest), ly)}, row.colour,
                         width, traceLineStyles().screen[style]);
            y += 1.5 * H;
        }
    } else if (m.kind >= 2) {
        surface.setBold(true);
        PlotText(m.heading, surface, viaPrintControl, CLng(x0), 0, false, false, true, false);
        surface.setBold(false);
        layout.top = CLng(1.5 * H);
        double y = 1.5 * H;
        for (const LegendRow& row : m.rows) {
            surface.foreColor = row.colour;
            surface.setBold(row.bold);
            PlotText(row.text, surface, viaPrintControl, CLng(x0), CLng(y), false, false, true,
                     false);
            // The width is taken before bold is switched off, so it matches the text as drawn.
            layout.widths.push_back(CLng(surface.textWidth(row.text)));
            layout.rowTrace.push_back(row.traceNo);
            surface.setBold(false);
            y += H;
        }
    }
    surface.setBold(savedBold);
    surface.foreColor = savedFore;
    surface.drawWidth = savedWidth;
    surface.drawStyle = savedStyle;
}

// Mode 0 sets fonts, columns and texts and draws the whole table; mode 1 refreshes part of it
// after a cursor move; mode 2 redraws it with new texts and adds the data lines on the plot. If
// the panel cannot be filled, nothing is drawn, the data lines of mode 2 included.
void Draw2DDataPanel(PlotView& view, int mode, PlotSurface* dataSurface, bool printing,
                     bool viaPrintControl) {
    if (!Fill2DDataPanel(mode)) {
        return;
    }
    std::unique_ptr<PlotSurface> own;
    // The surface passed in comes first, then the one already open in the view. Only if both are
    // missing is a temporary one opened on the data image, which avoids a second painter on that
    // image.
    PlotSurface* target = dataSurface ? dataSurface : view.dataSurface;
    if (!target) {
        if (view.dataImage.isNull()) {
            return;
        }
        own = std::make_unique<PlotSurface>(&view.dataImage);
        own->backColor = kPanelBack;
        target = own.get();
    }
    const DataPanelCells& cells = dataPanelCells();
    std::vector<std::vector<QString>> texts(kPanelRows, std::vector<QString>(kPanelCols));
    for (int32_t r = 1; r <= kPanelRows; ++r) {
        for (int32_t c = 1; c <= kPanelCols; ++c) {
            // The cells count from 1, the text vectors from 0.
            texts[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = cells(r, c);
        }
    }
    if (mode == 0) {
        const double fontSize =
            printing ? 0.0
                     : (plotOptions().DataBoxFontSize2D > 0 ? plotOptions().DataBoxFontSize2D
                                                            : view.windowFontSize);
        if (printing) {
            SetPrintDataFont(*target);
        } else if (fontSize > 0) {
            target->setFontSize(fontSize);
        }
        const DataColumns cols = BuildDataPanelLabels(*target);
        view.table.SetDataTable(texts, view.pblnDataOn, 3, kPanelCols, fontSize,
                                view.windowFontSize);
        view.table.SetDataColumns(std::vector<int32_t>(cols.widths.begin(), cols.widths.end()), 4,
                                  cols.left, cols.total);
    } else {
        // Modes 1 and 2 replace only the texts and keep the fonts and columns set by the last mode
        // 0 pass.
        view.table.SetDataPanelTexts(texts);
    }
    if (mode == 1) {
        view.table.DrawDataTable(*target, std::array<int32_t, 4>{0, 3, 4, 4}, printing, true,
                                 viaPrintControl);
    } else {
        // On the page the data block starts below the printed title.
        view.table.DrawDataTable(*target, std::nullopt, printing, !printing, viaPrintControl,
                                 printing ? PrintDataLineSpacing() : 1.0,
                                 printing ? view.printDataTop : 0.0);
    }
    if (mode == 2) {
        onPlotSurface(view, [&](PlotSurface& s) {
            Draw2DDataLines(view, s, false, view.cursorDrawn, printing, viaPrintControl);
        });
    }
    if (own) {
        // The temporary surface is destroyed before the callback so that its painter has finished
        // with the image when the view is told of the change.
        own.reset();
        if (view.changed) {
            view.changed();
        }
    }
}

// Later steps depend on earlier ones: layout and outer ring fix the scale, the grid lies under the
// traces, and a pending cursor reset is settled before the table and cursor read the index. In
// print mode no layout is done even if relayout is set, so the caller must have called
// Layout2DPlot for that surface.
void Redraw2DPlot(PlotView& view, PlotSurface& surface, PlotSurface* dataSurface, bool relayout,
                  bool clearFirst, bool printing, bool viaPrintControl, bool eraseCursorFirst,
                  bool drawData, bool dataLinesAfterCursor) {
    Plot2DData& d = plot2DData();
    Plot2DGeometry& g = plot2DGeometry();
    if (!d.FFResultsPresent) {
        return;
    }
    if (relayout && !printing) {
        Layout2DPlot(surface, false, 0, view.windowFontSize);
        // After a new layout the old picture no longer fits the geometry, so it cannot be updated
        // in place.
        clearFirst = true;
    }
    bool changed = false;
    // Traces, cursor and data lines all subtract OuterRingInUse, so it has to be settled before
    // any of them is drawn.
    UpdateAutoOuterRing(changed);
    if (!printing) {
        view.DrawingBusy = true;
        if (clearFirst) {
            surface.backColor = colour2D(4);
            surface.clear();
            // Clearing removed the cursor as well. Toggling it now would paint a stray one at the
            // old place.
            view.cursorDrawn = false;
        } else if (eraseCursorFirst) {
            Draw2DCursor(view, surface, false, false);
        }
    } else {
        surface.drawWidth = std::max(cfg().PrinterLineWidth, 1);
    }
    g.HalfPlot = Plot2DElevationOverGround(2);
    // 1 half plot; else -1 when the current result alone is an elevation cut over ground.
    view.PlotShape = g.HalfPlot ? 1 : (Plot2DElevationOverGround(1) ? -1 : 0);
    SetPlotTextSize(surface, plotOptions().PlotTextSizePct, printing ? 0.0 : view.windowFontSize, 0,
                    printing, CLng(g.PlotRadiusY));
    if (!printing) {
        // The size chosen for the screen is kept for later partial updates, which open surfaces of
        // their own in onPlotSurface.
        view.plotFont = surface.font();
        view.hasPlotFont = true;
    }
    DrawPolarGrid(surface, printing, viaPrintControl);
    if (printing) {
        surface.drawWidth = std::max(cfg().PrinterLineWidth, 1);
    }
    bool notDrawn = false;
    if (!d.traces.empty()) {
        Draw2DTrace(0, g.OuterRingInUse, d.traces[0].data, surface, -1, notDrawn, viaPrintControl,
                    printing);
    }
    for (size_t j = 1; j < d.traces.size(); ++j) {
        Draw2DTrace(static_cast<int32_t>(j), g.OuterRingInUse, d.traces[j].data, surface,
                    slotColour(plotTables().Plot2DTraceColors, d.traces[j].colorSlot), notDrawn,
                    viaPrintControl, printing);
    }
    if (d.PendingCursorReset) {
        // The maximum of the new pattern, not of the one analysed last.
        d.ActiveTrace = 0;
        d.SelectedComponent = 1;
        float fb = 0;
        float fs = 0;
        float bw = 0;
        // Only the refreshed slice analysis matters here; the three output values are not used. It
        // must run after the trace and component are selected and before maxAngle is read.
        Analyze2DSlice(fb, fs, bw);
        d.CursorIndex = AngleToTracePoint(sliceAnalysis().maxAngle);
        d.PendingCursorReset = false;
    }
    PlotSurface* oldPlot = view.plotSurface;
    PlotSurface* oldData = view.dataSurface;
    // Publishing the surfaces makes the nested cursor and panel calls draw on them, which in print
    // mode also keeps that output off the screen images. The previous pointers are restored at the
    // end.
    view.plotSurface = &surface;
    if (dataSurface) {
        view.dataSurface = dataSurface;
    }
    if (drawData) {
        Draw2DDataPanel(view, 0, dataSurface, printing, viaPrintControl);
    }
    if (!dataLinesAfterCursor) {
        Draw2DDataLines(view, surface, false, eraseCursorFirst && view.cursorDrawn, printing,
                        viaPrintControl);
    }
    Draw2DCursor(view, surface, true, printing);
    if (dataLinesAfterCursor) {
        // The cursor is already on the surface in this order, so view.cursorDrawn is passed on to
        // have it lifted while the lines are drawn.
        Draw2DDataLines(view, surface, false, view.cursorDrawn, printing, viaPrintControl);
    }
    bool sweepShown = false;
    Draw2DLegend(surface, sweepShown, viaPrintControl, printing);
    // The pixel row at one radius below the centre, from which the printed title and frequency
    // text take their height.
    const int32_t bottomY = CLng(PlotToPixelY(-1.0f));
    if (printing) {
        surface.setFontSize(plotOptions().MaxPlotTextSize[1]);
        DrawPrintTitle(view, surface, bottomY);
    }
    DrawProgramStamp(surface, g.PlotCentreX, printing, viaPrintControl);
    if (!sweepShown) {
        DrawFrequencyText(view, surface, printing, bottomY, colour2D(6));
    }
    view.plotSurface = oldPlot;
    view.dataSurface = oldData;
    view.DrawingBusy = false;
}

void Redraw2DView(PlotView& view, bool relayout, bool clearFirst, bool eraseCursorFirst,
                  bool drawData, bool dataLinesAfterCursor) {
    if (view.plotImage.isNull()) {
        return;
    }
    {
        // The inner block ends both painters before the view is told that its images changed.
        PlotSurface plot(&view.plotImage);
        plot.backColor = colour2D(4);
        std::unique_ptr<PlotSurface> data;
        if (!view.dataImage.isNull()) {
            data = std::make_unique<PlotSurface>(&view.dataImage);
            data->backColor = kPanelBack;
        }
        Redraw2DPlot(view, plot, data.get(), relayout, clearFirst, false, false, eraseCursorFirst,
                     drawData, dataLinesAfterCursor);
    }
    if (view.changed) {
        view.changed();
    }
}

// An index of -10000 means it is to be found from the angle, and an angle of -1e10 means that in
// turn comes from the pixel position x, y. Any other index is used directly and the remaining
// arguments are ignored.
void Move2DCursor(PlotView& view, float x, float y, float angle, int32_t index) {
    Plot2DData& d = plot2DData();
    const Plot2DGeometry& g = plot2DGeometry();
    if (index == -10000) {
        if (angle == -1e10f) {
            // Pixel rows grow downwards, so y is subtracted from the centre: with the centre at
            // (200, 200), the point (200, 100) becomes (0, 100), straight up.
            angle = RectToPolarSng(x - static_cast<float>(g.PlotCentreX),
                                   static_cast<float>(g.PlotCentreY) - y)
                        .ang;
        }
        index = AngleToTracePoint(angle);
    }
    d.CursorIndex = index;
    onPlotSurface(view, [&](PlotSurface& s) {
        // The old cursor is removed at its remembered pixel position, so it does not matter that
        // CursorIndex already holds the new value.
        Draw2DCursor(view, s, false, false);
        Draw2DCursor(view, s, true, false);
    });
}

// The angle is given, so the two zero coordinates are not used. The maximum is that of the most
// recent slice analysis.
void ResetCursorToMax(PlotView& view) {
    Move2DCursor(view, 0, 0, sliceAnalysis().maxAngle, -10000);
}

// Removes the current trace by painting it again in the background colour. Call it before the
// trace data, outer ring or slice analysis change, since the old curve and lines can only be
// covered by repeating exactly the same points. DrawNewSliceTrace then draws the new state.
void EraseSliceTrace(PlotView& view) {
    Plot2DGeometry& g = plot2DGeometry();
    g.HalfPlot = Plot2DElevationOverGround(2);
    onPlotSurface(view, [&](PlotSurface& s) {
        Draw2DCursor(view, s, false, false);
        // The cursor is gone until DrawNewSliceTrace draws it again, and a toggle in between must
        // not bring it back.
        view.cursorDrawn = false;
        Draw2DDataLines(view, s, true, false, false, false);
        const Plot2DData& d = plot2DData();
        bool notDrawn = false;
        if (!d.traces.empty()) {
            Draw2DTrace(0, g.OuterRingInUse, d.traces[0].data, s, colour2D(4), notDrawn, false,
                        false);
        }
        // Painting in the background colour also cut through the grid lines, so the grid is drawn
        // again.
        DrawPolarGrid(s, false, false);
    });
}

// Expects the new slice data to be in place already. The trace comes first, then the cursor at its
// new position; the mode 2 panel adds the data lines last and lifts the cursor while it does so.
void DrawNewSliceTrace(PlotView& view) {
    onPlotSurface(view, [&](PlotSurface& s) {
        const Plot2DData& d = plot2DData();
        bool notDrawn = false;
        if (!d.traces.empty()) {
            Draw2DTrace(0, plot2DGeometry().OuterRingInUse, d.traces[0].data, s, -1, notDrawn,
                        false, false);
        }
        Draw2DCursor(view, s, true, false);
        Draw2DDataPanel(view, 2, nullptr, false, false);
    });
}
