/*
 * Drives the NEC listing reader with listings written into a temporary folder and compares the
 * global result records with numbers worked out from the printed rows. Two plain tests check the
 * field splitters and number parsers alone. The rest share a fixture that resets the process-wide
 * state and then describes a small dipole run: engine, run stamp, segments and pattern request.
 * Each test adjusts that state first and reads afterwards, because the reader takes what it
 * expects to find from there. The outcome is a code (read, other run, unreadable or end of file)
 * with an error text, and several tests check that a refused listing leaves the results as they
 * were.
 */
#include "nec/necoutputreader.h"

#include "common/enginecaps.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "nec/necdeckwriter.h"
#include "platform/outsidelib.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString. The macros open that namespace when Qt is built with one and expand to nothing
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The listings in the data folder carry this same text. A change here without a change there turns
// the expected Read results into OtherRun.
const QString kStamp = QStringLiteral("Tarvo v. 1.0.0  2024-05-01 12:00:00");
// Peak to effective divisor for the double results. The digits matter: EXPECT_DOUBLE_EQ allows
// four units in the last place, and this rounded value lies further than that from std::sqrt(2.0).
constexpr double kR2 = 1.4142135623731;
// The same divisor in single precision, for the tables held as float.
constexpr float kR2s = 1.414214f;

// Uses EXPECT because ASSERT needs a function returning void. If the file cannot be opened, the
// test is marked failed and the caller goes on with empty bytes.
QByteArray fixture(const QString& name) {
    QFile f(testsupport::dataFile(QStringLiteral("nec/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Sets the engine type together with the flags derived from it, so that they cannot disagree. The
// combined flag is taken from the two before it and has to come last; a type named in neither list
// leaves all three false.
void setEngine(int type) {
    EngineState& es = engineState();
    es.CurCEType = type;
    es.CurCEIsNEC4 = type == cetype::NEC4S || type == cetype::NEC4D || type == cetype::ExtNEC42;
    es.CurCEIsNEC5 = type == cetype::NEC5D || type == cetype::ExtNEC5;
    es.CurCEIsNEC4or5 = es.CurCEIsNEC4 || es.CurCEIsNEC5;
}

// Gain in dB over isotropic of a peak field e at distance r for input power p.
double gainDb(double e, double r, double p) {
    // The 2 in the divisor belongs to peak fields, whose power density is e * e / (2 * 376.73).
    // For 0.67334 V/m at 1 m and 4.5856 mW the quotient is about 1.649, which is 2.17 dB.
    return 10.0 * std::log10(4.0 * 3.14159265358979 * r * r * e * e / (2.0 * 376.7303 * p));
}

// GoogleTest builds a new object for each test, so the folder is fresh, but the state behind the
// accessor functions outlives it and has to be reset by hand.
class NecOutput : public ::testing::Test {
protected:
    // The resets come first, since the assignments below them would otherwise be lost. One test
    // also calls this again in a loop to start over between its cases.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The derived far-field columns and the ground-wave gains are computed by the outside
        // library, which is looked for in this folder.
        setLibraryFolder(testsupport::buildDir());
        setDecimalDelim(QLatin1Char('.'));
        resetCurDesc();
        resetCalcResults();
        resetNecDeckState();
        resetNecOutputState();
        resetEngineState();
        resetPatternState();
        resetNearFieldState();
        resetPlotState();
        // At level 3 sources, currents and charges are read as well as the fields; at level 2 the
        // reader leaves them alone.
        changeState().DescChangeLevel = 3;

        Description& d = curDesc();
        DescArrayTools tools;
        tools.ResizeWires(d, 1, true);
        // Matches the five current rows of dipole.out; SegmentCurrents is later expected with this
        // upper bound.
        d.WireSegs(1) = 5;
        tools.ResizeSources(d, 1, true);
        d.SrcType(1) = QStringLiteral("V");
        // Near-field coordinates are compared with a tiny fraction of this length, so at 1 m a
        // printed 1E-12 counts as zero.
        d.Wavelength = 1.0f;
        d.DescRecord.GroundLetter = "F";
        d.DescRecord.PlotTypeLetter = "E";

        // An external NEC-4.2 engine: its listing lies beside the program named in the settings.
        setEngine(cetype::ExtNEC42);
        // Just the folder matters here: no such program is created, but NEC.OUT is written beside
        // its supposed place.
        cfg().ExtNEC4FileSpec = dir.path() + QStringLiteral("/nec42.exe");
        necDeckState().RunStamp = kStamp;
        necDeckState().DeckHasEXCards = true;
        // The same folder again, so a test that switches to one of the program's own engines still
        // works with the file written by put().
        necDeckState().NecOutputFolder = dir.path() + QLatin1Char('/');

        CalcSettingsRecord& s = calcResults().CalcSettings;
        // 1 asks for the far-field pattern and 2 for near fields; tests that need neither set 0.
        s.PatternRequest = 1;
        // Has to agree with the angles set below: from 0 to 180 in steps of 45 gives 180 / 45 + 1
        // = 5 points.
        s.FFPointsPerCut = 5;
        // Room for the sky-wave columns, of which the tests look as far as 18; the ground-wave
        // test sets 9 instead.
        s.FFColumnCount = 20;
        s.FFCutCount = 1;
        PatternView& v = patternView();
        v.Is3D = false;
        v.ActiveStep = 45.0f;
        v.PlotStart = 0.0f;
        v.PlotStop = 180.0f;
    }
    // Puts back process-wide settings that tests outside this fixture could otherwise inherit. The
    // result and state records are left to the next SetUp.
    void TearDown() override {
        setLibraryFolder(QString());
        setDecimalDelim(QLatin1Char('.'));
        cfg().ExtNEC4FileSpec.clear();
    }

    // Truncate matters because a test may write a shorter listing over a longer one. The file is
    // closed, and so flushed, when f goes out of scope, before the reader opens it. A failed
    // ASSERT leaves just this function, not the calling test.
    void put(const QByteArray& bytes) {
        QFile f(dir.path() + QStringLiteral("/NEC.OUT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Starts from 99 and a marker text, so a test can tell that the reader set the code and
    // whether it touched the message. After a good run, another run's listing or an empty file the
    // marker is expected to survive.
    int32_t read(const QByteArray& bytes) {
        put(bytes);
        int32_t result = 99;
        errText = QStringLiteral("unchanged");
        ReadNecOutputFile(result, errText);
        return result;
    }

    QTemporaryDir dir;
    QString errText;
};

// ---- Field splitting and numbers ----

TEST(NecOutputFields, SplitsRowsAsTheListingsPrintThem) {
    // splitAtE is handed to the splitter as it stands; fields lists the expected pieces in order.
    struct Case {
        const char* line;
        bool splitAtE;
        QStringList fields;
    };
    // A first field longer than five characters is cut after the fifth: 1234512 gives 12345 and
    // 12. By the expected fields, the minus in 2.8284E-03 stays inside its number, while -1.0D-01
    // comes out as -1.0D and -01.
    const Case cases[] = {
        // An imaginary part run into the real part.
        {"  2  1  2.8284E-03-1.4142E-03  x", false, {"2", "1", "2.8284E-03", "-1.4142E-03", "x"}},
        // A minus after E or D belongs to the exponent; a leading minus stays with its number.
        {"-1.0D-01-2.0E-02 -3", false, {"-1.0D", "-01", "-2.0E-02", "-3"}},
        // Seven digits: a five-digit segment number run into the tag.
        {"1234512  5", false, {"12345", "12", "5"}},
        // A charge at a segment end ("12E") is split after its E only when asked.
        {"12E 7", true, {"12E", "7"}},
        {"12E3 7", true, {"12E", "3", "7"}},
        {"123456", true, {"12345", "6"}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        OutFields f;
        // Starting from -1 shows that the count is set for an empty line too, where 0 is expected.
        int32_t n = -1;
        SplitOutFields(QString::fromLatin1(c.line), f, n, c.splitAtE);
        // ASSERT rather than EXPECT: with a wrong count the loop below would index past the
        // expected fields.
        ASSERT_EQ(n, c.fields.size()) << c.line;
        for (int i = 0; i < n; ++i) {
            // OutFields counts from 1, the QStringList from 0.
            EXPECT_EQ(f[static_cast<std::size_t>(i) + 1], c.fields[i]) << c.line;
        }
    }
    // The plain splitter leaves the first field whole; at most 12 fields; fields above the count
    // keep what the last line left.
    OutFields f;
    int32_t n = 0;
    // Fourteen words go in; the 13th and 14th are dropped.
    SplitOutFieldsPlain(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14"), f, n);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(f[12], QStringLiteral("12"));
    SplitOutFieldsPlain(QStringLiteral("123456 -5"), f, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f[1], QStringLiteral("123456"));
    // The 3 is left over from the first line, although this line has two fields. Callers must
    // therefore check the count before they use a field.
    EXPECT_EQ(f[3], QStringLiteral("3"));
}

TEST(NecOutputFields, NumbersReadWithDotWhateverTheLocale) {
    // Listings are printed with a dot, so the decimal sign chosen for the program must not change
    // how they are read. Each check runs under both signs.
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(sep);
        // Leading blanks are skipped, D is taken as an exponent letter and reading stops at the
        // first letter after the number: -1.5 times 10 to the 2nd is -150.
        EXPECT_DOUBLE_EQ(LeadingNumber(QStringLiteral("  -1.5D+02abc")), -150.0);
        EXPECT_EQ(LeadingNumber(QStringLiteral("LINEAR")), 0.0);
        EXPECT_FLOAT_EQ(ValueAfterEquals(QStringLiteral(" INPUT POWER   =  1.5779E-03 Watts")),
                        1.5779e-3f);
        EXPECT_EQ(ValueAfterEquals(QStringLiteral("X = -2.0 W")), 0.0f);
        EXPECT_EQ(ValueAfterEquals(QStringLiteral("X = abc")), 0.0f);
        // Without an equals sign the result is 0, even though the text holds a number.
        EXPECT_EQ(ValueAfterEquals(QStringLiteral("no equals 2.0")), 0.0f);
        EXPECT_TRUE(IsNumberText(QStringLiteral("0.50")));
        EXPECT_FALSE(IsNumberText(QStringLiteral("DEGREES")));
        double v = 0;
        EXPECT_TRUE(StrictNumber(QStringLiteral("2.5E-01"), v));
        EXPECT_DOUBLE_EQ(v, 0.25);
        // Here the whole text has to be a number; an exponent letter with no digits after it is
        // refused.
        EXPECT_FALSE(StrictNumber(QStringLiteral("12E"), v));
    }
    // A plain TEST has no TearDown, so the process-wide decimal sign is put back by hand.
    setDecimalDelim(QLatin1Char('.'));

    // leading and zeroTiny are inputs of the parser; value, bad and clipped are what it should
    // give back.
    struct Case {
        const char* text;
        bool leading;
        bool zeroTiny;
        float value;
        bool bad;
        int32_t clipped;
    };
    // Text that is no number is bad in strict mode but reads as 0 when leading is set, while a
    // field of # signs is bad even then. Too large a value is held at 1e33 with its sign and
    // clipped = 1. Too small a one gives clipped = -1 and becomes 0, or 1e-40 with its sign when
    // zeroTiny is off.
    const Case cases[] = {
        {"1.5E+00", false, true, 1.5f, false, 0},    {"########", true, true, 0.0f, true, 0},
        {"abc", false, true, 0.0f, true, 0},         {"abc", true, true, 0.0f, false, 0},
        {"-2E+40", true, true, -1e33f, false, 1},    {"1E-45", true, true, 0.0f, false, -1},
        {"-1E-45", true, false, -1e-40f, false, -1},
    };
    for (const Case& c : cases) {
        bool bad = false;
        // Starts at 7 so that the expected 0 proves the parser writes it for values in range too.
        int32_t clipped = 7;
        const float v =
            ParseFieldNumber(QString::fromLatin1(c.text), c.leading, c.zeroTiny, bad, clipped);
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
        EXPECT_EQ(bad, c.bad) << c.text;
        EXPECT_EQ(clipped, c.clipped) << c.text;
    }
}

// ---- A whole listing ----

TEST_F(NecOutput, DipoleGivesSourceCurrentsChargesAndPattern) {
    ASSERT_EQ(read(fixture(QStringLiteral("dipole.out"))), necout::Read) << errText.toStdString();
    EXPECT_EQ(errText, QStringLiteral("unchanged"));
    const CalcResults& r = calcResults();

    // The source current as an effective value (impedance 80 + j40 ohm at 1 V effective).
    ASSERT_EQ(r.SourceResults.UBound(1), 1);
    // 1 V across 80 + j40 ohm drives (80 - j40) / 8000 = 0.01 - j0.005 A. The listing prints the
    // peak, 1.4142E-02 and -7.0711E-03, so both parts are divided by the root of 2.
    EXPECT_DOUBLE_EQ(r.SourceResults(1).re, 1.4142e-2 / kR2);
    EXPECT_DOUBLE_EQ(r.SourceResults(1).im, -7.0711e-3 / kR2);

    ASSERT_EQ(r.SegmentCurrents.UBound(1), 5);
    EXPECT_FLOAT_EQ(r.SegmentCurrents(1).re, 1.4142e-3f / kR2s);
    // The row whose imaginary part runs into its real part.
    EXPECT_FLOAT_EQ(r.SegmentCurrents(2).re, 2.8284e-3f / kR2s);
    // Wrong if the two numbers were taken as one field: the imaginary part would be lost and later
    // fields would move one place to the left.
    EXPECT_FLOAT_EQ(r.SegmentCurrents(2).im, -1.4142e-3f / kR2s);
    EXPECT_FLOAT_EQ(r.SegmentCurrents(5).im, -7.0711e-4f / kR2s);

    // Charges: magnitude effective, phase as printed (degrees); no segment ends from NEC-2 rows.
    EXPECT_NEAR(r.ChargeDensities(1, 1).mag, 2.8284e-11 / kR2s, 1e-18);
    EXPECT_DOUBLE_EQ(r.ChargeDensities(1, 1).ang, 63.435);
    EXPECT_DOUBLE_EQ(r.ChargeDensities(4, 1).ang, -135.0);
    EXPECT_EQ(r.ChargeDensities(4, 2).mag, 0.0);

    // Elevation pattern: the angle is 90 - theta, gains clamped, the sense coded.
    const VArray<float, 3>& ff = r.RawFarField;
    // The indices are point, column and cut. Point 0, column 0 holds the number of points as a
    // float; from point 1 on, column 0 holds the angle.
    EXPECT_EQ(ff(0, 0, 1), 5.0f);
    const float angles[] = {0, 45, 90, 135, 180};
    for (int j = 1; j <= 5; ++j) {
        // The fourth row is printed with theta -45, so its angle is 90 - (-45) = 135.
        EXPECT_FLOAT_EQ(ff(j, 0, 1), angles[j - 1]);
    }
    EXPECT_FLOAT_EQ(ff(1, 1, 1), 2.17f);
    EXPECT_FLOAT_EQ(ff(1, 2, 1), -99.99f);
    EXPECT_FLOAT_EQ(ff(3, 1, 1), -99.99f);
    // Column 11 codes the sense of polarization: 1 linear, 2 right, 3 left.
    EXPECT_FLOAT_EQ(ff(1, 11, 1), 1.0f);
    EXPECT_FLOAT_EQ(ff(4, 11, 1), 2.0f);
    EXPECT_FLOAT_EQ(ff(5, 11, 1), 3.0f);
    EXPECT_FLOAT_EQ(ff(4, 10, 1), 30.0f);
    EXPECT_FLOAT_EQ(ff(4, 12, 1), 0.5f);
    EXPECT_FLOAT_EQ(ff(4, 13, 1), 4e-1f / kR2s);
    EXPECT_FLOAT_EQ(ff(4, 14, 1), 4e-1f / kR2s);
    // The phases change places on the way in: the row prints theta's 57.00 before phi's -33.00,
    // but column 4 holds phi's phase and column 5 theta's.
    EXPECT_FLOAT_EQ(ff(4, 4, 1), -33.0f);
    EXPECT_FLOAT_EQ(ff(4, 5, 1), 57.0f);
    // The row printed without a sense (11 fields) is read as linear.
    EXPECT_FLOAT_EQ(ff(3, 11, 1), 1.0f);
    EXPECT_FLOAT_EQ(ff(3, 14, 1), 0.0f);

    // Derived values from the outside library: a theta-only field is all major component, half
    // of it in each circular sense.
    const double g = gainDb(0.67334, 1.0, 4.5856e-3);
    // Ties the helper to the gain printed in the listing before the library's columns are measured
    // against it.
    EXPECT_NEAR(g, 2.17, 0.01);
    EXPECT_NEAR(ff(1, 8, 1), g, 1e-3);
    EXPECT_FLOAT_EQ(ff(1, 9, 1), -99.99f);
    // 3.0103 dB is 10 * log10(2), the loss when the power is shared equally by both circular
    // senses.
    EXPECT_NEAR(ff(1, 17, 1), g - 3.0103, 1e-3);
    EXPECT_NEAR(ff(1, 18, 1), g - 3.0103, 1e-3);
    EXPECT_NEAR(ff(1, 6, 1), 0.67334 / kR2, 1e-6);
    // Equal theta and phi magnitudes, phi lagging by 90 degrees: right-hand circular.
    EXPECT_LT(ff(4, 17, 1), -90.0f);
    // Equal components of 0.4 in quadrature add as squares, giving 0.4 times the root of 2, and
    // all of it belongs in column 18.
    EXPECT_NEAR(ff(4, 18, 1), gainDb(0.4 * std::sqrt(2.0), 1.0, 4.5856e-3), 1e-3);

    // The run's record, which the driver copies over the live one after a good run.
    EXPECT_TRUE(r.CalcSettingsExchange.FFResultsValid);
    EXPECT_EQ(plotState().TraceListCount, 0);
}

// The same listing is read as in the elevation test. The letter set in the pattern layout decides,
// although the description still says E. The phi column runs 0, 10, 20, 30, 40.
TEST_F(NecOutput, AzimuthPatternStoresPhiAsTheAngle) {
    patternLayout().PlotTypeLetter = QStringLiteral("A");
    ASSERT_EQ(read(fixture(QStringLiteral("dipole.out"))), necout::Read);
    for (int j = 1; j <= 5; ++j) {
        EXPECT_FLOAT_EQ(calcResults().RawFarField(j, 0, 1), 10.0f * static_cast<float>(j - 1));
    }
}

TEST_F(NecOutput, ThreeDimensionalPatternWithAverageGain) {
    struct Case {
        const char* ground;
        int32_t points;
        float avgGain;
    };
    // Over ground only the upper half is asked for, and the average over it is halved.
    for (const Case& c : {Case{"F", 3, 0.99888f}, Case{"P", 2, 0.49944f}}) {
        // Run by hand so that the second ground starts from empty results; GoogleTest itself calls
        // it once per test, not once per case.
        SetUp();
        curDesc().DescRecord.GroundLetter = c.ground;
        patternView().Is3D = true;
        // Steps of 90 from 0 to 180 give theta 0, 90 and 180, three points a cut. Over ground two
        // are expected in the table although FFPointsPerCut still says 3.
        patternView().ActiveStep = 90.0f;
        CalcSettingsRecord& s = calcResults().CalcSettings;
        s.FFPointsPerCut = 3;
        s.FFCutCount = 5;
        ASSERT_EQ(read(fixture(QStringLiteral("pattern3d.out"))), necout::Read) << c.ground;
        const VArray<float, 3>& ff = calcResults().RawFarField;
        EXPECT_EQ(ff(0, 0, 1), static_cast<float>(c.points));
        // The second condition limits the checks on single points to the free-space case.
        for (int i = 1; i <= 5 && c.points == 3; ++i) {
            EXPECT_FLOAT_EQ(ff(1, 0, i), 90.0f) << c.ground;  // theta 0
            EXPECT_FLOAT_EQ(ff(2, 1, i), 2.17f) << c.ground;  // theta 90
        }
        EXPECT_FLOAT_EQ(calcResults().CalcSettingsExchange.AvgGain, c.avgGain) << c.ground;
    }
}

// Columns 1 to 3 hold gains (total, then one for each of the fields in columns 4 and 5), columns 4
// to 6 effective fields and 7 to 9 their phases.
TEST_F(NecOutput, GroundWaveGainsComeFromTheOutsideLibrary) {
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.GndWaveDist = 1000.0f;
    d.DescRecord.PlotAngle = 0.0f;
    calcResults().CalcSettings.FFColumnCount = 9;
    ASSERT_EQ(read(fixture(QStringLiteral("groundwave.out"))), necout::Read)
        << errText.toStdString();
    const VArray<float, 3>& ff = calcResults().RawFarField;
    const double p = 4.5856e-3;
    EXPECT_FLOAT_EQ(ff(2, 0, 1), 45.0f);
    // The field is the one at 1000 m, so the distance has to enter: 2.3304E-06 V/m there with
    // 4.5856 mW comes to about -47 dB. Taken at 1 m it would be 60 dB lower and fall to the floor
    // of -99.99.
    EXPECT_NEAR(ff(2, 3, 1), gainDb(2.3304e-6, 1000.0, p), 1e-3);
    EXPECT_NEAR(ff(2, 2, 1), gainDb(1.0e-6, 1000.0, p), 1e-3);
    // The three field magnitudes are added as squares, without regard to phase; 1e-12 is the
    // square of 1.0e-6.
    const double total = std::sqrt(2.3304e-6 * 2.3304e-6 + 1e-12 + 6.0055e-7 * 6.0055e-7);
    EXPECT_NEAR(ff(2, 1, 1), gainDb(total, 1000.0, p), 1e-3);
    EXPECT_FLOAT_EQ(ff(1, 2, 1), -99.99f);
    EXPECT_FLOAT_EQ(ff(5, 1, 1), -99.99f);
    EXPECT_FLOAT_EQ(ff(2, 4, 1), 1e-6f / kR2s);
    EXPECT_FLOAT_EQ(ff(2, 5, 1), 2.3304e-6f / kR2s);
    EXPECT_FLOAT_EQ(ff(2, 6, 1), 6.0055e-7f / kR2s);
    EXPECT_FLOAT_EQ(ff(2, 7, 1), 10.0f);
    EXPECT_FLOAT_EQ(ff(2, 8, 1), 72.46f);
    EXPECT_FLOAT_EQ(ff(2, 9, 1), -106.10f);
}

TEST_F(NecOutput, NearFieldGrid) {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.PatternRequest = 2;
    s.NFPointCount = 6;
    nearFieldState().setup.GridCoordLetter = QStringLiteral("R");
    ASSERT_EQ(read(fixture(QStringLiteral("nearfield.out"))), necout::Read)
        << errText.toStdString();
    // Here the column comes first and the point second, the other way round from RawFarField. Rows
    // 1 to 3 are coordinates, 4 to 9 magnitude and phase of the three components, and 10 the
    // total.
    const VArray<float, 2>& t = calcResults().NearFieldData;
    ASSERT_EQ(t.UBound(2), 6);
    EXPECT_FLOAT_EQ(t(1, 1), 0.5f);
    EXPECT_EQ(t(2, 1), 0.0f);  // 1E-12: below a ten-billionth of a wavelength
    EXPECT_FLOAT_EQ(t(3, 1), -0.5f);
    EXPECT_FLOAT_EQ(t(4, 1), 5.9586e-1f / kR2s);
    EXPECT_FLOAT_EQ(t(5, 1), 36.09f);
    EXPECT_FLOAT_EQ(t(8, 2), 8e-1f / kR2s);
    // The total is worked out from the magnitudes alone: 0.36 + 0.64 makes a peak of 1, or 0.7071
    // effective.
    EXPECT_FLOAT_EQ(t(10, 2), std::sqrt(0.36f + 0.64f) / kR2s);
    EXPECT_EQ(t(4, 4), 0.0f);  // "#" field
    EXPECT_EQ(t(8, 4), 0.0f);  // too small
    EXPECT_FLOAT_EQ(t(5, 4), 39.69f);
    // Points 2 and 3 share the largest magnitude: the first is kept.
    const CalcSettingsRecord& run = calcResults().CalcSettingsExchange;
    EXPECT_EQ(run.NFMaxPoint, 2);
    EXPECT_FLOAT_EQ(run.NFMaxField, t(10, 2));
    EXPECT_TRUE(run.NFResultsValid);
}

TEST_F(NecOutput, NearFieldGridLargerThanAskedIsRefused) {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.PatternRequest = 2;
    // The listing holds six points. The reader must stop with a message instead of writing past
    // the table, and must leave no part of the table behind.
    s.NFPointCount = 3;
    EXPECT_EQ(read(fixture(QStringLiteral("nearfield.out"))), necout::Unreadable);
    EXPECT_TRUE(errText.contains(QStringLiteral("More near-field points")))
        << errText.toStdString();
    EXPECT_FALSE(calcResults().NearFieldData.isAllocated());
}

TEST_F(NecOutput, NearFieldAlongALine) {
    changeState().DescChangeLevel = 2;  // the listing holds the near fields alone
    calcResults().CalcSettings.PatternRequest = 2;
    NFSetupRecord& nf = nearFieldState().setup;
    nf.ModeLetter = QStringLiteral("L");
    nf.LineFieldKind = QStringLiteral("H");
    nf.LinePointCount = 2;
    // The stamp may stand on a later line for an external engine, here the second. The first line
    // integral is printed with its two parts run together, so it also needs the splitting at the
    // minus.
    const QByteArray text = "x\n" + kStamp.toLatin1() +
                            "\n"
                            "   NEAR MAGNETIC FIELDS\n"
                            "  Unit Vectors:\n"
                            "   Ux = 1.0 0.0  0.0\n"
                            "   Uy = 0.5  0.5\n"
                            "   Uz = 0.0 0.0 1.0\n"
                            "      X         Y         Z\n"
                            "   0.1000    0.0000    0.0000   1.0000E-03   10.00   0.0000E+00    "
                            "0.00   0.0000E+00    0.00\n"
                            "   0.2000    0.0000    0.0000   2.0000E-03   20.00   0.0000E+00    "
                            "0.00   0.0000E+00    0.00\n"
                            "\n"
                            "  Line integral   = 1.234500E-01-2.50000E+00\n"
                            "  Line integral 2 = 3.000000E+00 4.00000E-03\n"
                            "end\n";
    ASSERT_EQ(read(text), necout::Read) << errText.toStdString();
    const VArray<float, 2>& t = calcResults().NearFieldData;
    // Two points and two extra columns behind them: the third holds the unit vectors, the fourth
    // the line integrals.
    ASSERT_EQ(t.UBound(2), 4);
    EXPECT_FLOAT_EQ(t(4, 2), 2e-3f / kR2s);
    // The numbers are packed one after another: three for Ux, the two printed for Uy, then three
    // for Uz starting at place 6.
    const float unit[8] = {1, 0, 0, 0.5f, 0.5f, 0, 0, 1};
    for (int k = 1; k <= 8; ++k) {
        EXPECT_FLOAT_EQ(t(k, 3), unit[k - 1]) << k;
    }
    // Both integrals share one column, real part before imaginary: places 1 and 2 for the first, 3
    // and 4 for the second.
    EXPECT_FLOAT_EQ(t(1, 4), 0.12345f);
    EXPECT_FLOAT_EQ(t(2, 4), -2.5f);
    EXPECT_FLOAT_EQ(t(3, 4), 3.0f);
    EXPECT_FLOAT_EQ(t(4, 4), 0.004f);
}

// The listing of Debian's nec2c, run on a small deck of our own.
TEST_F(NecOutput, ReadsTheListingOfNec2c) {
    const QString nec2c = QStandardPaths::findExecutable(QStringLiteral("nec2c"));
    if (nec2c.isEmpty()) {
        GTEST_SKIP() << "nec2c is not installed";
    }
    QFile deck(dir.path() + QStringLiteral("/dipole.nec"));
    ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
    // The CM card carries the stamp into the listing, without which the reader would refuse it.
    // The wire is 0.5 m long, half a wave at 299.79 MHz, and is fed in its middle segment with
    // 1.41421 V peak, 1 V effective. PQ asks for the charges. RP steps theta from 90 by -45, so
    // the stored angles run 0, 45, 90 and on to 180.
    deck.write("CM " + kStamp.toLatin1() +
               "\nCE\n"
               "GW 1 5 0 0 -0.25 0 0 0.25 0.001\n"
               "GE 0\n"
               "EX 0 1 3 0 1.41421 0\n"
               "FR 0 1 0 0 299.79 0\n"
               "PQ 0\n"
               "RP 0 5 1 1000 90 0 -45 0\n"
               "EN\n");
    deck.close();
    QProcess p;
    // Each option and its path form one argument, with no blank between them.
    p.start(nec2c, {QStringLiteral("-i") + deck.fileName(),
                    QStringLiteral("-o") + dir.path() + QStringLiteral("/NEC.OUT")});
    // Also false when the program could not be started, so the exit code is looked at just after a
    // real run.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    int32_t result = 0;
    // Called directly, since read() would overwrite the NEC.OUT that nec2c has just written.
    ReadNecOutputFile(result, errText);
    ASSERT_EQ(result, necout::Read) << errText.toStdString();

    const CalcResults& r = calcResults();
    // The source current is the current of its segment; the dipole is symmetric.
    EXPECT_NEAR(r.SourceResults(1).re, r.SegmentCurrents(3).re, 1e-6);
    EXPECT_NEAR(r.SourceResults(1).im, r.SegmentCurrents(3).im, 1e-6);
    EXPECT_NEAR(r.SegmentCurrents(1).re, r.SegmentCurrents(5).re, 1e-6);
    EXPECT_GT(r.SegmentCurrents(3).re, r.SegmentCurrents(1).re);
    EXPECT_GT(r.ChargeDensities(1, 1).mag, 0.0);
    EXPECT_NEAR(r.ChargeDensities(1, 1).mag, r.ChargeDensities(5, 1).mag, 1e-15);
    // Broadside at theta 90 (angle 0), nothing along the wire (angle 90).
    const VArray<float, 3>& ff = r.RawFarField;
    EXPECT_FLOAT_EQ(ff(1, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(ff(3, 0, 1), 90.0f);
    EXPECT_NEAR(ff(1, 1, 1), 2.1f, 0.3f);
    EXPECT_FLOAT_EQ(ff(3, 1, 1), -99.99f);
    // Compares the gain derived from field and input power with the one nec2c prints, so an error
    // in the power or in the effective-value factor would show here.
    EXPECT_NEAR(ff(1, 8, 1), ff(1, 1, 1), 0.01f);
    EXPECT_FLOAT_EQ(ff(2, 11, 1), 1.0f);
}

// ---- Whose listing it is ----

TEST_F(NecOutput, RunStampDecidesWhetherTheListingIsTaken) {
    const QByteArray dipole = fixture(QStringLiteral("dipole.out"));
    // An earlier run's listing.
    necDeckState().RunStamp = QStringLiteral("Tarvo v. 1.0.0  2024-05-01 12:00:01");
    // The stamps differ by one second, which is enough to refuse the listing. No message is given,
    // as a stale listing is told by the result code alone.
    EXPECT_EQ(read(dipole), necout::OtherRun);
    EXPECT_EQ(errText, QStringLiteral("unchanged"));
    EXPECT_FALSE(calcResults().SegmentCurrents.isAllocated());
    // No stamp to compare with: nothing can be told to be this run's.
    necDeckState().RunStamp.clear();
    EXPECT_EQ(read(dipole), necout::OtherRun);
    // The structure comes before the stamp.
    necDeckState().RunStamp = kStamp;
    EXPECT_EQ(read("x\n STRUCTURE SPECIFICATION\n" + kStamp.toLatin1() + "\nmore\n"),
              necout::OtherRun);

    // Own engines carry the stamp on the third line, blanks around it allowed.
    setEngine(cetype::NEC4D);
    QByteArray own = dipole;
    // Takes the stamp out of the body, so that the one on the third line of the new heading is the
    // one that counts.
    own.replace(kStamp.toLatin1(), "moved");
    own.prepend("NEC-4D\r\n\r\n   " + kStamp.toLatin1() + "  \r\n");
    EXPECT_EQ(read(own), necout::Read) << errText.toStdString();
    own.replace(kStamp.toLatin1(), "Tarvo v. 1.0.0  2024-05-02 12:00:00");
    EXPECT_EQ(read(own), necout::OtherRun);
    // The file ends before a third line is reached, so this is an incomplete listing rather than
    // one of another run.
    EXPECT_EQ(read("one\r\ntwo\r\n"), necout::EndOfFile);
}

TEST_F(NecOutput, MissingOrEmptyListing) {
    // An empty file and a missing one give the same code. The text tells them apart: untouched for
    // the empty file, something in single quotes for the missing one.
    EXPECT_EQ(read(QByteArray()), necout::Unreadable);
    EXPECT_EQ(errText, QStringLiteral("unchanged"));
    QFile::remove(dir.path() + QStringLiteral("/NEC.OUT"));
    int32_t result = 0;
    QString text;
    ReadNecOutputFile(result, text);
    EXPECT_EQ(result, necout::Unreadable);
    EXPECT_TRUE(text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        << text.toStdString();
    EXPECT_GT(text.size(), 2);
}

TEST_F(NecOutput, NEC5ListingKeepsItsFirstLines) {
    setEngine(cetype::ExtNEC5);
    cfg().ExtNEC5FileSpec = dir.path() + QStringLiteral("/nec5.exe");
    necOutputState().NecOutputFileName = QStringLiteral("NEC.OUT");
    calcResults().CalcSettings.PatternRequest = 0;
    // The structure heading arrives before any stamp, hence OtherRun. The first two lines are
    // still kept, with the blanks around them removed, so they are stored before that decision is
    // reached.
    EXPECT_EQ(read("  NEC-5 version 5.0  \n  run of today \n STRUCTURE SPECIFICATION\n"),
              necout::OtherRun);
    EXPECT_EQ(necOutputState().NEC5OutputIdLines[0], QStringLiteral("NEC-5 version 5.0"));
    EXPECT_EQ(necOutputState().NEC5OutputIdLines[1], QStringLiteral("run of today"));
    // TearDown clears the NEC-4 path but not this one.
    cfg().ExtNEC5FileSpec.clear();
}

// ---- Truncated and damaged listings ----

TEST_F(NecOutput, TruncatedListingNeverChangesTheResults) {
    const QByteArray full = fixture(QStringLiteral("dipole.out"));
    const QList<QByteArray> lines = full.split('\n');
    // Finds the last line with the sense LEFT, which is the last row of the pattern.
    int lastRow = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("LEFT")) {
            lastRow = i;
        }
    }
    ASSERT_GT(lastRow, 0);
    // Cuts the listing after each line in turn. No lines at all is the empty file, which has its
    // own test.
    for (int n = 1; n < lines.size(); ++n) {
        // The reset also wipes the request made in SetUp, so the pattern settings are made again
        // on every pass.
        resetCalcResults();
        CalcSettingsRecord& s = calcResults().CalcSettings;
        s.PatternRequest = 1;
        s.FFPointsPerCut = 5;
        s.FFColumnCount = 20;
        s.FFCutCount = 1;
        calcResults().SegmentCurrents.ReDim(1, 1);
        // A marker in a table of length 1. A good run would replace it with five currents, so
        // finding it afterwards proves that nothing was stored.
        calcResults().SegmentCurrents(1) = CplxSng{7, 7};
        QByteArray cut = lines.mid(0, n).join('\n');
        const int32_t result = read(cut);
        // With n = lastRow + 1 the cut text still includes the complete last row, and even that
        // must not count as read. For longer cuts either outcome is allowed, and the checks below
        // apply if the listing is refused.
        if (n <= lastRow + 1) {
            // The last row of the pattern, like every other line, is never the file's last.
            EXPECT_NE(result, necout::Read) << n << " lines";
        }
        if (result != necout::Read) {
            EXPECT_EQ(calcResults().SegmentCurrents.UBound(1), 1) << n;
            // The outer parentheses keep the macro from taking the comma inside the braces as a
            // separator of its arguments.
            EXPECT_EQ(calcResults().SegmentCurrents(1), (CplxSng{7, 7})) << n;
            EXPECT_FALSE(calcResults().RawFarField.isAllocated()) << n;
            EXPECT_FALSE(calcResults().CalcSettingsExchange.FFResultsValid) << n;
        }
    }
}

TEST_F(NecOutput, DamagedRowsAreReportedWithTheirLine) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        // A segment number that is no number.
        {"     3    1    0.0000    0.0000    0.0000   0.10000  0.0000E+00",
         "    3x    1    0.0000    0.0000    0.0000   0.10000  0.0000E+00", "No number"},
        // A currents row cut short.
        {"     4    1    0.0000    0.0000    0.1000   0.10000  2.8284E-03 -1.4142E-03  3.1623E-03  "
         "-26.565",
         "     4    1    0.0000", "Incomplete row"},
        // A pattern row cut short would take the rest of its fields from the row before.
        {"  -45.00     30.00     -1.00    -5.00     0.46      0.5000     30.00 RIGHT   4.0000E-01  "
         "   57.00  4.0000E-01    -33.00",
         "  -45.00     30.00     -1.00", "Incomplete row"},
    };
    for (const Case& c : cases) {
        QByteArray text = fixture(QStringLiteral("dipole.out"));
        // If the fixture's spacing changed, the replacement would do nothing and the listing would
        // be read as good; this stops the test with the row in question.
        ASSERT_TRUE(text.contains(c.from)) << c.from;
        text.replace(c.from, c.to);
        EXPECT_EQ(read(text), necout::Unreadable) << c.to;
        EXPECT_TRUE(errText.contains(QLatin1String(c.message))) << errText.toStdString();
        EXPECT_TRUE(errText.contains(QStringLiteral(" in line "))) << errText.toStdString();
        // Holds for the damaged pattern row as well, which comes after sound current rows: results
        // are handed over once the whole listing has been read, not table by table.
        EXPECT_FALSE(calcResults().SegmentCurrents.isAllocated());
    }
}

// ---- Change level, split sources, NEC-4 charges ----

TEST_F(NecOutput, SmallChangeReadsOnlyTheFields) {
    changeState().DescChangeLevel = 2;
    calcResults().SegmentCurrents.ReDim(1, 1);
    calcResults().SegmentCurrents(1) = CplxSng{7, 7};
    ASSERT_EQ(read(fixture(QStringLiteral("dipole.out"))), necout::Read);
    EXPECT_EQ(calcResults().SegmentCurrents.UBound(1), 1);
    // The listing does hold five currents, but at level 2 the earlier ones stay in force and just
    // the pattern is renewed.
    EXPECT_EQ(calcResults().SegmentCurrents(1), (CplxSng{7, 7}));
    EXPECT_FALSE(calcResults().SourceResults.isAllocated());
    EXPECT_FLOAT_EQ(calcResults().RawFarField(1, 1, 1), 2.17f);
}

TEST_F(NecOutput, SplitSourceHalvesAreJoined) {
    Description& d = curDesc();
    DescArrayTools tools;
    tools.ResizeSources(d, 3, true);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcType(2) = QStringLiteral("W");
    d.SrcType(3) = QStringLiteral("J");
    // The second position of a source names the segment of its other half; a negative number means
    // that half runs the opposite way, so its value is subtracted.
    d.ObjPos(objtype::Source, objfield::AbsSeg, 2, 2) = -4;  // second half reversed
    d.ObjPos(objtype::Source, objfield::AbsSeg, 2, 3) = 5;
    calcResults().CalcSettings.PatternRequest = 0;
    QByteArray text = fixture(QStringLiteral("dipole.out"));
    // Rows: the three sources, then the second halves of the split sources in source order.
    const QByteArray one =
        "    1     3  1.4142E+00  0.0000E+00  1.4142E-02 -7.0711E-03  8.0000E+01  4.0000E+01  "
        "1.0000E-02 -5.0000E-03  1.0000E-02\n";
    // Three sources and two second halves make five rows: row 4 belongs to source 2 and row 5 to
    // source 3. V and W take the current columns, J the voltage columns.
    const QByteArray rows =
        "    1     1  0.0000E+00  0.0000E+00  1.0000E+00  2.0000E+00  0 0 0 0 0\n"
        "    1     2  0.0000E+00  0.0000E+00  3.0000E+00  4.0000E+00  0 0 0 0 0\n"
        "    1     3  5.0000E+00  6.0000E+00  0.0000E+00  0.0000E+00  0 0 0 0 0\n"
        "    1     4  0.0000E+00  0.0000E+00  1.0000E+00  1.0000E+00  0 0 0 0 0\n"
        "    1     5  7.0000E+00  8.0000E+00  0.0000E+00  0.0000E+00  0 0 0 0 0\n";
    ASSERT_TRUE(text.contains(one));
    text.replace(one, rows);
    ASSERT_EQ(read(text), necout::Read) << errText.toStdString();
    const VArray<Cplx, 1>& s = calcResults().SourceResults;
    EXPECT_NEAR(s(1).re, 1.0 / kR2, 1e-12);
    EXPECT_NEAR(s(1).im, 2.0 / kR2, 1e-12);
    // W: mean of its two half currents, the second reversed.
    EXPECT_NEAR(s(2).re, (3.0 - 1.0) / kR2 * 0.5, 1e-12);
    // (4 - 1) / 2 = 1.5 peak, or about 1.061 effective.
    EXPECT_NEAR(s(2).im, (4.0 - 1.0) / kR2 * 0.5, 1e-12);
    // J: sum of its two half voltages.
    EXPECT_NEAR(s(3).re, (5.0 + 7.0) / kR2, 1e-12);
    // The halves of J are added without averaging: 6 + 8 = 14 peak, or about 9.9 effective.
    EXPECT_NEAR(s(3).im, (6.0 + 8.0) / kR2, 1e-12);

    // A table with fewer rows than the sources need is refused, not read past.
    text.replace("    1     5  7.0000E+00  8.0000E+00  0.0000E+00  0.0000E+00  0 0 0 0 0\n", "");
    EXPECT_EQ(read(text), necout::Unreadable);
    EXPECT_TRUE(errText.contains(QStringLiteral("ANTENNA INPUT PARAMETERS")))
        << errText.toStdString();
}

TEST_F(NecOutput, ParallelLoadTakesItsNetworkPointVoltage) {
    Description& d = curDesc();
    DescArrayTools tools;
    tools.ResizeLoads(d, 1, true);
    d.LoadConn(1) = QStringLiteral("P");
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1;
    // The row of the network table is found by this segment number; the added table has one for
    // segment 4.
    d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1) = 4;
    calcResults().CalcSettings.PatternRequest = 0;
    QByteArray text = fixture(QStringLiteral("dipole.out"));
    const QByteArray heading = "                        --------- ANTENNA INPUT PARAMETERS";
    ASSERT_TRUE(text.contains(heading));
    // The table goes ahead of the input parameters, and the heading is put back behind it so that
    // the source can still be read.
    text.replace(heading,
                 "          --------- STRUCTURE EXCITATION DATA AT NETWORK CONNECTION POINTS ----\n"
                 "  TAG   SEG       VOLTAGE (VOLTS)          CURRENT (AMPS)\n"
                 "  No:   No:     REAL      IMAGINARY     REAL      IMAGINARY\n"
                 "    1     4  3.0000E+00  4.0000E+00  1.0000E-02 -2.0000E-02  0 0 0 0 0\n"
                 "\n" +
                     heading);
    ASSERT_EQ(read(text), necout::Read) << errText.toStdString();
    const Polar v = calcResults().LoadResults(1);
    // 3 + j4 V peak has the magnitude 5, about 3.536 V effective, at an angle of 53.13 degrees.
    EXPECT_NEAR(v.mag, 5.0 / kR2, 1e-9);
    EXPECT_NEAR(v.ang, std::atan2(4.0, 3.0) * 180.0 / 3.14159265358979, 1e-6);
    // Without the table the listing is incomplete.
    text.replace("STRUCTURE EXCITATION DATA AT NETWORK", "STRUCTURE EXCITATION DATA");
    // With the heading shortened the reader does not recognise the table and searches on to the
    // end, so the result is EndOfFile, not Unreadable.
    EXPECT_EQ(read(text), necout::EndOfFile);
}

TEST_F(NecOutput, NEC4ChargesAtSegmentEnds) {
    calcResults().CalcSettings.PatternRequest = 0;
    QByteArray text = fixture(QStringLiteral("dipole.out"));
    const QByteArray row2 =
        "     2    1    0.0000    0.0000   -0.1000   0.10000  1.0000E-11  1.0000E-11  1.4142E-11   "
        "45.000\n";
    ASSERT_TRUE(text.contains(row2));
    // Rows marked 2E give the charge at the ends of segment 2, one before and one after the row
    // for its centre. The 0 0 fills the real and imaginary columns, so a charge taken from those
    // instead of the magnitude and phase would come out as zero.
    text.replace(row2,
                 "    2E    1    0.0000    0.0000   -0.1500   0.00000  0 0  1.0000E-11   10.000\n" +
                     row2 +
                     "    2E    1    0.0000    0.0000   -0.0500   0.00000  0 0  3.0000E-11   "
                     "30.000\n");
    ASSERT_EQ(read(text), necout::Read) << errText.toStdString();
    const VArray<Polar, 2>& q = calcResults().ChargeDensities;
    EXPECT_NEAR(q(2, 1).mag, 1.4142e-11 / kR2s, 1e-18);
    // The second index is 1 for the centre, 2 for the end printed before it and 3 for the end
    // printed after it.
    EXPECT_NEAR(q(2, 2).mag, 1e-11 / kR2s, 1e-18);
    EXPECT_DOUBLE_EQ(q(2, 2).ang, 10.0);
    EXPECT_NEAR(q(2, 3).mag, 3e-11 / kR2s, 1e-18);
    EXPECT_DOUBLE_EQ(q(2, 3).ang, 30.0);
}

}  // namespace
