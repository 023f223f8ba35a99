/*
 * Builds near-field reports from hand-filled result tables and compares the text line by line. The
 * fixture's SetUp leaves a two-point grid in the shared calculation state, and each test alters
 * that state, the settings or the INI file before asking for a report. Three switches choose the
 * output: a leading notice, quoted comma-separated fields, and a narrow form without phases.
 * Expected values are worked out by hand, so a change in layout, scaling or rounding shows up as a
 * differing line.
 */
#include "reportfixture.h"

#include "results/nearfieldreport.h"

#include <gtest/gtest.h>

namespace {

class NearFieldReport : public ReportFixture {
protected:
    void SetUp() override {
        // The base SetUp must come first: it resets the whole program state and would wipe out the
        // values set below.
        ReportFixture::SetUp();
        calcState().CurFreqMHz = 14.1f;
        CalcSettingsRecord& cs = calcResults().CalcSettings;
        // Two points, the second holding the maximum. The report takes the position of the maximum
        // from that point's first three values, here 0, 0, 10.5.
        cs.NFPointCount = 2;
        cs.NFMaxPoint = 2;
        cs.NFMaxField = 3;
        calcResults().TotalSrcPower = 25;
        // Each point is X, Y, Z, then magnitude and phase for the three components, then the
        // total. For the first point the total is sqrt(0.5² + 0² + 1²) = 1.118034.
        setPoints(
            2, {{1, 2, 3, 0.5f, 10, 0, 0, 1, -20, 1.118034f}, {0, 0, 10.5f, 3, 0, 0, 0, 0, 0, 3}});
    }
    // Fills the result table with one column per point. A positive first argument gives ten rows,
    // the tenth being the total; zero gives nine rows and so no total.
    static void setPoints(int values, const std::vector<std::vector<float>>& points) {
        VArray<float, 2>& t = calcResults().NearFieldData;
        t.ReDim(1, values > 0 ? 10 : 9, 1, static_cast<int>(points.size()));
        for (int i = 1; i <= static_cast<int>(points.size()); ++i) {
            const auto& p = points[static_cast<std::size_t>(i - 1)];
            // Stops at the shorter of the list and the column, so a point may list fewer values
            // than the table has rows. The lists count from 0 and the table from 1, hence the - 1
            // in both index expressions.
            for (int j = 1; j <= static_cast<int>(p.size()) && j <= t.UBound(1); ++j) {
                t(j, i) = p[static_cast<std::size_t>(j - 1)];
            }
        }
    }
    static QStringList report(bool notice, bool delimited, bool narrow) {
        return build([=] { return MakeNearFieldReport(notice, delimited, narrow); });
    }
};

TEST_F(NearFieldReport, NarrowGridBothSeparators) {
    // The fixed layout follows the local decimal separator, so the same report is expected with a
    // point and with a comma.
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(sep);
        // Turns the points of an expected line into commas on the second pass. It is applied just
        // to lines that hold a fractional number.
        auto d = [&](QString s) { return sep == ',' ? s.replace('.', ',') : s; };
        const QStringList expected = {
            "         --------------- NEAR-FIELD PATTERN DATA ---------------",
            "",
            d("Frequency = 14.1 MHz"),
            "Power = 25 watts",
            "Max field = 3 V/m RMS",
            d(" at X,Y,Z = 0, 0, 10.5 m"),
            "",
            "Electric (E) Field (V/m RMS)",
            "",
            "X (m)      Y (m)      Z (m)       Ex Mag    Ey Mag      Ez Mag     Etot",
            d("1          2          3          0.5        0          1          1.11803  "),
            d("0          0          10.5       3          0          0          3        "),
        };
        EXPECT_EQ(report(false, false, true), expected);
    }
    // The delimited layout keeps the decimal point, since a comma there would split a number into
    // two fields. It also drops the blank lines and puts the power after the maximum field instead
    // of before it.
    const QStringList delimited = {
        "\"--------------- NEAR-FIELD PATTERN DATA ---------------\"",
        "\"Frequency (MHz):\",14.1",
        "\"Max field (V/m RMS):\",3",
        "\"XYZ Coords of max field (m):\",0,0,10.5",
        "\"Power (watts):\",25",
        "\"Electric (E) Field (V/m RMS)\"",
        "\"X (m)\",\"Y (m)\",\"Z (m)\",\"Ex Mag\",\"Ey Mag\",\"Ez Mag\",\"Etot\"",
        "1,2,3,0.5,0,1,1.11803",
        "0,0,10.5,3,0,0,3",
    };
    EXPECT_EQ(report(false, true, true), delimited);  // comma as local separator still
}

TEST_F(NearFieldReport, WideGridAndNotice) {
    const QStringList l = report(true, false, false);
    // The notice and its blank lines take 11 lines and the report itself 12, which makes 23. The
    // assertion stops the test before an index could run past the end.
    ASSERT_GE(l.size(), 23);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "   ATTENTION: This software CANNOT BE USED TO tell whether (1) the ");
    EXPECT_EQ(l[8], "   an antenna is emitting an unsafe or hazardous level of energy.");
    EXPECT_EQ(l[9], "");
    EXPECT_EQ(l[10], "");
    EXPECT_EQ(l[11], "         --------------- NEAR-FIELD PATTERN DATA ---------------");
    EXPECT_EQ(l[20],
              "X (m)      Y (m)      Z (m)      Ex Mag     Ex Pha     Ey Mag     Ey Pha     "
              "Ez Mag     Ez Pha      Etot");
    // Magnitudes are printed without trailing zeros, phases with two decimals: 0.5 at 10.00
    // degrees, then 0 at 0.00, then 1 at -20.00.
    EXPECT_EQ(l[21],
              "1          2          3          0.5          10.00    0             0.00    "
              "1           -20.00    1.11803  ");
    const QStringList c = report(true, true, false);
    EXPECT_EQ(c[1], "\"   ATTENTION: This software CANNOT BE USED TO tell whether (1) the \"");
    EXPECT_EQ(c.last(), "0,0,10.5,3,0.00,0,0.00,0,0.00,3");
}

TEST_F(NearFieldReport, PowerLevelPeakValuesAndPlaneWave) {
    // A set power level rescales the fields by the square root of the power ratio: sqrt(100 / 25)
    // = 2. The maximum goes from 3 to 6, and the first point from 0.5, 1 and 1.11803 to 1, 2 and
    // 2.23607.
    cfg().Pwr = 100;
    QStringList l = report(false, false, true);
    EXPECT_EQ(l[3], "Power = 100 watts");
    EXPECT_EQ(l[4], "Max field = 6 V/m RMS");
    EXPECT_EQ(l[10], "1          2          3          1          0          2          2.23607  ");
    // No source power: nothing to scale by.
    calcResults().TotalSrcPower = 0;
    l = report(false, false, true);
    EXPECT_EQ(l[3], "Power = 0 watts");
    EXPECT_EQ(l[4], "Max field = 3 V/m RMS");
    // With the power level at 0 the source power itself is reported, and a value of exactly 1
    // takes the singular "watt".
    cfg().Pwr = 0;
    calcResults().TotalSrcPower = 1;
    EXPECT_EQ(report(false, false, true)[3], "Power = 1 watt");

    // The option takes effect on the next report, without a restart. Peak values are RMS times
    // sqrt(2), so 3 becomes 4.24264.
    writeIni("PeakNFVals=true\r\n");
    l = report(false, false, true);
    EXPECT_EQ(l[4], "Max field = 4.24264 V/m *Pk*");
    EXPECT_EQ(l[7], "Electric (E) Field (V/m *Pk*)");

    // With a plane wave source its amplitude replaces the power line. The delimited form also goes
    // straight on to the field heading, without the lines for the maximum field.
    curDesc().SourceKind = 1;
    curDesc().PlaneWave.ReDim(1, 7);
    curDesc().PlaneWave(6) = 1;
    l = report(false, false, true);
    EXPECT_EQ(l[3], "Plane wave source ampl. = 1 V/m");
    l = report(false, true, true);
    EXPECT_EQ(l[2], "\"Plane wave source (V/m *Pk*):\",1.41421");
    EXPECT_EQ(l[3], "\"Electric (E) Field (V/m *Pk*)\"");
}

TEST_F(NearFieldReport, SingleLineWithIntegralAndUnitVectors) {
    NFSetupRecord& s = nearFieldState().setup;
    s.ModeLetter = "L";
    // One line point means that only column 1 is a data row. The column after it holds the unit
    // vectors and the next one the line integral.
    s.LinePointCount = 1;
    s.LineFieldKind = "H";
    calcResults().CalcSettings.NFMaxPoint = 1;
    // Column 2 supplies the vectors in sequence: values 1 to 3 are axial, 4 and 5 the first
    // transverse with just two components, 6 to 8 the second. Column 3 is the integral 3 + j4, so
    // its magnitude is 5 and its phase atan(4 / 3) = 53.13 degrees.
    setPoints(10, {{1, 2, 3, 1, 0, 0, 0, 2, 0, 2.23607f}, {1, 0, 0, 0, 1, 0, 0, 1}, {3, 4}});
    const QStringList l = report(false, false, true);
    const QStringList tail = l.mid(l.size() - 9);
    const QStringList expected = {
        "1          2          3          1          0          2          2.23607  ",
        "",
        "Line Integral:     Re        Imag        Mag        Pha",
        "                3          4          5            53.13",
        "",
        "Unit Vectors:  X (m)      Y (m)      Z (m)",
        "Axial       =  1          0          0        ",
        "Transverse1 =  0          1        ",
        "Transverse2 =  0          0          1        ",
    };
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(l[7], "Magnetic (H) Field (A/m RMS)");
    EXPECT_EQ(l[9], "X (m)      Y (m)      Z (m)      Axial Mag Tran1 Mag   Tran2 Mag  Tot Mag");

    const QStringList wide = report(false, false, false);
    EXPECT_EQ(wide[9],
              "                                        Axial             Transverse1       "
              "   Transverse2          Total");
    EXPECT_EQ(wide[10],
              "X (m)      Y (m)      Z (m)        Mag        Pha        Mag        Pha   "
              "     Mag        Pha        Mag");

    // The delimited tail is one line shorter, because the vector headings and the first row of the
    // block above are not part of this comparison.
    const QStringList c = report(false, true, true);
    const QStringList ctail = c.mid(c.size() - 8);
    const QStringList cexpected = {
        "",
        "\"Line Integral\",\"Re\",\"Imag\",\"Mag\",\"Pha\"",
        "3,4,5,53.13",
        "",
        "\"Unit Vectors\",\"X (m)\",\"Y (m)\",\"Z (m)\"",
        "\"Axial\",\"1\",\"0\",\"0\"",
        "\"Transverse1\",\"0\",\"1\"",
        "\"Transverse2\",\"0\",\"0\",\"1\"",
    };
    EXPECT_EQ(ctail, cexpected);

    // The dBuVperM option shows the integral's parts in dB; the magnitude stays linear.
    writeIni("dBuVperM=True\r\n");
    // The parts are in dB above one microvolt: 20 log10(3e6) = 129.54 and 20 log10(4e6) = 132.04.
    const QStringList db = report(false, false, true);
    EXPECT_EQ(db[db.size() - 6], "                 129.54     132.04    5            53.13");
}

TEST_F(NearFieldReport, ResultsShortOfTheSetUpLeaveBlanks) {
    // Nine values per point, as the own engines lay out a line: no total, no integral section.
    NFSetupRecord& s = nearFieldState().setup;
    s.ModeLetter = "L";
    s.LinePointCount = 1;
    setPoints(0, {{1, 2, 3, 1, 0, 0, 0, 2, 0}, {1, 0, 0, 0, 1, 0, 0, 1, 0}, {3, 4}});
    QStringList l = report(false, false, true);
    // Trimmed because the columns are padded. That this is the last line shows that neither the
    // integral nor the unit vectors follow.
    EXPECT_EQ(l.last().trimmed(), "1          2          3          1          0          2");
    // No table at all, and a maximum point beyond it.
    calcResults().NearFieldData.Erase();
    // Point 7 has no column to read, so the coordinates of the maximum come out blank and the
    // report ends with its column headings.
    calcResults().CalcSettings.NFMaxPoint = 7;
    l = report(false, false, true);
    EXPECT_EQ(l[5], " at X,Y,Z = , ,  m");
    EXPECT_TRUE(l.last().startsWith("X (m)")) << l.last().toStdString();
}

}  // namespace
