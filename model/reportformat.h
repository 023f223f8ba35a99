#pragma once

#include <QString>

#include <cstdint>

// Value texts that several reports share: field strengths in dB, scaled magnitudes, phases,
// lengths, and the "0.0##" kind of decimal pattern.

// 20 log10(v x 1e6), v at least 1e-36 (V/m or A/m to dBuV/m).
float FieldToDbuV(float v);
// 20 log10(v x 1000), v at least 1e-33 (mV/m to dBuV/m).
float MvPerMToDbuV(float v);
// value x scale: FormatFitWidth (width 9 when width <= 0, padded on the right); with dbFlag the
// dBuV value in a fixed column of 2 decimals and 4 integer digits.
QString FormatScaledValue(float value, float scale, bool delimited, int32_t width, int32_t nSig,
                          bool dbFlag);
// A phase in degrees: 2 decimals, right-aligned in 7 characters.
QString FormatPhase(float angle, bool delimited);
// metres in the user's length units, 9 characters padded on the right, 6 significant digits.
QString FormatLengthValue(float metres, bool delimited);

// value rounded (halves away from zero) to maxDec decimals, trailing zeros dropped down to
// minDec: (0.4576, 1, 3) = "0.458", (3, 1, 2) = "3.0".
QString FormatDecimals(double value, int32_t minDec, int32_t maxDec, bool dot);
// " watt" for exactly 1, else " watts".
QString WattUnit(double value);
