/*
 * Tests the conversion of loads and L networks between three forms: R + jX ("Z"), RLC ("R") and
 * Laplace coefficients ("L"). Most tests fill the tables of one form, convert, and read the tables
 * of another, often converting back to compare. The later ones cover items added from a file and
 * the question about series or parallel; there a scripted port gives the answers and records the
 * dialogs, so it is created before the call that asks.
 */
#include "model/loadvalueforms.h"
#include "common/helperlib.h"
#include "common/scripteddialogport.h"
#include "model/descarraytools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kW10 = 6.28318530717958 * 1e7;  // omega at 10 MHz

Description withLoads(int n) {
    Description d;
    DescArrayTools().ResizeLoads(d, n, false);
    for (int i = 1; i <= n; ++i) {
        d.LoadConn(i) = "S";
        d.LoadRLCType(i) = "S";
    }
    return d;
}

// Converts all loads of d. arr is the arrangement given to loads that go from R + jX to RLC; in
// the opposite direction the stored LoadRLCType decides. f is in MHz: 10 matches the 1e7 in kW10.
void convert(Description& d, const char* from, const char* to, float f, const char* arr = "S") {
    ConvertZType(from, to, d.DescRecord.NLoads, kTwoPi, f, ZTables::loads(d), 0, 0, arr);
}

TEST(LoadValueForms, ZToRLC) {
    struct Case {
        float r, x;
        const char* arrangement;
        float expR, expL, expC;
    };
    // For 50 + j50 in parallel form, |Z|^2 = 5000, so R and X both become 5000 / 50 = 100 and L is
    // 100 / omega; a negative X gives C instead. An impedance of zero gets R = 1e-10, because a
    // parallel circuit with R, L and C all 0 counts as open. With r = 0 and x = 40 the R of 0
    // means there is no resistor branch.
    const Case cases[] = {
        {100, 0, "S", 100, 0, 0},
        {100, 0, "P", 100, 0, 0},
        {0, 0, "P", 1e-10f, 0, 0},
        {50, 50, "P", 100, static_cast<float>(100 / kW10), 0},
        {50, -50, "P", 100, 0, static_cast<float>(1 / (100 * kW10))},
        {30, 40, "S", 30, static_cast<float>(40 / kW10), 0},
        {30, -40, "S", 30, 0, static_cast<float>(1 / (40 * kW10))},
        {0, 40, "P", 0, static_cast<float>(40 / kW10), 0},
    };
    for (const Case& c : cases) {
        Description d = withLoads(1);
        d.LoadZ(1) = {c.r, c.x};
        convert(d, "Z", "R", 10, c.arrangement);
        EXPECT_EQ(d.LoadRLCType(1), c.arrangement);
        EXPECT_FLOAT_EQ(d.LoadRLC(1, 1), c.expR) << c.r << "+j" << c.x << c.arrangement;
        EXPECT_FLOAT_EQ(d.LoadRLC(2, 1), c.expL) << c.r << "+j" << c.x << c.arrangement;
        EXPECT_FLOAT_EQ(d.LoadRLC(3, 1), c.expC) << c.r << "+j" << c.x << c.arrangement;
        // And back: the same impedance at the same frequency.
        convert(d, "R", "Z", 10);
        if (!(c.r == 0 && c.x == 0)) {
            EXPECT_NEAR(d.LoadZ(1).R, c.r, 1e-3) << c.r << "+j" << c.x << c.arrangement;
            EXPECT_NEAR(d.LoadZ(1).X, c.x, 1e-3) << c.r << "+j" << c.x << c.arrangement;
        }
    }
}

TEST(LoadValueForms, RLCToZ) {
    struct Case {
        const char* type;
        float r, l, c;
        double expR, expX;
    };
    const double w = kW10;
    // With all values 0, S is a short and P is open, stored as 1e20. A trap with only C set is the
    // capacitor alone, and one with only L set is the coil alone: a zero C takes no part.
    const Case cases[] = {
        {"S", 0, 0, 0, 0, 0},
        {"P", 0, 0, 0, 1e20, 0},
        {"T", 0, 0, 1e-10f, 0, -1 / (w * SngToDbl(1e-10f))},
        {"S", 10, 1e-6f, 0, 10, w * 1e-6},
        {"T", 0, 1e-6f, 0, 0, w * 1e-6},
    };
    for (const Case& c : cases) {
        Description d = withLoads(1);
        d.LoadRLCType(1) = c.type;
        d.LoadRLC(1, 1) = c.r;
        d.LoadRLC(2, 1) = c.l;
        d.LoadRLC(3, 1) = c.c;
        convert(d, "R", "Z", 10);
        // The tolerance is relative with a small fixed part, so it suits an expected 1e20 as well
        // as 0.
        EXPECT_NEAR(d.LoadZ(1).R, c.expR, std::fabs(c.expR) * 1e-6 + 1e-6) << c.type;
        EXPECT_NEAR(d.LoadZ(1).X, c.expX, std::fabs(c.expX) * 1e-6 + 1e-6) << c.type;
    }
    // A trap: R + jXL in parallel with -jXC.
    Description d = withLoads(1);
    d.LoadRLCType(1) = "T";
    d.LoadRLC(1, 1) = 5;
    d.LoadRLC(2, 1) = 1e-6f;
    d.LoadRLC(3, 1) = 100e-12f;
    convert(d, "R", "Z", 10);
    // XL is about 62.8 ohms and XC about 159.2 at 10 MHz. The expected value multiplies numerator
    // and denominator by the conjugate 5 - j(XL - XC), which makes den real.
    const double xl = w * SngToDbl(1e-6f);
    const double xc = 1 / (w * SngToDbl(100e-12f));
    const double den = 5 * 5 + (xl - xc) * (xl - xc);
    // (5 + jXL)(-jXC) / (5 + j(XL - XC))
    const double nr = xl * xc;
    const double ni = -5 * xc;
    EXPECT_NEAR(d.LoadZ(1).R, (nr * 5 + ni * (xl - xc)) / den, 1e-3);
    EXPECT_NEAR(d.LoadZ(1).X, (ni * 5 - nr * (xl - xc)) / den, 1e-3);
}

// The fourth table row holds the frequency at which R applies. From 1 to 4 the series R goes from
// 10 to 20, a factor of sqrt(4), and the parallel R falls to 10 / 4 = 2.5. A stored frequency of 0
// leaves R at 10.
TEST(LoadValueForms, ResistanceAtFrequency) {
    Description d = withLoads(3);
    const char* types[] = {"S", "P", "S"};
    const float rf[] = {1, 1, 0};
    for (int i = 1; i <= 3; ++i) {
        d.LoadRLCType(i) = types[i - 1];
        d.LoadRLC(1, i) = 10;
        d.LoadRLC(4, i) = rf[i - 1];
    }
    EXPECT_FLOAT_EQ(LoadRAtFreq(1, 4, d.LoadRLC, d.LoadRLCType), 20);
    EXPECT_FLOAT_EQ(LoadRAtFreq(2, 4, d.LoadRLC, d.LoadRLCType), 2.5f);
    EXPECT_FLOAT_EQ(LoadRAtFreq(3, 4, d.LoadRLC, d.LoadRLCType), 10);
    EXPECT_FLOAT_EQ(LoadRAtFreq(2, 0, d.LoadRLC, d.LoadRLCType), 10);  // no division by zero
}

TEST(LoadValueForms, LaplaceRoundTripAndGuards) {
    Description d = withLoads(2);
    d.LoadZ(1) = {50, -100};
    d.LoadZ(2) = {50, 100};
    convert(d, "Z", "L", 1);
    // X = -100 makes load 1 a resistor and capacitor in series: R + 1/(sC) = (1 + sRC) / (sC).
    // That gives 1 and 50c in the numerator and c as the s term of the denominator.
    const double c = 1 / (100 * kTwoPi * 1e6);
    EXPECT_FLOAT_EQ(d.LoadLaplace(1, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(d.LoadLaplace(1, 1, 1), static_cast<float>(50 * c));
    EXPECT_FLOAT_EQ(d.LoadLaplace(2, 1, 1), static_cast<float>(c));
    // Cleared so that the values read below can only come from the conversion back.
    d.LoadZ(1) = {};
    d.LoadZ(2) = {};
    convert(d, "L", "Z", 1);
    EXPECT_NEAR(d.LoadZ(1).R, 50, 1e-3);
    EXPECT_NEAR(d.LoadZ(1).X, -100, 1e-3);
    EXPECT_NEAR(d.LoadZ(2).R, 50, 1e-3);
    EXPECT_NEAR(d.LoadZ(2).X, 100, 1e-3);

    // A denominator of zero gives 1e10 + j1e10.
    Description z = withLoads(1);
    z.LoadLaplace(1, 0, 1) = 1;
    convert(z, "L", "Z", 1);
    EXPECT_EQ(z.LoadZ(1), (ZVal{1e10f, 1e10f}));

    // Laplace to RLC: the connection gives the arrangement, every value 0.
    Description lr = withLoads(2);
    lr.LoadConn(2) = "P";
    lr.LoadRLC(1, 1) = 7;
    lr.LoadLaplace(1, 0, 1) = 3;
    // The helper passes "S", yet load 2 becomes "P": here the connection counts, not the argument.
    convert(lr, "L", "R", 1);
    EXPECT_EQ(lr.LoadRLCType(1), "S");
    EXPECT_EQ(lr.LoadRLCType(2), "P");
    EXPECT_EQ(lr.LoadRLC(1, 1), 0.0f);
    EXPECT_EQ(lr.LoadLaplace(1, 0, 1), 3.0f);

    // At a frequency of zero nothing that depends on it is converted.
    Description zero = withLoads(1);
    zero.LoadZ(1) = {50, 50};
    convert(zero, "Z", "R", 0);
    EXPECT_EQ(zero.LoadRLC(1, 1), 0.0f);
    EXPECT_EQ(zero.LoadRLC(2, 1), 0.0f);
    EXPECT_TRUE(std::isfinite(zero.LoadRLC(2, 1)));

    // Equal letters, unknown letters and empty ranges change nothing.
    Description same = withLoads(1);
    same.LoadZ(1) = {1, 2};
    convert(same, "Z", "Z", 1);
    convert(same, "Z", "Q", 1);
    ConvertZType("Z", "R", 0, kTwoPi, 1, ZTables::loads(same), 0, 0, "S");
    EXPECT_EQ(same.LoadRLC(1, 1), 0.0f);
}

TEST(LoadValueForms, RLCToLaplaceTable) {
    struct Case {
        const char* type;
        float r, l, c;
        double num[3], den[3];
    };
    // Column k is the coefficient of s^k. The series row 2, 3, 4 is 2 + 3s + 1/(4s) = (1 + 8s +
    // 12s^2) / (4s); the trap 2, 3, 4 is (2 + 3s) / (1 + 8s + 12s^2). A zero in a parallel circuit
    // drops its branch, and with all three gone the open circuit is 1e10 over 1.
    const Case cases[] = {
        {"S", 2, 3, 4, {1, 8, 12}, {0, 4, 0}},   {"S", 2, 3, 0, {2, 3, 0}, {1, 0, 0}},
        {"P", 0, 3, 4, {0, 3, 0}, {1, 0, 12}},   {"P", 0, 0, 4, {1, 0, 0}, {0, 4, 0}},
        {"P", 0, 0, 0, {1e10, 0, 0}, {1, 0, 0}}, {"P", 2, 0, 4, {2, 0, 0}, {1, 8, 0}},
        {"P", 2, 3, 4, {0, 6, 0}, {2, 3, 24}},   {"T", 2, 3, 0, {2, 3, 0}, {1, 0, 0}},
        {"T", 0, 0, 4, {1, 0, 0}, {0, 4, 0}},    {"T", 2, 3, 4, {2, 3, 0}, {1, 8, 12}},
    };
    for (const Case& c : cases) {
        Description d = withLoads(1);
        d.LoadRLCType(1) = c.type;
        d.LoadRLC(1, 1) = c.r;
        d.LoadRLC(2, 1) = c.l;
        d.LoadRLC(3, 1) = c.c;
        d.LoadLaplace(1, 5, 1) = 9;  // stale coefficients are cleared
        convert(d, "R", "L", 7);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(d.LoadLaplace(1, k, 1), static_cast<float>(c.num[k])) << c.type << k;
            EXPECT_FLOAT_EQ(d.LoadLaplace(2, k, 1), static_cast<float>(c.den[k])) << c.type << k;
        }
        EXPECT_EQ(d.LoadLaplace(1, 5, 1), 0.0f);
    }
}

TEST(LoadValueForms, AddedFiles) {
    ScriptedDialogPort port;
    // An empty description adopts the file's form without a word.
    Description empty = withLoads(2);
    QString current = "R";
    ConvertAddedZType(0, 2, 2, "Z", ZTables::loads(empty), kTwoPi, 10, current);
    EXPECT_EQ(current, "Z");
    EXPECT_TRUE(port.asked().isEmpty());

    // R + jX loads added to RLC loads: asked series or parallel, no Cancel; only added loads.
    Description d = withLoads(3);
    d.LoadZ(1) = {11, 0};
    d.LoadZ(2) = {50, 50};
    d.LoadZ(3) = {50, -50};
    current = "R";
    port.answerChoice(2);
    // The counts are old, added and total, 1 + 2 = 3, so loads 2 and 3 are converted and load 1 is
    // left. Answer 2 is Parallel, which turns 50 + j50 into R = 100. Added loads take the form
    // already in use, so current stays "R".
    ConvertAddedZType(1, 2, 3, "Z", ZTables::loads(d), kTwoPi, 10, current);
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].kind, ScriptedDialogPort::Kind::Choice);
    EXPECT_TRUE(port.asked()[0].choice.hideCancel);
    EXPECT_EQ(port.asked()[0].title, "Load Conversion");
    EXPECT_TRUE(port.asked()[0].prompt.startsWith("Added file contains R + j X type loads"));
    EXPECT_EQ(current, "R");
    EXPECT_EQ(d.LoadRLC(1, 1), 0.0f);  // the old load is untouched
    EXPECT_EQ(d.LoadRLCType(2), "P");
    EXPECT_FLOAT_EQ(d.LoadRLC(1, 2), 100);
    port.clear();

    // RLC L networks added to R + jX: the warning, with the second sentence only when an R
    // frequency is set; both branches converted.
    Description n;
    DescArrayTools().ResizeLNets(n, 2, false);
    for (int b = 1; b <= 2; ++b) {
        n.LNetRLCType(b, 2) = "S";
        n.LNetRLC(b, 1, 2) = 10.0f * b;
    }
    current = "Z";
    ConvertAddedZType(1, 1, 2, "R", ZTables::lnets(n), kTwoPi, 10, current);
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_EQ(port.asked()[0].title, "L Network Conversion");
    EXPECT_EQ(port.messages()[0],
              "Added file contains RLC type L networks which will be converted to R + j X type. ");
    EXPECT_EQ(n.LNetZ(1, 2), (ZVal{10, 0}));
    EXPECT_EQ(n.LNetZ(2, 2), (ZVal{20, 0}));
    port.clear();
    // Row 4 is set for one branch only, and that is enough for the second sentence.
    n.LNetRLC(2, 4, 2) = 1;
    ConvertAddedZType(1, 1, 2, "R", ZTables::lnets(n), kTwoPi, 10, current);
    EXPECT_EQ(port.messages()[0],
              "Added file contains RLC type L networks which will be converted to R + j X type. "
              "Impedance of converted L networks will not vary with frequency.");
}

TEST(LoadValueForms, AskSeriesOrParallel) {
    ScriptedDialogPort port;
    port.cancelChoice();
    EXPECT_EQ(AskSeriesOrParallel(true, false), "");
    EXPECT_FALSE(port.asked()[0].choice.hideCancel);
    EXPECT_EQ(port.asked()[0].prompt,
              "Loads will be converted to series or parallel RL or RC circuits. Convert to: ");
    EXPECT_EQ(port.asked()[0].choice.captions, (QStringList{"&Series", "&Parallel"}));
    EXPECT_EQ(AskSeriesOrParallel(false, false), "S");  // no Cancel: OK with option 1
    // Z to R, which needs the series or parallel choice, gives -1, and L to R a positive number;
    // equal letters or an unknown source letter give 0.
    EXPECT_EQ(ZTypeConvMsg("Z", "R"), -1);
    EXPECT_EQ(ZTypeConvMsg("L", "R"), 326);
    EXPECT_EQ(ZTypeConvMsg("R", "R"), 0);
    EXPECT_EQ(ZTypeConvMsg("X", "R"), 0);
}

}  // namespace
