/*
 * Checks the short number texts written into NEC cards: real values and given texts are formatted
 * to a limited width, joined into comma-separated lists, and refused when out of range. One table
 * of values and exact texts serves three tests, which compare the texts, parse them back and send
 * them through the nec2c solver. The solver test needs that program to be installed and is skipped
 * otherwise.
 */
#include "common/numformat.h"
#include "common/vberror.h"
#include "nec/necdecktranslator.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A value and the exact text expected for it.
struct NumberCase {
    double value;
    const char* text;
};

// Short texts of real values as cards carry them.
const NumberCase kNumberCases[] = {
    {0.0, "0."},
    {3.0, "3."},
    {1e10, "1.E+10"},
    {12345678.0, "1.2346E+7"},
    {2.5, "2.5"},
    {1.5e-5, "1.5E-05"},
    {-12345678.0, "-1.235E+7"},
    {0.5, ".5"},
    {-0.025, "-.025"},
    {-3.0, "-3."},
    {1e-5, "1.E-05"},
    {0.0001, ".0001"},
    {1234567.0, "1234567."},
    {-0.1234567, "-.1234567"},  // no exponent: never rounded, whatever its length
    {0.1, ".1"},
    {299.792458, "299.7924"},
    {-1.234568e-7, "-1.235E-7"},
    {1.234568e-7, "1.2346E-7"},
    {99999990.0, "10.E+7"},  // rounding carries into a new digit; the point stays
    {3.4028234e38, "3.403E+38"},
};

// The texts follow from the value as a float with seven digits: 299.792458 is nearest to the float
// 299.79245, which gives 299.7924, while rounding the double would give 299.7925. A minus sign
// takes room from the mantissa, so 1.2346E+7 becomes -1.235E+7 when negative.
TEST(DeckNumbers, ShortTextsOfValues) {
    for (const NumberCase& c : kNumberCases) {
        EXPECT_EQ(NecDeckTranslator::FormatDeckNumber(c.value), QLatin1String(c.text))
            << "value " << c.value;
    }
}

TEST(DeckNumbers, TextsKeepTheirValueWithinTheirDigits) {
    for (const NumberCase& c : kNumberCases) {
        const QString t = NecDeckTranslator::FormatDeckNumber(c.value);
        EXPECT_LE(t.size(), 10) << c.text;
        EXPECT_TRUE(t.contains(QLatin1Char('.'))) << c.text;
        // For the value 0 the tolerance below is 0 too, so its text must parse to exactly 0.
        double back = 0;
        ASSERT_TRUE(ParseDotNumber(t, back)) << c.text;
        // Rounded to the width: at least four significant digits stay.
        EXPECT_NEAR(back, c.value, std::fabs(c.value) * 5e-4) << c.text;
    }
}

// Commas separate the fields of a card, so a local decimal comma in a number would split it in
// two.
TEST(DeckNumbers, PointWhateverTheLocalSeparator) {
    const QChar saved = DecimalDelim();
    setDecimalDelim(QLatin1Char(','));
    EXPECT_EQ(NecDeckTranslator::FormatDeckNumber(0.5), QStringLiteral(".5"));
    EXPECT_EQ(NecDeckTranslator::FormatDeckNumber(-2.75), QStringLiteral("-2.75"));
    EXPECT_EQ(NecDeckTranslator::FormatDeckNumber(12345678.0), QStringLiteral("1.2346E+7"));
    setDecimalDelim(saved);
}

TEST(DeckNumbers, GivenTextsAndWidths) {
    // Traced for 1.234567E-05 at width 9: without the padding zero the exponent E-5 takes three
    // places, which leaves six for 1.2346. For 9.96E+05 at width 6 three places are left, and
    // rounding to one decimal carries to 10, written "10.".
    struct TextCase {
        const char* text;
        int width;
        const char* result;
    } cases[] = {
        {"12", 8, "12."},
        {" .00123 ", 8, ".00123"},
        {"1.2E+6", 9, "1.2E+6"},
        {"1E+10", 0, "1.E+10"},            // width 0 means 9
        {"1.5E-05", 9, "1.5E-05"},         // fits: the exponent keeps its two digits
        {"1.234567E-05", 9, "1.2346E-5"},  // the padding zero goes first, then digits
        {"-1.5E-05", 7, "-1.5E-5"},
        {"1E+10", 4, "1.E+10"},      // too narrow for any mantissa: value kept
        {"1.5E+100", 7, "2.E+100"},  // a three-digit exponent is never shortened
        {"9.96E+05", 6, "10.E+5"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(NecDeckTranslator::FormatDeckText(QLatin1String(c.text), c.width),
                  QLatin1String(c.result))
            << c.text << " width " << c.width;
    }
}

// The list has no blanks after its commas and no comma at the end, and an empty list gives an
// empty text.
TEST(DeckNumbers, ListJoinsWithCommas) {
    EXPECT_EQ(NecDeckTranslator::FormatDeckList({0.0, 3.0, 0.5, 12345678.0, -1e-5}),
              QStringLiteral("0.,3.,.5,1.2346E+7,-1.E-05"));
    EXPECT_EQ(NecDeckTranslator::FormatDeckList({}), QString());
}

// The limit is the float range, not that of double: 1e39 is refused, while 3.4028234e38 in the
// table above is still written.
TEST(DeckNumbers, ValuesNoCardCanCarryAreRefused) {
    for (double v : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -1e300, 1e39}) {
        try {
            NecDeckTranslator::FormatDeckNumber(v);
            ADD_FAILURE() << "no error for " << v;
        } catch (const VBError& e) {
            EXPECT_EQ(e.number(), vberr::Overflow);
        }
    }
}

// The solver echoes every data card with its fields as it read them: each text must come back as
// the number it denotes.
TEST(DeckNumbers, SolverReadsTheTexts) {
    // Looks for the solver on the search path.
    const QString solver = QStandardPaths::findExecutable(QStringLiteral("nec2c"));
    if (solver.isEmpty()) {
        GTEST_SKIP() << "nec2c not installed";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> texts;
    for (const NumberCase& c : kNumberCases) {
        texts.push_back(NecDeckTranslator::FormatDeckNumber(c.value));
    }
    QByteArray deck = "CM numbers\r\nCE\r\nGW,1,21,0.,0.,-.5,0.,0.,.5,.001\r\nGE,0\r\n";
    const size_t perCard = 6;
    for (size_t i = 0; i < texts.size(); i += perCard) {
        QString card = QStringLiteral("EX,0,1,11,0");
        // Twenty texts at six per card make four cards; the last has two texts and is filled up
        // with "0." so that each card has its ten fields.
        for (size_t j = i; j < i + perCard; ++j) {
            card += QLatin1Char(',') + (j < texts.size() ? texts[j] : QStringLiteral("0."));
        }
        deck += card.toLatin1() + "\r\n";
    }
    deck += "EN\r\n";
    const QString in = dir.filePath(QStringLiteral("n.nec"));
    const QString out = dir.filePath(QStringLiteral("n.out"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(deck);
    // The deck must be fully written before the solver opens it.
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(solver, {QStringLiteral("-i") + in, QStringLiteral("-o") + out});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    const QString listing = QString::fromLatin1(o.readAll());
    const QRegularExpression echo(QStringLiteral("DATA CARD No:\\s+\\d+ EX((?:\\s+\\S+){10})"));
    std::vector<double> read;
    for (auto it = echo.globalMatch(listing); it.hasNext();) {
        const QStringList fields =
            it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The first four fields are the integers of the EX card; the six numbers under test
        // follow.
        for (int k = 4; k < fields.size(); ++k) {
            double v = 0;
            ASSERT_TRUE(ParseDotNumber(fields[k], v)) << fields[k].toStdString();
            read.push_back(v);
        }
    }
    ASSERT_GE(read.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        double meant = 0;
        ASSERT_TRUE(ParseDotNumber(texts[i], meant));
        // Compared with what the text denotes, not with the original value, so that rounding done
        // by the formatter does not count; the tolerance allows for the digits the listing prints.
        EXPECT_NEAR(read[i], meant, std::fabs(meant) * 1e-5) << texts[i].toStdString();
    }
}

}  // namespace
