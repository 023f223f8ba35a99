/*
 * Drives the checks that stand between an antenna description and an engine run, together with the
 * small measuring, counting and naming helpers next to them. The functions under test work on
 * process-wide state such as curDesc() and calcState(), so most tests start with
 * defaultDescription(), which resets that state and builds a known dipole, and then edit it in
 * place. Warnings go to a ScriptedDialogPort on the test's stack, which has to exist before the
 * check is called so that the message can be read back afterwards.
 */
#include "model/runchecks.h"

#include "common/enginecaps.h"
#include "common/messages.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/wireconn.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The default dipole, raised 10 m so that it also stands clear of a real ground.
void defaultDescription() {
    // The resets wipe what an earlier test in the same process left behind, such as the SDCDia and
    // RunVirtSegs values that tests below write.
    resetCurDesc();
    resetEngineState();
    resetPlotState();
    resetPatternState();
    resetCalcState();
    resetShellState();
    resetProgramEndState();
    cfg() = CfgSettings{};
    NewDescription(QStringLiteral("T"), true);
    Description& d = curDesc();
    d.WireEnds(3, 1, 1) = 10.0f;
    d.WireEnds(3, 2, 1) = 10.0f;
    // Lengths and junctions are derived from WireEnds and do not follow a write to it, so both are
    // worked out again after the move.
    CalcWireLengths(1, d.WireEnds, d.WireLength, 0, 0);
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
}

// Appends one item by growing the table of type t to the present count plus one and filling the
// new last row. A negative wire number stands for a virtual segment, so -3 is virtual segment 3.
// The second wire and position are used for two-ended types, which is why load calls may pass 0
// for them.
void addItem(Description& d, int t, float wire1, float pos1, float wire2, float pos2) {
    DescArrayTools tools;
    const int n = ObjectCount(t, d.DescRecord) + 1;
    switch (t) {
        case objtype::Load:
            tools.ResizeLoads(d, n, false);
            d.LoadConn(n) = QStringLiteral("P");
            break;
        case objtype::TLine:
            tools.ResizeTLines(d, n, false);
            d.TLData(1, n) = 50.0f;
            // Row 2 is the line's length. A value other than zero keeps the zero-length refusal
            // out of cases about something else; the case that wants it writes 0 after this call.
            d.TLData(2, n) = 1.0f;
            d.TLData(3, n) = 1.0f;
            break;
        case objtype::Xfmr:
            tools.ResizeXfmrs(d, n, false);
            break;
        default:
            break;
    }
    d.ObjPos(t, objfield::Wire, 1, n) = wire1;
    d.ObjPos(t, objfield::PosPct, 1, n) = pos1;
    if (ObjectEndCount(t, false) == 2) {
        d.ObjPos(t, objfield::Wire, 2, n) = wire2;
        d.ObjPos(t, objfield::PosPct, 2, n) = pos2;
    }
}

// change edits a fresh default description; planeWave is passed to the check, and failed and
// message are the outcome expected from it.
struct RunCase {
    const char* name;
    std::function<void(Description&)> change;
    bool planeWave;
    bool failed;
    QString message;  // the one warning shown, "" for none
};

TEST(CheckDescBeforeRun, EachRefusalShowsItsOneMessage) {
    const QString sameSegment = QStringLiteral(
        "One or more %1 have both %2 connected to same "
        "segment.");
    const std::vector<RunCase> cases = {
        {"passes", [](Description&) {}, false, false, ""},
        {"no sources", [](Description& d) { DescArrayTools().ResizeSources(d, 0, true); }, false,
         true, MessageText(320)},
        {"bad source letter", [](Description& d) { d.SrcType(1) = QStringLiteral("X"); }, false,
         true, MessageText(321)},
        {"bad source letter under the plane wave",
         [](Description& d) {
             // The same letter that is refused in the case above passes here, because with a plane
             // wave the sources do not excite the antenna.
             d.SrcType(1) = QStringLiteral("X");
             d.SourceKind = 1;
         },
         true, false, ""},
        {"load on a missing wire", [](Description& d) { addItem(d, objtype::Load, 5, 50, 0, 0); },
         false, true, QStringLiteral("One or more loads are incorrectly placed.")},
        {"line of no length on a virtual segment",
         [](Description& d) {
             // One end sits on wire 1 and the other on virtual segment 1, which has no place in
             // space to measure a distance to. The zero length must follow addItem(), which writes
             // 1.
             addItem(d, objtype::TLine, 1, 20, -1, 0);
             d.TLData(2, 1) = 0.0f;
         },
         false, true, MessageText(146)},
        {"transformer ports on one segment",
         [](Description& d) { addItem(d, objtype::Xfmr, 1, 50, 1, 50); }, false, true,
         sameSegment.arg("transformers", "ports")},
        {"line ends on one segment",
         [](Description& d) { addItem(d, objtype::TLine, 1, 50, 1, 50); }, false, true,
         sameSegment.arg("transmission lines", "ends")},
        {"virtual segment with one user",
         [](Description& d) { addItem(d, objtype::Load, -1, 0, 0, 0); }, false, true,
         QStringLiteral("One or more virtual segments contains fewer than two insertion objects. "
                        "See View/Show Virtual Seg Conn in the View Antenna window.")},
        {"ground wave in free space", [](Description& d) { d.DescRecord.GndWaveDist = 1000.0f; },
         false, true, MessageText(144)},
        {"ground wave over real ground",
         [](Description& d) {
             // The distance alone is refused in the case above; together with the real-ground
             // letter it passes.
             d.DescRecord.GndWaveDist = 1000.0f;
             d.DescRecord.GroundLetter = "R";
         },
         false, false, ""},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case because change edits the shared description, so the order of the
        // table does not matter.
        defaultDescription();
        c.change(curDesc());
        ScriptedDialogPort port;
        bool failed = false;
        bool tolerate = true;
        CheckDescBeforeRun(false, failed, c.planeWave, tolerate);
        EXPECT_EQ(failed, c.failed);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(port.messages().isEmpty()) << port.messages().join("|").toStdString();
        } else {
            // An ASSERT rather than an EXPECT, since the next lines index entry 0.
            ASSERT_EQ(port.messages().size(), 1);
            EXPECT_EQ(port.messages()[0], c.message);
            // The mask compares the icon bits alone and leaves the rest of the style open.
            EXPECT_EQ(port.asked()[0].style & mb::Exclamation, mb::Exclamation);
        }
        if (c.planeWave) {
            EXPECT_TRUE(tolerate);  // the bad source was passed over
        }
    }
}

// With no source left the placement check itself names the kind by its letter, "S". tolerate goes
// in as true so that its being cleared can be seen.
TEST(CheckObjectPlacement, NamesTheFailingKind) {
    defaultDescription();
    DescArrayTools().ResizeSources(curDesc(), 0, true);
    ScriptedDialogPort port;
    QString kind;
    bool tolerate = true;
    CheckObjectPlacement(kind, false, tolerate);
    EXPECT_EQ(kind, "S");
    EXPECT_FALSE(tolerate);  // cleared: the plane wave does not excite the antenna
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].title, "Source Error");
}

// The first flag asks for the plural and the second for a capital: type 3 with true, false gives
// "tr lines", type 5 with false, true gives "L netwk". A type number without a name, 7 here,
// yields an empty string, and CapitaliseFirst() must cope with text that has no first character.
TEST(KindNames, LongShortPluralCapitalised) {
    EXPECT_EQ(ObjKindName(4, true, true), "Transformers");
    EXPECT_EQ(ObjKindShortName(3, true, false), "tr lines");
    EXPECT_EQ(ObjKindShortName(5, false, true), "L netwk");
    EXPECT_EQ(ObjKindName(7, false, false), "");
    EXPECT_EQ(CapitaliseFirst("x"), "X");
    EXPECT_EQ(CapitaliseFirst(""), "");
}

// The flag depends on segment length against wire diameter: 0.05 / 0.06 is about 0.83 and turns it
// on, 0.05 / 0.001 = 50 turns it off again.
TEST(CheckSegLenToDia, ShortSegmentsTurnTheExtendedKernelOn) {
    defaultDescription();
    Description& d = curDesc();
    d.WireDia(1) = 0.06f;
    d.WireSegs(1) = 10;  // 0.5 m / 10 = 0.05 m segments
    // The range is written by hand because WireSegs was changed without a new connection pass to
    // rebuild the table.
    d.WireSegRange(1, 1) = 1;
    d.WireSegRange(2, 1) = 10;
    CheckSegLenToDia(false);
    EXPECT_EQ(calcState().ExtKernelFlag, 1);

    d.WireDia(1) = 0.001f;
    CheckSegLenToDia(false);
    EXPECT_EQ(calcState().ExtKernelFlag, 0);

    // The corrected diameter of a stepped-diameter group counts when asked.
    calcState().SDCGroup = {0, 1};
    // WireDia(1) is still 0.001, which has just given 0, so the flag can turn to 1 only through
    // this 0.06.
    calcState().SDCDia = {0.0f, 0.06f};
    CheckSegLenToDia(true);
    EXPECT_EQ(calcState().ExtKernelFlag, 1);

    calcState().ExtKernelFlag = -2;  // forced off by the special option
    CheckSegLenToDia(true);
    EXPECT_EQ(calcState().ExtKernelFlag, -2);
}

// Over a 100 m wire a rise of 0.0005 m still counts as horizontal and one of 0.002 m does not. The
// length is recalculated after each change of the ends.
TEST(WireMeasures, HorizontalAndDirection) {
    defaultDescription();
    Description& d = curDesc();
    d.WireEnds(1, 1, 1) = 0;
    d.WireEnds(2, 1, 1) = 0;
    d.WireEnds(3, 1, 1) = 10;
    d.WireEnds(1, 2, 1) = 100;
    d.WireEnds(2, 2, 1) = 0;
    d.WireEnds(3, 2, 1) = 10.0005f;
    CalcWireLengths(1, d.WireEnds, d.WireLength, 0, 0);
    EXPECT_TRUE(AllWiresHorizontal());
    d.WireEnds(3, 2, 1) = 10.002f;
    CalcWireLengths(1, d.WireEnds, d.WireLength, 0, 0);
    EXPECT_FALSE(AllWiresHorizontal());

    // The run is 100 m and the rise 0.002 m, so z is 0.002 / 100 = 0.00002; a product of 1 with
    // itself shows that the vector has unit length.
    WireVec dir;
    ASSERT_TRUE(WireDirection(1, dir));
    EXPECT_FLOAT_EQ(dir.x, 1.0f);
    EXPECT_NEAR(dir.z, 0.00002f, 1e-6);
    EXPECT_FLOAT_EQ(DotProduct(dir, dir), 1.0f);

    // A wire without length has no direction: no infinity, no NaN.
    d.WireEnds(1, 2, 1) = 0;
    d.WireEnds(3, 2, 1) = 10;
    CalcWireLengths(1, d.WireEnds, d.WireLength, 0, 0);
    EXPECT_FALSE(WireDirection(1, dir));
    EXPECT_EQ(dir, WireVec{});
    EXPECT_FALSE(AllWiresHorizontal());
}

// The count is built up in steps: 11 + 1 = 12, then + 2 = 14, then - 1 = 13. Virtual segment 3
// adds one segment, not three, so unused lower numbers do not count.
TEST(CountCalcSegments, WiresHostWiresAndVirtualSegments) {
    defaultDescription();
    Description& d = curDesc();
    // 11 wire segments; the current source needs one host wire with a NEC-2 engine.
    EXPECT_EQ(CountCalcSegments(), 12);
    addItem(d, objtype::Load, -3, 0, 0, 0);  // parallel: one host wire, one virtual segment
    EXPECT_EQ(CountCalcSegments(), 14);
    d.SourceKind = 1;  // the plane wave: no host wire for the source
    EXPECT_EQ(CountCalcSegments(), 13);
}

// The second column of a result row holds the engine's segment number. At 50 % of 11 segments the
// load is at 5.5, which falls in segment 6, so the second row is the match.
TEST(FindLoadResultRow, FindsTheLoadsEngineSegment) {
    defaultDescription();
    Description& d = curDesc();
    addItem(d, objtype::Load, 1, 50, 0, 0);
    d.LoadConn(1) = QStringLiteral("S");
    bool error = false;
    bool lineError = false;
    // The lookup relies on the segment that placement stores, so the load has to be placed first.
    PlaceObjectsOfType(d, objtype::Load, 1, error, lineError);
    const std::vector<std::vector<double>> rows = {{0, 5, 1.5, 2.5}, {0, 6, 3.5, 4.5}};
    VArray<double, 1> row;
    FindLoadResultRow(rows, 1, row);
    ASSERT_EQ(row.UBound(), 3);
    EXPECT_EQ(row(2), 3.5);

    // A load on a virtual segment the run did not use has no row.
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = -4;
    d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1) = 0;
    FindLoadResultRow(rows, 1, row);
    // row still held 3.5 from the call before, so the zero proves that a failed search clears it.
    EXPECT_EQ(row(2), 0.0);
    // With the run's list it is the segment after the wires'.
    calcState().RunVirtSegs.ReDim(1, 2);
    calcState().RunVirtSegs(1) = 2;
    // Virtual segment 4 is the second in the run's list, which puts it at 11 + 2 = 13, the number
    // in the row below.
    calcState().RunVirtSegs(2) = 4;
    calcState().RunVirtSegCount = 2;
    const std::vector<std::vector<double>> virtRows = {{0, 13, 7.0}};
    FindLoadResultRow(virtRows, 1, row);
    EXPECT_EQ(row(2), 7.0);
}

}  // namespace
