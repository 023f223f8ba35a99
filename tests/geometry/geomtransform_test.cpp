/*
 * Covers the edits that move, copy, turn, scale or reflect wires, both as plain functions on rows
 * and as commands driven by scripted dialogs. A test queues a closure or an input list, runs the
 * command, then compares wire ends, item references, messages and undo captions. Coordinates are
 * stored in metres while dialogs use display units, with LenFactor converting between them. Many
 * comparisons are exact on purpose, because right-angle turns and mirror images must not leave
 * rounding residue.
 */
#include "geomfakes.h"

#include "geometry/geomframe.h"
#include "geometry/movewires.h"
#include "geometry/radials.h"
#include "geometry/rotatewires.h"
#include "geometry/scalewires.h"
#include "geometry/wirecopies.h"
#include "geometry/wireendedits.h"
#include "model/wiregauge.h"

#include <cmath>

namespace {

using Transform = GeomTest;
using V = std::vector<float>;

TEST_F(Transform, CopiesOffsetAndRotated) {
    struct Case {
        WireSpec wire;
        int copies;
        std::array<float, 3> offsets, rotations;
        std::vector<V> expected;  // the ends of wires 1.. after the call
    };
    // With 0 copies the wire itself is moved. Otherwise copy n gets n times the step, as in turns
    // of 90 and then 180 degrees. The case with two angles fixes the order: turning about x takes
    // (0,1,0) to (0,0,1), and then y takes it to (1,0,0); the other order would end at (0,0,1).
    const Case cases[] = {
        {{1, 0, 0, 2, 0, 0}, 0, {1, 0, 0}, {0, 0, 0}, {{2, 0, 0, 3, 0, 0}}},
        {{1, 0, 0, 2, 0, 0},
         2,
         {0, 0, 0},
         {0, 0, 90},
         {{1, 0, 0, 2, 0, 0}, {0, 1, 0, 0, 2, 0}, {-1, 0, 0, -2, 0, 0}}},
        {{0, 1, 0, 0, 1, 0}, 1, {0, 0, 0}, {90, 90, 0}, {{0, 1, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 0}}},
        {{1, 0, 0, 2, 0, 0}, 1, {0, 0, 5}, {0, 0, 180}, {{1, 0, 0, 2, 0, 0}, {-1, 0, 5, -2, 0, 5}}},
    };
    for (const Case& c : cases) {
        setWires({c.wire});
        curDesc().WireDia(1) = 0.003f;
        TransformWires({0}, c.copies, c.offsets, c.rotations);
        ASSERT_EQ(curDesc().DescRecord.NWires, static_cast<int>(c.expected.size()));
        for (std::size_t w = 0; w < c.expected.size(); ++w) {
            EXPECT_EQ(endsOf(static_cast<int>(w) + 1), c.expected[w]) << "copy " << w;
            EXPECT_EQ(curDesc().WireDia(static_cast<int>(w) + 1), 0.003f);
        }
    }
}

TEST_F(Transform, ReflectionsInPlanes) {
    setWires({{1, 1, 1, 2, 2, 2}});
    int32_t failed = -1;
    // Bit n stands for the plane across axis n, so bits 3 and 2 flip z and y. The second plane
    // also mirrors the images made by the first, which is why one wire becomes four.
    ReflectWires({0}, (1 << 3) | (1 << 2), failed);
    EXPECT_EQ(failed, 0);
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_EQ(endsOf(2), (V{1, 1, -1, 2, 2, -2}));
    EXPECT_EQ(endsOf(3), (V{1, -1, 1, 2, -2, 2}));
    EXPECT_EQ(endsOf(4), (V{1, -1, -1, 2, -2, -2}));

    struct SideCase {
        WireSpec wire;
        int axis;
        bool oneSide;
    };
    // Touching the plane with one end still counts as one side. Crossing it doesn't, and neither
    // does lying in it, where the image would coincide with the wire.
    for (const SideCase& c :
         {SideCase{{-1, 0, 0, 1, 0, 0}, 1, false}, SideCase{{0, 0, 0, 0, 0, 5}, 1, false},
          SideCase{{0, 0, 0, 1, 0, 0}, 1, true}, SideCase{{0, 0, 0, 1, 0, 0}, 3, false}}) {
        setWires({c.wire});
        EXPECT_EQ(WiresOnOneSide({0}, c.axis), c.oneSide);
    }
}

TEST_F(Transform, ReplicateCommandCopiesItemsAndPlacesCopies) {
    // Two copies of wire 2 offset in y, placed above wire 1, with the load on wire 2 copied.
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1}, {0, 0, 3, 1, 0, 3}});
    addLoad(2, 50);
    addLoad(3, 50);
    // Each queued closure answers one opening of the dialog by changing the values it is offered;
    // fields left alone keep what the command filled in.
    dialogs.replicate.push_back([](ReplicateDialogValues& v) {
        v.first = 2;
        v.last = 2;
        v.copies = 2;
        v.offsets = {0, 1, 0};
        v.listPosition = 1;
        v.copyItems = true;
    });
    bool cancel = true;
    RunReplicateOrReflect(1, cancel);
    ASSERT_FALSE(cancel);
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, 5);
    // The copies take wires 1 and 2, so the old wires 1 to 3 become 3 to 5.
    EXPECT_EQ(endsOf(1), (V{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(endsOf(2), (V{0, 2, 1, 1, 2, 1}));
    EXPECT_EQ(endsOf(3), (V{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(endsOf(4), (V{0, 0, 1, 1, 0, 1}));
    ASSERT_EQ(d.DescRecord.NLoads, 4);
    std::vector<float> refs;
    for (int i = 1; i <= 4; ++i) {
        refs.push_back(loadWire(i));
    }
    // The existing loads come first, moved from wires 2 and 3 to 4 and 5. The copied ones follow
    // on wires 1 and 2, and the load on wire 3 has no copy because that wire was not selected.
    EXPECT_EQ(refs, (V{4, 5, 1, 2}));
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("Make mult. wire copies")});
    EXPECT_TRUE(log.calls.contains(QStringLiteral("WireOpBeginEnd 1")));
}

TEST_F(Transform, CylinderAndFailedReflection) {
    setWires({{1, 0, 0, 2, 0, 0}});
    dialogs.replicate.push_back([](ReplicateDialogValues& v) { v.copies = 3; });
    bool cancel = true;
    RunReplicateOrReflect(2, cancel);
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    // In this mode the copies share a full circle with the original: 360 / (3 + 1) = 90 degrees
    // apart.
    EXPECT_EQ(endsOf(2), (V{0, 1, 0, 0, 2, 0}));
    EXPECT_EQ(endsOf(3), (V{-1, 0, 0, -2, 0, 0}));
    EXPECT_EQ(endsOf(4), (V{0, -1, 0, 0, -2, 0}));

    setWires({{-1, 1, 1, 1, 2, 2}});
    // The wire runs from x = -1 to x = 1, so the plane of bit 1 is refused. The other plane is
    // still carried out, and the refusal is reported in a message.
    dialogs.reflect.push_back([](ReflectDialogValues& v) { v.planes = (1 << 1) | (1 << 3); });
    RunReplicateOrReflect(3, cancel);
    EXPECT_EQ(curDesc().DescRecord.NWires, 2);  // only the XY image
    EXPECT_EQ(endsOf(2), (V{-1, 1, -1, 1, 2, -2}));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0],
              QStringLiteral("Reflections in plane(s) YZ weren't done because wire(s) extend "
                             "across the reflection plane."));
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("Reflect wires"));

    const int before = host.undoCaptions.size();
    RunReplicateOrReflect(3, cancel);  // no scripted answer: cancelled
    EXPECT_TRUE(cancel);
    EXPECT_EQ(host.undoCaptions.size(), before);
}

TEST_F(Transform, RotationsAreExactAtTheAxes) {
    struct Case {
        WireSpec wire;
        int axis;
        double c1, c2, angle;
        V expected;
    };
    // The point (2,1) turned by 45 degrees about (1,1) lands at 1 + cos 45 and 1 + sin 45, which
    // are the same number.
    const float s = static_cast<float>(1 + std::sqrt(0.5));
    // Whole turns must give back the same float values, and 90.003 degrees is close enough to be
    // taken as 90. For axis 2 the centre is given as x, then z: (0,1) about (1,0) is (-1,1)
    // relative to it, becomes (1,1) after 90 degrees, and ends at (2,1).
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 3}, 3, 0, 0, 90, {0, 1, 0, 0, 1, 3}},
        {{1, 0, 0, 1, 0, 3}, 3, 0, 0, -90, {0, -1, 0, 0, -1, 3}},
        {{0, 1, 0, 0, 1, 0}, 1, 0, 0, 180, {0, -1, 0, 0, -1, 0}},
        {{0.1f, 0.2f, 0.3f, 1, 2, 3}, 2, 0, 0, 360, {0.1f, 0.2f, 0.3f, 1, 2, 3}},
        {{0.1f, 0.2f, 0.3f, 1, 2, 3}, 2, 0, 0, 720, {0.1f, 0.2f, 0.3f, 1, 2, 3}},
        {{0.1f, 0.2f, 0.3f, 1, 2, 3}, 1, 0, 0, -360, {0.1f, 0.2f, 0.3f, 1, 2, 3}},
        {{1, 0, 0, 1, 0, 3}, 3, 0, 0, -270, {0, 1, 0, 0, 1, 3}},
        {{1, 0, 0, 1, 0, 3}, 3, 0, 0, 90.003, {0, 1, 0, 0, 1, 3}},
        {{2, 1, 4, 2, 1, 4}, 3, 1, 1, 45, {s, s, 4, s, s, 4}},
        {{0, 0, 1, 0, 0, 1}, 2, 1, 0, 90, {2, 0, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        setWires({c.wire});
        RotateWires(c.axis, c.c1, c.c2, c.angle, true, 1, 1, nullptr);
        EXPECT_EQ(endsOf(1), c.expected) << c.angle;
    }
    setWires({{1, 0, 0, 1, 0, 0}});
    RotateWires(3, 0, 0, 90.01, true, 1, 1, nullptr);
    // At 90.01 degrees the angle is no longer pulled to the axis, so a small x has to remain.
    EXPECT_NE(curDesc().WireEnds(1, 1, 1), 0.0f);
}

TEST_F(Transform, RotateCommandRemembersAndCentresOnAWire) {
    setWires({{0, 0, 0, 2, 0, 0}, {5, 5, 5, 6, 5, 5}});
    curDesc().LenFactor = 2;
    // End 3 with centre kind 2 means the middle of the wire. Wire 1 runs from x = 0 to 2, so half
    // a turn about y through x = 1 swaps its ends. The typed c1 plays no part in this turn but is
    // remembered for the next dialog.
    dialogs.rotate.push_back([](RotateDialogValues& v) {
        v.first = 1;
        v.last = 1;
        v.axis = 2;
        v.centreKind = 2;
        v.centreWire = 1;
        v.wireEnd = 3;
        v.degrees = 180;
        v.direction = 1;
        v.c1 = 4;
    });
    bool cancel = true;
    RunRotateWires(cancel);
    ASSERT_FALSE(cancel);
    EXPECT_EQ(endsOf(1), (V{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(endsOf(2), (V{5, 5, 5, 6, 5, 5}));
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("rotate wires"));
    RotateDialogValues offered;
    // This closure changes nothing and only records what the dialog was offered.
    dialogs.rotate.push_back([&](RotateDialogValues& v) { offered = v; });
    RunRotateWires(cancel);
    EXPECT_EQ(offered.direction, 1);
    EXPECT_EQ(offered.axis, 2);
    EXPECT_EQ(offered.c1, 4.0f);  // remembered in metres, shown in the units
    ForgetRotateParams();
    dialogs.rotate.push_back([&](RotateDialogValues& v) { offered = v; });
    RunRotateWires(cancel);
    EXPECT_EQ(offered.direction, 2);
    EXPECT_EQ(offered.last, 2);
    // The remembered values outlive a single command, so they are dropped here to keep them out of
    // other tests.
    ForgetRotateParams();
}

TEST_F(Transform, ScaleAboutCentres) {
    struct Case {
        WireSpec wire;
        ScaleRequest r;
        V expected;
    };
    auto req = [](float f, int axes, int kind, int end, std::array<float, 3> c) {
        ScaleRequest r;
        r.rows = {0};
        r.factor = f;
        r.axes = axes;
        r.centreKind = kind;
        r.centreWire = 1;
        r.wireEnd = end;
        r.centre = c;
        return r;
    };
    // The axes mask counts from bit 0, so 7 is all three and 4 is z alone, unlike the plane mask
    // of ReflectWires, which starts at bit 1. About its middle at x = 2, the wire from 1 to 3
    // doubles to 0 to 4; about end 2 it becomes -1 to 3.
    const Case cases[] = {
        {{1, 0, 0, 3, 0, 0}, req(2, 7, 1, 1, {}), {2, 0, 0, 6, 0, 0}},
        {{0.1f, 0.2f, 0.3f, 1, 2, 3}, req(3, 4, 1, 1, {}), {0.1f, 0.2f, 0.9f, 1, 2, 9}},
        {{1, 0, 0, 3, 0, 0}, req(2, 7, 2, 3, {}), {0, 0, 0, 4, 0, 0}},
        {{1, 0, 0, 3, 0, 0}, req(2, 7, 2, 2, {}), {-1, 0, 0, 3, 0, 0}},
        {{1, 0, 0, 1, 0, 0}, req(2, 7, 3, 1, {3.28084f, 0, 0}), {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        setWires({c.wire});
        // A typed centre is in display units: 3.28084 divided by this factor is 1 metre, so a
        // point at x = 1 is on the centre and must not move.
        curDesc().LenFactor = c.r.centreKind == 3 ? 3.28084f : 1.0f;
        ScaleWires(c.r);
        EXPECT_EQ(endsOf(1), c.expected);
    }
}

TEST_F(Transform, ScaleDiametersGaugesAndInsulation) {
    // Six gauge numbers halve or double the diameter, so twice gauge 12 is gauge 6. Above gauge 0
    // there is no match, and the result is -1.
    EXPECT_EQ(NearestGauge(2 * GaugeToDia(12)), 6);
    EXPECT_EQ(NearestGauge(1.1f * GaugeToDia(0)), -1);
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}});
    Description& d = curDesc();
    d.WireGauge(1) = 12;
    d.WireDia(1) = GaugeToDia(12);
    d.WireGauge(2) = 0;
    d.WireDia(2) = GaugeToDia(0);
    d.WireInsul(2, 3) = 0.001f;
    ScaleRequest r;
    r.rows = {0, 1, 2};
    r.factor = 2;
    r.scaleDia = true;
    r.scaleAWG = true;
    r.scaleIns = true;
    r.axes = 0;
    ScaleWires(r);
    // A wire with a gauge takes the exact diameter of the nearest gauge, not the multiplied one.
    // Once no gauge fits, as for wire 2, it becomes -1 and the multiplied diameter is kept.
    EXPECT_EQ(d.WireGauge(1), 6);
    EXPECT_EQ(d.WireDia(1), GaugeToDia(6));
    EXPECT_EQ(d.WireGauge(2), -1);
    EXPECT_EQ(d.WireDia(2), 2 * GaugeToDia(0));
    EXPECT_EQ(d.WireDia(3), 0.002f);
    EXPECT_EQ(d.WireInsul(2, 3), 0.002f);
    // Wire 4 was not among the rows, so it still has the diameter it started with.
    EXPECT_EQ(d.WireDia(4), 0.001f);
    // Insulation follows the diameter: with scaleDia off it stays at 0.002, although scaleIns is
    // still set.
    r.scaleDia = false;
    ScaleWires(r);
    EXPECT_EQ(d.WireInsul(2, 3), 0.002f);
}

TEST_F(Transform, ScaleCommandRecomputesLengthsAndRefusesOverflow) {
    setWires({{1, 0, 0, 3, 0, 0}, {0, 0, 0, 1, 0, 0}});
    dialogs.scale.push_back([](ScaleDialogValues& v) {
        v.last = 1;
        v.factor = 2;
    });
    bool cancel = true;
    RunScaleWires(cancel);
    ASSERT_FALSE(cancel);
    // The stored length has to be refreshed with the ends: 3 - 1 = 2 before scaling, 4 after.
    EXPECT_EQ(curDesc().WireLength(1), 4.0f);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("scale wires")});
    // 1e10 times 1e30 is 1e40, beyond the float limit of about 3.4e38. The command must refuse
    // before it writes anything, leaving the coordinates and the undo list alone.
    dialogs.scale.push_back([](ScaleDialogValues& v) { v.factor = 1e30f; });
    curDesc().WireEnds(1, 1, 2) = 1e10f;
    RunScaleWires(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(curDesc().WireEnds(1, 1, 2), 1e10f);
    EXPECT_EQ(host.undoCaptions.size(), 1);
    EXPECT_EQ(messages.messages().size(), 1);
}

TEST_F(Transform, RadialsFromAWireAndAChain) {
    setWires({{0, 0, 0, 10, 0, 0}});
    // The answers are first wire, last wire and number of radials. The prototype counts as one of
    // them, so 4 gives three new wires, 90 degrees apart.
    host.inputs.push_back({VVariant(int32_t(1)), VVariant(int32_t(1)), VVariant(int32_t(4))});
    bool cancel = true;
    RunCreateStructure(35, cancel);
    ASSERT_FALSE(cancel);
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_EQ(endsOf(2), (V{0, 0, 0, 0, 10, 0}));
    EXPECT_EQ(endsOf(3), (V{0, 0, 0, -10, 0, 0}));
    EXPECT_EQ(endsOf(4), (V{0, 0, 0, 0, -10, 0}));
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("create radials"));

    // Chain 2-3 in five wires, three radials: the copies become 4..7, old 4 and 5 move to 8, 9.
    setWires({{5, 5, 5, 6, 5, 5},
              {0, 0, 1, 1, 0, 1},
              {1, 0, 1, 2, 0, 0},
              {7, 7, 7, 8, 7, 7},
              {9, 9, 9, 9, 9, 8}});
    addLoad(4, 50);
    addLoad(5, 50);
    int32_t unmatched = 0;
    WireConnAndPlace(curDesc(), 0.0001f, 0.001f, unmatched, false);
    // Three radials of a two-wire chain add 2 * 2 = 4 wires behind wire 3, so the loads on wires 4
    // and 5 must follow to 8 and 9.
    host.inputs.push_back({VVariant(int32_t(2)), VVariant(int32_t(3)), VVariant(int32_t(3))});
    RunCreateStructure(35, cancel);
    ASSERT_FALSE(cancel);
    ASSERT_EQ(curDesc().DescRecord.NWires, 9);
    EXPECT_EQ(endsOf(8), (V{7, 7, 7, 8, 7, 7}));
    EXPECT_EQ(loadWire(1), 8.0f);
    EXPECT_EQ(loadWire(2), 9.0f);
    // Copy 1 turns by 120 degrees; its second wire starts where its first ends.
    EXPECT_EQ(endsOf(5)[0], endsOf(4)[3]);
    // The prototype's joint is at x = 1, and cos 120 degrees is -0.5.
    EXPECT_FLOAT_EQ(endsOf(4)[3], -0.5f);

    setWires({{0, 0, 0, 0, 0, 3}});
    host.inputs.push_back({VVariant(int32_t(1)), VVariant(int32_t(1)), VVariant(int32_t(4))});
    // The vertical wire is rejected with a message and the prompt comes back; this empty answer
    // then cancels it, so no wire is added.
    host.inputs.push_back({});
    RunCreateStructure(35, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(messages.messages().last(),
              QStringLiteral("First prototype wire cannot be vertical."));
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
}

TEST_F(Transform, WireEndRotation) {
    setWires({{0, 0, 0, 1, 0, 0}});
    float x = 9, y = 9, z = 9;
    bool failed = true;
    // Kind 2 turns the end around the vertical axis, taking (1,0,0) to (0,1,0). The result comes
    // back in x, y and z.
    RotateWireEnd(1, 2, 90, 2, x, y, z, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ((V{x, y, z}), (V{0, 1, 0}));

    const float c = static_cast<float>(std::cos(60 * 3.14159265358979 / 180));
    const float s = static_cast<float>(std::sin(60 * 3.14159265358979 / 180));
    setWires({{0, 0, 0, c, 0, s}});
    x = y = z = 9;
    // Kind 3 changes the elevation. 60 + 30 reaches 90 degrees, which is refused, and the outputs
    // must keep their old 9.
    RotateWireEnd(1, 2, 30, 3, x, y, z, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(x, 9.0f);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].contains(QStringLiteral("Wire 1 elevation angle is 60")));
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Wire Rotation"));
    // 60 - 30 gives an elevation of 30 degrees on a wire of length 1: z is 0.5 and x is the root
    // of 0.75.
    RotateWireEnd(1, 2, -30, 3, x, y, z, failed);
    EXPECT_FALSE(failed);
    EXPECT_NEAR(z, 0.5f, 1e-6f);
    EXPECT_NEAR(x, c * 0.0f + std::sqrt(0.75f), 1e-6f);
}

TEST_F(Transform, MoveAndCopyWires) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1e-7f, 1, 0, 3e-7f}, {0, 0, -5e-11f, 1, 0, 1}});
    curDesc().WireDia(2) = 0.002f;
    bool attached = false;
    MoveWires({1, 2}, false, 2, QStringLiteral("move wires XYZ"), 1, 0, 0, 0, attached, true);
    // Tiny coordinates are cleaned to zero after the move: 1e-7 goes, 3e-7 stays, so the limit for
    // this wire lies between them.
    EXPECT_EQ(endsOf(2), (V{1, 0, 0, 2, 0, 3e-7f}));
    EXPECT_EQ(endsOf(3), (V{1, 0, 0, 2, 0, 1}));

    setWires({{0, 0, 0, 1, 0, 0}});
    curDesc().LenFactor = 3.28084f;
    // The height is typed in display units, so adding 1 raises the stored value by 1 / 3.28084
    // metres.
    MoveWires({0}, false, 1, QStringLiteral("change height"), 0, 0, 1, 0, attached, true);
    EXPECT_FLOAT_EQ(curDesc().WireEnds(3, 1, 1), 1 / 3.28084f);

    // Copies of three wires above wire 1, with their load.
    curDesc().LenFactor = 1;
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1}, {0, 0, 2, 1, 0, 2}});
    addLoad(3, 25);
    dialogs.move.push_back([](MoveDialogValues& v) {
        v.dY = 5;
        v.place = 1;
    });
    bool cancel = true;
    RunMoveWires(true, cancel);
    ASSERT_FALSE(cancel);
    ASSERT_EQ(curDesc().DescRecord.NWires, 6);
    EXPECT_EQ(endsOf(1), (V{0, 5, 0, 1, 5, 0}));
    EXPECT_EQ(endsOf(4), (V{0, 0, 0, 1, 0, 0}));
    ASSERT_EQ(curDesc().DescRecord.NLoads, 2);
    // The original load follows its wire from 3 to 6 and stays first in the list; its copy is
    // added behind it, on wire 3, the copy of that same wire.
    EXPECT_EQ(loadWire(1), 6.0f);
    EXPECT_EQ(loadWire(2), 3.0f);
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("copy wires"));
}

TEST_F(Transform, WireEndEdits) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1}});
    // The row is zero-based, so row 1 is wire 2, and column 4 is where its end 2 begins, as the
    // prompt below confirms.
    wires.column = 4;
    wires.row = 1;
    host.inputs.push_back({VVariant(4.0f)});
    bool inhibit = false;
    bool cancel = true;
    ModifyWireEnd(6, false, inhibit, true, cancel);
    EXPECT_FALSE(cancel);
    // Dividing by 4 is passed on as a multiplication by 0.25.
    EXPECT_EQ(log.calls.last(), QStringLiteral("EnterShortcutValues 4 0.25 -999 6"));
    EXPECT_EQ(host.requests.back().title, QStringLiteral("Divide Length By"));
    EXPECT_TRUE(host.requests.back().prompt.startsWith(
        QStringLiteral("End 2 of wire 2 will be modified.\nEnter factor to divide")));
    EXPECT_FALSE(inhibit);
    host.inputs.push_back({VVariant(0.5f)});
    ModifyWireEnd(7, true, inhibit, false, cancel);
    EXPECT_TRUE(inhibit);
    // An empty answer is a cancel, and it must also clear the inhibit flag left set by the call
    // before.
    host.inputs.push_back({});
    ModifyWireEnd(2, true, inhibit, false, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(inhibit);
    wires.column = 2;
    ModifyWireEnd(2, false, inhibit, false, cancel);
    EXPECT_EQ(messages.messages().last(),
              QStringLiteral("Cursor must be on a wire end before performing this operation."));

    Description& d = curDesc();
    d.WireInsul(2, 2) = 0.004f;
    d.WireLossData(1, 2) = 2e-8f;
    VAAddWire add;
    add.ends = {{{0, 0, 5}, {0, 0, 6}}};
    // The new wire takes insulation and loss from this reference wire, while its ends and segment
    // count come from the request.
    add.refWire = 2;
    add.segs = 9;
    ApplyVAWireEdit(add);
    ASSERT_EQ(d.DescRecord.NWires, 3);
    EXPECT_EQ(d.WireSegs(3), 9);
    EXPECT_EQ(d.WireInsul(2, 3), 0.004f);
    EXPECT_EQ(d.WireLossData(1, 3), 2e-8f);
    EXPECT_EQ(d.WireLength(3), 1.0f);
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("VA add wire"));

    // End 2 of wire 1 (joined to nothing) onto end 1 of wire 3, then with a joined end.
    setWires({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {0, 0, 5, 0, 0, 6}});
    int32_t unmatched = 0;
    WireConnAndPlace(curDesc(), 0.0001f, 0.001f, unmatched, false);
    // Moves end 2 of wire 1 from (1,0,0) to end 1 of wire 3 at (0,0,5). End 1 of wire 2 shares the
    // old point and goes along, so that wire then runs from (0,0,5) to (2,0,0).
    VAMoveEnd move{1, 2, 3, 1, true};
    ApplyVAWireEdit(move);
    EXPECT_EQ(endsOf(1), (V{0, 0, 0, 0, 0, 5}));
    EXPECT_EQ(endsOf(2), (V{0, 0, 5, 2, 0, 0}));
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("VA move wire end"));
}

}  // namespace
