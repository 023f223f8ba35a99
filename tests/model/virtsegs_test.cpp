/*
 * Covers virtual segments, which item records hold as negative wire numbers. AppendVirtSegWire()
 * copies a description and turns them into one extra real wire with a segment for each number in
 * use, and VirtWireToVirtSegs() undoes this by means of a map from segment to number.
 * MapVirtSegNumbers() and RenumberVirtSegRefs() settle clashes when two sets of numbers meet. The
 * descriptions are local to the tests; the engine and wire-loss states are global and are reset by
 * the tests that use them.
 */
#include "common/enginecaps.h"
#include "model/descarraytools.h"
#include "model/wireloss.h"

#include <gtest/gtest.h>

namespace {

// Ten real wires of 50 segments and three loads on virtual segments 2, 5 and 9.
Description tenWiresWithVirtualLoads() {
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 10, false);
    for (int w = 1; w <= 10; ++w) {
        d.WireSegs(w) = 50;
        d.WireEnds(2, 2, w) = 1.0f;
        d.WireDia(w) = 0.001f;
    }
    tools.ResizeLoads(d, 4, false);
    // Out of order on purpose: load 1 is on 5 and load 2 on 2, so the number of a load cannot be
    // mistaken for the rank of its segment.
    const int virt[] = {5, 2, 9};
    for (int i = 1; i <= 3; ++i) {
        d.ObjPos(objtype::Load, objfield::Wire, 1, i) = static_cast<float>(-virt[i - 1]);
    }
    d.ObjPos(objtype::Load, objfield::Wire, 1, 4) = 3;  // an ordinary load on wire 3
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 4) = 50;
    return d;
}

// The numbers in use, sorted as {2, 5, 9}, become segments 1, 2 and 3 of wire 11, and the loads
// follow them there.
TEST(VirtualSegments, AppendedWireCarriesTheVirtualItems) {
    resetEngineState();
    Description src = tenWiresWithVirtualLoads();
    Description dst;
    VArray<int32_t, 1> list;
    int newWire = 0;
    DescArrayTools().AppendVirtSegWire(2.0f, src, dst, list, -1, true, 0, newWire, true);
    ASSERT_EQ(newWire, 11);
    EXPECT_EQ(dst.DescRecord.NWires, 11);
    EXPECT_EQ(dst.DescRecord.NVirtSegs, 3);
    EXPECT_EQ(src.DescRecord.NWires, 10);  // the source is left as it was
    EXPECT_EQ(src.ObjPos(objtype::Load, objfield::Wire, 1, 1), -5.0f);
    // The expected figures follow from the 2.0 passed in: 100 x 2 = 200, 101 x 2 = 202, a diameter
    // of 0.0002 x 2, and 0.002 per segment in x and z, so 0.006 for three.
    EXPECT_FLOAT_EQ(dst.WireEnds(1, 1, 11), 200.0f);
    EXPECT_FLOAT_EQ(dst.WireEnds(3, 1, 11), 202.0f);
    EXPECT_FLOAT_EQ(dst.WireEnds(1, 2, 11), 200.006f);
    EXPECT_FLOAT_EQ(dst.WireEnds(3, 2, 11), 202.006f);
    EXPECT_EQ(dst.WireSegs(11), 3);
    EXPECT_FLOAT_EQ(dst.WireDia(11), 0.0004f);
    EXPECT_EQ(dst.WireGauge(11), -1);
    // Virtual segment 5 is the second of {2, 5, 9}.
    EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::Wire, 1, 1), 11.0f);
    // The centre of segment 2 of 3 is (2 - 0.5) / 3 = 50 %.
    EXPECT_FLOAT_EQ(dst.ObjPos(objtype::Load, objfield::PosPct, 1, 1), 50.0f);
    // Ten wires of 50 segments come first, so the second segment of the new wire is 500 + 2 = 502.
    EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1), 502.0f);
    EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::AbsSeg, 1, 2), 501.0f);
    EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::Wire, 1, 4), 3.0f);
    EXPECT_EQ(dst.DescRecord.NLoads, 4);  // no loss loads asked for

    // And back: the wire becomes virtual segments again.
    VArray<int32_t, 1> map(1, 3);
    map(1) = 2;
    map(2) = 5;
    map(3) = 9;
    // Load 1 sits on segment 2 of the wire, and map(2) = 5 gives it back as -5. Position has no
    // meaning on a virtual segment and is expected to be 0.
    ASSERT_TRUE(DescArrayTools().VirtWireToVirtSegs(11, map, dst, false, 999));
    EXPECT_EQ(dst.DescRecord.NWires, 10);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::Wire, 1, i),
                  src.ObjPos(objtype::Load, objfield::Wire, 1, i));
        EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::PosPct, 1, i), 0.0f);
    }
}

// Three numbers in use give four segments here, so the centres are at 12.5, 37.5 and 62.5 %, and
// the last segment carries no virtual item.
TEST(VirtualSegments, NEC5KindAddsASpareSegmentAndLossLoads) {
    resetEngineState();
    engineState().CurCEType = cetype::NEC5D;
    Description src = tenWiresWithVirtualLoads();
    Description dst;
    VArray<int32_t, 1> list;
    int newWire = 0;
    DescArrayTools().AppendVirtSegWire(2.0f, src, dst, list, 1e10f, true, 0, newWire, true);
    // Reset before the first ASSERT, which would leave the test early and pass the engine type on
    // to the next one.
    resetEngineState();
    ASSERT_EQ(newWire, 11);
    EXPECT_EQ(dst.WireSegs(11), 4);
    EXPECT_FLOAT_EQ(dst.WireDia(11), 0.0004f);
    EXPECT_FLOAT_EQ(dst.ObjPos(objtype::Load, objfield::PosPct, 1, 2), 12.5f);
    EXPECT_FLOAT_EQ(dst.ObjPos(objtype::Load, objfield::PosPct, 1, 1), 37.5f);
    EXPECT_FLOAT_EQ(dst.ObjPos(objtype::Load, objfield::PosPct, 1, 3), 62.5f);
    // One loss load per segment of the virtual wire.
    ASSERT_EQ(dst.DescRecord.NLoads, 8);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(dst.LoadZ(4 + k), (ZVal{1e10f, 0}));
        // The new rows follow the four existing loads, row 4 + k on segment 500 + k.
        EXPECT_EQ(dst.ObjPos(objtype::Load, objfield::AbsSeg, 1, 4 + k), 500.0f + k);
    }
}

// newWire must come back as 0, not the -1 it started with. A loss value is passed, yet without a
// new wire there is nothing to load.
TEST(VirtualSegments, NoVirtualSegmentsNoWire) {
    resetEngineState();
    Description src;
    DescArrayTools().ResizeWires(src, 2, false);
    Description dst;
    VArray<int32_t, 1> list;
    int newWire = -1;
    DescArrayTools().AppendVirtSegWire(1.0f, src, dst, list, 50, true, 0, newWire, true);
    EXPECT_EQ(newWire, 0);
    EXPECT_EQ(dst.DescRecord.NWires, 2);
    EXPECT_EQ(dst.DescRecord.NLoads, 0);
}

// Wire 2 is taken out, so the source on wire 3 moves to wire 2. On three segments, 50 % falls in
// segment 2, which is mapped to 5, and 83.33 % in segment 3, mapped to 9. The stub mark must go,
// as the line end now has a virtual segment.
TEST(VirtualSegments, ReadBackMovesLaterWiresDown) {
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 3, false);
    d.WireSegs(2) = 3;
    tools.ResizeSources(d, 1, false);
    tools.ResizeLoads(d, 1, false);
    tools.ResizeTLines(d, 1, false);
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 3;  // after the virtual wire
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50;
    d.ObjPos(objtype::TLine, objfield::Wire, 2, 1) = 2;
    d.ObjPos(objtype::TLine, objfield::PosPct, 2, 1) = 83.33f;
    d.ObjPos(objtype::TLine, objfield::Stub, 2, 1) = static_cast<float>(kStubOpen);
    VArray<int32_t, 1> map(1, 3);
    map(1) = 2;
    map(2) = 5;
    map(3) = 9;
    ASSERT_TRUE(tools.VirtWireToVirtSegs(2, map, d, false, 999));
    EXPECT_EQ(d.DescRecord.NWires, 2);
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 1), 2.0f);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), -5.0f);
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 2, 1), -9.0f);
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Stub, 2, 1), 0.0f);
}

TEST(VirtualSegments, Renumbering) {
    struct Case {
        std::vector<int> existing;
        std::vector<int> incoming;
        int limit;
        std::vector<int> expected;
    };
    std::vector<int> upTo150;
    for (int i = 1; i <= 150; ++i)
        upTo150.push_back(i);
    std::vector<int> upTo997;
    for (int i = 1; i <= 997; ++i)
        upTo997.push_back(i);
    // An offset of whole hundreds above the largest existing number is tried first: 3 gives 100,
    // so 1 becomes 101, and 150 gives 200. After 950 it would be 1000, past the limit of 999, so
    // numbering goes on at 951. When that does not fit either, gaps are filled, skipping 3 in the
    // fourth row.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2}, 999, {101, 102}},
        {upTo150, {1, 2, 3, 4, 5}, 999, {201, 202, 203, 204, 205}},
        {{1, 2, 950}, {1, 2}, 999, {951, 952}},  // no round offset fits: after the largest
        {{3, 999}, {1, 2, 5}, 999, {1, 2, 4}},   // free numbers from 1 upward
        {upTo997, {1, 2}, 999, {998, 999}},
    };
    for (const Case& c : cases) {
        // The map serves as input and output: it goes in with the incoming numbers and comes back
        // with their replacements.
        VArray<int32_t, 1> map(1, static_cast<int>(c.incoming.size()));
        for (std::size_t i = 0; i < c.incoming.size(); ++i)
            map(static_cast<int>(i) + 1) = c.incoming[i];
        ASSERT_TRUE(
            DescArrayTools().MapVirtSegNumbers(c.existing, c.incoming, c.limit, map, false));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(map(static_cast<int>(i) + 1), c.expected[i]) << c.limit << " " << i;
        }
    }
    // Keyed form.
    VArray<int32_t, 1> keyed;
    ASSERT_TRUE(DescArrayTools().MapVirtSegNumbers({1, 2, 3}, {1, 2}, 999, keyed, true));
    // In this form the old number is the subscript, so the table reaches up to the limit. 3 is not
    // among the incoming numbers and maps to itself.
    EXPECT_EQ(keyed.UBound(), 999);
    EXPECT_EQ(keyed(1), 101);
    EXPECT_EQ(keyed(3), 3);
    // Out of numbers: refused, the map is left as it was.
    VArray<int32_t, 1> map(1, 3);
    map(1) = 1;
    map(2) = 2;
    map(3) = 3;
    // Only 998 and 999 are free, but three numbers are wanted.
    EXPECT_FALSE(DescArrayTools().MapVirtSegNumbers(upTo997, {1, 2, 3}, 999, map, false));
    EXPECT_EQ(map(3), 3);

    // References stored with the offset 999 take their new numbers.
    Description d;
    DescArrayTools().ResizeSources(d, 1, false);
    DescArrayTools().ResizeNets(d, 1, false);
    d.ObjPos(objtype::Source, objfield::Wire, 2, 1) = -1000;  // end 2 of a split source
    d.ObjPos(objtype::Net, objfield::Wire, 1, 1) = -5;        // an existing one stays
    d.ObjPos(objtype::Net, objfield::Wire, 2, 1) = -1001;
    VArray<int32_t, 1> offsetMap(1, 2);
    offsetMap(1) = 101;
    offsetMap(2) = 102;
    // -1000 is 999 + 1 and takes map entry 1, -1001 takes entry 2. -5 is within the offset and
    // therefore belongs to the existing set.
    DescArrayTools().RenumberVirtSegRefs(999, offsetMap, d.ObjPos, d.DescRecord);
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 2, 1), -101.0f);
    EXPECT_EQ(d.ObjPos(objtype::Net, objfield::Wire, 1, 1), -5.0f);
    EXPECT_EQ(d.ObjPos(objtype::Net, objfield::Wire, 2, 1), -102.0f);
}

TEST(VirtualSegments, ReadBackWithRenumbering) {
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 1, false);
    d.WireSegs(1) = 2;
    tools.ResizeLoads(d, 2, false);
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = -1;  // already in use
    d.ObjPos(objtype::Load, objfield::Wire, 1, 2) = 1;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 2) = 75;
    VArray<int32_t, 1> map(1, 2);
    map(1) = 1;
    map(2) = 2;
    // The true asks for renumbering. Number 1 is in use, so {1, 2} becomes {101, 102}, and the
    // load at 75 % of two segments lands on the second.
    ASSERT_TRUE(tools.VirtWireToVirtSegs(1, map, d, true, 999));
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), -1.0f);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 2), -102.0f);
}

// Wires with their own loss get one load row per segment: 5 + 7 = 12 for wires 1 and 3. Two loads
// exist already, so the first new row is 3 and the last is 14.
TEST(VirtualSegments, WireLossLoadRows) {
    resetWireLossState();
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 3, false);
    d.WireSegs(1) = 5;
    d.WireSegs(3) = 7;
    tools.ResizeLoads(d, 2, false);
    int added = -1;
    int first = 0;
    tools.AddWireLossLoadRows(d, added, first);
    EXPECT_EQ(added, 0);  // one material for all wires
    wireLossState().CurWireLossRow = 0;
    wireLossState().OwnLossWires = {1, 3};
    tools.AddWireLossLoadRows(d, added, first);
    EXPECT_EQ(added, 12);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(d.DescRecord.NLoads, 14);
    EXPECT_EQ(d.LoadZ.UBound(), 14);
    // The loss state is global, so the wire list set above must not reach later tests.
    resetWireLossState();
}

}  // namespace
