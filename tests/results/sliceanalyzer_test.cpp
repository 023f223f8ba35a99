#include "results/sliceanalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kDeg = 3.14159265358979 / 180.0;

// A one-component trace of angles start, start + step, ... stop, values gain(angle) in dB.
VArray<float, 2> makeTrace(float start, float stop, float step,
                           const std::function<double(double)>& gain) {
    const int n = static_cast<int>(std::lround((stop - start) / step)) + 1;
    VArray<float, 2> t;
    t.ReDim(0, n, 0, 1);
    t(0, 0) = static_cast<float>(n);
    float mx = -100.99f;
    for (int j = 1; j <= n; ++j) {
        const float a = start + static_cast<float>(j - 1) * step;
        t(j, 0) = std::fmod(a, 360.0f) == 0 && a > 0 ? 360.0f : std::fmod(a, 360.0f);
        t(j, 1) = static_cast<float>(std::max(gain(a), -99.99));
        mx = std::max(mx, t(j, 1));
    }
    t(0, 1) = mx;
    return t;
}

double db(double power) {
    return 10.0 * std::log10(std::max(power, 1e-12));
}

struct Figures {
    float maxGain = 0, maxAngle = 0, frontBack = 0, frontSide = 0, beamwidth = 0, upper = 0,
          lower = 0, lobeGain = 0, lobeAngle = 0;
};

Figures analyze(const VArray<float, 2>& t, float start, float stop, float step,
                float frontSideIn = 0) {
    Figures f;
    f.frontSide = frontSideIn;
    SliceAnalyzer a;
    a.Analyze(start, stop, step, 1, t, false, f.maxGain, f.maxAngle, f.frontBack, f.frontSide,
              f.beamwidth, f.upper, f.lower, f.lobeGain, f.lobeAngle);
    return f;
}

// Field (1 + cos)/2 of a cardioid: one lobe, a deep null behind it.
TEST(SliceAnalyzer, CardioidHasOneLobeAndAFullFrontToBack) {
    const auto t = makeTrace(0, 360, 1, [](double a) {
        const double e = (1 + std::cos(a * kDeg)) / 2;
        return db(e * e);
    });
    const Figures f = analyze(t, 0, 360, 1);
    EXPECT_FLOAT_EQ(f.maxGain, 0.0f);
    EXPECT_FLOAT_EQ(f.maxAngle, 0.0f);
    EXPECT_FLOAT_EQ(f.frontBack, 99.99f);  // a ratio never exceeds 99.99 dB
    // -3 dB where (1 + cos a)/2 = 10^(-3/20): a = 65.42 degrees either side of the front.
    const double half = std::acos(2 * std::pow(10.0, -0.15) - 1) / kDeg;
    EXPECT_NEAR(f.upper, half, 0.15);
    EXPECT_NEAR(f.lower, 360 - half, 0.15);
    EXPECT_NEAR(f.beamwidth, 2 * half, 0.25);
    EXPECT_FLOAT_EQ(f.lobeGain, -250.0f);
    EXPECT_FLOAT_EQ(f.lobeAngle, -250.0f);
}

// A half-wave-like figure eight (cos^2 power, peak 2.15 dBi): front and back are equal, so the
// front/side ratio is computed and the back lobe is the sidelobe.
TEST(SliceAnalyzer, FigureEightGivesFrontSideAndTheBackLobe) {
    const auto t = makeTrace(0, 360, 1, [](double a) {
        const double c = std::cos(a * kDeg);
        return 2.15 + db(c * c);
    });
    const Figures f = analyze(t, 0, 360, 1, 7.0f);
    EXPECT_FLOAT_EQ(f.maxGain, 2.15f);
    EXPECT_FLOAT_EQ(f.maxAngle, 0.0f);  // the first of two equal lobes
    EXPECT_FLOAT_EQ(f.frontBack, 0.0f);
    EXPECT_FLOAT_EQ(f.frontSide, 99.99f);                         // the nulls at 90 and 270
    const double half = std::acos(std::pow(10.0, -0.15)) / kDeg;  // 45 degrees
    EXPECT_NEAR(f.upper, half, 0.15);
    EXPECT_NEAR(f.lower, 360 - half, 0.15);
    EXPECT_NEAR(f.beamwidth, 2 * half, 0.25);
    EXPECT_FLOAT_EQ(f.lobeGain, 2.15f);
    EXPECT_FLOAT_EQ(f.lobeAngle, 180.0f);
}

// Main lobe 10 dB at 90 degrees, sidelobes of -5 dB at 200 and -8 dB at 300 degrees.
double threeLobes(double a) {
    auto lobe = [a](double centre, double width) {
        double d = std::fabs(a - centre);
        d = std::min(d, 360 - d);
        return std::exp(-(d / width) * (d / width));
    };
    return db(10 * lobe(90, 20) + std::pow(10, -0.5) * lobe(200, 10) +
              std::pow(10, -0.8) * lobe(300, 10) + 1e-4);
}

TEST(SliceAnalyzer, KnownSidelobesAndBeamwidth) {
    const auto t = makeTrace(0, 360, 1, threeLobes);
    const Figures f = analyze(t, 0, 360, 1, 7.0f);
    EXPECT_NEAR(f.maxGain, 10.0f, 0.01);
    EXPECT_FLOAT_EQ(f.maxAngle, 90.0f);
    EXPECT_NEAR(f.frontBack, 10.0 - threeLobes(270), 0.02);
    EXPECT_FLOAT_EQ(f.frontSide, 7.0f);  // kept as passed in: the front/back ratio is clear
    const double half = 20 * std::sqrt(std::log(2.0));  // 16.65 degrees
    EXPECT_NEAR(f.lower, 90 - half, 0.15);
    EXPECT_NEAR(f.upper, 90 + half, 0.15);
    EXPECT_NEAR(f.beamwidth, 2 * half, 0.25);
    EXPECT_NEAR(f.lobeGain, threeLobes(200), 0.01);  // the stronger of the two
    EXPECT_FLOAT_EQ(f.lobeAngle, 200.0f);
}

TEST(SliceAnalyzer, QuickAnalysisLeavesTheOtherFiguresAlone) {
    const auto t = makeTrace(0, 360, 1, threeLobes);
    float g = 0, a = 0, fb = 1, fs = 2, bw = 3, up = 4, lo = 5, sg = 6, sa = 7;
    SliceAnalyzer().Analyze(0, 360, 1, 1, t, true, g, a, fb, fs, bw, up, lo, sg, sa);
    EXPECT_NEAR(g, 10.0f, 0.01);
    EXPECT_FLOAT_EQ(a, 90.0f);
    EXPECT_EQ(std::vector<float>({fb, fs, bw, up, lo, sg, sa}),
              std::vector<float>({1, 2, 3, 4, 5, 6, 7}));
}

// A partial trace 0..180 degrees: no back direction in range, so front/side is computed; the
// beamwidth needs both sides.
TEST(SliceAnalyzer, PartialTraceHasNoBackDirection) {
    const auto t = makeTrace(0, 180, 1, [](double a) {
        const double d = (a - 10) / 30;
        return db(std::exp(-d * d)) + 5;
    });
    const Figures f = analyze(t, 0, 180, 1);
    EXPECT_FLOAT_EQ(f.maxAngle, 10.0f);
    EXPECT_FLOAT_EQ(f.frontBack, -100.0f);
    EXPECT_NEAR(f.frontSide, 5 - (db(std::exp(-9.0)) + 5), 0.02);  // the side at 100 degrees
    EXPECT_FLOAT_EQ(f.lower, -100.0f);  // the lobe reaches 0 degrees above -3 dB
    EXPECT_NEAR(f.upper, 10 + 30 * std::sqrt(0.3 * std::log(10.0)), 0.15);
    EXPECT_FLOAT_EQ(f.beamwidth, -100.0f);
}

// Gains that round to the same 0.01 dB at neighbouring angles: the maximum is the point whose own
// gain is the larger (a takeoff angle of 21, not 20), on a partial trace and on a full circle;
// a top that is equal through and through keeps its centre.
TEST(SliceAnalyzer, RoundedTieGoesToTheLargerGain) {
    struct Case {
        const char* what;
        float stop;
        double first, second;  // the gains at 20 and 21 degrees
        float angle;
    };
    const Case cases[] = {
        {"partial, larger second", 90, 5.0041, 5.0049, 21},
        {"partial, larger first", 90, 5.0049, 5.0041, 20},
        {"full circle, larger second", 360, 5.0041, 5.0049, 21},
        {"partial, equal", 90, 5.0041, 5.0041, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = makeTrace(0, c.stop, 1, [&c](double a) {
            return a == 20 ? c.first : a == 21 ? c.second : 5.0 - std::fabs(a - 20.5) * 0.1;
        });
        const Figures f = analyze(t, 0, c.stop, 1);
        EXPECT_NEAR(f.maxGain, 5.0f, 1e-5);
        EXPECT_FLOAT_EQ(f.maxAngle, c.angle);
    }
}

TEST(SliceAnalyzer, FlatTraceHasNoBeamwidth) {
    const auto t = makeTrace(0, 360, 5, [](double) { return 1.5; });
    const Figures f = analyze(t, 0, 360, 5);
    EXPECT_FLOAT_EQ(f.maxGain, 1.5f);
    EXPECT_FLOAT_EQ(f.beamwidth, -100.0f);
    EXPECT_FLOAT_EQ(f.upper, -100.0f);
    EXPECT_FLOAT_EQ(f.lower, -100.0f);
    EXPECT_FLOAT_EQ(f.lobeGain, -250.0f);
}

// Flat tops report their middle point, also across the 0/360 seam of a full circle.
TEST(SliceAnalyzer, FlatTopsReportTheirMiddle) {
    struct Case {
        const char* name;
        double lo, hi;  // the angles of the flat top
        float expected;
    };
    const Case cases[] = {
        {"three points", 40, 50, 45},
        {"across the seam", -10, 10, 0},
        {"across the seam, off centre", -20, 10, 355},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = makeTrace(0, 360, 5, [&](double a) {
            const double s = a > 180 ? a - 360 : a;
            if (s >= c.lo - 0.01 && s <= c.hi + 0.01) {
                return 6.0;
            }
            return 6.0 - 0.2 * std::min(std::fabs(s - c.lo), std::fabs(s - c.hi));
        });
        const Figures f = analyze(t, 0, 360, 5);
        EXPECT_FLOAT_EQ(f.maxGain, 6.0f);
        EXPECT_FLOAT_EQ(f.maxAngle, c.expected);
    }
}

TEST(SliceAnalyzer, RoundingAndWrapping) {
    EXPECT_FLOAT_EQ(SliceRoundTo(65.43f, 0.1f), 65.4f);
    EXPECT_FLOAT_EQ(SliceRoundTo(-100.0f, 0.1f), -100.0f);
    EXPECT_FLOAT_EQ(SliceWrapAngle(-10.0f, true), 350.0f);
    EXPECT_FLOAT_EQ(SliceWrapAngle(360.0f, true), 0.0f);
    EXPECT_FLOAT_EQ(SliceWrapAngle(360.0f, false), 360.0f);
}

// A main lobe around 0 degrees: the -3 dB angles lie either side of the seam (350 and 10), and
// the beamwidth is 20, not -340.
TEST(SliceAnalyzer, BeamwidthAcrossTheSeam) {
    const auto t = makeTrace(0, 360, 1, [](double a) {
        const double d = a > 180 ? 360 - a : a;
        return -0.3 * d;  // -3 dB at 10 degrees either side
    });
    const Figures f = analyze(t, 0, 360, 1);
    EXPECT_FLOAT_EQ(f.lower, 350.0f);
    EXPECT_FLOAT_EQ(f.upper, 10.0f);
    EXPECT_FLOAT_EQ(f.beamwidth, 20.0f);
}

}  // namespace

namespace {

// A cut whose last step closes the circle (0 to 359 by 1, as a NEC deck asks for the whole
// azimuth) is the whole circle: every figure is that of the same cut given 0 to 360, and the
// sidelobe search does not take the seam for a peak.
TEST(SliceAnalyzer, ACutWhoseStepClosesTheCircleIsTheWholeCircle) {
    const auto gain = [](double a) {
        const double d = a > 180 ? 360 - a : a;
        return 7.87 - 3.0 * d / 32.0 + (d > 150 ? 2.0 : 0.0);
    };
    for (const float step : {1.0f, 5.0f}) {
        SCOPED_TRACE(step);
        const Figures whole = analyze(makeTrace(0, 360, step, gain), 0, 360, step);
        const Figures open = analyze(makeTrace(0, 360 - step, step, gain), 0, 360 - step, step);
        EXPECT_FLOAT_EQ(open.maxGain, whole.maxGain);
        EXPECT_FLOAT_EQ(open.frontBack, whole.frontBack);
        EXPECT_FLOAT_EQ(open.lower, whole.lower);
        EXPECT_FLOAT_EQ(open.upper, whole.upper);
        EXPECT_FLOAT_EQ(open.beamwidth, whole.beamwidth);
        EXPECT_FLOAT_EQ(open.lobeGain, whole.lobeGain);
        EXPECT_FLOAT_EQ(open.lobeAngle, whole.lobeAngle);
    }
    const Figures f = analyze(makeTrace(0, 359, 1, gain), 0, 359, 1);
    EXPECT_FLOAT_EQ(f.upper, 32.0f);
    EXPECT_FLOAT_EQ(f.lower, 328.0f);
    EXPECT_FLOAT_EQ(f.beamwidth, 64.0f);
    // A cut one step short of that is no circle.
    EXPECT_FLOAT_EQ(analyze(makeTrace(0, 358, 1, gain), 0, 358, 1).beamwidth, -100.0f);
}

}  // namespace
