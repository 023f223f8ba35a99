/*
 * Checks the functions that turn codes, values and positions of a description into display text,
 * and the lines of the wire window. Expected strings are exact, padding included. The functions
 * work from shared state (current description, calculated results, settings, decimal delimiter),
 * so the base fixture resets it around each test, and the derived fixture adds three wires with
 * known currents. The units helper sets the unit letters first and then recomputes the factors
 * from them.
 */
#include "model/itemtexts.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "model/descarraytools.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "state/resultstate.h"

#include <gtest/gtest.h>

namespace {

class ItemTexts : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    // Runs before and after each test, so a changed setting such as the power level cannot reach
    // the next one. The delimiter is fixed at a point because strings such as "22.5 deg" are
    // compared literally.
    static void resetAll() {
        resetCurDesc();
        resetCalcResults();
        resetProgramEndState();
        resetWireConnState();
        cfg() = CfgSettings{};
        setDecimalDelim(QLatin1Char('.'));
    }
    static Description& desc() { return curDesc(); }
    static void units(const char* u, const char* dia = "L") {
        desc().DescRecord.UnitsLetter = u;
        desc().DescRecord.DiaUnitsLetter = dia;
        SetUnitFactors(desc());
    }
};

TEST_F(ItemTexts, NamesAndCodes) {
    const std::pair<int, const char*> errors[] = {
        {-1, "No wire"}, {-2, "Open end"}, {-3, "Mult jctn"},   {-4, "Gnded end"}, {-5, "Dup pos"},
        {-6, ""},        {-7, "Same seg"}, {-8, "On virt seg"}, {-9, ""},          {12, ""}};
    for (const auto& [code, name] : errors) {
        EXPECT_EQ(PlaceErrName(code), name) << code;
    }
    EXPECT_EQ(SrcTypeText("w"), "SV");
    EXPECT_EQ(SrcTypeText("J"), "SI");
    EXPECT_EQ(SrcTypeText("I"), "I");
    EXPECT_EQ(PolTypeName(2), "RH Circ");
    EXPECT_EQ(PolTypeName(3), "LH Circ");
    EXPECT_EQ(PolTypeName(1), "Linear");
    EXPECT_EQ(RLCTypeText("t"), "Trap");
    EXPECT_EQ(RLCTypeText("P"), "Par");
    EXPECT_EQ(RLCTypeText("S"), "Ser");
    EXPECT_EQ(RLCTypeText("X"), "");

    // Status 1 is a mark, not an error; 16 is the too-short bit.
    DescArrayTools().ResizeWires(desc(), 4, true);
    // 6 has bits 1 and 2 set and gives code 1, the lower of the two; 16 has only bit 4 set and
    // gives 4.
    const int status[] = {1, 6, 16, 0};
    const int codes[] = {0, 1, 4, 0};
    for (int w = 1; w <= 4; ++w) {
        desc().WireStatus(w) = status[w - 1];
        EXPECT_EQ(WireStatusCode(w), codes[w - 1]) << status[w - 1];
    }
    EXPECT_FALSE(WireHasGeomError(1, false));
    EXPECT_TRUE(WireHasGeomError(2, true));
    EXPECT_TRUE(WireHasGeomError(3, false));
    EXPECT_FALSE(WireHasGeomError(3, true));
}

TEST_F(ItemTexts, RLCValues) {
    struct Case {
        float value;
        const char* arrangement;
        const char* component;
        int width;
        const char* text;
    };
    // A zero reads as a short in series and as an open circuit in parallel. In a trap, R and L
    // read as a short but C, the parallel branch, as open. An unknown arrangement gives blanks.
    // The width pads on the right: "Open" at width 8 gets four spaces.
    const Case cases[] = {
        {0, "T", "R", 0, "Short"}, {0, "T", "L", 0, "Short"},     {0, "t", "c", 0, "Open"},
        {0, "S", "C", 0, "Short"}, {0, "S", "R", 0, "Short"},     {0, "P", "R", 0, "Open"},
        {0, "P", "L", 0, "Open"},  {0, "X", "R", 0, ""},          {0, "T", "C", 8, "Open    "},
        {47, "T", "C", 0, "47"},   {2.5f, "S", "L", 6, "2.5   "}, {0, "X", "R", 3, "   "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RLCValueText(c.value, c.arrangement, c.component, c.width), c.text)
            << c.value << c.arrangement << c.component << c.width;
    }
}

TEST_F(ItemTexts, ItemEnds) {
    Description& d = desc();
    DescArrayTools tools;
    tools.ResizeLoads(d, 2, true);
    tools.ResizeTLines(d, 2, true);
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 3;
    d.ObjPos(objtype::Load, objfield::Wire, 1, 2) = -2;  // virtual segment 2
    d.ObjPos(objtype::TLine, objfield::Wire, 1, 1) = 4;
    d.ObjPos(objtype::TLine, objfield::Stub, 2, 1) = kStubOpen;
    d.ObjPos(objtype::TLine, objfield::Stub, 1, 2) = kStubShorted;
    // The index orders differ: ObjPos takes the end before the object, ObjWireText the object
    // before the end. So ObjPos(Load, Wire, 1, 2) is read back as load 2, end 1.
    EXPECT_EQ(ObjWireText(objtype::Load, 1, 1, d.ObjPos, 0), "3");
    EXPECT_EQ(ObjWireText(objtype::Load, 2, 1, d.ObjPos, 0), "V2");
    EXPECT_EQ(ObjWireText(objtype::Load, 2, 1, d.ObjPos, 4), "V2  ");
    EXPECT_EQ(ObjWireText(objtype::TLine, 1, 1, d.ObjPos, 0), "4");
    EXPECT_EQ(ObjWireText(objtype::TLine, 1, 2, d.ObjPos, 0), "Open ckt");
    EXPECT_EQ(ObjWireText(objtype::TLine, 2, 1, d.ObjPos, 0), "Short ckt");
}

TEST_F(ItemTexts, LineLengthsAndLosses) {
    Description& d = desc();
    DescArrayTools().ResizeTLines(d, 2, true);
    units("M");
    struct Case {
        float length;
        int line;
        int width;
        const char* text;
    };
    d.ObjPos(objtype::TLine, objfield::AbsSeg, 2, 2) = -6;  // line 2 cannot be measured
    const Case cases[] = {
        {-90, 1, 0, "90 deg"},    {-90, 1, 10, "90 deg    "},  {-22.5f, 1, 0, "22.5 deg"},
        {0, 1, 0, "Actual dist"}, {0, 1, 13, "Actual dist  "}, {0, 2, 0, "0"},
        {0, 2, 3, "0  "},         {2.5f, 1, 0, "2.5"},         {2.5f, 1, 5, "2.5  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TLLengthText(c.length, c.line, c.width), c.text)
            << c.length << " line " << c.line << " width " << c.width;
    }

    EXPECT_EQ(TLLossUnitText(), "(dB/100 m)");
    // The loss is held per metre: 0.01 dB times 100 m is 1. In feet, 0.032808399 times 30.48 m,
    // which is 100 ft, is again 1.
    EXPECT_EQ(TLLossText(0.01f, 0), "1");
    units("F");
    EXPECT_EQ(TLLengthText(0.5f, 1, 0), "1.64042");
    EXPECT_EQ(FormatLength(0.5f), "1.64042");
    EXPECT_EQ(TLLossUnitText(), "(dB/100 ft)");
    EXPECT_EQ(TLLossText(0.032808399f, 0), "1");

    units("W", "I");
    EXPECT_TRUE(UsesFeetUnits());
    units("W", "L");
    EXPECT_FALSE(UsesFeetUnits());
}

// Starts from a record that meets the conditions and then breaks them one at a time. GndWaveDist
// goes back to 0 before NMedia changes, so the last false result has a single cause.
TEST_F(ItemTexts, NECRadialGround) {
    DescRec r;
    r.BoundaryLetter = "R";
    r.AnalysisLetter = "m";
    r.GroundLetter = "R";
    r.NMedia = 2;
    EXPECT_TRUE(NECRadialGndInUse(r, true));
    EXPECT_FALSE(NECRadialGndInUse(r, false));
    r.GndWaveDist = 1000;
    EXPECT_FALSE(NECRadialGndInUse(r, true));
    r.GndWaveDist = 0;
    r.NMedia = 1;
    EXPECT_FALSE(NECRadialGndInUse(r, true));
}

TEST_F(ItemTexts, FirstLastRange) {
    ScriptedDialogPort port;
    struct Case {
        int first, last, count;
        bool show, ok;
        int newFirst, newLast;
        int messages;
    };
    // 15 to 3 with 10 items ends as 3 to 10: the order is swapped and the upper number cut to the
    // count. When both numbers exceed the count, neither is changed and ok becomes false; the
    // message appears only if it is asked for.
    const Case cases[] = {
        {12, 15, 10, true, false, 12, 15, 1}, {12, 15, 10, false, false, 12, 15, 0},
        {15, 3, 10, true, true, 3, 10, 0},    {2, 5, 10, true, true, 2, 5, 0},
        {0, -3, 10, true, true, -3, 0, 0},  // values below 1 are not raised
    };
    for (const Case& c : cases) {
        port.clear();
        VVariant first(int32_t(c.first)), last(int32_t(c.last));
        // ok starts as the opposite of the expected value, so a call that leaves it alone fails
        // the test.
        bool ok = !c.ok;
        CheckFirstLast(first, last, c.count, ok, c.show);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(first.toDouble(), c.newFirst);
        EXPECT_EQ(last.toDouble(), c.newLast);
        ASSERT_EQ(port.asked().size(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(port.asked()[0].prompt,
                      "Both First and Last cannot be greater than the number of items (10).");
            EXPECT_EQ(port.asked()[0].title, "Input Error");
            EXPECT_EQ(port.asked()[0].style, mb::Exclamation);
        }
    }
}

// Adds wires of length sqrt(2^2 + 0.5^2) = 2.06155 m, cut into 4 segments of 0.515388 m. Segments
// are numbered on through the wires, so wire 3 holds 9 to 12. The base SetUp comes first, since
// its reset would wipe the wires and currents.
class WireInfo : public ItemTexts {
protected:
    void SetUp() override {
        ItemTexts::SetUp();
        Description& d = desc();
        DescArrayTools().ResizeWires(d, 3, true);
        for (int w = 1; w <= 3; ++w) {
            d.WireEnds(1, 1, w) = static_cast<float>(w);
            d.WireEnds(3, 1, w) = 1;
            d.WireEnds(1, 2, w) = static_cast<float>(w);
            d.WireEnds(2, 2, w) = 2;
            d.WireEnds(3, 2, w) = 1.5f;
            d.WireSegs(w) = 4;
            d.WireDia(w) = 0.002f;
            d.WireGauge(w) = -1;
            d.WireInsul(1, w) = 1;
        }
        units("M");
        CalcWireLengths(3, d.WireEnds, d.WireLength, 0, 0);
        BuildSegTable(3, d.WireSegs, d.WireSegRange);
        calcResults().SegmentCurrents.ReDim(1, 12);
        calcResults().SegmentCurrents(9) = {0.3f, 0.4f};  // wire 3, first segment: 0.5 A
        calcResults().SegmentCurrents(12) = {0, -0.25f};  // wire 3, last segment
    }
};

TEST_F(WireInfo, FullAndBriefWindows) {
    // The full text gives position and current for the chosen end only; the brief text drops
    // diameter and position but lists both end currents.
    const QStringList full = WireInfoLines(desc(), -3, false);
    EXPECT_EQ(full,
              (QStringList{" Wire 3 End 2", " Length = 2.06155 m ", " Seg Len = 0.515388 m ",
                           " Dia = 2 mm", " End 2(m): 3, 2, 1.5", " End 2 Current = 0.25 A"}));
    const QStringList brief = WireInfoLines(desc(), 3, true);
    EXPECT_EQ(brief, (QStringList{" Wire 3 End 1", " Length = 2.06155 m ", " Seg Len = 0.515388 m ",
                                  " End 1 Current = 0.5 A", " End 2 Current = 0.25 A"}));
    EXPECT_EQ(WireInfoLines(desc(), 1, false)[4], " End 1(m): 1, 0, 1");
    EXPECT_TRUE(WireInfoLines(desc(), 4, false).isEmpty());
    EXPECT_TRUE(WireInfoLines(desc(), 0, true).isEmpty());
}

TEST_F(WireInfo, InsulationLine) {
    Description& d = desc();
    d.WireInsul(2, 3) = 0.001f;  // k = 1, no loss: not insulated
    EXPECT_EQ(WireInfoLines(d, 3, false).filter("Insulated").size(), 0);
    // A non-zero loss is enough for the line to appear even with k = 1; below, k = 3.5 does it
    // with the loss back at 0. Entry 2 keeps its 0.001 throughout.
    d.WireInsul(3, 3) = 0.01f;
    EXPECT_EQ(WireInfoLines(d, 3, false).filter("Insulated"), QStringList{" Insulated: k = 1"});
    d.WireInsul(3, 3) = 0;
    d.WireInsul(1, 3) = 3.5f;
    EXPECT_EQ(WireInfoLines(d, 3, false).filter("Insulated"), QStringList{" Insulated: k = 3.5"});
    EXPECT_EQ(WireInfoLines(d, 3, true).filter("Insulated").size(), 0);
}

TEST_F(WireInfo, CurrentsOnlyWhenValid) {
    // Scaled by the power level: 4x the power, 2x the current.
    cfg().Pwr = 100;
    calcResults().TotalSrcPower = 25;
    EXPECT_EQ(WireInfoLines(desc(), 3, false).last(), " End 1 Current = 1 A");

    struct Case {
        const char* what;
        int level;
        float total;
        bool notValid;
    };
    // Each row spoils a single condition and sets the other two to good values, so the missing
    // current lines have one cause.
    const Case stale[] = {{"results out of date", 3, 25, false},
                          {"no power to scale by", 0, 0, false},
                          {"results not valid", 0, 25, true}};
    for (const Case& c : stale) {
        changeState().DescChangeLevel = c.level;
        calcResults().TotalSrcPower = c.total;
        calcResults().ResultsNotValid = c.notValid;
        EXPECT_EQ(WireInfoLines(desc(), 3, true).filter("Current").size(), 0) << c.what;
    }
    // Results that do not cover the wire show no current rather than failing.
    changeState().DescChangeLevel = 0;
    resetCalcResults();
    // Eight entries cover wires 1 and 2 with 4 segments each; wire 3 would need 9 to 12.
    calcResults().SegmentCurrents.ReDim(1, 8);
    EXPECT_EQ(WireInfoLines(desc(), 3, true).filter("Current").size(), 0);
}

}  // namespace
