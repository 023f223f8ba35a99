#include "calc/geomcheck.h"

#include "checksfixture.h"
#include "common/helperlib.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

using namespace checks;

namespace {

struct GeomResult {
    bool problems = false;
    bool warningsOnly = false;
    bool junctions = false;
    QStringList lines;  // list lines 1..n
    QList<int32_t> colors;
    std::vector<VArray<int32_t, 1>> junctionRows;
};

GeomResult checkList(int32_t maxFindings = 0) {
    GeomResult r;
    VArray<QString, 1> lines;
    VArray<int32_t, 1> colors;
    CheckGeometry(curDesc().DescRecord.NWires, r.problems, lines, colors, geomprogress::List, true,
                  true, 0, r.warningsOnly, maxFindings, r.junctionRows, r.junctions);
    for (int i = 1; i <= lines.UBound(1); ++i) {
        r.lines.append(lines(i));
        r.colors.append(colors(i));
    }
    return r;
}

const QString kErrors =
    QStringLiteral("         --------------- GEOMETRY CHECK ERRORS ---------------");
const QString kWarnings =
    QStringLiteral("         --------------- GEOMETRY CHECK WARNINGS ---------------");
const QString kAllOk = QStringLiteral("--------------- All Geometry Checks ok ---------------");

class GeomCheck : public Fixture {};

}  // namespace

TEST_F(GeomCheck, PairFindingsOfSmallDescriptions) {
    struct Case {
        const char* what;
        std::initializer_list<WireSpec> wires;
        QString line;
    };
    const Case cases[] = {
        {"crossing inside segments",
         {{-1, 0, 0, 1, 0, 0, 3}, {0, -1, 0, 0, 1, 0, 3}},
         QStringLiteral("Wires 1 and 2 intersect at other than a segment junction or end.")},
        {"collinear overlap",
         {{0, 0, 0, 2, 0, 0, 4}, {1, 0, 0, 3, 0, 0, 4}},
         QStringLiteral("Wires 1 and 2 overlap.")},
        {"parallel closer than the radii",
         {{0, 0, 0, 2, 0, 0, 4, 0.01f}, {0, 0.005f, 0, 2, 0.005f, 0, 4, 0.01f}},
         QStringLiteral("Wires 1 and 2 parallel and contacting.")},
        {"crossing with a gap below the radii",
         {{-1, 0, 0, 1, 0, 0, 3, 0.01f}, {0, -1, 0.004f, 0, 1, 0.004f, 3, 0.01f}},
         QStringLiteral("Wires 1 and 2 contact improperly or are too close.")},
        {"end on the other wire inside a segment",
         {{-1, 0, 0, 1, 0, 0, 3}, {0, 0, 0, 0, 0, 1, 5}},
         QStringLiteral("Wire 2 end 1 intersects wire 1 at other than a segment junction or end.")},
        {"end near the other wire",
         {{-1, 0, 0, 1, 0, 0, 3, 0.01f}, {0, 0, 0.006f, 0, 0, 1, 5, 0.01f}},
         QStringLiteral("Wire 2 end 1 contacts improperly or is too close to wire 1.")},
        {"ends close but not joined",
         {{0, 0, 0, 1, 0, 0, 3, 0.02f}, {1.01f, 0, 0, 1.01f, 1, 0, 3, 0.02f}},
         QStringLiteral("Wire 1 end 2 too close to wire 2 end 1.")},
    };
    for (const Case& c : cases) {
        makeCurrent(c.wires);
        connect();
        const GeomResult r = checkList();
        ASSERT_GE(r.lines.size(), 3) << c.what;
        EXPECT_EQ(r.lines[0], kErrors) << c.what;
        EXPECT_EQ(r.lines[1], QString()) << c.what;
        EXPECT_EQ(r.lines[2], c.line) << c.what;
        EXPECT_EQ(r.lines.size(), 3)
            << c.what << " " << r.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r.colors[2], listcolor::Red) << c.what;
        EXPECT_TRUE(r.problems) << c.what;
        EXPECT_FALSE(r.warningsOnly) << c.what;
        EXPECT_FALSE(r.junctions) << c.what;
    }
}

TEST_F(GeomCheck, SoundModelsPass) {
    // A bent dipole joined at its corner, a T joined at a wire end, parallel wires well apart, a
    // dipole fed through one segment shorter than its wire's diameter.
    const std::initializer_list<WireSpec> models[] = {
        {{0, 0, 0, 1, 0, 0, 5}, {1, 0, 0, 1, 1, 0, 5}},
        {{-0.001f, 0, 0, 0.001f, 0, 0, 1, 0.00226f},
         {0.001f, 0, 0, 0.5f, 0, 0, 5, 0.00226f},
         {-0.5f, 0, 0, -0.001f, 0, 0, 5, 0.00226f}},
        {{-1, 0, 0, 0, 0, 0, 5}, {0, 0, 0, 1, 0, 0, 5}, {0, 0, 0, 0, 0, 1, 5}},
        {{0, 0, 0, 2, 0, 0, 4}, {0, 1, 0, 2, 1, 0, 4}},
    };
    for (const auto& wires : models) {
        makeCurrent(wires);
        connect();
        const GeomResult r = checkList();
        EXPECT_FALSE(r.problems);
        EXPECT_EQ(r.lines, QStringList{kAllOk});
        EXPECT_EQ(r.colors, QList<int32_t>{listcolor::Black});
    }
}

TEST_F(GeomCheck, LargeModelIsCheckedWithoutDelay) {
    // 20000 one-segment wires joined end to end in rows, and a last wire crossing the first: the
    // pair that lies far apart in the list is still found, and the check (run after every edit of
    // such a model) ends in seconds, not in the minutes that froze the program.
    std::vector<WireSpec> wires;
    for (int i = 0; i < 19999; ++i) {
        const float x = static_cast<float>(i % 200) * 0.1f;
        const float y = static_cast<float>(i / 200) * 0.1f;
        wires.push_back({x, y, 0, x + 0.1f, y, 0, 1});
    }
    wires.push_back({0.05f, -0.05f, 0, 0.05f, 0.05f, 0, 1});
    makeCurrent(wires);
    connect();
    QElapsedTimer clock;
    clock.start();
    const GeomResult r = checkList();
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(r.lines,
              (QStringList{kErrors, QString(),
                           QStringLiteral("Wires 1 and 20000 intersect at other than a segment "
                                          "junction or end.")}));
}

TEST_F(GeomCheck, CrossingsOnSegmentJunctionsAreJunctionFindings) {
    // Both wires of 4 segments cross at their centre junctions; wire 3 ends on wire 1's junction
    // at x = -0.5.
    makeCurrent({{-1, 0, 0, 1, 0, 0, 4}, {0, -1, 0, 0, 1, 0, 4}, {-0.5f, 0, 0, -0.5f, 0, 1, 3}});
    connect();
    const GeomResult r = checkList(45000);
    EXPECT_TRUE(r.problems);
    EXPECT_TRUE(r.junctions);
    EXPECT_EQ(
        r.lines,
        (QStringList{kErrors, QString(),
                     QStringLiteral("Wires 1 and 2 intersect at a segment junction."),
                     QStringLiteral("Wire 3 end 1 intersects wire 1 at a segment junction.")}));
    ASSERT_EQ(r.junctionRows.size(), 2u);
    const int32_t expect[2][5] = {{1, 2, 9, 0, 0}, {3, 1, 10, 1, 0}};
    for (int j = 0; j < 2; ++j) {
        for (int f = 1; f <= 5; ++f) {
            EXPECT_EQ(r.junctionRows[static_cast<std::size_t>(j)](f), expect[j][f - 1]) << j << f;
        }
    }
    // With the default limit no rows are handed out, but the flag still stops a run.
    const GeomResult dflt = checkList(0);
    EXPECT_TRUE(dflt.junctions);
    EXPECT_TRUE(dflt.junctionRows.empty());
}

TEST_F(GeomCheck, EndSegmentCentreInsideFatWireIsAWarning) {
    // A thin wire leaves the top of a fat mast at a steep angle: the centre of its first segment
    // lies inside the mast.
    makeCurrent({{0, 0, 0, 0, 0, 1, 5, 0.2f}, {0, 0, 1, 0.3f, 0, 0, 10, 0.001f}});
    connect();
    const QString line = QStringLiteral("Center of wire 2 end segment within wire 1.");
    GeomResult r = checkList();
    EXPECT_TRUE(r.problems);
    EXPECT_TRUE(r.warningsOnly);
    EXPECT_EQ(r.lines, (QStringList{kErrors, QString(), line}));
    EXPECT_EQ(r.colors[2], listcolor::Red);

    SetBit(curDesc().DescRecord.OptionBits, 0);
    r = checkList();
    EXPECT_EQ(r.lines, (QStringList{kWarnings, QString(), line}));
    EXPECT_EQ(r.colors[2], listcolor::Orange);

    // The run's view: allowed warnings are no problem.
    bool problems = true, warningsOnly = false, junctions = true;
    RunGeomCheckForList(geomprogress::None, problems, warningsOnly, junctions);
    EXPECT_FALSE(problems);
    EXPECT_TRUE(warningsOnly);
    EXPECT_FALSE(junctions);
}

TEST_F(GeomCheck, ZeroLengthWiresSuppressPairTests) {
    // Wire 2 has no length; wires 1 and 3 cross, which is not looked at until wire 2 is fixed.
    makeCurrent({{-1, 0, 0, 1, 0, 0, 3}, {5, 5, 5, 5, 5, 5, 1}, {0, -1, 0, 0, 1, 0, 3}});
    connect();
    GeomResult r = checkList();
    EXPECT_EQ(r.lines, (QStringList{kErrors, QString(),
                                    QStringLiteral("Wire 2 has zero or near-zero length.")}));
    // 1e-10 m is a length; anything shorter is none.
    struct Case {
        float dx;
        bool zero;
    };
    for (const Case c : {Case{1e-10f, false}, Case{9e-11f, true}}) {
        makeCurrent({{0, 0, 0, 0, 0, 1, 3}, {0, 5, 5, c.dx, 5, 5, 1}});
        bool problems = false, warningsOnly = false, junctions = false;
        VArray<QString, 1> lines;
        VArray<int32_t, 1> colors;
        std::vector<VArray<int32_t, 1>> rows;
        CheckGeometry(2, problems, lines, colors, geomprogress::None, true, true, 0, warningsOnly,
                      0, rows, junctions);
        EXPECT_EQ(problems, c.zero) << c.dx;
    }
    // A single wire has nothing to meet, but its own length is still measured.
    makeCurrent({{1, 1, 1, 1, 1, 1, 1}});
    r = checkList();
    EXPECT_EQ(r.lines, (QStringList{kErrors, QString(),
                                    QStringLiteral("Wire 1 has zero or near-zero length.")}));
    EXPECT_TRUE(r.problems);
    makeCurrent({{1, 1, 1, 1, 1, 2, 1}});
    r = checkList();
    EXPECT_EQ(r.lines, QStringList{kAllOk});
    EXPECT_FALSE(r.problems);
}

TEST_F(GeomCheck, FullTableEndsWithAdditionalErrorsLine) {
    // A grid of 8 x 8 wires crossing inside segments: 64 findings for a table of 50.
    std::vector<WireSpec> grid;
    for (int i = 0; i < 8; ++i) {
        grid.push_back({-10, 1.0f + i, 0, 10, 1.0f + i, 0, 3});
    }
    for (int i = 0; i < 8; ++i) {
        grid.push_back({1.0f + i, -10, 0, 1.0f + i, 20, 0, 3});
    }
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 16, true);
    for (int w = 1; w <= 16; ++w) {
        const WireSpec& g = grid[static_cast<std::size_t>(w - 1)];
        d.WireEnds(1, 1, w) = g.x1;
        d.WireEnds(2, 1, w) = g.y1;
        d.WireEnds(1, 2, w) = g.x2;
        d.WireEnds(2, 2, w) = g.y2;
        d.WireSegs(w) = g.segs;
        d.WireDia(w) = g.dia;
    }
    d.DescRecord.GroundLetter = "F";
    curDesc() = d;
    connect();
    const GeomResult r = checkList();
    ASSERT_EQ(r.lines.size(), 50);
    EXPECT_EQ(r.lines[0], kErrors);
    EXPECT_EQ(r.lines[47],
              QStringLiteral("Wires 6 and 14 intersect at other than a segment junction or end."));
    EXPECT_EQ(r.lines[48], QString());
    EXPECT_EQ(r.lines[49], QStringLiteral(" *** Additional errors not printed. ***"));
    EXPECT_EQ(r.colors[49], listcolor::Teal);
}

TEST_F(GeomCheck, ProgressRisesOncePerRoundedPercent) {
    QStringList texts;
    geomCheckProgress().pctText = [&](const QString& t) { texts.append(t); };
    makeCurrent({{0, 0, 0, 1, 0, 0, 3}, {0, 1, 0, 1, 1, 0, 3}, {0, 2, 0, 1, 2, 0, 3}});
    connect();
    bool problems = false, warningsOnly = false, junctions = false;
    RunGeomCheckForList(geomprogress::CalcWindow, problems, warningsOnly, junctions);
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("-21"), QStringLiteral("50"), QStringLiteral("100")}));

    QList<int32_t> bar;
    QList<bool> visible;
    geomCheckProgress().mainBar = [&](int32_t v, bool on) {
        bar.append(v);
        visible.append(on);
    };
    RunGeomCheckForList(geomprogress::MainBar, problems, warningsOnly, junctions);
    EXPECT_EQ(bar, (QList<int32_t>{0, 50, 100, 100}));
    EXPECT_EQ(visible, (QList<bool>{true, true, true, false}));
}
