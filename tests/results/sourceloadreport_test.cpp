/*
 * Checks the source and load reports, in their text and delimited forms, together with the
 * electrical figures printed in them, against a small two-wire model whose engine results are
 * written by hand. The fixture puts one voltage source and a set of segment currents into the
 * shared description and result state; each test then appends sources or loads, overwrites the
 * stored results and either builds a whole report or asks for the figures of one item. Total
 * applied power is part of that shared state: tests store it directly or have it computed, and the
 * load report takes its loss from it. Most checks pick lines by index, so the order of the report
 * lines is checked too.
 */
#include "reportfixture.h"

#include "model/upkeep.h"
#include "results/sourceloadreport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

namespace {

class SourceLoadReport : public ReportFixture {
protected:
    // A dipole of three segments fed in its centre by 1 V, drawing 0.02 A: 50 + j0 ohms.
    void SetUp() override {
        ReportFixture::SetUp();
        makeWires({3, 2});
        join(1, 2, 2, 1);
        calcState().CurFreqMHz = 7.1f;
        // Gives the second SWR figure of the source report: 50 ohms in a 75 ohm system is 75 / 50
        // = 1.5.
        curDesc().DescRecord.AltZ0 = 75;
        addSource(1, "V", 1, 0, 2);
        calcResults().SourceResults.ReDim(0, 1);
        calcResults().SourceResults(1) = Cplx{0.02, 0};
        // One entry for each segment, in absolute order: three on wire 1, then two on wire 2.
        // Segment 2 repeats the source current; the 0.5 A in segment 3 is what the series loads of
        // the later tests carry, so changing it changes their voltages and powers.
        setCurrents({{0, 0}, {0.02f, 0}, {0.5f, 0}, {0, 0}, {0, 0}});
    }
    // Appends a source after the existing ones. The arrays must grow before index i is written,
    // and the resize also raises the count that the next call reads. SourceResults is not touched,
    // so a test that adds a source has to size and fill that itself. The position is always 50
    // percent; the caller picks a segment that suits it.
    static void addSource(int wire, const char* type, float amp, float phase, int seg) {
        Description& d = curDesc();
        const int i = d.DescRecord.NSources + 1;
        DescArrayTools().ResizeSources(d, i, false);
        d.SrcType(i) = QString::fromLatin1(type);
        d.SrcValue(i) = SrcVal{amp, phase};
        d.ObjPos(objtype::Source, objfield::Wire, 1, i) = static_cast<float>(wire);
        d.ObjPos(objtype::Source, objfield::PosPct, 1, i) = 50;
        d.ObjPos(objtype::Source, objfield::AbsSeg, 1, i) = static_cast<float>(seg);
    }
    // Works like addSource, but takes the percentage and the absolute segment separately. Nothing
    // here derives one from the other, so both must describe the same place: 100 percent of wire 1
    // goes with segment 3, 50 percent with segment 2.
    static void addLoad(const char* conn, float r, float x, int wire, float pct, int seg) {
        Description& d = curDesc();
        const int i = d.DescRecord.NLoads + 1;
        DescArrayTools().ResizeLoads(d, i, false);
        d.LoadConn(i) = QString::fromLatin1(conn);
        d.LoadZ(i) = ZVal{r, x};
        d.ObjPos(objtype::Load, objfield::Wire, 1, i) = static_cast<float>(wire);
        d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
        d.ObjPos(objtype::Load, objfield::AbsSeg, 1, i) = static_cast<float>(seg);
    }
};

TEST_F(SourceLoadReport, DipoleSourceBothSeparators) {
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(sep);
        // Only decimal points between digits follow the separator ("deg." keeps its point).
        auto d = [&](QString s) {
            return sep == ',' ? s.replace(QRegularExpression("(\\d)\\.(\\d)"), "\\1,\\2") : s;
        };
        const QStringList l =
            build([] { return MakeSourceLoadReport(reportkind::SourceData, false); });
        // 1 V / 0.02 A gives 50 ohms and 1 V * 0.02 A gives 0.02 watts, so the SWR is 1.000 in 50
        // ohms and 1.500 in 75 ohms.
        const QStringList expected = {
            "         --------------- SOURCE DATA ---------------",
            "",
            d("Frequency = 7.1 MHz"),
            "",
            d("Source 1      Voltage = 1 V at 0.0 deg."),
            d("              Current = 0.02 A at 0.0 deg."),
            "              Impedance = 50 + J 0 ohms",
            d("              Power = 0.02 watts"),
            d("              SWR (50 ohm system) =  1.000  (75 ohm system) =  1.500"),
            "",
        };
        EXPECT_EQ(l, expected);
        const QStringList c =
            build([] { return MakeSourceLoadReport(reportkind::SourceData, true); });
        // Not passed through d(): the delimited form keeps the decimal point under either
        // separator, because the comma already separates its fields.
        const QStringList expectedDelimited = {
            "\"--------------- SOURCE DATA ---------------\"",
            "\"Frequency (MHz):\",7.1",
            "\"Source number:\",1",
            "\"Voltage (mag, pha):\",1,0.00",
            "\"Current (mag, pha):\",0.02,0.00",
            "\"Impedance (R, X):\",50,0",
            "\"Power (watts):\",0.02",
            "\"SWR (50 ohm system):\",1.000",
            "\"SWR (75 ohm system):\",1.500",
        };
        EXPECT_EQ(c, expectedDelimited);
    }
}

TEST_F(SourceLoadReport, SourceQuantities) {
    // The meaning of result depends on type: for the voltage types it is the current the engine
    // found, for the current types it is the voltage.
    struct Case {
        const char* type;
        float amp;
        float phase;
        Cplx result;
        float r;
        float x;
        double power;
    };
    // Power is the real part of V times the conjugate of I, with no factor of one half, so
    // amplitudes count as RMS. In the second row 10 V * 0.1 A gives 1 watt; in the fourth, 2 V and
    // 0.04 A are both at 90 degrees, so the phases cancel and leave 50 ohms and 0.08 watts.
    const Case cases[] = {
        {"V", 1, 0, {0.02, 0}, 50, 0, 0.02},
        {"V", 10, 0, {0.1, -0.1}, 50, 50, 1.0},  // I = 0.1 - j0.1: Z = 50 + j50
        {"I", 1, 0, {50, 25}, 50, 25, 50},       // current source: Z = V / I
        {"W", 2, 90, {0, 0.04}, 50, 0, 0.08},    // split voltage source
        {"V", 1, 0, {0, 0}, 1e10f, 1e10f, 0},    // no current: "infinite" as 1e10
        {"J", 0, 0, {5, 0}, 1e10f, 1e10f, 0},    // no applied current
    };
    for (const Case& c : cases) {
        curDesc().SrcType(1) = c.type;
        curDesc().SrcValue(1) = SrcVal{c.amp, c.phase};
        calcResults().SourceResults(1) = c.result;
        PolarSng v;
        PolarSng i;
        float r = 0;
        float x = 0;
        double p = 0;
        GetSourceLoadData(1, reportkind::SourceData, v, i, r, x, p);
        EXPECT_NEAR(r, c.r, 1e-3 * std::fabs(c.r)) << c.type << c.amp;
        // The extra 1e-9 keeps a usable tolerance in the rows where the expected reactance is 0.
        EXPECT_NEAR(x, c.x, 1e-3 * std::fabs(c.x) + 1e-9) << c.type << c.amp;
        EXPECT_NEAR(p, c.power, 1e-9) << c.type << c.amp;
    }
    // Missing results read as no current rather than failing.
    calcResults().SourceResults.Erase();
    // The last case left a current source here; as a voltage source, the missing result stands for
    // a current again.
    curDesc().SrcType(1) = "V";
    PolarSng v;
    PolarSng i;
    float r = 0;
    float x = 0;
    double p = 0;
    GetSourceLoadData(1, reportkind::SourceData, v, i, r, x, p);
    EXPECT_EQ(r, 1e10f);
}

TEST_F(SourceLoadReport, InfiniteLikeImpedanceAndNegativeResistance) {
    calcResults().SourceResults(1) = Cplx{0, 0};
    QStringList l = build([] { return MakeSourceLoadReport(reportkind::SourceData, false); });
    EXPECT_EQ(l[6], "              Impedance = 1E+10 + J 1E+10 ohms");
    EXPECT_EQ(l[8], "              SWR (50 ohm system) > 100  (75 ohm system) > 100");
    // A current against the voltage makes the source absorb power: 1 V / -0.02 A = -50 ohms, for
    // which no SWR is printed.
    calcResults().SourceResults(1) = Cplx{-0.02, 0};
    l = build([] { return MakeSourceLoadReport(reportkind::SourceData, false); });
    EXPECT_EQ(l[6], "              Impedance = -50 + J 0 ohms");
    EXPECT_EQ(l[8], "              SWR is undefined (source R is negative)");
    l = build([] { return MakeSourceLoadReport(reportkind::SourceData, true); });
    EXPECT_EQ(l[7], "\"SWR (50 ohm system):\",\"undefined (source R is negative)\"");
    EXPECT_EQ(l[8], "\"SWR (75 ohm system):\",\"undefined (source R is negative)\"");
}

TEST_F(SourceLoadReport, TotalAppliedPowerOnlyWithSeveralSources) {
    addSource(2, "V", 1, 0, 5);
    calcResults().SourceResults.ReDim(0, 2);
    calcResults().SourceResults(1) = Cplx{0.02, 0};
    calcResults().SourceResults(2) = Cplx{0.98, 0};
    // Starts as the opposite of the expected answer, so the check fails if the call leaves it
    // unset.
    bool noPower = true;
    ComputeTotalSourcePower(noPower);
    EXPECT_FALSE(noPower);
    EXPECT_FLOAT_EQ(calcResults().TotalSrcPower, 1.0f);
    QStringList l = build([] { return MakeSourceLoadReport(reportkind::SourceData, false); });
    // 0.02 + 0.98 watts from two 1 V sources. The singular "watt" is used for exactly 1, and the
    // line is absent from the single-source report, which ends with a blank line.
    EXPECT_EQ(l.last(), "Total applied power               = 1 watt");
    l = build([] { return MakeSourceLoadReport(reportkind::SourceData, true); });
    EXPECT_EQ(l.last(), "\"Total applied power (watts):\",1");
    // Negative totals count as no power.
    calcResults().SourceResults(2) = Cplx{-0.5, 0};
    ComputeTotalSourcePower(noPower);
    EXPECT_TRUE(noPower);
}

TEST_F(SourceLoadReport, CombinedSeriesLoadsAndLoss) {
    // Two equal series loads at end 2 of wire 1, which joins wire 2; segment 3 carries 0.5 A.
    addLoad("S", 10, 5, 1, 100, 3);
    addLoad("S", 10, 5, 1, 100, 3);
    // Set by hand, far from the 0.02 watts of the fixture's source; the report prints this stored
    // total and bases the loss on it.
    calcResults().TotalSrcPower = 10;
    const QStringList l = build([] { return MakeSourceLoadReport(reportkind::LoadData, false); });
    // Each load has |10 + j5| = 11.18 ohms, so 0.5 A gives 5.59 V at atan(5 / 10) = 26.57 degrees
    // and 0.25 * 10 = 2.5 watts. In series the impedances add while the current stays the same,
    // which doubles voltage and power. The combined block must not be counted again in the total
    // of 5 watts. The loss is 10 log(10 / (10 - 5)) = 3.01 dB.
    const QStringList expected = {
        "         --------------- LOAD DATA ---------------",
        "",
        "Frequency = 7.1 MHz",
        "",
        "Load 1        Voltage = 5.59 V at 26.57 deg.",
        "              Current = 0.5 A at 0.0 deg.",
        "              Impedance = 10 + J 5 ohms",
        "              Power = 2.5 watts",
        "",
        "Load 2        Voltage = 5.59 V at 26.57 deg.",
        "              Current = 0.5 A at 0.0 deg.",
        "              Impedance = 10 + J 5 ohms",
        "              Power = 2.5 watts",
        "",
        "Combined loads 1 and 2:",
        "              Voltage = 11.18 V at 26.57 deg.",
        "              Current = 0.5 A at 0.0 deg.",
        "              Impedance = 20 + J 10 ohms",
        "              Power = 5 watts",
        "",
        "Total applied power               = 10 watts",
        "",
        "Total load power               = 5 watts",
        "Total load loss               = 3.01 dB",
    };
    EXPECT_EQ(l, expected);

    // A NEC-5 kind engine reports series loads itself: no combined block.
    engineState().CurCEIsNEC5 = true;
    // The same 0.5 A as in segment 3, so the totals stay at 5 watts and 3.01 dB.
    calcResults().LoadResults.ReDim(0, 2);
    calcResults().LoadResults(1) = Polar{0.5, 0};
    calcResults().LoadResults(2) = Polar{0.5, 0};
    const QStringList n5 = build([] { return MakeSourceLoadReport(reportkind::LoadData, true); });
    EXPECT_FALSE(n5.join("\n").contains("Combined"));
    EXPECT_EQ(n5[n5.size() - 3], "\"Total applied power (watts):\",10");
    EXPECT_EQ(n5[n5.size() - 2], "\"Total load power (watts):\",5");
    EXPECT_EQ(n5.last(), "\"Total load loss (dB):\",3.01");
}

TEST_F(SourceLoadReport, LossTextsAndOneWatt) {
    // 1 W in a 4 ohm load with 0.5 A.
    addLoad("S", 4, 0, 1, 50, 3);
    struct Case {
        float applied;
        QString loss;  // "" when the line is left out
    };
    // With 1 watt in the load, 10 watts applied give 10 log(10 / 9) = 0.458 dB. At 1 watt applied
    // nothing is left over and the ratio has no finite value, hence "> 100"; with no applied power
    // the loss line is dropped.
    const Case cases[] = {{10, "0.458"}, {1, "> 100"}, {0, ""}};
    for (const Case& c : cases) {
        calcResults().TotalSrcPower = c.applied;
        const QStringList l =
            build([] { return MakeSourceLoadReport(reportkind::LoadData, false); });
        EXPECT_EQ(l[7], "              Power = 1 watt");
        if (c.loss.isEmpty()) {
            EXPECT_EQ(l.last(), "Total load power               = 1 watt");
        } else {
            EXPECT_EQ(l.last(), "Total load loss               = " + c.loss + " dB");
        }
    }
    setDecimalDelim(QLatin1Char(','));
    // The last case left 0 here, which would suppress the loss line.
    calcResults().TotalSrcPower = 10;
    QStringList l = build([] { return MakeSourceLoadReport(reportkind::LoadData, false); });
    EXPECT_EQ(l.last(), "Total load loss               = 0,458 dB");
    l = build([] { return MakeSourceLoadReport(reportkind::LoadData, true); });
    EXPECT_EQ(l.last(), "\"Total load loss (dB):\",0.458");
}

TEST_F(SourceLoadReport, ParallelLoadOfZeroImpedance) {
    addLoad("P", 0, 0, 1, 50, 2);
    calcResults().LoadResults.ReDim(0, 1);
    // For a parallel load the stored result is the voltage across it. With zero impedance V / Z
    // cannot be formed directly; the expected 0.01 A is what 1e-12 V drives through 1e-10 ohm, at
    // the stored angle, while the voltage is reported as 0 at 180 degrees.
    calcResults().LoadResults(1) = Polar{1e-12, 30};
    PolarSng v;
    PolarSng i;
    float r = 0;
    float x = 0;
    double p = 0;
    GetSourceLoadData(1, reportkind::LoadData, v, i, r, x, p);
    EXPECT_FLOAT_EQ(i.mag, 0.01f);
    EXPECT_FLOAT_EQ(i.ang, 30.0f);
    EXPECT_EQ(v.mag, 0.0f);
    EXPECT_EQ(v.ang, 180.0f);
    // An ordinary parallel load: I = V / Z.
    curDesc().LoadZ(1) = ZVal{0, 100};
    // 10 V across j100 ohms gives 0.1 A lagging by 90 degrees.
    calcResults().LoadResults(1) = Polar{10, 0};
    GetSourceLoadData(1, reportkind::LoadData, v, i, r, x, p);
    EXPECT_FLOAT_EQ(i.mag, 0.1f);
    EXPECT_FLOAT_EQ(i.ang, -90.0f);
    EXPECT_FLOAT_EQ(v.mag, 10.0f);
}

TEST_F(SourceLoadReport, PlaneWaveAndClamp) {
    Description& d = curDesc();
    d.PlaneWave.ReDim(1, 7);
    d.PlaneWave(1) = 1;
    d.PlaneWave(5) = 3;
    d.PlaneWave(6) = 1;
    d.Wavelength = 1;
    // Switches the description to plane wave excitation. The fixture's voltage source stays in the
    // arrays, yet the total power below is the reference power of the wave, not 0.02 watts.
    d.SourceKind = 1;
    EXPECT_FLOAT_EQ(PlaneWaveRefPower(), static_cast<float>(1 / 376.7303));
    d.PlaneWave(1) = 2;  // circular: the axial ratio counts
    // The factor goes from 1 to 1 + 3 * 3 = 10 over the impedance of free space.
    EXPECT_FLOAT_EQ(PlaneWaveRefPower(), static_cast<float>(10 / 376.7303));
    bool noPower = true;
    ComputeTotalSourcePower(noPower);
    EXPECT_FLOAT_EQ(calcResults().TotalSrcPower, static_cast<float>(10 / 376.7303));
    // The source report of a plane wave ends after its items; the load report with the load power.
    addLoad("S", 4, 0, 1, 50, 3);
    QStringList l = build([] { return MakeSourceLoadReport(reportkind::SourceData, false); });
    EXPECT_EQ(l.last(), "");
    l = build([] { return MakeSourceLoadReport(reportkind::LoadData, false); });
    // Neither an applied power nor a loss line appears for a plane wave, even though a total has
    // been stored.
    EXPECT_EQ(l.last(), "Total load power               = 1 watt");
    EXPECT_EQ(l[l.size() - 2], "");

    EXPECT_FLOAT_EQ(ClampDb(120), 99.99f);
    EXPECT_FLOAT_EQ(ClampDb(-150), -99.99f);
    EXPECT_FLOAT_EQ(ClampDb(-12.5f), -12.5f);
}

TEST_F(SourceLoadReport, TraceViewUsesStoredValues) {
    shellState().TraceViewMode = true;
    // These replace the 50 + j0 ohms that the fixture's results would give. The SWR values are
    // printed as stored, not worked out from the impedance, and 101 lies beyond the printed limit
    // of 100.
    traceViewSourceValues() = TraceViewSourceValues{73, -5, 1.6f, 101};
    const QStringList l = build([] { return MakeSourceLoadReport(reportkind::SourceData, false); });
    EXPECT_EQ(l[6], "              Impedance = 73 - J 5 ohms");
    EXPECT_EQ(l[8], "              SWR (50 ohm system) =  1.600  (75 ohm system) > 100");
}

}  // namespace
