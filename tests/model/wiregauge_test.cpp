/*
 * Checks the wire size helpers, which carry either a diameter or a gauge in one float: zero and
 * above is a diameter in metres, below zero is a negated gauge number. The tests go from the gauge
 * formula through packing and unpacking to text output and text input, both strict and lenient.
 * Formatting depends on the shared current description, so the fixture sets it and the decimal
 * delimiter before each test.
 */
#include "model/wiregauge.h"

#include "common/numformat.h"
#include "model/description.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class WireGaugeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldDelim = DecimalDelim();
        setDecimalDelim(QLatin1Char('.'));
        resetCurDesc();
        curDesc().DiaFactor = 1000;
        curDesc().DiaUnitText = QStringLiteral("mm");
    }
    // The delimiter gets its saved value back, while the description is only reset, so its
    // contents from before the test are not kept.
    void TearDown() override {
        setDecimalDelim(m_oldDelim);
        resetCurDesc();
    }

private:
    QChar m_oldDelim;
};

TEST_F(WireGaugeTest, GaugeToDiameter) {
    struct Case {
        int32_t gauge;
        float dia;
    };
    // The constants are 32-bit floats; the exponential is taken in double precision.
    const Case cases[] = {
        {0, 0.00824992f}, {10, 0.0025880f}, {12, 0.0020524f}, {14, 0.0016277f}, {100, 7.6135e-8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        // The tolerance scales with the expected value, because a fixed one wide enough for #0
        // would accept almost anything at #100, near 7.6e-8.
        EXPECT_NEAR(GaugeToDia(c.gauge), c.dia, c.dia * 5e-5);
    }
    const double exact14 = double(0.00824992f) * std::exp(double(-0.115932f) * 14);
    // Exact equality needs the float constants widened to double first and a single rounding to
    // float at the end.
    EXPECT_EQ(GaugeToDia(14), static_cast<float>(exact14));
    // Negative gauges follow the formula as well (thicker than #0).
    EXPECT_GT(GaugeToDia(-3), GaugeToDia(0));
}

TEST_F(WireGaugeTest, PackAndUnpack) {
    // Gauge -1 means no gauge, so the diameter passes through; from 0 up the gauge replaces it.
    EXPECT_EQ(PackDiaGauge(0.001f, -1), 0.001f);
    EXPECT_EQ(PackDiaGauge(0.001f, 12), -12.0f);
    EXPECT_EQ(PackDiaGauge(0.001f, 0), 0.0f);  // #0 packs as 0, the same as a zero diameter

    struct Case {
        float packed;
        float dia;
        int32_t gauge;
    };
    const Case cases[] = {
        {0.002f, 0.002f, -1},
        {0.0f, 0.0f, -1},
        {-12.0f, GaugeToDia(12), 12},
        {-14.0f, GaugeToDia(14), 14},
        {-100.0f, GaugeToDia(100), 100},
        {-12.5f, GaugeToDia(12), 12},  // rounded halves to even
        {-13.5f, GaugeToDia(14), 14},
        {-1e30f, 0.0f, 2147483647},  // far beyond any gauge: no conversion fault
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(PackedToDia(c.packed), c.dia);
        // No case expects -1 or -5 here, so an output left unwritten fails the checks.
        float dia = -1;
        int32_t gauge = -5;
        UnpackDiaGauge(c.packed, dia, gauge);
        EXPECT_EQ(dia, c.dia);
        EXPECT_EQ(gauge, c.gauge);
    }
}

TEST_F(WireGaugeTest, Format) {
    EXPECT_EQ(FormatDiaOrGauge(-14.0f, false), QStringLiteral("#14"));
    EXPECT_EQ(FormatDiaOrGauge(-14.0f, true), QStringLiteral("#14"));
    EXPECT_EQ(FormatDiaOrGauge(0.002f, true), QStringLiteral("2 mm"));
    // 0.0012345678 m times 1000 is 1.2345678, shown with six significant digits.
    EXPECT_EQ(FormatDiaOrGauge(0.0012345678f, false), QStringLiteral("1.23457"));
    EXPECT_EQ(FormatDiaOrGauge(0.0f, false), QStringLiteral("0"));
    EXPECT_EQ(FormatWireDia(0.0016277f, 14, true), QStringLiteral("#14"));
    // With the gauge passed separately, #0 stays distinct from a zero diameter, which the packed
    // form cannot do.
    EXPECT_EQ(FormatWireDia(0.001f, 0, false), QStringLiteral("#0"));
    EXPECT_EQ(FormatWireDia(0.001f, -1, false), QStringLiteral("1"));
    curDesc().DiaFactor = 39.37008f;
    curDesc().DiaUnitText = QStringLiteral("in");
    // 0.0254 times 39.37008 is about 1.00000003, which rounds to 1.
    EXPECT_EQ(FormatWireDia(0.0254f, -1, true), QStringLiteral("1 in"));
}

TEST_F(WireGaugeTest, ParseValidated) {
    struct Case {
        const char* text;
        float factor;
        bool ok;
        float packed;
        const char* error;
    };
    const Case cases[] = {
        {"#14", 0, true, -14.0f, ""},
        {"#0", 0, true, 0.0f, ""},
        {"#100", 0, true, -100.0f, ""},
        {"2", 0, true, 0.002f, ""},  // millimetres
        {" 2 ", 1, true, 2.0f, ""},  // metres
        {"#101", 0, false, 0.0f, "Gauge must be between 0 and 100."},
        {"#", 0, false, 0.0f, "'#' must be followed by a number."},
        {"x", 0, false, 0.0f, "Entry must be numeric."},
        {"-1", 0, false, 0.0f, "Value must be positive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start out wrong, so a successful parse must also clear the old error text.
        bool ok = !c.ok;
        QString error = QStringLiteral("stale");
        const float packed = ParseDiaOrGauge(QString::fromUtf8(c.text), true, c.factor, ok, error);
        EXPECT_EQ(ok, c.ok);
        EXPECT_FLOAT_EQ(packed, c.packed);
        EXPECT_EQ(error.toStdString(), std::string(c.error));
    }
    // Round trip of the gauge text.
    bool ok = false;
    QString error;
    EXPECT_EQ(FormatDiaOrGauge(ParseDiaOrGauge(QStringLiteral("#14"), true, 0, ok, error), false),
              QStringLiteral("#14"));
    EXPECT_EQ(PackedToDia(-14.0f), GaugeToDia(14));
}

TEST_F(WireGaugeTest, ParseLenient) {
    struct Case {
        const char* text;
        float packed;
    };
    const Case cases[] = {
        {"", 0.0f},      {"2", 0.002f}, {"#14", -14.0f}, {"#14.5", -14.0f},
        {"#0", 0.0f},  // read back as a zero diameter, not as gauge 0
        {"#", 0.0f},     {"#ab", 0.0f}, {"abc", 0.0f},   {"#99999", 0.0f},  // beyond 16 bits
        {" 3 ", 0.003f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = true;
        QString error;
        EXPECT_FLOAT_EQ(ParseDiaOrGauge(QString::fromUtf8(c.text), false, 0, ok, error), c.packed);
        // Lenient parsing reports false even for good input such as "2", so ok cannot tell a real
        // zero from unreadable text.
        EXPECT_FALSE(ok);
    }
}

}  // namespace
