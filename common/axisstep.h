#pragma once

#include <cstdint>

// Round grid steps for plot axes: every step is 2, 5 or 10 times a power of ten.
class AxisStep {
public:
    // The steps that divide range into about div1 and div2 parts. range and the counts must be
    // positive.
    void GetGridSteps(float range, int div1, int div2, float& step1, float& step2);
    // The power of ten of x's leading digit (1 <= x / 10^e < 10); x must be positive.
    void DecadeExponent(float x, int& exponent);

private:
    float stepFor(float range, int divisions);
};
