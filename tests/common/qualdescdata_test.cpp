/*
 * Feeds typed entries to QualDescData and compares the verdict, the message and up to three result
 * values with what is expected. Most of the work is in a table: cases() supplies the rows and
 * NotationsPerKind runs them, while the later tests change one piece of global state and look at
 * its effect. The parser reads the current description, the engine state, the decimal separator
 * and the negative-RLC switch, so the fixture puts all four into a known state before and after a
 * test. QualLetterEntry, which takes all it needs as arguments, is tested without the fixture.
 */
#include "model/qualdescdata.h"

#include "common/enginecaps.h"
#include "common/numformat.h"
#include "model/description.h"

#include <gtest/gtest.h>

namespace {

// A description of ten wires in metres, the NEC-2 engine, decimal point, no negative RLC.
class QualDescDataTest : public ::testing::Test {
protected:
    // The order matters: resetCurDesc() comes before the fields are set, or it would wipe the wire
    // count and factors again. Ten wires is what makes "11" fail for kind 10 and gives kWireRange
    // its upper number.
    void SetUp() override {
        // Saved before it is overwritten, because the separator is shared by the whole test
        // program and TearDown has to put it back.
        m_oldDelim = DecimalDelim();
        setDecimalDelim(QLatin1Char('.'));
        resetCurDesc();
        curDesc().DescRecord.NWires = 10;
        curDesc().LenFactor = 1;
        curDesc().DiaFactor = 1000;
        resetEngineState();
        setNegRLCAllowed(false);
    }
    // Undoes what a test body changed as well as what SetUp did, for instance NWires = 2 or
    // CurCEIsNEC4or5 = true, so that the order of the tests does not matter.
    void TearDown() override {
        setDecimalDelim(m_oldDelim);
        resetCurDesc();
        resetEngineState();
        setNegRLCAllowed(false);
    }

private:
    QChar m_oldDelim;
};

const VVariant E;  // not checked / no limit

// One call of QualDescData and its expected outcome. The first four fields are inputs and the rest
// are expectations. The verdict and the message are compared for each row, the three results only
// where the row gives a value.
struct DescCase {
    const char* entry;
    int32_t kind;
    int32_t mode;
    // Highest wire number accepted by W#E# for kind 9, so "W12E1" fails against 10. Kinds 10 to 12
    // pass E here and are still held to ten wires, which come from the description.
    VVariant limit1;
    bool ok;
    // The main value, whose type is part of the expectation: a gauge such as "#14" gives the
    // integer 14, a plain diameter "2" gives the float 2.0. An electrical length comes back
    // negated, so "90D" gives -90.
    VVariant result;   // checked when not Empty
    // The second half of a two-part entry. For kind 9 it is the end number, so "W3E2" gives 2. For
    // kinds 10 to 12 it is the position in percent: E1 gives 0, C gives 50 and E2 gives 100. For
    // the stub entries it is kStubOpen or kStubShorted.
    VVariant result2;  // checked when not Empty
    // Tells the caller which notation was used, since the value alone does not. For kind 9, 0 is a
    // plain number, 1 is W#E#, 2 and 3 are RA and RE, 4 is L, 5 is L+ or L-, 6 is L* or L/, and 7
    // is ++ or --. Kinds 8 and 14 to 16 use a bool instead: true for a gauge, a letter or a blank.
    VVariant result3;  // checked when not Empty
    // Compared even when empty, so a refused row with "" states that the entry is turned down
    // without any text, as "X" is for kind 9.
    const char* message;
};

// The 10 is the fixture's wire count for kinds 10 to 12 and the limit1 of the rows for kind 9;
// change one and this text must follow.
const char* const kWireRange = "Wire number must be between 1 and 10.";
const char* const kWFollow = "Wire number must follow 'W' in coordinate shortcut.";
const char* const kEndNr = "End number must be 1 or 2.";
const char* const kNumOrWE = "Value must be numeric or in form W#E#.";
const char* const kWEC = "Invalid wire end or center specification in coordinate shortcut.";
const char* const kVExample =
    "Virtual segment must be specified as 'V' followed by a number between 1 and 999 (example: "
    "V101).";
const char* const kEnd = "Value must be 1, 2, 'B', or 'Both'.";
// A typed zero for rows that expect the integer 0. Unlike E it is a real expectation and is
// compared.
const int32_t I0 = 0;

// The same entry can pass or fail depending on kind and mode, so rows for one notation stand side
// by side: "W3E2" is not numeric in mode 0 but is wire 3, end 2 in modes 1 and 2, and "L5" is
// refused in mode 1 while "L2.5" passes in mode 2. "L/4" is returned as the factor 0.25 under the
// same code as "L*3".
const std::vector<DescCase>& cases() {
    // Built on the first call, when the namespace constants the rows copy, E among them, have
    // already been initialised.
    static const std::vector<DescCase> c = {
        // Kind 8: diameters and gauges.
        {"2", 8, 0, E, true, 2.0f, E, false, ""},
        {"0", 8, 0, E, false, E, E, E, "Value must be positive."},
        {"#14", 8, 0, E, true, int32_t(14), E, true, ""},
        {" #14 ", 8, 0, E, true, int32_t(14), E, true, ""},
        {"#0", 8, 0, E, true, I0, E, true, ""},
        {"#100", 8, 0, E, true, int32_t(100), E, true, ""},
        {"#00", 8, 0, E, false, E, E, E, "Gauge larger than #0 not allowed."},
        {"#05", 8, 0, E, false, E, E, E, "Gauge larger than #0 not allowed."},
        {"#101", 8, 0, E, false, E, E, E, "Gauge must be between 0 and 100."},
        {"#-2", 8, 0, E, false, E, E, E, "Gauge must be between 0 and 100."},
        {"#", 8, 0, E, false, E, E, E, "'#' must be followed by a number."},
        {"#ab", 8, 0, E, false, E, E, E, "'#' must be followed by a number."},
        {"abc", 8, 0, E, false, E, E, E, "Entry must be numeric."},
        {"", 8, 0, E, false, E, E, E, "Entry must be numeric."},
        // Kind 9: coordinates and their shortcuts.
        {"-1.5", 9, 0, int32_t(10), true, -1.5f, E, I0, ""},
        {"W3E2", 9, 0, int32_t(10), false, E, E, E, "Value must be numeric."},
        {"w3e2", 9, 2, int32_t(10), true, int32_t(3), int32_t(2), int32_t(1), ""},
        {"W3E2", 9, 1, int32_t(10), true, int32_t(3), int32_t(2), int32_t(1), ""},
        {"W3E3", 9, 2, int32_t(10), false, E, E, E, kEndNr},
        {"W3E3", 9, 1, int32_t(10), false, E, E, E, kNumOrWE},
        {"L5", 9, 1, int32_t(10), false, E, E, E, kNumOrWE},
        {"W12E1", 9, 2, int32_t(10), false, E, E, E, kWireRange},
        {"WXE1", 9, 2, int32_t(10), false, E, E, E, kWFollow},
        {"W3E12", 9, 2, int32_t(10), false, E, E, E,
         "Invalid wire end specification in coordinate shortcut."},
        {"WE1", 9, 2, int32_t(10), false, E, E, E,
         "Invalid wire end specification in coordinate shortcut."},
        {"L2.5", 9, 2, E, true, 2.5f, E, int32_t(4), ""},
        {"L+2", 9, 2, E, true, 2.0f, E, int32_t(5), ""},
        {"L-2", 9, 2, E, true, -2.0f, E, int32_t(5), ""},
        {"L*3", 9, 2, E, true, 3.0f, E, int32_t(6), ""},
        {"L/4", 9, 2, E, true, 0.25f, E, int32_t(6), ""},
        {"L-0", 9, 2, E, false, E, E, E, "Value must be non-zero."},
        {"L0", 9, 2, E, false, E, E, E, "Value must be non-zero."},
        {"L", 9, 2, E, false, E, E, E, "Incomplete length specification."},
        {"L*", 9, 2, E, false, E, E, E, "Incomplete length specification."},
        {"LX", 9, 2, E, false, E, E, E, "Invalid length specification."},
        {"L*X", 9, 2, E, false, E, E, E, "Invalid length specification."},
        {"++0.5", 9, 2, E, true, 0.5f, E, int32_t(7), ""},
        {"--0.5", 9, 2, E, true, -0.5f, E, int32_t(7), ""},
        {"--", 9, 2, E, false, E, E, E, "Numerical value must follow '++' or '--'."},
        {"++-1", 9, 2, E, false, E, E, E, "Value must be positive."},
        {"RA30", 9, 2, E, true, 30.0f, E, int32_t(2), ""},
        {"re-45", 9, 2, E, true, -45.0f, E, int32_t(3), ""},
        {"RAX", 9, 2, E, false, E, E, E, "Numerical value must follow 'RA' or 'RE'."},
        {"X", 9, 2, E, false, E, E, E, ""},
        // Kinds 10-12: where an item sits.
        {"3", 10, 0, E, true, int32_t(3), E, I0, ""},
        {"11", 10, 0, E, false, E, E, E, "Value must be between 1 and 10 inclusive."},
        {"W2E1", 10, 0, E, false, E, E, E, "Value must be numeric."},
        {"W2E2", 10, 1, E, true, int32_t(2), int32_t(100), int32_t(1), ""},
        {"W2E1", 12, 1, E, true, int32_t(2), I0, int32_t(1), ""},
        {"W2C", 12, 1, E, true, int32_t(2), int32_t(50), int32_t(1), ""},
        {"W2C5", 12, 1, E, false, E, E, E, kWEC},
        {"W2", 10, 1, E, false, E, E, E, kWEC},
        {"W11C", 10, 1, E, false, E, E, E, kWireRange},
        {"WQC", 10, 1, E, false, E, E, E, kWFollow},
        {"W2E5", 11, 1, E, false, E, E, E, kEndNr},
        {"O", 11, 1, E, true, I0, int32_t(kStubOpen), int32_t(2), ""},
        {"short", 11, 1, E, true, I0, int32_t(kStubShorted), int32_t(2), ""},
        {"O", 10, 1, E, false, E, E, E, ""},
        {"S", 12, 1, E, false, E, E, E, ""},
        {"v101", 10, 1, E, true, "V101", I0, I0, ""},
        {"V999", 11, 1, E, true, "V999", I0, I0, ""},
        {"V1000", 10, 1, E, false, E, E, E, "Virtual segment must have value between 1 and 999."},
        {"V0", 10, 1, E, false, E, E, E, "Virtual segment must have value between 1 and 999."},
        {"VX", 10, 1, E, false, E, E, E, kVExample},
        {"V5", 12, 1, E, false, E, E, E, ""},
        {"X", 10, 1, E, false, E, E, E, ""},
        {"50", 12, 0, E, true, 50.0f, E, I0, ""},
        {"100.5", 12, 0, E, false, E, E, E, "Value must be between 0 and 100."},
        // Kind 13: transmission-line length.
        {"2", 13, 0, E, true, 2.0f, E, I0, ""},
        {"0", 13, 0, E, false, E, E, E, "Value must be positive."},
        {"90D", 13, 1, E, true, -90.0f, E, int32_t(1), ""},
        {"90d", 13, 1, E, true, -90.0f, E, int32_t(1), ""},
        {"90D", 13, 0, E, false, E, E, E, ""},
        {"Actual", 13, 1, E, true, 0.0f, E, int32_t(2), ""},
        {"D", 13, 1, E, false, E, E, E, ""},
        {"-5D", 13, 1, E, false, E, E, E, "Value must be positive."},
        {"XD", 13, 1, E, false, E, E, E,
         "Electrical length must be a number followed by 'D' (example: 90D)."},
        {"X", 13, 1, E, false, E, E, E, ""},
        // Kinds 14-16: RLC values.
        {"4.7", 14, 0, E, true, 4.7f, E, false, ""},
        {"-1", 14, 0, E, false, E, E, E, "Value must be non-negative."},
        {"", 14, 0, E, true, E, E, true, ""},
        {"open", 14, 0, E, true, E, E, true, ""},
        {"S", 14, 0, E, false, E, E, E,
         "Entry must be blank or begin with one of the following letters: O."},
        {"s", 15, 0, E, true, E, E, true, ""},
        {"X", 16, 0, E, false, E, E, E,
         "Entry must be blank or begin with one of the following letters: S, O."},
        {"O", 16, 0, E, true, E, E, true, ""},
        // Kind 17: which end.
        {"1", 17, 0, E, true, int32_t(1), E, E, ""},
        {"2", 17, 0, E, true, int32_t(2), E, E, ""},
        {"both", 17, 0, E, true, I0, E, E, ""},
        {"b", 17, 0, E, true, I0, E, E, ""},
        {"3", 17, 0, E, false, E, E, E, kEnd},
        {"BO", 17, 0, E, false, E, E, E, kEnd},
        {"", 17, 0, E, false, E, E, E, kEnd},
    };
    return c;
}

TEST_F(QualDescDataTest, NotationsPerKind) {
    for (const DescCase& c : cases()) {
        // All rows share the expectations below, so without this trace a failure would not tell
        // which row caused it.
        SCOPED_TRACE(std::string(c.entry) + " kind " + std::to_string(c.kind) + " mode " +
                     std::to_string(c.mode));
        const QualDescResult r = QualDescData(VVariant(c.entry), c.kind, c.mode, c.limit1);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message.toStdString(), std::string(c.message));
        // Only an Empty expectation skips the comparison; a row that expects 0 or false is still
        // checked.
        if (!c.result.isEmpty()) {
            EXPECT_EQ(r.result, c.result) << r.result.toText().toStdString();
        }
        if (!c.result2.isEmpty()) {
            EXPECT_EQ(r.result2, c.result2) << r.result2.toText().toStdString();
        }
        if (!c.result3.isEmpty()) {
            EXPECT_EQ(r.result3, c.result3) << r.result3.toText().toStdString();
        }
    }
}

TEST_F(QualDescDataTest, CommonChecksComeFirst) {
    QualDescResult r = QualDescData(VVariant("1,5"), DescFieldKind::WireDia);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              QStringLiteral("Input contains wrong decimal separator. '.' must be used."));

    // The last argument lets the comma through although '.' is the current separator, and the
    // entry is read as 1.5.
    r = QualDescData(VVariant("1,5"), DescFieldKind::WireDia, 0, E, E, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, VVariant(1.5f));

    // An Empty variant is not the same as empty text: "" is a valid blank for kind 14, while a
    // variant without a value is reported as an error that names the kind by its number.
    r = QualDescData(VVariant(), DescFieldKind::TLWire);
    EXPECT_TRUE(r.isEmpty);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Unexpected error: Empty variant")));
    EXPECT_TRUE(r.message.contains(QStringLiteral("Data Type = 11")));

    // A number given as a number, not as text.
    r = QualDescData(VVariant(int32_t(4)), DescFieldKind::AttachWire, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, VVariant(int32_t(4)));

    // Any other kind is QualData's.
    r = QualDescData(VVariant("7"), QualDataType::Int32, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, VVariant(int32_t(7)));
}

TEST_F(QualDescDataTest, WireCountComesFromTheDescription) {
    // For the placement kinds the limit given is replaced by the wire count.
    curDesc().DescRecord.NWires = 2;
    // The limit of 50 would let wire 3 pass; the refusal with "1 and 2" shows that NWires was used
    // instead.
    QualDescResult r = QualDescData(VVariant("3"), DescFieldKind::AttachWire, 1, int32_t(50));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Value must be between 1 and 2 inclusive."));
    r = QualDescData(VVariant("W3C"), DescFieldKind::PosPct, 1, int32_t(50));
    EXPECT_EQ(r.message, QStringLiteral("Wire number must be between 1 and 2."));
    // Coordinates check W#E# against limit1 as given.
    r = QualDescData(VVariant("W3E1"), DescFieldKind::WireCoord, 1, int32_t(3));
    EXPECT_TRUE(r.ok);
}

TEST_F(QualDescDataTest, UnitsAndEngineKind) {
    // Line lengths are typed in the user's units and returned in metres.
    curDesc().LenFactor = 3.28084f;
    // 3.28084 typed units divided by a LenFactor of 3.28084 give 1 metre.
    QualDescResult r = QualDescData(VVariant("3.28084"), DescFieldKind::TLLength);
    ASSERT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(static_cast<float>(r.result.toDouble()), 1.0f);

    // NEC-4 and NEC-5 engines refuse diameters below 2.02e-20 m in user units (here mm).
    engineState().CurCEIsNEC4or5 = true;
    // With DiaFactor 1000 the limit of 2.02e-20 m becomes 2.02e-17 mm, so 1E-18 lies below it and
    // 1E-16 above.
    r = QualDescData(VVariant("1E-18"), DescFieldKind::WireDia);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Value must be greater than or equal to ")));
    r = QualDescData(VVariant("1E-16"), DescFieldKind::WireDia);
    EXPECT_TRUE(r.ok);
    // Zero is refused by both.
    r = QualDescData(VVariant("0"), DescFieldKind::WireDia);
    EXPECT_FALSE(r.ok);
}

TEST_F(QualDescDataTest, NegativeRLCWhenAllowed) {
    // With the switch off, the same kind of entry is refused as negative, as the "-1" row of kind
    // 14 shows.
    setNegRLCAllowed(true);
    const QualDescResult r = QualDescData(VVariant("-3"), DescFieldKind::RLCShortOpen);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, VVariant(-3.0f));
    // A number was typed, not a letter or a blank, so nothing was converted.
    EXPECT_FALSE(r.converted);
}

TEST(QualLetterEntry, BlankAndLetters) {
    bool ok = false;
    QString message;
    // The last argument decides whether a blank entry is accepted, and text made of spaces alone
    // counts as blank.
    QualLetterEntry(VVariant("  "), QStringLiteral("SO"), ok, message, true);
    EXPECT_TRUE(ok);
    QualLetterEntry(VVariant(""), QStringLiteral("SO"), ok, message, false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, QStringLiteral("Entry must begin with one of the following letters: S, O."));
    QualLetterEntry(VVariant("open"), QStringLiteral("SO"), ok, message, false);
    EXPECT_TRUE(ok);
    // The message variable still held the text of the refused call above, so this also shows that
    // success clears it.
    EXPECT_TRUE(message.isEmpty());
}

}  // namespace
