/*
 * Checks the admittance (Y) parameters of two-port networks, from transmission lines,
 * transformers, tabulated networks and L-networks, and the admittance of a parallel load. Expected
 * values come from closed forms computed here in double precision, or from numbers small enough to
 * work out by hand. Several tests also put a load across port 2 and compare the impedance seen at
 * port 1, which ties Y11, Y12 and Y22 together. Most line tests go through one helper that builds
 * a one-line table, while the error tests call the line calculation directly to see that a failed
 * call leaves its outputs alone.
 */
#include "nec/twoport.h"
#include "common/vberror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using cd = std::complex<double>;

cd c(Cplx z) {
    return {z.re, z.im};
}

void expectNear(Cplx got, cd want, double relTol, const char* what) {
    const double tol = relTol * std::max(1.0, std::abs(want));
    EXPECT_NEAR(got.re, want.real(), tol) << what;
    EXPECT_NEAR(got.im, want.imag(), tol) << what;
}

// Impedance seen at port 1 with zLoad across port 2.
cd inputImpedance(Cplx y11, Cplx y12, Cplx y22, cd zLoad) {
    // Y12 stands in for Y21 too, so this holds only for reciprocal networks. A zLoad of 0 would
    // divide by zero.
    return 1.0 / (c(y11) - c(y12) * c(y12) / (c(y22) + 1.0 / zLoad));
}

// A negative z0 marks a crossed line, and a lossFreq of 0 means the loss is not scaled with
// frequency.
struct Line {
    float z0;
    float length;  // metres, or minus electrical degrees
    float vf;
    float loss = 0;      // dB per metre
    float lossFreq = 0;  // MHz
};

struct LineY {
    Cplx y11, y12, y22;
};

// The wavelength matters only for lengths given in degrees, so tests in metres leave it at 1.
LineY lineParams(const Line& l, float freqMHz, int32_t shortedEnd = 0, float wavelength = 1) {
    VArray<float, 2> tl;
    tl.ReDim(1, 5, 0, 1);
    tl(1, 1) = l.z0;
    tl(2, 1) = l.length;
    tl(3, 1) = l.vf;
    tl(4, 1) = l.loss;
    tl(5, 1) = l.lossFreq;
    const VArray<float, 3> ends;
    const VArray<int32_t, 2> segRange;
    const VArray<int32_t, 1> segs;
    const VArray<float, 4> placements;
    LineY y;
    CalcTLYParams(1, tl, freqMHz, 0, wavelength, ends, segRange, segs, placements, y.y11, y.y12,
                  y.y22, 1e-10f, shortedEnd);
    return y;
}

// Phase constant in radians per metre: 100 MHz at velocity factor 1 gives about 2.096.
double beta(double freqMHz, double vf) {
    return 2 * M_PI * freqMHz * 1e6 / 299792458.0 / vf;
}

TEST(TwoPort, LosslessLineClosedForm) {
    // Y11 = Y22 = -j cot(bl) / Z0, Y12 = j / (Z0 sin(bl)).
    for (float length : {0.05f, 0.3f, 0.7f, 1.9f, 2.6f}) {
        const Line line{75, length, 0.66f};
        const LineY y = lineParams(line, 100);
        // The five lengths give about 0.16, 0.95, 2.22, 6.03 and 8.26 radians, so both the
        // cotangent and the sine are met with either sign.
        const double bl = beta(100, 0.66) * SngToDbl(length);
        SCOPED_TRACE(length);
        expectNear(y.y11, cd(0, -1 / std::tan(bl) / 75), 1e-9, "Y11");
        expectNear(y.y12, cd(0, 1 / (75 * std::sin(bl))), 1e-9, "Y12");
        expectNear(y.y22, c(y.y11), 0, "Y22");
        // Without loss the real parts must be exactly zero, not merely small.
        EXPECT_EQ(y.y11.re, 0.0);
        EXPECT_EQ(y.y12.re, 0.0);
    }
}

TEST(TwoPort, QuarterWaveLine) {
    // 75 MHz: a quarter wave is 0.9993082 m.
    const LineY y = lineParams({50, 0.9993082f, 1}, 75);
    expectNear(y.y12, cd(0, 0.02), 1e-7, "Y12");
    EXPECT_EQ(y.y11.re, 0.0);
    EXPECT_EQ(y.y22.re, 0.0);
    // The length is a rounded float, so the cotangent comes out close to zero but not exactly
    // zero.
    EXPECT_LT(std::fabs(y.y11.im), 1e-8);
    // A quarter-wave line inverts its load: Zin = Z0^2 / ZL.
    const cd zin = inputImpedance(y.y11, y.y12, y.y22, cd(100, 25));
    // 2500 / (100 + j25) is about 23.53 - j5.88 ohms.
    const cd want = 2500.0 / cd(100, 25);
    EXPECT_NEAR(zin.real(), want.real(), 1e-4);
    EXPECT_NEAR(zin.imag(), want.imag(), 1e-4);
    // Reversed (crossed) line: only Y12 changes sign.
    const LineY r = lineParams({-50, 0.9993082f, 1}, 75);
    EXPECT_EQ(r.y12.im, -y.y12.im);
    EXPECT_EQ(r.y11.im, y.y11.im);
}

TEST(TwoPort, LengthInElectricalDegrees) {
    // -90 degrees at a 2 m wavelength and velocity factor 0.8: 0.4 m.
    const LineY deg = lineParams({50, -90, 0.8f}, 100, 0, 2.0f);
    const LineY metres = lineParams({50, 0.4f, 0.8f}, 100);
    expectNear(deg.y12, c(metres.y12), 1e-6, "Y12");
}

TEST(TwoPort, LineTerminatedInItsImpedanceLooksLikeIt) {
    const struct {
        Line line;
        float freq;
    } cases[] = {
        {{50, 3.7f, 0.66f}, 14.2f},
        {{300, 12.5f, 0.95f, 0.02f, 10}, 28},
        {{75, 40, 0.8f, 0.5f, 0}, 7.1f},
    };
    for (const auto& k : cases) {
        const LineY y = lineParams(k.line, k.freq);
        // Characteristic impedance of a line whose loss is all series resistance.
        const double vf = SngToDbl(k.line.vf);
        const double b0 = beta(SngToDbl(k.freq), vf);
        const double ratio =
            k.line.lossFreq > 0 ? std::sqrt(SngToDbl(k.freq) / SngToDbl(k.line.lossFreq)) : 1.0;
        // Decibels become nepers through ln(10)/20. In the second case 0.02 dB/m at 10 MHz grows
        // by sqrt(2.8) to about 0.0335 dB/m at 28 MHz, or 0.00385 Np/m.
        const double alpha = ratio * SngToDbl(k.line.loss) * std::log(10.0) / 20;
        // With only series resistance, gamma squared is (R + jwL) * jwC, whose real part stays at
        // -b0^2 whatever the loss. That fixes the imaginary part of gamma at sqrt(alpha^2 + b0^2).
        const cd gamma(alpha, std::sqrt(alpha * alpha + b0 * b0));
        const cd zc = SngToDbl(k.line.z0) * gamma / cd(0, b0);
        const cd zin = inputImpedance(y.y11, y.y12, y.y22, zc);
        EXPECT_NEAR(zin.real(), zc.real(), 1e-6 * std::abs(zc));
        EXPECT_NEAR(zin.imag(), zc.imag(), 1e-6 * std::abs(zc));
        // And the closed form of the lossy line.
        const cd gl = gamma * SngToDbl(k.line.length);
        expectNear(y.y11, 1.0 / (zc * std::tanh(gl)), 1e-9, "Y11");
        // With alpha at 0, sinh(j*bl) is j*sin(bl), and this becomes the lossless j / (Z0
        // sin(bl)).
        expectNear(y.y12, -1.0 / (zc * std::sinh(gl)), 1e-9, "Y12");
    }
}

TEST(TwoPort, LossScalesWithTheRootOfFrequency) {
    // Stated at 7 MHz, used at 28 MHz: twice the loss.
    const LineY scaled = lineParams({50, 20, 0.66f, 0.1f, 7}, 28);
    const LineY doubled = lineParams({50, 20, 0.66f, 0.2f, 0}, 28);
    expectNear(scaled.y11, c(doubled.y11), 1e-12, "Y11");
    expectNear(scaled.y12, c(doubled.y12), 1e-12, "Y12");
    // Without a loss frequency the stated loss holds at every frequency.
    const LineY same = lineParams({50, 20, 0.66f, 0.1f, 28}, 28);
    const LineY none = lineParams({50, 20, 0.66f, 0.1f, 0}, 28);
    expectNear(same.y12, c(none.y12), 1e-12, "Y12");
}

TEST(TwoPort, ShortedStubEndAndTheClamp) {
    const LineY open = lineParams({50, 0.3f, 1}, 100);
    const LineY end2 = lineParams({50, 0.3f, 1}, 100, 2);
    EXPECT_EQ(end2.y11.im, open.y11.im);
    // The limit is the reciprocal of the 1e-10f passed in, taken as decimal 1e-10. Plain widening
    // of the float would give about 9999999866.49 and fail here.
    EXPECT_DOUBLE_EQ(end2.y22.re, 1e10);
    EXPECT_LE(std::fabs(end2.y22.im), 1e10);
    EXPECT_GT(end2.y22.im, 9.9e9);
    const LineY end1 = lineParams({50, 0.3f, 1}, 100, 1);
    EXPECT_DOUBLE_EQ(end1.y11.re, 1e10);
    EXPECT_EQ(end1.y22.im, open.y22.im);
    // Parts below the limit are raised to it with their sign; exact zeros stay.
    const LineY weak = lineParams({1e12f, 0.5f, 1}, 100);
    EXPECT_DOUBLE_EQ(weak.y12.im, 1e-10);
    // The line is about 1.05 radians long, so the tangent is positive and Y11 is raised to -1e-10.
    // Unclamped, the parts would be near 1e-12.
    EXPECT_DOUBLE_EQ(weak.y11.im, 1e-10 * (std::tan(beta(100, 1) * 0.5) > 0 ? -1 : 1));
    EXPECT_EQ(weak.y12.re, 0.0);
}

TEST(TwoPort, LineErrors) {
    Cplx y11{1, 1};
    Cplx y12{2, 2};
    Cplx y22{3, 3};
    const auto expectError = [&](int number, auto call) {
        try {
            call();
            ADD_FAILURE() << "no error " << number;
        } catch (const VBError& e) {
            EXPECT_EQ(e.number(), number);
        }
        // The outputs must still hold their starting values after the throw.
        EXPECT_EQ(y11, (Cplx{1, 1}));
        EXPECT_EQ(y12, (Cplx{2, 2}));
        EXPECT_EQ(y22, (Cplx{3, 3}));
    };
    // Velocity factor 0 and length 0 of a lossless line divide by zero.
    expectError(vberr::DivisionByZero, [&] {
        TLTwoPort().CalcLineYParams(0, 0, 50, 1, 100, false, y11, y12, y22, 0, {}, {}, 0);
    });
    expectError(vberr::DivisionByZero, [&] {
        TLTwoPort().CalcLineYParams(0, 1, 50, 0, 100, false, y11, y12, y22, 0, {}, {}, 0);
    });
    // A very long, very lossy line overflows.
    expectError(vberr::Overflow, [&] {
        // 10 dB/m over 1000 m is about 1151 nepers, while a double's exponential overflows just
        // above 709.
        TLTwoPort().CalcLineYParams(1000, 0.66, 50, 10, 100, false, y11, y12, y22, 0, {}, {}, 0);
    });
}

TEST(TwoPort, Transformer) {
    const struct {
        float z1, z2;
        double scale;
        double y11, y12, y22;
    } cases[] = {
        {50, 200, 0.001, 10, -5, 2.5},
        {50, -200, 0.001, 10, 5, 2.5},
        {75, 300, 1e-5, 1 / 0.0015, -0.5 / 0.0015, 0.25 / 0.0015},
        {50, 50, 0.001, 10, -10, 10},
    };
    for (const auto& k : cases) {
        Cplx y11, y12, y22;
        // Y11 is 1 / (2 * scale * Z1), here 1 / (2 * 0.001 * 50) = 10. Y12 is -Y11 * sqrt(Z1/|Z2|)
        // = -5 and Y22 is Y11 * Z1/|Z2| = 2.5. A negative Z2 only flips the sign of Y12.
        CalcXfmrYParams(k.z1, k.z2, k.scale, y11, y12, y22);
        SCOPED_TRACE(k.z2);
        expectNear(y11, cd(k.y11), 1e-12, "Y11");
        expectNear(y12, cd(k.y12), 1e-12, "Y12");
        expectNear(y22, cd(k.y22), 1e-12, "Y22");
        // Loaded with Z2 it shows Z1 plus its series resistance.
        const cd zin = inputImpedance(y11, y12, y22, cd(std::fabs(k.z2), 0));
        // Y11 * Y22 equals Y12 squared, so the input impedance reduces to Z1 + 1/Y11, for example
        // 50 + 0.1 ohms.
        EXPECT_NEAR(zin.real(), k.z1 + 2 * k.scale * k.z1, 1e-9);
        EXPECT_NEAR(zin.imag(), 0, 1e-9);
    }
    Cplx y11{7, 7}, y12, y22;
    EXPECT_THROW(CalcXfmrYParams(0, 200, 0.001, y11, y12, y22), VBError);
    EXPECT_THROW(CalcXfmrYParams(50, 0, 0.001, y11, y12, y22), VBError);
    EXPECT_THROW(CalcXfmrYParams(50, 200, 0, y11, y12, y22), VBError);
    EXPECT_EQ(y11, (Cplx{7, 7}));
}

TEST(TwoPort, Network) {
    VArray<float, 2> net;
    net.ReDim(1, 7, 0, 2);
    const float values[] = {0.02f, -0.01f, -0.02f, 0.01f, 0.03f, 0.005f};
    for (int item = 1; item <= 2; ++item) {
        for (int f = 1; f <= 6; ++f) {
            // Fields 1 to 6 hold the real and imaginary parts of Y11, Y12 and Y22 in turn. Field 7
            // is the sign, and -1 negates Y12 alone.
            net(f, item) = values[f - 1];
        }
    }
    net(7, 1) = 1;
    net(7, 2) = -1;
    Cplx y11, y12, y22;
    GetNetworkYParams(1, net, y11, y12, y22);
    // Exact equality with the double 0.02 needs the stored float to be converted by its decimal
    // value, since 0.02f widened directly differs.
    EXPECT_EQ(y11, (Cplx{0.02, -0.01}));
    EXPECT_EQ(y12, (Cplx{-0.02, 0.01}));
    EXPECT_EQ(y22, (Cplx{0.03, 0.005}));
    GetNetworkYParams(2, net, y11, y12, y22);
    EXPECT_EQ(y11, (Cplx{0.02, -0.01}));
    EXPECT_EQ(y12, (Cplx{0.02, -0.01}));
    EXPECT_EQ(y22, (Cplx{0.03, 0.005}));
}

TEST(TwoPort, ParallelLoad) {
    expectNear(CalcLoadAdmittance({50, 0}, 1e-10f), cd(0.02, 0), 1e-15, "50");
    expectNear(CalcLoadAdmittance({30, 40}, 1e-10f), cd(0.012, -0.016), 1e-15, "30+j40");
    expectNear(CalcLoadAdmittance({0, -200}, 1e-10f), cd(0, 0.005), 1e-15, "-j200");
    const Cplx zero = CalcLoadAdmittance({0, 0}, 1e-10f);
    // Here the floor is the float 1e-10f widened directly, hence a reciprocal slightly below 1e10.
    EXPECT_NEAR(zero.re, 9999999866.49, 0.01);
    EXPECT_EQ(zero.im, 0.0);
}

Cplx lnet(ZVal series, ZVal shunt, bool dbl, Cplx& y12, Cplx& y22) {
    VArray<ZVal, 2> z;
    z.ReDim(1, 2, 0, 1);
    z(1, 1) = series;
    z(2, 1) = shunt;
    Cplx y11;
    CalcLNetYParams(1, z, y11, y12, y22, dbl);
    return y11;
}

TEST(TwoPort, LNetworkClosedForm) {
    // Y11 = 1/Z1, Y12 = -1/Z1, Y22 = 1/Z1 + 1/Z2; loaded: Zin = Z1 + Z2 || ZL.
    const struct {
        ZVal z1, z2;
    } cases[] = {{{10, 20}, {50, -100}}, {{0.5f, -35}, {2, 400}}, {{12, 0}, {0, -60}}};
    for (bool dbl : {false, true}) {
        for (const auto& k : cases) {
            Cplx y12, y22;
            const Cplx y11 = lnet(k.z1, k.z2, dbl, y12, y22);
            // A zero part is floored to the smallest component.
            const double floor = dbl ? 0.0001 : 0.001;
            // The resistance is raised to at least the floor, but the reactance is replaced only
            // when exactly zero, so capacitive branches keep their sign. In the third case 12 + j0
            // becomes 12 + j0.001.
            const cd z1(std::max(double(k.z1.R), floor), k.z1.X == 0 ? floor : k.z1.X);
            const cd z2(std::max(double(k.z2.R), floor), k.z2.X == 0 ? floor : k.z2.X);
            expectNear(y11, 1.0 / z1, 1e-12, "Y11");
            expectNear(y12, -1.0 / z1, 1e-12, "Y12");
            expectNear(y22, 1.0 / z1 + 1.0 / z2, 1e-12, "Y22");
            const cd zl(50, 10);
            const cd zin = inputImpedance(y11, y12, y22, zl);
            const cd want = z1 + 1.0 / (1.0 / z2 + 1.0 / zl);
            EXPECT_NEAR(std::abs(zin - want), 0, 1e-9 * std::abs(want));
        }
    }
}

TEST(TwoPort, LNetworkGuards) {
    Cplx y12, y22;
    Cplx y11 = lnet({0, 0}, {0, 0}, false, y12, y22);
    // Two zero branches are a case of their own: the floors alone would give 500 - j500 for Y11.
    // The result acts as 900 S in series and 100 S in shunt, which keeps the matrix invertible.
    EXPECT_EQ(y11, (Cplx{900, 0}));
    EXPECT_EQ(y12, (Cplx{-900, 0}));
    EXPECT_EQ(y22, (Cplx{1000, 0}));
    y11 = lnet({0, 0}, {0, 0}, true, y12, y22);
    EXPECT_NEAR(y11.re, 9000, 1e-9);
    EXPECT_NEAR(y12.re, -9000, 1e-9);
    EXPECT_NEAR(y22.re, 10000, 1e-9);
    // Series 0 ohms against a 1e5-ohm shunt: the series resistance rises to 0.1 ohm.
    y11 = lnet({0, 0}, {1e5f, 0}, false, y12, y22);
    // The raised resistance is a millionth of the shunt's, and the reactance still gets its usual
    // 0.001 floor.
    expectNear(y11, 1.0 / cd(0.1, 0.001), 1e-12, "Y11");
    expectNear(y22, 1.0 / cd(0.1, 0.001) + 1.0 / cd(1e5, 0.001), 1e-12, "Y22");
    // Everything stays finite for extreme branches.
    for (const ZVal z : {ZVal{0, 0}, ZVal{1e30f, 0}, ZVal{0, -1e30f}, ZVal{-5, 0}}) {
        for (const ZVal s : {ZVal{0, 0}, ZVal{1e30f, 1e30f}, ZVal{3, 4}}) {
            y11 = lnet(z, s, false, y12, y22);
            // The square of 1e30 overflows a float but fits a double.
            EXPECT_TRUE(std::isfinite(y11.re) && std::isfinite(y11.im));
            EXPECT_TRUE(std::isfinite(y22.re) && std::isfinite(y22.im));
        }
    }
}

}  // namespace
