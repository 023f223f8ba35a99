/*
 * Checks the numeric side of the 2D polar plot: decibels to radius, rings and their labels, the
 * automatic outer ring, angles to trace points, and line styles. The tests write their inputs into
 * shared state reached through accessors such as cfg() and plot2DData(), then call the plotting
 * functions, which take much of their input from there. Ring labels need an order: set the outer
 * ring value, let UpdateAutoOuterRing settle it, then build the rings and texts. Trace points
 * count from 1, as row 0 of a trace holds its maxima.
 */
#include "plotfixture.h"

namespace {

TEST_F(PlotTest, LogarithmicScaleShrinksBy089PerTwoDb) {
    // The expected radii follow 0.89^(-dB/2), with dB relative to the outer ring: -3 gives
    // 0.89^1.5 = 0.8396. A level above the ring is not clamped, so +2 gives 1/0.89 = 1.1236.
    const struct {
        float db;
        float r;
    } cases[] = {{0, 1.0f},      {-3, 0.8396f},  {-10, 0.5584f}, {-20, 0.3118f},
                 {-30, 0.1741f}, {-60, 0.0303f}, {2, 1.1236f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(PolarRadius(c.db), c.r, 5e-4) << c.db;
    }
    float x = 0;
    float y = 0;
    PolarPoint(-10, 90, x, y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0.5584, 5e-4);
}

TEST_F(PlotTest, LinearScalePutsTheRangeAtTheCentre) {
    cfg().GridStyle = 1;
    plot2DData().LinScaleRange = 40;
    // The radius is (range + dB) / range: (40 - 20) / 40 = 0.5 and (40 + 4) / 40 = 1.1. Levels
    // below the range stop at 0, so -55 cannot come out on the opposite side of the centre.
    EXPECT_FLOAT_EQ(PolarRadius(-20), 0.5f);
    EXPECT_FLOAT_EQ(PolarRadius(-40), 0.0f);
    EXPECT_FLOAT_EQ(PolarRadius(-55), 0.0f);
    EXPECT_FLOAT_EQ(PolarRadius(4), 1.1f);
    // A range of 0 would divide by zero: everything at the centre.
    plot2DData().LinScaleRange = 0;
    EXPECT_FLOAT_EQ(PolarRadius(-1), 0.0f);
}

TEST_F(PlotTest, GridRingsOfBothScales) {
    PolarRings log = BuildPolarRings();
    ASSERT_EQ(log.labelDb.size(), 8u);
    EXPECT_EQ(log.tickDb.size(), 28u);
    EXPECT_EQ(log.tickDb[21], -22);
    EXPECT_EQ(log.tickDb[27], -40);
    // An index, not a count: of the eight rings, 0 to 5 may carry text and the inner two stay
    // bare.
    EXPECT_EQ(log.lastLabelled, 5);
    EXPECT_NEAR(log.labelR[4], 0.3118, 5e-4);

    cfg().GridStyle = 1;
    plot2DData().LinScaleRange = 40;
    PolarRings lin = BuildPolarRings();
    ASSERT_EQ(lin.labelDb.size(), 5u);  // every 10 dB, the last at the centre
    EXPECT_FLOAT_EQ(lin.labelDb[4], -40);
    EXPECT_FLOAT_EQ(lin.labelR[4], 0);
    EXPECT_EQ(lin.tickDb.size(), 41u);  // every 1 dB
    EXPECT_EQ(lin.lastLabelled, 4);
}

TEST_F(PlotTest, RingLabelTexts) {
    // Expected texts sit 0, 5, 10, 15, 20 and 30 dB below the outer ring, and the first one alone
    // carries the unit. The reference level is subtracted: ring 10 with reference 3 starts at +7,
    // and the unit becomes plain dB.
    struct Case {
        float outerRing;  // 1304 automatic
        float refLevel;
        int32_t sourceKind;
        std::vector<QString> labels;
    } cases[] = {
        {1304, 0, 0, {"0 dB", "-5", "-10", "-15", "-20", "-30"}},
        {10, 0, 0, {"+10 dBi", "+5", "0", "-5", "-10", "-20"}},
        {10, 3, 0, {"+7 dB", "+2", "-3", "-8", "-13", "-23"}},
        {10, 0, 1, {"+10 dBsw", "+5", "0", "-5", "-10", "-20"}},
        {2.5f, 0, 0, {"+2.5 dBi", "-2.5", "-7.5", "-12.5", "-17.5", "-27.5"}},
    };
    loadDipole();
    for (const Case& c : cases) {
        plot2DData().OuterRingValue = c.outerRing;
        plot2DData().RefLevel = c.refLevel;
        plot2DData().SourceKind = c.sourceKind;
        bool changed = false;
        UpdateAutoOuterRing(changed);
        // Text this small leaves room for all six labels, so none is skipped here.
        plot2DGeometry().PlotTextHeight = 0.02f;
        std::vector<QString> texts;
        for (const RingLabel& l : RingLabels(BuildPolarRings(), CurrentGainUnitText())) {
            texts.push_back(l.text);
        }
        EXPECT_EQ(texts, c.labels) << c.outerRing << " " << c.refLevel;
    }
}

TEST_F(PlotTest, RingLabelsMakeRoomAndUseTheLocalSeparator) {
    loadDipole();
    plot2DData().OuterRingValue = 2.5f;
    bool changed = false;
    UpdateAutoOuterRing(changed);
    // Text as high as 0.2 plot units: labels too close to the last one are skipped, and none
    // inside radius 0.15.
    plot2DGeometry().PlotTextHeight = 0.2f;
    const std::vector<RingLabel> labels = RingLabels(BuildPolarRings(), "dBi");
    std::vector<float> radii;
    for (const RingLabel& l : labels) {
        radii.push_back(l.radius);
    }
    ASSERT_GE(radii.size(), 2u);
    for (size_t i = 1; i < radii.size(); ++i) {
        // The required gap is 0.8 of the text height. The rings at -10 and -15 dB have radii 0.558
        // and 0.417, only 0.141 apart, so they cannot both keep a label.
        EXPECT_GE(radii[i - 1] - radii[i], 0.16f - 1e-6f);
        EXPECT_GE(radii[i], 0.15f);
    }
    EXPECT_LT(radii.size(), 6u);
    setDecimalDelim(QLatin1Char(','));
    EXPECT_EQ(FormatRingLabel(2.5f), "+2,5");
    EXPECT_EQ(FormatRingLabel(10.0f), "+10");
    EXPECT_EQ(FormatRingLabel(0.0f), "0");
    EXPECT_EQ(FormatRingLabel(-7.25f), "-7,25");
}

TEST_F(PlotTest, AutomaticOuterRingFollowsTheHighestMaximum) {
    loadDipole();
    Plot2DData& d = plot2DData();
    d.components[0].maximum = 7.5f;  // the 3D maximum of a sliced pattern
    EXPECT_FLOAT_EQ(AutoOuterRingValue(), 7.5f);
    d.OuterRingValue = 3;
    // A fixed value wins even when it lies below the maximum of 7.5.
    EXPECT_FLOAT_EQ(AutoOuterRingValue(), 3);
    d.OuterRingValue = kAutoOuterRing;
    // Recalled traces: the largest row-0 maximum among the traces with the field.
    PlotTrace high;
    high.data = makeTrace(5, [](float) { return 12.0f; });
    // Without the field this trace must not count, or its 12 would beat the 9 of the next one.
    high.hasField = false;
    PlotTrace mid;
    mid.data = makeTrace(5, [](float) { return 9.0f; });
    d.traces.push_back(high);
    d.traces.push_back(mid);
    d.MultTraceColumn = 1;
    EXPECT_FLOAT_EQ(AutoOuterRingValue(), 9.0f);
    bool changed = false;
    UpdateAutoOuterRing(changed);
    EXPECT_TRUE(changed);
    // The flag goes in still true, so this also proves that the call writes false when the ring
    // has not moved.
    UpdateAutoOuterRing(changed);
    EXPECT_FALSE(changed);
    d.components.clear();
    d.traces.clear();
    EXPECT_FLOAT_EQ(AutoOuterRingValue(), -99.99f);
}

TEST_F(PlotTest, AnglesMapToTracePoints) {
    const TraceArray full = makeTrace(5, [](float a) { return a / 10.0f; });
    const TraceArray part = makeTrace(
        5, [](float a) { return a; }, 0, 90);
    // The index is angle / step + 1 after folding into the span: -30 becomes 330, and 330 / 5 + 1
    // = 67. An angle of 360 keeps its own last point, 73, and is not folded to point 1. Outside
    // the span the nearer end is returned with inSpan false.
    const struct {
        const TraceArray* trace;
        float angle;
        int index;
        bool inSpan;
    } cases[] = {
        {&full, 0, 1, true},     {&full, 360, 73, true},
        {&full, -30, 67, true},  {&full, 7.5f, 2, true},  // 2.5 rounds half to even
        {&full, 12.5f, 4, true},                          // 3.5 rounds half to even
        {&part, 200, 19, false},                          // nearer the end: 110 degrees against 160
        {&part, 300, 1, false},                           // nearer the start
        {&part, 45, 10, true},
    };
    for (const auto& c : cases) {
        float f = 0;
        int32_t index = 0;
        bool inSpan = false;
        AngleToPointIndex(c.angle, *c.trace, f, index, inSpan);
        EXPECT_EQ(index, c.index) << c.angle;
        EXPECT_EQ(inSpan, c.inSpan) << c.angle;
    }
    // Values are interpolated, not taken from the rounded index: 12.5 lies midway between 1.0 at
    // 10 degrees and 1.5 at 15, while point 4 alone would give 1.5.
    EXPECT_NEAR(TraceValueAtAngle(12.5f, 1, full), 1.25f, 1e-5);
    EXPECT_NEAR(TraceValueAtAngle(360, 1, full), 36.0f, 1e-5);
    EXPECT_FLOAT_EQ(TraceValueAtAngle(200, 1, part), -100.0f);

    // A trace that passes 360 degrees (300 .. 420).
    const TraceArray wrap = makeTrace(
        5, [](float a) { return a; }, 300, 420);
    float f = 0;
    int32_t index = 0;
    bool inSpan = false;
    // 30 degrees is found as 390, which is 90 past the start: 90 / 5 + 1 = 19.
    AngleToPointIndex(30, wrap, f, index, inSpan);
    EXPECT_TRUE(inSpan);
    EXPECT_EQ(index, 19);

    // No points: nothing found, nothing read.
    TraceArray empty;
    empty.ReDim(0, 0, 0, 1);
    // index and inSpan still hold 19 and true from the call before, so the checks show that both
    // are reset.
    AngleToPointIndex(10, empty, f, index, inSpan);
    EXPECT_FALSE(inSpan);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(TraceValueAtAngle(10, 1, empty), -100.0f);
}

TEST_F(PlotTest, CursorFollowsTheActiveTrace) {
    loadDipole();
    Plot2DData& d = plot2DData();
    EXPECT_EQ(AngleToTracePoint(180), 37);
    PlotTrace coarse;
    coarse.data = makeTrace(10, dipoleGain);
    d.traces.push_back(coarse);
    // The angle is kept, not the index: point 37 at 5 degree steps is 180 degrees, which is point
    // 19 at 10 degree steps. Trace 0 is the current pattern and recalled traces start at 1.
    EXPECT_EQ(MapCursorToTrace(0, 1, 37), 19);
    EXPECT_EQ(MapCursorToTrace(1, 0, 19), 37);
    d.ActiveTrace = 1;
    EXPECT_EQ(AngleToTracePoint(180), 19);
}

TEST_F(PlotTest, ComponentColoursAndLineStyles) {
    EXPECT_EQ(ComponentColorIndex(1, 1), 0);
    // With two components the colours are 1 and 2; colour 0 is left to a component standing alone.
    EXPECT_EQ(ComponentColorIndex(1, 2), 1);
    EXPECT_EQ(ComponentColorIndex(2, 2), 2);
    EXPECT_EQ(ComponentColorIndex(3, 3), 2);
    EXPECT_EQ(traceLineStyles().screen, (std::array<int32_t, 3>{0, 2, 1}));
    plotOptions().PolLinesSolid2D = true;
    // The styles are rebuilt after the option is set. Solid is 0 in the screen table but 1 in the
    // printPro table.
    InitTraceLineStyles();
    EXPECT_EQ(traceLineStyles().screen, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(traceLineStyles().printPro, (std::array<int32_t, 3>{1, 1, 1}));
}

TEST_F(PlotTest, HalfPlotOnlyWhenEveryTraceIsAnElevationCutOverGround) {
    loadDipole();
    Plot2DData& d = plot2DData();
    d.CutLetter = "E";
    d.GroundLetter = "R";
    EXPECT_TRUE(Plot2DElevationOverGround(2));
    PlotTrace az;
    az.info.CutLetter = "A";
    az.info.GroundLetter = "R";
    d.traces.push_back(az);
    EXPECT_FALSE(Plot2DElevationOverGround(2));
    // The argument limits how many traces are examined, the current pattern first, so a count of 1
    // leaves the azimuth cut out.
    EXPECT_TRUE(Plot2DElevationOverGround(1));
    d.GroundLetter = "F";
    EXPECT_FALSE(Plot2DElevationOverGround(1));
}

}  // namespace
