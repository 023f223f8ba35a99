/*
 * Converts doubles to narrower types and raises run-time error 6 where the value does not fit. The
 * whole-number conversions refuse NaN and infinity, then round or truncate, and only then test the
 * range, so the limits apply to the whole result. CSng differs: NaN and infinity pass through as
 * floats.
 */
#include "common/vbconv.h"

#include "common/vberror.h"

#include <cmath>
#include <limits>

namespace {

void guardFinite(double x) {
    if (!std::isfinite(x)) {
        raiseError(vberr::Overflow);
    }
}

template <typename T>
T checkedWhole(double whole) {
    // whole is finite and integral here
    if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
        whole > static_cast<double>(std::numeric_limits<T>::max())) {
        raiseError(vberr::Overflow);
    }
    return static_cast<T>(whole);
}

}  // namespace

double roundHalfEven(double x) {
    if (!std::isfinite(x)) {
        return x;
    }
    if (std::fabs(x - std::trunc(x)) == 0.5) {
        // std::round takes halves away from zero, so they are rounded at half scale: 2.5 gives 2 *
        // round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
        return 2.0 * std::round(x / 2.0);
    }
    return std::round(x);
}

int32_t CLng(double x) {
    guardFinite(x);
    return checkedWhole<int32_t>(roundHalfEven(x));
}

int16_t CInt(double x) {
    guardFinite(x);
    return checkedWhole<int16_t>(roundHalfEven(x));
}

uint8_t CByte(double x) {
    guardFinite(x);
    return checkedWhole<uint8_t>(roundHalfEven(x));
}

int64_t CLngLng(double x) {
    guardFinite(x);
    // checkedWhole would not do here: the int64_t maximum becomes 2^63 as a double, so its > test
    // would let 2^63 through to an undefined cast.
    const double r = roundHalfEven(x);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) {
        raiseError(vberr::Overflow);
    }
    return static_cast<int64_t>(r);
}

int32_t FixLng(double x) {
    guardFinite(x);
    return checkedWhole<int32_t>(std::trunc(x));
}

int32_t IntLng(double x) {
    guardFinite(x);
    return checkedWhole<int32_t>(std::floor(x));
}

float CSng(double x) {
    if (std::isnan(x) || std::isinf(x)) {
        return static_cast<float>(x);
    }
    if (std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) {
        raiseError(vberr::Overflow);
    }
    return static_cast<float>(x);
}
