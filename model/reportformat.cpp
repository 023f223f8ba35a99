/*
 * Turns report values into text: field strengths in dB, scaled magnitudes, phases, lengths and
 * decimals with a variable number of places. FormatScaledValue chooses between the dB form,
 * through FieldToDbuV, and a plain number. FormatLengthValue depends on the current description's
 * LenFactor; the others work from their arguments alone.
 */
#include "model/reportformat.h"

#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "model/description.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

float FieldToDbuV(float v) {
    // Keeps the logarithm away from zero and negative values: the lowest result is 20 x -30 = -600
    // dB, the same floor as in MvPerMToDbuV.
    const float x = v < 1e-36f ? 1e-36f : v;
    return 20.0f * Log10(x * 1000000.0f);
}

float MvPerMToDbuV(float v) {
    const float x = v < 1e-33f ? 1e-33f : v;
    return 20.0f * Log10(x * 1000.0f);
}

QString FormatScaledValue(float value, float scale, bool delimited, int32_t width, int32_t nSig,
                          bool dbFlag) {
    const float x = value * scale;
    // The dB form has a fixed layout, so width and nSig have no effect here.
    if (dbFlag) {
        return FormatFixedWidth(FieldToDbuV(x), 2, 4, false, delimited, false);
    }
    return FormatFitWidth(x, width <= 0 ? 9 : width, 1, delimited, nSig);
}

QString FormatPhase(float angle, bool delimited) {
    return FormatFixedWidth(angle, 2, 4, false, delimited, false);
}

QString FormatLengthValue(float metres, bool delimited) {
    return FormatFitWidth(curDesc().LenFactor * metres, 9, 1, delimited, 6);
}

QString FormatDecimals(double value, int32_t minDec, int32_t maxDec, bool dot) {
    // maxDec is limited first because it is the upper bound for minDec.
    maxDec = std::clamp(maxDec, 0, 15);
    minDec = std::clamp(minDec, 0, maxDec);
    if (!std::isfinite(value)) {
        return GeneralFormDbl(value, dot);
    }
    // Works on a whole number: 0.4576 with maxDec 3 gives 458, padded below to "0458" and split
    // into "0" and "458".
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, maxDec));
    if (scaled >= 9e18) {
        return GeneralFormDbl(value, dot);
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(scaled));
    std::string digits(buf, res.ptr);
    if (static_cast<int>(digits.size()) <= maxDec) {
        digits.insert(0, static_cast<std::size_t>(maxDec + 1) - digits.size(), '0');
    }
    const std::string intPart = digits.substr(0, digits.size() - static_cast<std::size_t>(maxDec));
    std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(maxDec));
    while (static_cast<int>(frac.size()) > minDec && frac.back() == '0') {
        frac.pop_back();
    }
    QString text = QString::fromStdString(intPart);
    if (!frac.empty()) {
        text += DecimalChar(dot) + QString::fromStdString(frac);
    }
    // A negative value that rounds to zero gets no sign.
    if (value < 0 && scaled != 0) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

QString WattUnit(double value) {
    return value == 1.0 ? QStringLiteral(" watt") : QStringLiteral(" watts");
}
