// What the antenna view draws over the wires: currents interpolated to the wire ends and offset
// from the wires, the pattern overlay's mode and spokes, where two-port items are marked, and
// the data panel of the selected wire.
#include "plot/viewoverlay.h"

#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireconn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Wire {
    float x1, y1, z1, x2, y2, z2;
    int segs;
};

// Wires joined where their ends meet, with the segment table and lengths of a real description.
Description describe(const std::vector<Wire>& wires, QString ground = QStringLiteral("F")) {
    resetCurDesc();
    Description& d = curDesc();
    d.DescRecord.UnitsLetter = "M";
    d.DescRecord.DiaUnitsLetter = "L";
    d.DescRecord.GroundLetter = ground;
    d.DescRecord.FreqMHz = 14.0f;
    SetUnitFactors(d);
    const int n = static_cast<int>(wires.size());
    DescArrayTools tools;
    tools.ResizeWires(d, n, true);
    for (int w = 1; w <= n; ++w) {
        const Wire& v = wires[static_cast<size_t>(w - 1)];
        const float p[2][3] = {{v.x1, v.y1, v.z1}, {v.x2, v.y2, v.z2}};
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, w) = p[e - 1][a - 1];
            }
        }
        d.WireSegs(w) = v.segs;
        d.WireDia(w) = 0.002f;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1;
        d.WireLossData(2, w) = 1;
    }
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
    return d;
}

VArray<CplxSng, 1> currents(std::initializer_list<CplxSng> values) {
    VArray<CplxSng, 1> c;
    c.ReDim(1, static_cast<int32_t>(values.size()));
    int32_t i = 1;
    for (const CplxSng& v : values) {
        c(i++) = v;
    }
    return c;
}

void expectNear(const CplxSng& got, const CplxSng& want, const char* what) {
    EXPECT_NEAR(got.re, want.re, 1e-5) << what;
    EXPECT_NEAR(got.im, want.im, 1e-5) << what;
}

TEST(ViewOverlay, WireEndCurrentsFollowTheJunctions) {
    // A dipole of two wires along x: 2 segments of 0.5 m, then 1 segment of 1 m.
    const Description forward = describe({{-1, 0, 0, 0, 0, 0, 2}, {0, 0, 0, 1, 0, 0, 1}});
    const VArray<CplxSng, 1> c = currents({{1, 0}, {2, 1}, {4, -2}});
    // Densities 2 and 1 per metre: (1 x 4 + 2 x 2) / 3 and (1 x -2 + 2 x 1) / 3.
    const CplxSng joined{8.0f / 3.0f, 0.0f};
    expectNear(WireEndCurrent(forward, c, 2, 1), joined, "end 2 to end 1");
    expectNear(WireEndCurrent(forward, c, 1, 2), joined, "the same junction from wire 2");
    expectNear(WireEndCurrent(forward, c, 1, 1), {}, "open end");
    // Wire 2 turned round: its end 2 meets wire 1's end 2, so its current enters reversed.
    const Description reversed = describe({{-1, 0, 0, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 0, 1}});
    expectNear(WireEndCurrent(reversed, c, 2, 1),
               {(-1 * 4 + 2 * 2) / 3.0f, (-1 * -2 + 2 * 1) / 3.0f}, "end 2 to end 2");
}

TEST(ViewOverlay, EndCurrentsAtGroundAndJunctionsOfThree) {
    // Over perfect ground: a single-segment vertical wire standing on the ground, open at the
    // top; a two-segment one beside it.
    const Description d =
        describe({{0, 0, 0, 0, 0, 1, 1}, {1, 0, 0, 1, 0, 1, 2}}, QStringLiteral("P"));
    ASSERT_EQ(d.WireConn(1, 1, 1), 1) << "wire 1 grounded at end 1";
    const VArray<CplxSng, 1> c = currents({{3, 1}, {2, 0}, {1, 1}});
    expectNear(WireEndCurrent(d, c, 1, 1), {3, 1}, "grounded single segment");
    expectNear(WireEndCurrent(d, c, 2, 1), {}, "open top");
    // Two segments: 1.5 I(first) - 0.5 I(next).
    expectNear(WireEndCurrent(d, c, 1, 2), {1.5f * 2 - 0.5f * 1, -0.5f}, "grounded end, 2 segs");
    // A single segment whose far end is a two-wire junction extrapolates through its centre.
    const Description t =
        describe({{0, 0, 0, 0, 0, 1, 1}, {0, 0, 1, 0, 0, 2, 1}}, QStringLiteral("P"));
    const VArray<CplxSng, 1> c2 = currents({{2, 0}, {1, 0}});
    // E = F = 0.5 m: L = 0.5; 2 - (1 - 2) x 0.5.
    expectNear(WireEndCurrent(t, c2, 1, 1), {2.5f, 0}, "extrapolated to ground");
}

TEST(ViewOverlay, CurrentTraceStandsOffTheWireAndReturnsAtOpenEnds) {
    const Description d = describe({{0, 0, 0, 0, 0, 2, 2}, {0, 0, 3, 2, 0, 3, 2}});
    // A vertical wire leans its trace towards -x, a horizontal one upwards.
    const std::array<Point3, 2> v = CurrentOffsetAxes(d, 1, 0.5f);
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[1].y, 0.5f);
    const std::array<Point3, 2> h = CurrentOffsetAxes(d, 2, 0.5f);
    EXPECT_NEAR(h[0].z, 0.5f, 1e-6);
    EXPECT_NEAR(h[0].x, 0.0f, 1e-6);
    EXPECT_NEAR(h[1].y, 0.5f, 1e-6);
    const VArray<CplxSng, 1> c = currents({{0, 0}, {0, 0}, {3, 4}, {0, 0}});
    const std::vector<Point3> pts = CurrentTracePoints(d, c, 5.0f, 2, false, h);
    ASSERT_EQ(pts.size(), 4u);
    // Open ends carry no current: the trace starts and ends on the wire.
    EXPECT_NEAR(pts[0].z, 3.0f, 1e-6);
    EXPECT_NEAR(pts[3].z, 3.0f, 1e-6);
    // The first segment's centre carries the largest current: a full offset above it.
    EXPECT_NEAR(pts[1].x, 0.5f, 1e-6);
    EXPECT_NEAR(pts[1].z, 3.5f, 1e-6);
    // The phasor puts the imaginary part along the horizontal axis.
    const std::vector<Point3> ph = CurrentTracePoints(d, c, 5.0f, 2, true, h);
    EXPECT_NEAR(ph[1].z, 3.0f + 0.5f * 3 / 5, 1e-6);
    EXPECT_NEAR(ph[1].y, 0.5f * 4 / 5, 1e-6);
    // Phase markers keep their length whatever the current zoom.
    const std::array<Point3, 3> m = PhaseMarkerPoints(d, 2, {Point3{0, 0, 2}, Point3{0, 2, 0}}, 2);
    EXPECT_NEAR(m[0].x, 0.5f, 1e-6) << "middle of segment 1 of 2";
    EXPECT_NEAR(m[1].y, 1.0f, 1e-6);
    EXPECT_NEAR(m[2].z, 4.0f, 1e-6);
    // All currents zero: nothing to scale by, every value 0.
    const NormalisedCurrents z = NormaliseCurrents(currents({{0, 0}, {0, 0}}), 2);
    EXPECT_TRUE(z.ready);
    EXPECT_FLOAT_EQ(z.maxCurrent, 1e-10f);
    EXPECT_FLOAT_EQ(z.norm[2], 0.0f);
}

TEST(ViewOverlay, PatternOverlayModeAndSpokes) {
    struct Case {
        OverlayInputs in;
        int32_t mode;
    };
    const Case cases[] = {
        {{false, true, false, false, true, false}, 1},
        {{false, true, false, false, true, true}, 2},
        {{false, true, true, false, true, false}, 0},  // 3-D result, no slice highlighted
        {{false, true, true, true, true, true}, 2},
        {{true, true, false, false, true, false}, 0},    // Trace View
        {{false, false, false, false, true, false}, 0},  // no results
        {{false, true, false, false, false, true}, 0},   // option off
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatternOverlayMode(c.in), c.mode);
    }
    // 361 points over 360 degrees: a spoke every 10 points and one to the last.
    const std::vector<int32_t> s = OverlaySpokes(361, 0, 360);
    ASSERT_EQ(s.size(), 37u);
    EXPECT_EQ(s.front(), 1);
    EXPECT_EQ(s[1], 11);
    EXPECT_EQ(s[35], 351);
    EXPECT_EQ(s.back(), 361);
    // 73 points over 180 degrees: every 4th.
    const std::vector<int32_t> half = OverlaySpokes(73, 0, 180);
    EXPECT_EQ(half[1], 5);
    EXPECT_EQ(half.back(), 73);
    EXPECT_TRUE(OverlaySpokes(1, 0, 0).empty());
}

TEST(ViewOverlay, TwoPortItemsAreMarkedWhereTheirPortsSit) {
    Description d = describe({{0, 0, 0, 2, 0, 0, 2}, {0, 1, 0, 2, 1, 0, 2}});
    DescArrayTools tools;
    tools.ResizeTLines(d, 3, false);
    tools.ResizeNets(d, 1, false);
    const auto place = [&](int type, int item, int port, float wire, float pct, float seg) {
        d.ObjPos(type, objfield::Wire, port, item) = wire;
        d.ObjPos(type, objfield::UsedWire, port, item) = wire;
        d.ObjPos(type, objfield::ActPct, port, item) = pct;
        d.ObjPos(type, objfield::AbsSeg, port, item) = seg;
    };
    place(objtype::TLine, 1, 1, 1, 25, 1);  // both ports placed
    place(objtype::TLine, 1, 2, 2, 75, 4);
    place(objtype::TLine, 2, 1, 1, 75, 2);  // port 2 a shorted stub
    place(objtype::TLine, 2, 2, 0, 0, -1);
    d.ObjPos(objtype::TLine, objfield::Stub, 2, 2) = kStubShorted;
    place(objtype::TLine, 3, 1, 0, 0, -1);  // neither placed
    place(objtype::TLine, 3, 2, -2, 0, -1);
    place(objtype::Net, 1, 1, -3, 0, -1);  // port 1 on virtual segment 3
    place(objtype::Net, 1, 2, 2, 25, 3);
    const std::vector<TwoPortMark> marks = TwoPortMarks(d);
    ASSERT_EQ(marks.size(), 3u);
    struct Want {
        int type, item;
        const char* letter;
        bool p1, p2;
        const char* label;
        float x, y;  // the placed port (the first when both are)
    };
    const Want want[] = {{objtype::TLine, 1, "T", true, true, "", 0.5f, 0},
                         {objtype::TLine, 2, "T", true, false, "S", 1.5f, 0},
                         {objtype::Net, 1, "Y", false, true, "3V", 0.5f, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const TwoPortMark& m = marks[i];
        const Want& w = want[i];
        EXPECT_EQ(m.type, w.type);
        EXPECT_EQ(m.item, w.item);
        EXPECT_EQ(m.letter, w.letter);
        EXPECT_EQ(m.present[0], w.p1);
        EXPECT_EQ(m.present[1], w.p2);
        EXPECT_EQ(m.label, w.label);
        const Point3& at = m.port[w.p1 ? 0 : 1];
        EXPECT_NEAR(at.x, w.x, 1e-6) << i;
        EXPECT_NEAR(at.y, w.y, 1e-6) << i;
    }
    EXPECT_NEAR(marks[0].port[1].x, 1.5f, 1e-6);
    EXPECT_NEAR(marks[0].port[1].y, 1.0f, 1e-6);
}

TEST(ViewOverlay, DataPanelOfTheSelectedWire) {
    Description d = describe({{0, 0, 0, 2, 0, 0, 4}});
    d.WireGauge(1) = 12;
    d.WireInsul(2, 1) = 0.001f;
    const auto cells = ViewDataPanelCells(d, 1);
    EXPECT_EQ(cells[0][0], "Wire Number");
    EXPECT_EQ(cells[0][1], "1");
    EXPECT_EQ(cells[1][1], "2 m");
    EXPECT_EQ(cells[2][1], "0.5 m");
    EXPECT_EQ(cells[3][1], "#12");
    EXPECT_EQ(cells[4][0], "Insulated");
    const auto none = ViewDataPanelCells(d, 0);
    EXPECT_EQ(none[0][0], "No wires selected");
    for (int r = 0; r < 5; ++r) {
        EXPECT_TRUE(none[static_cast<size_t>(r)][1].isEmpty());
    }
}

}  // namespace
