#include "trigint.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_expint.h>

#include <cmath>
#include <limits>

#ifdef __FAST_MATH__
#error "The trigint library returns NaN outside the domain: build it without -ffast-math"
#endif

// GSL's error handler aborts by default and belongs to the host process, so every argument is
// checked here before GSL sees it; GSL is only called where it is accurate and never errs.

namespace {

constexpr double kEuler = 0.57721566490153286061;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Square root of the smallest normal double: below it x^2/4 is no longer a normal number.
constexpr double kCinFlushBelow = 0x1p-511;

// Cin(x) = x^2/4 - x^4/96 + x^6/4320 - ..., for |x| <= 4, where its terms stay small enough not
// to lose precision.
double cinSeries(double x) {
    const double x2 = x * x;
    double power = x2 / 2.0;  // x^(2k) / (2k)!
    double sum = 0.0;
    for (int k = 1; k < 60; ++k) {
        const double term = power / (2.0 * k);
        sum += (k % 2 == 1) ? term : -term;
        if (term <= 1e-17 * std::fabs(sum)) {
            break;
        }
        power *= x2 / ((2.0 * k + 1.0) * (2.0 * k + 2.0));
    }
    return sum;
}

// Ci(x) = f(x) sin x - g(x) cos x with the asymptotic series of the auxiliary functions, for
// x >= 64, where they converge to full precision within a dozen terms (GSL's own large-argument
// path loses all accuracy beyond about 1e9).
double ciLarge(double x) {
    const double y = 1.0 / (x * x);
    double tf = 1.0, tg = 1.0, sf = 0.0, sg = 0.0;
    for (int k = 0; k < 40; ++k) {
        const bool odd = k % 2 == 1;
        sf += odd ? -tf : tf;
        sg += odd ? -tg : tg;
        tf *= (2.0 * k + 1.0) * (2.0 * k + 2.0) * y;
        tg *= (2.0 * k + 2.0) * (2.0 * k + 3.0) * y;
        if (tf < 1e-18 && tg < 1e-18) {
            break;
        }
    }
    const double f = sf / x;
    const double g = sg * y;
    return f * std::sin(x) - g * std::cos(x);
}

double ci(double x) {
    if (!(x > 0.0)) {
        return kNaN;  // not defined at or below 0 (and NaN stays NaN)
    }
    if (std::isinf(x)) {
        return 0.0;
    }
    if (x <= 2.0) {
        // Closer to the root near 0.6165 than GSL's expansion.
        return kEuler + std::log(x) - cinSeries(x);
    }
    if (x < 64.0) {
        gsl_sf_result r;
        return gsl_sf_Ci_e(x, &r) == GSL_SUCCESS ? r.val : kNaN;
    }
    return ciLarge(x);
}

double si(double x) {
    if (std::isnan(x)) {
        return x;
    }
    const double ax = std::fabs(x);
    double v = kHalfPi;
    if (!std::isinf(ax)) {
        gsl_sf_result r;
        v = gsl_sf_Si_e(ax, &r) == GSL_SUCCESS ? r.val : kNaN;
    }
    // Odd by construction, also for -0.
    return std::signbit(x) ? -v : v;
}

double cin(double x) {
    if (std::isnan(x)) {
        return x;
    }
    const double ax = std::fabs(x);
    if (ax <= kCinFlushBelow) {
        return 0.0;
    }
    if (ax <= 4.0) {
        return cinSeries(ax);
    }
    // Here gamma + ln x dominates Ci, so the difference keeps its precision.
    return kEuler + std::log(ax) - ci(ax);
}

}  // namespace

extern "C" {

double FORfdbltrigint(const double* x, const int32_t* kind) {
    switch (*kind) {
        case 1:
            return ci(*x);
        case 2:
            return si(*x);
        case 3:
            return cin(*x);
        default:
            return kNaN;
    }
}

double FORfdblCi(const double* x) {
    return ci(*x);
}

double FORfdblCin(const double* x) {
    return cin(*x);
}

double FORfdblSi(const double* x) {
    return si(*x);
}

}  // extern "C"
