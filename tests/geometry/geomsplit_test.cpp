/*
 * Checks that splitting wires keeps everything attached to them in the right place. A split puts
 * the pieces where the old wire stood, shifts later wires up, moves each load to the piece that
 * now holds its position, and updates the caller's zero-based rows to the first piece of each
 * selected wire. SplitWiresCommand and ConvertSegJctnIntersections record undo steps, while
 * SplitWires does the work from explicit counts.
 */
#include "geomfakes.h"

#include "geometry/splitwires.h"

namespace {

using Split = GeomTest;
using V = std::vector<float>;

TEST_F(Split, OneWireIntoTwoPiecesWithItemsFollowing) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 7, 7}, {5, 0, 0, 6, 0, 0}});
    Description& d = curDesc();
    d.WireInsul(2, 2) = 0.001f;
    addLoad(2, 50);
    addLoad(3, 10);
    std::vector<int> rows{1};
    ASSERT_TRUE(SplitWiresCommand(rows, 2));
    ASSERT_EQ(d.DescRecord.NWires, 4);
    EXPECT_EQ(rows, std::vector<int>{1});
    EXPECT_EQ(endsOf(2), (V{0, 0, 0, 0, 0, 3.5f}));
    EXPECT_EQ(endsOf(3), (V{0, 0, 3.5f, 0, 0, 7}));
    EXPECT_EQ(endsOf(4), (V{5, 0, 0, 6, 0, 0}));
    // Seven segments don't halve evenly, so both pieces are rounded up to 4.
    EXPECT_EQ(d.WireSegs(2), 4);
    EXPECT_EQ(d.WireSegs(3), 4);
    EXPECT_EQ(d.WireInsul(2, 3), 0.001f);
    // The load at 50% sits exactly on the new joint and goes to the start of the second piece, not
    // the end of the first.
    EXPECT_EQ(loadWire(1), 3.0f);
    EXPECT_EQ(loadPct(1), 0.0f);
    EXPECT_EQ(loadWire(2), 4.0f);
    EXPECT_EQ(loadPct(2), 10.0f);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("convert seg jctn intersections")});
}

TEST_F(Split, OnePiecePerSegment) {
    setWires({{0, 0, 0, 4, 0, 0, 4}});
    addLoad(1, 100);
    addLoad(1, 30);
    addLoad(1, 0);
    std::vector<int> rows{0};
    ASSERT_TRUE(SplitWiresCommand(rows, 1));
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    for (int w = 1; w <= 4; ++w) {
        EXPECT_EQ(endsOf(w), (V{float(w - 1), 0, 0, float(w), 0, 0}));
        EXPECT_EQ(curDesc().WireSegs(w), 1);
    }
    // The far end has no next piece, so 100% stays at the end of wire 4. For 30% of four segments
    // the position is 1.2, which is wire 2 at 20%.
    EXPECT_EQ((V{loadWire(1), loadPct(1)}), (V{4, 100}));
    EXPECT_EQ(loadWire(2), 2.0f);
    EXPECT_FLOAT_EQ(loadPct(2), 20.0f);
    EXPECT_EQ((V{loadWire(3), loadPct(3)}), (V{1, 0}));
}

TEST_F(Split, AdjacentWiresAndTheRowMap) {
    setWires(
        {{0, 0, 0, 1, 0, 0}, {0, 0, 1, 3, 0, 1, 3}, {0, 0, 2, 3, 0, 2, 3}, {0, 0, 3, 1, 0, 3}});
    addLoad(4, 50);
    std::vector<int> rows{1, 2};
    // Two wires into three pieces each need 2 * 2 = 4 extra rows, giving 8 wires. Row 2 becomes
    // row 4, as the first wire gained two rows ahead of it.
    SplitWires(rows, 2, 3, 4);
    ASSERT_EQ(curDesc().DescRecord.NWires, 8);
    EXPECT_EQ(rows, (std::vector<int>{1, 4}));
    EXPECT_EQ(endsOf(5), (V{0, 0, 2, 1, 0, 2}));
    EXPECT_EQ(endsOf(8), (V{0, 0, 3, 1, 0, 3}));
    EXPECT_EQ(loadWire(1), 8.0f);

    // The map is indexed by wire and ends at 3, while the only load is now on wire 8, so nothing
    // may be reported as changed.
    std::vector<int> map{0, 0, 5, 0};
    bool changed = false;
    RenumberRefsByMap(curDesc(), map, changed);
    EXPECT_FALSE(changed);
}

TEST_F(Split, OneSegmentWiresAndWrongRowCounts) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 2, 0, 1, 2}});
    std::vector<int> rows{0};
    EXPECT_FALSE(SplitWiresCommand(rows, 1));
    EXPECT_EQ(messages.messages().last(),
              QStringLiteral("All selected wires have only one segment. Unable to split as "
                             "requested."));
    // One splittable wire in the selection is enough; wire 1 passes through whole and wire 2
    // becomes wires 2 and 3.
    rows = {0, 1};
    ASSERT_TRUE(SplitWiresCommand(rows, 1));
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));

    // A new-row count that does not match the pieces would lose wires: it is recounted.
    setWires({{0, 0, 0, 1, 0, 0, 2}, {5, 0, 0, 6, 0, 0}});
    rows = {0};
    SplitWires(rows, 1, 2, 5);
    ASSERT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_EQ(endsOf(3), (V{5, 0, 0, 6, 0, 0}));
}

TEST_F(Split, SegmentJunctionIntersections) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 4, 4}, {0, 0, 0, 2, 0, 0, 2}});
    host.findings = {{5, 2, 10, 1, 0}, {0, 0, 0, 0, 0}, {1, 3, 9, 0, 0}};
    ConvertSegJctnIntersections();
    // Wire 2 is cut into its four segments, and wire 3 moves to 6 uncut: 1 + 4 + 1 wires.
    EXPECT_EQ(curDesc().DescRecord.NWires, 6);
    EXPECT_EQ(endsOf(6), (V{0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(host.undoCaptions.size(), 1);
    host.findings.clear();
    ConvertSegJctnIntersections();
    EXPECT_EQ(host.undoCaptions.size(), 1);
}

}  // namespace
