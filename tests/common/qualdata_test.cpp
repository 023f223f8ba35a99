/*
 * Runs QualData, which checks and converts one entered value, through a table of entries with
 * their type code, bound code, limits and expected outcome. The outcome has separate parts:
 * whether the entry is acceptable, whether it could be converted, the converted value and the
 * message. Each row sets the program-wide decimal separator first, since both the reading of the
 * text and the numbers within messages follow it. Smaller tests after the table cover limits held
 * in single precision, the flags for blank, empty and null entries, and the helpers behind the
 * rules and messages.
 */
#include "common/qualdata.h"

#include "common/numformat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The separator is shared by the whole program, so each user must put back what it found.
class DelimScope {
public:
    // The old separator is taken in the initialiser list, before the body overwrites it.
    explicit DelimScope(QChar d) : m_old(DecimalDelim()) { setDecimalDelim(d); }
    ~DelimScope() { setDecimalDelim(m_old); }

private:
    QChar m_old;
};

// One row: what goes into QualData and what has to come out.
struct QualCase {
    const char* name;
    char delim;
    // Text, a number or a special variant. A number carries no separator, so 2.5 is accepted in a
    // comma locale where the text "12.5" is refused.
    VVariant entry;
    int32_t type;
    int32_t bound;
    VVariant limit1;
    VVariant limit2;
    // With true, a wrong separator is replaced and the entry read: "12,5" gives 12.5 in a dot
    // locale. With false, the same entry is refused with a message.
    bool fix;
    // ok and converted are independent. "0" under bound 1 converts to 0 but breaks the rule, so it
    // is converted and not ok; "W3E2" as type 10 is ok but has no number to convert.
    bool ok;
    bool converted;
    VVariant result;  // checked when converted
    // Compared in each row, also when empty, so an unexpected message on an accepted entry fails
    // the test.
    const char* message;
};

// The message names the separator in force, not the one that was typed.
const char* const kSeparatorDot = "Input contains wrong decimal separator. '.' must be used.";
const char* const kSeparatorComma = "Input contains wrong decimal separator. ',' must be used.";
const char* const kNumeric = "Value must be numeric.";
const VVariant E;  // no limit

// Built once and shared by reference. The literals are typed with care, because the expected value
// has to match what the type code produces: int16_t for 0 and 1, int32_t for 2 and 3, float for 4
// and double for 5. Type 6 keeps text as it is, while type 7 turns text into a number when it
// reads as one: " 3E2 " becomes 300.0 and "abc" stays.
const std::vector<QualCase>& cases() {
    // The type limit is checked before conversion and the bound after it. So 32001 as type 1 is
    // not converted, while 10.5 with an upper bound of 10 is converted and then refused. When both
    // fail, a bound that has its own upper limit supplies the message: 32001 under bound 12 with
    // limit 100 reports the 100, but under bound 1 it reports the 32000 of the type. Numbers
    // within a message use the local separator, as in "-2,5 and 2,5".
    static const std::vector<QualCase> c = {
        // Separators.
        {"comma in dot locale", '.', "12,5", 4, 0, E, E, false, false, false, {}, kSeparatorDot},
        {"comma fixed", '.', "12,5", 4, 0, E, E, true, true, true, 12.5f, ""},
        {"dot in comma locale", ',', "12.5", 4, 0, E, E, false, false, false, {}, kSeparatorComma},
        {"comma in comma locale", ',', "12,5", 4, 0, E, E, false, true, true, 12.5f, ""},
        {"number in comma locale", ',', 2.5, 5, 0, E, E, false, true, true, 2.5, ""},
        {"text type skips check", '.', "1,5", 6, 0, E, E, false, true, true, "1,5", ""},
        {"text for type 7 skips check", '.', "a,b", 7, 0, E, E, false, true, true, "a,b", ""},
        {"field kind is checked", '.', "1,5", 9, 0, E, E, false, false, false, {}, kSeparatorDot},
        // Blank, text, numbers.
        {"blank number", '.', "", 4, 0, E, E, false, false, false, {}, kNumeric},
        {"blank text", '.', "", 6, 0, E, E, false, true, true, "", ""},
        {"letters", '.', "abc", 4, 0, E, E, false, false, false, {}, kNumeric},
        {"text as text", '.', "abc", 7, 0, E, E, false, true, true, "abc", ""},
        {"text as text, bound", '.', "abc", 7, 1, E, E, false, false, true, int16_t(0), ""},
        {"number as type 7", '.', " 3E2 ", 7, 0, E, E, false, true, true, 300.0, ""},
        {"field kind text", '.', "W3E2", 10, 0, E, E, false, true, false, int16_t(0), ""},
        // Halves to even, range on the value before rounding.
        {"2.5 -> 2", '.', "2.5", 2, 6, int32_t(10), E, false, true, true, int32_t(2), ""},
        {"3.5 -> 4", '.', "3.5", 1, 0, E, E, false, true, true, int16_t(4), ""},
        {"255.4 byte", '.', "255.4", 0, 0, E, E, false, true, true, int16_t(255), ""},
        {"255.6 byte",
         '.',
         "255.6",
         0,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Value exceeds limits for data type. Value must be between 0 and 255."},
        {"-1 byte",
         '.',
         "-1",
         0,
         2,
         E,
         E,
         false,
         false,
         false,
         {},
         "Value exceeds limits for data type. Value must be between 0 and 255."},
        // Type limits.
        {"32001 type 1",
         '.',
         "32001",
         1,
         1,
         E,
         E,
         false,
         false,
         false,
         {},
         "Value exceeds limits for data type. Value must be between + and - 32000."},
        {"32001 type 1 bound 12",
         '.',
         "32001",
         1,
         12,
         int32_t(100),
         E,
         false,
         false,
         false,
         {},
         "Value must be > 0 and less than or equal to 100."},
        {"type 2 limit",
         '.',
         "-2000000001",
         2,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Value exceeds limits for data type. Value must be between + and - 2000000000."},
        {"type 3 limit",
         '.',
         "2147483648",
         3,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Value exceeds limits for data type. Value must be between + and - 2147483647."},
        {"type 3 top", '.', "2147483647", 3, 0, E, E, false, true, true, int32_t(2147483647), ""},
        {"type 4 limit",
         '.',
         "-1.1E30",
         4,
         3,
         E,
         E,
         false,
         false,
         false,
         {},
         "Value exceeds limits for data type. Value must be between + and - 1E+30."},
        {"type 4 limit, bound 8",
         '.',
         "2E30",
         4,
         8,
         1.0,
         5.5,
         false,
         false,
         false,
         {},
         "Value must be between 1 and 5.5 inclusive."},
        {"type 5 any", '.', "1E300", 5, 0, E, E, false, true, true, 1e300, ""},
        // Each bound rule, just past it.
        {"bound 1", '.', "0", 4, 1, E, E, false, false, true, 0.0f, "Value must be positive."},
        {"bound 2", '.', "-0.001", 4, 2, E, E, false, false, true, -0.001f,
         "Value must be non-negative."},
        {"bound 3", '.', "0", 2, 3, E, E, false, false, true, int32_t(0),
         "Value must be non-zero."},
        {"bound 4", '.', "10.5", 4, 4, int32_t(10), E, false, false, true, 10.5f,
         "Value must be between 0 and 10 inclusive."},
        {"bound 5", '.', "0.99", 4, 5, E, E, false, false, true, 0.99f,
         "Value must be greater than or equal to one."},
        {"bound 6", '.', "51", 2, 6, int32_t(50), E, false, false, true, int32_t(51),
         "Value must be between 1 and 50 inclusive."},
        {"bound 7", '.', "2.1", 4, 7, E, E, false, false, true, 2.1f, "Value must be 1 or 2."},
        {"bound 7 range only", '.', "1.5", 4, 7, E, E, false, true, true, 1.5f, ""},
        {"bound 8", '.', "-3", 4, 8, -2.5f, 2.5f, false, false, true, -3.0f,
         "Value must be between -2.5 and 2.5 inclusive."},
        {"bound 8 comma", ',', "-3", 4, 8, -2.5f, 2.5f, false, false, true, -3.0f,
         "Value must be between -2,5 and 2,5 inclusive."},
        {"bound 9", '.', "1E-3", 4, 9, 1e-4, E, false, false, true, 0.001f,
         "Value must be less than or equal to 0.0001."},
        {"bound 10", '.', "4", 2, 10, int32_t(5), E, false, false, true, int32_t(4),
         "Value must be greater than or equal to 5."},
        {"bound 11", '.', "5", 2, 11, int32_t(5), E, false, false, true, int32_t(5),
         "Value must be greater than 5."},
        {"bound 12", '.', "0", 4, 12, 1e6f, E, false, false, true, 0.0f,
         "Value must be > 0 and less than or equal to 1000000."},
        {"bound 13", '.', "100.01", 4, 13, E, E, false, false, true, 100.01f,
         "Value must be between 0 and 100."},
        {"bound 13 edge", '.', "100", 4, 13, E, E, false, true, true, 100.0f, ""},
        {"bound 14 never", '.', "1", 4, 14, E, E, false, false, true, 1.0f, "Value must be ."},
        // Unexpected entries.
        {"Empty",
         '.',
         VVariant(),
         4,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Unexpected error: Empty variant sent to QualData. Data Type = 4, Data Bound = 0 Please "
         "record this message and contact the developer."},
        {"Null",
         '.',
         VVariant::null(),
         2,
         1,
         E,
         E,
         false,
         false,
         false,
         {},
         "Unexpected error: Null variant sent to QualData. Data Type = 2, Data Bound = 1 Please "
         "record this message and contact the developer."},
        {"Null type 7", '.', VVariant::null(), 7, 0, E, E, false, true, true, int16_t(0), ""},
        {"Null type 7 bound", '.', VVariant::null(), 7, 1, E, E, false, false, true, int16_t(0),
         "Unexpected error: Null variant sent to QualData. Data Type = 7, Data Bound = 1 Please "
         "record this message and contact the developer."},
        {"NaN",
         '.',
         std::numeric_limits<double>::quiet_NaN(),
         5,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Unexpected error: QNAN variant sent to QualData. Data Type = 5, Data Bound = 0 Please "
         "record this message and contact the developer."},
        {"infinity",
         '.',
         std::numeric_limits<float>::infinity(),
         4,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Unexpected error: QNAN variant sent to QualData. Data Type = 4, Data Bound = 0 Please "
         "record this message and contact the developer."},
        {"infinity in comma locale",
         ',',
         std::numeric_limits<double>::infinity(),
         5,
         0,
         E,
         E,
         false,
         false,
         false,
         {},
         "Unexpected error: QNAN variant sent to QualData. Data Type = 5, Data Bound = 0 Please "
         "record this message and contact the developer."},
    };
    return c;
}

}  // namespace

TEST(QualData, CaseTable) {
    for (const QualCase& c : cases()) {
        // Created anew for each row and destroyed at the end of the pass, so rows with different
        // separators can follow each other in any order.
        DelimScope scope(QLatin1Char(c.delim));
        const QualDataResult r = QualData(c.entry, c.type, c.bound, c.limit1, c.limit2, c.fix);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.converted, c.converted) << c.name;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.name;
        if (c.converted) {
            // The kind is printed beside the value because two variants can show the same text and
            // still differ in kind, for example 4 as int16_t and as int32_t.
            EXPECT_TRUE(r.result == c.result)
                << c.name << ": " << GeneralFormOf(r.result).toStdString() << " kind "
                << int(r.result.kind());
        } else {
            // Without a conversion the result is an int16_t zero. A caller has to look at
            // converted first, since the zero alone could also be a real entry.
            EXPECT_TRUE(r.result == VVariant(int16_t(0))) << c.name;
        }
    }
}

// A bound kept in single precision means the number it shows: 0.1f is 0.100000001490116 as a
// double, which an entry of 0.1 read at double precision would fall short of.
TEST(QualData, SinglePrecisionBoundsMeanTheNumberTheyShow) {
    DelimScope scope(QLatin1Char('.'));
    // Read at double precision the entry is 0.1, which is less than the widened limit
    // 0.100000001490116. It passes only if the limit is taken as the 0.1 it displays.
    QualDataResult r = QualData("0.1", QualDataType::Single, QualBoundCode::Between,
                                VVariant(0.1f), VVariant(90.0f));
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    // The same case for a one-sided rule: 0.3f widens to about 0.300000012, just above the entry.
    r = QualData("0.3", QualDataType::Single, QualBoundCode::AtLeast, VVariant(0.3f));
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    // A value really below the limit still fails, so the comparison has not simply become
    // tolerant.
    r = QualData("0.09", QualDataType::Single, QualBoundCode::Between, VVariant(0.1f),
                 VVariant(90.0f));
    EXPECT_FALSE(r.ok);
    // The message shows the limit in its short form too, not with the digits of the widened value.
    EXPECT_EQ(r.message, QStringLiteral("Value must be between 0.1 and 90 inclusive."));
}

// Three kinds of nothing are kept apart: text without content, a variant that was never set, and a
// null. A message or a default can then depend on which one it was.
TEST(QualData, Flags) {
    DelimScope scope(QLatin1Char('.'));
    QualDataResult r = QualData("", 4, 0);
    EXPECT_TRUE(r.isBlank);
    EXPECT_FALSE(r.isEmpty || r.isNull);
    // Type 6 takes text, yet an empty variant is still reported as empty and not as blank text.
    r = QualData(VVariant(), 6, 0);
    EXPECT_TRUE(r.isEmpty);
    EXPECT_FALSE(r.isBlank);
    r = QualData(VVariant::null(), 7, 0);
    EXPECT_TRUE(r.isNull);
    // An ordinary number sets none of the three flags.
    r = QualData("7", 4, 0);
    EXPECT_FALSE(r.isBlank || r.isEmpty || r.isNull);
}

TEST(QualData, RuleTexts) {
    EXPECT_EQ(BoundRuleText(0), "");
    // An unknown bound code gives an empty rule text, the same as code 0, which has no rule.
    EXPECT_EQ(BoundRuleText(99), "");
    // No value meets code 14, not even 1; in the table its message therefore has nothing between
    // "be" and the full stop.
    EXPECT_FALSE(MeetsBound(1, 14));
    // Code 0 sets no bound, so even a very large negative number passes.
    EXPECT_TRUE(MeetsBound(-1e30, 0));
    // The type and bound codes become part of the text, so a reported message shows which call led
    // to it.
    EXPECT_EQ(UnexpectedEntryText("Empty", 4, 0),
              "Unexpected error: Empty variant sent to QualData. Data Type = 4, Data Bound = 0 "
              "Please record this message and contact the developer.");
    EXPECT_TRUE(HasBadNumberText(VVariant("12x")));
    // A variant that already holds a number has no text that could be misread.
    EXPECT_FALSE(HasBadNumberText(VVariant(1.5)));
}
