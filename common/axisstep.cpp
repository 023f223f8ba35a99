/*
 * Turns a range and a division count into a round step by finding the decade of their quotient and
 * rounding within it.
 */
#include "common/axisstep.h"

#include <cmath>

void AxisStep::DecadeExponent(float x, int& exponent) {
    exponent = static_cast<int>(std::floor(std::log10(static_cast<double>(x))));
    const float mantissa = static_cast<float>(x * std::pow(10.0, -exponent));
    // Rounding in log10 or the float cast can land one decade off.
    if (mantissa >= 10.0f) {
        ++exponent;
    } else if (mantissa < 1.0f) {
        --exponent;
    }
}

float AxisStep::stepFor(float range, int divisions) {
    const float raw = range / static_cast<float>(divisions);
    int e = 0;
    // Scaling keeps exact powers in the lower decade: raw 10 gives e = 0, m = 10, step 10, not 20.
    DecadeExponent(raw * 0.999f, e);
    const float p = static_cast<float>(std::pow(10.0, e));
    const float m = raw / p;
    float multiplier = 10.0f;
    if (m < 2.01f) {
        multiplier = 2.0f;
    } else if (m <= 5.01f) {
        multiplier = 5.0f;
    }
    return p * multiplier;
}

void AxisStep::GetGridSteps(float range, int div1, int div2, float& step1, float& step2) {
    step1 = stepFor(range, div1);
    step2 = stepFor(range, div2);
}
