/*
 * Computes the admittances Y11, Y12 and Y22 of transformers, networks, transmission lines and L
 * networks, and the admittance of a single load. Transformer and line results are built in local
 * variables and tested by checkFinite before the outputs are set, so a raised error leaves the
 * caller's values alone. CalcTLYParams gathers a line's data from the tables and leaves the
 * equations to TLTwoPort, whose lossy path goes from propagation constant to characteristic
 * impedance to hyperbolic functions.
 */
#include "nec/twoport.h"

#include "common/vberror.h"
#include "model/segtable.h"

#include <cmath>

namespace {

inline constexpr double kLightSpeed = 299792458.0;
inline constexpr double kLn10 = 2.302585092994046;

double sgn(double x) {
    return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

bool finite(Cplx z) {
    return std::isfinite(z.re) && std::isfinite(z.im);
}

// Results beyond the double range are an overflow, not a value.
void checkFinite(Cplx a, Cplx b, Cplx c) {
    if (!finite(a) || !finite(b) || !finite(c)) {
        raiseError(vberr::Overflow);
    }
}

double divide(double num, double den) {
    if (den == 0.0) {
        raiseError(vberr::DivisionByZero);
    }
    return num / den;
}

Cplx add(Cplx a, Cplx b) {
    return {a.re + b.re, a.im + b.im};
}

// Constants of the L-network guards.
struct LNetLimits {
    double floor;
    double ratioLimit;
    double seriesFloor;
    double cutOff;
};

// Keeps shunt / series of one kind of component within the ratio limit.
void LimitBranchRatio(double& a, double& b, const LNetLimits& k) {
    if (std::fabs(b / a) <= k.ratioLimit) {
        return;
    }
    // A large enough series part stays and the shunt part shrinks: with the single-precision
    // limits, a = 2 and b = 1e7 give b = 2e6.
    if (std::fabs(a) >= k.seriesFloor) {
        b = sgn(b) * std::fabs(a) * k.ratioLimit;
        return;
    }
    // A small series part is raised instead, at most to seriesFloor: 0.001 with b = 1e5 becomes
    // 0.1. With b = 1e7 that is not enough, so a becomes 1 and b is cut to 1e6.
    a = sgn(a) * std::min(k.seriesFloor, std::fabs(b) / k.ratioLimit);
    if (std::fabs(a) == k.seriesFloor) {
        b = sgn(b) * k.seriesFloor * k.ratioLimit;
    }
}

double floorResistance(double r, double floor) {
    return r < floor ? floor : r;
}

double floorReactance(double x, double floor) {
    if (std::fabs(x) >= floor) {
        return x;
    }
    // Zero counts as positive. The result is never 0, which LimitBranchRatio needs because it
    // divides by the series part.
    return x < 0 ? -floor : floor;
}

}  // namespace

// The turns ratio is the root of |Z2| / Z1, and a negative Z2 flips the sign of Y12. Z1 = 50, Z2 =
// 200 and scale = 0.001 give a ratio of 2, Y11 = 10, Y12 = -5 and Y22 = 2.5. A zero impedance
// raises a division error.
void CalcXfmrYParams(float Z1, float Z2, double scale, Cplx& Y11, Cplx& Y12, Cplx& Y22) {
    const double a = SngToDbl(Z1);
    const double x = a * scale;
    const double r = divide(SngToDbl(std::fabs(Z2)), a);
    if (r < 0) {
        raiseError(vberr::InvalidCall);
    }
    const double turns = std::sqrt(r);
    const double s = sgn(static_cast<double>(Z2));
    const double h = divide(0.5, x);
    const Cplx y11{h, 0};
    const Cplx y12{divide(-s * h, turns), 0};
    const Cplx y22{divide(h, r), 0};
    checkFinite(y11, y12, y22);
    Y11 = y11;
    Y12 = y12;
    Y22 = y22;
}

void GetNetworkYParams(int32_t n, const VArray<float, 2>& NetY, Cplx& Y11, Cplx& Y12, Cplx& Y22) {
    const double o = SngToDbl(NetY(7, n));
    Y11 = {SngToDbl(NetY(1, n)), SngToDbl(NetY(2, n))};
    Y12 = {SngToDbl(NetY(3, n)) * o, SngToDbl(NetY(4, n)) * o};
    Y22 = {SngToDbl(NetY(5, n)), SngToDbl(NetY(6, n))};
}

Cplx CalcLoadAdmittance(ZVal z, float tiny) {
    const double r = SngToDbl(z.R);
    const double x = SngToDbl(z.X);
    const double m = r * r + x * x;
    const float tt = tiny * tiny;
    // An impedance smaller in magnitude than tiny counts as a conductance of 1 / tiny. Otherwise 3
    // + j4 gives m = 25 and 0.12 - j0.16.
    if (static_cast<double>(tt) > m) {
        return {1.0 / static_cast<double>(tiny), 0.0};
    }
    return {r / m, -x / m};
}

void CalcTLYParams(int32_t n, const VArray<float, 2>& TLData, float freqMHz, int32_t wireCount,
                   float wavelength, const VArray<float, 3>& WireEnds,
                   const VArray<int32_t, 2>& WireSegRange, const VArray<int32_t, 1>& WireSegs,
                   const VArray<float, 4>& ObjPos, Cplx& Y11, Cplx& Y12, Cplx& Y22, float limit,
                   int32_t shortedEnd) {
    const Cplx shorted{1e10, 1e10};
    const Cplx shunt1 = shortedEnd == 1 ? shorted : Cplx{};
    const Cplx shunt2 = shortedEnd == 2 ? shorted : Cplx{};
    const float length = GetTLLength(n, false, false, wireCount, wavelength, WireEnds, WireSegRange,
                                     WireSegs, TLData, ObjPos);
    const double z0s = SngToDbl(TLData(1, n));
    const double vf = SngToDbl(TLData(3, n));
    const double loss = SngToDbl(TLData(4, n));
    const double lossFreq = SngToDbl(TLData(5, n));
    Cplx y11;
    Cplx y12;
    Cplx y22;
    TLTwoPort().CalcLineYParams(loss, vf, std::fabs(z0s), SngToDbl(length), SngToDbl(freqMHz),
                                z0s < 0, y11, y12, y22, lossFreq, shunt1, shunt2, 0.0);
    // Limiting comes last so that it also covers the 1e10 shunt of a shorted end.
    for (Cplx* y : {&y11, &y12, &y22}) {
        y->re = ClampMagnitude(y->re, limit);
        y->im = ClampMagnitude(y->im, limit);
    }
    Y11 = y11;
    Y12 = y12;
    Y22 = y22;
}

void CalcLNetYParams(int32_t n, const VArray<ZVal, 2>& LNetZ, Cplx& Y11, Cplx& Y12, Cplx& Y22,
                     bool dblPrecision) {
    const LNetLimits k =
        dblPrecision ? LNetLimits{0.0001, 1e10, 0.001, 1e8} : LNetLimits{0.001, 1e6, 1.0, 1e7};
    double r1 = SngToDbl(LNetZ(1, n).R);
    double x1 = SngToDbl(LNetZ(1, n).X);
    double r2 = SngToDbl(LNetZ(2, n).R);
    double x2 = SngToDbl(LNetZ(2, n).X);
    // Magnitudes are taken before the floors are applied; afterwards the test for two vanishing
    // branches could never succeed.
    double m1 = r1 * r1 + x1 * x1;
    double m2 = r2 * r2 + x2 * x2;
    r1 = floorResistance(r1, k.floor);
    r2 = floorResistance(r2, k.floor);
    x1 = floorReactance(x1, k.floor);
    x2 = floorReactance(x2, k.floor);
    const double floor2 = k.floor * k.floor;
    if (m1 < floor2 && m2 < floor2) {
        // Both branches vanish: a plain connection between the ports.
        Y11 = {0.9 / k.floor, 0};
        // Y22 is a little larger than Y11 so that the matrix can still be inverted; equal
        // magnitudes would make it singular.
        Y22 = {1.0 / k.floor, 0};
        Y12 = {-Y11.re, 0};
        return;
    }
    LimitBranchRatio(r1, r2, k);
    LimitBranchRatio(x1, x2, k);
    m1 = r1 * r1 + x1 * x1;
    m2 = r2 * r2 + x2 * x2;
    // Branch 1 joins the ports and branch 2 lies across port 2, so the shunt enters Y22 alone. A
    // part beyond cutOff counts as open and adds nothing.
    const Cplx y11{r1 > k.cutOff ? 0.0 : r1 / m1, std::fabs(x1) > k.cutOff ? 0.0 : -x1 / m1};
    Cplx y22 = y11;
    if (r2 <= k.cutOff) {
        y22.re += r2 / m2;
    }
    if (std::fabs(x2) <= k.cutOff) {
        y22.im += -x2 / m2;
    }
    const Cplx y12{-y11.re, -y11.im};
    checkFinite(y11, y12, y22);
    Y11 = y11;
    Y12 = y12;
    Y22 = y22;
}

// ---- TLTwoPort ---------------------------------------------------------------------------------

void TLTwoPort::CalcLineYParams(double loss, double velocityFactor, double Z0, double length,
                                double freqMHz, bool reversed, Cplx& Y11, Cplx& Y12, Cplx& Y22,
                                double lossFreqMHz, Cplx shunt1, Cplx shunt2, double tiny) {
    Cplx y11;
    Cplx y12;
    if (loss == 0.0) {
        const double omega = AngularFreq(freqMHz);
        // The electrical length in radians. A quarter wave with Z0 = 50 gives Y12 = j0.02 and Y11
        // near 0; a length of 0 makes the sine 0 and raises a division error.
        const double theta = divide(omega * length / kLightSpeed, velocityFactor);
        y12 = {0.0, divide(1.0, Z0 * std::sin(theta))};
        y11 = {0.0, -y12.im * std::cos(theta)};
    } else {
        const Cplx gamma = PropagationConst(loss, velocityFactor, freqMHz, lossFreqMHz, tiny, tiny);
        const Cplx gl{gamma.re * length, gamma.im * length};
        const Cplx zc = CharImpedance(Z0, velocityFactor, freqMHz, gamma, tiny);
        y12 = CplxNeg(CplxRecip(CplxMul(zc, CplxSinh(gl)), tiny));
        y11 = CplxNeg(CplxMul(y12, CplxCosh(gl)));
    }
    // Formed first, while y11 still holds the bare line; afterwards it would include shunt1 too.
    Cplx y22 = add(y11, shunt2);
    y11 = add(y11, shunt1);
    if (reversed) {
        y12 = CplxNeg(y12);
    }
    checkFinite(y11, y12, y22);
    Y11 = y11;
    Y12 = y12;
    Y22 = y22;
}

double TLTwoPort::LossFreqRatio(double lossFreqMHz, double freqMHz, double tiny) {
    if (tiny == 0.0) {
        tiny = 1e-10;
    }
    if (lossFreqMHz < tiny) {
        return 1.0;
    }
    // Loss grows with the root of frequency: a value given at 10 MHz doubles at 40 MHz.
    return std::sqrt(freqMHz / lossFreqMHz);
}

Cplx TLTwoPort::PropagationConst(double loss, double velocityFactor, double freqMHz,
                                 double lossFreqMHz, double tiny1, double tiny2) {
    if (tiny2 == 0.0) {
        tiny2 = 1e-10;
    }
    // The factor ln(10) / 20 turns decibels into nepers, so 1 dB becomes about 0.1151.
    const double alpha = LossFreqRatio(lossFreqMHz, freqMHz, tiny1) * loss * kLn10 / 20.0;
    if (velocityFactor < tiny2) {
        return {alpha, 1.0 / tiny2};
    }
    const double beta0 = AngularFreq(freqMHz) / velocityFactor / kLightSpeed;
    // This holds for a line whose loss is all in its series resistance: beta squared exceeds alpha
    // squared by beta0 squared.
    return {alpha, std::sqrt(alpha * alpha + beta0 * beta0)};
}

Cplx TLTwoPort::CharImpedance(double Z0, double velocityFactor, double freqMHz, Cplx gamma,
                              double tiny) {
    if (tiny == 0.0) {
        tiny = 1e-10;
    }
    const double omega = AngularFreq(freqMHz);
    if (omega < tiny) {
        return {Z0, 0.0};
    }
    // Amounts to gamma / (j omega C), where 1 / C is Z0 times the wave speed; without loss it
    // comes back to Z0.
    const double k = Z0 * velocityFactor * kLightSpeed / omega;
    return {k * gamma.im, -k * gamma.re};
}

Cplx TLTwoPort::CplxSinh(Cplx z) {
    const double ex = std::exp(z.re);
    const double emx = std::exp(-z.re);
    return {(ex - emx) / 2.0 * std::cos(z.im), (ex + emx) / 2.0 * std::sin(z.im)};
}

Cplx TLTwoPort::CplxCosh(Cplx z) {
    const double ex = std::exp(z.re);
    const double emx = std::exp(-z.re);
    return {(ex + emx) / 2.0 * std::cos(z.im), (ex - emx) / 2.0 * std::sin(z.im)};
}

Cplx TLTwoPort::CplxMul(Cplx a, Cplx b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Cplx TLTwoPort::CplxNeg(Cplx a) {
    return {-a.re, -a.im};
}

Cplx TLTwoPort::CplxRecip(Cplx z, double tiny) {
    if (tiny == 0.0) {
        tiny = 1e-10;
    }
    // As m is the squared magnitude, the default tiny of 1e-10 catches magnitudes below 1e-5.
    const double m = z.re * z.re + z.im * z.im;
    if (std::fabs(m) < tiny) {
        return {1.0 / tiny, 0.0};
    }
    return {z.re / m, -z.im / m};
}

double TLTwoPort::AngularFreq(double freqMHz) {
    return freqMHz * kTwoPi * 1e6;
}
