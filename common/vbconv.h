#pragma once

#include <cstdint>

// Guarded conversions of floating values to whole numbers. Rounding is halves to even (2.5 -> 2,
// 3.5 -> 4), as the program's conversions have always rounded; NaN, infinity and values outside
// the target type raise run-time error 6 (overflow) instead of undefined behaviour.

// Rounds to the nearest whole value, halves to even; the result stays a double.
double roundHalfEven(double x);

int32_t CLng(double x);     // 32-bit integer
int16_t CInt(double x);     // 16-bit integer
uint8_t CByte(double x);    // 0..255
int64_t CLngLng(double x);  // 64-bit integer

// Truncation toward zero (Fix) and toward minus infinity (Int) into a 32-bit integer, guarded.
int32_t FixLng(double x);
int32_t IntLng(double x);

// A double narrowed to a 32-bit float; values beyond the float range raise error 6.
float CSng(double x);
