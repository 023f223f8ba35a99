/*
 * Turns numbers into text and text into numbers around one shared decimal separator, which starts
 * as a dot and changes through setDecimalDelim or CheckDecimalDelimChange. The formatters reduce a
 * value to decimal digits and an exponent, then place the separator themselves; rounding can add a
 * digit, so a carry has to be followed by a corrected exponent or digit count. The readers hand a
 * byte string with a dot to std::from_chars, which ignores the locale. A dot flag, or a function
 * with Dot in its name, gives text that does not depend on the shared separator.
 */
#include "common/numformat.h"

#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/vbconv.h"
#include "common/vvariant.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Looked up at each call and not cached, so a change takes effect with the next number formatted
// or parsed.
QChar g_decimalDelim = QLatin1Char('.');

// A positive value as significant digits d1 d2 ... and the decimal exponent of d1.
struct Digits {
    std::string digits;
    int exponent = 0;
};

// |v| rounded to nSig significant digits from its exact binary value (ties to even).
Digits sciDigits(double v, int nSig) {
    // v must be finite, as infinity has no digits to collect. Callers ask for 7 or 15 digits,
    // which fit with point and exponent well inside 64 characters.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, nSig - 1);
    Digits d;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits.push_back(*p);
        }
    }
    if (p < res.ptr) {
        ++p;
        int e = 0;
        // std::from_chars refuses a leading plus sign, so the one in "e+05" is stepped over; a
        // minus is read with the number.
        const char* first = (*p == '+') ? p + 1 : p;
        std::from_chars(first, res.ptr, e);
        d.exponent = e;
    }
    return d;
}

void stripTrailingZeros(std::string& s) {
    // One digit stays even if it is 0, so the string never becomes empty here.
    while (s.size() > 1 && s.back() == '0') {
        s.pop_back();
    }
}

QString intText(int64_t n) {
    // An int64_t needs at most 20 characters with its sign, so to_chars has room for every value.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString generalForm(double value, int nSig, QChar sep) {
    if (std::isnan(value)) {
        return QStringLiteral("-1") + sep + QStringLiteral("#IND");
    }
    if (std::isinf(value)) {
        return (value < 0 ? QStringLiteral("-1") : QStringLiteral("1")) + sep +
               QStringLiteral("#INF");
    }
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    Digits d = sciDigits(value, nSig);
    stripTrailingZeros(d.digits);
    const int e = d.exponent;
    QString out;
    if (value < 0) {
        out += QLatin1Char('-');
    }
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    if (e > -5 && e < nSig) {
        if (e >= 0) {
            QString intPart = digits.left(e + 1);
            // Puts back zeros lost in stripping: 1200 arrives as digits "12" with e = 3 and needs
            // four integer digits.
            while (intPart.size() < e + 1) {
                intPart += QLatin1Char('0');
            }
            out += intPart;
            if (digits.size() > e + 1) {
                out += sep;
                out += digits.mid(e + 1);
            }
        } else {
            out += QLatin1Char('0');
            out += sep;
            // For 0.0012, e is -3, so two zeros go between the separator and "12".
            out += QString(-e - 1, QLatin1Char('0'));
            out += digits;
        }
        return out;
    }
    out += digits.at(0);
    if (digits.size() > 1) {
        out += sep;
        out += digits.mid(1);
    }
    out += QLatin1Char('E');
    out += e < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int ae = std::abs(e);
    if (ae < 10) {
        out += QLatin1Char('0');
    }
    out += intText(ae);
    return out;
}

// a x 10^k with an exact power of ten where one exists.
double scale10(double a, int k) {
    if (k >= 0) {
        return a * std::pow(10.0, k);
    }
    // Dividing by 1000 rounds once; multiplying by 0.001, which has no exact binary form, would
    // bring in a second error.
    return a / std::pow(10.0, -k);
}

// Increments a digit string by one unit in its last place; true when it grew by a digit.
bool incrementDigits(std::string& s) {
    // Works from the last digit leftwards while nines turn to zeros: "129" becomes "130" and
    // returns false, "999" becomes "1000" and returns true.
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    s.insert(s.begin(), '1');
    return true;
}

// Pattern formatting rounds halves away from zero on the value's decimal text, which for a 32-bit
// float has 7 digits: 2.675 is a half, though the float lies just below it.
constexpr int kSngTextDigits = 7;

// |v| rounded to nSig significant digits.
Digits sigDigitsAway(double v, int nSig) {
    // The value goes to seven digits first and is cut afterwards. 2.675 gives "2675000"; for nSig
    // = 3 the digit after "267" is 5, so the result is "268".
    Digits d = sciDigits(v, kSngTextDigits);
    if (nSig < static_cast<int>(d.digits.size())) {
        const bool up = d.digits[static_cast<size_t>(nSig)] >= '5';
        d.digits.resize(static_cast<size_t>(nSig));
        // After a carry the extra zero is dropped and the exponent takes it up: 9.996 to three
        // digits goes from "999" to "1000", then "100" with exponent 1.
        if (up && incrementDigits(d.digits)) {
            d.digits.pop_back();
            ++d.exponent;
        }
    }
    return d;
}

// The whole number nearest to |v| x 10^nDec (halves away from zero), as digits ("0" for zero).
std::string fixedDigitsAway(double v, int nDec) {
    if (v == 0.0) {
        return "0";
    }
    const Digits d = sciDigits(v, kSngTextDigits);
    // Digits kept: those whose place is at least 10^-nDec.
    const int keep = d.exponent + 1 + nDec;
    // Even the first digit lies more than one place below the last one kept, so it cannot round
    // up: 0.006 with nDec = 1 has keep = -1.
    if (keep < 0) {
        return "0";
    }
    std::string out;
    bool up = false;
    if (keep >= static_cast<int>(d.digits.size())) {
        out = d.digits + std::string(static_cast<size_t>(keep) - d.digits.size(), '0');
    } else {
        // With keep = 0 nothing is copied, but the first digit still decides the rounding: 0.06
        // with nDec = 1 becomes "1", meaning 0.1.
        out = d.digits.substr(0, static_cast<size_t>(keep));
        up = d.digits[static_cast<size_t>(keep)] >= '5';
    }
    if (out.empty()) {
        out = "0";
    }
    if (up) {
        incrementDigits(out);
    }
    const size_t nz = out.find_first_not_of('0');
    return nz == std::string::npos ? std::string("0") : out.substr(nz);
}

QString latin(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

}  // namespace

// ---- Decimal separator ----------------------------------------------------------------------

QChar DecimalDelim() {
    return g_decimalDelim;
}

void setDecimalDelim(QChar delim) {
    g_decimalDelim = delim;
}

QChar DecimalChar(bool dotFlag) {
    return dotFlag ? QLatin1Char('.') : g_decimalDelim;
}

// A comma is the counterpart of every separator but itself.
QChar OtherDecimalDelim() {
    return g_decimalDelim != QLatin1Char(',') ? QLatin1Char(',') : QLatin1Char('.');
}

QString ToLocalDecimal(const QString& text) {
    QString out = text;
    // Only the first foreign separator is exchanged. With a dot set, "1,5" becomes "1.5"; a second
    // comma would stay.
    const qsizetype p = out.indexOf(OtherDecimalDelim());
    if (p >= 0) {
        out[p] = g_decimalDelim;
    }
    return out;
}

QString ToDotDecimal(const QString& text) {
    if (g_decimalDelim != QLatin1Char(',')) {
        return text;
    }
    QString out = text;
    const qsizetype p = out.indexOf(QLatin1Char(','));
    if (p >= 0) {
        out[p] = QLatin1Char('.');
    }
    return out;
}

// Formats 1.2 in the default locale and looks for a comma; without one the answer is a dot. The
// result is only returned, so the caller has to store it.
QChar DetectDecimalDelim() {
    const QLocale locale;
    const QString text = locale.toString(1.2, 'f', 1);
    const QChar delim = text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
    bool ok = false;
    const float back = locale.toFloat(text, &ok);
    // Reading the text back must give the very float nearest to 1.2, so the comparison needs no
    // tolerance. A mismatch warns the user but does not stop the function.
    if (!ok || back != 1.2f) {
        MsgBox(QStringLiteral("Tarvo has detected a problem formatting numbers due to an operating "
                              "system or compiler bug. Because of the bug, results may be in error "
                              "or the program may crash."),
               mb::Exclamation, QStringLiteral("Formatting Problem"));
    }
    return delim;
}

void CheckDecimalDelimChange() {
    const QChar d = DetectDecimalDelim();
    if (d == g_decimalDelim) {
        return;
    }
    // Logged before the assignment below, while the old separator is still at hand.
    LogLine(QStringLiteral("** Decimal delimiter changed from ASCII %1 to %2")
                .arg(g_decimalDelim.unicode())
                .arg(d.unicode()));
    // Stored before the shell calls, so that numbers they format through these functions already
    // carry the new separator.
    g_decimalDelim = d;
    shell().MMChangeComplete(-1, 0, 0);
    shell().RefreshCCGrid();
    MsgBox(QStringLiteral("Warning: The decimal separator has been changed by a change in Windows "
                          "settings. Please close and restart the program to prevent "
                          "malfunctions."),
           mb::Exclamation);
    shell().focusControlCenter();
}

// ---- General form and reading numbers --------------------------------------------------------

QString GeneralFormSng(float value, bool dot) {
    // Seven digits hide what widening to double exposes: 0.1f is 0.100000001490116 as a double but
    // shows as 0.1.
    return generalForm(static_cast<double>(value), 7, DecimalChar(dot));
}

QString GeneralFormDbl(double value, bool dot) {
    return generalForm(value, 15, DecimalChar(dot));
}

QString GeneralFormOf(const VVariant& value, bool dot) {
    switch (value.kind()) {
        case VVariant::Kind::Empty:
            return QString();
        case VVariant::Kind::Null:
            return QStringLiteral("Null");
        case VVariant::Kind::Bool:
        case VVariant::Kind::Int16:
        case VVariant::Kind::Int32:
        case VVariant::Kind::Text:
            // The dot flag has no effect on these kinds.
            return value.toText();
        case VVariant::Kind::Single:
            return GeneralFormSng(static_cast<float>(value.toDouble()), dot);
        case VVariant::Kind::Double:
            return GeneralFormDbl(value.toDouble(), dot);
    }
    return QString();
}

// Strict reader: apart from blanks and tabs at the ends, the whole text must be one number, and
// value changes only on success. The characters are copied into s with a dot as separator and
// without a leading plus, the form std::from_chars accepts.
bool ParseNumber(const QString& text, QChar separator, double& value) {
    std::string s;
    s.reserve(static_cast<size_t>(text.size()));
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    qsizetype end = n;
    while (end > i && isBlank(text[end - 1])) {
        --end;
    }
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-')) {
            s.push_back('-');
        }
        ++i;
    }
    int mantissaDigits = 0;
    bool seenSep = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            s.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
        } else if (c == separator && !seenSep) {
            s.push_back('.');
            seenSep = true;
        } else {
            break;
        }
    }
    // At least one digit is needed before or after the separator, so ".5" and "5." pass while "."
    // and "-" do not.
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < end && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        s.push_back('e');
        ++i;
        if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            s.push_back(static_cast<char>(text[i].unicode()));
            ++i;
        }
        int expDigits = 0;
        for (; i < end && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
            s.push_back(static_cast<char>(text[i].unicode()));
            ++expDigits;
        }
        // An exponent letter has to be followed by digits: "1E" and "1E+" are refused.
        if (expDigits == 0) {
            return false;
        }
    }
    if (i != end) {
        return false;
    }
    double v = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number beyond the range of a double, such as 1E400, is refused too and not clipped.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

bool ParseLocalNumber(const QString& text, double& value) {
    return ParseNumber(text, g_decimalDelim, value);
}

bool ParseDotNumber(const QString& text, double& value) {
    return ParseNumber(text, QLatin1Char('.'), value);
}

// Lenient reader: takes the longest number at the start and ignores the rest, so "12abc" gives 12.
// Blanks are not skipped. It returns false only on overflow, and value is set on every path.
bool LeadingDotNumber(const QString& text, double& value) {
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    std::string s;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        if (negative) {
            s.push_back('-');
        }
        ++i;
    }
    // Decimal exponent of the first significant digit, to tell overflow from underflow.
    int intDigits = 0;
    int firstSig = -1;  // index of the first nonzero digit among all mantissa digits
    int nDigits = 0;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            if (firstSig < 0 && c != QLatin1Char('0')) {
                firstSig = nDigits;
            }
            ++nDigits;
            if (!seenPoint) {
                ++intDigits;
            }
            s.push_back(static_cast<char>(c.unicode()));
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            s.push_back('.');
        } else {
            break;
        }
    }
    // Text that does not begin with a number counts as 0 and as a success.
    if (nDigits == 0) {
        value = 0.0;
        return true;
    }
    long long exp10 = 0;
    // D is accepted as an exponent letter as well and goes into s as "e". Without digits behind it
    // the letter belongs to the ignored rest: "3Dx" gives 3.
    if (i < n && QStringLiteral("EeDd").contains(text[i])) {
        qsizetype j = i + 1;
        std::string e = "e";
        bool expNegative = false;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            expNegative = text[j] == QLatin1Char('-');
            e.push_back(static_cast<char>(text[j].unicode()));
            ++j;
        }
        int expDigits = 0;
        for (; j < n && isDigit(text[j]); ++j) {
            e.push_back(static_cast<char>(text[j].unicode()));
            // Stops growing after about a million, so that a long run of exponent digits cannot
            // overflow exp10; s still receives them all.
            if (exp10 < 1000000) {
                exp10 = exp10 * 10 + (text[j].unicode() - '0');
            }
            ++expDigits;
        }
        if (expDigits > 0) {
            s += e;
            if (expNegative) {
                exp10 = -exp10;
            }
        } else {
            exp10 = 0;
        }
    }
    // A mantissa of zeros is zero whatever its exponent, as in "0E999", and has no significant
    // digit for the range test below. The sign is kept.
    if (firstSig < 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    double v = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc() && std::isfinite(v)) {
        value = v;
        return true;
    }
    // The sum is the decimal exponent of the first significant digit. "1E400" gives 1 - 1 - 0 +
    // 400 = 400, an overflow clipped to the largest double; "1E-400" gives -400 and becomes zero.
    if (intDigits - 1 - firstSig + exp10 > 0) {
        value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        return false;
    }
    value = negative ? -0.0 : 0.0;
    return true;
}

// ---- Short dot texts -------------------------------------------------------------------------

namespace {
// "0.5" becomes ".5" and "-0.5" becomes "-.5"; a plain "0" has no point and stays.
QString dropLeadingZero(QString text) {
    if (text.startsWith(QLatin1String("0."))) {
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("-0."))) {
        text.remove(1, 1);
    }
    return text;
}
}  // namespace

QString ShortDotTextSng(float value) {
    return dropLeadingZero(generalForm(static_cast<double>(value), 7, QLatin1Char('.')));
}

QString ShortDotTextDbl(double value) {
    return dropLeadingZero(generalForm(value, 15, QLatin1Char('.')));
}

// Without a precision, to_chars writes the shortest text that reads back as the same float, so
// ParseExactDot restores the value bit for bit if it is finite.
QString ExactDotText(float value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

bool ParseExactDot(const QString& text, float& value) {
    const std::string s = text.toStdString();
    float v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so blanks at either end or a leading plus make it fail, and
    // value is then left alone.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return false;
    }
    value = v;
    return true;
}

// ---- Formatters ------------------------------------------------------------------------------

float Log10Sng(float x) {
    // The divisor is ln 10 at float precision, so a result may miss a whole number slightly;
    // DecExponent corrects for that.
    static const double divisor = static_cast<double>(2.302585f);
    return static_cast<float>(std::log(static_cast<double>(x)) / divisor);
}

// x must be positive and finite. The estimate is checked by scaling x into 1..10: for 0.1 the
// logarithm falls just below -1, floor gives -2, y becomes 10 and the answer is corrected to -1.
int32_t DecExponent(float x) {
    const auto n = static_cast<int32_t>(std::floor(Log10Sng(x)));
    const auto y = static_cast<float>(scale10(static_cast<double>(x), -n));
    if (y < 1.0f) {
        return n - 1;
    }
    if (y >= 10.0f) {
        return n + 1;
    }
    return n;
}

// The first character is a minus or a blank, so positive and negative texts line up. 1234.5 with
// two decimals has e = 3, is scaled to 123.45, rounded to 123 and written as " 1.23E+03".
QString FormatExponential(float value, int32_t nDecimals, bool dotFlag, bool shortExp) {
    const QChar s = DecimalChar(dotFlag);
    if (value == 0.0f) {
        return QStringLiteral(" 0") + s + QString(std::max(nDecimals, 0), QLatin1Char('0')) +
               (shortExp ? QStringLiteral("E+0") : QStringLiteral("E+00"));
    }
    if (!std::isfinite(value)) {
        // No digits to show: the marker of the general form, behind the sign position.
        const QString t = GeneralFormSng(value, dotFlag);
        return t.startsWith(QLatin1Char('-')) ? t : QLatin1Char(' ') + t;
    }
    const int m = std::max(nDecimals, 0);
    const float a = std::fabs(value);
    int e = DecExponent(a);
    const double scaled = roundHalfEven(scale10(static_cast<double>(a), m - e));
    QString digits = intText(static_cast<int64_t>(scaled));
    // Rounding can add a digit: 9.996 with m = 2 scales to 999.6 and rounds to 1000, which has to
    // become 1.00 with the exponent one higher.
    if (digits.size() > m + 1) {
        ++e;
        digits.chop(1);
    }
    QString mantissa = digits.left(1);
    // A negative nDecimals drops the separator too: 1234 gives 1E+03, while 0 decimals give
    // 1.E+03.
    if (nDecimals >= 0) {
        mantissa += s;
        mantissa += digits.mid(1);
    }
    QString exp;
    const int ae = std::abs(e);
    exp += e < 0 ? QLatin1Char('-') : QLatin1Char('+');
    if (ae < 10 && !shortExp) {
        exp += QLatin1Char('0');
    }
    exp += intText(ae);
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + mantissa + QLatin1Char('E') +
           exp;
}

QString FormatSigDigits(float value, int32_t nSig, bool dotFlag) {
    if (nSig <= 0) {
        return GeneralFormSng(value, false);
    }
    if (value == 0.0f || !std::isfinite(value)) {
        return GeneralFormSng(value, dotFlag);
    }
    // The rounded digits are read back as a number, so that the general form picks the notation:
    // 2.675 to three digits becomes "268e-2" and then 2.68.
    const Digits d = sigDigitsAway(static_cast<double>(value), std::min(nSig, 15));
    std::string text = value < 0 ? "-" : "";
    text += d.digits;
    text += 'e';
    text += intText(d.exponent - static_cast<int>(d.digits.size()) + 1).toStdString();
    double back = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    const auto f = static_cast<float>(back);
    // Rounding up can pass the largest float: 3.402823E+38 to four digits would be 3.403E+38. The
    // unrounded value is shown then.
    return GeneralFormSng(std::isfinite(f) ? f : value, dotFlag);
}

// reserve is the room for the separator and a minus sign. Exponent 2, width 8 and reserve 1 give
// three integer digits and four decimals; a negative nDec means that the integer part does not
// fit.
void FitDigitCounts(int32_t exponent, int32_t width, int32_t reserve, int32_t& nInt,
                    int32_t& nDec) {
    nInt = std::max(exponent + 1, 0);
    nDec = width - nInt - reserve;
}

// digits is the value times 10^nDec as a whole number. "123" with nDec = 5 and nInt = 0 is filled
// up to "00123" and becomes ".00123".
QString PlaceDecimalPoint(const QString& digits, int32_t nDec, int32_t nInt, bool negative,
                          QChar separator) {
    QString t = digits;
    if (t.size() <= nDec) {
        t = QString(nDec - t.size(), QLatin1Char('0')) + t;
    }
    if (nDec > 0) {
        t = t.left(nInt) + separator + t.right(nDec);
        // At most nDec + 1 characters go, the decimals and the separator. Without that limit
        // "100.0000" would lose the zeros of its integer part as well.
        for (int i = 0; i <= nDec && !t.isEmpty(); ++i) {
            if (t.back() != QLatin1Char('0') && t.back() != separator) {
                break;
            }
            t.chop(1);
        }
    }
    if (negative) {
        t.prepend(QLatin1Char('-'));
    }
    return t;
}

QString FormatFitWidth(float value, int32_t width, int32_t padMode, bool dotFlag, int32_t nSig) {
    QString t = GeneralFormSng(value, dotFlag && nSig == 0).trimmed();
    if (nSig != 0) {
        t = FormatSigDigits(value, nSig, dotFlag);
    }
    if (width != 0 && t.size() > width && std::isfinite(value)) {
        const bool negative = value < 0;
        const int32_t reserve = negative ? 2 : 1;
        const float a = std::fabs(value);
        int32_t g = DecExponent(a);
        const int32_t x = std::abs(g) >= 10 ? 4 : 3;
        int32_t nInt = 0;
        int32_t nDec = 0;
        FitDigitCounts(g, width, reserve, nInt, nDec);
        const double scaled = roundHalfEven(scale10(static_cast<double>(a), nDec));
        QString digits;
        // 9e18 lies below the largest int64_t, about 9.22e18, so the cast cannot overflow.
        if (scaled < 9e18) {
            digits = intText(static_cast<int64_t>(scaled));
            // Rounding gained a digit, so the integer part needs one place more: 99.999 in width 5
            // gives 10000, is cut to 1000 with one decimal, and ends as 100.
            if (digits.size() > width - reserve) {
                digits.chop(1);
                ++g;
                FitDigitCounts(g, width, reserve, nInt, nDec);
            }
        } else {
            nDec = -1;  // far too large for a plain text
        }
        // x is the length of the exponent text, as in "E+9" or "E-12". Below 10^-x the leading
        // zeros would cost more than the exponent does. 1.234568E+09 in width 8 leaves 8 - 1 - 3 -
        // 1 = 3 decimals and gives 1.235E+9.
        if (g < -x || nDec < 0) {
            return FormatExponential(value, width - reserve - x - 1, dotFlag, true)
                .mid(value < 0 ? 0 : 1);
        }
        t = PlaceDecimalPoint(digits, nDec, nInt, negative, DecimalChar(dotFlag));
    }
    if (padMode != 0 && t.size() < width) {
        const QString pad(width - t.size(), QLatin1Char(' '));
        t = padMode == 1 ? t + pad : pad + t;
    }
    return t;
}

// Right-aligns the number in nInt + 1 + nDec characters. Nothing is cut off: a number that needs
// more makes the text longer. Halves round away from zero here, whereas FormatFitWidth rounds them
// to even.
QString FormatFixedWidth(float value, int32_t nDec, int32_t nInt, bool smallAsExp, bool dotFlag,
                         bool blankZeros) {
    const int32_t w = nDec + nInt + 1;
    const int32_t n = value < 0 ? 1 : 0;
    QString text;
    // Narrowed to float to match value: 0.01f lies just below the double 0.01 and would otherwise
    // count as too small for two decimals.
    const auto limit = static_cast<float>(std::pow(10.0, -nDec));
    if (!std::isfinite(value)) {
        text = GeneralFormSng(value, false);
        if (text.size() < w) {
            text.prepend(QString(w - text.size(), QLatin1Char(' ')));
        }
    } else if (smallAsExp && value != 0.0f && std::fabs(value) < limit) {
        // First digit, separator and an exponent like "E-04" take six characters, the rest are
        // decimals: 0.00012 in width 8 gives 1.20E-04. Under five characters the exponent loses
        // its padding zero.
        text = FormatExponential(value, w - n - 6, dotFlag, w - n < 5);
        if (text.startsWith(QLatin1Char(' '))) {
            text.remove(0, 1);
        }
    } else {
        std::string digits = fixedDigitsAway(static_cast<double>(value), nDec);
        // Ensures a digit before the separator: 0.05 with two decimals arrives as "5" and becomes
        // "005", then 0.05.
        if (static_cast<int>(digits.size()) < nDec + 1) {
            digits.insert(0, static_cast<size_t>(nDec + 1) - digits.size(), '0');
        }
        const QString all = latin(digits);
        text = all.left(all.size() - nDec) + DecimalDelim() + all.right(nDec);
        // A value that rounds to zero gets no minus: -0.001 with two decimals shows as 0.00.
        if (value < 0 && digits.find_first_not_of('0') != std::string::npos) {
            text.prepend(QLatin1Char('-'));
        }
        if (text.size() < w) {
            text.prepend(QString(w - text.size(), QLatin1Char(' ')));
        }
    }
    if (blankZeros || dotFlag) {
        const qsizetype p = text.indexOf(DecimalDelim());  // 0-based
        if (p >= 0) {
            // The zeros of an exponent are digits, not padding.
            if (blankZeros && !text.contains(QLatin1Char('E'))) {
                // Zeros turn into blanks and are not removed, so the separators of a column stay
                // aligned. The loop ends before the separator, so 2.000 keeps its "2." with three
                // blanks.
                for (qsizetype i = std::min<qsizetype>(w, text.size()) - 1; i > p; --i) {
                    if (text[i] != QLatin1Char('0')) {
                        break;
                    }
                    text[i] = QLatin1Char(' ');
                }
            }
            // The fixed form above is built with the shared separator and gets its dot only here.
            if (dotFlag && DecimalDelim() != QLatin1Char('.')) {
                text[p] = QLatin1Char('.');
            }
        }
    }
    return text;
}

// A number that does not fit shows its last width - 1 characters behind a percent sign: 12345 in
// width 4 gives "%345". The sign can be among those cut, as -1234 gives "%234".
QString FormatIntWidth(int32_t value, int32_t width, const QString& align) {
    const QString t = intText(value);
    if (t.size() > width) {
        if (t.size() <= 2) {
            return QString();
        }
        return QLatin1Char('%') + t.right(width - 1);
    }
    const QString pad(width - t.size(), QLatin1Char(' '));
    // Any align other than "R" or "r" puts the number on the left.
    return align.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0 ? pad + t : t + pad;
}
