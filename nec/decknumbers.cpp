#include "common/numformat.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "nec/necdecktranslator.h"

#include <cmath>

namespace {

// Where an exponent's first digit stands, or -1: "E+07" has its padding zero there.
qsizetype firstExponentDigit(const QString& t, qsizetype ePos) {
    qsizetype i = ePos + 1;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        ++i;
    }
    return i < t.size() ? i : -1;
}

}  // namespace

QString NecDeckTranslator::FormatDeckNumber(double value, const QString& text, int width) {
    if (width == 0) {
        width = 9;
    }
    if (text.isEmpty() && !std::isfinite(value)) {
        // No engine reads a text for these; the deck would be silently wrong.
        raiseError(vberr::Overflow);
    }
    QString t = text.isEmpty() ? ShortDotTextSng(CSng(value)) : text;
    t = t.trimmed();
    qsizetype e = t.indexOf(QLatin1Char('E'));
    if (e < 0) {
        return t.contains(QLatin1Char('.')) ? t : t + QLatin1Char('.');
    }
    if (!t.left(e).contains(QLatin1Char('.'))) {
        t.insert(e, QLatin1Char('.'));
        ++e;
    }
    if (t.size() <= width) {
        return t;
    }
    // Only the padding zero of a two-digit exponent goes: E+07 becomes E+7, E+100 stays.
    const qsizetype d0 = firstExponentDigit(t, e);
    if (d0 >= 0 && d0 == t.size() - 2 && t[d0] == QLatin1Char('0')) {
        t.remove(d0, 1);
    }
    if (t.size() <= width) {
        return t;
    }
    const QString head = t.left(e);
    const QString tail = t.mid(e);
    const qsizetype p = head.indexOf(QLatin1Char('.')) + 1;
    // Decimals kept so that head and tail together fill the width; never fewer than none.
    qsizetype decimals = head.size() + width - p - t.size();
    if (decimals < 0) {
        decimals = 0;
    }
    double m = 0.0;
    LeadingDotNumber(head, m);
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    QString mantissa = ShortDotTextDbl(roundHalfEven(m * scale) / scale);
    // A mantissa rounded up to a whole number (9.99 to 10) still carries its point.
    if (!mantissa.contains(QLatin1Char('.'))) {
        mantissa += QLatin1Char('.');
    }
    return mantissa + tail;
}

QString NecDeckTranslator::FormatDeckText(const QString& text, int width) {
    return FormatDeckNumber(0.0, text, width);
}

QString NecDeckTranslator::FormatDeckList(const std::vector<double>& values) {
    QString out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += QLatin1Char(',');
        }
        out += FormatDeckNumber(values[i], QString(), 9);
    }
    return out;
}
