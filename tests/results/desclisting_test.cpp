/*
 * Checks the antenna description listing, both the wires-only form and the whole one, and the
 * helper texts it is made of. The fixture describes two joined wires with one source; the tests
 * change ground, engine, source kind or positions in that description and compare the lines built
 * from it.
 */
#include "reportfixture.h"

#include "results/desclisting.h"

#include <gtest/gtest.h>

namespace {

class DescListing : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        makeWires({3, 1});
        join(1, 2, 2, 1);
        ground(2, 2);
        Description& d = curDesc();
        d.DescRecord.FreqMHz = 14.1f;
        // Only wire 2 gets a gauge, so the listing shows "#14" for it and a plain diameter for
        // wire 1.
        d.WireGauge(2) = 14;
        // The listing prints the inverse, so this must come back as a conductivity of 5.8E+07,
        // while wire 2 shows 0.
        d.WireLossData(1, 1) = 1.0f / 5.8e7f;  // resistivity of copper
        d.WireSegRange.ReDim(1, 2, 0, 2);
        // Index 1 is the first segment of a wire and index 2 the last: wire 1 has segments 1 to 3,
        // wire 2 only segment 4.
        d.WireSegRange(1, 1) = 1;
        d.WireSegRange(2, 1) = 3;
        d.WireSegRange(1, 2) = 4;
        d.WireSegRange(2, 2) = 4;
        wireLossState().CurWireLossName = "Copper";
        // The source arrays must be given their size before the entries below are set.
        DescArrayTools().ResizeSources(d, 1, false);
        d.SrcType(1) = "V";
        d.SrcValue(1) = SrcVal{1, 0};
        d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
        d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50;
        d.ObjPos(objtype::Source, objfield::ActPct, 1, 1) = 50;
        // Segment 2 is the middle one of three, so its centre lies at 50 percent, which agrees
        // with the wanted position.
        d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = 2;
    }
};

TEST_F(DescListing, WiresOnlyVariant) {
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(sep);
        // Turns only points into commas. The commas that follow the coordinates are part of the
        // layout and stay the same under both separators.
        auto d = [&](QString s) { return sep == ',' ? s.replace('.', ',') : s; };
        const QStringList l = build([] { return MakeDescriptionListing(true); });
        ASSERT_EQ(l.size(), 6);
        EXPECT_EQ(l[0], "              --------------- WIRES ---------------");
        EXPECT_EQ(l[1], "");
        EXPECT_EQ(l[2],
                  "No.            End 1     Coord. (m)              End 2     Coord. (m)       "
                  "Dia (mm)  Segs           Insulation                Wire Loss");
        EXPECT_EQ(l[3],
                  "          Conn.      X       Y       Z       Conn.      X       Y       Z      "
                  "                   Diel C  Thk(mm) Loss Tan  Cond(S/m)  Perm");
        // A blank between the diameter and the left-aligned segment count.
        EXPECT_EQ(l[4],
                  d("1                      1,      0,     10  W2E1            6,      0,     "
                    "10        2 3            1        0        0  5.8E+07       1  "));
        EXPECT_EQ(l[5],
                  d("2      W1E2            2,      0,     10  GND             7,      0,     "
                    "10   #14    1            1        0        0        0       1  "));
    }
}

TEST_F(DescListing, WholeListingSectionsAndGround) {
    cfg().Pwr = 100;
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "X";
    d.DescRecord.BoundaryLetter = "L";
    DescArrayTools().ResizeMedia(d, 1, true);
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13;
    const QStringList l = build([] { return MakeDescriptionListing(false); });
    EXPECT_EQ(l[0], "         --------------- ANTENNA DESCRIPTION ---------------");
    EXPECT_EQ(l[3], "Wire Loss: Copper");
    EXPECT_EQ(l[4], "");
    // The source lines are found relative to this one, so the length of the sections above does
    // not matter. indexOf gives -1 for a missing line, and the assertion then stops before it is
    // used as an index.
    const int total = static_cast<int>(l.indexOf("Total Segments: 4"));
    ASSERT_GT(total, 0);
    EXPECT_EQ(l[total + 2], "              -------------- SOURCES --------------");
    EXPECT_EQ(l[total + 4],
              "No.      Specified Pos.     Actual Pos.    Rel Amplitude  Phase    Type");
    EXPECT_EQ(l[total + 5], "       Wire #  % From E1  % From E1  Seg       (V/A)     (deg.)");
    EXPECT_EQ(l[total + 6],
              "1           1    50.00      50.00    2          1           0         V");
    EXPECT_TRUE(l.contains("No loads specified"));
    EXPECT_TRUE(l.contains("No transmission lines specified"));
    EXPECT_TRUE(l.contains("No transformers specified"));
    EXPECT_TRUE(l.contains("No L Networks specified"));
    EXPECT_TRUE(l.contains("No networks specified"));
    EXPECT_TRUE(l.contains("Ground type is Real, High Accuracy"));
    EXPECT_EQ(l.last(), "1      0.005     13           0         0       ");
    // The ground letters stay as they are; the engine flag alone turns "High Accuracy" into
    // "Extended Accuracy".
    engineState().CurCEIsNEC4or5 = true;
    EXPECT_TRUE(build([] {
                    return MakeDescriptionListing(false);
                }).contains("Ground type is Real, Extended Accuracy"));
}

TEST_F(DescListing, ItemPositionsAndPlacementErrors) {
    Description& d = curDesc();
    // A negative segment number marks a source that could not be placed, here on an open end; the
    // text then replaces both actual position and segment.
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = -2;
    // "Open end" is two characters wider than its column; the segment column gives them back.
    EXPECT_EQ(ItemPosText(1, objtype::Source, 0, true, 1),
              "1           1    50.00     Open end             ");
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = 2;
    EXPECT_EQ(ItemPosText(1, objtype::Source, 0, true, 1),
              "1           1    50.00      50.00    2          ");
    // The first argument is the end and the second the wire: end 2 of wire 1 is joined to W2E1,
    // end 2 of wire 2 is grounded, and end 1 of wire 1 is open. Each text is filled up to eight
    // characters.
    EXPECT_EQ(WireEndConnText(2, 1, 0), "W2E1    ");
    EXPECT_EQ(WireEndConnText(2, 2, 0), "GND     ");
    EXPECT_EQ(WireEndConnText(1, 1, 0), "        ");
    // The zero length status takes precedence over the connection that wire 1 still has.
    d.WireStatus(1) = wirestatus::ZeroLength;
    EXPECT_EQ(WireEndConnText(2, 1, 0), "0 Len   ");
    EXPECT_EQ(PosHeader(objtype::TLine, 1),
              "No.   End 1 Specified Pos End 1 Act  End 2 Specified Pos End 2 Act");
}

TEST_F(DescListing, PlaneWaveSources) {
    Description& d = curDesc();
    d.SourceKind = 1;
    d.PlaneWave.ReDim(1, 7);
    // Entry 1 chooses the polarization, 1 for linear and 2 for right-hand circular. Entries 2 and
    // 3 are azimuth and elevation, and 6 is the amplitude.
    d.PlaneWave(1) = 1;
    d.PlaneWave(2) = 30;
    d.PlaneWave(3) = 10;
    d.PlaneWave(6) = 1;
    QStringList l = build([] { return MakeDescriptionListing(false); });
    int at = static_cast<int>(l.indexOf("Plane wave source"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(l[at + 3], "Azimuth  Elevation   Pol. Type  Pol. Ang.  Ampl (V/m)");
    EXPECT_EQ(l[at + 4], "30       10           Linear     0           1     ");
    d.PlaneWave(1) = 2;
    // The axial ratio in entry 5 gets a column only when the wave is not linear, so the heading
    // grows along with the row.
    d.PlaneWave(5) = 0.5f;
    l = build([] { return MakeDescriptionListing(false); });
    at = static_cast<int>(l.indexOf("Plane wave source"));
    EXPECT_EQ(l[at + 3], "Azimuth  Elevation   Pol. Type  Pol. Ang.  Ampl (V/m)  Ax. Ratio");
    EXPECT_EQ(l[at + 4], "30       10           RH Circ    0           1           0.5   ");
}

}  // namespace
