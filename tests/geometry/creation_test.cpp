/*
 * Runs the helix, loop and meander creation tools with scripted dialog answers and checks the
 * wires they add to the current description. A fixture test queues dialog values in create, calls
 * run and reads coordinates back through end. The fixture starts with one wire, so new structures
 * begin at wire 2, and multi-case tests advance a first index as the wires pile up. The plain
 * TESTs call generators, size conversions and entry checks directly, without dialogs.
 */
#include "createfakes.h"
#include "geomfakes.h"

#include "common/helperlib.h"
#include "geometry/createtools.h"
#include "geometry/geomframe.h"
#include "geometry/helix.h"
#include "geometry/loops.h"
#include "geometry/meander.h"
#include "model/descops.h"
#include "model/wiregauge.h"

#include <cmath>

namespace {

// The base SetUp runs first because it resets the description that setWires then fills. The one
// wire already there, from the origin to z = 1, shows that creation appends: a tool that replaced
// it would shift every expected wire number.
class Creation : public GeomTest {
protected:
    void SetUp() override {
        GeomTest::SetUp();
        installCreationTools();
        resetLoopState();
        setWires({{0, 0, 0, 0, 0, 1, 1}});
    }
    // cancel starts true, so the tool itself has to clear it. A failed ASSERT returns from this
    // helper alone, and the calling test goes on.
    void run(int code) {
        bool cancel = true;
        RunCreateStructure(code, cancel);
        ASSERT_FALSE(cancel);
    }
    // Takes wire before end, while WireEnds is indexed by axis, end, wire, counted from 1. The
    // result is a zero-based copy, so a later creation cannot change it.
    std::array<float, 3> end(int w, int e) {
        const Description& d = curDesc();
        return {d.WireEnds(1, e, w), d.WireEnds(2, e, w), d.WireEnds(3, e, w)};
    }
    FakeCreateDialogs create;
};

HelixDialogValues helixValues() {
    HelixDialogValues v;
    v.wireDia = 0.002f;
    return v;
}

TEST_F(Creation, DefaultHelixTurnsAboutTheCentre) {
    create.helix.push_back(helixValues());
    run(structcode::Helix);
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, 41);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("create helix")});
    const auto a = end(2, 1);
    EXPECT_FLOAT_EQ(a[0], 0.5f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_FLOAT_EQ(a[2], -0.5f);
    const auto b = end(41, 2);
    EXPECT_FLOAT_EQ(b[0], 0.5f);
    EXPECT_NEAR(b[1], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(b[2], 0.5f);
    // Quarter turns snap: point 2 lies on the y axis exactly.
    const auto q = end(3, 2);
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1], 0.5f);
    // Every eighth point on the +x axis, the pitch 0.2 m.
    for (int turn = 1; turn <= 5; ++turn) {
        // Wire 1 + 8 * turn closes a turn: wires 2 to 9 make eight steps of 45 degrees, ending at
        // z = -0.5 + 0.2 = -0.3.
        const auto p = end(1 + 8 * turn, 2);
        EXPECT_NEAR(p[1], 0.0f, 1e-6) << turn;
        EXPECT_NEAR(p[2], -0.5f + 0.2f * turn, 1e-6) << turn;
        EXPECT_NEAR(std::hypot(p[0], p[1]), 0.5f, 1e-6);
    }
    for (int w = 2; w <= 41; ++w) {
        EXPECT_EQ(d.WireSegs(w), 1);
        EXPECT_FLOAT_EQ(d.WireDia(w), 0.002f);
        // Wire 2 is left out because the wire before it is the fixture's own, not part of the
        // helix.
        if (w > 2) {
            EXPECT_EQ(end(w, 1), end(w - 1, 2));
        }
    }
}

// Position mode 0 centres the helix on the position, 1 starts it there and 2 ends it there; a
// negative axis code reverses its run. In row two, axis -3 with mode 2 starts at z = 1 and heads
// for 0, so after two of the 40 wires z is 1 - 2/40 = 0.95. Those two wires are also a quarter
// turn.
TEST_F(Creation, HelixSenseAxisAndPosition) {
    struct Case {
        int sense, axis, mode;
        std::array<float, 3> pos;
        std::array<float, 3> first, third;  // end 1 of the helix, end 2 of its second wire
    };
    const Case cases[] = {
        {1, 3, 0, {0, 0, 0}, {0.5f, 0, -0.5f}, {0, -0.5f, -0.45f}},
        {0, -3, 2, {0, 0, 0}, {0.5f, 0, 1}, {0, -0.5f, 0.95f}},
        {0, 1, 0, {1, 2, 3}, {0.5f, 2.5f, 3}, {0.55f, 2, 3.5f}},
        {0, 2, 1, {0, 0, 0}, {0, 0, 0.5f}, {0.5f, 0.05f, 0}},
    };
    int first = 2;
    for (const Case& c : cases) {
        HelixDialogValues v = helixValues();
        v.sense = c.sense;
        v.axisCode = c.axis;
        v.positionMode = c.mode;
        v.position = c.pos;
        create.helix.push_back(v);
        run(structcode::Helix);
        const auto a = end(first, 1);
        const auto b = end(first + 1, 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a[i], c.first[i], 1e-6) << c.axis << " " << i;
            EXPECT_NEAR(b[i], c.third[i], 1e-6) << c.axis << " " << i;
        }
        first += 40;
    }
}

TEST_F(Creation, HelixExtendedEndsAndFlatSpiral) {
    HelixDialogValues v = helixValues();
    v.extendEnds = true;
    // 40 helix wires plus a radial wire at either end that joins the helix to its axis. Mode 1
    // puts the axis from z = 0 to z = 1, which fixes the outer ends of wires 2 and 43.
    v.wireCount = 42;
    v.positionMode = 1;
    create.helix.push_back(v);
    run(structcode::Helix);
    EXPECT_EQ(end(2, 1), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(end(2, 2), end(3, 1));
    EXPECT_EQ(end(43, 1), end(42, 2));
    EXPECT_EQ(end(43, 2)[0], 0.0f);
    EXPECT_EQ(end(43, 2)[1], 0.0f);
    EXPECT_FLOAT_EQ(end(43, 2)[2], 1.0f);

    // A left-handed flat spiral winds clockwise too.
    HelixDialogValues s = helixValues();
    // The radius grows from 0.5 to 1.5 in the plane z = 0. The spiral takes wires 44 to 59, and
    // two whole turns bring its end back to the +x axis.
    s.diameters = {1, 3};
    s.length = 0;
    s.spacing = 0;
    s.turns = 2;
    s.wireCount = 16;
    s.sense = 1;
    create.helix.push_back(s);
    run(structcode::Helix);
    const auto p = end(44, 2);
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_LT(p[1], 0.0f);
    EXPECT_FLOAT_EQ(end(44 + 15, 2)[0], 1.5f);
}

// Without the tool no position shift is applied, so z runs from 0 to 2. Length 2 over spacing 1
// gives the two turns.
TEST(HelixGenerator, TurnsFromLengthAndSpacingAndEllipse) {
    VArray<double, 3> ends;
    GenerateHelix(2.0f, 1.0f, 8, kTrigSnapTol, ends, false, 1.0f, 1.0f, 0.5f, 9.0f, 0.0f);
    // 8 wires over 2 turns: a quarter turn per wire, on the ellipse's y radius.
    EXPECT_EQ(ends(1, 2, 1), 0.0);
    EXPECT_EQ(ends(2, 2, 1), 0.5);
    EXPECT_DOUBLE_EQ(ends(1, 2, 4), 1.0);
    EXPECT_DOUBLE_EQ(ends(3, 2, 8), 2.0);
}

TEST(HelixDialogLogic, WireCountAndEntryCheck) {
    // Halves round to the even neighbour: 2.5 * 3 = 7.5 gives 8, but 2.5 * 5 = 12.5 gives 12.
    // Extended ends add two wires.
    EXPECT_EQ(HelixWireCount(2.5, 3, false), 8);
    EXPECT_EQ(HelixWireCount(2.5, 5, false), 12);
    EXPECT_EQ(HelixWireCount(2.5, 3, true), 10);
    EXPECT_EQ(HelixWireCount(2.5, 5, true), 14);
    EXPECT_EQ(HelixWireCount(2.5, 2, false), 0);
    EXPECT_EQ(HelixWireCount(0, 8, false), 0);

    resetCurDesc();
    struct Case {
        bool spiral;
        const char* d2;
        std::array<bool, 3> checked;
        std::array<const char*, 3> tsl;
        const char* spt;
        int code;
        int computed;
        double value;
    };
    // Two of turns, spacing and length are entered and the third is computed; computed holds its
    // index, or -1 if the check stops earlier. Row one gives length 5 * 0.2 = 1 at index 2, row
    // two 2 / 0.25 = 8 turns at index 0. Zero spacing is refused for a helix but accepted for the
    // spiral in row four, whose diameters differ. The last row reports code 6 for its 2 segments
    // per turn, yet still computes the length.
    const Case cases[] = {
        {false, "1", {true, true, false}, {"5", "0.2", ""}, "8", 0, 2, 1.0},
        {false, "1", {false, true, true}, {"", "0.25", "2"}, "8", 0, 0, 8.0},
        {false, "1", {true, true, false}, {"3", "0", ""}, "8", 1, -1, 0},
        {true, "2", {true, true, false}, {"3", "0", ""}, "8", 0, 2, 0.0},
        {true, "2", {false, true, true}, {"", "0", "1"}, "8", 4, -1, 0},
        {true, "1", {true, false, false}, {"3", "", ""}, "8", 5, -1, 0},
        {true, "2", {true, true, false}, {"0", "0.1", ""}, "8", 2, -1, 0},
        {false, "1", {true, true, false}, {"5", "0.2", ""}, "2", 6, 2, 1.0},
    };
    for (const Case& c : cases) {
        HelixEntries e;
        e.dia1 = QStringLiteral("1");
        e.dia2 = QString::fromLatin1(c.d2);
        e.spiral = c.spiral;
        e.checked = c.checked;
        for (int i = 0; i < 3; ++i) {
            e.tsl[static_cast<std::size_t>(i)] =
                QString::fromLatin1(c.tsl[static_cast<std::size_t>(i)]);
        }
        e.segsPerTurn = QString::fromLatin1(c.spt);
        // What the boxes' change handling left: each numeric text's value.
        for (std::size_t i = 0; i < 3; ++i) {
            bool ok = false;
            const double v = e.tsl[i].toDouble(&ok);
            // -1 marks a text that is not a number, the empty one included.
            e.values[i] = ok ? v : -1;
        }
        const HelixCheck r = CheckHelixEntries(e);
        EXPECT_EQ(r.code, c.code) << c.tsl[0] << c.tsl[1] << c.tsl[2];
        EXPECT_EQ(r.computed, c.computed);
        if (c.computed >= 0) {
            // Entries are 32-bit values, so 0.2 turns 0.2000000030.
            EXPECT_NEAR(e.values[static_cast<std::size_t>(c.computed)], c.value, 1e-6);
        }
    }
    HelixCheck one;
    one.nChecked = 1;
    EXPECT_EQ(HelixCheckMessage(one),
              QStringLiteral("Two of the Turns/Spacing/Length boxes must be checked."));
}

// The five polygons pile up in one description: squares in wires 2 to 5 and 6 to 9, the triangle
// in 10 to 12, the hexagon in 13 to 18 and the pentagon in 19 to 23. The wire numbers checked
// after the loop come from this.
TEST_F(Creation, LoopCornersAndClosure) {
    struct Case {
        int sides, axis, orientation;
    };
    const float R = 0.5f;
    const Case cases[] = {{4, 1, 0}, {4, 1, 1}, {3, 3, 0}, {6, 2, 0}, {5, 3, 1}};
    int first = 2;
    for (const Case& c : cases) {
        LoopDialogValues v;
        // A negative diameter carries a wire gauge: -12 has to come back as gauge 12.
        v.wireDia = -12;
        v.sides = c.sides;
        v.segsPerSide = 3;
        v.axis = c.axis;
        v.orientation = c.orientation;
        v.circumDia = 2 * R;
        create.loop.push_back(v);
        run(structcode::Loop);
        const Description& d = curDesc();
        const int last = first + c.sides - 1;
        ASSERT_EQ(d.DescRecord.NWires, last);
        EXPECT_EQ(end(last, 2), end(first, 1));
        EXPECT_EQ(d.WireGauge(first), 12);
        double perimeter = 0;
        for (int w = first; w <= last; ++w) {
            perimeter += d.WireLength(w);
            EXPECT_EQ(d.WireSegs(w), 3);
        }
        // The known size is the circumscribed diameter at index 2, and the perimeter arrives at
        // index 0. For the hexagon it is 6 * 1 * sin 30 = 3.
        std::array<double, 3> sizes{0, 0, 2 * R};
        ConvertLoopSize(c.sides, 2, sizes);
        EXPECT_NEAR(perimeter, sizes[0], 1e-5);
        first = last + 1;
    }
    // Square standing on a side: the two lowest corners at -R cos 45 and +-R sin 45.
    EXPECT_FLOAT_EQ(end(2, 1)[2], end(2, 2)[2]);
    EXPECT_NEAR(end(2, 1)[2], -R * std::cos(kPi / 4), 1e-7);
    EXPECT_EQ(end(2, 1)[1], -end(2, 2)[1]);
    EXPECT_EQ(end(2, 1)[0], 0.0f);
    // On a corner: exactly -R.
    EXPECT_EQ(end(6, 1)[2], -R);
    // The triangle: one vertex exactly at (-R, 0).
    EXPECT_EQ(end(11, 2)[0], -R);
    EXPECT_EQ(end(11, 2)[1], 0.0f);
    EXPECT_EQ(loopState().LastLoopRange, (std::array<int32_t, 2>{19, 23}));
}

// The sizes are perimeter, side and circumscribed diameter, and the second argument is the index
// of the known one. A square of perimeter 4 has side 1 and diameter 1 / sin 45 = 1.414. With a
// side count of -1 the two unknown sizes become -1.
TEST(LoopSizes, ConversionBothWays) {
    std::array<double, 3> s{4, 0, 0};
    ConvertLoopSize(4, 0, s);
    EXPECT_DOUBLE_EQ(s[1], 1.0);
    EXPECT_NEAR(s[2], std::sqrt(2.0), 1e-12);
    std::array<double, 3> t{0, 1, 0};
    ConvertLoopSize(4, 1, t);
    EXPECT_DOUBLE_EQ(t[0], 4.0);
    std::array<double, 3> bad{5, 0, 0};
    ConvertLoopSize(-1, 0, bad);
    EXPECT_EQ(bad[1], -1.0);
    EXPECT_EQ(bad[2], -1.0);
    ModifyLoopState m;
    m.dimension = 1;
    m.operation = 2;
    m.factor = 2;
    const auto n = CalcNewLoopSize(4, {4, 1, std::sqrt(2.0)}, m);
    EXPECT_DOUBLE_EQ(n[0], 8.0);
    EXPECT_NEAR(n[2], 2 / std::sin(kPi / 4), 1e-12);
}

TEST_F(Creation, LoopResizeChecksTheSelectionAndScalesAboutTheCentre) {
    // Wires 1 to 4 form a unit square, wire 5 leaves its corner at the origin, and wires 6 to 8
    // make an open chain.
    setWires({{0, 0, 0, 1, 0, 0},
              {1, 0, 0, 1, 1, 0},
              {1, 1, 0, 0, 1, 0},
              {0, 1, 0, 0, 0, 0},
              {0, 0, 0, -1, -1, -1},
              {5, 5, 5, 6, 6, 6},
              {6, 6, 6, 7, 7, 7},
              {7, 7, 7, 8, 8, 8}});
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
    struct Case {
        std::vector<int> rows;
        int32_t flags;
    };
    // Rows count from 0, so row 0 is wire 1, and rows 40 and 41 lie past the 8 wires. The complete
    // square still fails, because wire 5 makes the origin a junction of three wires.
    const Case cases[] = {
        {{0, 1}, loopcheck::NotALoop | loopcheck::FewerThan3},
        {{40, 41}, loopcheck::NotALoop | loopcheck::FewerThan3 | loopcheck::NoValidWire},
        {{5, 6, 7}, loopcheck::NotALoop | loopcheck::OpenEnd},
        {{0, 1, 2, 3}, loopcheck::NotALoop | loopcheck::MultiJunction},
        {{1, 2, 3}, loopcheck::NotALoop | loopcheck::MultiJunction},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckLoopWires(0, 0, c.rows), c.flags);
    }
    EXPECT_EQ(LoopCheckLines(cases[1].flags),
              (QStringList{QStringLiteral("--------------- LOOP RESIZING ERRORS ---------------"),
                           QString(),
                           QStringLiteral("There are no valid wire numbers in the "
                                          "selection.")}));

    // Without wire 5 the square passes. The connections are computed again because the earlier
    // ones describe the replaced wires.
    setWires({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0}});
    CalcWireConnections(unmatched, false);
    EXPECT_EQ(CheckLoopWires(0, 0, {0, 1, 2, 3}), 0);
    EXPECT_EQ(CheckLoopWires(0, 0, {1, 2, 3}), loopcheck::NotALoop | loopcheck::LeavesList);
    const auto present = CalcCurrentLoopSize({1, 2, 3, 4});
    EXPECT_DOUBLE_EQ(present[0], 4.0);
    EXPECT_DOUBLE_EQ(present[1], 1.0);

    // No selection: a refused range, then a usable one from the input dialog.
    host.inputs.push_back({VVariant(int32_t(9)), VVariant(int32_t(10))});
    host.inputs.push_back({VVariant(int32_t(1)), VVariant(int32_t(4))});
    create.loopFactor = 2.0;
    bool cancel = true;
    RunChangeLoopSize(cancel);
    ASSERT_FALSE(cancel);
    EXPECT_EQ(messages.messages().size(), 2);  // the range check's, then 417
    EXPECT_EQ(messages.messages().last(),
              QStringLiteral("At least one wire number has to be between 1 and 4."));
    EXPECT_EQ(create.modifyWires, (std::vector<int>{1, 2, 3, 4}));
    // The centre (0.5, 0.5) stays put, so doubling moves the corner at 0 to 0.5 - 1 = -0.5 and the
    // one at 1 to 1.5.
    EXPECT_EQ(end(1, 1), (std::array<float, 3>{-0.5f, -0.5f, 0}));
    EXPECT_EQ(end(2, 2), (std::array<float, 3>{1.5f, 1.5f, 0}));
    EXPECT_EQ(loopState().LastLoopRange, (std::array<int32_t, 2>{1, 4}));
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("change loop size")});
    EXPECT_FLOAT_EQ(curDesc().WireLength(1), 2.0f);
}

// One cycle is five wires: half the width out, along, the full width across, along, and half the
// width back to the axis. Width 1 and length 2 thus need 0.5 + 1 + 1 + 1 + 0.5 = 4 of wire. Modes
// 0, 1 and 2 put the middle, start or end at the position.
TEST_F(Creation, MeanderLine) {
    struct Case {
        int axis, mode;
        float xFirst, xLast;
    };
    const Case cases[] = {{1, 1, 0, 2}, {-1, 1, 0, -2}, {1, 0, -1, 1}, {1, 2, -2, 0}};
    int first = 2;
    for (const Case& c : cases) {
        MeanderDialogValues v;
        v.width = 1;
        v.cycles = 1;
        v.totalLength = 2;
        v.segs = {3, 5};
        v.axisCode = c.axis;
        v.positionMode = c.mode;
        v.wireDia = 0.001f;
        create.meander.push_back(v);
        run(structcode::Meander);
        const Description& d = curDesc();
        ASSERT_EQ(d.DescRecord.NWires, first + 4);
        EXPECT_EQ(end(first, 1), (std::array<float, 3>{c.xFirst, 0, 0}));
        EXPECT_EQ(end(first + 4, 2), (std::array<float, 3>{c.xLast, 0, 0}));
        float total = 0;
        const int segs[5] = {2, 3, 5, 3, 2};
        for (int w = first; w <= first + 4; ++w) {
            total += d.WireLength(w);
            EXPECT_EQ(d.WireSegs(w), segs[w - first]);
        }
        EXPECT_FLOAT_EQ(total, 4.0f);
        EXPECT_FLOAT_EQ(end(first + 2, 1)[1], 0.5f);
        EXPECT_FLOAT_EQ(end(first + 2, 2)[1], -0.5f);
        first += 5;
    }
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("create meander line"));
}

TEST(MeanderGenerator, CyclesPlanesAndHalfWires) {
    VArray<int32_t, 1> segs;
    VArray<double, 3> c;
    GenerateMeander(1, 3, 6, {1, 1}, 1, 0, segs, c);
    // Neighbouring cycles share a full-width wire, so 3 cycles make 4 * 3 + 1 = 13 wires. Wires 5
    // and 9 are the shared ones, at x = 2 and x = 4.
    ASSERT_EQ(segs.UBound(1), 13);
    EXPECT_EQ(c(1, 1, 5), 2.0);
    EXPECT_EQ(c(2, 1, 5), -0.5);
    EXPECT_EQ(c(2, 2, 5), 0.5);
    EXPECT_EQ(c(1, 1, 9), 4.0);
    // A half-width wire gets half the segments, with halves rounded to even and a minimum of 1: 1
    // gives 1, 3 and 5 both give 2, and 7 gives 4.
    for (const auto& [count, half] : {std::pair{1, 1}, {2, 1}, {3, 2}, {5, 2}, {7, 4}}) {
        GenerateMeander(1, 1, 2, {1, count}, 1, 0, segs, c);
        EXPECT_EQ(segs(1), half) << count;
        EXPECT_EQ(segs(5), half) << count;
    }
    GenerateMeander(1, 1, 2, {1, 1}, 3, 1, segs, c);
    EXPECT_EQ(c(2, 2, 1), 0.5);  // axis Z, plane YZ: width along y
    EXPECT_EQ(c(1, 2, 1), 0.0);
    GenerateMeander(1, 1, 2, {1, 1}, 2, 0, segs, c);
    EXPECT_EQ(c(1, 2, 1), 0.5);  // axis Y, plane XY: width along x
    // Entries no check has passed (a dialog given up with "0" cycles typed) make no wires
    // and no error that would end the program.
    for (int cycles : {0, -2}) {
        // The usual count of 4 * cycles + 1 would be 1 for zero cycles and -7 for -2, so the empty
        // result needs its own case.
        EXPECT_NO_THROW(GenerateMeander(1, cycles, 2, {1, 1}, 1, 0, segs, c)) << cycles;
        EXPECT_EQ(segs.extent(1), 0) << cycles;
    }
}

}  // namespace
