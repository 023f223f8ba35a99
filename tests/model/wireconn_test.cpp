/*
 * Tests how wires are joined at their ends and how items find their segments, through
 * WireConnAndPlace() and the functions around it. A test describes a few wires with makeDesc(),
 * adds items, and calls connect(), which fills WireConn, WireLength, WireStatus, the segment table
 * and the placement fields that the later queries read. Junction results are rings: each end names
 * the next one, so following them leads back to the start. Engine flags and connection settings
 * are global and must be set before connect(); the fixture resets them around each test.
 */
#include "model/wireconn.h"
#include "common/enginecaps.h"
#include "common/vberror.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/qxwf17lib.h"
#include "model/segtable.h"
#include "model/virtsegusers.h"
#include "platform/outsidelib.h"
#include "testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace {

// One wire: its two end points and its number of segments.
struct WireGeom {
    float x1, y1, z1, x2, y2, z2;
    int segs;
};

// A description with the given wires, no items, the given ground letter.
Description makeDesc(std::initializer_list<WireGeom> wires, const char* ground = "F") {
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, static_cast<int>(wires.size()), true);
    int w = 0;
    for (const WireGeom& g : wires) {
        ++w;
        d.WireEnds(1, 1, w) = g.x1;
        d.WireEnds(2, 1, w) = g.y1;
        d.WireEnds(3, 1, w) = g.z1;
        d.WireEnds(1, 2, w) = g.x2;
        d.WireEnds(2, 2, w) = g.y2;
        d.WireEnds(3, 2, w) = g.z2;
        d.WireSegs(w) = g.segs;
        d.WireDia(w) = 0.001f;
    }
    d.DescRecord.GroundLetter = ground;
    d.DescRecord.AnalysisLetter = "H";
    return d;
}

// Passes a tolerance of 1/1000 and drops the count of unmatched ends. With inhibit true, joined
// ends that differ slightly stay where they are.
void connect(Description& d, bool inhibit = false) {
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, inhibit);
}

// Returns the number of the new source, which tests use to look up its fields after connect().
int addSource(Description& d, float wire, float pct, const char* type = "V") {
    DescArrayTools tools;
    const int i = d.DescRecord.NSources + 1;
    tools.ResizeSources(d, i, false);
    d.SrcType(i) = QString::fromLatin1(type);
    d.ObjPos(objtype::Source, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, i) = pct;
    return i;
}

// The default connection "S" is a series load, which is refused on a virtual segment; tests that
// need one there pass "P".
int addLoad(Description& d, float wire, float pct, const char* conn = "S") {
    DescArrayTools tools;
    const int i = d.DescRecord.NLoads + 1;
    tools.ResizeLoads(d, i, false);
    d.LoadConn(i) = QString::fromLatin1(conn);
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
    return i;
}

// A length of 0 asks for the real distance between the ends and a negative one is in degrees. A
// stub code other than 0 turns that end into a stub, which needs no wire.
int addLine(Description& d, float w1, float p1, float w2, float p2, float length, int stub1 = 0,
            int stub2 = 0) {
    DescArrayTools tools;
    const int i = d.DescRecord.NTLines + 1;
    tools.ResizeTLines(d, i, false);
    d.TLData(1, i) = 50;
    d.TLData(2, i) = length;
    d.TLData(3, i) = 1;
    // Entry 0 is filler so that the end number 1 or 2 can be the subscript.
    const float w[3] = {0, w1, w2};
    const float p[3] = {0, p1, p2};
    const int stub[3] = {0, stub1, stub2};
    for (int e = 1; e <= 2; ++e) {
        d.ObjPos(objtype::TLine, objfield::Wire, e, i) = w[e];
        d.ObjPos(objtype::TLine, objfield::PosPct, e, i) = p[e];
        d.ObjPos(objtype::TLine, objfield::Stub, e, i) = static_cast<float>(stub[e]);
    }
    return i;
}

float field(const Description& d, int t, int f, int e, int i) {
    return d.ObjPos(t, f, e, i);
}

// Resets the engine and connection state on both sides of a test, so a setting such as CurCEIsNEC5
// or a pending end edit does not carry over.
class WireConn : public ::testing::Test {
protected:
    void SetUp() override {
        // Test programs sit in a sub-folder; the libraries in the build folder.
        setLibraryFolder(testsupport::buildDir());
        resetEngineState();
        resetWireConnState();
    }
    void TearDown() override {
        resetEngineState();
        resetWireConnState();
        setLibraryFolder(QString());
    }
};

// ---- positions --------------------------------------------------------------------------------

TEST_F(WireConn, ConvertObjPositionCentreAndJunction) {
    // Wire 2 of 10 segments after a wire of 4: its first absolute segment is 5.
    Description d = makeDesc({{0, 0, 0, 0, 0, 1, 4}, {0, 0, 2, 0, 0, 12, 10}});
    // ConvertObjPosition() needs this table to turn a segment on the wire into an absolute one.
    BuildSegTable(2, d.WireSegs, d.WireSegRange);
    struct Case {
        float pos;
        bool junction;
        int onWire;
        float act;
    };
    // With 10 segments, each covers 10 %. In centre mode 10.01 lies in segment 2, whose centre is
    // 15 %. In junction mode the position is rounded to a multiple of 10 %: 1.5 and 2.5 segments
    // both go to junction 2. Values outside 0 to 100 are drawn to the nearer end.
    const Case cases[] = {
        {0, false, 1, 5},       {100, false, 10, 95}, {10, false, 1, 5},  // boundary: lower segment
        {10.01f, false, 2, 15}, {55, false, 6, 55},   {0, true, 0, 0},   {10, true, 1, 10},
        {15, true, 2, 20},  // halves to the even junction
        {25, true, 2, 20},      {100, true, 10, 100}, {-20, true, 0, 0}, {250, false, 10, 95},
    };
    for (const Case& c : cases) {
        int32_t absSeg = 0;
        int32_t onWire = 0;
        float act = 0;
        ConvertObjPosition(d, 2, c.pos, absSeg, onWire, act, c.junction);
        EXPECT_EQ(onWire, c.onWire) << c.pos << " " << c.junction;
        // Wire 1 takes up the first 4 numbers. Junction 0 of wire 2 therefore gives 4, although
        // segment 4 belongs to wire 1.
        EXPECT_EQ(absSeg, 4 + c.onWire) << c.pos << " " << c.junction;
        EXPECT_FLOAT_EQ(act, c.act) << c.pos << " " << c.junction;
    }

    // A NEC-5 kind engine places every item at junctions.
    engineState().CurCEIsNEC5 = true;
    int32_t absSeg = 0;
    int32_t onWire = 0;
    float act = 0;
    // The last argument asks for centre mode, which gave 5 % in the table above; 10 % shows that
    // the engine flag takes precedence.
    ConvertObjPosition(d, 2, 10, absSeg, onWire, act, false);
    EXPECT_EQ(onWire, 1);
    EXPECT_FLOAT_EQ(act, 10);
    engineState().CurCEIsNEC5 = false;

    // Position -1 derives one segment number from the other.
    absSeg = -1;
    onWire = 3;
    // The -1 in absSeg marks the value to be found: 4 + 3 = 7, and the centre of segment 3 is at
    // 25 %.
    ConvertObjPosition(d, 2, -1.0f, absSeg, onWire, act, false);
    EXPECT_EQ(absSeg, 7);
    EXPECT_FLOAT_EQ(act, 25);
    // Absolute segment 14 is the tenth of wire 2: its centre is at 95 % and its far junction at
    // 100 %.
    EXPECT_FLOAT_EQ(AbsSegToPosPct(d, 14, 2, false), 95);
    EXPECT_FLOAT_EQ(AbsSegToPosPct(d, 14, 2, true), 100);
    EXPECT_FLOAT_EQ(AbsSegToPosPct(7, 2, false, d.WireSegs), 25);
}

// Wire 1 has neither length nor segments, wire 2 has segments but no length, and wire 3 is
// ordinary. None of them may produce an infinity or a NaN.
TEST_F(WireConn, WireWithoutSegmentsOrLengthDividesByNothing) {
    Description d = makeDesc({{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 5}, {0, 0, 1, 0, 0, 2, 3}});
    const int onEmpty = addLoad(d, 1, 50, "P");
    const int onPoint = addLoad(d, 2, 50, "P");
    connect(d);
    for (int w = 1; w <= 3; ++w) {
        EXPECT_TRUE(std::isfinite(d.WireLength(w)));
    }
    // Wire 1 adds nothing to the numbering, so wire 2 starts at 1.
    EXPECT_EQ(d.WireSegRange(1, 2), 1);
    EXPECT_EQ(d.WireSegRange(2, 2), 5);
    // No segment to sit on: "No wire"; a zero-length wire still has its segments.
    EXPECT_EQ(field(d, objtype::Load, objfield::AbsSeg, 1, onEmpty), -1);
    EXPECT_EQ(field(d, objtype::Load, objfield::AbsSeg, 1, onPoint), 3);
    // The 9s are there to be overwritten: a wire without segments must give three zeros.
    int32_t absSeg = 9;
    int32_t onWire = 9;
    float act = 9;
    ConvertObjPosition(d, 1, 50, absSeg, onWire, act, true);
    EXPECT_EQ(absSeg, 0);
    EXPECT_EQ(onWire, 0);
    EXPECT_EQ(act, 0);
    EXPECT_EQ(GetSegLength(2, 3, d.WireLength, d.WireSegs), 0.0f);
}

// ---- junction rings -----------------------------------------------------------------------------

// Follows slot 1 and slot 2 from an end; the ends met on the way (the start included), or an
// empty set when the walk does not come back within the table's size.
std::set<std::pair<int, int>> ringOf(const Description& d, int w, int e) {
    std::set<std::pair<int, int>> seen{{w, e}};
    int cw = d.WireConn(1, e, w);
    int ce = d.WireConn(2, e, w);
    // A ring cannot hold more ends than the table has, two per wire, so this bound stops a walk
    // that has gone astray.
    for (int steps = 0; steps <= 2 * d.DescRecord.NWires; ++steps) {
        if (cw == w && ce == e) {
            return seen;
        }
        // Besides subscripts out of range, this catches a loop that closes on a later end and
        // would miss the start for good.
        if (cw < 1 || cw > d.DescRecord.NWires || (ce != 1 && ce != 2) ||
            !seen.insert({cw, ce}).second) {
            return {};
        }
        // Both slots must be read at the old position, so the new wire waits in nw until the end
        // has been read too.
        const int nw = d.WireConn(1, ce, cw);
        ce = d.WireConn(2, ce, cw);
        cw = nw;
    }
    return {};
}

// Compares the rings with groups known from the way the wires were generated. The expected groups
// come from whole-number grid points, so they do not depend on the tolerance logic being tested.
TEST_F(WireConn, RingsOverGeneratedJunctions) {
    // Wires between the points of a 6 x 6 x 3 grid, each end moved by at most 1e-5 m: far within
    // 1/1000 of the shortest segment (1 m / 20). Several wires meet at most points.
    std::mt19937 rng(12345);
    // The generator has a fixed seed, so a run can be repeated. The standard does not fix how
    // these distributions draw, so another library may build other wires.
    std::uniform_int_distribution<int> coordPick(0, 5);
    std::uniform_int_distribution<int> segPick(1, 20);
    std::uniform_real_distribution<float> jitter(-1e-5f, 1e-5f);
    struct Point {
        int x, y, z;
        // Orders points for the map below, and also serves as the equality test when wires are
        // drawn.
        bool operator<(const Point& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    };
    std::vector<std::pair<Point, Point>> wires;
    while (wires.size() < 300) {
        // Braces make the draws happen from left to right, which keeps the sequence fixed. The
        // remainder by 3 brings z down to 0, 1 or 2.
        const Point a{coordPick(rng), coordPick(rng), coordPick(rng) % 3};
        const Point b{coordPick(rng), coordPick(rng), coordPick(rng) % 3};
        // Neither point is less than the other, so they are the same and the wire would have no
        // length.
        if (!(a < b) && !(b < a)) {
            continue;
        }
        wires.emplace_back(a, b);
    }
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, static_cast<int>(wires.size()), true);
    d.DescRecord.GroundLetter = "F";
    // Records which wire ends were put at each grid point; this is the ring that connect() is
    // expected to find.
    std::map<Point, std::set<std::pair<int, int>>> atPoint;
    for (int w = 1; w <= static_cast<int>(wires.size()); ++w) {
        const Point p[2] = {wires[static_cast<std::size_t>(w - 1)].first,
                            wires[static_cast<std::size_t>(w - 1)].second};
        for (int e = 1; e <= 2; ++e) {
            const Point& q = p[e - 1];
            d.WireEnds(1, e, w) = static_cast<float>(q.x) + jitter(rng);
            d.WireEnds(2, e, w) = static_cast<float>(q.y) + jitter(rng);
            d.WireEnds(3, e, w) = static_cast<float>(q.z) + 1.0f + jitter(rng);
            atPoint[q].insert({w, e});
        }
        d.WireSegs(w) = segPick(rng);
        d.WireDia(w) = 0.001f;
    }
    // Identical wires are duplicates, which is no concern of the rings.
    connect(d);

    int multi = 0;
    for (const auto& [point, ends] : atPoint) {
        // Starts the walk from every end of a junction, since a ring broken at one link could
        // still look whole from another slot's neighbour.
        for (const auto& [w, e] : ends) {
            if (ends.size() == 1) {
                // An end that meets no other has 0 in slot 1.
                EXPECT_EQ(d.WireConn(1, e, w), 0) << w << "/" << e;
                continue;
            }
            EXPECT_EQ(ringOf(d, w, e), ends) << w << "/" << e;
            // Slot 3 holds the number of ends that meet, with a sign that does not matter here.
            EXPECT_EQ(std::abs(d.WireConn(3, e, w)), static_cast<int>(ends.size()));
            // Matching put every end of the junction on the same spot.
            const auto& [w0, e0] = *ends.begin();
            for (int c = 1; c <= 3; ++c) {
                // Exact equality, although the ends started up to 2e-5 m apart in each coordinate.
                EXPECT_EQ(d.WireEnds(c, e, w), d.WireEnds(c, e0, w0));
            }
        }
        multi += ends.size() > 2 ? 1 : 0;
    }
    // Guards against a draw with hardly any multiple junctions, for which the checks above would
    // prove little.
    EXPECT_GT(multi, 20);
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        // Matching moves ends by more than the 1e-6 allowed here, so lengths taken before the move
        // would show up as errors.
        EXPECT_NEAR(d.WireLength(w),
                    std::sqrt(std::pow(d.WireEnds(1, 2, w) - d.WireEnds(1, 1, w), 2) +
                              std::pow(d.WireEnds(2, 2, w) - d.WireEnds(2, 1, w), 2) +
                              std::pow(d.WireEnds(3, 2, w) - d.WireEnds(3, 1, w), 2)),
                    1e-6);
    }
}

TEST_F(WireConn, ToleranceFollowsTheShorterSegment) {
    // End gap 0.0008 m: within 1/1000 of wire 1's 1 m segments, not of wire 2's 0.1 m ones.
    Description d = makeDesc(
        {{0, 0, 1, 10, 0, 1, 10}, {10.0008f, 0, 1, 11, 0, 1, 10}, {10, 0, 1, 10, 0, 3, 2}});
    // The limit for wires 1 and 2 is 0.001 x 0.1 = 0.0001 m, which the gap of 0.0008 m exceeds.
    // Wire 3 starts exactly at the end of wire 1 and joins it.
    connect(d);
    EXPECT_EQ(d.WireConn(1, 2, 1), 3);
    EXPECT_EQ(d.WireConn(2, 2, 1), 1);
    EXPECT_EQ(d.WireConn(1, 1, 3), 1);
    EXPECT_EQ(d.WireConn(1, 1, 2), 0);

    // With matching inhibited, joined ends that differ are counted and left where they are.
    Description apart = makeDesc({{0, 0, 1, 10, 0, 1, 10}, {10.0005f, 0, 1, 20, 0, 1, 10}});
    int32_t unmatched = -1;
    // The gap of 0.0005 m is within 0.001 x 1 m, so the ends are joined, but with true as the last
    // argument they are not moved.
    WireConnAndPlace(apart, 0.001f, 1.005f, unmatched, true);
    EXPECT_EQ(unmatched, 1);
    EXPECT_EQ(apart.WireEnds(1, 1, 2), 10.0005f);
    EXPECT_EQ(apart.WireConn(1, 2, 1), 2);
    // connect-time results are not stored here by the call itself; the test hands the count over
    // before asking for the ends to be matched.
    wireConnState().ConnMismatchCount = unmatched;
    int refreshed = 0;
    wireConnState().refreshWiresGrid = [&] { ++refreshed; };
    int32_t result = 0;
    MakeWireEndsMatch(apart, result);
    EXPECT_EQ(result, 1);
    // The end of wire 2 moves onto that of wire 1, and the length follows. The count drops to 0,
    // and a second call then reports 0 and leaves the grid alone.
    EXPECT_EQ(apart.WireEnds(1, 1, 2), 10.0f);
    EXPECT_FLOAT_EQ(apart.WireLength(2), 10.0f);
    EXPECT_EQ(wireConnState().ConnMismatchCount, 0);
    EXPECT_EQ(refreshed, 1);
    MakeWireEndsMatch(apart, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(refreshed, 1);
}

// Reads one junction layout through several functions: the partner of an end, the walk round a
// junction, moving ends together, and what an item at a wire end is joined to.
TEST_F(WireConn, JunctionQueries) {
    // Wires 1, 2, 3 meet at the origin; wire 4 continues wire 3 alone; wire 5 stands on the
    // ground.
    Description d = makeDesc({{0, 0, 1, 1, 0, 1, 5},
                              {0, 0, 1, -1, 0, 1, 5},
                              {0, 0, 1, 0, 1, 1, 5},
                              {0, 1, 1, 0, 2, 1, 5},
                              {5, 5, 0, 5, 5, 1, 5}},
                             "P");
    connect(d);
    int32_t partner = 0;
    int32_t partnerEnd = 0;
    // A partner is named when exactly two ends meet. Otherwise the code tells why not: -3 for more
    // than two, -2 for an open end, -4 for a grounded one, and 0 for a wire that does not exist.
    EndJunctionPartner(3, 2, d.WireConn, partner, partnerEnd);
    EXPECT_EQ(partner, 4);
    EXPECT_EQ(partnerEnd, 1);
    EndJunctionPartner(1, 1, d.WireConn, partner, partnerEnd);
    EXPECT_EQ(partner, -3);
    EndJunctionPartner(1, 2, d.WireConn, partner, partnerEnd);
    EXPECT_EQ(partner, -2);
    EndJunctionPartner(5, 1, d.WireConn, partner, partnerEnd);
    EXPECT_EQ(partner, -4);
    // A grounded end is entered as joined to itself, with its own wire and end in the two slots.
    EXPECT_EQ(d.WireConn(1, 1, 5), 5);
    EXPECT_EQ(d.WireConn(2, 1, 5), 1);
    EndJunctionPartner(0, 1, d.WireConn, partner, partnerEnd);
    EXPECT_EQ(partner, 0);
    EXPECT_EQ(partnerEnd, 0);

    using Ends = std::vector<std::pair<int, int>>;
    // The end asked about is left out of its own list. Open and grounded ends give an empty one.
    EXPECT_EQ(TraceJunction(d, 2, 1), (Ends{{3, 1}, {1, 1}}));
    EXPECT_EQ(TraceJunction(d, 1, 2), Ends{});
    EXPECT_EQ(TraceJunction(d, 5, 1), Ends{});

    // Moving joined ends onto an end: a wire with a geometry error (other than too short) is
    // skipped, yet the end counts as moved.
    VArray<float, 3> coords = d.WireEnds;
    // The function changes the array it is given, so the test works on a copy and moves wire 1's
    // end to x = 0.5 in it.
    coords(1, 1, 1) = 0.5f;
    d.WireStatus(3) = wirestatus::Duplicate;
    bool moved = false;
    std::vector<int> list;
    GetConnectedWires(d, 1, 1, coords, moved, list);
    EXPECT_TRUE(moved);
    // The list names the wires actually moved, which leaves out wire 3; its x stays 0.
    EXPECT_EQ(list, std::vector<int>{2});
    EXPECT_EQ(coords(1, 1, 2), 0.5f);
    EXPECT_EQ(coords(1, 1, 3), 0.0f);
    GetConnectedWires(d, 1, 2, coords, moved, list);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(list.empty());

    // A load at the end of a source's wire: what it is joined to.
    const int src = addSource(d, 3, 100);
    // Positions very close to an end count as that end: 99.995 % and 0.004 % do, 99.98 % does not.
    const int load = addLoad(d, 1, 99.995f);
    const int mid = addLoad(d, 1, 99.98f);
    const int grounded = addLoad(d, 5, 0.004f);
    int32_t wire = 0;
    int32_t end = 0;
    int32_t other = 0;
    int32_t result = 0;
    FindEndJunction(105, src, d.ObjPos, d.WireConn, wire, end, other, result);
    // The result is 1 for a joined end, 0 for an open one, -1 for a grounded one and -2 for an
    // item that is not at an end. The other wire is given when it is the only one, wire 4 here; at
    // the triple junction further down it is 0.
    EXPECT_EQ(std::tie(wire, end, other, result), std::make_tuple(3, 2, 4, 1));
    FindEndJunction(2, load, d.ObjPos, d.WireConn, wire, end, other, result);
    EXPECT_EQ(std::tie(end, other, result), std::make_tuple(2, 0, 0));
    FindEndJunction(2, mid, d.ObjPos, d.WireConn, wire, end, other, result);
    EXPECT_EQ(result, -2);
    FindEndJunction(2, grounded, d.ObjPos, d.WireConn, wire, end, other, result);
    EXPECT_EQ(std::tie(end, result), std::make_tuple(1, -1));
    d.ObjPos(objtype::Load, objfield::PosPct, 1, load) = 0;
    FindEndJunction(2, load, d.ObjPos, d.WireConn, wire, end, other, result);
    EXPECT_EQ(std::tie(end, other, result), std::make_tuple(1, 0, 1));
}

// The pending edit names wire 2, end 1 and its new coordinates. The edited end keeps its place and
// wire 1 comes to it. The shift of 0.0001 m is within 1/1000 of the 0.2 m segments, so the ends
// still count as joined.
TEST_F(WireConn, PendingEndEditMovesTheJunction) {
    Description d = makeDesc({{0, 0, 1, 1, 0, 1, 5}, {1, 0, 1, 2, 0, 1, 5}});
    WireConnState& st = wireConnState();
    st.PendingEndEdit[0] = 2;
    st.PendingEndEdit[1] = 1;
    st.PendingEndCoords(1, 1) = 1.0001f;
    st.PendingEndCoords(2, 1) = 0;
    st.PendingEndCoords(3, 1) = 1;
    d.WireEnds(1, 1, 2) = 1.0001f;
    connect(d);
    // The request is used up by one pass, so later passes treat both ends alike again.
    EXPECT_EQ(st.PendingEndEdit[0], 0);
    EXPECT_EQ(d.WireEnds(1, 2, 1), 1.0001f);
    EXPECT_EQ(d.WireEnds(1, 1, 2), 1.0001f);
    EXPECT_FLOAT_EQ(d.WireLength(1), 1.0001f);
}

// ---- status ------------------------------------------------------------------------------------

TEST_F(WireConn, StatusBits) {
    // One status is expected per wire, without the working mark, which the check at the end adds.
    struct Case {
        const char* name;
        const char* ground;
        int engine;
        std::vector<WireGeom> wires;
        std::vector<int> status;
    };
    using wirestatus::Duplicate;
    using wirestatus::OnOrInGround;
    using wirestatus::ThroughGround;
    using wirestatus::TooShort;
    using wirestatus::ZeroLength;
    // Among duplicates the first wire stays unmarked, and neither direction nor segment count
    // matters. Where burial is allowed, crossing the ground must happen at a segment junction:
    // from z = 1 to -1 with 4 segments, one junction lies at 0 and the wire passes; with 3, the
    // middle segment runs from 0.33 to -0.33 and is marked ThroughGround.
    const Case cases[] = {
        {"zero length",
         "F",
         cetype::NEC2,
         {{1, 1, 1, 1, 1, 1, 3}, {0, 0, 1, 0, 0, 2, 3}},
         {ZeroLength, 0}},
        {"duplicate, either direction",
         "F",
         cetype::NEC2,
         {{0, 0, 1, 0, 0, 2, 3}, {0, 0, 2, 0, 0, 1, 5}, {0, 0, 1, 0, 0, 2, 3}},
         {0, Duplicate, Duplicate}},
        {"too short",
         "F",
         cetype::NEC2,
         {{0, 0, 1, 10, 0, 1, 1}, {10, 0, 1, 10.5f, 0, 1, 1}, {0, 0, 1, 0, 0, 1.0005f, 1}},
         {0, 0, TooShort}},
        {"standing on perfect ground",
         "P",
         cetype::NEC2,
         {{0, 0, 0, 0, 0, 5, 5}, {1, 0, 0, 2, 0, 0, 5}, {3, 0, 1, 3, 0, -1, 4}},
         {0, OnOrInGround, OnOrInGround}},
        {"real ground, MININEC type",
         "R",
         cetype::NEC4D,
         {{0, 0, 0, 0, 0, 5, 5}, {1, 0, 0, 2, 0, 0, 5}, {3, 0, -1, 3, 0, -2, 4}},
         {0, OnOrInGround, OnOrInGround}},
        {"real ground, buried wires allowed",
         "R",
         cetype::NEC4D,
         {{0, 0, 0, 0, 0, 5, 5},
          {1, 0, 0, 2, 0, 0, 5},
          {3, 0, -1, 3, 0, -2, 4},
          {4, 0, 1, 4, 0, -1, 4},
          {5, 0, 1, 5, 0, -1, 3}},
         {0, OnOrInGround, 0, 0, ThroughGround}},
        {"real ground with a NEC-2 engine",
         "R",
         cetype::NEC2,
         {{4, 0, 1, 4, 0, -1, 4}, {0, 0, 0, 0, 0, 5, 5}},
         {OnOrInGround, 0}},
        {"free space ignores z", "F", cetype::NEC2, {{1, 0, 0, 2, 0, 0, 5}}, {0}},
    };
    for (const Case& c : cases) {
        Description d;
        DescArrayTools tools;
        tools.ResizeWires(d, static_cast<int>(c.wires.size()), true);
        for (int w = 1; w <= static_cast<int>(c.wires.size()); ++w) {
            const WireGeom& g = c.wires[static_cast<std::size_t>(w - 1)];
            const float xyz[2][3] = {{g.x1, g.y1, g.z1}, {g.x2, g.y2, g.z2}};
            for (int e = 1; e <= 2; ++e) {
                for (int k = 1; k <= 3; ++k) {
                    d.WireEnds(k, e, w) = xyz[e - 1][k - 1];
                }
            }
            d.WireSegs(w) = g.segs;
            // Set beforehand so that the pass must clear or add its own bits without touching this
            // one.
            d.WireStatus(w) = wirestatus::Mark;
        }
        d.DescRecord.GroundLetter = c.ground;
        // The analysis letter comes from the case's name: text containing "MININEC" selects "M".
        // Renaming a case can therefore change what it tests.
        d.DescRecord.AnalysisLetter =
            std::string(c.name).find("MININEC") != std::string::npos ? "M" : "H";
        // Reset for each case, as the ground rules depend on the engine type.
        resetEngineState();
        engineState().CurCEType = c.engine;
        connect(d);
        for (int w = 1; w <= static_cast<int>(c.wires.size()); ++w) {
            // The working mark stays.
            EXPECT_EQ(d.WireStatus(w), c.status[static_cast<std::size_t>(w - 1)] | 1)
                << c.name << ", wire " << w;
        }
    }
}

TEST_F(WireConn, GroundChecks) {
    // 1 stands on the ground, 2 is buried from the surface down, 3 hangs above, 4 has no
    // length, 5 passes through at a segment junction.
    Description d = makeDesc({{0, 0, 0, 0, 0, 5, 5},
                              {1, 0, 0, 1, 0, -2, 4},
                              {2, 0, 1, 2, 0, 3, 4},
                              {3, 0, 1, 3, 0, 1, 4},
                              {5, 0, 1, 5, 0, -1, 4}},
                             "R");
    connect(d);
    VArray<int32_t, 1> codes;
    // One code per end: 1 on the ground, 2 above it, -1 below. Wire 2 starts at the surface and
    // goes down, so it gives 1 and -1; wire 4 has no length and gives zeros.
    const int expected[][2] = {{1, 2}, {1, -1}, {2, 2}, {0, 0}, {2, -1}};
    for (int w = 1; w <= 5; ++w) {
        CheckWireGndConn(d, w, codes);
        EXPECT_EQ(codes(1), expected[w - 1][0]) << w;
        EXPECT_EQ(codes(2), expected[w - 1][1]) << w;
    }
    // Both wires have an end at z = 0; the answer is true for the one that goes on below the
    // surface.
    EXPECT_FALSE(CkWireGndConn(d, 1));
    EXPECT_TRUE(CkWireGndConn(d, 2));
    CheckWireGndConn(d, 9, codes);
    EXPECT_EQ(codes(1), 0);

    // Where wires may be buried only wire 1 just touches (wire 2 continues below); otherwise
    // every wire reaching the ground counts.
    int32_t r1 = 0;
    int32_t r2 = 0;
    engineState().CurCEIsNEC4or5 = true;
    CheckWiresTouchGnd(d, r1, r2);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(r2, 1);
    engineState().CurCEIsNEC4or5 = false;
    CheckWiresTouchGnd(d, r1, r2);
    // Wires 1, 2 and 5 reach the ground, hence 3; wire 3 hangs above it and wire 4 has no length.
    EXPECT_EQ(r1, 3);
    EXPECT_EQ(r2, 1);
    Description high = makeDesc({{0, 0, 1, 0, 0, 5, 5}}, "R");
    connect(high);
    CheckWiresTouchGnd(high, r1, r2);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
}

// ---- placement ---------------------------------------------------------------------------------

TEST_F(WireConn, PlacementCodes) {
    // Wires 1 and 2 in line, wires 3 and 4 joining wire 1's end 1, and wire 5 standing on a
    // perfect ground.
    auto base = [] {
        // The end at (-1, 0, 5) is shared by three wires, the one at the origin by two, and the
        // far end of wire 2 is open. Wire 5 stands on the ground, so each kind of end is available
        // to the cases.
        return makeDesc({{-1, 0, 5, 0, 0, 5, 10},
                         {0, 0, 5, 1, 0, 5, 10},
                         {-1, 0, 5, -1, 1, 5, 10},
                         {-1, 0, 5, -1, -1, 5, 10},
                         {3, 0, 0, 3, 0, 2, 10}},
                        "P");
    };
    struct Case {
        const char* name;
        // Adds the item and returns which type, number and end to look at, because some refusals
        // are recorded at the second end.
        std::function<std::tuple<int, int, int>(Description&)> setUp;  // type, item, end
        float code;
    };
    const Case cases[] = {
        {"load on wire 0", [](Description& d) { return std::make_tuple(2, addLoad(d, 0, 50), 1); },
         -1},
        {"load beyond the last wire",
         [](Description& d) { return std::make_tuple(2, addLoad(d, 6, 50), 1); }, -1},
        {"split source at an open end",
         [](Description& d) { return std::make_tuple(1, addSource(d, 2, 100, "W"), 1); }, -2},
        {"split source where three wires meet",
         [](Description& d) { return std::make_tuple(1, addSource(d, 1, 0, "J"), 1); }, -3},
        {"split source at a grounded end",
         [](Description& d) { return std::make_tuple(1, addSource(d, 5, 0, "W"), 1); }, -4},
        {"second source on the same segment",
         [](Description& d) {
             // 50 % and 45 % of 10 segments both fall in segment 5, so the later source is
             // refused.
             addSource(d, 1, 50);
             return std::make_tuple(1, addSource(d, 1, 45), 1);
         },
         -5},
        {"line of no length from a virtual segment",
         [](Description& d) { return std::make_tuple(3, addLine(d, -1, 50, 1, 50, 0), 1); }, -6},
        {"line of no length from a stub",
         [](Description& d) {
             // A stub has no position to measure to, so a length of 0, which asks for the real
             // distance, cannot be worked out.
             return std::make_tuple(3, addLine(d, 1, 50, 0, 0, 0, 0, kStubShorted), 2);
         },
         -6},
        {"line with both ends on one segment",
         [](Description& d) { return std::make_tuple(3, addLine(d, 2, 41, 2, 49, 0), 2); }, -7},
        {"network with both ends on one virtual segment",
         [](Description& d) {
             // No helper exists for networks, so the table is filled here; both ends name virtual
             // segment 2.
             DescArrayTools tools;
             tools.ResizeNets(d, 1, false);
             d.ObjPos(objtype::Net, objfield::Wire, 1, 1) = -2;
             d.ObjPos(objtype::Net, objfield::Wire, 2, 1) = -2;
             return std::make_tuple(6, 1, 1);
         },
         -7},
        {"series load on a virtual segment",
         [](Description& d) { return std::make_tuple(2, addLoad(d, -3, 50, "S"), 1); }, -8},
        {"split source on a virtual segment",
         [](Description& d) { return std::make_tuple(1, addSource(d, -3, 50, "J"), 1); }, -8},
        {"line with two stub ends",
         [](Description& d) {
             return std::make_tuple(3, addLine(d, 0, 0, 0, 0, 2, kStubOpen, kStubShorted), 1);
         },
         -9},
        // Accepted placements: 0 for a parallel load on a virtual segment and a stub end with
        // no wire; a normal end gets its segment.
        {"parallel load on a virtual segment",
         [](Description& d) { return std::make_tuple(2, addLoad(d, -3, 50, "P"), 1); }, 0},
        {"stub end without a wire",
         [](Description& d) {
             return std::make_tuple(3, addLine(d, 1, 50, 0, 0, 2, 0, kStubOpen), 2);
         },
         0},
        {"conventional source at a multiple junction",
         [](Description& d) { return std::make_tuple(1, addSource(d, 1, 0), 1); }, 1},
    };
    for (const Case& c : cases) {
        // A new description for each case, so that an item from one cannot block a segment in the
        // next.
        Description d = base();
        const auto [t, item, end] = c.setUp(d);
        // Must follow setUp, since this is the call that places the items and writes the codes.
        connect(d);
        EXPECT_EQ(field(d, t, objfield::AbsSeg, end, item), c.code) << c.name;
        // The user's wire and position stay.
        bool error = false;
        PlaceObjectEnds(d, ObjectTypeLetter(t), item, error);
        // Placing a single item reports each refusal except -5. That one arises between sources,
        // and is reported when the whole type is placed, as the next test shows.
        EXPECT_EQ(error, c.code < 0 && c.code != -5) << c.name;
    }
}

// Here a whole type is placed at once, which brings in the clash between sources and a separate
// flag for line lengths.
TEST_F(WireConn, PlaceObjectsOfTypeFlags) {
    Description d = makeDesc({{0, 0, 1, 1, 0, 1, 10}});
    addSource(d, 1, 50);
    addSource(d, 1, 45);
    addSource(d, 1, 50);
    addLine(d, -1, 50, 1, 10, 0);
    connect(d);
    bool error = false;
    bool lineLength = false;
    PlaceObjectsOfType(d, objtype::Source, 3, error, lineLength);
    EXPECT_TRUE(error);
    // The first source keeps segment 5; the second and third fall in it too and get -5.
    EXPECT_EQ(field(d, 1, objfield::AbsSeg, 1, 1), 5);
    EXPECT_EQ(field(d, 1, objfield::AbsSeg, 1, 2), -5);
    EXPECT_EQ(field(d, 1, objfield::AbsSeg, 1, 3), -5);
    PlaceObjectsOfType(d, objtype::TLine, 1, error, lineLength);
    EXPECT_TRUE(error);
    // The line starts on a virtual segment and asks for the real distance, so both flags are
    // raised.
    EXPECT_TRUE(lineLength);
    // A count beyond the tables is cut to what they hold.
    PlaceObjectsOfType(d, objtype::Load, 5000, error, lineLength);
    EXPECT_FALSE(error);
    EXPECT_FALSE(lineLength);
}

// A split source takes up two segments, one on each side of a junction. The test follows both
// halves for a reversed junction, a straight one and a point inside a wire.
TEST_F(WireConn, SplitSources) {
    // Wires 1 and 2 leave the origin in opposite directions (end 1 to end 1); wire 3 continues
    // wire 1 from its end 2 (end 2 to end 1).
    Description d =
        makeDesc({{0, 0, 1, 1, 0, 1, 4}, {0, 0, 1, -1, 0, 1, 6}, {1, 0, 1, 2, 0, 1, 5}});
    const int atStart = addSource(d, 1, 0, "W");
    const int atFar = addSource(d, 1, 100, "J");
    const int inside = addSource(d, 2, 50, "W");
    connect(d);
    // Collects the absolute segment, wire, segment on the wire and actual position of one half, so
    // that they can be compared together.
    auto ends = [&](int i, int e) {
        return std::make_tuple(
            field(d, 1, objfield::AbsSeg, e, i), field(d, 1, objfield::UsedWire, e, i),
            field(d, 1, objfield::WireSeg, e, i), field(d, 1, objfield::ActPct, e, i));
    };
    EXPECT_EQ(ends(atStart, 1), std::make_tuple(1.0f, 1.0f, 1.0f, 12.5f));
    // Wire 2 begins after the 4 segments of wire 1, so its first segment is 5. The minus sign says
    // that the wire runs the other way, as both leave the junction by end 1. The centre of the
    // first of 6 segments is at 100 / 12 %.
    EXPECT_EQ(ends(atStart, 2), std::make_tuple(-5.0f, 2.0f, 1.0f, 100.0f / 12));
    // The second end repeats the wire the user named; the wire its half really occupies is in
    // UsedWire.
    EXPECT_EQ(field(d, 1, objfield::Wire, 2, atStart), 1.0f);
    EXPECT_EQ(field(d, 1, objfield::EnginePct, 1, atStart), 0.0f);
    EXPECT_EQ(ends(atFar, 1), std::make_tuple(4.0f, 1.0f, 4.0f, 87.5f));
    // Wire 3 follows 4 + 6 segments, so its first is 11. End 2 meets end 1, the direction carries
    // on, and the number stays positive.
    EXPECT_EQ(ends(atFar, 2), std::make_tuple(11.0f, 3.0f, 1.0f, 10.0f));
    EXPECT_EQ(field(d, 1, objfield::EnginePct, 1, atFar), 100.0f);
    // Inside a wire: the junction after segment 3 of wire 2, the halves on segments 3 and 4.
    EXPECT_EQ(ends(inside, 1), std::make_tuple(7.0f, 2.0f, 3.0f, 100.0f / 6 * 2.5f));
    // Compared for exact equality, so the arithmetic is written out step by step; a shorter form
    // could differ in the last bit.
    EXPECT_EQ(ends(inside, 2),
              std::make_tuple(8.0f, 2.0f, 4.0f, 100.0f / 6 * 2.5f + static_cast<float>(100.0 / 6)));

    // A conventional source clears the second end.
    d.SrcType(atStart) = QStringLiteral("V");
    bool error = false;
    // The source was placed as split before, and the second half must not remain once the letter
    // says conventional.
    PlaceObjectEnds(d, QStringLiteral("V"), atStart, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(field(d, 1, objfield::Wire, 2, atStart), 0.0f);
    EXPECT_EQ(field(d, 1, objfield::AbsSeg, 1, atStart), 1.0f);
    EXPECT_TRUE(IsSplitSource(d, atFar, 1));
    EXPECT_FALSE(IsSplitSource(d, atFar, 2));
    EXPECT_FALSE(IsSplitSource(d, atStart, 1));
}

// With a NEC-5 kind engine, items sit at junctions. This changes the numbers stored, and an open
// end, where no junction exists, is refused with -2.
TEST_F(WireConn, Nec5JunctionMode) {
    // Wire 1's end 1 is joined to wires 2 and 3.
    Description d =
        makeDesc({{0, 0, 1, 1, 0, 1, 10}, {0, 0, 1, -1, 0, 1, 10}, {0, 0, 1, 0, 1, 1, 10}});
    // Set before connect(), because placement reads the flag.
    engineState().CurCEIsNEC5 = true;
    const int atJunction = addLoad(d, 1, 0);
    const int atOpenEnd = addLoad(d, 1, 100);
    const int inside = addLoad(d, 2, 35);
    connect(d);
    // 0 is a valid result here, meaning the junction before the first segment; refusals are
    // negative. The segment on the wire is stored as -1 in that case.
    EXPECT_EQ(field(d, 2, objfield::AbsSeg, 1, atJunction), 0.0f);
    EXPECT_EQ(field(d, 2, objfield::WireSeg, 1, atJunction), -1.0f);
    EXPECT_EQ(field(d, 2, objfield::ActPct, 1, atJunction), 0.0f);
    EXPECT_EQ(field(d, 2, objfield::AbsSeg, 1, atOpenEnd), -2.0f);
    // 35 % of 10 segments is 3.5, which rounds to junction 4, or 40 %. Wire 1 has 10 segments, so
    // the absolute number is 14.
    EXPECT_EQ(field(d, 2, objfield::AbsSeg, 1, inside), 14.0f);
    EXPECT_EQ(field(d, 2, objfield::WireSeg, 1, inside), 4.0f);
    EXPECT_EQ(field(d, 2, objfield::ActPct, 1, inside), 40.0f);
}

// ---- segment table and line lengths ---------------------------------------------------------

TEST_F(WireConn, SegmentTableAndLineLengths) {
    VArray<int32_t, 1> segs(1, 3);
    segs(1) = 3;
    segs(2) = 0;
    segs(3) = 2;
    VArray<int32_t, 2> range;
    BuildSegTable(3, segs, range);
    EXPECT_EQ(range.LBound(2), 0);
    EXPECT_EQ(range(1, 0), 0);
    // Wire 2 has no segments and gets a range whose end lies before its start, 4 to 3. Wire 3 then
    // starts at 4 as if wire 2 were not there. Column 0 holds 0, so that wire 1 can start one
    // after it.
    const int expected[][2] = {{1, 3}, {4, 3}, {4, 5}};
    for (int w = 1; w <= 3; ++w) {
        EXPECT_EQ(range(1, w), expected[w - 1][0]);
        EXPECT_EQ(range(2, w), expected[w - 1][1]);
    }

    Description d = makeDesc({{0, 0, 0, 10, 0, 0, 10}, {0, 3, 0, 10, 3, 0, 10}});
    const int electrical = addLine(d, 1, 50, 2, 50, -90);
    d.TLData(3, electrical) = 0.66f;
    const int actual = addLine(d, 1, 50, 2, 50, 0);
    connect(d);
    // The 2.0 serves as the wavelength. The first flag asks for 0 in place of a computed distance,
    // and the second divides the result by the velocity factor.
    const auto length = [&](int tl, bool zeroForUnity, bool perVF) {
        return GetTLLength(tl, zeroForUnity, perVF, 2, 2.0f, d.WireEnds, d.WireSegRange, d.WireSegs,
                           d.TLData, d.ObjPos);
    };
    // 90 degrees is a quarter of 2 m, and times 0.66 gives 0.33 m. Dividing by the velocity factor
    // again gives 0.5 m.
    EXPECT_NEAR(length(electrical, false, false), 0.33f, 1e-6);
    EXPECT_NEAR(length(electrical, false, true), 0.5f, 1e-6);
    EXPECT_EQ(length(actual, true, true), 0.0f);
    // Both ends sit at the same place on wires 3 m apart.
    EXPECT_FLOAT_EQ(length(actual, false, false), 3.0f);
    d.TLData(3, actual) = 0;
    // A velocity factor of 0 must not be divided by; the plain distance comes back.
    EXPECT_FLOAT_EQ(length(actual, false, true), 3.0f);
    // The distance follows the segments the ends occupy.
    EXPECT_FLOAT_EQ(SegDistance(1, 20, 2, d.WireEnds, d.WireSegs), std::sqrt(9.0f + 9.0f * 9.0f));
}

// ---- virtual segment users --------------------------------------------------------------------

TEST_F(WireConn, VirtualSegmentUsers) {
    Description d = makeDesc({{0, 0, 1, 1, 0, 1, 10}});
    addLoad(d, 1, 50, "P");
    addLoad(d, 1, 60, "P");
    // The third load is the first on a virtual segment, so item numbers in the results must be
    // those of the table, not of the list.
    addLoad(d, -1, 0, "P");
    addLine(d, 1, 50, -1, 0, 1);
    addLine(d, 1, 20, -1, 0, 1);
    VArray<int32_t, 3> users;
    int32_t count = 0;
    int32_t most = 0;
    ListVirtSegUsers(d, users, count, most);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(most, 3);
    // The last subscript 0 holds the number of users. For each user the rows are virtual segment,
    // type, item and end, so the first one reads segment 1, type 2, load 3, end 1.
    EXPECT_EQ(users(1, 1, 0), 3);
    EXPECT_EQ(std::make_tuple(users(1, 1, 1), users(2, 1, 1), users(3, 1, 1), users(4, 1, 1)),
              std::make_tuple(1, 2, 3, 1));
    EXPECT_EQ(std::make_tuple(users(2, 1, 2), users(3, 1, 2), users(4, 1, 2)),
              std::make_tuple(3, 1, 2));
    EXPECT_FALSE(AnyVirtSegUnderUsed(d));
    EXPECT_EQ(VirtSegConnectionCells(d), (QList<QStringList>{{"V1:", "Load3", "TL1-2", "TL2-2"}}));

    // A lone source on virtual segment 4; while the plane wave excites the antenna it is not
    // counted.
    addSource(d, -4, 0);
    // Virtual segment 4 has one user, and a virtual segment needs two to connect anything.
    EXPECT_TRUE(AnyVirtSegUnderUsed(d));
    d.SourceKind = 1;
    EXPECT_FALSE(AnyVirtSegUnderUsed(d));
    d.SourceKind = 0;
    // The shorter row is filled with empty cells, so that rows have the same width.
    EXPECT_EQ(VirtSegConnectionCells(d),
              (QList<QStringList>{{"V1:", "Load3", "TL1-2", "TL2-2"}, {"V4:", "Src1", "", ""}}));

    QList<QStringList> shown;
    QString title;
    QString name;
    setShowListHandler([&](const QList<QStringList>& cells, const QString& t, const QString& n) {
        shown = cells;
        title = t;
        name = n;
    });
    // An empty description still opens the list, with one cell that says so.
    ShowVirtSegConnections(Description{});
    // The handler refers to local variables of this test, so it must be removed before they go out
    // of scope.
    setShowListHandler(nullptr);
    EXPECT_EQ(shown, (QList<QStringList>{{"No virtual segments defined."}}));
    EXPECT_EQ(title, QStringLiteral("Virtual Segment Connections"));
    EXPECT_EQ(name, QStringLiteral("frmVirtSegInfo"));
}

TEST_F(WireConn, NextFreeVirtSegAndManyUsers) {
    Description d = makeDesc({{0, 0, 1, 1, 0, 1, 10}});
    EXPECT_EQ(NextFreeVirtSeg(d, 1), 1);
    EXPECT_EQ(NextFreeVirtSeg(d, 7), 7);
    addLoad(d, -1, 0, "P");
    addLoad(d, -2, 0, "P");
    addLoad(d, -5, 0, "P");
    // The search goes upward from the number given: 1 and 2 are taken, so it stops at 3. From 5 it
    // goes to 6, and 4 is free at once.
    EXPECT_EQ(NextFreeVirtSeg(d, 1), 3);
    EXPECT_EQ(NextFreeVirtSeg(d, 5), 6);
    EXPECT_EQ(NextFreeVirtSeg(d, 4), 4);

    Description many = makeDesc({{0, 0, 1, 1, 0, 1, 10}});
    for (int i = 0; i < 12; ++i) {
        addLoad(many, -3, 0, "P");
    }
    VArray<int32_t, 3> users;
    int32_t count = 0;
    int32_t most = 0;
    ListVirtSegUsers(many, users, count, most);
    EXPECT_EQ(count, 1);
    // The count gives all 12 users, but no more than 10 are listed, and the largest list length is
    // reported as 10 too.
    EXPECT_EQ(users(1, 1, 0), 12);
    EXPECT_EQ(most, 10);
    EXPECT_EQ(users(3, 1, 10), 10);
    // One cell for the label and ten for the users.
    EXPECT_EQ(VirtSegConnectionCells(many).front().size(), 11);
}

// ---- the library itself -------------------------------------------------------------------------

TEST_F(WireConn, LibraryVersionAndBinding) {
    QXWf17Lib lib(testsupport::buildDir());
    char text[10];
    int32_t accepted = 0;
    lib.FORPgmInfo(1, 6012, accepted, text, 10);
    // accepted is -1 for yes and 0 for no, as the next call with 6013 shows.
    EXPECT_EQ(accepted, -1);
    // The text is padded with blanks to the length passed and has no terminating zero, so the
    // string is built with its length.
    EXPECT_EQ(std::string(text, 10), "7.0.0     ");
    lib.FORPgmInfo(1, 6013, accepted, text, 10);
    EXPECT_EQ(accepted, 0);
    char small[3] = {'x', 'x', 'x'};
    // The length passed is 2 while the buffer holds 3, and the last character must still be x
    // afterwards.
    lib.FORPgmInfo(1, 6012, accepted, small, 2);
    EXPECT_EQ(std::string(small, 3), "7.x");

    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Creating the object with a folder that lacks the library raises nothing; the error comes
    // with the first call.
    QXWf17Lib missing(empty.path());
    try {
        missing.FORPgmInfo(1, 6012, accepted, text, 10);
        // Without this line the test would pass when no exception is thrown.
        FAIL() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), vberr::FileNotFound);
        EXPECT_TRUE(e.description().contains(empty.path() + QStringLiteral("/QXWf17.so")));
    }
}

}  // namespace
