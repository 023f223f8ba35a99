#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

class VVariant;

// The one place where numbers become texts and texts become numbers.
//
// Two kinds of number text exist:
//  - local texts, shown to and typed by the user, with the decimal separator of the user's locale
//    (DecimalDelim(), "," or ".");
//  - dot texts, for files that other programs read (decks, engine files, reports for tools), always
//    with ".".
// Nothing here depends on the C library's locale: digits come from std::to_chars/from_chars only.
//
// General form: what the program shows for a value without a formatter: at most 7 significant
// digits for a 32-bit float (15 for a 64-bit float), no trailing zeros, no grouping, "-" for
// negative values, plain notation while the decimal exponent lies in -5 < e < digits, else
// mantissa + "E+"/"E-" + at least two exponent digits (1E-05, 1.234568E+07).

// ---- Decimal separator ----------------------------------------------------------------------

// The separator in use for local texts ("," or "."). The start-up stores DetectDecimalDelim() in
// it before anything is read; tests set it directly.
QChar DecimalDelim();
void setDecimalDelim(QChar delim);

// "." when dotFlag is set, else DecimalDelim().
QChar DecimalChar(bool dotFlag);
// The separator that is not the local one: "," when DecimalDelim() is not ",", else ".".
QChar OtherDecimalDelim();
// The first OtherDecimalDelim() of text replaced by DecimalDelim().
QString ToLocalDecimal(const QString& text);
// With DecimalDelim() "," the first "," of text replaced by "."; otherwise text unchanged.
QString ToDotDecimal(const QString& text);

// The separator of the user's locale (QLocale(): the system locale unless a default was set).
// Warns through the dialog port when the locale cannot read back its own text of 1.2.
QChar DetectDecimalDelim();
// Notices a change of the locale's separator since the start: logs it, adopts it, lets the
// application shell refresh what shows numbers (shellport.h) and warns the user once.
void CheckDecimalDelimChange();

// ---- General form and reading numbers --------------------------------------------------------

// General form of a 32-bit float: local separator, or "." with dot set.
QString GeneralFormSng(float value, bool dot = false);
// General form of a 64-bit float (15 significant digits).
QString GeneralFormDbl(double value, bool dot = false);
// General form of a variant: numbers as above (integers in decimal, booleans "True"/"False"),
// texts as they are, Empty "". Null gives "Null".
QString GeneralFormOf(const VVariant& value, bool dot = false);
// Dot text of a 32-bit float for files: the general form with ".".
inline QString DotText(float value) {
    return GeneralFormSng(value, true);
}

// Reads a plain number: optional blanks, optional sign, digits with one separator, optional
// exponent (E or e, optional sign, digits), optional blanks. No grouping, no letters, no
// infinities. False (value untouched) when the text is not such a number or is out of range.
bool ParseLocalNumber(const QString& text, double& value);  // separator DecimalDelim()
bool ParseDotNumber(const QString& text, double& value);    // separator "."
bool ParseNumber(const QString& text, QChar separator, double& value);

// The number at the start of a text, as NEC card fields hold it: optional sign, digits with at
// most one ".", optional exponent introduced by E or D (either case) with optional sign and digits.
// Whatever follows is ignored, and a text that does not begin with a number reads as 0. False when
// the number lies beyond the range of a double: value is then the largest double of its sign. A
// number too small for a double reads as 0.
bool LeadingDotNumber(const QString& text, double& value);

// ---- Short dot texts -------------------------------------------------------------------------

// The general form with "." and without the "0" before the point of values below 1 in magnitude
// (.5, -.025, 1.234568E+07, 1E-05): the short number text of NEC cards.
QString ShortDotTextSng(float value);
QString ShortDotTextDbl(double value);
// The shortest "." text that reads back as the same float ("0.66", "1e-10"), and its reading;
// false for a text that is not wholly such a number.
QString ExactDotText(float value);
bool ParseExactDot(const QString& text, float& value);

// ---- Formatters ------------------------------------------------------------------------------

// Base-10 logarithm of a positive 32-bit float, computed as the program always has (divisor held
// as a 32-bit float).
float Log10Sng(float x);
// n with 10^n <= x < 10^(n+1), for x > 0.
int32_t DecExponent(float x);

// E notation with a sign position ("-" or a blank): FormatExponential(1234.56, 3) = " 1.235E+03".
// nDecimals at most 8; negative asks for the single leading digit without separator. shortExp
// drops the padding zero of one-digit exponents (" 1.2E+3").
QString FormatExponential(float value, int32_t nDecimals, bool dotFlag = false,
                          bool shortExp = false);

// The value cut to nSig significant digits (halves away from zero), in general form:
// (1234.567, 3) = "1230", (123456789, 3) = "1.23E+08". nSig <= 0 gives the general form with the
// local separator (dotFlag ignored).
QString FormatSigDigits(float value, int32_t nSig, bool dotFlag = false);

// The value as a text of at most width characters when possible (width 0: no limit; width at
// most 10). padMode 0 no padding, 1 trailing blanks, other leading blanks. nSig 0 starts from the
// general form, else from FormatSigDigits. A text that is too long is rebuilt from the value:
// (0.1234567, 6) = ".12346", (1234567, 6) = "1.2E+6".
QString FormatFitWidth(float value, int32_t width, int32_t padMode = 0, bool dotFlag = false,
                       int32_t nSig = 0);

// A fixed-point column of nInt + nDec + 1 characters with exactly nDec decimals (nDec >= 1),
// halves away from zero, right-aligned; a longer text is returned whole. smallAsExp switches
// values that would show as zero to E notation; blankZeros blanks trailing zeros of the fraction.
QString FormatFixedWidth(float value, int32_t nDec, int32_t nInt, bool smallAsExp = false,
                         bool dotFlag = false, bool blankZeros = false);

// A 32-bit integer in a column of width characters; align "R" (any case) right-aligns, other
// texts left-align. Too long: "%" + the last width - 1 characters, or "" for 1 or 2 characters.
QString FormatIntWidth(int32_t value, int32_t width, const QString& align);

// Helpers of FormatFitWidth.
void FitDigitCounts(int32_t exponent, int32_t width, int32_t reserve, int32_t& nInt, int32_t& nDec);
QString PlaceDecimalPoint(const QString& digits, int32_t nDec, int32_t nInt, bool negative,
                          QChar separator);
