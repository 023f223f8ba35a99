// The antenna view's geometry without a window: projection of model points to pixels and back,
// the extent of the counted wires, zoom keys and the nearest-wire pick.
#include "plot/viewantenna.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "plot/plotlayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void setAngles(float elevationDeg, float azimuthDeg) {
    viewAngles().ViewElevation = elevationDeg * kPi / 180;
    viewAngles().ViewAzimuth = azimuthDeg * kPi / 180;
    UpdateViewTrig();
}

// A 200 x 200 picture showing a 1 m extent: 100 pixels per metre about pixel (100, 100).
void layout200() {
    ViewAntState& s = viewAntState();
    s.VAExtent = 1;
    LayoutViewAntenna(200, 200);
}

struct Wire {
    float x1, y1, z1, x2, y2, z2;
    int segs;
};

void setWires(const std::vector<Wire>& wires) {
    Description& d = curDesc();
    const int n = static_cast<int>(wires.size());
    DescArrayTools().ResizeWires(d, n, true);
    d.WireConn.ReDim(1, 3, 1, 2, 1, n);
    d.WireSegRange.ReDim(1, 2, 0, n);
    int seg = 0;
    for (int w = 1; w <= n; ++w) {
        const Wire& v = wires[static_cast<size_t>(w - 1)];
        const float p[2][3] = {{v.x1, v.y1, v.z1}, {v.x2, v.y2, v.z2}};
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, w) = p[e - 1][a - 1];
            }
            d.WireConn(1, e, w) = 0;
        }
        d.WireSegs(w) = v.segs;
        d.WireSegRange(1, w) = seg + 1;
        d.WireSegRange(2, w) = seg + v.segs;
        seg += v.segs;
    }
}

class ViewAntenna : public ::testing::Test {
protected:
    void SetUp() override {
        resetCurDesc();
        resetViewAntState();
        layout200();
    }
    void TearDown() override {
        resetViewAntState();
        resetCurDesc();
    }
};

TEST_F(ViewAntenna, ProjectsPointsAndBack) {
    struct Case {
        float el, az;      // view angles, degrees
        Point3 p;          // model point
        float zoom;        // display zoom
        Point3 offset;     // move of the image
        PixelPoint pixel;  // where it is drawn
    };
    const Case cases[] = {
        {0, 0, {1, 0, 0}, 1, {}, {200, 100}},             // x to the right when looking along y
        {0, 0, {0, 0, 0.5f}, 1, {}, {100, 50}},           // z up, screen y down
        {0, 0, {0, 1, 0}, 1, {}, {100, 100}},             // y along the line of sight
        {0, 90, {0, 1, 0}, 1, {}, {0, 100}},              // turned a quarter: y to the left
        {90, 0, {0, 0.5f, 0}, 1, {}, {100, 50}},          // from above: y up the screen
        {90, 0, {0, 0, 1}, 1, {}, {100, 100}},            // from above: z along the line of sight
        {0, 0, {0.5f, 0, 0}, 2, {}, {200, 100}},          // display zoom doubles distances
        {0, 0, {0, 0, 0}, 1, {0.25f, 0, 0}, {125, 100}},  // a moved image moves the origin
        {0, 0, {0.1f, 0, 0.1f}, 2, {0.1f, 0, 0}, {140, 80}},
        {30, 30, {0, 0, 0}, 1, {}, {100, 100}},
    };
    for (const Case& c : cases) {
        setAngles(c.el, c.az);
        ViewAntState& s = viewAntState();
        s.VADisplayZoom = c.zoom;
        s.VAOffset = c.offset;
        const PixelPoint px = ProjectPoint(c.p, false);
        EXPECT_EQ(px, c.pixel) << c.el << " " << c.az << " (" << c.p.x << "," << c.p.y << ","
                               << c.p.z << ")";
        // Back from the pixel: the model point in the view plane that is drawn there.
        const Point3 q = UnprojectPixel(px.x, px.y);
        const PixelPoint again = ProjectPoint(q, false);
        EXPECT_EQ(again, px);
    }
}

TEST_F(ViewAntenna, PixelBackToModelInTheViewPlane) {
    // Looking along y, a pixel is a point of the x-z plane.
    setAngles(0, 0);
    const Point3 q = UnprojectPixel(150, 25);
    EXPECT_NEAR(q.x, 0.5, 1e-6);
    EXPECT_NEAR(q.y, 0.0, 1e-6);
    EXPECT_NEAR(q.z, 0.75, 1e-6);
    // From above with a doubled zoom and a move, a pixel is a point of the x-y plane.
    setAngles(90, 0);
    viewAntState().VADisplayZoom = 2;
    viewAntState().VAOffset = {0.1f, 0, 0};
    const Point3 r = UnprojectPixel(150, 50);
    EXPECT_NEAR(r.x, 0.25 - 0.1, 1e-6);
    EXPECT_NEAR(r.y, 0.25, 1e-6);
    EXPECT_NEAR(r.z, 0.0, 1e-6);
}

TEST_F(ViewAntenna, FarPointsKeepTheirDirection) {
    setAngles(0, 0);
    const PixelPoint p = ProjectPoint(Point3{1e12f, 0, 5e11f}, false);
    EXPECT_EQ(p.x, 1000000);
    EXPECT_EQ(p.y, -500000);
    // The axes are drawn as directions: no move, no zoom.
    viewAntState().VADisplayZoom = 4;
    viewAntState().VAOffset = {1, 1, 1};
    EXPECT_EQ(ProjectPoint(Point3{1, 0, 0}, true), (PixelPoint{200, 100}));
}

TEST_F(ViewAntenna, ScreenDisplacementAlongAnAxis) {
    setAngles(0, 0);
    EXPECT_NEAR(ScreenToAxis(50, 0, 1).x, 0.5, 1e-6);
    EXPECT_NEAR(ScreenToAxis(0, -50, 3).z, 0.5, 1e-6);
    // Looking along y, the y axis stands still on screen: the guard keeps the result finite.
    EXPECT_TRUE(std::isfinite(ScreenToAxis(10, 10, 2).y));
}

TEST_F(ViewAntenna, ExtentCountsJoinedAndMultiSegmentWires) {
    // A lone one-segment wire far away does not widen the view; the others do.
    setWires({{0, 0, 0, 0, 0, 2, 4}, {1, 0, 0, 1, 0, 2, 1}, {50, 0, 0, 50, 0, 1, 1}});
    curDesc().WireConn(1, 1, 2) = 1;  // wire 2 is joined at its end 1
    MeasureViewWires(curDesc());
    ViewAntState& s = viewAntState();
    EXPECT_FLOAT_EQ(s.VACentre.x, 0.5f);
    EXPECT_FLOAT_EQ(s.VACentre.z, 1.0f);
    EXPECT_NEAR(s.VAMaxDistOrigin, std::sqrt(5.0f), 1e-6);
    ASSERT_TRUE(ComputeViewExtent());
    EXPECT_NEAR(s.VAExtent, 1.15 * std::sqrt(5.0), 1e-5);
    EXPECT_NEAR(s.VAUnit, 0.02 * s.VAExtent, 1e-7);
    s.VACentreImage = true;
    ASSERT_TRUE(ComputeViewExtent());
    EXPECT_NEAR(s.VAExtent, 1.15 * std::hypot(0.5, 1.0), 1e-5);
    // With only lone single-segment wires, all of them count.
    setWires({{3, 0, 0, 4, 0, 0, 1}});
    MeasureViewWires(curDesc());
    EXPECT_FLOAT_EQ(s.VAMaxDistOrigin, 4.0f);
    // Nothing to show: a single point at the origin.
    setWires({{0, 0, 0, 0, 0, 0, 1}});
    MeasureViewWires(curDesc());
    s.VACentreImage = false;
    EXPECT_FALSE(ComputeViewExtent());
}

TEST_F(ViewAntenna, ZoomKeysStepWithinTheLimits) {
    ViewAntState& s = viewAntState();
    struct Case {
        float index;
        int key;
        float after;
    };
    const Case cases[] = {{0, 107, 1},     {0, 187, 1},        {0.4f, 109, -1}, {49, 107, 49},
                          {-21, 189, -21}, {-20.6f, 109, -21}, {3, 65, 3}};
    for (const Case& c : cases) {
        s.VAZoomIndex = c.index;
        ZoomByKey(c.key);
        EXPECT_FLOAT_EQ(s.VAZoomIndex, c.after) << c.index << " " << c.key;
    }
    s.VAZoomIndex = 0;
    ZoomByKey(107);
    EXPECT_NEAR(s.VADisplayZoom, 1.1, 1e-6);
    // Each centring mode keeps its own zoom.
    s.VACentreImage = true;
    ApplyViewOffset(true);
    EXPECT_FLOAT_EQ(s.VADisplayZoom, 1.0f);
    s.VACentreImage = false;
    ApplyViewOffset(true);
    EXPECT_NEAR(s.VADisplayZoom, 1.1, 1e-6);
    ResetView(false, true);
    EXPECT_FLOAT_EQ(s.VADisplayZoom, 1.0f);
}

TEST_F(ViewAntenna, MoveBarsMoveTheImageInUnitSteps) {
    ViewAntState& s = viewAntState();
    s.VAMoveUnit = 0.04f;
    struct Case {
        float zoom;
        bool centred, dragging;
        int axis;
        int32_t bar;
        float moved;  // the component of the mode's move vector
    };
    const Case cases[] = {
        {1, false, false, 1, 640, 0.04f},     // 640 steps: one move unit
        {1, false, false, 2, -320, -0.02f},   // half a unit is not snapped at zoom 1
        {1, false, false, 3, 319, 0},         // below half a step: back to the centre
        {1, false, true, 3, 319, 0.019937f},  // ... but not while dragging
        {4, true, false, 1, 100, 0.00625f},   // a step at zoom 4 is a quarter as far
        {4, true, false, 1, 70, 0},
    };
    for (const Case& c : cases) {
        s.VADisplayZoom = c.zoom;
        s.VACentreImage = c.centred;
        s.VAMoveFree = s.VAMoveCentred = {};
        SetMoveComponent(c.axis, c.bar, c.dragging);
        const Point3& m = c.centred ? s.VAMoveCentred : s.VAMoveFree;
        const float got = c.axis == 1 ? m.x : c.axis == 2 ? m.y : m.z;
        EXPECT_NEAR(got, c.moved, 1e-6) << c.axis << " " << c.bar;
        EXPECT_NEAR((c.centred ? s.VAMoveFree : s.VAMoveCentred).x, 0, 1e-9) << "other mode";
    }
    // Not centred the move is the offset itself.
    s.VACentreImage = false;
    SetMoveComponent(1, 1280, false);
    EXPECT_FLOAT_EQ(s.VAOffset.x, 0.08f);
    // Bar values of distances, clamped; steps by zoom.
    EXPECT_EQ(MoveBarValue(0.04f), 640);
    EXPECT_EQ(MoveBarValue(-100.0f), -kVAMoveBarLimit);
    int32_t small = 0, large = 0;
    s.VADisplayZoom = 2;
    MoveBarSteps(small, large);
    EXPECT_EQ(small, 320);
    EXPECT_EQ(large, 3200);
    s.VADisplayZoom = 0.01f;
    MoveBarSteps(small, large);
    EXPECT_EQ(small, 32000);
    EXPECT_EQ(large, kVAMoveBarLimit);
}

TEST_F(ViewAntenna, PicksTheNearestWireUnderTheMouse) {
    setAngles(0, 0);
    // Looking along y: wire 1 horizontal at z 0, wire 2 vertical at x 0.5, wire 3 hidden behind
    // wire 1 (same line), wire 4 off the picture.
    setWires({{-0.5f, 0, 0, 0.5f, 0, 0, 1},
              {0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 1},
              {-0.5f, 1, 0, 0.5f, 1, 0, 1},
              {30, 0, 0, 31, 0, 0, 1}});
    WirePicker picker;
    picker.build(curDesc(), 200, 200);
    struct Case {
        double x, y;
        int32_t wire;
    };
    const Case cases[] = {
        {100, 100, 1},             // on wire 1 (and 3, behind it: the lower number wins)
        {100, 104, 1},             // 4 pixels off
        {100, 107, 0},             // beyond the reach of 6 pixels
        {150, 60, 2},              // on wire 2
        {153, 97, 2},              // beyond the end of wire 1: wire 2 is nearer
        {140, 101, 1}, {0, 0, 0},  // empty corner
        {-50, 100, 0},             // outside the picture
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picker.pick(c.x, c.y, 6.0), c.wire) << c.x << "," << c.y;
    }
}

TEST_F(ViewAntenna, PickAgreesWithAFullScan) {
    // Random short wires: the binned pick finds what a scan of every wire finds.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-1, 1), len(-0.2f, 0.2f);
    std::vector<Wire> wires;
    for (int i = 0; i < 400; ++i) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        wires.push_back({x, y, z, x + len(rng), y + len(rng), z + len(rng), 2});
    }
    wires.push_back({-0.9f, 0, -0.9f, 0.9f, 0, 0.9f, 3});  // long, across many cells
    setWires(wires);
    setAngles(25, 40);
    viewAntState().VADisplayZoom = 0.8f;
    WirePicker picker;
    picker.build(curDesc(), 200, 200);
    std::uniform_real_distribution<double> px(0, 200);
    for (int k = 0; k < 500; ++k) {
        const double x = px(rng), y = px(rng);
        int32_t best = 0;
        double bestDist = 6.0;
        for (int w = 1; w <= curDesc().DescRecord.NWires; ++w) {
            const Point3 a{wires[w - 1].x1, wires[w - 1].y1, wires[w - 1].z1};
            const Point3 b{wires[w - 1].x2, wires[w - 1].y2, wires[w - 1].z2};
            const PixelPoint pa = ProjectPoint(a, false), pb = ProjectPoint(b, false);
            const double dist = PixelDistanceToLine(x, y, pa.x, pa.y, pb.x, pb.y);
            if (dist < bestDist) {
                bestDist = dist;
                best = w;
            }
        }
        EXPECT_EQ(picker.pick(x, y, 6.0), best) << x << "," << y;
    }
}

}  // namespace
