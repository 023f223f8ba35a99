/*
 * Numeric groundwork for angles, complex numbers, bit flags and sorted lists, plus a whole-file
 * text reader. Values held as 32-bit floats mostly pass through SngToDbl before double arithmetic,
 * so that decimal inputs stay decimal. SnapSinCos does the work for the four snapping sines and
 * cosines, halfAnglePhase for both rectangular-to-polar conversions and unitVector for both ways
 * back. The functions keep no state between calls.
 */
#include "common/helperlib.h"

#include "common/cp1252.h"
#include "common/fileread.h"
#include "common/sessionlog.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>

// A NaN makes the comparison false, so b comes back here, whereas MinSng then returns a.
float MaxSng(float a, float b) {
    return a > b ? a : b;
}
float MinSng(float a, float b) {
    return a >= b ? b : a;
}
double MaxDbl(double a, double b) {
    return a > b ? a : b;
}
double MinDbl(double a, double b) {
    return b >= a ? a : b;
}
int32_t MaxLng(int32_t a, int32_t b) {
    return b < a ? a : b;
}
int32_t MinLng(int32_t a, int32_t b) {
    return a < b ? a : b;
}
// Where the two compare equal, this and MaxVar both return b.
VVariant MinVar(const VVariant& a, const VVariant& b) {
    return compareVariants(a, b) < 0 ? a : b;
}
VVariant MaxVar(const VVariant& a, const VVariant& b) {
    return compareVariants(a, b) > 0 ? a : b;
}

int32_t ClampLng(int32_t v, int32_t lo, int32_t hi) {
    if (v > hi) {
        return hi;
    }
    return v < lo ? lo : v;
}

// A NaN fails both tests and comes out as lo.
float ClampSng(float v, float lo, float hi) {
    if (v > hi) {
        return hi;
    }
    return v >= lo ? v : lo;
}

// With m = 0.1 the limits are 0.1 and 10, so x = -50 gives -10 and x = 0.02 gives 0.1.
double ClampMagnitude(double x, float m) {
    if (m == 0.0f || x == 0.0) {
        return 0.0;
    }
    const double d = SngToDbl(std::fabs(m));
    double mag = std::fabs(x);
    if (mag > 1.0 / d) {
        mag = 1.0 / d;
    } else if (mag < d) {
        mag = d;
    }
    return x < 0 ? -mag : mag;
}

namespace {
// bit must lie in 0 to 31, since a wider shift is undefined. The mask is unsigned so that bit 31
// needs no signed shift.
uint32_t bitMask(int bit) {
    return bit == 31 ? 0x80000000u : (1u << bit);
}
}  // namespace

void SetBit(int32_t& flags, int bit) {
    flags = static_cast<int32_t>(static_cast<uint32_t>(flags) | bitMask(bit));
}

void ClearBit(int32_t& flags, int bit) {
    flags = static_cast<int32_t>(static_cast<uint32_t>(flags) & ~bitMask(bit));
}

void SetBitTo(bool on, int32_t& flags, int bit) {
    if (on) {
        SetBit(flags, bit);
    } else {
        ClearBit(flags, bit);
    }
}

bool BitIsSet(int32_t flags, int bit) {
    return (static_cast<uint32_t>(flags) & bitMask(bit)) != 0;
}

// -30 becomes 330 and 720 becomes 360, because the upper loop stops at 360 itself. An infinite
// angle gives NaN, which also keeps the loops from running without end.
float Angle0To360(float angle) {
    if (!std::isfinite(angle)) {
        return std::nanf("");
    }
    // A huge angle would never change by adding 360: reduce it first.
    if (std::fabs(angle) > 1e6f) {
        angle = std::fmod(angle, 360.0f);
    }
    while (angle < 0.0f) {
        angle += 360.0f;
    }
    while (angle > 360.0f) {
        angle -= 360.0f;
    }
    return angle;
}

double SnapSinCos(double angle, bool wantCos, double tol) {
    if (!std::isfinite(angle)) {
        return std::nan("");
    }
    // fmod first: stepping a huge angle by 2 pi at a time would take for ever (or never end).
    angle = std::fmod(angle, kTwoPi);
    while (angle <= -kPi) {
        angle += kTwoPi;
    }
    while (angle > kPi) {
        angle -= kTwoPi;
    }
    // The angle is now in (-pi, pi], and d, f and g are its distances from 0, from pi and from
    // pi/2, sign ignored. An angle of 3.1416 wraps to about -3.141585, so f is about 0.000007;
    // with tol 0.0001 the sine is 0 and the cosine -1.
    const double d = std::fabs(angle);
    const double f = std::fabs(d - kPi);
    const double g = std::fabs(d - kHalfPi);
    if (d <= tol || f <= tol) {
        if (!wantCos) {
            return 0.0;
        }
        return d <= tol ? 1.0 : -1.0;
    }
    if (g <= tol) {
        if (wantCos) {
            return 0.0;
        }
        return angle < 0 ? -1.0 : 1.0;
    }
    return wantCos ? std::cos(angle) : std::sin(angle);
}

float SnapSinSng(float angle, float tol) {
    return static_cast<float>(SnapSinCos(SngToDbl(angle), false, SngToDbl(tol)));
}

float SnapCosSng(float angle, float tol) {
    return static_cast<float>(SnapSinCos(SngToDbl(angle), true, SngToDbl(tol)));
}

// tol is widened directly here, so 0.0001f stays slightly below 0.0001, while SnapSinSng passes it
// through SngToDbl and gets 0.0001.
double SnapSin(double angle, float tol) {
    return SnapSinCos(angle, false, tol);
}

double SnapCos(double angle, float tol) {
    return SnapSinCos(angle, true, tol);
}

double SngToDbl(float x) {
    if (!std::isfinite(x)) {
        return x;
    }
    // Seven digits with sign and exponent fit easily in 32 characters, so no error is checked.
    // Both conversions ignore the locale, so the decimal point stays a point.
    char buf[32];
    const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 7);
    double out = 0.0;
    std::from_chars(buf, written.ptr, out);
    return out;
}

Cplx CplxSngToDbl(CplxSng z) {
    return {SngToDbl(z.re), SngToDbl(z.im)};
}

CplxSng CplxDblToSng(Cplx z) {
    return {static_cast<float>(z.re), static_cast<float>(z.im)};
}

namespace {

// Half-angle phase; a zero or overflowing denominator is the negative real axis.
template <typename F>
F halfAnglePhase(F y, F s) {
    if (s == F(0)) {
        return F(180);
    }
    // s is x + r, which makes y / s the tangent of half the angle: x = 0, y = 1 gives 1, an
    // arctangent of 45 degrees and a phase of 90.
    const F q = y / s;
    if (!std::isfinite(q)) {
        return F(180);
    }
    return static_cast<F>(2.0 * std::atan(static_cast<double>(q)) / kDegToRad);
}

}  // namespace

PolarSng RectToPolarSng(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    // Without this test the origin would reach halfAnglePhase with s = 0 and come out at 180
    // degrees.
    if (r == 0.0f) {
        return {0.0f, 0.0f};
    }
    return {r, halfAnglePhase<float>(y, x + r)};
}

Polar RectToPolar(double x, double y) {
    const double r = std::sqrt(x * x + y * y);
    if (r == 0.0) {
        return {0.0, 0.0};
    }
    return {r, halfAnglePhase<double>(y, x + r)};
}

PolarSng CplxToPolarSng(CplxSng z) {
    return RectToPolarSng(z.re, z.im);
}

Polar CplxToPolar(Cplx z) {
    return RectToPolar(z.re, z.im);
}

namespace {

// Exact unit vectors on the axes before any trigonometry.
void unitVector(double angle, double degToRad, double& c, double& s) {
    if (angle == 0.0) {
        c = 1;
        s = 0;
    } else if (angle == 90.0 || angle == -270.0) {
        c = 0;
        s = 1;
    } else if (angle == 180.0 || angle == -180.0) {
        c = -1;
        s = 0;
    } else if (angle == 270.0 || angle == -90.0) {
        c = 0;
        s = -1;
    } else {
        // The angle is not reduced first, so 360 or 450 degrees also comes here and may leave a
        // small residue instead of an exact 0.
        c = std::cos(angle * degToRad);
        s = std::sin(angle * degToRad);
    }
}

}  // namespace

void PolarToRectSng(float mag, float angleDeg, float& x, float& y, double degToRad) {
    const double m = SngToDbl(mag);
    double c = 0;
    double s = 0;
    unitVector(SngToDbl(angleDeg), degToRad, c, s);
    x = static_cast<float>(m * c);
    y = static_cast<float>(m * s);
}

Cplx PolarToRect(Polar polar, double degToRad) {
    double c = 0;
    double s = 0;
    unitVector(polar.ang, degToRad, c, s);
    return {polar.mag * c, polar.mag * s};
}

Cplx CplxDiv(Cplx num, Cplx den, double tiny) {
    // The replacement also keeps 1.0 / tiny below finite.
    if (tiny == 0.0) {
        tiny = 1e-15;
    }
    const double g = den.re * den.re + den.im * den.im;
    if (g < tiny) {
        return {1.0 / tiny, 0.0};
    }
    // Multiplies by the conjugate of den: (1 + 2i) / (3 + 4i) has g = 25 and gives 11 / 25 = 0.44
    // and 2 / 25 = 0.08.
    return {(num.re * den.re + num.im * den.im) / g, (num.im * den.re - num.re * den.im) / g};
}

// In a list 10, 20, 30, 40, 50 with indices 1 to 5, the value 40 starts with step 2 and probes 1,
// 3, 5 and, after turning back with step 1, finds it at 4. Among duplicates pos is whichever equal
// entry is probed first.
void FindInSortedList(int32_t value, const VArray<int32_t, 1>& list, int32_t& pos, bool& found) {
    found = false;
    if (!list.isAllocated() || list.extent() == 0) {
        pos = list.isAllocated() ? list.LBound() : 0;
        return;
    }
    const int lo = list.LBound();
    const int hi = list.UBound();
    int step = std::max((hi - lo + 1) / 2, 1);
    int direction = 1;
    pos = -1;
    // A sorted list is settled in about 2 log2(n) probes; more means the list is not sorted.
    const int maxProbes = 4 * 32 + 2 * (hi - lo + 1);
    for (int probe = 0; probe < maxProbes; ++probe) {
        pos = std::min(std::max(pos + step * direction, lo), hi);
        const int32_t here = list(pos);
        int sign = 0;
        if (value == here) {
            found = true;
            return;
        }
        if (value < here) {
            // The search ends without a match only when the value lies strictly between two
            // neighbours or beyond an end; pos is then the insertion index.
            if (pos == lo || list(pos - 1) < value) {
                return;
            }
            sign = -1;
        } else {
            if (pos == hi || value < list(pos + 1)) {
                ++pos;
                return;
            }
            sign = 1;
        }
        // The step shrinks only when the direction turns, and not below 1, so the probes keep
        // moving.
        if (sign != direction) {
            step = std::max(step / 2, 1);
            direction = sign;
        }
    }
    // Not sorted: answer as a plain scan would.
    for (int i = lo; i <= hi; ++i) {
        if (list(i) == value) {
            pos = i;
            found = true;
            return;
        }
    }
    // The insertion index in an unsorted list is that of the first larger element, or one past the
    // end if there is none.
    pos = hi + 1;
    for (int i = lo; i <= hi; ++i) {
        if (list(i) > value) {
            pos = i;
            break;
        }
    }
}

QString ReadWholeFile(const QString& path) {
    if (path.isEmpty()) {
        return QString();
    }
    QByteArray bytes;
    if (!ReadUserFile(path, UserFileKind::Text, bytes).ok()) {
        return QString();
    }
    return fromCp1252OrUtf8(bytes);
}

// A NaN element does not count as nonzero, since its comparison is false.
bool AnyNonzero3x3(const VArray<float, 2>& m) {
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            if (std::fabs(m(i, j)) > 1e-30f) {
                return true;
            }
        }
    }
    return false;
}
