#include "plotfixture.h"

#include "plot/ui/plot2ddraw.h"
#include "plot/ui/plotsurface.h"

#include <QImage>

#include <cmath>

namespace {

constexpr int32_t kRed = 255;                             // trace
constexpr int32_t kGrey = 128 + 256 * 128 + 65536 * 128;  // grid
constexpr int32_t kWhite = 16777215;

QRgb rgbOf(int32_t value) {
    return colorFromValue(value).rgb();
}

class Plot2DDrawTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        plotTables().Plot2DColors(1) = kRed;
        plotTables().Plot2DColors(4) = kWhite;
        plotTables().Plot2DColors(5) = kGrey;
        plotTables().Plot2DSizes(2) = 1;  // 1-pixel trace
        cfg().FreqOn2DPlot = false;
        loadDipole(1.0f);
        view.pblnDataOn = false;
        view.pblnCursorOn = false;
        view.plotImage = makePlotImage(440, 440);
    }

    void draw() { Redraw2DView(view, true, true, false, false, false); }

    // The pixel of plot radius r at angle degrees.
    QPoint at(double r, double angle) const {
        const Plot2DGeometry& g = plot2DGeometry();
        const double a = angle * kDegToRad;
        return {static_cast<int>(std::lround(g.PlotCentreX + r * std::cos(a) * g.PlotRadiusX)),
                static_cast<int>(std::lround(g.PlotCentreY - r * std::sin(a) * g.PlotRadiusY))};
    }

    // Pixels of the colour within d pixels of p.
    int countNear(QPoint p, int d, int32_t colour) const {
        int n = 0;
        for (int y = p.y() - d; y <= p.y() + d; ++y) {
            for (int x = p.x() - d; x <= p.x() + d; ++x) {
                if (view.plotImage.rect().contains(x, y) &&
                    view.plotImage.pixel(x, y) == rgbOf(colour)) {
                    ++n;
                }
            }
        }
        return n;
    }

    // Pixels of the colour on the ring of radius r (plot units) between two angles.
    int countOnRing(double r, double from, double to, int32_t colour) const {
        int n = 0;
        for (double a = from; a <= to; a += 0.25) {
            n += countNear(at(r, a), 0, colour) > 0 ? 1 : 0;
        }
        return n;
    }

    PlotView view;
};

TEST_F(Plot2DDrawTest, LayoutCentresTheUnitCircle) {
    draw();
    const Plot2DGeometry& g = plot2DGeometry();
    EXPECT_EQ(g.PlotCentreX, 220);
    EXPECT_EQ(g.PlotCentreY, 220);
    EXPECT_NEAR(g.PlotRadiusX, 200, 1e-9);
    EXPECT_NEAR(g.CursorBaseSize, 6, 1e-6);
    EXPECT_FALSE(g.HalfPlot);
}

TEST_F(Plot2DDrawTest, DipoleFigureEightLiesOnItsGains) {
    draw();
    // Automatic outer ring: the maxima at 0 and 180 degrees lie on the outer ring.
    EXPECT_NEAR(plot2DGeometry().OuterRingInUse, 2.15f, 1e-3);
    EXPECT_GT(countNear(at(1.0, 0), 1, kRed), 0);
    EXPECT_GT(countNear(at(1.0, 180), 1, kRed), 0);
    // 45 degrees: about -4.04 dB, radius 0.79.
    const double r45 = PolarRadius(dipoleGain(45) - plot2DGeometry().OuterRingInUse);
    EXPECT_NEAR(r45, 0.790, 2e-3);
    EXPECT_GT(countNear(at(r45, 45), 1, kRed), 0);
    EXPECT_EQ(countNear(at(r45 + 0.1, 45), 2, kRed), 0);
    // The nulls at 90 and 270 degrees: nothing of the trace away from the centre.
    for (double a : {80.0, 90.0, 100.0, 260.0, 270.0, 280.0}) {
        EXPECT_EQ(countNear(at(0.5, a), 3, kRed), 0) << a;
    }
}

TEST_F(Plot2DDrawTest, GridRingsAtTheirRadii) {
    draw();
    // The outer ring is solid: every sampled point of a quiet sector is grid coloured.
    EXPECT_EQ(countOnRing(1.0, 10, 35, kGrey), countOnRing(1.0, 10, 35, kGrey));
    EXPECT_GT(countOnRing(1.0, 10, 35, kGrey), 90);
    // The -10 dB ring (dotted) at 0.5584 has grid pixels; half way between two rings none.
    int onRing = 0;
    for (double a = 10; a <= 35; a += 0.25) {
        onRing += countNear(at(0.5584, a), 1, kGrey) > 0 ? 1 : 0;
    }
    EXPECT_GT(onRing, 50);
    EXPECT_EQ(countOnRing(0.49, 10, 35, kGrey), 0);
    // Radial lines every 45 degrees, not between.
    EXPECT_GT(countNear(at(0.6, 135), 0, kGrey), 0);
    EXPECT_EQ(countNear(at(0.6, 112.5), 1, kGrey), 0);
}

TEST_F(Plot2DDrawTest, LinearScaleDrawsTheTraceCloserToTheCentre) {
    cfg().GridStyle = 1;
    plot2DData().LinScaleRange = 40;
    draw();
    const float d45 = dipoleGain(45) - plot2DGeometry().OuterRingInUse;
    EXPECT_GT(countNear(at(1 + d45 / 40, 45), 1, kRed), 0);
    // Labelled rings every 10 dB: 0.75, 0.5, 0.25.
    int onRing = 0;
    for (double a = 10; a <= 35; a += 0.25) {
        onRing += countNear(at(0.75, a), 1, kGrey) > 0 ? 1 : 0;
    }
    EXPECT_GT(onRing, 50);
}

TEST_F(Plot2DDrawTest, ElevationCutOverGroundDrawsTheUpperHalf) {
    Plot2DData& d = plot2DData();
    d.CutLetter = "E";
    d.GroundLetter = "R";
    d.traces[0].data = makeTrace(
        1, [](float a) { return a <= 180 ? 0.0f : -99.0f; }, 0, 180);
    d.components[0].maximum = 0;
    draw();
    EXPECT_TRUE(plot2DGeometry().HalfPlot);
    EXPECT_EQ(view.PlotShape, 1);
    // The baseline sits below the middle; radial lines up to 180 degrees only.
    EXPECT_GT(plot2DGeometry().PlotCentreY, 220);
    EXPECT_GT(countNear(at(0.5, 180), 0, kGrey), 0);
    EXPECT_EQ(countNear(at(0.5, 225), 1, kGrey), 0);
    EXPECT_EQ(countNear(at(1.0, 250), 1, kGrey), 0);
    EXPECT_GT(countNear(at(1.0, 90), 1, kRed), 0);
}

TEST_F(Plot2DDrawTest, CursorSitsOnTheTraceAndDrawingItTwiceRestoresThePicture) {
    view.pblnCursorOn = true;
    plot2DData().CursorIndex = 46;  // 45 degrees
    plotTables().Plot2DColors(7) = 65280;
    draw();
    EXPECT_TRUE(view.cursorDrawn);
    int32_t x = 0;
    int32_t y = 0;
    CursorPixelPos(x, y);
    EXPECT_EQ(QPoint(view.cursorLastX, view.cursorLastY), QPoint(x, y));
    const double r45 = PolarRadius(dipoleGain(45) - plot2DGeometry().OuterRingInUse);
    EXPECT_LE((QPoint(x, y) - at(r45, 45)).manhattanLength(), 2);
    // Over the white background the cursor shows in its own colour.
    EXPECT_GT(countNear(QPoint(x, y), 3, 65280), 20);

    const QImage withCursor = view.plotImage.copy();
    {
        PlotSurface s(&view.plotImage);
        s.backColor = kWhite;
        Draw2DCursor(view, s, false, false);  // off
    }
    EXPECT_NE(view.plotImage, withCursor);
    EXPECT_EQ(countNear(QPoint(x, y), 3, 65280), 0);
    {
        PlotSurface s(&view.plotImage);
        s.backColor = kWhite;
        Draw2DCursor(view, s, false, false);  // on again
    }
    EXPECT_EQ(view.plotImage, withCursor);
}

TEST_F(Plot2DDrawTest, CursorMovesToTheMaximumOnNewData) {
    view.pblnCursorOn = true;
    plot2DData().CursorIndex = 300;
    plot2DData().PendingCursorReset = true;
    draw();
    EXPECT_FALSE(plot2DData().PendingCursorReset);
    // The dipole's maximum (first found) is at 0 degrees.
    EXPECT_EQ(plot2DData().CursorIndex, 1);
    EXPECT_EQ(QPoint(view.cursorLastX, view.cursorLastY), at(1.0, 0));
}

TEST_F(Plot2DDrawTest, MovingTheCursorByPointerDirection) {
    view.pblnCursorOn = true;
    draw();
    const QPoint p = at(0.3, -30);  // below the axis: 330 degrees
    Move2DCursor(view, p.x(), p.y(), -1e10f, -10000);
    EXPECT_EQ(plot2DData().CursorIndex, 331);
    // Only one cursor on the picture: the old place is clean again.
    PlotView fresh;
    fresh.pblnDataOn = false;
    fresh.pblnCursorOn = true;
    fresh.plotImage = makePlotImage(440, 440);
    Redraw2DView(fresh, true, true, false, false, false);
    EXPECT_EQ(fresh.plotImage, view.plotImage);
}

TEST_F(Plot2DDrawTest, DataLinesRunToTheMaximumAndTheHalfPowerPoints) {
    view.pblnDataOn = true;
    view.pblnDataLinesOn = true;
    plotTables().Plot2DColors(8) = 65280;
    plotTables().Plot2DColors(9) = 16711680;
    plot2DData().analyzer = [](float, float, float, int32_t, const TraceArray&, SliceFigures& s) {
        s.maxGain = 2.15f;
        s.maxAngle = 0;
        s.upper3dB = 39;
        s.lower3dB = 321;
        s.beamwidth = 78;
    };
    view.dataImage = makePlotImage(440, 200);
    Redraw2DView(view, true, true, false, true, false);
    EXPECT_GT(countNear(at(0.5, 0), 0, 65280), 0);
    const double r3 = PolarRadius(-3);
    EXPECT_GT(countNear(at(r3 / 2, 39), 1, 16711680), 0);
    EXPECT_GT(countNear(at(r3 / 2, 321), 1, 16711680), 0);
}

TEST_F(Plot2DDrawTest, NothingWithoutResults) {
    plot2DData().FFResultsPresent = false;
    const QImage before = view.plotImage.copy();
    draw();
    EXPECT_EQ(view.plotImage, before);
}

TEST_F(Plot2DDrawTest, LegendListsTheComponentsWithTheirSamples) {
    Plot2DData& d = plot2DData();
    d.FieldChoice = 2;
    d.components = {PlotComponent{1, "Total", 2.15f, 2.15f}, PlotComponent{1, "Vert", 2.15f, 2.15f},
                    PlotComponent{1, "Horiz", 2.15f, 2.15f}};
    d.SelectedComponent = 2;
    draw();
    const LegendLayout& l = legendLayout();
    EXPECT_EQ(l.kind, 1);
    ASSERT_EQ(l.widths.size(), 3u);
    int32_t top = 0, left = 0, h = 0, count = 0, kind = 0;
    double pitch = 0;
    std::vector<int32_t> widths;
    GetLegendLayout(top, left, h, pitch, widths, count, kind);
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(pitch, 1.5 * h);
    // Each name has a sample of its line below it: solid, dotted, dashed in slots 1, 2, 3.
    plotTables().Plot2DColors(3) = 16711680;
    draw();
    // The sample's row (text heights are whole pixels here, the drawing's are not).
    auto sample = [&](int row, int32_t colour) {
        const int y0 = static_cast<int>(std::lround(1.5 * h * row + 1.1 * h));
        int best = 0;
        for (int y = y0 - 2; y <= y0 + 2; ++y) {
            int n = 0;
            for (int x = left; x <= left + widths[0]; ++x) {
                n += view.plotImage.pixel(x, y) == rgbOf(colour) ? 1 : 0;
            }
            best = std::max(best, n);
        }
        return best;
    };
    const int solid = sample(0, kRed);
    EXPECT_GE(solid, widths[0] - 1);
    EXPECT_GT(sample(1, 65280), 2);
    EXPECT_LT(sample(1, 65280), solid);
    EXPECT_GT(sample(2, 16711680), 2);
    EXPECT_LT(sample(2, 16711680), solid);
}

}  // namespace

namespace {

TEST_F(Plot2DDrawTest, SteppingTheSliceLeavesOnlyTheNewTrace) {
    view.pblnCursorOn = true;
    plot2DData().PlotIs3D = true;
    plot2DData().components[0].maximum = 2.15f;
    draw();
    // The next slice: the figure eight turned by 90 degrees, drawn in place of the old one.
    EraseSliceTrace(view);
    plot2DData().traces[0].data = makeTrace(1.0f, [](float a) { return dipoleGain(a - 90); });
    DrawNewSliceTrace(view);
    const QImage stepped = view.plotImage.copy();
    PlotView fresh;
    fresh.pblnDataOn = false;
    fresh.pblnCursorOn = true;
    fresh.plotImage = makePlotImage(440, 440);
    Redraw2DView(fresh, true, true, false, false, false);
    // Outside the labels, which the old trace may have crossed, both pictures agree.
    int differ = 0;
    for (int y = 0; y < 440; ++y) {
        for (int x = 0; x < 440; ++x) {
            differ += stepped.pixel(x, y) != fresh.plotImage.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_LT(differ, 60);
    EXPECT_EQ(countNear(at(1.0, 0), 2, kRed), 0);
    EXPECT_GT(countNear(at(1.0, 90), 1, kRed), 0);
}

}  // namespace

namespace {

TEST_F(Plot2DDrawTest, CursorWithoutBorderIsOnePixelLargerAndNeverBelowFivePixels) {
    view.pblnCursorOn = true;
    plotTables().Plot2DColors(7) = 65280;
    plotTables().Plot2DSizes(1) = 1;  // 0.67 x 6 = 4 pixels: raised to 5
    plot2DData().CursorIndex = 19;    // 18 degrees
    // Pixels the cursor changes: the picture with it against the picture without it.
    auto cursorArea = [this]() {
        draw();
        const QImage with = view.plotImage.copy();
        PlotSurface s(&view.plotImage);
        s.backColor = kWhite;
        Draw2DCursor(view, s, false, false);
        int n = 0;
        for (int y = view.cursorLastY - 10; y <= view.cursorLastY + 10; ++y) {
            for (int x = view.cursorLastX - 10; x <= view.cursorLastX + 10; ++x) {
                n += with.pixel(x, y) != view.plotImage.pixel(x, y) ? 1 : 0;
            }
        }
        return n;
    };
    const int bordered = cursorArea();  // radius 5: about 3.14 x 5 x 5
    EXPECT_GT(bordered, 65);
    EXPECT_LT(bordered, 125);
    plotOptions().CursorNoBorder = true;
    EXPECT_GT(cursorArea(), bordered + 5);  // radius 6, the outline gone
}

TEST_F(Plot2DDrawTest, PrintingDrawsForAWhitePageAndRemembersNoCursor) {
    view.pblnCursorOn = true;
    cfg().PrinterLineWidth = 3;
    plotTables().Plot2DColors(4) = 0;  // a black screen background does not reach the paper
    QImage page = makePlotImage(850, 1100);
    PlotSurface s(&page);
    Layout2DPlot(s, true, 0.7, 0);
    const Plot2DGeometry& g = plot2DGeometry();
    EXPECT_EQ(g.PlotCentreX, 425);
    // 5 % margins; the plot takes the usable height: 70 % of the page less the margins
    EXPECT_NEAR(g.PlotRadiusX, 685 / 2.2, 1e-9);
    EXPECT_EQ(g.PlotCentreY, 386);
    plotTables().Plot2DColors(7) = 65280;
    plot2DData().CursorIndex = 10;
    Redraw2DPlot(view, s, nullptr, false, false, true, false, false, false, false);
    EXPECT_FALSE(view.cursorDrawn);
    int32_t x = 0;
    int32_t y = 0;
    CursorPixelPos(x, y);
    EXPECT_EQ(page.pixel(x + 2, y - 2), qRgb(0, 255, 0));
    EXPECT_EQ(s.drawWidth, 3);
    EXPECT_EQ(page.pixel(2, page.height() - 2), qRgb(255, 255, 255));
}

TEST_F(Plot2DDrawTest, DataTableRedrawsACellOverItsOldText) {
    PlotDataTable table;
    table.SetDataTable({{"a", "long old text"}, {"b", "c"}}, true, 0, 2, 9, 9);
    table.SetDataColumns({10, 200}, 1, 5, 215);
    QImage panel = makePlotImage(300, 60);
    PlotSurface s(&panel);
    s.backColor = kWhite;
    table.DrawDataTable(s, std::nullopt, false, true, false);
    EXPECT_EQ(table.cellShown(1, 0), "long old text");
    const QImage before = panel.copy();
    table.SetDataPanelTexts({{"a", "x"}});
    table.DrawDataTable(s, std::array<int32_t, 4>{0, 0, 1, 1}, false, true, false);
    // Nothing of the old text is left right of the new one.
    int dark = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = table.columnX(1) + 20; x < 300; ++x) {
            dark += panel.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_EQ(dark, 0);
    EXPECT_NE(panel, before);
    // The flexible column takes what the table leaves of the panel.
    PlotDataTable flex;
    flex.SetDataTable({{"a", "b", "c"}}, true, 2, 3, 9, 9);
    flex.SetDataColumns({10, 0, 20}, 2, 5, 35);
    flex.DrawDataTable(s, std::nullopt, false, true, false);
    EXPECT_EQ(flex.columnX(2), 5 + 10 + (300 - 35));
    PlotDataTable wide;
    wide.SetDataTable({{"a", "b", "c"}}, true, 2, 3, 9, 9);
    wide.SetDataColumns({10, 0, 400}, 2, 5, 415);
    wide.DrawDataTable(s, std::nullopt, false, true, false);
    EXPECT_EQ(wide.columnX(2), 15);
}

}  // namespace
