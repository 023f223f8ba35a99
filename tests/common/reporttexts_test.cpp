/*
 * Checks the texts and scale factors that go into reports: program title and list heading, unit
 * names, formatted numbers, power scaling, and the average gain and loss labels. The functions
 * under test read global state, such as the start values, the current description, the calculation
 * results and the settings. Each test therefore writes the inputs it needs into that state, calls
 * the function and compares the text or number. ReportTexts resets the state around each test, and
 * LossTest builds on it with a helper that fills in loads.
 */
#include "model/reporttexts.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/versions.h"
#include "model/descarraytools.h"
#include "model/wireloss.h"
#include "state/calcstate.h"
#include "state/resultstate.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

class ReportTexts : public ::testing::Test {
protected:
    // Resets before as well as after, so that state left by other tests in the same program cannot
    // reach these.
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    static void resetAll() {
        resetStartValues();
        resetCalcResults();
        resetCalcState();
        resetCurDesc();
        resetWireLossState();
        cfg() = CfgSettings{};
        setDecimalDelim(QLatin1Char('.'));
        // AvgGainLabels installs a lambda that refers to its local variables. Left in place, it
        // would write to objects that no longer exist at the next ShowAvgGain.
        setAvgGainLabelHandler(nullptr);
    }
};

TEST_F(ReportTexts, TitleAndHeading) {
    startValues().PgmName = "Velmora";
    EXPECT_EQ(PgmTitle(false), "Velmora ver. " + PgmVersionText());
    EXPECT_EQ(PgmTitle(true), "Velmora  v. " + PgmVersionText());
    startValues().instanceNumber = 3;
    EXPECT_EQ(PgmTitle(true), "Velmora  v. " + PgmVersionText() + " - (3)");

    // 20 and 21 characters both give 15 leading blanks.
    for (const char* name : {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTU"}) {
        startValues().PgmName = name;
        VArray<QString, 1> lines;
        // The array is passed without bounds; MakeListHeading gives it four lines, counted from 1.
        MakeListHeading(lines);
        ASSERT_EQ(lines.UBound(1), 4);
        EXPECT_EQ(lines(1), QString(15, ' ') + PgmTitle(false));
        EXPECT_EQ(lines(2), "");
        // The title is a fixed field of 30 characters that holds NUL characters until it is
        // assigned. The heading shows blanks in their place, so the copy is changed the same way
        // before comparing.
        QString title = curDesc().DescRecord.Title.text();
        EXPECT_EQ(lines(3).left(30), title.replace(QChar(0), ' '));
        EXPECT_EQ(lines(4), "");
    }
}

TEST_F(ReportTexts, TitleDateTimeLineColumns) {
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString line = TitleDateTimeLine("Abcd");
    // The four characters of the text and 15 blanks make 19, so the date starts at index 19,
    // followed by five more blanks.
    EXPECT_EQ(line.left(19), "Abcd" + QString(15, ' '));
    EXPECT_EQ(line.mid(19, date.size()), date);
    EXPECT_EQ(line.mid(19 + date.size(), 5), QString(5, ' '));

    // The current title keeps its 30 columns, assigned or not: the date starts in column 46.
    for (const char* title : {"", "Dipole"}) {
        // The first round leaves the title unassigned on purpose, to cover the field in its
        // initial state.
        if (*title != 0) {
            curDesc().DescRecord.Title = title;
        }
        // This argument asks for the current title. Its 30 columns and the 15 blanks put the date
        // at index 45.
        const QString t = TitleDateTimeLine("@@@@@!");
        EXPECT_EQ(t.mid(45, date.size()), date) << title;
        EXPECT_EQ(t.left(45).trimmed(), QString(title));
    }
}

TEST_F(ReportTexts, UnitNames) {
    struct Case {
        const char* units;
        const char* dia;
        const char* name;
        const char* diaName;
    };
    const Case cases[] = {
        {"M", "L", "Meters", "Millimeters"},
        {"L", "", "Millimeters", "Millimeters"},
        {"f", "", "Feet", "Inches"},
        {"I", "", "Inches", "Inches"},
        {"W", "L", "Wavelengths", "Millimeters"},
        {"W", "i", "Wavelengths", "Inches"},
        {"W", "W", "Wavelengths", "Wavelengths"},
        {"n", "", "", "Millimeters"},
        {"X", "", "Meters", "Millimeters"},
    };
    for (const Case& c : cases) {
        // A new record for each case, so no unit letter is carried over. The table shows that
        // lower case works, that an unknown letter falls back to metres, and that the diameter
        // letter matters for wavelengths: "W" with "i" gives inches.
        DescRec r;
        r.UnitsLetter = c.units;
        r.DiaUnitsLetter = c.dia;
        EXPECT_EQ(UnitsName(r), c.name) << c.units;
        EXPECT_EQ(DiaUnitsName(r), c.diaName) << c.units << c.dia;
    }
}

TEST_F(ReportTexts, ComplexAndValueAtAngle) {
    EXPECT_EQ(FormatComplex({50, 0}, 4, 4, false, true), "50 + j 0");
    // The two counts are significant digits for the real and the imaginary part: 73.1234 with 4
    // gives 73.12. The minus sign moves in front of the j.
    EXPECT_EQ(FormatComplex({73.1234f, -42.5f}, 4, 3, false, true), "73.12 - j 42.5");
    EXPECT_EQ(FormatComplex({1.5f, -2}, 4, 4, true, true), "1.5 - J 2");

    EXPECT_EQ(FormatValueAtAngle(12.34f, 45, 4, 1, "V", true), "12.34 V at 45.0 deg.");
    // The fourth argument is the largest number of decimals for the angle. Trailing zeros go, but
    // one decimal stays, so 45 with 3 gives 45.0 and 45.125 is kept whole.
    EXPECT_EQ(FormatValueAtAngle(12.34f, 45, 4, 3, "", true), "12.34 at 45.0 deg.");
    EXPECT_EQ(FormatValueAtAngle(1, 45.125f, 4, 3, "", true), "1 at 45.125 deg.");
    EXPECT_EQ(FormatValueAtAngle(1, 44.6f, 4, 0, "", true), "1 at 45 deg.");
    EXPECT_EQ(FormatValueAtAngle(1, -0.25f, 4, 1, "", true), "1 at -0.3 deg.");
    setDecimalDelim(QLatin1Char(','));
    EXPECT_EQ(FormatValueAtAngle(1.5f, 12.25f, 4, 2, "A", false), "1,5 A at 12,25 deg.");
    // The last argument forces a decimal point whatever separator is set.
    EXPECT_EQ(FormatValueAtAngle(1.5f, 12.25f, 4, 2, "A", true), "1.5 A at 12.25 deg.");
    EXPECT_EQ(FormatComplex({1.5f, 2.5f}, 4, 4, false, false), "1,5 + j 2,5");
}

TEST_F(ReportTexts, PowerScale) {
    int32_t n = 0;
    LoadMessage(522, n);
    // The expected warning is taken from the message table, so the test does not depend on its
    // full wording.
    const QString notValid = MsgParts[0];
    struct Case {
        const char* what;
        int sourceKind;
        bool notValid;
        float level;
        float total;
        float ratio;
        QString warning;
    };
    // Only the third row scales: a level of 100 over a power of 25 gives the ratio 4 and the
    // factor 2. The others keep the ratio at 1, and a power of 1e-20 is treated like zero to avoid
    // a huge ratio.
    const Case cases[] = {
        {"plane wave ignores the level", 1, true, 100, 25, 1, ""},
        {"results not valid", 0, true, 100, 25, 1, notValid},
        {"scaled to the level", 0, false, 100, 25, 4, ""},
        {"no level set", 0, false, 0, 25, 1, ""},
        {"zero power", 0, false, 100, 0, 1, kNoPowerScaleWarning},
        {"power at the limit", 0, false, 100, 1e-20f, 1, kNoPowerScaleWarning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        curDesc().SourceKind = c.sourceKind;
        calcResults().ResultsNotValid = c.notValid;
        calcResults().TotalSrcPower = c.total;
        cfg().Pwr = c.level;
        float factor = 0, ratio = 0;
        // Starts with a text so that the rows expecting no warning prove it was cleared.
        QString warning = "old";
        GetPowerScale(factor, warning, ratio);
        EXPECT_FLOAT_EQ(ratio, c.ratio);
        EXPECT_FLOAT_EQ(factor, std::sqrt(c.ratio));
        EXPECT_EQ(warning, c.warning);
    }
    EXPECT_TRUE(notValid.startsWith("**** WARNING: DATA NOT VALID!"));
}

TEST_F(ReportTexts, FieldAtRefPower) {
    QString warning = "old";
    // 2 * 1000 / 4 = 500, and the power ratio 1000 / 250 adds sqrt(4) = 2, which gives 1000.
    EXPECT_FLOAT_EQ(FieldAtRefPower(2, 1, 250, 1000, 4, &warning), 2 * 1000 / 4.0f * 2);
    EXPECT_EQ(warning, "");
    // With no power there is nothing to scale by, so the plain 500 is returned along with the
    // warning.
    EXPECT_FLOAT_EQ(FieldAtRefPower(2, 1, 0, 1000, 4, &warning), 500);
    EXPECT_EQ(warning, kNoPowerScaleWarning);
    EXPECT_FLOAT_EQ(FieldAtRefPower(2, 0.5f, 250, 1000, 0, &warning), 2000);
    EXPECT_EQ(warning, kNoPowerScaleWarning);
    // The warning pointer may be left out, and even with power and the last argument both zero the
    // result must stay finite.
    EXPECT_TRUE(std::isfinite(FieldAtRefPower(2, 1, 0, 1000, 0)));
}

class LossTest : public ReportTexts {
protected:
    Description& desc() { return curDesc(); }
    // Replaces the loads with one per resistance, each with a reactance of 10, which must not
    // count as loss. An empty list removes them all.
    void loads(std::initializer_list<float> rs, const char* type = "Z") {
        DescArrayTools().ResizeLoads(desc(), static_cast<int>(rs.size()), true);
        desc().DescRecord.LoadTypeLetter = type;
        // The load arrays count from 1 and must have their new size before they are filled.
        int i = 1;
        for (float r : rs) {
            desc().LoadZ(i) = {r, 10};
            desc().LoadRLCType(i) = "S";
            desc().LoadConn(i) = "S";
            ++i;
        }
    }
};

// Turns on one cause of loss at a time and takes it away again before the next, so each true
// result can only come from the cause just added.
TEST_F(LossTest, ModelHasLoss) {
    desc().DescRecord.GroundLetter = "F";
    EXPECT_FALSE(ModelHasLoss());

    loads({1e7f, 0});  // an open circuit and a short are no loss
    EXPECT_FALSE(ModelHasLoss());
    loads({1e7f, 0.5f});
    EXPECT_TRUE(ModelHasLoss());

    // An RLC load is judged by its resistance at the frequency; its letter stays.
    loads({0}, "R");
    // In RLC form the resistance comes from LoadRLC, while the R in LoadZ stays 0.
    desc().LoadRLC(1, 1) = 2;
    calcState().CurFreqMHz = 14;
    EXPECT_TRUE(ModelHasLoss());
    EXPECT_EQ(desc().DescRecord.LoadTypeLetter, "R");
    EXPECT_EQ(desc().LoadZ(1).R, 0.0f);  // the description itself is left alone
    desc().LoadRLC(1, 1) = 0;
    EXPECT_FALSE(ModelHasLoss());
    loads({});

    desc().DescRecord.GroundLetter = "r";
    EXPECT_TRUE(ModelHasLoss());
    desc().DescRecord.GroundLetter = "F";

    wireLossState().CurWireLossRow = 2;
    EXPECT_TRUE(ModelHasLoss());
    wireLossState().CurWireLossRow = 1;

    DescArrayTools().ResizeTLines(desc(), 1, true);
    EXPECT_FALSE(ModelHasLoss());
    desc().TLData(4, 1) = 0.01f;
    EXPECT_TRUE(ModelHasLoss());
    desc().TLData(4, 1) = 0;

    DescArrayTools().ResizeNets(desc(), 1, true);
    // Element 2 holds an imaginary part and element 3 a real part; only a real part can dissipate
    // power.
    desc().NetY(2, 1) = 5;  // an imaginary part is no loss
    EXPECT_FALSE(ModelHasLoss());
    desc().NetY(3, 1) = 0.01f;
    EXPECT_TRUE(ModelHasLoss());
}

TEST_F(LossTest, AvgGainLabels) {
    QString gain = "x", loss = "x";
    QStringList shown;
    setAvgGainLabelHandler([&](const QString& g, const QString& l) { shown << g << l; });
    // No gain has been calculated after the reset, so both labels are set to empty text.
    ShowAvgGain();
    EXPECT_EQ(shown, (QStringList{"", ""}));

    calcResults().AvgGain = 2;
    desc().DescRecord.GroundLetter = "F";
    AvgGainTexts(gain, loss);
    // 10 * log10(2) = 3.01 dB; halving the gain below gives -3.01 dB.
    EXPECT_EQ(gain, "Average Gain = 2.000 = 3.01 dB");
    EXPECT_EQ(loss, "");
    calcResults().AvgGain = 0.5f;
    desc().DescRecord.GroundLetter = "R";
    // The handler appends, so the pair from the first call has to go before the next comparison.
    shown.clear();
    ShowAvgGain();
    EXPECT_EQ(shown, (QStringList{"Average Gain = 0.500 = -3.01 dB", "Model contains loss"}));
}

}  // namespace
