#include "numlib/trigint/trigint.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>
#include <numbers>

#include <dlfcn.h>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The library as outside callers use it: loaded by file name, functions bound by name.
class TrigInt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString path = testsupport::buildDir() + QStringLiteral("/trigint.so");
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        combined = reinterpret_cast<decltype(&FORfdbltrigint)>(dlsym(handle, "FORfdbltrigint"));
        ciFn = reinterpret_cast<decltype(&FORfdblCi)>(dlsym(handle, "FORfdblCi"));
        siFn = reinterpret_cast<decltype(&FORfdblSi)>(dlsym(handle, "FORfdblSi"));
        cinFn = reinterpret_cast<decltype(&FORfdblCin)>(dlsym(handle, "FORfdblCin"));
        ASSERT_TRUE(combined && ciFn && siFn && cinFn);
    }
    static void TearDownTestSuite() {
        if (handle) {
            dlclose(handle);
        }
        handle = nullptr;
    }

    static double Ci(double x) { return ciFn(&x); }
    static double Si(double x) { return siFn(&x); }
    static double Cin(double x) { return cinFn(&x); }
    static double trigint(double x, int32_t kind) { return combined(&x, &kind); }

    static inline void* handle = nullptr;
    static inline decltype(&FORfdbltrigint) combined = nullptr;
    static inline decltype(&FORfdblCi) ciFn = nullptr;
    static inline decltype(&FORfdblSi) siFn = nullptr;
    static inline decltype(&FORfdblCin) cinFn = nullptr;
};

// Distance in units of the last place of the reference value.
double ulps(double value, double reference) {
    const double r = std::fabs(reference);
    return std::fabs(value - reference) / (std::nextafter(r, kInf) - r);
}

TEST_F(TrigInt, SixteenDigitValuesAtOne) {
    EXPECT_LE(ulps(Ci(1.0), 0.3374039229009681), 1.0);
    EXPECT_LE(ulps(Si(1.0), 0.9460830703671830), 1.0);
    EXPECT_LE(ulps(Cin(1.0), 0.2398117420005647), 1.0);
}

// Reference values to 17 digits, computed in 40-digit arithmetic. The large arguments are where
// GSL's own cosine integral breaks down. Near a zero of Ci (3.38...) the value is small against
// its terms and a few more units in the last place are lost.
TEST_F(TrigInt, FullPrecisionAcrossTheRange) {
    struct Row {
        double x, ci, si, cin, ciUlps;
    };
    const Row rows[] = {
        {0.001, -6.3305398640805938, 0.00099999994444444611, 2.4999998958333356e-7, 2},
        {0.5, -0.1777840788066129, 0.49310741804306669, 0.061852563148200453, 2},
        {2.5, 0.2858711963653835, 1.7785201734438266, 1.2076352004103044, 4},
        {3.0, 0.11962978600800033, 1.8486525279994683, 1.5561981675616422, 8},
        {10.0, -0.045456433004455373, 1.658347594218874, 2.9252571909000339, 2},
        {100.0, -0.0051488251426104921, 1.5622254668890563, 5.1875346760322347, 2},
        {1e4, -3.0551916724485213e-5, 1.5708915453859619, 9.7875865887944401, 2},
        {1e10, -4.8750602517482265e-11, 1.5707963267075847, 23.60306659489074, 2},
        {1e20, -6.4525128526578084e-21, 1.5707963267948966, 46.628917524782447, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_LE(ulps(Ci(r.x), r.ci), r.ciUlps);
        EXPECT_LE(ulps(Si(r.x), r.si), 2.0);
        EXPECT_LE(ulps(Cin(r.x), r.cin), 2.0);
    }
}

TEST_F(TrigInt, SymmetryAndZero) {
    EXPECT_EQ(Si(0.0), 0.0);
    EXPECT_EQ(Cin(0.0), 0.0);
    for (double x : {1e-300, 0.3, 1.0, 2.0, 4.0, 4.5, 70.0, 1e6, 1e200}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Si(-x), -Si(x));
        EXPECT_EQ(Cin(-x), Cin(x));
    }
}

TEST_F(TrigInt, CinVanishesBelowTheNormalRangeOfItsSquare) {
    EXPECT_EQ(Cin(1e-160), 0.0);
    EXPECT_EQ(Cin(-1e-160), 0.0);
    EXPECT_EQ(Cin(0x1p-511), 0.0);
    EXPECT_GT(Cin(1e-150), 0.0);
    EXPECT_DOUBLE_EQ(Cin(1e-150), 0.25e-300);
}

TEST_F(TrigInt, LimitsForLargeArguments) {
    constexpr double halfPi = std::numbers::pi / 2;
    EXPECT_DOUBLE_EQ(Si(1e300), halfPi);
    EXPECT_DOUBLE_EQ(Si(-1e300), -halfPi);
    EXPECT_DOUBLE_EQ(Si(kInf), halfPi);
    EXPECT_LT(std::fabs(Ci(1e300)), 1e-299);
    EXPECT_EQ(Ci(kInf), 0.0);
    EXPECT_EQ(Cin(kInf), kInf);
}

// Outside its domain Ci gives NaN; the test process surviving these calls is the point (GSL's
// default error handler would abort it).
TEST_F(TrigInt, OutsideTheDomainReturnsNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : {0.0, -0.0, -1e-300, -1.0, -1e300, -kInf, nan}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(std::isnan(Ci(x)));
        EXPECT_TRUE(std::isnan(trigint(x, 1)));
    }
    EXPECT_TRUE(std::isnan(Si(nan)));
    EXPECT_TRUE(std::isnan(Cin(nan)));
    // Arguments at the ends of the double range stay finite and quiet.
    for (double x : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(std::isfinite(Ci(x)));
        EXPECT_TRUE(std::isfinite(Si(x)));
        EXPECT_TRUE(std::isfinite(Cin(x)));
    }
}

TEST_F(TrigInt, CombinedExportGivesExactlyTheSingleFunctions) {
    for (double x : {-2.0, -1e-3, 1e-170, 0.6165, 1.0, 2.0, 3.9, 4.0, 4.1, 63.9, 64.0, 1e12}) {
        SCOPED_TRACE(x);
        if (x > 0) {
            EXPECT_EQ(trigint(x, 1), Ci(x));
        }
        EXPECT_EQ(trigint(x, 2), Si(x));
        EXPECT_EQ(trigint(x, 3), Cin(x));
    }
    EXPECT_EQ(trigint(-2.0, 2), -Si(2.0));
    for (int32_t kind : {0, 4, -1}) {
        EXPECT_TRUE(std::isnan(trigint(1.0, kind)));
    }
}

}  // namespace
