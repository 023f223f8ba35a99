/*
 * Draws the results of a frequency sweep as a Smith chart or a rectangular graph, with cursor,
 * data panel and, on paper, a title. RedrawSWRView opens painters on the view's images, sets the
 * layout and calls RedrawSWRPlot, which draws grid, trace, stamp, cursor and panel in that order,
 * so that later parts lie on top. The drawing functions share the graph state of swrGraph(), the
 * cursor and table state in the view, and a pen scale that holds for one redraw. Layout and text
 * size must be set before labels are measured and placed.
 */
#include "plot/ui/swrplotdraw.h"

#include "calc/sweep.h"
#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "plot/plotchoices.h"
#include "plot/plotlayout.h"
#include "plot/swrgraph.h"
#include "plot/ui/plotsurface.h"
#include "state/plotstate.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The data panel's background, as the 2D plot's.
constexpr int32_t kPanelBack = 15790320;

// Slots as used here: 1 background, 2 trace and dots, 3 grid, 4 cursor, 5 labels. A table not yet
// allocated or a slot outside its bounds gives 0, black.
int32_t colour(int32_t slot) {
    const VArray<int32_t, 1>& t = plotTables().SWRColors;
    return t.isAllocated() && slot >= t.LBound(1) && slot <= t.UBound(1) ? t(slot) : 0;
}

// Slot 2 is the trace and slot 3 the grid. A missing entry gives choice 2, so LineWidthPixels
// still gets a usable value.
int32_t sizeChoice(int32_t slot) {
    const VArray<int32_t, 1>& t = plotTables().SWRSizes;
    return t.isAllocated() && slot >= t.LBound(1) && slot <= t.UBound(1) ? t(slot) : 2;
}

// Pen widths are screen pixels: on a printer of finer dots they are widened so that the page
// shows the lines as the screen does.
double g_penScale = 1.0;

int32_t tracePenWidth() {
    return CLng(LineWidthPixels(sizeChoice(2), false) * g_penScale);
}

int32_t gridPenWidth() {
    return CLng(LineWidthPixels(sizeChoice(3), false) * g_penScale);
}

// The right end of the rectangular graph: a sweep of one frequency is given one megahertz.
double rightFrequency() {
    const SWRGraph& g = swrGraph();
    return g.xSpan > 0 ? g.SWRFreqMax : g.SWRFreqMin + 1.0;
}

// Draws in the surface's foreColor, so callers set that first and put it back afterwards.
void text(PlotSurface& s, const QString& t, double x, double y, bool via) {
    PlotText(t, s, via, CLng(x), CLng(y), false, false, false, false);
}

}  // namespace

void SmithChart::Draw(PlotSurface& surface, int32_t dotRadius, int32_t gridPen, int32_t tracePen,
                      double sx, int32_t x0, int32_t y0, int32_t first, int32_t last,
                      bool viaPrintControl) {
    // DrawDots and DrawLines take their point range from these members, so they must be set before
    // DrawData runs.
    m_first = first;
    m_last = last;
    DrawGrid(surface, gridPen, sx, x0, y0, viaPrintControl);
    DrawData(surface, dotRadius, tracePen, viaPrintControl);
}

void SmithChart::DrawData(PlotSurface& surface, int32_t dotRadius, int32_t tracePen,
                          bool viaPrintControl) {
    // Marker choice 1 is lines alone, 2 is dots with lines over them, and any other value is dots
    // alone.
    switch (swrGraph().SWRDataMarkers) {
        case 1:
            DrawLines(surface, tracePen, viaPrintControl);
            break;
        case 2:
            DrawDots(surface, dotRadius, viaPrintControl);
            DrawLines(surface, tracePen, viaPrintControl);
            break;
        default:
            DrawDots(surface, dotRadius, viaPrintControl);
            break;
    }
}

void SmithChart::DrawDots(PlotSurface& surface, int32_t dotRadius, bool viaPrintControl) {
    (void)viaPrintControl;
    QPainter& p = surface.painter();
    // The pen and brush are set directly on the painter here, so save and restore keep them from
    // leaking into later drawing.
    p.save();
    const QColor c = colorFromValue(colour(2));
    p.setPen(surface.pen(colour(2), 1, 0));
    p.setBrush(c);
    for (int32_t i = m_first; i <= m_last; ++i) {
        int32_t x = 0;
        int32_t y = 0;
        SmithPointPixel(i, x, y);
        p.drawEllipse(QPoint(x, y), dotRadius, dotRadius);
    }
    p.restore();
}

void SmithChart::DrawLines(PlotSurface& surface, int32_t tracePen, bool viaPrintControl) {
    // PlotLine gets no width argument; it is passed through the surface's drawWidth, which is put
    // back at the end.
    const int32_t old = surface.drawWidth;
    surface.drawWidth = tracePen;
    // Each step joins point i to i + 1, so the loop stops one short of m_last: points 1 to 5 give
    // four segments, and a single point gives none.
    for (int32_t i = m_first; i < m_last; ++i) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        SmithPointPixel(i, x1, y1);
        SmithPointPixel(i + 1, x2, y2);
        PlotLine(surface, x1, y1, x2, y2, colour(2), viaPrintControl, false, false, true);
    }
    surface.drawWidth = old;
}

void SmithChart::DrawGrid(PlotSurface& surface, int32_t gridPen, double sx, int32_t x0, int32_t y0,
                          bool viaPrintControl) {
    (void)sx;
    (void)x0;
    (void)y0;
    const int32_t old = surface.drawWidth;
    surface.drawWidth = gridPen;
    const SmithGrid g = BuildSmithGrid(surface);
    const int32_t c = colour(3);
    auto arc = [&](const SmithArc& a) {
        // The grid builder and PlotCircle each have their own marker for a full circle, so one is
        // translated into the other. The exact float comparison is meant for that marker value,
        // not for a computed angle.
        PlotCircle(surface, a.x, a.y, a.radius, c, viaPrintControl, 1.0f, true,
                   a.start == kFullCircleAngle ? kFullCircle : a.start, a.end);
    };
    arc(g.unitCircle);
    PlotLine(surface, g.axis[0], g.axis[1], g.axis[2], g.axis[3], c, viaPrintControl, false, false,
             true);
    for (const SmithArc& a : g.resistance) {
        arc(a);
    }
    for (const SmithArc& a : g.reactance) {
        arc(a);
    }
    surface.drawWidth = old;
    const int32_t fore = surface.foreColor;
    surface.foreColor = colour(5);
    for (const SmithLabel& l : g.labels) {
        text(surface, l.text, l.x, l.y, viaPrintControl);
    }
    surface.foreColor = fore;
}

void DrawSWRAxes(PlotSurface& surface, bool via) {
    const SWRGraph& g = swrGraph();
    const int32_t oldWidth = surface.drawWidth;
    surface.drawWidth = gridPenWidth();
    const int32_t fore = surface.foreColor;
    surface.foreColor = colour(5);
    const std::vector<SWRGridLabel> labels = SWRGridLabels(g.SWRDisplayType);
    // The captions and end labels first; a grid label that would run into a label already drawn
    // is left out (its line still shows), as close values crowd a small graph.
    std::vector<std::pair<double, double>> taken;
    // The first pass takes the labels without a grid line, the second those with one, so the first
    // kind gets its place whatever the order in the list.
    for (const bool gridLabels : {false, true}) {
        for (const SWRGridLabel& l : labels) {
            if (l.line != gridLabels) {
                continue;
            }
            const double h = surface.textHeight(l.text);
            const double top = SWRPlotY(l.rho) - h / 2;
            // Two height ranges overlap when each begins above the end of the other. With 100 to
            // 112 taken and a height of 12, a label at 106 is crowded, while one at 112 just
            // touches and is kept.
            const bool crowded = std::any_of(taken.begin(), taken.end(), [&](const auto& t) {
                return top < t.second && t.first < top + h;
            });
            // Labels of the first pass are drawn even when they overlap, but they still enter the
            // taken list and so block grid labels.
            if (gridLabels && crowded) {
                continue;
            }
            taken.emplace_back(top, top + h);
            // Right-aligned: the text ends one X width to the left of the graph's edge.
            text(surface, l.text, g.t.x0r - surface.textWidth(QStringLiteral("X") + l.text), top,
                 via);
        }
    }
    const double th = surface.textHeight(QStringLiteral("X"));
    const double top = g.t.y0r + th / 2;
    const QString lo = FormatSigDigits(g.SWRFreqMin, 6);
    const QString hi = FormatSigDigits(static_cast<float>(rightFrequency()), 6);
    const QString caption = QStringLiteral("Freq MHz");
    // The low frequency starts at the left edge, the high one ends at the right edge, and the
    // caption is centred on the middle frequency.
    text(surface, lo, g.t.x0r, top, via);
    text(surface, hi, SWRPlotX(rightFrequency()) - surface.textWidth(hi), top, via);
    text(surface, caption,
         SWRPlotX((g.SWRFreqMin + rightFrequency()) / 2) - surface.textWidth(caption) / 2, top,
         via);
    surface.foreColor = fore;
    const int32_t xl = SWRPlotX(g.SWRFreqMin);
    const int32_t xr = SWRPlotX(rightFrequency());
    PlotLine(surface, xl, SWRPlotY(0), xr, SWRPlotY(1), colour(3), via, true, false, true);
    // Set after the frame is drawn, so the grid style applies to the inner lines and not to the
    // frame.
    surface.drawStyle = LineStyleCode(1, via);
    for (const SWRGridLabel& l : labels) {
        if (l.line) {
            const int32_t y = SWRPlotY(l.rho);
            PlotLine(surface, xl, y, xr, y, colour(3), via, false, false, true);
        }
    }
    // The inner max keeps the upper limit at 1 or more, since std::clamp needs its limits in
    // order. Source 3 of 2 becomes 2, and with no sources the result is 1.
    const int32_t source = std::clamp(plotState().SWRSource, 1, std::max(SWRSourceCount(), 1));
    for (int32_t i = g.first; i <= g.last; ++i) {
        const int32_t x = SWRPlotX(g.SWRData(i, source, swrq::Freq));
        PlotLine(surface, x, SWRPlotY(0), x, SWRPlotY(1), colour(3), via, false, false, true);
    }
    // Back to solid, or the trace drawn next would take on the grid's style.
    surface.drawStyle = 0;
    surface.drawWidth = oldWidth;
}

void DrawSWRTrace(PlotSurface& surface, bool via) {
    const SWRGraph& g = swrGraph();
    const int32_t old = surface.drawWidth;
    surface.drawWidth = tracePenWidth();
    for (int32_t i = g.first; i < g.last; ++i) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        SWRPointPixel(i, x1, y1);
        SWRPointPixel(i + 1, x2, y2);
        PlotLine(surface, x1, y1, x2, y2, colour(2), via, false, false, true);
    }
    surface.drawWidth = old;
}

// With atNewPlace the cursor goes to the pixel of the current cursor point, and that place is
// remembered. Without it the call works on the remembered place and then marks the cursor as gone,
// or does nothing if none was drawn. Nothing happens when the cursor is off or the sweep has no
// points.
void DrawSWRCursor(PlotView& view, PlotSurface& surface, bool atNewPlace, bool whiteBackground) {
    if (!view.pblnCursorOn || swrGraph().n < 1) {
        return;
    }
    int32_t x = view.cursorLastX;
    int32_t y = view.cursorLastY;
    if (atNewPlace) {
        GetSWRCursorPixel(x, y);
    } else if (!view.cursorDrawn) {
        return;
    }
    bool drawn = view.cursorDrawn;
    DrawPlotCursor(view, colour(4), swrGraph().SWRCursorBaseRadius, surface, atNewPlace,
                   whiteBackground, x, y, drawn);
    // A cursor on white belongs to a printed page, so the record of the one on the screen stays
    // untouched.
    if (whiteBackground) {
        return;
    }
    if (atNewPlace) {
        view.cursorLastX = x;
        view.cursorLastY = y;
        view.cursorDrawn = true;
        // Before the first full panel draw the table has no rows to refresh. RedrawSWRPlot fills
        // it afterwards with mode 0.
        if (view.table.rows() > 0) {
            DrawSWRData(view, 1, nullptr, false, false);
        }
    } else {
        view.cursorDrawn = false;
    }
}

// Mode 0 lays out the whole table anew. Mode 1 follows a cursor move: it keeps the cells of
// columns 0, 3 and 4 and repaints a limited range. Other modes keep columns 0 and 3 and repaint
// the whole table with the present layout.
void DrawSWRData(PlotView& view, int mode, PlotSurface* dataSurface, bool printing, bool via) {
    std::unique_ptr<PlotSurface> own;
    // A surface already open on the panel image is used before a new one is made, because Qt
    // allows one active painter at a time on an image.
    PlotSurface* target = dataSurface ? dataSurface : view.dataSurface;
    if (!target) {
        if (view.dataImage.isNull()) {
            return;
        }
        own = std::make_unique<PlotSurface>(&view.dataImage);
        own->backColor = kPanelBack;
        target = own.get();
    }
    // The short modes read back cells of an existing table, and a printed page needs its own font
    // and widths, so both cases force a full layout.
    if (view.table.rows() < 1 || printing) {
        mode = 0;
    }
    const std::vector<std::vector<QString>> texts = SWRPanelTexts(mode == 0);
    if (mode == 0) {
        if (printing) {
            SetPrintDataFont(*target);
        } else {
            target->setFontSize(view.windowFontSize);
        }
        target->setBold(false);
        const std::vector<std::vector<QString>> templ = SWRPanelTemplates();
        const int32_t W = CLng(target->textWidth(QStringLiteral("W")));
        std::vector<int32_t> widths(5, 0);
        // A column is as wide as its widest template text plus one W, so the widths don't jump as
        // values change; column 2 keeps width 0. With W 10 and widest texts of 40, 60, 50 and 30
        // the widths are 50, 70, 0, 60 and 40, and the total with the leading W is 230.
        for (size_t c = 0; c < 5; ++c) {
            if (c == 2) {
                continue;
            }
            double widest = 0;
            for (size_t r = 0; r < 7; ++r) {
                widest = std::max(widest, target->textWidth(templ[r][c]));
            }
            widths[c] = W + CLng(widest);
        }
        int32_t total = W;
        for (int32_t w : widths) {
            total += w;
        }
        view.table.SetDataTable(texts, view.pblnDataOn, 3, 5, view.windowFontSize,
                                view.windowFontSize);
        view.table.SetDataColumns(widths, 4, W, total);
        view.table.SetDataBold(SWRPanelBold(swrGraph().SWRDisplayType));
        view.table.DrawDataTable(*target, std::nullopt, printing, !printing, via,
                                 printing ? PrintDataLineSpacing() : 1.0,
                                 printing ? view.printDataTop : 0.0);
    } else {
        std::vector<std::vector<QString>> merged = texts;
        for (size_t r = 0; r < 7; ++r) {
            // cellText takes the column first and then the row, the reverse of the indexes of
            // merged.
            merged[r][0] = view.table.cellText(0, static_cast<int32_t>(r));
            merged[r][3] = view.table.cellText(3, static_cast<int32_t>(r));
            if (mode == 1) {
                merged[r][4] = view.table.cellText(4, static_cast<int32_t>(r));
            }
        }
        view.table.SetDataPanelTexts(merged);
        if (mode == 1) {
            view.table.DrawDataTable(*target, std::array<int32_t, 4>{0, 6, 1, 1}, false, true, via);
        } else {
            view.table.DrawDataTable(*target, std::nullopt, false, true, via);
        }
    }
    if (own) {
        // The painter must end before the view is told to show the image. With a borrowed surface
        // the caller that owns it does both.
        own.reset();
        if (view.changed) {
            view.changed();
        }
    }
}

void RedrawSWRPlot(PlotView& view, PlotSurface& surface, PlotSurface* dataSurface, bool clearFirst,
                   bool printing, bool via, bool eraseCursor, bool withData, bool reprepare) {
    SWRGraph& g = swrGraph();
    if (reprepare) {
        PrepareSWRData(SweepResults(), curDesc().DescRecord.AltZ0);
    }
    if (!printing) {
        view.DrawingBusy = true;
        if (clearFirst) {
            surface.backColor = colour(1);
            surface.clear();
            // Clearing has wiped the old cursor too, so there must be no later attempt to remove
            // it.
            view.cursorDrawn = false;
        } else if (eraseCursor) {
            DrawSWRCursor(view, surface, false, false);
        }
    } else {
        surface.backColor = 16777215;
    }
    const double tw = surface.twipsPerPixelX();
    // 15 twips per pixel is a 96 dpi screen. A printer with 3 twips per dot gets a scale of 5, so
    // a 2-pixel line becomes 10 dots wide; a coarser device stays at 1, so that lines never get
    // thinner. The test of tw guards the division.
    g_penScale = printing && tw > 0 ? std::max(15.0 / tw, 1.0) : 1.0;
    const double minSize = printing ? 0.0 : view.windowFontSize;
    int32_t titleRow = 0;
    if (g.SWRDisplayType == swrtype::Smith) {
        view.PlotShape = 0;
        SetPlotTextSize(surface, plotOptions().PlotTextSizePct, minSize, 0, printing, CLng(g.t.sy));
        SmithChart chart;
        chart.Draw(surface, CursorRadiusPixels(QStringLiteral("S"), g.SWRCursorBaseRadius),
                   gridPenWidth(), tracePenWidth(), g.t.sx, g.t.x0c, g.t.y0c, g.first, g.last, via);
        // Stays 0 for the rectangular graph, which tells the title code below to use the fixed
        // page fraction.
        titleRow = SWRPlotY(-1);
    } else {
        view.PlotShape = 2;
        SetPlotTextSize(surface, plotOptions().PlotTextSizePct, minSize, 0, printing,
                        CLng(0.5 * g.t.sy));
        if (g.n >= 1) {
            DrawSWRAxes(surface, via);
            DrawSWRTrace(surface, via);
        }
    }
    if (printing) {
        surface.setFontSize(plotOptions().MaxPlotTextSize[1]);
        const double h = surface.scaleHeight();
        double y = h * view.printPlotFrac;
        // On a Smith page the title goes a tenth of the height below the chart, but no lower than
        // the plot's share of the page. With h 6000 and a share of 0.5, row 2200 gives 2800, while
        // row 2600 would give 3200 and is held at 3000.
        if (titleRow != 0) {
            y = std::min<double>(CLng(0.1 * h + titleRow), CLng(h * view.printPlotFrac));
        }
        const QString title = curDesc().DescRecord.Title.text().trimmed();
        const int32_t fore = surface.foreColor;
        surface.foreColor = 0;
        text(surface, title, (surface.scaleWidth() - surface.textWidth(title)) / 2, y, via);
        surface.foreColor = fore;
    }
    DrawProgramStamp(surface, CLng(g.t.x0c - g.t.rightGap / 2.0), printing, via);
    if (g.cursorShown) {
        DrawSWRCursor(view, surface, true, printing);
        // The full draw sets the fonts, widths and texts that the cursor's own short refresh
        // builds on. When printing, the cursor does no refresh at all, so the panel comes from
        // here alone.
        if (withData) {
            DrawSWRData(view, 0, dataSurface, printing, via);
        }
    }
    // The scale is shared by the whole file, so a print must not leave its wide pens behind.
    g_penScale = 1.0;
    if (!printing) {
        view.DrawingBusy = false;
    }
}

void RedrawSWRView(PlotView& view, bool reprepare) {
    if (view.plotImage.isNull()) {
        return;
    }
    {
        // The inner block ends both painters before the view is told of the change.
        PlotSurface s(&view.plotImage);
        LayoutSWRPlot(s, false, 1.0, view.windowFontSize);
        std::unique_ptr<PlotSurface> data;
        if (!view.dataImage.isNull()) {
            data = std::make_unique<PlotSurface>(&view.dataImage);
            data->backColor = kPanelBack;
            // Lets the cursor drawing, which passes no surface, find this open one. It is a
            // borrowed pointer and is cleared before the surface goes away.
            view.dataSurface = data.get();
        }
        RedrawSWRPlot(view, s, data.get(), true, false, false, false, true, reprepare);
        view.dataSurface = nullptr;
    }
    if (view.changed) {
        view.changed();
    }
}
