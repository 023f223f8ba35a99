// The wire-end picks of the antenna view's mouse edits, without a window: nearest end, junction
// resolution, the ends a pending edit may not end on, and the new wire's segment count.
#include "plot/viewwireends.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "plot/plotlayout.h"
#include "plot/viewantenna.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

struct Wire {
    float x1, z1, x2, z2;  // in the x-z plane
    int segs;
};

void setWires(const std::vector<Wire>& wires) {
    Description& d = curDesc();
    const int n = static_cast<int>(wires.size());
    DescArrayTools().ResizeWires(d, n, true);
    for (int w = 1; w <= n; ++w) {
        const Wire& v = wires[static_cast<size_t>(w - 1)];
        d.WireEnds(1, 1, w) = v.x1;
        d.WireEnds(2, 1, w) = 0;
        d.WireEnds(3, 1, w) = v.z1;
        d.WireEnds(1, 2, w) = v.x2;
        d.WireEnds(2, 2, w) = 0;
        d.WireEnds(3, 2, w) = v.z2;
        d.WireSegs(w) = v.segs;
        d.WireDia(w) = 0.001f;
    }
    CalcWireLengths(n, d.WireEnds, d.WireLength, 0, 0);
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.0001f, 0.001f, unmatched, false);
}

// Looking along y at a 1 m extent in 200 x 200 pixels: x = 100 + 100 x, y = 100 - 100 z.
// Wires 1 and 2 meet at the origin (pixel 100, 100); 3 and 4 meet at (180, 50); 5 has no length.
const std::vector<Wire> kFixture = {
    {-0.8f, 0, 0, 0, 4},              // 1: (20,100)-(100,100)
    {0, 0, 0.8f, 0, 4},               // 2: (100,100)-(180,100)
    {0, 0.5f, 0.8f, 0.5f, 4},         // 3: (100,50)-(180,50)
    {0.8f, 0.5f, 0.8f, 0.9f, 4},      // 4: (180,50)-(180,10)
    {-0.8f, -0.5f, -0.8f, -0.5f, 1},  // 5: (20,150), no length
};

class ViewWireEnds : public ::testing::Test {
protected:
    void SetUp() override {
        resetCurDesc();
        resetViewAntState();
        viewAngles().ViewElevation = 0;
        viewAngles().ViewAzimuth = 0;
        UpdateViewTrig();
        viewAntState().VAExtent = 1;
        LayoutViewAntenna(200, 200);
        setWires(kFixture);
    }
    void TearDown() override {
        resetViewAntState();
        resetCurDesc();
    }
};

TEST_F(ViewWireEnds, PicksTheNearestEndAndResolvesJunctions) {
    struct Case {
        double x, y;
        bool resolve;
        int32_t pick;
    };
    const Case cases[] = {
        {22, 98, false, 1},       // near end 1 of wire 1
        {170, 95, false, -2},     // near end 2 of wire 2
        {100, 100, false, -1},    // a junction: the first wire found keeps a tie
        {110, 100, false, -1},    // equally near both ends of the junction
        {110, 100, true, 2},      // over wire 2's end segment: the junction gives wire 2
        {95, 100, true, -1},      // over wire 1's end segment: it stays
        {180, 30, true, 4},       // over wire 4's end segment at the upper junction
        {20, 150, false, 1},      // a wire with no length is never picked
        {1000, -500, false, -4},  // far away: still the nearest (no distance limit)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestWireEnd(curDesc(), c.x, c.y, nullptr, c.resolve), c.pick)
            << c.x << "," << c.y << " resolve " << c.resolve;
    }
}

TEST_F(ViewWireEnds, TargetsSkipTheExcludedEnds) {
    struct Case {
        int32_t op, fromWire, fromEnd;
        bool preserve;
        std::set<std::pair<int, int>> excluded;
        double x, y;     // where the target is picked
        int32_t target;  // +wire end 1, -wire end 2
    };
    const Case cases[] = {
        // A new wire may not end on its own wire nor on the wires joined to it.
        {1, 1, 1, false, {{1, 1}, {1, 2}, {2, 1}}, 100, 100, 3},
        {1, 3, 1, false, {{3, 1}, {3, 2}, {4, 1}}, 180, 40, -4},
        // A moved end may not land on its wire's other end or on the ends joined there.
        {2, 1, 2, false, {{1, 1}, {1, 2}, {2, 1}}, 180, 100, -2},
        {2, 3, 1, false, {{3, 1}, {3, 2}, {4, 1}, {4, 2}}, 180, 10, -2},
        // Preserving connections moves wire 2's end too: its far end is excluded as well.
        {2, 1, 2, true, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, 180, 100, -3},
    };
    for (const Case& c : cases) {
        const VAExcludedEnds ex =
            MarkExcludedWireEnds(curDesc(), c.op, c.fromWire, c.fromEnd, c.preserve);
        std::set<std::pair<int, int>> got;
        for (int w = 1; w <= 5; ++w) {
            for (int e = 1; e <= 2; ++e) {
                if (ex.excluded(w, e)) {
                    got.insert({w, e});
                }
            }
        }
        EXPECT_EQ(got, c.excluded) << "op " << c.op << " from " << c.fromWire << "/" << c.fromEnd;
        EXPECT_EQ(NearestWireEnd(curDesc(), c.x, c.y, &ex, false), c.target)
            << "op " << c.op << " from " << c.fromWire << "/" << c.fromEnd;
    }
    // A "from" end that no longer exists excludes nothing.
    EXPECT_FALSE(MarkExcludedWireEnds(curDesc(), 1, 9, 1, false).excluded(1, 1));
}

TEST_F(ViewWireEnds, NewWireTakesTheSegmentDensityOfItsStart) {
    // Wire 1: 10 m of 21 segments; wire 2 has no length.
    setWires({{0, 0, 10, 0, 21},
              {0, 0, 0, 0, 3},
              {15, 0, 15, 1, 1},
              {0, 0.1f, 0, 1, 1},
              {0, 7.5f, 0, 8, 1}});
    struct Case {
        int32_t from, fromEnd, to, toEnd, segs;
    };
    const Case cases[] = {
        {1, 2, 3, 1, 10},  // 5 m: 10.5 rounds half to even
        {1, 1, 4, 1, 1},   // 0.1 m: 0.21 becomes 1
        {1, 1, 5, 1, 16},  // 7.5 m: 15.75
        {2, 1, 3, 1, 0},   // the start has no length
        {1, 1, 9, 1, 0},   // no such wire
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnWireSegs(curDesc(), c.from, c.fromEnd, c.to, c.toEnd), c.segs)
            << c.from << "/" << c.fromEnd << " to " << c.to << "/" << c.toEnd;
    }
}

}  // namespace
