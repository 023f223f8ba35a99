#include "results/farfieldtable.h"
#include "patternfixture.h"

namespace {

class FarFieldTable : public PatternFixture {
protected:
    // Total field rising with the angle, H and V fixed, the phases 10 and -20 degrees.
    static float ordinary(int column, float angle) {
        switch (column) {
            case 1:
                return angle / 100.0f;
            case 2:
                return -3.25f;
            case 3:
                return -1.5f;
            case 4:
                return -20.0f;
            case 5:
                return 10.0f;
            default:
                return 0.0f;
        }
    }
    static QStringList table(bool delimited) {
        return build([&] { return MakeFarFieldTable(delimited, 0, 0, 0, false); });
    }
};

TEST_F(FarFieldTable, FixedColumnsOfAFullAzimuthCut) {
    makePattern("A", 90, ordinary);
    const QStringList l = table(false);
    const QStringList expected = {
        "         --------------- FAR FIELD PATTERN DATA ---------------",
        "",
        "Frequency = 14.2 MHz",
        "",
        "   Reference = 0 dBi",
        "",
        "Azimuth Pattern   Elevation angle = 0 deg.",
        " Deg      V dB      H dB      Tot dB    V Pha     H Pha",
        "  0       -1.50     -3.25      0.00      10.00    -20.00",
        " 90       -1.50     -3.25      0.90      10.00    -20.00",
        "180       -1.50     -3.25      1.80      10.00    -20.00",
        "270       -1.50     -3.25      2.70      10.00    -20.00",
        "360       -1.50     -3.25      3.60      10.00    -20.00",
    };
    EXPECT_EQ(l, expected);
}

TEST_F(FarFieldTable, ReferenceGainLowersEveryGain) {
    curDesc().DescRecord.RefLevel = 3.0f;
    makePattern("A", 90, ordinary);
    const QStringList l = table(false);
    EXPECT_EQ(l[4], "   Reference = 3 dBi");
    EXPECT_EQ(l[9], " 90       -4.50     -6.25     -2.10      10.00    -20.00");
}

// With bearings the rows run clockwise from bearing 0 (azimuth 90) and the last row reads 360.
TEST_F(FarFieldTable, BearingsStartAtNorth) {
    cfg().Bear = true;
    makePattern("A", 90, ordinary);
    const QStringList l = table(false);
    EXPECT_TRUE(l[7].startsWith("Bear "));
    QStringList angles;
    QStringList totals;
    for (int i = 8; i < l.size(); ++i) {
        angles << l[i].left(6).trimmed();
        totals << l[i].mid(29, 7).trimmed();
    }
    EXPECT_EQ(angles, QStringList({"0", "90", "180", "270", "360"}));
    // Bearing 90 is azimuth 0, bearing 180 azimuth 270.
    EXPECT_EQ(totals, QStringList({"0.90", "0.00", "2.70", "1.80", "0.90"}));
}

TEST_F(FarFieldTable, CommaDelimitedLayout) {
    makePattern("A", 90, ordinary);
    const QStringList l = table(true);
    const QStringList expected = {
        "\"--------------- FAR FIELD PATTERN DATA ---------------\"",
        "\"Frequency (MHz):\",14.2",
        "\"Reference (dBi):\",0",
        "\"Azimuth Pattern   Elevation angle (deg):\",0",
        "\"Deg\",\"VdB\",\"HdB\",\"TotdB\",\"VPha\",\"HPha\"",
        "0,-1.50,-3.25,0.00,10.00,-20.00",
        "90,-1.50,-3.25,0.90,10.00,-20.00",
        "180,-1.50,-3.25,1.80,10.00,-20.00",
        "270,-1.50,-3.25,2.70,10.00,-20.00",
        "360,-1.50,-3.25,3.60,10.00,-20.00",
    };
    EXPECT_EQ(l, expected);
}

// A missing value is "Nt Avl" in the first row and blank elsewhere; a phase whose magnitude shows
// no field reads 0.00.
TEST_F(FarFieldTable, MissingValuesAndPhasesWithoutField) {
    makePattern("A", 180, [](int column, float angle) {
        if (column == 3) {
            return -120.0f;  // vertical field never computed
        }
        if (column == 2) {
            return angle == 180 ? -99.99f : 1.0f;  // no horizontal field at 180
        }
        return ordinary(column, angle);
    });
    const QStringList l = table(false);
    ASSERT_EQ(l.size(), 11);
    EXPECT_EQ(l[8], "  0      Nt Avl      1.00      0.00      10.00    -20.00");
    EXPECT_EQ(l[9], "180                -99.99      1.80      10.00      0.00");
}

// Phases below -99.99 degrees are phases, not missing values.
TEST_F(FarFieldTable, PhasesOfTheLowerHalfCircleAreShown) {
    makePattern("A", 180, [](int column, float angle) {
        return column == 5 ? -150.0f : ordinary(column, angle);
    });
    const QStringList l = table(false);
    EXPECT_EQ(l[8], "  0       -1.50     -3.25      0.00    -150.00    -20.00");
    EXPECT_EQ(l[9], "180       -1.50     -3.25      1.80    -150.00    -20.00");
}

TEST_F(FarFieldTable, PhaseColumnsFollowTheSpecialOption) {
    writeIni("FFPhase=Off\r\n");
    makePattern("A", 90, ordinary);
    const QStringList l = table(false);
    EXPECT_EQ(l[7], " Deg      V dB      H dB      Tot dB");
    EXPECT_EQ(l[8], "  0       -1.50     -3.25      0.00 ");  // every field whole
}

// Circular field types show RCP, LCP and total gains, the axial ratio in dB and tilt and sense;
// the reference line names the unit of the major and minor gains.
TEST_F(FarFieldTable, PolarisationColumnSet) {
    curDesc().DescRecord.FieldsToPlot = 4;
    makePattern("A", 180, [](int column, float) {
        switch (column) {
            case 8:
                return 4.0f;
            case 9:
                return 1.0f;
            case 10:
                return 45.0f;
            case 11:
                return 2.0f;
            case 17:
                return -2.0f;
            case 18:
                return 3.0f;
            default:
                return 0.5f;
        }
    });
    const QStringList l = table(false);
    EXPECT_EQ(l[4], "   Reference = 0 dBic (0 dBi for Maj, Min)");
    // A heading longer than its field runs into the gap; the next one keeps its column.
    EXPECT_EQ(l[7],
              " Deg      RCP dB    LCP dB    Tot dB    RCP Pha   LCP Pha   Maj dB    Min dB    AxR "
              "dB     Tilt    Sense");
    EXPECT_EQ(l[8],
              "  0        3.00     -2.00      0.50       0.50      0.50     4.00      1.00      "
              "3.00      45.00   Right ");
}

// A 3-D pattern over ground in 10-degree steps whose total gain is the elevation over 10 plus the
// azimuth over 1000: every value of a slice tells where it was taken.
TEST_F(FarFieldTable, SlicesOfAThreeDimensionalPattern) {
    Description& d = curDesc();
    d.DescRecord.PlotTypeLetter = "3";
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.FieldsToPlot = 1;
    calcState().CurFreqMHz = 14.2f;
    patternView().Is3D = true;
    patternView().ActiveStep = 10;
    SetPatternDims();
    VArray<float, 3>& p = calcResults().FarFieldPattern;
    p.ReDim(0, 19, 0, 20, 1, 18);
    for (int c = 0; c <= 20; ++c) {
        p(0, c, 1) = 1;
    }
    // Cut c: the great circle through azimuth 10 (c - 1), over the zenith to azimuth + 180.
    for (int cut = 1; cut <= 18; ++cut) {
        for (int k = 1; k <= 19; ++k) {
            const float az = 10.0f * static_cast<float>(k <= 10 ? cut - 1 : cut + 17);
            const float el = 10.0f * static_cast<float>(k <= 10 ? k - 1 : 19 - k);
            p(k, 1, cut) = el / 10 + az / 1000;
        }
    }
    BuildFieldTypeTable(0);

    farFieldRange().SliceType = "A";
    QStringList l = build([] { return MakeFarFieldTable(false, 10, 20, 0, false); });
    ASSERT_EQ(l.size(), 5 + 2 * (3 + 37));
    EXPECT_EQ(l[6], "Azimuth Pattern   Elevation angle = 10 deg.");
    EXPECT_EQ(l[8].left(6), "  0   ");
    EXPECT_EQ(l[8 + 20].left(6), "200   ");
    EXPECT_EQ(l[8 + 20].mid(29, 7), "  1.20 ");  // elevation 10, azimuth 200
    EXPECT_EQ(l[46], "Azimuth Pattern   Elevation angle = 20 deg.");
    EXPECT_EQ(l[48 + 36].mid(29, 7), "  2.00 ");  // the closing 360 repeats azimuth 0

    // Elevation slices run from the horizon over the zenith to the opposite horizon.
    farFieldRange().SliceType = "E";
    l = build([] { return MakeFarFieldTable(false, 30, 30, 0, false); });
    ASSERT_EQ(l.size(), 5 + 3 + 19);
    EXPECT_EQ(l[6], "Elevation Pattern   Azimuth angle = 30 deg.");
    EXPECT_EQ(l[8 + 3].mid(29, 7), "  3.03 ");   // elevation 30 at azimuth 30
    EXPECT_EQ(l[8 + 10].mid(29, 7), "  8.21 ");  // 100: elevation 80 at azimuth 210
}

// A ground-wave table: field strengths in mV/m for the source power, the phases beside them.
TEST_F(FarFieldTable, GroundWaveFieldStrengths) {
    curDesc().DescRecord.GndWaveDist = 1000;
    curDesc().DescRecord.PlotAngle = 2;  // the observation height
    makePattern("A", 90, [](int column, float) {
        const float values[] = {0, 1, 1, 1, 0.0045f, 0.0123f, 0.0006f, -20, 10, 30};
        return column <= 9 ? values[column] : 0.0f;
    });
    const QStringList l = table(false);
    EXPECT_EQ(l[0], "         --------------- GROUND WAVE PATTERN DATA ---------------");
    EXPECT_EQ(l[4], "Actual field strength (mV/m) for power = 0 watts");
    EXPECT_EQ(l[6], "Azimuth Pattern   Distance = 1000 m  Height = 2 m");
    EXPECT_EQ(l[7], "Deg      V Fld       H Fld       Rad Fld     V Pha     H Pha     Rad Pha");
    const QStringList row = l[8].split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(row.size(), 7) << l[8].toStdString();
    const double expected[] = {0, 12.3, 4.5, 0.6, 10, -20, 30};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(row[i].toDouble(), expected[i], 1e-6) << i;
    }
}

TEST_F(FarFieldTable, UnitCodeByUnitsGroundWaveAndPlaneWave) {
    struct Case {
        int tabUnits;
        float groundWave;
        int sourceKind;
        const char* code;
    };
    const Case cases[] = {
        {0, 0, 0, "D"},   {1, 0, 0, "M"},   {2, 0, 0, "K"}, {3, 0, 0, "D"}, {7, 0, 0, "D"},
        {0, 100, 0, "V"}, {3, 100, 0, "D"}, {1, 0, 1, "N"}, {2, 0, 1, "N"}, {0, 0, 1, "D"},
    };
    for (const Case& c : cases) {
        cfg().TabUnits = c.tabUnits;
        curDesc().DescRecord.GndWaveDist = c.groundWave;
        curDesc().SourceKind = c.sourceKind;
        EXPECT_EQ(FarFieldTableUnitCode(), c.code)
            << c.tabUnits << " " << c.groundWave << " " << c.sourceKind;
    }
}

TEST_F(FarFieldTable, AngleDecimalsFollowTheStep) {
    struct Case {
        float step;
        int decimals;
        const char* angle;
    };
    const Case cases[] = {{5, 0, " 45"}, {2.5f, 1, " 47.5"}, {0.25f, 2, " 47.25"}};
    for (const Case& c : cases) {
        patternView().ActiveStep = c.step;
        EXPECT_EQ(StepDecimals(), c.decimals) << c.step;
        const float a = c.decimals == 0 ? 45.0f : (c.decimals == 1 ? 47.5f : 47.25f);
        EXPECT_EQ(FormatTableAngle(a, StepDecimals(), false), c.angle) << c.step;
    }
}

}  // namespace
