/*
 * Runs the number formatters through a table of expected texts, once with "." and once with "," as
 * the program-wide decimal separator, then checks the integer-column, separator, parsing and
 * exponent helpers. A table row holds a callable and not a finished text, so the formatting
 * happens inside the loop, after the separator has been set. DelimScope restores the separator
 * after each use, which keeps the tests independent of their order. The last test changes the
 * default locale and needs its fake shell registered before the change check runs, because the
 * check reports through that port.
 */
#include "common/numformat.h"

#include "common/scripteddialogport.h"
#include "common/shellport.h"
#include "common/vvariant.h"
#include "portfakes.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets the separator for one test and puts the previous one back.
class DelimScope {
public:
    // m_old is initialised before the body runs, so it holds the separator that was in force
    // before d replaces it. Reading it after the call would save the new one.
    explicit DelimScope(QChar d) : m_old(DecimalDelim()) { setDecimalDelim(d); }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
    ~DelimScope() { setDecimalDelim(m_old); }

private:
    QChar m_old;
};

// One row of the table. The name appears only in failure messages, where it tells which of the
// many calls went wrong.
struct FormatCase {
    const char* name;
    // Deferred on purpose: the separator that counts is the one in force when the function is
    // called, so one row serves both passes.
    std::function<QString()> call;
    const char* dotResult;  // with DecimalDelim "."
    bool dotFlag;           // the call asks for "." whatever the separator
};

// The same text with the local separator ",": every "." becomes ",", unless the call asks for dots.
QString underComma(const FormatCase& c) {
    // The markers for failed calculations follow the separator too: " 1.#INF" is expected as "
    // 1,#INF". FormatSigDigits with 0 digits is the odd one out: its row passes true for dots yet
    // has dotFlag false, so "0,3333333" is expected under a comma.
    QString s = QString::fromUtf8(c.dotResult);
    return c.dotFlag ? s : s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Built on the first call and then shared; the lambdas capture nothing, so they can be run again.
// In the exponential rows the first place holds a blank or the minus sign, and the short form
// drops both that blank's counterpart in width, the leading zero of the exponent: "E+4" and not
// "E+04". Rounding can carry: 9.9996 with 3 decimals becomes 10.000, so the mantissa goes back to
// 1.000 and the exponent rises to 01. With 0 decimals the point stays (" 1.E+03"), with -1 it goes
// (" 1E+03").
const std::vector<FormatCase>& formatCases() {
    // FormatFitWidth counts every character, so it gives up the leading zero to win a digit
    // (.12346 in 6 places) and turns to an exponent when the whole digits do not fit: 1234567 in 6
    // becomes 1.2E+6. FormatFixedWidth adds places before the point, the point and the decimals: 3
    // + 1 + 2 gives the 6 of "  3.14". A longer number is not cut, and blanked zeros become spaces
    // so that columns stay aligned. The general form keeps 7 digits for a float and 15 for a
    // double, so 0.1 + 0.2 reads 0.3.
    static const std::vector<FormatCase> cases = {
        // FormatExponential
        {"exp 1234.56,3", [] { return FormatExponential(1234.56f, 3); }, " 1.235E+03", false},
        {"exp 0.00123,2", [] { return FormatExponential(0.00123f, 2); }, " 1.23E-03", false},
        {"exp -45678,1,short", [] { return FormatExponential(-45678.f, 1, false, true); },
         "-4.6E+4", false},
        {"exp carry", [] { return FormatExponential(9.9996f, 3); }, " 1.000E+01", false},
        {"exp no decimals", [] { return FormatExponential(1234.56f, -1); }, " 1E+03", false},
        {"exp zero", [] { return FormatExponential(0.f, 3); }, " 0.000E+00", false},
        {"exp zero short", [] { return FormatExponential(0.f, 2, false, true); }, " 0.00E+0",
         false},
        {"exp small neg", [] { return FormatExponential(-7.5e-05f, 1, false, true); }, "-7.5E-5",
         false},
        {"exp 0 decimals", [] { return FormatExponential(1234.56f, 0); }, " 1.E+03", false},
        {"exp big exp", [] { return FormatExponential(1.5e-12f, 1); }, " 1.5E-12", false},
        {"exp dot", [] { return FormatExponential(1234.56f, 3, true); }, " 1.235E+03", true},
        // Values from a failed calculation keep their marker instead of becoming digits.
        {"exp infinity", [] { return FormatExponential(kInf, 3); }, " 1.#INF", false},
        {"exp -infinity", [] { return FormatExponential(-kInf, 2, false, true); }, "-1.#INF",
         false},
        {"exp nan", [] { return FormatExponential(kNaN, 3); }, "-1.#IND", false},
        // FormatSigDigits
        {"sig 1234.567,3", [] { return FormatSigDigits(1234.567f, 3); }, "1230", false},
        {"sig 0.012345,3", [] { return FormatSigDigits(0.012345f, 3); }, "0.0123", false},
        {"sig 14.2857,4", [] { return FormatSigDigits(14.2857f, 4); }, "14.29", false},
        {"sig 1.5E-07,4", [] { return FormatSigDigits(1.5e-07f, 4); }, "1.5E-07", false},
        {"sig 123456789,3", [] { return FormatSigDigits(123456789.f, 3); }, "1.23E+08", false},
        {"sig 9.996,3", [] { return FormatSigDigits(9.996f, 3); }, "10", false},
        {"sig -2,3", [] { return FormatSigDigits(-2.f, 3); }, "-2", false},
        {"sig 0.1,6", [] { return FormatSigDigits(0.1f, 6); }, "0.1", false},
        {"sig 1234.567,6", [] { return FormatSigDigits(1234.567f, 6); }, "1234.57", false},
        {"sig 1234.567,6 dot", [] { return FormatSigDigits(1234.567f, 6, true); }, "1234.57", true},
        {"sig half away", [] { return FormatSigDigits(0.125f, 2); }, "0.13", false},
        // A float that reads 2.675 is a half, though its binary value lies just below.
        {"sig half of the shown value", [] { return FormatSigDigits(2.675f, 3); }, "2.68", false},
        {"sig 0 = general", [] { return FormatSigDigits(1.0f / 3.0f, 0, true); }, "0.3333333",
         false},
        // FormatFitWidth
        {"fit .12346", [] { return FormatFitWidth(0.1234567f, 6); }, ".12346", false},
        {"fit 1234.6", [] { return FormatFitWidth(1234.5678f, 6); }, "1234.6", false},
        {"fit -1235", [] { return FormatFitWidth(-1234.5678f, 6); }, "-1235", false},
        {"fit 1.2E+6", [] { return FormatFitWidth(1234567.f, 6); }, "1.2E+6", false},
        {"fit 1.2E-5", [] { return FormatFitWidth(1.234e-05f, 6); }, "1.2E-5", false},
        {"fit 1.E+4", [] { return FormatFitWidth(12345.6f, 5); }, "1.E+4", false},
        {"fit -.5", [] { return FormatFitWidth(-0.5f, 3); }, "-.5", false},
        {"fit 10", [] { return FormatFitWidth(9.99f, 3); }, "10", false},
        {"fit fits", [] { return FormatFitWidth(0.05f, 4); }, "0.05", false},
        {"fit pad right", [] { return FormatFitWidth(12.5f, 9, 1, false, 6); }, "12.5     ", false},
        {"fit pad left", [] { return FormatFitWidth(12.5f, 9, 2, false, 6); }, "     12.5", false},
        {"fit from value", [] { return FormatFitWidth(123456789.f, 9, 1, false, 6); }, "1.2346E+8",
         false},
        {"fit deck field", [] { return FormatFitWidth(0.0254f, 9, 0, true, 0); }, "0.0254", true},
        {"fit deck rebuilt", [] { return FormatFitWidth(-0.123456f, 5, 0, true, 0); }, "-.123",
         true},
        {"fit long exp", [] { return FormatFitWidth(-1.5e-20f, 9); }, "-1.5E-20", false},
        {"fit no limit", [] { return FormatFitWidth(1.0f / 3.0f, 0); }, "0.3333333", false},
        // FormatFixedWidth
        {"fixed 3.14", [] { return FormatFixedWidth(3.14159f, 2, 3); }, "  3.14", false},
        {"fixed -3.14", [] { return FormatFixedWidth(-3.14159f, 2, 3); }, " -3.14", false},
        {"fixed too long", [] { return FormatFixedWidth(12345.678f, 2, 3); }, "12345.68", false},
        {"fixed blank zeros", [] { return FormatFixedWidth(1.5f, 3, 2, false, false, true); },
         " 1.5  ", false},
        {"fixed blank zeros 2", [] { return FormatFixedWidth(2.5f, 2, 4, false, false, true); },
         "   2.5 ", false},
        {"fixed all zeros", [] { return FormatFixedWidth(2.f, 2, 4, false, false, true); },
         "   2.  ", false},
        {"fixed small exp", [] { return FormatFixedWidth(0.0004f, 3, 2, true); }, "4.E-04", false},
        {"fixed small exp neg", [] { return FormatFixedWidth(-0.0004f, 3, 2, true); }, "-4E-04",
         false},
        {"fixed small plain", [] { return FormatFixedWidth(0.0004f, 3, 2); }, " 0.000", false},
        {"fixed half away", [] { return FormatFixedWidth(0.125f, 2, 3); }, "  0.13", false},
        {"fixed half of the shown value", [] { return FormatFixedWidth(0.005f, 2, 3); }, "  0.01",
         false},
        {"fixed negative half", [] { return FormatFixedWidth(-1.005f, 2, 3); }, " -1.01", false},
        {"fixed dot", [] { return FormatFixedWidth(3.14159f, 2, 3, false, true); }, "  3.14", true},
        {"fixed infinity", [] { return FormatFixedWidth(kInf, 2, 4); }, " 1.#INF", false},
        {"fixed nan", [] { return FormatFixedWidth(kNaN, 2, 3); }, "-1.#IND", false},
        {"fixed infinity dot", [] { return FormatFixedWidth(-kInf, 2, 4, false, true); }, "-1.#INF",
         true},
        // Blanking trailing zeros must not eat the zero of an exponent.
        {"fixed small exp blank", [] { return FormatFixedWidth(1e-10f, 3, 2, true, false, true); },
         "1.E-10", false},
        // General form
        {"gen plain small", [] { return GeneralFormSng(0.0001f); }, "0.0001", false},
        {"gen E small", [] { return GeneralFormSng(0.00001f); }, "1E-05", false},
        {"gen 7 digits", [] { return GeneralFormSng(1234567.f); }, "1234567", false},
        {"gen E big", [] { return GeneralFormSng(12345678.f); }, "1.234568E+07", false},
        {"gen negative", [] { return GeneralFormSng(-1.5e-07f); }, "-1.5E-07", false},
        {"gen float 0.1", [] { return GeneralFormSng(0.1f); }, "0.1", false},
        {"gen double", [] { return GeneralFormDbl(0.1 + 0.2); }, "0.3", false},
        {"gen double big", [] { return GeneralFormDbl(1e15); }, "1E+15", false},
        {"gen dot", [] { return GeneralFormSng(2.5f, true); }, "2.5", true},
    };
    return cases;
}

}  // namespace

// A formatter that writes a fixed "." where the local separator is due passes the first half and
// fails the second; one that ignores a request for dots fails there as well.
TEST(NumFormat, FormattersUnderBothSeparators) {
    for (const FormatCase& c : formatCases()) {
        {
            // The extra braces end this scope before the next one starts, so each pass sets its
            // separator from the same starting state.
            DelimScope scope(QLatin1Char('.'));
            EXPECT_EQ(c.call(), QString::fromUtf8(c.dotResult)) << c.name << " with '.'";
        }
        {
            DelimScope scope(QLatin1Char(','));
            EXPECT_EQ(c.call(), underComma(c)) << c.name << " with ','";
        }
    }
}

// A number too wide for its column gives a "%" followed by as many of its last digits as fit, so a
// cut value cannot be mistaken for a real one: 123456 in 5 places is "%3456".
TEST(NumFormat, IntegerColumns) {
    EXPECT_EQ(FormatIntWidth(123456, 5, "R"), "%3456");
    EXPECT_EQ(FormatIntWidth(42, 5, "r"), "   42");
    EXPECT_EQ(FormatIntWidth(42, 5, "L"), "42   ");
    // Two digits do not fit in one place, and a lone "%" is not shown either: the result is empty.
    EXPECT_EQ(FormatIntWidth(10, 1, "R"), "");
    EXPECT_EQ(FormatIntWidth(1234, 3, "R"), "%34");
    // Exactly as wide as the column, so no overflow mark.
    EXPECT_EQ(FormatIntWidth(999, 3, "R"), "999");
    // The minus sign takes a place of its own, and an empty side letter pads on the right as "L"
    // does.
    EXPECT_EQ(FormatIntWidth(-5, 3, ""), "-5 ");
}

// The helpers swap separators in the text of a single number. They do not parse it, so they
// neither reject nor repair text that is no number.
TEST(NumFormat, SeparatorHelpers) {
    {
        DelimScope scope(QLatin1Char(','));
        EXPECT_EQ(OtherDecimalDelim(), QLatin1Char('.'));
        EXPECT_EQ(ToLocalDecimal("1.5"), "1,5");
        EXPECT_EQ(ToLocalDecimal("1,5"), "1,5");
        // Only the first comma changes, so a list of numbers must be split before it is converted.
        EXPECT_EQ(ToDotDecimal("1,5;2,5"), "1.5;2,5");
        EXPECT_EQ(DecimalChar(false), QLatin1Char(','));
        EXPECT_EQ(DecimalChar(true), QLatin1Char('.'));
    }
    {
        DelimScope scope(QLatin1Char('.'));
        EXPECT_EQ(OtherDecimalDelim(), QLatin1Char(','));
        EXPECT_EQ(ToLocalDecimal("1,5"), "1.5");
        // Again the first comma only, which here is a grouping mark: the result is still no
        // readable number.
        EXPECT_EQ(ToLocalDecimal("1,000,5"), "1.000,5");
        EXPECT_EQ(ToLocalDecimal(""), "");
        // With "." already the local separator there is nothing to convert, so a comma in the text
        // stays.
        EXPECT_EQ(ToDotDecimal("1,5"), "1,5");
    }
}

// Blanks around the number, a sign, an exponent and a missing digit on one side of the separator
// are accepted. Grouping marks, hexadecimal, the words for infinity and NaN, an unfinished
// exponent and blanks inside the number are refused.
TEST(NumFormat, ReadsPlainNumbersOnly) {
    struct Case {
        const char* text;
        // The separator is an argument here, so this test does not depend on the program-wide one
        // and needs no DelimScope.
        QChar sep;
        bool ok;
        double value;
    };
    // 1E400 is well formed but beyond the range of a double (about 1.8E308). It has to fail and
    // not come back as infinity.
    const Case cases[] = {
        {"12.5", '.', true, 12.5},  {" -1.5e3 ", '.', true, -1500},
        {"+.5", '.', true, 0.5},    {"5.", '.', true, 5},
        {"12,5", ',', true, 12.5},  {"12.5", ',', false, 0},
        {"1,000.5", '.', false, 0}, {"", '.', false, 0},
        {"-", '.', false, 0},       {"1e", '.', false, 0},
        {"abc", '.', false, 0},     {"inf", '.', false, 0},
        {"nan", '.', false, 0},     {"0x10", '.', false, 0},
        {"1E400", '.', false, 0},   {"1.2.3", '.', false, 0},
        {"1 2", '.', false, 0},     {"2E-3", ',', true, 0.002},
    };
    for (const Case& c : cases) {
        // No row expects -99, so it shows whether the output was written. A failed parse must
        // leave the caller's value as it was.
        double v = -99;
        EXPECT_EQ(ParseNumber(QString::fromUtf8(c.text), c.sep, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, -99) << c.text;
        }
    }
}

// The exponent is rounded down, not toward zero, so 0.001 gives -3. Powers of ten lie on the
// border between two exponents, where a logarithm that is off in its last bit would land one
// beside the right result: 10 must give 1 while 9.999999 still gives 0.
TEST(NumFormat, DecExponentAtPowersOfTen) {
    EXPECT_EQ(DecExponent(1.0f), 0);
    EXPECT_EQ(DecExponent(10.0f), 1);
    EXPECT_EQ(DecExponent(9.999999f), 0);
    EXPECT_EQ(DecExponent(0.001f), -3);
    EXPECT_EQ(DecExponent(1e30f), 30);
    EXPECT_EQ(DecExponent(1e-30f), -30);
}

TEST(NumFormat, GeneralFormOfVariants) {
    // A comma makes the effect of the second argument visible: the same 2.5 reads "2,5" without it
    // and "2.5" with it.
    DelimScope scope(QLatin1Char(','));
    EXPECT_EQ(GeneralFormOf(VVariant(2.5)), "2,5");
    EXPECT_EQ(GeneralFormOf(VVariant(2.5f), true), "2.5");
    EXPECT_EQ(GeneralFormOf(VVariant(int32_t(-7))), "-7");
    // An empty variant gives empty text and not "0", so a missing value stays distinguishable from
    // a zero.
    EXPECT_EQ(GeneralFormOf(VVariant()), "");
    // Only the "#" of the marker is checked here, which is enough to tell it from digits.
    EXPECT_TRUE(GeneralFormSng(std::numeric_limits<float>::infinity()).contains('#'));
    EXPECT_TRUE(GeneralFormDbl(std::nan("")).contains('#'));
}

namespace {
// Keeps the shell calls in the order they arrive and acts as the current shell port for as long as
// it lives.
class RecordingShell : public ShellPortStub {
public:
    RecordingShell() { setShellPort(this); }
    // The port refers to an object local to the test, so it must be withdrawn before that object
    // is gone.
    ~RecordingShell() override { setShellPort(nullptr); }
    // The kind goes into the text, so that the test can tell one change notice from another; the
    // other two arguments are dropped.
    void MMChangeComplete(int32_t kind, int32_t, int32_t) override {
        calls << QStringLiteral("MM%1").arg(kind);
    }
    void RefreshCCGrid() override { calls << "grid"; }
    void focusControlCenter() override { calls << "focus"; }
    QStringList calls;
};
}  // namespace

TEST(NumFormat, DetectsLocaleSeparatorAndNoticesAChangeOnce) {
    // A default-constructed QLocale takes the current default, which is what the end of the test
    // puts back.
    const QLocale old;
    ScriptedDialogPort port;
    RecordingShell shellPort;
    // Fixes the starting separator and also undoes the change to "," that the check makes below.
    DelimScope scope(QLatin1Char('.'));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DetectDecimalDelim(), QLatin1Char('.'));
    // The locale and the stored separator agree, so the check must stay silent.
    CheckDecimalDelimChange();
    EXPECT_TRUE(port.asked().isEmpty());

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DetectDecimalDelim(), QLatin1Char(','));
    CheckDecimalDelimChange();
    // The second call finds the comma already stored. That is why exactly one message and one
    // round of shell calls are expected below.
    CheckDecimalDelimChange();
    EXPECT_EQ(DecimalDelim(), QLatin1Char(','));
    // An assertion and not an expectation, since the next line reads the first message.
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_TRUE(port.messages()[0].startsWith("Warning: The decimal separator has been changed"));
    // The change notice comes before the grid is redrawn, and the focus returns last.
    EXPECT_EQ(shellPort.calls, QStringList({"MM-1", "grid", "focus"}));
    QLocale::setDefault(old);
}
