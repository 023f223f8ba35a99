/*
 * Checks the chain that turns a Description into an editable grid and typed text back into stored
 * values: column layout, cell reading, cell checks, write-back, and the GridEditor that ties them
 * together. Most tests change the shared description from curDesc(), build a layout from it and
 * then compare cell texts or stored fields, so units, load type, source kind and array sizes are
 * set before the layout that depends on them. Grid rows count from 0 while the description's
 * arrays count from 1, so row 0 is wire, line or load 1. The GridEditor tests hold typed cells in
 * one pending row, which reaches the description at commit, and read the recorded snapshots and
 * undo captions from the environment.
 */
#include "editorfixture.h"

#include "common/enginecaps.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/vberror.h"
#include "editors/cellcheck.h"
#include "editors/cellreader.h"
#include "editors/celltexts.h"
#include "editors/cellwriter.h"
#include "editors/editorstate.h"
#include "editors/gridedit.h"
#include "editors/gridlayout.h"
#include "files/undo.h"
#include "model/newdesc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The layout reflects the description at the moment of the call, so a test that changes units,
// counts or the load type asks for a new one.
GridLayout layoutOf(const QString& m, const GridLayoutOptions& o = {}) {
    return BuildGridLayout(m, curDesc(), o, charMeasure());
}

// LastCol is inclusive, so index k of the result is the caption of column k and mid(1, 4) gives
// columns 1 to 4.
QStringList captions(const GridLayout& l) {
    QStringList out;
    for (int c = 0; c <= l.LastCol; ++c) {
        out << l.column(c)->caption;
    }
    return out;
}

class GridLogic : public ::testing::Test {
protected:
    // The decimal separator, the engine state and the description outlive a single test. One test
    // below switches CurCEIsNEC5 on and leaves it on, so without the reset here the next test
    // would inherit it.
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        resetEngineState();
        makeWiresDesc(3);
    }
    // GoogleTest builds a new fixture object for each test, so the recorded snapshots, callers and
    // undo steps start empty and can be counted exactly.
    RecordingGridEnv env;
};

// ---- Column sets -------------------------------------------------------------------------------

TEST_F(GridLogic, WiresColumnSetFollowsTheInsulationAndLossSwitches) {
    struct Case {
        bool insul, loss;
        int groups, columns, insulCol, lossCol;
    };
    // Each switch adds one group of three columns: 11 columns become 14 with one switch and 17
    // with both. Loss follows insulation, so LossCol is 11 alone but 14 when insulation already
    // takes 11 to 13. A group that is not shown has -100 as its column.
    for (const Case& c : {Case{false, false, 5, 11, -100, -100}, Case{true, false, 6, 14, 11, -100},
                          Case{false, true, 6, 14, -100, 11}, Case{true, true, 7, 17, 11, 14}}) {
        GridLayoutOptions o;
        o.insulShown = c.insul;
        o.lossShown = c.loss;
        const GridLayout l = layoutOf(QStringLiteral("G"), o);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.insul).arg(c.loss).toStdString());
        EXPECT_EQ(static_cast<int>(l.groups.size()), c.groups);
        EXPECT_EQ(l.columnCount(), c.columns);
        EXPECT_EQ(l.InsulCol, c.insulCol);
        EXPECT_EQ(l.LossCol, c.lossCol);
        // The fixed part does not move with the switches: each wire end takes four columns, three
        // coordinates and the connection, so end 1 starts at 1, end 2 at 5, and the diameter
        // follows at 9.
        EXPECT_EQ(l.EndCol[1], 1);
        EXPECT_EQ(l.EndCol[2], 5);
        EXPECT_EQ(l.DiaCol, 9);
        EXPECT_EQ(l.SegsCol, 10);
        EXPECT_TRUE(l.addRow);
    }
    GridLayoutOptions all;
    all.insulShown = all.lossShown = true;
    const GridLayout l = layoutOf(QStringLiteral("G"), all);
    EXPECT_EQ(captions(l).mid(1, 4), (QStringList{"X  (m)", "Y  (m)", "Z  (m)", "Conn"}));
    EXPECT_EQ(l.column(l.DiaCol)->caption, QStringLiteral("(mm)"));
    EXPECT_EQ(l.column(l.InsulCol + 1)->caption, QStringLiteral("Thk (mm)"));
    // Locked columns hold derived text that is not typed in: the connection of an end, and the
    // third loss column, which the reader fills with a text such as "Cu".
    EXPECT_TRUE(l.column(4)->locked);
    EXPECT_TRUE(l.column(l.LossCol + 2)->locked);
    EXPECT_FALSE(l.column(l.LossCol)->locked);
    // The stepped-diameter view: the same columns, all locked, no add row.
    const GridLayout c = layoutOf(QStringLiteral("C"), all);
    EXPECT_EQ(c.columnCount(), l.columnCount());
    EXPECT_FALSE(c.addRow);
    for (int k = 0; k <= c.LastCol; ++k) {
        EXPECT_TRUE(c.column(k)->locked);
    }
}

TEST_F(GridLogic, ItemWindowColumnSets) {
    Description& d = curDesc();
    // Transmission lines: lengths in 7, loss in 11 with their unit captions.
    d.DescRecord.UnitsLetter = "F";
    SetUnitFactors(d);
    GridLayout t = layoutOf(QStringLiteral("T"));
    EXPECT_EQ(t.columnCount(), 13);
    EXPECT_EQ(t.column(7)->caption, QStringLiteral("(ft)"));
    EXPECT_EQ(t.column(11)->caption, QStringLiteral("(dB/100 ft)"));
    EXPECT_EQ(t.column(1)->comboList, (QStringList{"", "Short ckt", "Open ckt"}));
    EXPECT_EQ(t.groups[1].caption, QStringLiteral("End 1 Specified Pos."));
    EXPECT_TRUE(t.column(3)->locked);
    // L networks: two lines, placement columns line by line, values from 9 on.
    const GridLayout ln = layoutOf(QStringLiteral("LN"));
    // levels is the number of grid lines one item takes, and a column's level says, from 0, on
    // which of them it sits. The 13 columns are counted over both lines together.
    EXPECT_EQ(ln.levels, 2);
    EXPECT_EQ(captions(ln).mid(1, 4), (QStringList{"Port 1 Wire #", "Port 1 % From E1",
                                                   "Port 2 Wire #", "Port 2 % From E1"}));
    EXPECT_EQ(ln.column(9)->level, 0);
    EXPECT_EQ(ln.column(10)->level, 1);
    EXPECT_EQ(ln.columnCount(), 13);
    // Laplace loads: the item-number captions swap, coefficients from column 5, connection 17.
    d.DescRecord.LoadTypeLetter = "L";
    const GridLayout lp = layoutOf(QStringLiteral("L"));
    EXPECT_EQ(lp.groups[0].caption, QString());
    EXPECT_EQ(lp.column(0)->caption, QStringLiteral("No."));
    EXPECT_EQ(lp.LoadValCol, 5);
    EXPECT_EQ(lp.column(lp.LoadValCol + 12)->caption, QStringLiteral("Ext Conn"));
    EXPECT_EQ(lp.column(6)->caption, QStringLiteral("0 Den"));
    // Sources: the split types only where the engine has them.
    EXPECT_EQ(layoutOf(QStringLiteral("S")).column(7)->comboList,
              (QStringList{"I", "V", "SI", "SV"}));
    // The layout learns about the engine from this option, whereas CheckCellValue reads
    // engineState(). Code that changes one has to keep the other in step, or the list and the
    // check disagree.
    GridLayoutOptions nec5;
    nec5.nec5Engine = true;
    EXPECT_EQ(layoutOf(QStringLiteral("S"), nec5).column(7)->comboList, (QStringList{"I", "V"}));
    // Media: one row where the ground allows one medium.
    d.DescRecord.NMedia = 2;
    GridLayoutOptions one;
    // NMedia stays at 2, so the single row comes from this option and not from the stored count.
    one.noSecondMedium = true;
    const GridLayout m = layoutOf(QStringLiteral("M"), one);
    EXPECT_EQ(m.nrItems, 1);
    EXPECT_FALSE(m.addRow);
    // Window texts: the item menu's noun, the nouns of the undo captions, the caption by form.
    EXPECT_EQ(MenuTypeInfo(QStringLiteral("T"), d).itemName, QStringLiteral("Trans Line"));
    EXPECT_EQ(MenuTypeInfo(QStringLiteral("LN"), d).nouns, QStringLiteral("L ntwk(s)"));
    EXPECT_EQ(MenuTypeInfo(QStringLiteral("M"), d).nouns, QStringLiteral("medium(media)"));
    EXPECT_EQ(MenuTypeInfo(QStringLiteral("L"), d).caption, QStringLiteral("Loads (Laplace)"));
    EXPECT_EQ(MenuTypeInfo(QStringLiteral("G"), d).windowName, QStringLiteral("frmWiresMenu"));
    // Networks: the orientation after six admittances.
    const GridLayout n = layoutOf(QStringLiteral("N"));
    // The admittances fill columns 7 to 12, which puts the orientation at 7 + 6 = 13.
    EXPECT_EQ(n.PortValCol, 7);
    EXPECT_EQ(n.RevNormCol, 13);
}

// ---- Cell reader -------------------------------------------------------------------------------

TEST_F(GridLogic, CellReaderShowsStoredValuesInTheWindowsUnits) {
    Description& d = curDesc();
    // More digits than the grid shows: the reader gives six significant digits, 1.23457, while the
    // stored value keeps its full precision.
    d.WireEnds(1, 1, 1) = 1.23456789f;
    d.WireGauge(2) = 12;
    d.WireConn.ReDim(1, 3, 1, 2, 1, 3);
    d.WireConn(1, 2, 1) = 1;  // end 2 of wire 1 grounded
    // For a joined end, the first field holds the other wire's number and the second its end, so 3
    // and 2 on end 1 of wire 2 read as W3E2 in row 1, column 4.
    d.WireConn(1, 1, 2) = 3;
    d.WireConn(2, 1, 2) = 2;
    GridLayoutOptions o;
    o.lossShown = true;
    const GridLayout g = layoutOf(QStringLiteral("G"), o);
    struct Case {
        int row, col;
        QString shown;
    };
    // Row 1 shows the gauge, "#12", in place of a diameter, and row 0, without one, shows the
    // diameter in millimetres. Only loss is switched on, so its columns are 11 to 13. Row 5 lies
    // past the last wire and the add row and reads as empty text.
    for (const Case& c :
         {Case{0, 0, "1"}, Case{0, 1, "1.23457"}, Case{0, 3, "1"}, Case{0, 8, "Ground"},
          Case{1, 4, "W3E2"}, Case{1, 9, "#12"}, Case{0, 9, "1"}, Case{2, 10, "4"},
          Case{0, 13, "Cu"}, Case{0, 12, "1"}, Case{5, 1, ""}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.row).arg(c.col).toStdString());
        EXPECT_EQ(CellDisplayText(fvntArrayData(g, d, env, c.row, c.col)), c.shown);
    }
    // The stepped-diameter view: status words of an uncorrected wire, working copies else.
    const GridLayout sdc = layoutOf(QStringLiteral("C"));
    bool uncorrected = false;
    // The optional last argument reports whether the wire has no correction. It is written in both
    // directions: true here for wire 2, and back to false for wire 1 below.
    EXPECT_EQ(CellDisplayText(fvntArrayData(sdc, d, env, 1, 2, &uncorrected)),
              QStringLiteral("symmetrical"));
    EXPECT_TRUE(uncorrected);
    EXPECT_EQ(CellDisplayText(fvntArrayData(sdc, d, env, 1, 0)), QStringLiteral("2"));
    EXPECT_EQ(CellDisplayText(fvntArrayData(sdc, d, env, 0, 2, &uncorrected)),
              QStringLiteral("11"));
    EXPECT_FALSE(uncorrected);
    // The wires view reads 1 for the diameter of this same wire, so the 4 can only come from the
    // working copy.
    EXPECT_EQ(CellDisplayText(fvntArrayData(sdc, d, env, 0, sdc.DiaCol)), QStringLiteral("4"));
}

TEST_F(GridLogic, CellReaderOfTheItemWindows) {
    Description& d = curDesc();
    // The tables of a kind must be sized before an element is set; the failed-store test further
    // down shows load tables that never were.
    ResizeKindArrays(d, QStringLiteral("T"), 1, true);
    // Signs carry meaning in this table. A negative first value is a reversed line, shown as 50 in
    // column 8 and "R" in column 10; a negative second value is a length in degrees, so -90 reads
    // "90 deg". The fourth value is loss per unit length, and 0.01 shows as 1 per 100 units.
    d.TLData(1, 1) = -50;
    d.TLData(2, 1) = -90;
    d.TLData(3, 1) = 0.66f;
    d.TLData(4, 1) = 0.01f;
    // A negative wire number is a V reference: -3 reads "V3", and the percent column beside it
    // stays blank.
    d.ObjPos(objtype::TLine, objfield::Wire, 1, 1) = -3;
    ResizeKindArrays(d, QStringLiteral("L"), 1, true);
    d.DescRecord.LoadTypeLetter = "R";
    d.LoadRLCType(1) = QStringLiteral("P");
    d.LoadRLC(1, 1) = 50;
    // The second value is shown in millionths, so 1e-6 reads as 1. The third is 0, which a
    // parallel load shows as "Open" instead of a number.
    d.LoadRLC(2, 1) = 1e-6f;
    d.LoadRLC(3, 1) = 0;
    d.LoadConn(1) = QStringLiteral("P");
    SetPlaneWaveDefaults(d.PlaneWave);
    d.PlaneWave(2) = 330;
    const GridLayout t = layoutOf(QStringLiteral("T"));
    const GridLayout l = layoutOf(QStringLiteral("L"));
    struct Case {
        const GridLayout* layout;
        int col;
        QString shown;
    };
    for (const Case& c :
         {Case{&t, 1, "V3"}, Case{&t, 2, ""}, Case{&t, 7, "90 deg"}, Case{&t, 8, "50"},
          Case{&t, 10, "R"}, Case{&t, 11, "1"}, Case{&l, l.LoadValCol, "50"},
          Case{&l, l.LoadValCol + 1, "1"}, Case{&l, l.LoadValCol + 2, "Open"},
          Case{&l, l.LoadValCol + 4, "Par"}, Case{&l, l.LoadValCol + 5, "Par"}, Case{&l, 40, ""}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.layout->menuType).arg(c.col).toStdString());
        EXPECT_EQ(CellDisplayText(fvntArrayData(*c.layout, d, env, 0, c.col)), c.shown);
    }
    // Source kind 1 turns the same "S" window into a plane wave with exactly one row, so the
    // layout has to be built after this line.
    d.SourceKind = 1;
    const GridLayout pw = layoutOf(QStringLiteral("S"));
    EXPECT_EQ(pw.nrItems, 1);
    // The stored angle 330 is shown as 330 - 360 = -30; the write-back test takes the opposite
    // way.
    EXPECT_EQ(CellDisplayText(fvntArrayData(pw, d, env, 0, 2)), QStringLiteral("-30"));
    EXPECT_EQ(CellDisplayText(fvntArrayData(pw, d, env, 0, 3)), QStringLiteral("Linear"));
}

// ---- Write-back --------------------------------------------------------------------------------

TEST_F(GridLogic, WriteBackConvertsToStoredUnitsAndSetsTheChangeMarks) {
    Description& d = curDesc();
    GridLayoutOptions o;
    o.insulShown = o.lossShown = true;
    const GridLayout g = layoutOf(QStringLiteral("G"), o);
    // Marks pile up in this object and are not cleared between writes, so the checks that expect
    // LengthsStale to be false have to come before the segment write that sets it.
    ChangeMarks marks;
    // A gauge entry fills two fields: the gauge number and the matching diameter in metres, 1.628
    // mm for #14. A diameter change sets none of the marks.
    WriteCellValue(g, d, marks, 0, g.DiaCol, VVariant(QStringLiteral("#14")));
    EXPECT_EQ(d.WireGauge(1), 14);
    EXPECT_NEAR(d.WireDia(1), 0.001628f, 1e-6f);
    EXPECT_FALSE(marks.any());
    // A plain number replaces the gauge with -1 so that the reader shows the diameter again; 2 mm
    // is stored as 0.002 m.
    WriteCellValue(g, d, marks, 0, g.DiaCol, VVariant(QStringLiteral("2")));
    EXPECT_EQ(d.WireGauge(1), -1);
    EXPECT_FLOAT_EQ(d.WireDia(1), 0.002f);
    WriteCellValue(g, d, marks, 0, g.InsulCol + 1, VVariant(QStringLiteral("0.5")));
    EXPECT_FLOAT_EQ(d.WireInsul(2, 1), 0.0005f);
    EXPECT_FALSE(marks.LengthsStale);
    WriteCellValue(g, d, marks, 0, g.LossCol, VVariant(QStringLiteral("1.7e-8")));
    EXPECT_TRUE(marks.WireLossStale);
    EXPECT_FALSE(marks.LengthsStale);
    // The count is stored as a whole number, 10 for "10.5". New segments make lengths, connections
    // and the view stale and ask for the object windows to be reopened, but no wire end counts as
    // edited.
    WriteCellValue(g, d, marks, 1, g.SegsCol, VVariant(QStringLiteral("10.5")));
    EXPECT_EQ(d.WireSegs(2), 10);
    EXPECT_TRUE(marks.LengthsStale && marks.ConnStale && marks.ViewStale && marks.ReopenObjWindows);
    EXPECT_FALSE(marks.EndEdited[2]);
    d.DescRecord.UnitsLetter = "F";
    SetUnitFactors(d);
    // The layout was built in metres, yet the entry is converted with the description's present
    // factors: 10 ft x 0.3048 = 3.048 m. Column EndCol[2] + 2 is the Z of end 2.
    WriteCellValue(g, d, marks, 2, g.EndCol[2] + 2, VVariant(QStringLiteral("10")));
    EXPECT_NEAR(d.WireEnds(3, 2, 3), 3.048f, 1e-5f);
    EXPECT_TRUE(marks.EndEdited[2]);

    ResizeKindArrays(d, QStringLiteral("T"), 1, true);
    d.TLData(1, 1) = -75;
    const GridLayout t = layoutOf(QStringLiteral("T"));
    ChangeMarks tm;
    struct TCase {
        int col;
        QString entry;
        int field;
        float stored;
    };
    // The cases build on one another in the same row. Typing 50 over -75 keeps the reversal sign
    // and gives -50; "N" then makes it 50 and "r" turns it back. "90D" is stored as -90 degrees,
    // "act" clears the length to 0, and "10" is converted from feet, which are still in force.
    for (const TCase& c : {TCase{8, "50", 1, -50}, TCase{10, "N", 1, 50}, TCase{10, "r", 1, -50},
                           TCase{7, "90D", 2, -90}, TCase{7, "act", 2, 0},
                           TCase{7, "10", 2, 3.048f}, TCase{9, "0.8", 3, 0.8f}}) {
        SCOPED_TRACE(c.entry.toStdString());
        WriteCellValue(t, d, tm, 0, c.col, VVariant(c.entry));
        EXPECT_NEAR(d.TLData(c.field, 1), c.stored, 1e-4f);
    }
    // A stub choice replaces the wire reference: the wire number goes to 0 and the kind of stub is
    // kept in its own field.
    WriteCellValue(t, d, tm, 0, 1, VVariant(QStringLiteral("Short ckt")));
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 1, 1), 0.0f);
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Stub, 1, 1), static_cast<float>(kStubShorted));
    WriteCellValue(t, d, tm, 0, 2, VVariant(QStringLiteral("40")));
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::PosPct, 1, 1), 0.0f);  // ignored on a stub

    ResizeKindArrays(d, QStringLiteral("S"), 1, true);
    const GridLayout s = layoutOf(QStringLiteral("S"));
    WriteCellValue(s, d, tm, 0, s.SpecPosCol, VVariant(QStringLiteral("v5")));
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 1), -5.0f);
    // The split types are stored as single letters of their own; "sv" in either case becomes "W".
    WriteCellValue(s, d, tm, 0, s.SrcTypeCol, VVariant(QStringLiteral("sv")));
    EXPECT_EQ(d.SrcType(1), QStringLiteral("W"));

    d.DescRecord.LoadTypeLetter = "R";
    ResizeKindArrays(d, QStringLiteral("L"), 1, true);
    // Starts from a nonzero value so that the 0 checked below must have been written by "Open". A
    // typed number is scaled by 1e-12, so 100 is stored as 1e-10.
    d.LoadRLC(3, 1) = 5e-12f;
    const GridLayout l = layoutOf(QStringLiteral("L"));
    WriteCellValue(l, d, tm, 0, l.LoadValCol + 2, VVariant(QStringLiteral("Open")));
    EXPECT_EQ(d.LoadRLC(3, 1), 0.0f);
    WriteCellValue(l, d, tm, 0, l.LoadValCol + 2, VVariant(QStringLiteral("100")));
    EXPECT_FLOAT_EQ(d.LoadRLC(3, 1), 100.0f / 1e12f);

    d.SourceKind = 1;
    SetPlaneWaveDefaults(d.PlaneWave);
    const GridLayout pw = layoutOf(QStringLiteral("S"));
    WriteCellValue(pw, d, tm, 0, 2, VVariant(QStringLiteral("-30")));
    EXPECT_EQ(d.PlaneWave(2), 330.0f);
}

// ---- Cell checks -------------------------------------------------------------------------------

TEST_F(GridLogic, CellChecksRefuseWithTheValidatorsReason) {
    Description& d = curDesc();
    const GridLayout g = layoutOf(QStringLiteral("G"));
    ResizeKindArrays(d, QStringLiteral("T"), 1, true);
    const GridLayout t = layoutOf(QStringLiteral("T"));
    d.DescRecord.NMedia = 2;
    const GridLayout m = layoutOf(QStringLiteral("M"));
    ResizeKindArrays(d, QStringLiteral("L"), 1, true);
    struct Case {
        const GridLayout* layout;
        int col;
        QString entry;
        bool ok;
    };
    // Limits are tried on both sides: 45000 segments pass and 45001 do not, and column 9 of a line
    // takes 1 but neither 0 nor 1.01. For the first medium, a height of -1 passes and 0.5 does
    // not.
    for (const Case& c :
         {Case{&g, g.SegsCol, "0", false}, Case{&g, g.SegsCol, "45001", false},
          Case{&g, g.SegsCol, "45000", true}, Case{&g, g.DiaCol, "#14", true},
          Case{&g, g.DiaCol, "-1", false}, Case{&g, 1, "abc", false}, Case{&t, 9, "1", true},
          Case{&t, 9, "0", false}, Case{&t, 9, "1.01", false}, Case{&t, 10, "x", false},
          Case{&m, m.HeightCol, "0.5", false}, Case{&m, m.HeightCol, "-1", true}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(c.layout->menuType)
                         .arg(c.col)
                         .arg(c.entry)
                         .toStdString());
        // Here the item is counted from 1, unlike the rows of the read and write calls.
        const CellVerdict v = CheckCellValue(*c.layout, d, 1, false, c.col, VVariant(c.entry));
        EXPECT_EQ(v.ok, c.ok);
        // The layout is compared as well as the column because column 10 also exists in the line
        // layout, where it holds the reversal letter and is refused with other words.
        if (!c.ok && c.col == g.SegsCol && c.layout == &g) {
            EXPECT_TRUE(v.reason.startsWith(QStringLiteral("Value must be ")));
        }
    }
    EXPECT_TRUE(CheckCellValue(m, d, 1, false, m.HeightCol, VVariant(QStringLiteral("0.5")))
                    .reason.contains(QStringLiteral("less than or equal to")));
    const GridLayout l = layoutOf(QStringLiteral("L"));
    // In the load form in force before the letter "R" is set, the third value column is a choice
    // of S or P; in the RLC form the same offset holds a value.
    EXPECT_EQ(
        CheckCellValue(l, d, 1, false, l.LoadValCol + 2, VVariant(QStringLiteral("Q"))).reason,
        QStringLiteral("Entry must begin with one of the following letters: S, P."));
    // Parallel RLC takes "Open", series "Short".
    d.DescRecord.LoadTypeLetter = "R";
    const GridLayout rlc = layoutOf(QStringLiteral("L"));
    d.LoadRLCType(1) = QStringLiteral("P");
    EXPECT_TRUE(
        CheckCellValue(rlc, d, 1, false, rlc.LoadValCol, VVariant(QStringLiteral("Open"))).ok);
    EXPECT_FALSE(
        CheckCellValue(rlc, d, 1, false, rlc.LoadValCol, VVariant(QStringLiteral("Short"))).ok);
    // The layout is not rebuilt: the check reads the series or parallel letter of item 1 from the
    // description each time, so the same column now takes the opposite word.
    d.LoadRLCType(1) = QStringLiteral("S");
    EXPECT_TRUE(
        CheckCellValue(rlc, d, 1, false, rlc.LoadValCol, VVariant(QStringLiteral("Short"))).ok);
    // Split sources only with engines that have them, refused without a reason.
    ResizeKindArrays(d, QStringLiteral("S"), 1, true);
    const GridLayout s = layoutOf(QStringLiteral("S"));
    EXPECT_TRUE(CheckCellValue(s, d, 1, false, s.SrcTypeCol, VVariant(QStringLiteral("SV"))).ok);
    // Layout and entry stay the same, so the refusal below depends on the engine state alone.
    engineState().CurCEIsNEC5 = true;
    const CellVerdict nec5 =
        CheckCellValue(s, d, 1, false, s.SrcTypeCol, VVariant(QStringLiteral("SV")));
    EXPECT_FALSE(nec5.ok);
    EXPECT_TRUE(nec5.reason.isEmpty());
    // Since a refusal may come without a reason, an empty one has to give a general message that
    // still tells how to get out of the row.
    EXPECT_EQ(InvalidRowMessage(QString()),
              QStringLiteral("Invalid data in edited row. Correct the entry, or press <Esc> "
                             "to undo."));
    // A wire-end shortcut is reported, not stored as a number.
    const CellVerdict w = CheckCellValue(g, d, 1, false, 1, VVariant(QStringLiteral("W3E2")));
    EXPECT_TRUE(w.ok);
    // The verdict is ok with a nonzero shortcut code; the shortcut test below hands such a verdict
    // to applyShortcut before it commits.
    EXPECT_EQ(w.shortcut, 1);
}

// ---- Pending row and commit --------------------------------------------------------------------

TEST_F(GridLogic, CommitStoresOnlyEditedCellsWithOneUndoStep) {
    Description& d = curDesc();
    d.WireEnds(2, 1, 2) = 1.23456789f;  // shows as 1.23457
    GridEditor ed(QStringLiteral("G"), env);
    ed.rebuild({}, charMeasure());
    // Moving through a cell without changing it is no edit.
    EXPECT_FALSE(ed.setCell(1, 2, VVariant(QStringLiteral("1.23457"))));
    EXPECT_FALSE(ed.hasPending());
    EXPECT_TRUE(ed.setCell(1, 1, VVariant(QStringLiteral("3"))));
    EXPECT_FALSE(ed.setCell(2, 1, VVariant(QStringLiteral("6"))));  // another row waits
    EXPECT_EQ(ed.text(1, 1), QStringLiteral("3"));
    EXPECT_EQ(d.WireEnds(1, 1, 2), 4.0f);  // nothing stored before commit
    // commit returns the number, from 1, of the item it stored, so row 1 gives 2, and it returns 0
    // when nothing was pending.
    EXPECT_EQ(ed.commit(), 2);
    EXPECT_EQ(d.WireEnds(1, 1, 2), 3.0f);
    EXPECT_EQ(d.WireEnds(2, 1, 2), 1.23456789f);  // untouched, no display rounding
    ASSERT_EQ(env.snapshots.size(), 1u);
    // The second entry is the letter of the item kind. The one at index 3 is 0 for an edit and -1
    // when the add row is committed, as checked further down.
    EXPECT_EQ(env.snapshots[0], (std::array<int32_t, 6>{3, 'G', 0, 0, 0, 0}));
    EXPECT_EQ(env.undoSteps, QStringList{QStringLiteral("edit wire(s)")});
    EXPECT_TRUE(env.callers[0].endsWith(QStringLiteral("frmMenus(G).ChangeComplete")));
    // The commit also renews the wire length: end 1 is now at (3, 1.2346, 1) and end 2 at (5, 0,
    // 1), which gives about 2.35.
    EXPECT_NEAR(d.WireLength(2), std::hypot(2.0f, 1.23456789f), 1e-5f);
    // Esc: nothing stored, no undo step.
    EXPECT_TRUE(ed.setCell(0, 10, VVariant(QStringLiteral("9"))));
    EXPECT_TRUE(ed.setCell(0, 9, VVariant(QStringLiteral("3"))));
    // Dropping one cell keeps the rest of the row, here the diameter in column 9, so the row is
    // still pending until cancelRow discards it.
    ed.dropCell(10);
    EXPECT_TRUE(ed.hasPending());
    ed.cancelRow();
    EXPECT_EQ(ed.commit(), 0);
    EXPECT_EQ(d.WireSegs(1), 4);
    EXPECT_EQ(env.undoSteps.size(), 1);
    // An emptied add-new row adds nothing; a typed one makes a wire.
    EXPECT_TRUE(ed.setCell(3, 2, VVariant(QStringLiteral("1"))));
    // Blank text in the add row takes the cell back; with no other cell typed, the pending row
    // disappears as well.
    EXPECT_FALSE(ed.setCell(3, 2, VVariant(QStringLiteral(" "))));
    EXPECT_FALSE(ed.hasPending());
    EXPECT_EQ(ed.commit(), 0);
    EXPECT_EQ(d.DescRecord.NWires, 3);
    EXPECT_TRUE(ed.isAddRow(3));
    EXPECT_TRUE(ed.setCell(3, 3, VVariant(QStringLiteral("7"))));
    EXPECT_EQ(ed.commit(), 4);
    EXPECT_EQ(d.DescRecord.NWires, 4);
    EXPECT_EQ(d.WireEnds(3, 1, 4), 7.0f);
    EXPECT_EQ(env.snapshots.back()[3], -1);
    EXPECT_EQ(env.undoSteps.back(), QStringLiteral("add wire"));
    // Four wires plus the add row, which always follows the last item.
    EXPECT_EQ(ed.rowCount(), 5);
}

TEST_F(GridLogic, AFailedStoreStillLeavesOneUndoStep) {
    // A load count whose tables were never sized: storing the row fails part way.
    curDesc().DescRecord.NLoads = 1;
    GridEditor ed(QStringLiteral("L"), env);
    ed.rebuild({}, charMeasure());
    EXPECT_EQ(ed.text(0, ed.layout().LoadValCol), QString());  // unreadable: blank, no throw
    ASSERT_TRUE(ed.setCell(0, ed.layout().LoadValCol, VVariant(QStringLiteral("5"))));
    // The error passes through to the caller, but by then the pending row is gone and the snapshot
    // has its undo step, so a row stored in part can still be taken back.
    EXPECT_THROW(ed.commit(), VBError);
    EXPECT_FALSE(ed.hasPending());
    EXPECT_EQ(env.snapshots.size(), 1u);
    EXPECT_EQ(env.undoSteps, QStringList{QStringLiteral("edit load(s)")});
}

TEST_F(GridLogic, RowCheckStopsAtTheLeftmostBadCell) {
    GridEditor ed(QStringLiteral("G"), env);
    ed.rebuild({}, charMeasure());
    // setCell accepts text that the checks would refuse; validation is a separate step. The cells
    // are typed from right to left on purpose, which shows that validateRow goes by column and not
    // by the order of entry.
    ed.setCell(0, ed.layout().SegsCol, VVariant(QStringLiteral("0")));
    ed.setCell(0, ed.layout().DiaCol, VVariant(QStringLiteral("x")));
    ed.setCell(0, 2, VVariant(QStringLiteral("0.5")));
    int32_t bad = -1;
    QString reason;
    EXPECT_FALSE(ed.validateRow(bad, reason));
    EXPECT_EQ(bad, ed.layout().DiaCol);
    ed.dropCell(ed.layout().DiaCol);
    EXPECT_FALSE(ed.validateRow(bad, reason));
    EXPECT_EQ(bad, ed.layout().SegsCol);
    ed.dropCell(ed.layout().SegsCol);
    EXPECT_TRUE(ed.validateRow(bad, reason));
}

TEST_F(GridLogic, CoordinateShortcutsStoreExactEnds) {
    Description& d = curDesc();
    GridEditor ed(QStringLiteral("G"), env);
    ed.rebuild({}, charMeasure());
    const GridLayout& l = ed.layout();
    struct Case {
        QString entry;
        int row, col;
        float x, y, z;  // the edited end afterwards
        QString caption;
    };
    // Wire 1 runs from (2, 0, 1) to (3, 0, 1); wire 3 from (6, 0, 1) to (7, 0, 1).
    for (const Case& c :
         {Case{"L*2", 0, l.EndCol[2], 4, 0, 1, "multiply/divide wire length"},
          Case{"W3E2", 0, l.EndCol[1] + 1, 7, 0, 1, "connect wire end"},
          Case{"--0.5", 2, l.EndCol[1] + 2, 6, 0, 0.5f, "change wire end coordinate"}}) {
        SCOPED_TRACE(c.entry.toStdString());
        ASSERT_TRUE(ed.setCell(c.row, c.col, VVariant(c.entry)));
        const int end = ColumnWireEnd(l, c.col);
        // The order matters: the text is first pending, the check then yields the shortcut,
        // applyShortcut uses that verdict, and commit stores the outcome.
        const CellVerdict v = ed.checkCell(c.col);
        ASSERT_TRUE(v.ok);
        QString message;
        ASSERT_TRUE(ed.applyShortcut(c.col, v, message));
        ed.commit();
        EXPECT_FLOAT_EQ(d.WireEnds(1, end, c.row + 1), c.x);
        EXPECT_FLOAT_EQ(d.WireEnds(2, end, c.row + 1), c.y);
        EXPECT_FLOAT_EQ(d.WireEnds(3, end, c.row + 1), c.z);
        EXPECT_EQ(env.undoSteps.back(), c.caption);
    }
    // A length change on a zero-length wire is refused and changes nothing.
    d.WireEnds(1, 2, 2) = d.WireEnds(1, 1, 2);
    ed.setCell(1, l.EndCol[1], VVariant(QStringLiteral("L2")));
    QString message;
    EXPECT_FALSE(ed.applyShortcut(l.EndCol[1], ed.checkCell(l.EndCol[1]), message));
    EXPECT_TRUE(message.contains(QStringLiteral("zero-length")));
}

TEST(CellTexts, EntryParsers) {
    // This test runs without the GridLogic fixture, so it sets the separator itself.
    setDecimalDelim(QLatin1Char('.'));
    // Zero doubles as "no wire": a bare V, other letters and numbers out of range all give it, and
    // a valid V reference comes back negative.
    EXPECT_EQ(WireRefFromEntry(QStringLiteral("v12")), -12);
    EXPECT_EQ(WireRefFromEntry(QStringLiteral("12")), 12);
    EXPECT_EQ(WireRefFromEntry(QStringLiteral("V")), 0);
    EXPECT_EQ(WireRefFromEntry(QStringLiteral("abc")), 0);
    EXPECT_EQ(WireRefFromEntry(QStringLiteral("1e30")), 0);  // beyond a wire number
    EXPECT_EQ(TLEndFromEntry(QStringLiteral("open")), kStubOpen);
    EXPECT_EQ(TLEndFromEntry(QStringLiteral("s")), kStubShorted);
    // A lone "R" is not enough to name a polarization and gives 0; "rh circ" is recognised.
    EXPECT_EQ(PolTypeFromEntry(QStringLiteral("R")), 0);
    EXPECT_EQ(PolTypeFromEntry(QStringLiteral("rh circ")), 2);
    EXPECT_EQ(PolTypeFromEntry(QStringLiteral("Linear")), 1);
    EXPECT_EQ(SrcTypeFromEntry(QStringLiteral("sv")), QStringLiteral("W"));
    EXPECT_EQ(SrcTypeFromEntry(QStringLiteral("v")), QStringLiteral("V"));
    // Only a leading P gives "P". Blanks are not trimmed, so " par" ends up as "S".
    EXPECT_EQ(SerParFromEntry(QStringLiteral(" par")), QStringLiteral("S"));
    EXPECT_EQ(SerParFromEntry(QStringLiteral("par")), QStringLiteral("P"));
}

}  // namespace
