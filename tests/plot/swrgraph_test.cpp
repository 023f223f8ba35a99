// The SWR graph's arithmetic: sweep points sorted by frequency, SWR and return-loss scales, the
// Smith chart's mapping and grid, the cursor and the data panel's texts.
#include "plotfixture.h"

#include "common/mathhelpers.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "plot/swrgraph.h"
#include "state/plotstate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct SweepPoint {
    float f;
    float r;
    float x;
};

// Sweep results as the sweep leaves them: one row a step plus the unused last row; every source
// gets the point's impedance times its number.
VArray<float, 3> sweepResults(const std::vector<SweepPoint>& points, int sources = 1) {
    VArray<float, 3> res;
    res.ReDim(1, static_cast<int>(points.size()) + 1, 1, sources, 1, 3);
    res.fill(-7.0f);  // the last row is never written
    for (size_t i = 0; i < points.size(); ++i) {
        for (int s = 1; s <= sources; ++s) {
            res(static_cast<int>(i) + 1, s, 1) = points[i].f;
            res(static_cast<int>(i) + 1, s, 2) = points[i].r * static_cast<float>(s);
            res(static_cast<int>(i) + 1, s, 3) = points[i].x * static_cast<float>(s);
        }
    }
    return res;
}

class SWRGraphTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        resetSWRGraph();
        resetPlotState();
        resetCurDesc();
        curDesc().DescRecord.AltZ0 = 75.0f;
    }
    void TearDown() override {
        resetSWRGraph();
        resetPlotState();
        PlotTest::TearDown();
    }
    // Prepared and laid out on a 400 x 300 target.
    void prepare(const std::vector<SweepPoint>& points, int32_t type, int sources = 1) {
        PrepareSWRData(sweepResults(points, sources), 75.0f);
        swrGraph().SWRDisplayType = type;
        LayoutSWRPlot(target, false, 1.0, 9.0);
    }
    FakeTarget target{400, 300};
};

TEST_F(SWRGraphTest, PlottedHeightOfSWRAndGridLabels) {
    struct Case {
        float swr;
        float rho;
    };
    for (const Case& c : {Case{1.0f, 0.0f}, Case{1.5f, 0.2f}, Case{3.0f, 0.5f},
                          Case{10.0f, 0.8182f}, Case{0.5f, 1.0f}, Case{-3.0f, 1.0f}}) {
        EXPECT_NEAR(SWRPlotRho(c.swr), c.rho, 1e-4) << c.swr;
    }
    struct Label {
        int32_t type;
        const char* text;
        float rho;
        bool line;
    };
    const Label labels[] = {
        {swrtype::SWR, "1", 0.0f, false},         {swrtype::SWR, "INF", 1.0f, false},
        {swrtype::SWR, "1.1", 0.1f / 2.1f, true}, {swrtype::SWR, "10", 9.0f / 11.0f, true},
        {swrtype::ReflCoeff, "0.3", 0.3f, true},  {swrtype::ReflCoeff, "Coeff", 0.45f, false},
        {swrtype::ReturnLoss, "20", 0.1f, true},  {swrtype::ReturnLoss, "INF", 0.0f, false},
        {swrtype::ReturnLoss, "0", 1.0f, false},  {swrtype::ReturnLoss, "3", 0.70795f, true},
    };
    for (const Label& l : labels) {
        bool found = false;
        for (const SWRGridLabel& g : SWRGridLabels(l.type)) {
            if (g.text == QLatin1String(l.text)) {
                found = true;
                EXPECT_NEAR(g.rho, l.rho, 1e-4) << l.text;
                EXPECT_EQ(g.line, l.line) << l.text;
            }
        }
        EXPECT_TRUE(found) << l.type << " " << l.text;
    }
    EXPECT_EQ(SWRGridLabels(swrtype::SWR).size(), 9u);
    EXPECT_EQ(SWRGridLabels(swrtype::ReflCoeff).size(), 13u);
    EXPECT_EQ(SWRGridLabels(swrtype::ReturnLoss).size(), 13u);
}

// Points stored out of frequency order are sorted with all their sources; equal frequencies keep
// their order; the unused last row stays out.
TEST_F(SWRGraphTest, PointsAreSortedByFrequencyWithTheirSources) {
    swrGraph().SWRCursor = 9;
    PrepareSWRData(
        sweepResults({{14.3f, 30, 1}, {14.0f, 10, 2}, {14.2f, 20, 3}, {14.0f, 11, 4}}, 2), 75.0f);
    const SWRGraph& g = swrGraph();
    ASSERT_EQ(g.n, 4);
    EXPECT_EQ(g.first, 1);
    EXPECT_EQ(g.last, 4);
    EXPECT_FLOAT_EQ(g.SWRFreqMin, 14.0f);
    EXPECT_FLOAT_EQ(g.SWRFreqMax, 14.3f);
    EXPECT_EQ(g.SWRCursor, 4);  // kept within the points
    const float wantR[] = {10, 11, 20, 30};
    const float wantX[] = {2, 4, 3, 1};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(g.SWRData(i, 1, swrq::R), wantR[i - 1]) << i;
        EXPECT_FLOAT_EQ(g.SWRData(i, 1, swrq::X), wantX[i - 1]) << i;
        EXPECT_FLOAT_EQ(g.SWRData(i, 2, swrq::R), 2 * wantR[i - 1]) << i;
        EXPECT_FLOAT_EQ(g.SWRData(i, 2, swrq::Freq), g.SWRData(i, 1, swrq::Freq));
        EXPECT_FLOAT_EQ(g.SWRData(i, 1, swrq::Swr50), SwrFromZ(wantR[i - 1], wantX[i - 1], 50));
        EXPECT_FLOAT_EQ(g.SWRData(i, 1, swrq::SwrAlt), SwrFromZ(wantR[i - 1], wantX[i - 1], 75));
    }
    EXPECT_EQ(SWRSourceCount(), 2);

    // Results without steps leave the prepared data alone.
    PrepareSWRData(VArray<float, 3>(), 75.0f);
    VArray<float, 3> oneRow;
    oneRow.ReDim(1, 1, 1, 1, 1, 3);
    PrepareSWRData(oneRow, 75.0f);
    EXPECT_EQ(swrGraph().n, 4);
    EXPECT_FLOAT_EQ(swrGraph().SWRData(1, 1, swrq::R), 10.0f);
}

// An impedance, its SWR and reflection coefficient, its place on the Smith chart and back to its
// point by the mouse.
TEST_F(SWRGraphTest, ImpedanceToSWRToSmithPointAndBack) {
    struct Case {
        SweepPoint p;
        const char* swr;
        const char* retLoss;
        double u;  // expected reflection coefficient
        double v;
    };
    const Case cases[] = {
        {{10.0f, 50, 0}, "1", "Infinite", 0, 0},          // matched: the centre
        {{10.5f, 0, 0}, "> 100", "0.0 dB", -1, 0},        // short circuit: left end
        {{11.0f, 1e10f, 0}, "> 100", "0.0 dB", 1, 0},     // open: right end
        {{11.5f, 25, 0}, "2", "9.5 dB", -1.0 / 3, 0},     // half Z0
        {{12.0f, 50, 50}, "2.62", "7.0 dB", 0.2, 0.4},    // upper half: inductive
        {{12.5f, 50, -50}, "2.62", "7.0 dB", 0.2, -0.4},  // lower half: capacitive
        {{13.0f, 52.5f, 0}, "1.05", "32.3 dB", 2.5 / 102.5, 0},
    };
    std::vector<SweepPoint> points;
    for (const Case& c : cases) {
        points.push_back(c.p);
    }
    prepare(points, swrtype::Smith);
    const SWRGraph& g = swrGraph();
    ASSERT_GT(g.t.sx, 10);
    for (int i = 1; i <= g.n; ++i) {
        const Case& c = cases[i - 1];
        int32_t x = 0;
        int32_t y = 0;
        SmithPointPixel(i, x, y);
        EXPECT_NEAR(x, g.t.x0c + c.u * g.t.sx, 1.0) << i;
        EXPECT_NEAR(y, g.t.y0c - c.v * g.t.sy, 1.0) << i;
        EXPECT_EQ(SWRCursorForMouse(x, y), i) << i;
        swrGraph().SWRCursor = i;
        const auto texts = SWRPanelTexts(true);
        EXPECT_EQ(texts[1][1], QLatin1String(c.swr)) << i;
        EXPECT_EQ(texts[6][1], QString::fromLatin1(c.retLoss)) << i;
    }
    // The matched point in full.
    swrGraph().SWRCursor = 1;
    const auto t = SWRPanelTexts(true);
    EXPECT_EQ(t[0][0], "Freq");
    EXPECT_EQ(t[0][1], "10 MHz");
    EXPECT_EQ(t[2][1], "50 at 0.0 deg.");
    EXPECT_EQ(t[3][1], "= 50 + j 0 ohms");
    EXPECT_EQ(t[4][1], "0 at 0.0 deg.");
    EXPECT_EQ(t[0][3], "Source #");
    EXPECT_EQ(t[0][4], "1");
    EXPECT_EQ(t[1][4], "50 ohms");
    // Values only: the labels stay empty.
    EXPECT_TRUE(SWRPanelTexts(false)[0][0].isEmpty());
}

TEST_F(SWRGraphTest, SWRTextsAndHugeImpedance) {
    struct Case {
        float swr;
        const char* text;
    };
    for (const Case& c : {Case{1.0f, "1"}, Case{1.05f, "1.05"}, Case{1.0512f, "1.051"},
                          Case{2.345f, "2.35"}, Case{100.0f, "100"}, Case{150.0f, "> 100"},
                          Case{0.5f, "Undefined"}, Case{NAN, "Undefined"}}) {
        EXPECT_EQ(SWRValueText(c.swr), QLatin1String(c.text)) << c.swr;
    }
    // A negative resistance: SWR below 1 shows as undefined and plots at the top.
    prepare({{5, -20, 0}, {6, 2e15f, 0}}, swrtype::SWR);
    swrGraph().SWRCursor = 1;
    EXPECT_EQ(SWRPanelTexts(false)[1][1], "Undefined");
    int32_t x = 0;
    int32_t y = 0;
    SWRPointPixel(1, x, y);
    EXPECT_NEAR(y, swrGraph().t.y0r - swrGraph().t.sy, 1.0);
    swrGraph().SWRCursor = 2;
    const auto t = SWRPanelTexts(false);
    EXPECT_EQ(t[2][1], "> 1E15 ohms");
    EXPECT_TRUE(t[3][1].isEmpty());
    EXPECT_EQ(t[4][1], "1 at 0.0 deg.");
}

// The alternative Z0 takes the fifth quantity for the curve and normalises the Smith points to
// itself; the source selector shows another source's impedance.
TEST_F(SWRGraphTest, AlternativeZ0AndSourceChoice) {
    prepare({{7, 75, 0}, {8, 150, 0}}, swrtype::Smith, 2);
    plotState().SWRZ0Choice = 2;
    EXPECT_FLOAT_EQ(SWRZ0(), 75.0f);
    int32_t x = 0;
    int32_t y = 0;
    SmithPointPixel(1, x, y);
    EXPECT_EQ(x, swrGraph().t.x0c);
    EXPECT_EQ(y, swrGraph().t.y0c);
    EXPECT_FLOAT_EQ(SWRAt(1), 1.0f);
    swrGraph().SWRCursor = 1;
    EXPECT_EQ(SWRPanelTexts(false)[1][4], "75 ohms");
    plotState().SWRSource = 2;  // 150 ohms on 75
    EXPECT_FLOAT_EQ(SWRAt(1), 2.0f);
    EXPECT_EQ(SWRPanelTexts(false)[0][4], "2");
    plotState().SWRZ0Choice = 1;  // 150 ohms on 50
    EXPECT_FLOAT_EQ(SWRAt(1), 3.0f);
    plotState().SWRSource = 5;  // beyond the sources: the first
    EXPECT_FLOAT_EQ(SWRAt(1), 1.5f);
}

TEST_F(SWRGraphTest, CursorByKeysAndMouse) {
    prepare({{10, 50, 0}, {12, 50, 0}, {14, 50, 0}, {16, 50, 0}}, swrtype::SWR);
    SWRGraph& g = swrGraph();
    g.SWRCursor = 4;
    EXPECT_EQ(NextSWRCursor(true), 1);  // past the last: the first
    g.SWRCursor = 1;
    EXPECT_EQ(NextSWRCursor(false), 4);  // before the first: the last
    EXPECT_EQ(NextSWRCursor(true), 2);
    struct Click {
        double mhz;
        int32_t point;
    };
    for (const Click& c : {Click{8, 1}, Click{10, 1}, Click{10.9, 1}, Click{11.1, 2},
                           Click{15.2, 4}, Click{16, 4}, Click{30, 4}}) {
        const int32_t x = g.t.x0r + CLng((c.mhz - 10) * g.t.sx);
        EXPECT_EQ(SWRCursorForMouse(x, 50), c.point) << c.mhz;
    }
    // The rectangular graph spans the sweep: the first point at the left, the last at the right
    // and a matched point at the bottom.
    int32_t x = 0;
    int32_t y = 0;
    SWRPointPixel(1, x, y);
    EXPECT_EQ(x, g.t.x0r);
    EXPECT_EQ(y, g.t.y0r);
    SWRPointPixel(4, x, y);
    EXPECT_NEAR(x, g.t.x0r + 6 * g.t.sx, 1.0);
    EXPECT_LT(g.t.x0r + 6 * g.t.sx, target.scaleWidth());
    EXPECT_GT(g.t.y0r - g.t.sy, 0);
    EXPECT_GE(g.SWRCursorBaseRadius, 3.0f);
}

TEST_F(SWRGraphTest, SmithGridGeometry) {
    prepare({{10, 50, 0}, {11, 60, 0}}, swrtype::Smith);
    const SWRGraph& g = swrGraph();
    const SmithGrid grid = BuildSmithGrid(target);
    EXPECT_EQ(grid.unitCircle.x, g.t.x0c);
    EXPECT_EQ(grid.unitCircle.radius, CLng(g.t.sx));
    EXPECT_EQ(grid.unitCircle.start, kFullCircleAngle);
    ASSERT_EQ(grid.resistance.size(), 5u);
    ASSERT_EQ(grid.reactance.size(), 10u);
    // r = 1 passes through the centre; every resistance circle touches (1, 0).
    const SmithArc& r1 = grid.resistance[2];
    EXPECT_NEAR(r1.x - r1.radius, g.t.x0c, 1);
    for (const SmithArc& a : grid.resistance) {
        EXPECT_NEAR(a.x + a.radius, g.t.x0c + g.t.sx, 1);
        EXPECT_EQ(a.y, g.t.y0c);
    }
    // x = 1: arcs of radius 1 centred at (1, -1) and (1, 1); the positive one starts just after pi.
    const SmithArc& neg1 = grid.reactance[2];
    const SmithArc& pos1 = grid.reactance[7];
    EXPECT_NEAR(neg1.y, g.t.y0c + g.t.sy, 1);
    EXPECT_NEAR(pos1.y, g.t.y0c - g.t.sy, 1);
    EXPECT_FLOAT_EQ(neg1.start, 1.5707964f);
    EXPECT_FLOAT_EQ(neg1.end, 3.1415927f);
    EXPECT_FLOAT_EQ(pos1.start, 3.1415927f + 0.0025f);
    EXPECT_FLOAT_EQ(pos1.end, 4.712389f);
    // Labels: "0", the resistances, the negative then the positive reactances.
    ASSERT_EQ(grid.labels.size(), 16u);
    EXPECT_EQ(grid.labels[0].text, "0");
    EXPECT_LT(grid.labels[0].x, g.t.x0c - g.t.sx + 10);
    EXPECT_EQ(grid.labels[3].text, "1");
    EXPECT_GT(grid.labels[3].x, g.t.x0c);  // just right of the centre, below the axis
    EXPECT_GE(grid.labels[3].y, g.t.y0c);
    EXPECT_EQ(grid.labels[6].text, "-0.2");
    EXPECT_EQ(grid.labels[15].text, "5");
    // The x = 1 labels sit where their arcs meet the edge, at its top and bottom.
    const double th = target.textHeight("1");
    EXPECT_NEAR(grid.labels[13].y, g.t.y0c - g.t.sy, 2 * th);
    EXPECT_NEAR(grid.labels[8].y, g.t.y0c + g.t.sy, 2 * th);
    EXPECT_NEAR(grid.labels[13].x, g.t.x0c, 2 * target.textWidth("1"));
}

// A sweep of one frequency (start equal to stop) still gets a graph of some width, and an
// impedance the engine could not give does not stop the drawing.
TEST_F(SWRGraphTest, OneFrequencyAndUnusableImpedance) {
    prepare({{7.1f, NAN, 10}}, swrtype::SWR);
    const SWRGraph& g = swrGraph();
    ASSERT_EQ(g.n, 1);
    EXPECT_TRUE(std::isfinite(g.t.sx));
    EXPECT_GT(g.t.sx, 10);
    int32_t x = 0;
    int32_t y = 0;
    SWRPointPixel(1, x, y);
    EXPECT_EQ(x, g.t.x0r);
    EXPECT_NEAR(y, g.t.y0r - g.t.sy, 1);  // an undefined SWR at the top
    EXPECT_EQ(SWRCursorForMouse(x + 50, y), 1);
    EXPECT_EQ(NextSWRCursor(true), 1);
    swrGraph().SWRDisplayType = swrtype::Smith;
    LayoutSWRPlot(target, false, 1.0, 9.0);
    SmithPointPixel(1, x, y);
    EXPECT_LE(std::abs(x - g.t.x0c), CLng(g.t.sx) + 1);
    EXPECT_EQ(SWRPanelTexts(false)[1][1], "Undefined");
}

TEST_F(SWRGraphTest, BoldRowsFollowTheDisplayType) {
    struct Case {
        int32_t type;
        std::vector<int> rows;
    };
    for (const Case& c : {Case{swrtype::SWR, {1}}, Case{swrtype::ReflCoeff, {4, 5}},
                          Case{swrtype::ReturnLoss, {6}}, Case{swrtype::Smith, {2, 3}}}) {
        const auto b = SWRPanelBold(c.type);
        for (int r = 0; r < 7; ++r) {
            const bool want = std::find(c.rows.begin(), c.rows.end(), r) != c.rows.end();
            EXPECT_EQ(b[r][0], want) << c.type << " row " << r;
            EXPECT_EQ(b[r][1], want) << c.type << " row " << r;
            EXPECT_FALSE(b[r][4]);
        }
    }
}

}  // namespace
