/*
 * Checks the segmentation rules at three levels: the code given to a single wire, the list shown
 * to the user, and the automatic choice of segment counts. A test builds a description, calls
 * connect(), runs a check and reads the outcome from the reference arguments or from a ListWindow
 * that records what was shown. In RunGeometrySegCheck the second argument selects segmentation
 * (1), geometry (2) or both (3), and the result uses the same numbers for the parts with findings,
 * 0 meaning none. The description and settings are shared state reached through curDesc() and
 * cfg(), so each must be set before the run that depends on it.
 */
#include "calc/segcheck.h"

#include "calc/checksport.h"

#include "checksfixture.h"
#include "common/helperlib.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace checks;

namespace {

class SegCheck : public Fixture {};

// Puts one wire of the given length on the x axis, classifies it and returns its code. The limits
// are set again on every call, before the classification that uses them. It also checks that the
// two counters agree with the code: 20 and above counts as one error, 1 to 19 as one warning, and
// 0 as neither.
int32_t codeOf(float wireLength, int segs, float dia, bool minimumOnly) {
    makeCurrent({{0, 0, 0, wireLength, 0, 0, segs, dia}});
    connect();
    VArray<int32_t, 1> codes;
    VArray<float, 1> lambda;
    int32_t errors = 0, warnings = 0;
    SetSegGuidelineLimits();
    ClassifyWireSegs(minimumOnly, codes, errors, warnings, lambda);
    EXPECT_EQ(errors, codes(1) >= 20 ? 1 : 0);
    EXPECT_EQ(warnings, codes(1) > 0 && codes(1) < 20 ? 1 : 0);
    return codes(1);
}

// The list lines from line 5 on (after the heading).
QStringList body(const CheckListShow& list) {
    // The index is zero-based, so four heading lines are dropped; tests that compare colors or
    // errorFlags skip the same four entries to stay in step.
    return list.lines.mid(4);
}

const QString kSegHeading =
    QStringLiteral("         --------------- SEGMENTATION CHECK WARNINGS ---------------");

}  // namespace

TEST_F(SegCheck, WireClassificationAtTheGuidelineLimits) {
    // A wavelength of 1 m: segment limits 0.12 + 0.001 and 0.05 + 0.001 m, 0.001 m minimum.
    struct Case {
        int engine;
        float segLength;
        float dia;
        bool minimumOnly;
        int32_t code;
    };
    // Lengths come in pairs just either side of a limit with its 0.001 m allowance: 0.1209 and
    // 0.1212 m around 0.121 m, 0.0509 and 0.0512 m around 0.051 m. The ratio is segment length
    // over diameter, with 0.25 as the error limit and 1 as the conservative one, so 0.01 / 0.0099
    // = 1.01 just passes. With minimumOnly set, the conservative findings become Ok.
    const Case cases[] = {
        {cetype::NEC2D, 0.1209f, 0.001f, false, segcode::LongConserv},
        {cetype::NEC2D, 0.1212f, 0.001f, false, segcode::TooLong},
        {cetype::NEC2D, 0.0509f, 0.001f, false, segcode::Ok},
        {cetype::NEC2D, 0.0512f, 0.001f, false, segcode::LongConserv},
        {cetype::NEC2D, 0.0512f, 0.001f, true, segcode::Ok},
        {cetype::NEC2D, 0.0009f, 0.00001f, false, segcode::TooShort},
        {cetype::NEC4D, 0.0009f, 0.00001f, false, segcode::Ok},
        {cetype::NEC2D, 0.01f, 0.041f, false, segcode::RatioTooSmall},  // 0.244
        {cetype::NEC2D, 0.01f, 0.039f, false, segcode::RatioConserv},   // 0.256
        {cetype::NEC2D, 0.01f, 0.039f, true, segcode::Ok},
        {cetype::NEC2D, 0.01f, 0.0099f, false, segcode::Ok},
        // The ratio outranks a too-long segment.
        {cetype::NEC2D, 0.2f, 1.0f, false, segcode::RatioTooSmall},
        // NEC-5: 0.1 wavelength, no minimum length and no ratio limits.
        {cetype::NEC5D, 0.1012f, 0.001f, false, segcode::TooLong},
        {cetype::NEC5D, 0.1008f, 0.001f, false, segcode::LongConserv},
        {cetype::NEC5D, 0.01f, 0.1f, false, segcode::Ok},
        {cetype::NEC5D, 0.0009f, 0.00001f, false, segcode::Ok},
    };
    for (const Case& c : cases) {
        // The engine has to be chosen before codeOf, which sets the limits: the same 0.0009 m
        // segment is TooShort for NEC2D and Ok for NEC4D and NEC5D.
        useEngine(c.engine);
        // Four segments on a wire of four times the length give back the segment length of the
        // case.
        EXPECT_EQ(codeOf(c.segLength * 4, 4, c.dia, c.minimumOnly), c.code)
            << c.engine << " " << c.segLength << " " << c.dia << " " << c.minimumOnly;
    }
    // A wire without segments is not judged and divides by nothing.
    EXPECT_EQ(codeOf(1.0f, 0, 0.001f, false), segcode::Ok);
    // The engine is still NEC5D from the last case. A zero diameter does not keep the length from
    // being judged: 1 m / 4 = 0.25 m is beyond the 0.1 wavelength limit.
    EXPECT_EQ(codeOf(1.0f, 4, 0.0f, false), segcode::TooLong);
}

TEST_F(SegCheck, ListOfTooLongAndTooFatWires) {
    ListWindow win;
    // Segments are 0.2 m, 0.1 m and 0.0833 m long. Wire 2 is also over the conservative length of
    // 0.05 m, but its ratio of 0.1 / 0.5 = 0.2 outranks that, so only the ratio is listed.
    makeCurrent({{0, 0, 0, 1, 0, 0, 5}, {0, 1, 0, 1, 1, 0, 10, 0.5f}, {0, 2, 0, 1, 2, 0, 12}});
    connect();
    int32_t result = -1;
    bool flag = false;
    RunGeometrySegCheck(true, 1, result, false, false, false, flag);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(win.shows, 1);
    const CheckListShow& l = win.last;
    EXPECT_EQ(l.title, QStringLiteral("Segmentation Check"));
    EXPECT_EQ(l.windowName, QStringLiteral("frmGLC"));
    EXPECT_EQ(l.displayMode, 4);
    EXPECT_EQ(l.placementKey, QStringLiteral("G"));
    EXPECT_EQ(l.lines.size(), l.colors.size());
    const QString tooLong =
        QStringLiteral("Wire 1 segment length too long. L = 0.2 m; recommended max. = 0.12 m.");
    // The continuation line starts with one space more than the semicolon's index. Its bracket
    // thus stands under the blank after the semicolon, and "conservative" lines up with
    // "recommended" above it.
    const int semicolon = static_cast<int>(tooLong.indexOf(QLatin1Char(';')));
    const QStringList expected = {
        kSegHeading,
        QString(),
        tooLong,
        QString(semicolon + 1, QLatin1Char(' ')) + QStringLiteral("(conservative max. = 0.05 m)."),
        QStringLiteral("Wire 2 segment len/dia ratio too small. R = 0.2; recommended min. = 0.25"),
        QString(static_cast<int>(
                    QStringLiteral("Wire 2 segment len/dia ratio too small. R = 0.2").size()) +
                    1,
                QLatin1Char(' ')) +
            QStringLiteral("(conservative min. = 1)."),
        QStringLiteral("Wire 3 segment length too long. L = .08333 m; conservative max. = 0.05 m."),
    };
    EXPECT_EQ(body(l), expected) << body(l).join(QLatin1Char('|')).toStdString();
    // An error takes two entries, the finding in red and its conservative limit in orange. Wire 3
    // breaks only the conservative limit and has a single orange line.
    EXPECT_EQ(l.colors.mid(4),
              (QList<int32_t>{listcolor::Black, listcolor::Black, listcolor::Red, listcolor::Orange,
                              listcolor::Red, listcolor::Orange, listcolor::Orange}));
    // Only the first line of an error is flagged; its continuation line and plain warnings are
    // not.
    EXPECT_EQ(l.errorFlags.mid(4), (QList<bool>{false, false, true, false, true, false, false}));

    // Minimum warnings only: the conservative warning of wire 3 goes, unless a full display is
    // asked for.
    cfg().SegCkDisp = 1;
    RunGeometrySegCheck(true, 1, result, false, false, false, flag);
    // The list shown is brought up to date in place, not closed and opened anew.
    EXPECT_EQ(win.unloads, 0);
    // Heading, blank line and two lines each for wires 1 and 2 remain. Their orange lines stay
    // because they belong to errors.
    EXPECT_EQ(body(win.last).size(), 6);
    // The sixth argument asks for the full display and overrides SegCkDisp, so wire 3's line
    // returns as the seventh.
    RunGeometrySegCheck(true, 1, result, false, false, true, flag);
    EXPECT_EQ(body(win.last).size(), 7);
}

TEST_F(SegCheck, CleanDescriptionListsOkOnlyWhenAsked) {
    ListWindow win;
    // 1 m / 21 = 0.0476 m stays below even the conservative limit of 0.05 m, so there is nothing
    // to list.
    makeCurrent({{0, 0, 0, 1, 0, 0, 21}});
    connect();
    int32_t result = -1;
    bool flag = false;
    RunGeometrySegCheck(true, 1, result, false, false, false, flag);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(win.shows, 0);
    // With the first argument false the list appears even without findings; with true, as above,
    // it is shown only when there is something to report.
    RunGeometrySegCheck(false, 1, result, false, false, false, flag);
    ASSERT_EQ(win.shows, 1);
    EXPECT_EQ(win.last.displayMode, 5);
    EXPECT_EQ(
        body(win.last),
        QStringList{QStringLiteral("--------------- All Segmentation Checks ok ---------------")});
    // portOnly: no window without an insertion-object finding.
    win.shown = false;
    RunGeometrySegCheck(false, 1, result, true, false, false, flag);
    EXPECT_EQ(win.shows, 1);
}

TEST_F(SegCheck, InsertionObjectSegments) {
    struct Case {
        const char* what;
        std::initializer_list<WireSpec> wires;
        float srcWire, srcPct;
        bool withLoad;
        QStringList lines;
        QList<int32_t> colors;
    };
    // Segments are at most 0.05 m long, so no length finding mixes with the source findings. The
    // source sits at a percentage along wire 1: 0 and 100 pick its end segments. In the case of
    // unequal lengths, 0.5 / 11 = 0.045 m meets 0.5 / 20 = 0.025 m.
    const Case cases[] = {
        {"one-segment wire, both ends open",
         {{0, 0, 0, 0.05f, 0, 0, 1}},
         1,
         50,
         false,
         {QStringLiteral("Source 1: On open end")},
         {listcolor::Red}},
        {"a load on the same wire removes it", {{0, 0, 0, 0.05f, 0, 0, 1}}, 1, 50, true, {}, {}},
        {"end segment at an open end",
         {{0, 0, 0, 0.5f, 0, 0, 11}},
         1,
         0,
         false,
         {QStringLiteral("Source 1: On open end")},
         {listcolor::Red}},
        {"adjacent segment of another length",
         {{0, 0, 0, 0.5f, 0, 0, 11}, {0.5f, 0, 0, 1, 0, 0, 20}},
         1,
         100,
         false,
         {QStringLiteral("Source 1: Adjacent seg different len or dia")},
         {listcolor::Orange}},
        {"adjacent segment not in line",
         {{0, 0, 0, 0.5f, 0, 0, 11}, {0.5f, 0, 0, 0.5f, 0.5f, 0, 11}},
         1,
         100,
         false,
         {QStringLiteral("Source 1: Adjacent segment not in line")},
         {listcolor::Orange}},
        {"junction of three wires",
         {{0, 0, 0, 0.5f, 0, 0, 11}, {0.5f, 0, 0, 1, 0, 0, 11}, {0.5f, 0, 0, 0.5f, 0.5f, 0, 11}},
         1,
         100,
         false,
         {QStringLiteral("Source 1: Segment connects to mult wires")},
         {listcolor::Orange}},
        {"in line, same segments",
         {{0, 0, 0, 0.5f, 0, 0, 11}, {0.5f, 0, 0, 1, 0, 0, 11}},
         1,
         100,
         false,
         {},
         {}},
    };
    for (const Case& c : cases) {
        // A new window for each case starts the show count again, so the check for exactly one
        // show holds on every pass.
        ListWindow win;
        makeCurrent(c.wires);
        addSource(c.srcWire, c.srcPct);
        if (c.withLoad) {
            addLoad(c.srcWire, 50);
        }
        connect();
        int32_t result = -1;
        bool flag = false;
        RunGeometrySegCheck(false, 1, result, false, false, false, flag);
        ASSERT_EQ(win.shows, 1) << c.what;
        // Without findings the body is just the single ok line, with no heading and blank line to
        // skip.
        if (c.lines.isEmpty()) {
            EXPECT_EQ(body(win.last).size(), 1) << c.what;
            continue;
        }
        EXPECT_EQ(body(win.last).mid(2), c.lines) << c.what;
        // Six entries are skipped: the four heading lines, the section heading and the blank line
        // after it.
        EXPECT_EQ(win.last.colors.mid(6), c.colors) << c.what;
    }
}

TEST_F(SegCheck, WireOnRealGroundGetsNotice) {
    ListWindow win;
    // 21 segments on 1 m pass the length limits, which leaves the ground notice as the only
    // finding.
    makeCurrent({{0, 0, 0, 0, 0, 1, 21}}, "R");
    Description& d = curDesc();
    d.DescRecord.NMedia = 1;
    connect();
    int32_t result = -1;
    bool flag = false;
    RunGeometrySegCheck(false, 1, result, false, false, false, flag);
    ASSERT_EQ(win.shows, 1);
    EXPECT_EQ(body(win.last),
              (QStringList{kSegHeading, QString(),
                           QStringLiteral("WARNING: Wire connected to real, non-MININEC ground. "
                                          "See manual.")}));
    EXPECT_EQ(win.last.colors.last(), listcolor::Teal);
    // The notice counts as a segmentation finding although it is neither red nor orange.
    EXPECT_EQ(result, 1);
}

TEST_F(SegCheck, LongListStopsOnceAtTheLimit) {
    // 60 wires with too-long segments give two lines each; the section is cut at its limit with
    // one notice, and the warnings part does not start another.
    std::vector<WireSpec> wireSpecs;
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 60, true);
    // Both ends of wire w lie at y = w, which keeps the wires parallel and 1 m apart.
    for (int w = 1; w <= 60; ++w) {
        d.WireEnds(2, 1, w) = static_cast<float>(w);
        d.WireEnds(1, 2, w) = w <= 30 ? 1.0f : 0.5f;
        d.WireEnds(2, 2, w) = static_cast<float>(w);
        d.WireSegs(w) = w <= 30 ? 2 : 5;  // 0.5 m errors, then 0.1 m warnings
        d.WireDia(w) = 0.001f;
    }
    d.DescRecord.GroundLetter = "F";
    // 299.792458 MHz corresponds to a wavelength of 1 m. The whole current description is replaced
    // below, so frequency and wavelength are both set here and must match.
    d.DescRecord.FreqMHz = 299.792458f;
    d.Wavelength = 1;
    curDesc() = d;
    connect();
    ListWindow win;
    int32_t result = -1;
    bool flag = false;
    RunGeometrySegCheck(false, 1, result, false, false, false, flag);
    const QStringList lines = win.last.lines;
    EXPECT_EQ(lines.count(QStringLiteral(" *** Additional errors not printed. ***")), 1);
    EXPECT_EQ(lines.last(), QStringLiteral(" *** Additional errors not printed. ***"));
    // Four heading lines, section heading and blank line, 46 lines for wires 1 to 23, then a blank
    // line and the notice: 4 + 2 + 46 + 2 = 54. The cut falls among the 30 wires with errors,
    // before the warnings are reached.
    EXPECT_EQ(lines.size(), 54);  // the last wire before the limit writes two lines
    EXPECT_EQ(lines[52], QString());
}

TEST_F(SegCheck, CombinedListHoldsBothSections) {
    ListWindow win;
    // The wires cross inside their middle segments, and their segments of 2 / 3 = 0.67 m are too
    // long, so each section has something to list.
    makeCurrent({{-1, 0, 0, 1, 0, 0, 3}, {0, -1, 0, 0, 1, 0, 3}});
    connect();
    int32_t result = -1;
    bool flag = false;
    cfg().SegCkDisp = 1;  // never hides warnings in the combined list
    RunGeometrySegCheck(true, 3, result, false, false, false, flag);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(win.last.title, QStringLiteral("Geometry and Segmentation Check"));
    const QStringList b = body(win.last);
    // Stops here if the list is short, because entries up to index 6 are read below.
    ASSERT_GE(b.size(), 7);
    EXPECT_EQ(b[0],
              QStringLiteral("         --------------- GEOMETRY CHECK ERRORS ---------------"));
    EXPECT_EQ(b[2],
              QStringLiteral("Wires 1 and 2 intersect at other than a segment junction or end."));
    EXPECT_EQ(b[3], QString());
    EXPECT_EQ(b[4], kSegHeading);
    EXPECT_TRUE(b[6].startsWith(QStringLiteral("Wire 1 segment length too long.")));

    // Geometry only: a segmentation-only check afterwards is not coloured by it.
    RunGeometrySegCheck(true, 2, result, false, false, false, flag);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(win.last.displayMode, 1);
    makeCurrent({{0, 0, 0, 1, 0, 0, 21}});
    connect();
    RunGeometrySegCheck(true, 1, result, false, true, false, flag);
    // The variable still held 2 from the geometry run, so 0 shows that the call overwrites it.
    EXPECT_EQ(result, 0);
}

TEST_F(SegCheck, AutomaticSegmentationCounts) {
    struct Case {
        const char* what;
        float length;
        float dia;
        int segs;
        bool conservative;
        int mode;
        bool centreSource;
        int expect;
        bool unmet;
    };
    // 1 / 0.12 = 8.3 leads to 9 segments; the conservative case expects 21, one above the exact 1
    // / 0.05 = 20. For 1.1 m the count would be 10, but a centre source needs an odd one, hence
    // 11. At diameter 0.41509 m, 11 segments of 0.1 m have a ratio of 0.241, below 0.25, so the
    // limits cannot be met and the old count of 3 stays.
    const Case cases[] = {
        {"recommended", 1.0f, 0.001f, 3, false, 0, false, 9, false},
        {"conservative", 1.0f, 0.001f, 3, true, 0, false, 21, false},
        {"fix leaves a wire within the limits", 1.0f, 0.001f, 15, false, 1, false, 15, false},
        {"fix changes a wire outside", 1.0f, 0.001f, 3, false, 1, false, 9, false},
        {"centre source keeps the count odd", 1.1f, 0.001f, 3, false, 0, true, 11, false},
        {"odd count beyond the upper limit", 1.1f, 0.41509f, 3, false, 0, true, 3, true},
        {"fat wire: no count fits", 1.1f, 0.44f, 3, false, 0, false, 3, true},
    };
    for (const Case& c : cases) {
        makeCurrent({{0, 0, 0, c.length, 0, 0, c.segs, c.dia}});
        if (c.centreSource) {
            addSource(1, 50);
        }
        connect();
        bool unmet = false;
        bool changed = false;
        AutoSegmentWires(c.mode, c.conservative, unmet, changed, false);
        EXPECT_EQ(curDesc().WireSegs(1), c.expect) << c.what;
        EXPECT_EQ(unmet, c.unmet) << c.what;
    }
    // One wire only, and a wire of no length.
    makeCurrent({{0, 0, 0, 1, 0, 0, 3}, {0, 1, 0, 1, 1, 0, 3}, {5, 5, 5, 5, 5, 5, 3}});
    connect();
    bool unmet = false, changed = false;
    // A negative mode names one wire by its number. Wire 1 keeps 3 segments although 0.33 m is too
    // long, while wire 2 goes to 9.
    AutoSegmentWires(-2, false, unmet, changed, true);
    EXPECT_EQ(curDesc().WireSegs(1), 3);
    EXPECT_EQ(curDesc().WireSegs(2), 9);
    EXPECT_FALSE(unmet);
    AutoSegmentWires(-3, false, unmet, changed, true);
    // No count can suit a wire of zero length, so it is reported as unmet and its segments are
    // left as they were.
    EXPECT_TRUE(unmet);
    EXPECT_EQ(curDesc().WireSegs(3), 3);
}

TEST_F(SegCheck, CalculationPortRunsTheCheckList) {
    ListWindow win;
    makeCurrent({{-1, 0, 0, 1, 0, 0, 3}, {0, -1, 0, 0, 1, 0, 3}});
    connect();
    setCalcPort(&calcDriverPort());
    int32_t result = -1;
    calcDriver().RunGeometrySegCheck(true, 2, result, false, false, false);
    // The port is reset before the assertions, since a failed ASSERT_EQ leaves the test at once
    // and would otherwise leave it set for later tests.
    setCalcPort(nullptr);
    EXPECT_EQ(result, 2);
    ASSERT_EQ(win.shows, 1);
    EXPECT_EQ(win.last.title, QStringLiteral("Geometry Check"));
}
