/*
 * Checks the layout, angle and lookup functions behind the plots against numbers worked out by
 * hand. Where a drawing target is needed, a FakeTarget supplies a fixed size and font metrics, so
 * pixel positions can be computed exactly without a window. Several tests run a table of cases
 * through one function. Others depend on shared state: the plot tables and the decimal delimiter,
 * which PlotTest sets afresh before each test, and the view angles, which the projection test sets
 * itself before it projects anything.
 */
#include "plotfixture.h"

#include "plot/plotchoices.h"

namespace {

// One call of LayoutPlotArea and its expected result. w and h are the target's pixels, halfH is
// half the world window's height, and heightFrac is the share of the page height used when
// printing; the screen cases pass 0.
struct AreaCase {
    const char* kind;
    double w, h;
    double halfH;
    bool printing;
    double heightFrac;
    bool freqOn;
    double scaleX, scaleY;
    int centreX, centreY;
};

// The world window is 2.2 units wide throughout. A full plot takes the smaller of the two scales
// for both axes so that circles stay round: 800 x 600 gives 600 / 2.2, as 800 / 2.2 would overflow
// the height. The half-circle cases expect separate scales for x and y.
TEST_F(PlotTest, PlotAreaFitsTheWorldWindow) {
    const AreaCase cases[] = {
        // wide screen: the height limits, plot centred on the target
        {"2", 800, 600, 1.1, false, 0.0, true, 600 / 2.2, 600 / 2.2, 400, 300},
        // tall screen: the width limits, plot centred in the usable height
        {"2", 400, 800, 1.1, false, 0.0, true, 400 / 2.2, 400 / 2.2, 200, 400},
        // half circle on screen: half a world unit below the middle, 0.95 of it with frequency
        {"2H", 800, 600, 0.625, false, 0.0, true, 800 / 2.2, 455 / 1.25, 400, 473},
        {"2H", 800, 600, 0.6, false, 0.0, false, 800 / 2.2, 436 / 1.2, 400, 482},
        // printed: 5 % margins, heightFrac of the page, centre in the plot area
        {"2", 1000, 1400, 1.1, true, 0.7, true, 880 / 2.2, 880 / 2.2, 500, 490},
        // printed half circle: the baseline at the bottom of the plot area
        {"2H", 1000, 1400, 0.6, true, 0.7, true, 900 / 2.2, 491 / 1.2, 500, 541},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        FakeTarget t(c.w, c.h);
        const PlotAreaLayout l = LayoutPlotArea(t, QString::fromLatin1(c.kind), 1.1, c.halfH, 9.0,
                                                c.printing, c.heightFrac, 0, 0, 1.0, c.freqOn);
        EXPECT_NEAR(l.scaleX, c.scaleX, 1e-6);
        EXPECT_NEAR(l.scaleY, c.scaleY, 1e-6);
        EXPECT_EQ(l.centreX, c.centreX);
        EXPECT_EQ(l.centreY, c.centreY);
        EXPECT_EQ(l.swrRightGap, 0);
        // textH is in world units, hence the division of the pixel height by the vertical scale.
        EXPECT_NEAR(l.textH, t.textHeight("X") / l.scaleY, 1e-9);
    }
}

TEST_F(PlotTest, SwrAreaLeavesItsGaps) {
    FakeTarget screen(1000, 500);
    PlotAreaLayout l = LayoutPlotArea(screen, "S", 1, 1, 9.0, false, 0, 0, 0, 0, true);
    // The gap on the right is 5 % of the 1000 pixels.
    EXPECT_EQ(l.swrRightGap, 50);
    // The left gap holds five characters, measured with the font the layout left on the target.
    EXPECT_EQ(l.left, std::lround(screen.textWidth("XSWRX")));
    FakeTarget page(1000, 500);
    l = LayoutPlotArea(page, "S", 1, 1, 0.0, true, 1.0, 0, 0, 0, true);
    EXPECT_EQ(l.swrRightGap, 0);
    // On paper the 5 % margin, 50 pixels, is added to the room for the text.
    EXPECT_EQ(l.left, std::lround(page.textWidth("XSWRX") + 50));
    // right edge 10 % of the page from the right
    EXPECT_NEAR(l.left + l.scaleX * 2, 900, 1e-6);
}

TEST_F(PlotTest, PrintedAntennaViewShowsTheZoomedPart) {
    FakeTarget a(1000, 1000);
    const PlotAreaLayout plain = LayoutPlotArea(a, "V", 1, 1, 0, true, 1, 1, 1, 0, true, 1.1);
    FakeTarget b(1000, 1000);
    const PlotAreaLayout zoomed = LayoutPlotArea(b, "V", 1, 1, 0, true, 1, 1, 1, 0, true, 2.0);
    // plain.scaleX * plain.usableWorldW is the usable width in pixels. The zoomed view must spread
    // a single world unit over that same width.
    EXPECT_NEAR(zoomed.scaleX, plain.scaleX * plain.usableWorldW / 1.0, 1e-6);
}

// The size is a percentage of sizePx, turned into points at 0.75 point per pixel. A maxSize of 0
// leaves the cap of 18.75 in force, while a larger maxSize lifts it: the last case expects
// 19.6875. A sizePx of 0 takes the target's smaller side, here 300.
TEST_F(PlotTest, PlotTextSizeFollowsThePlotAndStaysWithinItsLimits) {
    struct Case {
        double pct, minSize, maxSize;
        int sizePx;
        double expected;
    } cases[] = {
        {8.75, 0, 0, 400, 18.75},   // 35 pixels = 26.25 points, capped
        {8.75, 0, 0, 200, 13.125},  // 17.5 pixels
        {8.75, 9, 0, 100, 9},       // never below the window's font
        {8.75, 0, 10, 400, 10},    {8.75, 0, 30, 0, 8.75 * 0.01 * 300 * 0.75},  // the smaller side
    };
    for (const Case& c : cases) {
        FakeTarget t(400, 300);
        SetPlotTextSize(t, c.pct, c.minSize, c.maxSize, false, c.sizePx);
        EXPECT_NEAR(t.fontSize(), c.expected, 1e-9) << c.sizePx;
    }
}

TEST_F(PlotTest, BarValuesMapToPatternPoints) {
    // Indices count from 1 in steps of 5 degrees: 19 is 90 degrees, 37 is 180 and 73 is 360.
    BarGeometry bear{true, 19, 37, 73, 73, "A"};
    BarGeometry plain{false, 19, 37, 73, 73, "A"};
    // Bearing and azimuth run in opposite directions, 90 degrees apart: bearing 0 is azimuth 90.
    // Bearing 95 would be azimuth -5, which wraps to 355, index 72.
    EXPECT_EQ(AzIndexToBearingIndex(1, bear), 19);
    EXPECT_EQ(AzIndexToBearingIndex(20, bear), 72);
    EXPECT_EQ(AzIndexToHBarValue(73, bear), 19);
    EXPECT_EQ(AzIndexToHBarValue(19, bear), 1);
    // Without bearings only the end point changes: 360 degrees folds onto index 1.
    EXPECT_EQ(AzIndexToBearingIndex(73, plain), 1);
    EXPECT_EQ(AzIndexToHBarValue(73, plain), 1);
    EXPECT_EQ(AzIndexToBearingIndex(40, plain), 40);
    // round trip with bearings over the whole cut but the 360-degree point
    for (int v = 1; v <= 72; ++v) {
        EXPECT_EQ(AzIndexToHBarValue(AzIndexToBearingIndex(v, bear), bear), v) << v;
    }
    BarGeometry elev{false, 19, 37, 73, 73, "E"};
    // Bar values below 1 stand for negative angles. -1 is -10 degrees, the same direction as 350
    // degrees, so adding the 72 steps of a full turn gives index 71.
    EXPECT_EQ(WrapAngleIndex(-1, elev), 71);
    EXPECT_EQ(WrapAngleIndex(5, elev), 5);
    EXPECT_EQ(AngleIndexToVBarValue(71, elev), -1);
    EXPECT_EQ(AngleIndexToVBarValue(37, elev), 37);
    // The text is (value - 1) * step: 144 * 2.5 = 360.
    EXPECT_EQ(BarValueToAngleText(145, 2.5f), "360");
    EXPECT_EQ(BarValueToAngleText(2, 2.5f), "2.5");
    setDecimalDelim(QLatin1Char(','));
    EXPECT_EQ(BarValueToAngleText(2, 2.5f), "2,5");
}

TEST_F(PlotTest, ViewProjectionAndDrag) {
    viewAngles().ViewElevation = static_cast<float>(30 * kDegToRad);
    viewAngles().ViewAzimuth = static_cast<float>(30 * kDegToRad);
    // The projection works from stored sines and cosines, so they must be refreshed after the
    // angles change.
    UpdateViewTrig();
    Point2 q;
    ProjectPoint3D({1, 0, 0}, q, true, {}, 5);
    // x becomes cos 30 = 0.866 across and sin 30 * sin 30 = 0.25 up. With the flag true the factor
    // 5 has no effect.
    EXPECT_NEAR(q.x, 0.866, 1e-3);
    EXPECT_NEAR(q.y, 0.25, 1e-3);
    ProjectPoint3D({0, 0, 1}, q, true, {}, 5);
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 0.866, 1e-3);
    // With the flag false the offset is added first and the sum is then scaled: 2 * (0 + 1) *
    // 0.866.
    ProjectPoint3D({0, 0, 1}, q, false, {1, 0, 0}, 2);
    EXPECT_NEAR(q.x, 2 * 0.866, 1e-3);

    std::array<int32_t, 2> start{};
    std::array<float, 2> angles{};
    RecordDragStart(100, 100, start, angles);
    // The full height of 720 pixels stands for 720 degrees, so 180 pixels down add 180 degrees to
    // the elevation.
    RotateViewByDrag(angles, start, {100, 100 + 720 / 4}, 720);
    EXPECT_NEAR(viewAngles().ViewElevation, (30 + 180) * kDegToRad, 1e-5);
    // Each call starts from the angles saved by RecordDragStart, not from the last result. Moving
    // 90 pixels right takes 90 degrees off the azimuth.
    RotateViewByDrag(angles, start, {100 + 720 / 8, 100}, 720);
    EXPECT_NEAR(viewAngles().ViewAzimuth, (30 - 90) * kDegToRad, 1e-5);
}

TEST_F(PlotTest, AxisStrokesSitAtTheLetterDistance) {
    std::array<AxisStroke, 11> s;
    BuildAxisStrokes(2.8f, 3, 0.1f, s, {5, 10});
    EXPECT_FLOAT_EQ(s[0][1].x, 9);
    EXPECT_FLOAT_EQ(s[2][1].z, 9);
    // c is the centre of an axis letter, 0.3 beyond the axis end at 9, and h is half the letter's
    // size, so its strokes run from c - h.
    const float c = 3 * 0.1f + 9;
    const float h = 0.14f;
    EXPECT_FLOAT_EQ(s[3][0].x, c - h);
    EXPECT_FLOAT_EQ(s[3][1].y, h);
    EXPECT_FLOAT_EQ(s[10][1].z, c - h);
    EXPECT_FLOAT_EQ(s[10][1].x, -h);
}

TEST_F(PlotTest, ProgramStampEndsOneLetterBeforeTheRightEdge) {
    // xOffset = half the width: the stamp's right end (text plus "W") meets the right edge.
    EXPECT_DOUBLE_EQ(ProgramStampX(800, 400, 120), 680);
}

TEST_F(PlotTest, SizeChoicesBecomePixelsAndNames) {
    EXPECT_EQ(LineWidthPixels(1, false), 1);
    EXPECT_EQ(LineWidthPixels(2, false), 3);
    EXPECT_EQ(LineWidthPixels(3, false), 5);
    EXPECT_EQ(LineWidthPixels(1, true), 0);
    EXPECT_EQ(LineWidthPixels(3, true), 4);
    EXPECT_EQ(LineStyleCode(0, false), 0);
    EXPECT_EQ(LineStyleCode(1, false), 2);
    EXPECT_EQ(LineStyleCode(2, false), 1);
    EXPECT_EQ(LineStyleCode(1, true), 3);
    // A choice outside the list falls back to code 0.
    EXPECT_EQ(LineStyleCode(7, true), 0);
    EXPECT_EQ(PlotSizeName("2", 1), "cursor size");
    EXPECT_EQ(PlotSizeName("3", 3), "slice line width");
    EXPECT_EQ(PlotSizeName("S", 3), "grid line width");
    EXPECT_EQ(PlotSizeName("V", 5), "uncon. ends line width");
    EXPECT_EQ(PlotSizeName("2", 5), "");
    EXPECT_EQ(PlotSizeName("X", 1), "");
    EXPECT_EQ(PlotSizeCaptions("2", 1).at(0), "&Small");
    EXPECT_EQ(PlotSizeCaptions("V", 2).at(2), "&Large");
    EXPECT_EQ(PlotSizeCaptions("2", 2).at(0), "&Narrow");
    // This changes the shared plot tables; the next test's SetUp restores the defaults.
    plotTables().Plot2DSizes(1) = 3;
    EXPECT_EQ(CursorRadiusPixels("2", 10), 15);
    plotTables().Plot2DSizes(1) = 1;
    EXPECT_EQ(CursorRadiusPixels("2", 10), 7);
    EXPECT_EQ(CursorRadiusPixels("V", 10), 0);
}

}  // namespace

namespace {

TEST_F(PlotTest, SliceCurvesScaleBelowTheReference) {
    // The linear scale falls evenly to zero at the lower limit: 1 - 20 / 40 = 0.5. Values below
    // the limit stay at 0 rather than turning negative.
    EXPECT_FLOAT_EQ(SliceRadiusFactor(-20, -40, true), 0.5f);
    EXPECT_FLOAT_EQ(SliceRadiusFactor(-40, -40, true), 0.0f);
    EXPECT_FLOAT_EQ(SliceRadiusFactor(-45, -40, true), 0.0f);
    // The other scale is not linear: 2 dB down gives 0.89, where the linear one would give 0.95.
    EXPECT_NEAR(SliceRadiusFactor(-2, -40, false), 0.89f, 1e-6);
    SliceCurveContext gw;
    gw.plotAngle = 2;
    gw.groundWaveDist = 10000;
    // The angle follows from the height and the distance: atan(2 / 10000) is about 0.0115 degrees.
    EXPECT_NEAR(SliceFixedAngle(1, gw), 0.0115, 1e-4);
    SliceCurveContext c3;
    c3.is3D = true;
    c3.step = 5;
    c3.max3D = 10;
    EXPECT_FLOAT_EQ(SliceFixedAngle(7, c3), 30);

    // An azimuth slice at elevation 30 of a 3D pattern: the point at azimuth 90, 2 dB down.
    VArray<float, 2> t;
    t.ReDim(0, 2, 0, 1);
    // Row 0 holds the number of points; the points themselves start at row 1.
    t(0, 0) = 2;
    t(1, 0) = 0;
    t(1, 1) = 10;
    t(2, 0) = 90;
    t(2, 1) = 8;
    std::vector<Point3> pts;
    BuildSliceCurve3D(t, pts, 7, "A", 100, -40, 1, c3);
    ASSERT_EQ(pts.size(), 2u);
    const double ce = std::cos(30 * kDegToRad);
    // The size of 100 puts the reference circle at 90. This point equals max3D, so it keeps the
    // full radius, and elevation 30 splits it into 90 * cos 30 along x and 90 * sin 30 along z.
    EXPECT_NEAR(pts[0].x, 90 * ce, 1e-3);
    EXPECT_NEAR(pts[0].z, 90 * 0.5, 1e-3);
    EXPECT_NEAR(pts[1].x, 0, 1e-3);
    EXPECT_NEAR(pts[1].y, 90 * 0.89 * ce, 1e-2);
    // A value above the reference is held on the reference circle.
    t(2, 1) = 12;
    BuildSliceCurve3D(t, pts, 7, "E", 100, -40, 1, c3);
    EXPECT_NEAR(std::hypot(pts[1].x, pts[1].y, pts[1].z), 90, 1e-3);
}

}  // namespace

namespace {

// In an elevation cut the horizontal bar picks the slice and the vertical one moves the cursor; in
// an azimuth cut the roles swap. The vertical bar's minimum is the highest angle, so vMin is
// larger than vMax. In free space it runs on below the horizon: -17 is (-17 - 1) * 5 = -90
// degrees. Over ground it stops at 1, the horizon.
TEST_F(PlotTest, CursorAndSliceBarsFollowTheCut) {
    struct Case {
        const char* letter;
        bool bear;
        bool freeSpace;
        int vMin, vMax;
        const char* hCaption;
        const char* vCaption;
        const char* vMinText;
        const char* vMaxText;
    } cases[] = {
        {"E", false, true, 37, -35, "Slice Azimuth", "Cursor Elev", "180", "-180"},
        {"E", true, false, 37, 1, "Slice Bearing", "Cursor Elev", "180", "0"},
        {"A", true, true, 19, -17, "Cursor Bearing", "Slice Elev", "90", "-90"},
        {"A", false, false, 19, 1, "Cursor Azimuth", "Slice Elev", "90", "0"},
    };
    for (const Case& c : cases) {
        const BarGeometry g{c.bear, 19, 37, 73, 73, c.letter};
        const CursorSliceBarSetup s = CursorSliceBarsFor(g, c.freeSpace, 5);
        EXPECT_EQ(s.hMin, 1);
        EXPECT_EQ(s.hMax, 73);
        EXPECT_EQ(s.hMaxText, "360");
        EXPECT_EQ(s.vMin, c.vMin) << c.letter;
        EXPECT_EQ(s.vMax, c.vMax) << c.letter;
        EXPECT_EQ(s.hCaption, c.hCaption);
        EXPECT_EQ(s.vCaption, c.vCaption);
        EXPECT_EQ(s.vMinText, c.vMinText);
        EXPECT_EQ(s.vMaxText, c.vMaxText);
    }
}

}  // namespace
