/*
 * Checks the wire grid, catenary, taper, insulation and wire-loss code against counts and shapes
 * worked out by hand. Most tests lay out wires with setWires, run a calculation or a whole
 * command, and then read the global current description. Commands that open dialogs get their
 * answers from the fakes, which must be scripted before the command runs. Wires, coordinates and
 * ends are numbered from 1, while grid rows start at 0, so row 0 is wire 1.
 */
#include "createfakes.h"
#include "geomfakes.h"

#include "common/foldersettings.h"
#include "common/helperlib.h"
#include "geometry/catenarycalc.h"
#include "geometry/createtools.h"
#include "geometry/geomframe.h"
#include "geometry/insulation.h"
#include "geometry/taperseg.h"
#include "geometry/wiregrid.h"
#include "model/descops.h"
#include "model/wireloss.h"
#include "state/geomstate.h"

#include <cmath>

namespace {

using Grid = GeomTest;

// A rectangular grid with A along +x and B along -y from the origin. The three diameters differ so
// a test can tell which direction a wire belongs to. CalcGridSides works from the corners, so it
// has to run after they are set.
GridSpec square(float ax, float by, float spA, float spB) {
    GridSpec g;
    g.corners = {Vec3{0, 0, 0}, Vec3{ax, 0, 0}, Vec3{0, -by, 0}};
    g.spacing = {spA, spB, 0.1f};
    g.dia = {0.001f, 0.002f, 0.003f};
    CalcGridSides(g);
    return g;
}

// CheckGridShape predicts the number of wires without building any, and BuildWireGrid must then
// make exactly that many.
TEST_F(Grid, CountsMatchTheBuild) {
    struct Case {
        std::array<bool, 4> edges;
        bool box;
        float depth;
        int expected;
    };
    // Ten cells each way mean 11 lines of 10 wires per direction: 220 with all edges, 180 with
    // none. A closed box of depth 1 has 600 surface cells and so 1200 wires; at depth 0.5 it has
    // 400 cells and 800. Without edges only the two planes remain, 2 x 180. With edges 0 and 2 the
    // planes hold 2 x 200, and two adjoining walls add 19 lines in depth (190) and 9 inner rows
    // each (180), 770 in all.
    const Case cases[] = {
        {{true, true, true, true}, false, 0, 220},    {{false, false, false, false}, false, 0, 180},
        {{false, true, true, true}, false, 0, 210},   {{true, true, true, true}, true, 1, 1200},
        {{false, false, false, false}, true, 1, 360}, {{true, false, true, false}, true, 1, 770},
        {{true, true, true, true}, true, 0.5f, 800},
    };
    for (const Case& c : cases) {
        // Starts each case from one unrelated wire, so the grid's wires run from 2 to expected +
        // 1.
        setWires({{0, 0, 5, 0, 0, 6}});
        GridSpec g = square(1, 1, 0.1f, 0.1f);
        g.edges = c.edges;
        g.box = c.box;
        g.depth = c.depth;
        int32_t count = 0;
        ASSERT_EQ(CheckGridShape(g, 45000, count), 0);
        EXPECT_EQ(count, c.expected);
        int32_t made = 0;
        BuildWireGrid(g, made);
        EXPECT_EQ(made, c.expected);
        ASSERT_EQ(curDesc().DescRecord.NWires, c.expected + 1);
        for (int w = 2; w <= c.expected + 1; ++w) {
            // Each cell side is its own wire of one segment, so lengths equal the 0.1 spacing
            // wherever the wire lies.
            ASSERT_NEAR(curDesc().WireLength(w), 0.1f, 1e-5) << w;
            ASSERT_EQ(curDesc().WireSegs(w), 1);
        }
    }
}

TEST_F(Grid, PlaneLinesAndSecondPlane) {
    setWires({{0, 0, 5, 0, 0, 6}});
    GridSpec g = square(1, 1, 0.1f, 0.1f);
    // Leaving out edge 0 drops the line at y = 0. That leaves 10 lines along A, wires 2 to 101,
    // and the lines along B start at wire 102.
    g.edges = {false, true, true, true};
    int32_t made = 0;
    BuildWireGrid(g, made);
    const Description& d = curDesc();
    // The first line along A at y = -0.1, wires in the line's direction.
    EXPECT_NEAR(d.WireEnds(2, 1, 2), -0.1f, 1e-6);
    // Wire 11 is the tenth cell of the first line, so its second end reaches the far side at x =
    // 1.
    EXPECT_NEAR(d.WireEnds(1, 2, 11), 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(d.WireDia(2), 0.001f);
    // Lines along B follow, from x = 0.
    EXPECT_FLOAT_EQ(d.WireDia(2 + 100), 0.002f);
    EXPECT_EQ(d.WireEnds(1, 1, 102), 0.0f);

    for (bool out : {true, false}) {
        setWires({{0, 0, 5, 0, 0, 6}});
        GridSpec b = square(1, 1, 0.1f, 0.1f);
        b.box = true;
        b.depth = 1;
        b.outOfPage = out;
        BuildWireGrid(b, made);
        // The first plane takes 220 wires, so wire 222 opens the second plane. It lies at z = +1
        // or -1 depending on outOfPage.
        EXPECT_FLOAT_EQ(curDesc().WireEnds(3, 1, 2 + 220), out ? 1.0f : -1.0f);
    }

    setWires({{0, 0, 5, 0, 0, 6}});
    // Unequal spacings still give 4 cells each way: 5 lines of 4 wires per direction, 40 in total.
    // Wire 2 runs along A and the last, 41, along B.
    GridSpec r = square(2, 1, 0.5f, 0.25f);
    BuildWireGrid(r, made);
    EXPECT_EQ(made, 40);
    EXPECT_FLOAT_EQ(curDesc().WireLength(2), 0.5f);
    EXPECT_FLOAT_EQ(curDesc().WireLength(41), 0.25f);
}

TEST_F(Grid, ShapeChecksCellsAndLimit) {
    // A partial cell counts as a whole one, so 1 / 0.3 gives 4. A tiny excess is forgiven: 3.0005
    // stays at 3, but 3.002 goes to 4.
    EXPECT_EQ(GridCells(1, 0.3f), 4);
    EXPECT_EQ(GridCells(3.0005f, 1), 3);
    EXPECT_EQ(GridCells(3.002f, 1), 4);
    // At this long wavelength a side of 1 is refused, with -1 when that side is A and -2 when it
    // is B.
    curDesc().Wavelength = 1000;
    int32_t count = 0;
    EXPECT_EQ(CheckGridShape(square(1, 2, 0.1f, 0.1f), 45000, count), -1);
    EXPECT_EQ(CheckGridShape(square(2, 1, 0.1f, 0.1f), 45000, count), -2);
    // Back to a wavelength at which the size check passes, so the codes below come from the checks
    // under test.
    curDesc().Wavelength = 1;
    struct Angle {
        double degrees;
        int code;
    };
    // The sides must not be nearly parallel, whether they point the same way or opposite ways: 5
    // and 175 degrees both fail, while 10 passes.
    for (const Angle& a : {Angle{10, 0}, Angle{5, -3}, Angle{175, -3}}) {
        GridSpec g;
        const float rad = static_cast<float>(a.degrees * kPi / 180);
        g.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{std::cos(rad), std::sin(rad), 0}};
        g.spacing = {0.1f, 0.1f, 0.1f};
        CalcGridSides(g);
        EXPECT_EQ(CheckGridShape(g, 45000, count), a.code) << a.degrees;
    }
    // The wire limit is inclusive: a grid of 220 passes a limit of 220 and fails one of 219.
    EXPECT_EQ(CheckGridShape(square(1, 1, 0.1f, 0.1f), 220, count), 0);
    EXPECT_EQ(count, 220);
    EXPECT_EQ(CheckGridShape(square(1, 1, 0.1f, 0.1f), 219, count), 12);
    EXPECT_EQ(CheckGridShape(square(1, 1, 5000, 0.1f), 45000, count), 10);
}

// Fixture for the catenary tests. The base SetUp runs first, then the creation tools are installed
// so that RunCreateStructure can find them. The dialog fake is a member, so it is in place before
// SetUp starts.
class Catenary : public GeomTest {
protected:
    void SetUp() override {
        GeomTest::SetUp();
        installCreationTools();
    }
    // Indexed by coordinate, then end. Only x and z are written, which keeps the span in the x-z
    // plane; the diagonal case sets y itself.
    static CatenaryCalc::Ends ends(float x1, float z1, float x2, float z2) {
        CatenaryCalc::Ends e(1, 3, 1, 2);
        e(1, 1) = x1;
        e(3, 1) = z1;
        e(1, 2) = x2;
        e(3, 2) = z2;
        return e;
    }
    FakeCreateDialogs create;
};

// a of the level catenary of span s and length L: 2a sinh(s / 2a) = L.
double levelParameter(double s, double L) {
    double lo = 0.01;
    double hi = 1e6;
    // Bisection. The length falls toward s as a grows, so a result above L means a is too small
    // and the lower bound moves up. 200 halvings go past what a double can resolve.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (2 * mid * std::sinh(s / (2 * mid)) > L ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(Catenary, LevelSpanAgainstTheClosedForm) {
    // The wire counts are even so that the second end of wire n / 2 lies at midspan, the lowest
    // point of a level catenary.
    for (const auto& [length, n] : {std::pair{12.0f, 4}, {10.5f, 8}, {20.0f, 2}}) {
        CatenaryCalc calc;
        VArray<float, 3> wires;
        // Starts at a value other than success, so a call that never sets the code is noticed.
        int32_t code = 9;
        QString message;
        QString report;
        int32_t it = 0;
        int32_t extra = 0;
        int32_t passes = 0;
        calc.CalcCatenaryWires(ends(0, 10, 10, 10), n, 3, length, 0, QStringLiteral("F"), wires,
                               code, message, report, it, extra, passes);
        ASSERT_EQ(code, 0) << message.toStdString();
        const double a = levelParameter(10, length);
        // Half the span is 5. For length 20, a is about 2.30 and the sag about 7.96, which puts
        // the midpoint near z = 2.04.
        const double sag = a * (std::cosh(5 / a) - 1);
        EXPECT_NEAR(wires(3, 2, n / 2), 10 - sag, 1e-4) << length;
        EXPECT_NEAR(wires(1, 2, n / 2), 5, 1e-4);
        // The outer ends are compared exactly because they must join other wires without a
        // rounding gap.
        EXPECT_EQ(wires(1, 1, 1), 0.0f);
        EXPECT_EQ(wires(1, 2, n), 10.0f);
        EXPECT_EQ(wires(3, 2, n), 10.0f);
        // Straight pieces cut across the curve, so their sum stays below the wire length but above
        // the straight distance of 10.
        double chords = 0;
        for (int i = 1; i <= n; ++i) {
            chords += std::hypot(wires(1, 2, i) - wires(1, 1, i), wires(3, 2, i) - wires(3, 1, i));
        }
        EXPECT_LT(chords, length);
        EXPECT_GT(chords, 10.0);
        EXPECT_TRUE(report.contains(QStringLiteral("Total iterations = ")));
    }
}

TEST_F(Catenary, UnequalHeightsMeetTheirShapeCondition) {
    const int n = 200;
    VArray<float, 3> wires;
    int32_t code = 9;
    QString message;
    QString report;
    int32_t it = 0;
    int32_t extra = 0;
    int32_t passes = 0;
    CatenaryCalc calc;
    // Shape case 5 gives the largest sag below the straight line between the ends, here 2. With
    // 200 pieces the sampled maximum lies within the tolerance of the true one.
    calc.CalcCatenaryWires(ends(0, 10, 20, 15), n, 5, 2, 0, QStringLiteral("F"), wires, code,
                           message, report, it, extra, passes);
    ASSERT_EQ(code, 0);
    double largest = 0;
    double lowest = 1e9;
    for (int i = 1; i <= n; ++i) {
        const double x = wires(1, 2, i);
        // The straight line rises from 10 to 15 over x = 0 to 20; the sag is measured down from
        // it, not from either end.
        largest = std::max(largest, 10 + x / 20 * 5 - wires(3, 2, i));
        lowest = std::min(lowest, static_cast<double>(wires(3, 2, i)));
    }
    EXPECT_NEAR(largest, 2, 1e-3);
    // Shape case 4 gives the minimum height instead, here 8, below the lower end at 10.
    calc.CalcCatenaryWires(ends(0, 10, 20, 15), n, 4, 8, 0, QStringLiteral("F"), wires, code,
                           message, report, it, extra, passes);
    ASSERT_EQ(code, 0);
    // Reset because the loop above has already stored the first curve's minimum.
    lowest = 1e9;
    for (int i = 1; i <= n; ++i) {
        lowest = std::min(lowest, static_cast<double>(wires(3, 2, i)));
    }
    EXPECT_NEAR(lowest, 8, 1e-3);
    // A diagonal span keeps its plan direction.
    CatenaryCalc::Ends diag = ends(0, 10, 3, 10);
    // The plan distance is now 5 (3 along x, 4 along y), so a length of 6 is possible and the
    // midpoint must fall at (1.5, 2).
    diag(2, 2) = 4;
    calc.CalcCatenaryWires(diag, 2, 3, 6, 0, QStringLiteral("F"), wires, code, message, report, it,
                           extra, passes);
    ASSERT_EQ(code, 0);
    EXPECT_NEAR(wires(1, 2, 1), 1.5, 1e-5);
    EXPECT_NEAR(wires(2, 2, 1), 2.0, 1e-5);
}

TEST_F(Catenary, GroundAndImpossibleSpans) {
    VArray<float, 3> wires;
    int32_t code = 0;
    QString message;
    QString report;
    int32_t it = 0;
    int32_t extra = 0;
    int32_t passes = 0;
    CatenaryCalc calc;
    // End 1 is at height 0. Ground type R refuses that with a message box and code -2; the same
    // span with F is accepted.
    calc.CalcCatenaryWires(ends(0, 0, 10, 5), 4, 3, 12, 0, QStringLiteral("R"), wires, code,
                           message, report, it, extra, passes);
    EXPECT_EQ(code, -2);
    EXPECT_EQ(messages.messages().last(),
              QStringLiteral("Catenary wire extends to or below ground."));
    calc.CalcCatenaryWires(ends(0, 0, 10, 5), 4, 3, 12, 0, QStringLiteral("F"), wires, code,
                           message, report, it, extra, passes);
    EXPECT_EQ(code, 0);
    // Ends one above the other (a NEC card can give them) fail without a division by zero.
    calc.CalcCatenaryWires(ends(0, 0, 0, 5), 4, 3, 12, 0, QStringLiteral("F"), wires, code, message,
                           report, it, extra, passes);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, QStringLiteral("Catenary calculation failed."));
}

TEST_F(Catenary, ShapeSpecificationChecks) {
    struct Case {
        int c;
        float P1, P2;
        int code;
        const char* message;
    };
    // The ends are level at height 10 and 10 apart, so both limits are 10. Cases 1 and 2 take a
    // distance with a height or a sag, case 4 a minimum height, case 5 a maximum sag. Equality
    // with the line is refused in cases 1 and 2: height 10 and sag 10 both fail. Case 3 passes
    // here even with zeros.
    const Case cases[] = {
        {1, -1, 5, 1, "Specified distance from end 1 must be between zero and 10."},
        {2, 11, 5, 1, "Specified distance from end 1 must be between zero and 10."},
        {1, 5, 0, 2, "Specified height must be greater than zero."},
        {1, 5, 10, 3, "Specified height must be below straight line between ends."},
        {2, 5, 0, 4, "Specified sag must be greater than zero."},
        {2, 5, 10, 5, "Specified sag must be less than height of straight line between ends."},
        {4, 0, 0, 7, "Specified minimum height must be greater than 0."},
        {4, 11, 0, 8, "Specified minimum height must equal or be less than the lowest end."},
        {5, 0, 0, 4, "Maximum sag must be greater than zero."},
        {5, 10, 0, 10, "Maximum sag must be less than the highest end."},
        {1, 5, 9, 0, ""},
        {3, 0, 0, 0, ""},
    };
    CatenaryCalc calc;
    for (const Case& c : cases) {
        int32_t code = -9;
        QString message;
        calc.CheckCatenarySpec(ends(0, 10, 10, 10), c.c, c.P1, c.P2, code, message);
        EXPECT_EQ(code, c.code) << c.c;
        EXPECT_EQ(message, QString::fromLatin1(c.message));
    }
}

TEST_F(Catenary, ReplacingAWireMovesItsItems) {
    // Five wires in a row along x. Wire 3, with 4 segments, is the one replaced, so wires exist on
    // both sides to show the renumbering.
    setWires({{0, 0, 10, 10, 0, 10, 1},
              {10, 0, 10, 20, 0, 10, 1},
              {20, 0, 10, 30, 0, 10, 4},
              {30, 0, 10, 40, 0, 10, 1},
              {40, 0, 10, 50, 0, 10, 1}});
    curDesc().WireInsul(1, 3) = 2.5f;
    // 37.5 percent is the centre of the second of 4 segments. After the replacement it must sit at
    // the centre, 50 percent, of the second new wire.
    addLoad(3, 37.5f);
    addLoad(5, 50);
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
    CatenaryDialogValues v;
    LoadReplacedWire(v, true, 3);
    v.replaceWire = 3;
    v.shapeCase = 3;
    // Shape case 3 takes a wire length; 10.5 over a span of 10 leaves some sag.
    v.P1 = 10.5f;
    EXPECT_EQ(v.totalSegs, 4);
    create.catenary.push_back(v);
    bool cancel = true;
    RunCreateStructure(structcode::Catenary, cancel);
    ASSERT_FALSE(cancel);
    const Description& d = curDesc();
    // Four new wires take the place of one, so numbers after wire 3 rise by 3: the load on wire 5
    // moves to wire 8.
    ASSERT_EQ(d.DescRecord.NWires, 8);
    EXPECT_EQ(loadWire(1), 4.0f);
    EXPECT_EQ(loadPct(1), 50.0f);
    EXPECT_EQ(loadWire(2), 8.0f);
    EXPECT_EQ(endsOf(3)[0], 20.0f);
    EXPECT_EQ(endsOf(6)[3], 30.0f);
    EXPECT_EQ(endsOf(7)[0], 30.0f);
    EXPECT_FLOAT_EQ(d.WireInsul(1, 5), 2.5f);
    EXPECT_LT(endsOf(4)[5], 10.0f);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("create catenary")});
}

TEST(TaperPieces, Table) {
    struct Case {
        float L;
        int end;
        float min, max;
        std::vector<float> lengths;
        std::vector<int> segs;
    };
    // Pieces double from the minimum at each tapered end, and the rest becomes one longer wire: 10
    // gives 0.1, 0.2, 0.4 and 9.3, the last cut into 12 segments of 0.775, under the maximum of 1.
    // A wire shorter than the minimum, or a minimum above the maximum, gives no pieces.
    const Case cases[] = {
        {10, 1, 0.1f, 1, {0.1f, 0.2f, 0.4f, 9.3f}, {1, 1, 1, 12}},
        {10, 2, 0.1f, 1, {9.3f, 0.4f, 0.2f, 0.1f}, {12, 1, 1, 1}},
        {10, 0, 0.1f, 1, {0.1f, 0.2f, 0.4f, 8.6f, 0.4f, 0.2f, 0.1f}, {1, 1, 1, 11, 1, 1, 1}},
        {1, 1, 0.1f, 1, {0.1f, 0.2f, 0.7f}, {1, 1, 2}},
        {0.25f, 1, 0.1f, 1, {0.1f, 0.15f}, {1, 1}},
        {0.15f, 1, 0.1f, 1, {0.15f}, {1}},
        {0.05f, 1, 0.1f, 1, {}, {}},
        {2, 0, 0.1f, 0.4f, {0.1f, 0.2f, 1.4f, 0.2f, 0.1f}, {1, 1, 5, 1, 1}},
        {2, 1, 0.4f, 0.1f, {}, {}},
    };
    for (const Case& c : cases) {
        VArray<float, 1> table(1, 1);
        table(1) = c.L;
        VArray<float, 1> lengths;
        VArray<int32_t, 1> segs;
        int32_t n = -1;
        int32_t total = -1;
        SegTaperer t;
        t.CalcTaperPieces(1, c.end, c.min, c.max, n, table, total, lengths, segs);
        // For end 2 the pieces come back shortest first, counted from the tapered end. Swapping
        // the pairs puts them in the table's order from end 1.
        if (c.end == 2 && n > 0) {
            for (int i = 1; i <= n / 2; ++i) {
                std::swap(lengths(i), lengths(n + 1 - i));
                std::swap(segs(i), segs(n + 1 - i));
            }
        }
        // Fatal, because the loop below indexes the expected values by n.
        ASSERT_EQ(n, static_cast<int>(c.lengths.size())) << c.L << " " << c.end;
        int sum = 0;
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(lengths(i), c.lengths[static_cast<std::size_t>(i - 1)], 1e-5);
            EXPECT_EQ(segs(i), c.segs[static_cast<std::size_t>(i - 1)]);
            sum += segs(i);
        }
        EXPECT_EQ(total, sum);
    }
}

TEST_F(Grid, TaperedWireTakesItsItemsAlong) {
    setWires({{0, 0, 0, 10, 0, 0, 21}, {10, 0, 0, 10, 0, 5, 3}});
    addLoad(1, 50);
    // 0.3 from end 1 is exactly where the second and third pieces will meet.
    addLoad(1, 100 * 0.3f / 10);
    addLoad(2, 50);
    FakeCreateDialogs create;
    create.taper.push_back({1, 1, 0.1f, 1.0f});
    wires.row = 0;
    bool cancel = true;
    RunTaperSegs(cancel);
    ASSERT_FALSE(cancel);
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, 5);
    EXPECT_EQ(create.taperWire, 1);
    EXPECT_EQ(loadWire(1), 4.0f);
    // The load was 5 from end 1. The three short pieces cover 0.7, so it lies 4.3 into the 9.3
    // piece, about 46.2 percent.
    EXPECT_NEAR(loadPct(1), (5 - 0.7) / 9.3 * 100, 1e-3);
    EXPECT_EQ(loadWire(2), 2.0f);
    // A load on a joint stays with the earlier piece, at its far end.
    EXPECT_NEAR(loadPct(2), 100.0f, 1e-3);
    EXPECT_EQ(loadWire(3), 5.0f);
    EXPECT_EQ(endsOf(1)[0], 0.0f);
    EXPECT_EQ(endsOf(4)[3], 10.0f);
    EXPECT_EQ(endsOf(2)[0], endsOf(1)[3]);
    const int segs[4] = {1, 1, 1, 12};
    for (int w = 1; w <= 4; ++w) {
        EXPECT_EQ(d.WireSegs(w), segs[w - 1]);
        // Bit 0 marks the pieces made by the taper; the untouched wire, now number 5, must not
        // carry it.
        EXPECT_EQ(d.WireStatus(w) & 1, 1) << w;
    }
    EXPECT_EQ(d.WireStatus(5) & 1, 0);
    EXPECT_TRUE(geomState().TaperMarker);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("taper segs")});
    EXPECT_EQ(wires.row, 4);
}

TEST_F(Grid, TaperEntriesAndNoPieces) {
    setWires({{0, 0, 0, 1, 0, 0, 1}});
    TaperDialogValues v;
    QStringList lines;
    TaperEntries e{QStringLiteral("3"),
                   QStringLiteral("x"),
                   QStringLiteral("0"),
                   QStringLiteral("0.04"),
                   true,
                   false};
    EXPECT_FALSE(ValidateTaperEntries(e, v, lines));
    // Four lines come before the errors, and each bad entry adds one: the wire number, the end and
    // the minimum length.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Invalid wire number. ")));
    EXPECT_EQ(lines[5], QStringLiteral("Invalid end specification. Value must be 1, 2, 'B', or "
                                       "'Both'."));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Invalid minimum segment length. ")));
    e = {QStringLiteral("1"),
         QStringLiteral(" both "),
         QStringLiteral("0.0025"),
         QStringLiteral("0.5"),
         true,
         false};
    curDesc().Wavelength = 4;
    // The end text is trimmed and read without regard to case. The minimum is given in
    // wavelengths, 0.0025 x 4 = 0.01, while the maximum is taken as a length.
    EXPECT_TRUE(ValidateTaperEntries(e, v, lines));
    EXPECT_EQ(v.endCode, 0);
    EXPECT_FLOAT_EQ(v.minLen, 0.01f);
    EXPECT_FLOAT_EQ(v.maxLen, 0.5f);

    FakeCreateDialogs create;
    // The wire is only 1 long, so a minimum of 2 yields no pieces. Both scripted tries bring up
    // the message, and the run ends cancelled with the description unchanged.
    create.taper.push_back({1, 1, 2.0f, 4.0f});
    create.taper.push_back({1, 1, 2.0f, 4.0f});
    messages.answerMsgBox(mb::Cancel);
    messages.answerMsgBox(mb::OK);
    wires.row = 0;
    bool cancel = false;
    RunTaperSegs(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(messages.messages(), QStringList(2, InvalidTaperText()));
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
}

TEST_F(Grid, InsulationChoicesReachTheWires) {
    setWires({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {2, 0, 0, 3, 0, 0}});
    curDesc().WireInsul(2, 1) = 0.0005f;
    FakeCreateDialogs create;
    FakeWireCells cells;
    wires.row = 0;
    bool rebinding = false;
    bool cancel = false;
    // With the thickness flag off, the middle value is not written, so wire 1 keeps its 0.0005
    // there.
    create.insul = {{2.1f, 0, 0.0002f}, false};
    GetInsul(false, {}, rebinding, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_FLOAT_EQ(curDesc().WireInsul(1, 1), 2.1f);
    EXPECT_FLOAT_EQ(curDesc().WireInsul(2, 1), 0.0005f);
    EXPECT_FLOAT_EQ(curDesc().WireInsul(3, 1), 0.0002f);
    // The same again changes nothing and records nothing.
    GetInsul(false, {}, rebinding, cancel);
    EXPECT_TRUE(cancel);
    // The group gets the values even when the current wire has them.
    create.insul = {{1, 0, 0}, true};
    // The group holds rows, so 1 and 2 are wires 2 and 3; the current row supplies wire 1. The
    // flag is on this time, so the old thickness becomes 0.
    GetInsul(true, {1, 2}, rebinding, cancel);
    EXPECT_FALSE(cancel);
    for (int w = 1; w <= 3; ++w) {
        EXPECT_EQ(curDesc().WireInsul(1, w), 1.0f);
        EXPECT_EQ(curDesc().WireInsul(2, w), 0.0f);
    }
    // Only two captions for three calls: the repeated choice left no undo entry.
    EXPECT_EQ(host.undoCaptions, (QStringList{QStringLiteral("change wire insulation"),
                                              QStringLiteral("change wire insulation")}));

    InsulChoices c = LoadInsulValues();
    EXPECT_EQ(c.chosen, 0);
    EXPECT_FLOAT_EQ(c.rows[1][0], 2.1f);
    c.chosen = 5;
    c.rows[5] = {3, 0.001f, 0.01f};
    SaveInsulValues(c);
    const InsulChoices back = LoadInsulValues();
    EXPECT_EQ(back.chosen, 5);
    EXPECT_EQ(back.rows[5], c.rows[5]);
    VArray<QString, 1> bad(0, 10);
    // The number 9 in the first slot is not a usable choice, so loading falls back to 0 although 5
    // was stored before.
    bad(1) = QStringLiteral("9");
    for (int i = 2; i <= 10; ++i) {
        bad(i) = QStringLiteral("1");
    }
    bool failed = false;
    SaveDialogValues(QStringLiteral("InsulVals"), bad, 10, failed);
    EXPECT_EQ(LoadInsulValues().chosen, 0);
}

TEST_F(Grid, WireLossMaterialForAllWires) {
    setWires({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}});
    // The wire-loss state is global and outlives the fixture, so it is reset here and again at the
    // end.
    resetWireLossState();
    curDesc().WireLossData(1, 2) = 1.74e-8f;
    FindWireLossMaterial(curDesc(), false);
    // Only wire 2 was given a loss, so no single material fits all wires and the row is 0.
    EXPECT_EQ(wireLossState().CurWireLossRow, 0);
    EXPECT_TRUE(ApplyMaterialToAllWires(1, 0, 1));
    EXPECT_EQ(wireLossState().CurWireLossRow, 1);
    EXPECT_EQ(curDesc().WireLossData(1, 2), 0.0f);
    // Applying the same material again changes nothing, which the return value reports.
    EXPECT_FALSE(ApplyMaterialToAllWires(1, 0, 1));
    EXPECT_TRUE(ApplyMaterialToAllWires(6, 2e-8f, 1));
    EXPECT_EQ(wireLossState().CurWireLossName, QStringLiteral("User Defined"));
    EXPECT_EQ(curDesc().WireLossData(1, 1), 2e-8f);
    resetWireLossState();
}

}  // namespace
