/*
 * Checks how NEC card lines are read from a byte buffer and split into a mnemonic and numeric
 * fields. The main table gives whole lines with the fields expected from them, including remarks,
 * stray text, doubled commas and malformed numbers. The other tests cover what a single line
 * cannot show: values carried from card to card, the filter, line ends, seeking and the character
 * set. The reader takes the next line from the file's position, so the calls in a test depend on
 * their order, and the line counter passed in goes on from call to call.
 */
#include "nec/neccardreader.h"
#include "common/vberror.h"
#include "nec/nectextfile.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// The expected split of one line. fieldText is what remains of the line once the mnemonic and the
// blanks after it are gone, with case and separators kept.
struct CardCase {
    const char* line;
    const char* mnemonic;
    const char* fieldText;
    std::vector<float> values;  // the field count is their number
};

// One card line, read and split.
struct SplitCard {
    // The members are the output arguments of ReadCard. Those starting at -1 would show a call
    // that never sets them, as 0 is a real result for each.
    QString line;
    QString mnemonic;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t count = -1;
    int32_t lines = 0;
    int32_t rangeField = -1;
    int32_t passedOver = -1;

    // Reads the first line of the bytes with splitting on and an empty filter, so that the card is
    // split whatever its mnemonic.
    explicit SplitCard(const QByteArray& bytes) {
        NecTextFile file;
        file.openBytes(bytes);
        NecCardReader().ReadCard(file, line, mnemonic, values, texts, count, lines, false,
                                 QString(), &rangeField, nullptr, &passedOver);
    }
};

const CardCase kCards[] = {
    {"GW 1 5 0 0 0 0 0 1.5 .001",
     "GW",
     "1 5 0 0 0 0 0 1.5 .001",
     {1, 5, 0, 0, 0, 0, 0, 1.5f, 0.001f}},
    {"gw,1,5,0,0,-1,0,0,1,1E-3", "GW", "1,5,0,0,-1,0,0,1,1E-3", {1, 5, 0, 0, -1, 0, 0, 1, 0.001f}},
    // A remark's words are no fields, its numbers are, as nec2c reads them.
    {"EX 0 1 3 0 1. 0. ! feed", "EX", "0 1 3 0 1. 0. ! feed", {0, 1, 3, 0, 1, 0}},
    {"LD 0,1,3,3,10 ! was 5 ohm", "LD", "0,1,3,3,10 ! was 5 ohm", {0, 1, 3, 3, 10, 5}},
    // Text before a number is passed over: nec2c reads R=10 as 10, "abc" as no field.
    {"LD 4 1 5 5 R=10 X=-20", "LD", "4 1 5 5 R=10 X=-20", {4, 1, 5, 5, 10, -20}},
    {"LD x4,1,5,5,abc,e5 20", "LD", "x4,1,5,5,abc,e5 20", {4, 1, 5, 5, 5, 20}},
    {"LD 4 1 5 5 5-3 --5 .", "LD", "4 1 5 5 5-3 --5 .", {4, 1, 5, 5, 5, 0, 0}},
    // A run of commas is one separator, as nec2c reads it: an emptied field is no field.
    {"GW 1,,2", "GW", "1,,2", {1, 2}},
    {"GW ,1,2", "GW", ",1,2", {1, 2}},
    {"LD 4,1,5,5,,20,", "LD", "4,1,5,5,,20,", {4, 1, 5, 5, 20}},
    {"FR 0 1 0 0 1.4D1", "FR", "0 1 0 0 1.4D1", {0, 1, 0, 0, 14}},
    {"CM Dipole ! test", "CM", "Dipole ! test", {}},
    {"CE end ! x", "CE", "end ! x", {}},
    // Tabs, blanks around commas, leading blanks before the mnemonic.
    {"GW\t2\t7\t0.0\t-1.25 , 3", "GW", "2\t7\t0.0\t-1.25 , 3", {2, 7, 0, -1.25f, 3}},
    {"   ld 4 1 11 11 25 -30", "LD", "4 1 11 11 25 -30", {4, 1, 11, 11, 25, -30}},
    // Missing trailing fields: only those present count.
    {"GE", "GE", "", {}},
    {"EX 0 1 11", "EX", "0 1 11", {0, 1, 11}},
    {"GW 1 2,", "GW", "1 2,", {1, 2}},
    // Exponents in either letter and case; text after the numbers; odd fields.
    {"GW 1 1 5e-1 5.0E-1 1.49896E2 1.0d-3 2.5D+2",
     "GW",
     "1 1 5e-1 5.0E-1 1.49896E2 1.0d-3 2.5D+2",
     {1, 1, 0.5f, 0.5f, 149.896f, 0.001f, 250}},
    {"FR 0 1 0 0 149.896 0 frequency",
     "FR",
     "0 1 0 0 149.896 0 frequency",
     {0, 1, 0, 0, 149.896f, 0}},
    {"GW 1.5.3 -.5 abc 12m 1E 1e+ .",
     "GW",
     "1.5.3 -.5 abc 12m 1E 1e+ .",
     {1.5f, -0.5f, 12, 1, 1, 0}},
    {"GW 1 2 3 4 5 6 7 8 9 10 11 12 13 14",
     "GW",
     "1 2 3 4 5 6 7 8 9 10 11 12 13 14",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"", "", "", {}},
    {"G", "G", "", {}},
    {"\tGW 1 2", "\tG", "W 1 2", {1, 2}},  // a leading tab is not skipped
};

// A field gives the number it starts with once leading text is passed over: 12m is 12, 1.5.3 is
// 1.5 and 5-3 is 5. A lone point or --5 still counts as a field, with value 0. Of fourteen numbers
// the first twelve are kept.
TEST(NecCardReader, SplitsCardLines) {
    for (const CardCase& c : kCards) {
        SplitCard card{QByteArray(c.line) + "\r\n"};
        SCOPED_TRACE(c.line);
        EXPECT_EQ(card.mnemonic, QLatin1String(c.mnemonic));
        EXPECT_EQ(card.line, QLatin1String(c.fieldText));
        // Stops here on a wrong count, because the loop below indexes the expected values by it.
        ASSERT_EQ(card.count, static_cast<int32_t>(c.values.size()));
        for (int i = 1; i <= card.count; ++i) {
            EXPECT_EQ(card.values(i), c.values[static_cast<size_t>(i - 1)]) << "field " << i;
        }
        EXPECT_EQ(card.lines, 1);
        // 0 means that no field was beyond the float range.
        EXPECT_EQ(card.rangeField, 0);
    }
}

// Which field the first text passed over stood before: the report names such a line only where
// nec2c reads that field.
TEST(NecCardReader, TheFirstTextPassedOverIsGiven) {
    // The number is that of the field that would come next: "R=" after four fields gives 5, and a
    // remark behind six gives 7 although no number follows. Later texts do not change it, doubled
    // commas are not text, and a CM card, which has no fields, gives 0.
    const struct {
        const char* line;
        int32_t passedOver;
    } cases[] = {
        {"LD 4 1 5 5 R=10 X=20", 5},
        {"EX 0 1 3 0 1. 0. ! feed", 7},
        {"LD 4,1,5,5,,20", 0},
        {"GW 1 2 3", 0},
        {"CM R=10", 0},
        {"FR ! 0 1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCard(QByteArray(c.line) + "\r\n").passedOver, c.passedOver);
    }
}

// The second card is the shorter one, so anything left over from the first would show in field 3.
TEST(NecCardReader, FieldTextsAreTrimmedAndValuesZeroedForEachCard) {
    NecTextFile file;
    file.openBytes("GW 1 2 3 4\r\nGW  7 , R=x5 \r\n");
    NecCardReader reader;
    QString line;
    QString mnemonic;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t count = 0;
    int32_t lines = 0;
    reader.ReadCard(file, line, mnemonic, values, texts, count, lines, false, QString());
    reader.ReadCard(file, line, mnemonic, values, texts, count, lines, false, QString());
    ASSERT_EQ(count, 2);
    EXPECT_EQ(texts(1), QStringLiteral("7"));
    EXPECT_EQ(texts(2), QStringLiteral("5"));
    EXPECT_EQ(values(3), 0.0f);  // left from the longer card before: made anew
    EXPECT_EQ(texts(3), QString());
    EXPECT_EQ(values.UBound(), NecCardReader::kMaxFields);
    // One for each card read; the counter is added to, not set.
    EXPECT_EQ(lines, 2);
}

// Only the returned mnemonic is put in upper case. ReadCardLine also leaves the mnemonic in the
// line, whereas ReadCard takes it off when it splits a card.
TEST(NecCardReader, LowerCaseMnemonicLineKeepsItsCase) {
    NecTextFile file;
    file.openBytes("cm Lower Case note\r\n");
    QString line;
    QString mnemonic;
    int32_t lines = 0;
    NecCardReader().ReadCardLine(file, mnemonic, line, lines);
    EXPECT_EQ(mnemonic, QStringLiteral("CM"));
    EXPECT_EQ(line, QStringLiteral("cm Lower Case note"));
}

TEST(NecCardReader, ValuesAreSingles) {
    SplitCard card{"GW 0.1 3.14159265358979 1e-50\r\n"};
    ASSERT_EQ(card.count, 3);
    EXPECT_EQ(card.values(1), 0.1f);
    EXPECT_EQ(card.values(2), 3.14159265358979f);
    EXPECT_EQ(card.values(3), 0.0f);  // below the float range: zero, not an error
}

// Such a number becomes the largest float with its sign instead of raising an error, and the first
// field affected is reported: 2 here, although field 3 is out of range as well. 1e-400 is too
// small rather than too large, so it reads as 0, and the fields after it are still read.
TEST(NecCardReader, NumbersBeyondTheFloatRangeAreHeldAndReported) {
    SplitCard card{"GW 1 1E39 -1D400 1e-400 2\r\n"};
    ASSERT_EQ(card.count, 5);
    EXPECT_EQ(card.rangeField, 2);
    EXPECT_EQ(card.values(2), std::numeric_limits<float>::max());
    EXPECT_EQ(card.values(3), -std::numeric_limits<float>::max());
    EXPECT_EQ(card.values(4), 0.0f);
    EXPECT_EQ(card.values(5), 2.0f);
    SplitCard plain{"GW 1 2\r\n"};
    EXPECT_EQ(plain.rangeField, 0);
}

TEST(NecCardReader, FilterAndNoSplitLeaveFieldsAsTheyWere) {
    NecTextFile file;
    file.openBytes("EX 0 1 11 0 1\r\nGW 9 9\r\nGW 4 5 6\r\n");
    NecCardReader reader;
    QString line;
    QString mnemonic;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t count = 0;
    int32_t lines = 0;
    // The filter GW does not match the EX card, so the line comes back whole, the count stays 0
    // and the arrays are not even allocated. The card is consumed all the same, and the next call
    // reads the line after it.
    reader.ReadCard(file, line, mnemonic, values, texts, count, lines, false, QStringLiteral("GW"));
    EXPECT_EQ(mnemonic, QStringLiteral("EX"));
    EXPECT_EQ(line, QStringLiteral("EX 0 1 11 0 1"));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(values.isAllocated());
    // Here the flag before the filter turns splitting off, with the same effect on the line and
    // the count.
    reader.ReadCard(file, line, mnemonic, values, texts, count, lines, true, QString());
    EXPECT_EQ(line, QStringLiteral("GW 9 9"));
    EXPECT_EQ(count, 0);
    reader.ReadCard(file, line, mnemonic, values, texts, count, lines, false, QStringLiteral("GW"));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values(3), 6.0f);
    // A filter of any other length accepts every card.
    file.seek(1);
    reader.ReadCard(file, line, mnemonic, values, texts, count, lines, false, QStringLiteral("G"));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(lines, 4);
}

// CR LF, CR alone and LF alone each end one line. The CR LF after "XQ\n" is therefore an empty
// line with an empty mnemonic, and the last line needs no line end.
TEST(NecCardReader, LineEndsAndTheEndOfTheFile) {
    NecTextFile file;
    file.openBytes("GW 1\r\nGE\rEX 0\nXQ\n\r\nEN");
    NecCardReader reader;
    QString line;
    QString mnemonic;
    int32_t lines = 0;
    QStringList seen;
    while (!file.atEnd()) {
        reader.ReadCardLine(file, mnemonic, line, lines);
        seen << mnemonic;
    }
    EXPECT_EQ(seen, QStringList({"GW", "GE", "EX", "XQ", "", "EN"}));
    EXPECT_EQ(lines, 6);
    try {
        reader.ReadCardLine(file, mnemonic, line, lines);
        ADD_FAILURE() << "read past the end";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), vberr::InputPastEnd);
    }
    // The failed read has not been counted.
    EXPECT_EQ(lines, 6);
}

// A position taken after a read is the start of the next card: "CM a" with its CR LF fills bytes 1
// to 6, so the GW card starts at 7 and can be read again from there.
TEST(NecCardReader, PositionsComeBackToACard) {
    NecTextFile file;
    file.openBytes("CM a\r\nGW 1 3\r\nGE 0\r\n");
    NecCardReader reader;
    QString line;
    QString mnemonic;
    int32_t lines = 0;
    reader.ReadCardLine(file, mnemonic, line, lines);
    const int64_t pos = file.position();
    EXPECT_EQ(pos, 7);
    reader.ReadCardLine(file, mnemonic, line, lines);
    reader.ReadCardLine(file, mnemonic, line, lines);
    file.seek(pos);
    reader.ReadCardLine(file, mnemonic, line, lines);
    EXPECT_EQ(line, QStringLiteral("GW 1 3"));
}

// Byte 0x80 tells the two apart: it is the euro sign in Windows-1252 but a control character in
// Latin-1. 0xB5 is the micro sign in both.
TEST(NecCardReader, BytesReadAsWindows1252) {
    SplitCard card{"CM 50 \xb5H choke, \x80 2\r\n"};
    EXPECT_EQ(card.line, QString::fromUtf8("50 \xc2\xb5H choke, \xe2\x82\xac 2"));
}

}  // namespace
