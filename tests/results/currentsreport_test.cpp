/*
 * Checks the current report line by line on a small model of three wires and six segments. The
 * fixture fills in connections, currents and charges; each test then changes settings or results,
 * builds the report again and compares whole lines, so column widths and blanks count too.
 */
#include "reportfixture.h"

#include "common/messages.h"
#include "model/reporttexts.h"
#include "results/currentsreport.h"

#include <gtest/gtest.h>

namespace {

class CurrentsReport : public ReportFixture {
protected:
    // Wire 1: three segments, end 1 open, end 2 grounded. Wire 2: one segment, end 1 joined to
    // end 2 of wire 3, end 2 open. Wire 3: two segments.
    void SetUp() override {
        ReportFixture::SetUp();
        makeWires({3, 1, 2});
        ground(1, 2);
        join(2, 1, 3, 2);
        calcState().CurFreqMHz = 14.1f;
        // The currents run through the wires in order: 1 to 3 belong to wire 1, 4 to wire 2, 5 and
        // 6 to wire 3. The value {1, 1} must print as magnitude 1.4142 at 45 degrees, and {-0.5,
        // 0} as 0.5 at 180.
        setCurrents({{0.01f, 0}, {0, 0.02f}, {-0.5f, 0}, {1, 1}, {0.25f, 0}, {0, -0.125f}});
        VArray<Polar, 2>& q = calcResults().ChargeDensities;
        q.ReDim(1, 6, 1, 3);
        for (int s = 1; s <= 6; ++s) {
            // Columns 1 to 3 hold the segment centre, end 1 and end 2. The factors 1, 2 and 3 make
            // a mixed-up column visible: segment 4 has 4E-09 at its centre and 1.2E-08 at end 2.
            q(s, 1) = Polar{1e-9 * s, 0};
            q(s, 2) = Polar{2e-9 * s, 0};
            q(s, 3) = Polar{3e-9 * s, 0};
        }
    }
};

TEST_F(CurrentsReport, CompactLayoutBothSeparators) {
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(sep);
        // Replaces every point in a line, so it wraps only lines with numbers in them; "Wire No.
        // 1:" must keep its point under both separators.
        auto d = [&](QString s) { return sep == ',' ? s.replace('.', ',') : s; };
        const QStringList l = build([] { return MakeCurrentsReport(false, 0, true); });
        const QStringList expected = {
            "         --------------- CURRENT DATA ---------------",
            "",
            d("Frequency = 14.1 MHz"),
            "",
            "Wire No. 1:",
            "Segment  Conn      Magnitude (A)   Phase (Deg)",
            d("1        Open       0.01              0.00"),
            d("2                   0.02             90.00"),
            d("3        Ground     0.5             180.00"),
            "",
            "Wire No. 2:",
            "Segment  Conn      Magnitude (A)   Phase (Deg)",
            d("1        W3E2       1.4142           45.00"),
            "",
            "Wire No. 3:",
            "Segment  Conn      Magnitude (A)   Phase (Deg)",
            d("1        Open       0.25              0.00"),
            d("2        W2E1       0.125           -90.00"),
        };
        EXPECT_EQ(l, expected);
    }
}

TEST_F(CurrentsReport, ChargeColumnsWithNec4EngineAndOpenEnds) {
    cfg().MiscFlags = 1 << 9;
    engineState().CurCEIsNEC4 = true;
    const QStringList l = build([] { return MakeCurrentsReport(false, 0, false); });
    EXPECT_EQ(l[0], "         --------------- CURRENT AND CHARGE DATA ---------------");
    EXPECT_EQ(l[5], QString(35, ' ') + "Currents" + QString(17, ' ') + "Charge Density (coul/m)");
    EXPECT_EQ(
        l[6],
        "Segment    Conn         Magnitude (A)     Phase (Deg)     Seg Ctr     End 1      End 2");
    // Segment 1 sits at the open end 1: Seg Ctr and End 1 filled, End 2 blank.
    EXPECT_EQ(l[7],
              "1        Open              0.01              0.00        1E-09      2E-09      ");
    // Segment 3 at the grounded end: no end charge.
    EXPECT_EQ(l[9].trimmed().split(' ', Qt::SkipEmptyParts).size(), 5);
    // One-segment wire: both end texts; its end 2 is open, so only End 2 is filled.
    const QString one = l[14];
    EXPECT_TRUE(one.startsWith("1        W3E2/Open")) << one.toStdString();
    EXPECT_EQ(
        one,
        "1        W3E2/Open         1.4142           45.00        4E-09                 1.2E-08  ");
}

TEST_F(CurrentsReport, WideLayoutWithoutChargeOptionAndDelimited) {
    // With the last argument false, a one-segment wire names both its ends, "W3E2/Open"; the
    // compact form names only "W3E2".
    const QStringList l = build([] { return MakeCurrentsReport(false, 0, false); });
    EXPECT_EQ(l[0], "         --------------- CURRENT DATA ---------------");
    EXPECT_EQ(l[5], "Segment    Conn         Magnitude (A)     Phase (Deg)");
    EXPECT_EQ(l[6], "1        Open              0.01              0.00");
    EXPECT_EQ(l[12], "1        W3E2/Open         1.4142           45.00");

    setDecimalDelim(QLatin1Char(','));
    // The delimited report keeps the decimal point even though the comma is set, because the comma
    // already parts the fields.
    const QStringList c = build([] { return MakeCurrentsReport(true, 0, true); });
    const QStringList expected = {
        "\"--------------- CURRENT DATA ---------------\"",
        "\"Frequency (MHz):\",14.1",
        "\"Wire No. 1\"",
        "\"Segment\",\"Conn\",\"Magnitude (A)\",\"Phase (Deg)\"",
        "1,\"Open\",0.01,0.00",
        "2,\"\",0.02,90.00",
        "3,\"Ground\",0.5,180.00",
        "\"Wire No. 2\"",
        "\"Segment\",\"Conn\",\"Magnitude (A)\",\"Phase (Deg)\"",
        "1,\"W3E2\",1.4142,45.00",
        "\"Wire No. 3\"",
        "\"Segment\",\"Conn\",\"Magnitude (A)\",\"Phase (Deg)\"",
        "1,\"Open\",0.25,0.00",
        "2,\"W2E1\",0.125,-90.00",
    };
    EXPECT_EQ(c, expected);
}

TEST_F(CurrentsReport, PowerScalingAndInvalidResults) {
    // Currents grow with the square root of the power ratio: 4 over 1 gives a factor of 2, so 0.01
    // becomes 0.02 and 1.4142 becomes 2.8284.
    cfg().Pwr = 4;
    calcResults().TotalSrcPower = 1;
    QStringList l = build([] { return MakeCurrentsReport(false, 0, true); });
    EXPECT_EQ(l[6], "1        Open       0.02              0.00");
    EXPECT_EQ(l[12], "1        W3E2       2.8284           45.00");

    // Zero source power: no division, values unscaled, and the report says so.
    calcResults().TotalSrcPower = 0;
    l = build([] { return MakeCurrentsReport(false, 0, true); });
    // The warning and its blank line push the first segment row from index 6 to 8.
    EXPECT_EQ(l[4], kNoPowerScaleWarning);
    EXPECT_EQ(l[8], "1        Open       0.01              0.00");

    calcResults().TotalSrcPower = 1;
    calcResults().ResultsNotValid = true;
    l = build([] { return MakeCurrentsReport(true, 0, true); });
    int32_t n = 0;
    LoadMessage(522, n);
    EXPECT_EQ(l[2], "\"" + MsgParts[0] + "\"");
    // Results marked as not valid are not scaled either, although the source power is 1 again.
    EXPECT_EQ(l[5], "1,\"Open\",0.01,0.00");
}

TEST_F(CurrentsReport, MissingOrShortResultsGiveOnlyTheHead) {
    calcResults().SegmentCurrents.Erase();
    QStringList l = build([] { return MakeCurrentsReport(false, 0, true); });
    EXPECT_EQ(l.size(), 3);
    // One current for six segments counts as no results: no wire is listed in part.
    setCurrents({{1, 0}});
    l = build([] { return MakeCurrentsReport(false, 0, true); });
    EXPECT_EQ(l.size(), 3);
    // No wires at all.
    resetCurDesc();
    l = build([] { return MakeCurrentsReport(true, 0, false); });
    // The delimited head has no blank line between title and frequency, hence 2 lines instead of
    // 3.
    EXPECT_EQ(l.size(), 2);
}

}  // namespace
