/*
 * Holds the angle, reflection, text and grid-paging helpers to literal results, exact where a
 * helper snaps or wraps and with float tolerance where it just calculates. The bearing source and
 * the decimal separator are global settings, so the tests that change them put them back before
 * they end. Text widths and cell contents come in as lambdas, so no font or grid is needed.
 */
#include "common/mathhelpers.h"

#include "common/numformat.h"
#include "common/vberror.h"

#include <gtest/gtest.h>

#include <QList>

TEST(MathHelpers, Angles) {
    EXPECT_EQ(NormalizeAngle(190), -170);
    EXPECT_EQ(NormalizeAngle(-180), 180);
    EXPECT_EQ(NormalizeAngle(540), 180);
    EXPECT_EQ(AzToBearing(0, false, false), 90);
    // A bearing is 90 minus the angle: 90 - 135 = -45, plus 360 gives 315. One turn at most is
    // added, so 500 gives -410 and then -50.
    EXPECT_EQ(AzToBearing(135, false, false), 315);
    EXPECT_EQ(AzToBearing(500, false, false), -50);
    EXPECT_EQ(AzToBearing(500, true, true), 140);  // bearing display off: the angle, wrapped
    setBearingDisplaySource([] { return true; });
    EXPECT_EQ(AzToBearing(0, true, true), 90);
    // Drops the lambda, so that later tests don't run with the bearing display on.
    setBearingDisplaySource(nullptr);
    EXPECT_EQ(AngleToIndex("A", 3, 45, false), 16);
    // The index counts from 1, and the 1 is added before rounding half to even: 45 / 2 + 1 = 23.5
    // and 47 / 2 + 1 = 24.5 both give 24.
    EXPECT_EQ(AngleToIndex("A", 2, 45, false), 24);
    EXPECT_EQ(AngleToIndex("A", 2, 47, false), 24);
    EXPECT_EQ(AngleToIndex("e", 1, 0, true), 91);
    EXPECT_EQ(CosDeg(270), 0.0);
    EXPECT_EQ(CosDeg(-180), -1.0);
    // The true cosine is about -8.7e-7; so near the axis it is snapped to 0.
    EXPECT_EQ(CosDeg(90.00005), 0.0);
}

TEST(MathHelpers, PolarAndSpherical) {
    double r = 0;
    double a = 0;
    PolarAngleDeg(-1, 0, r, a);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(a, 180);
    PolarAngleDeg(0, -2, r, a);
    EXPECT_EQ(a, -90);
    PolarAngleDeg(0, 0, r, a);
    EXPECT_EQ(a, 0);

    float x = 0, y = 0, z = 0, rr = 2, zen = 90, az = 90;
    // The last argument gives the direction: false fills x, y, z from the spherical values, true
    // does the reverse. The same variables serve as input and output.
    ConvertRectSpherical(x, y, z, rr, zen, az, false);
    EXPECT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);
    EXPECT_EQ(z, 0.0f);
    x = 1, y = 1, z = 0;
    ConvertRectSpherical(x, y, z, rr, zen, az, true);
    EXPECT_FLOAT_EQ(rr, std::sqrt(2.0f));
    EXPECT_EQ(zen, 90);
    EXPECT_FLOAT_EQ(az, 45);
}

TEST(MathHelpers, ReflectionAndErrors) {
    EXPECT_FLOAT_EQ(SwrFromZ(100, 0, 50), 2.0f);
    EXPECT_FLOAT_EQ(SwrFromZ(50, 0, 50), 1.0f);
    // A pure reactance reflects everything, so the ratio would divide by zero; it is capped at
    // 1e6.
    EXPECT_EQ(SwrFromZ(0, 10, 50), 1e6f);
    EXPECT_FLOAT_EQ(ReflCoef(100, 0, 50).re, 1.0f / 3.0f);
    // A perfect match would need the logarithm of 0; 240 dB is the ceiling.
    EXPECT_EQ(ReturnLossDb(50, 0, 50), 240.0f);
    EXPECT_FLOAT_EQ(ReturnLossDb(150, 0, 50), 6.0206f);
    EXPECT_EQ(ReflCoefOfZ(50, {1e10f, 0}), (CplxSng{1, 0}));
    EXPECT_FLOAT_EQ(SwrToRho(3), 0.5f);
    EXPECT_FLOAT_EQ(RetLossToRho(20), 0.1f);
    EXPECT_FLOAT_EQ(Log10(1000), 3.0f);
    EXPECT_THROW(Log10(0), VBError);
    // SWR -1 makes the divisor SWR + 1 zero, which is reported as an error.
    EXPECT_THROW(SwrToRho(-1), VBError);
    int32_t flags = 0;
    ToggleBit(flags, 31);
    EXPECT_EQ(flags, int32_t(0x80000000u));
    ToggleBit(flags, 31);
    EXPECT_EQ(flags, 0);
    EXPECT_THROW(ToggleBit(flags, 32), VBError);
    EXPECT_TRUE(AnyBitsSet(6, 2));
    EXPECT_FALSE(AnyBitsSet(6, 9));
}

TEST(MathHelpers, TextsAndConversions) {
    // The separator is global. The checks before it is restored are EXPECT_, which carry on after
    // a failure, so the restoring line is still reached.
    const QChar old = DecimalDelim();
    setDecimalDelim(QLatin1Char(','));
    EXPECT_TRUE(IsNumber(VVariant("1,5")));
    EXPECT_FALSE(IsNumber(VVariant("1.5")));
    EXPECT_FALSE(IsNumber(VVariant()));
    EXPECT_TRUE(IsNumber(VVariant(int16_t(0))));
    EXPECT_EQ(TextToSingle("1,5"), 1.5f);
    EXPECT_EQ(TextToSingle("1.5"), 0.0f);  // the other separator is refused
    EXPECT_EQ(TextToSingle("2E31"), 0.0f);
    EXPECT_EQ(TextToInt("12,5"), 12);
    EXPECT_EQ(TextToInt("x"), 0);
    setDecimalDelim(old);
    EXPECT_EQ(AlignRight("ab", 4), "  ab");
    EXPECT_EQ(AlignLeft("ab", 4), "ab  ");
    EXPECT_EQ(AlignLeft("abcde", 4), "abcde");
    VVariant a(1.5);
    VVariant b("x");
    SwapVariants(a, b);
    EXPECT_TRUE(a == VVariant("x"));
    // One day of 86400 seconds is added: -86000 becomes 400. A tiny negative such as -0.05 gives
    // 0, not a time just before midnight.
    EXPECT_EQ(WrapMidnight(-86000), 400);
    EXPECT_EQ(WrapMidnight(-0.05f), 0);
    EXPECT_EQ(WrapMidnight(3), 3);
    for (int i = 0; i < 200; ++i) {
        const int32_t v = RandomLong(false, -3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
    }
}

TEST(MathHelpers, ShortenPath) {
    // 100 twips per character.
    const auto width = [](const QString& t) { return 100.0 * t.size(); };
    EXPECT_EQ(ShortenPathToWidth("  /a/b.txt ", 1000, width, 0), "/a/b.txt");
    // The 19 characters need 1900. Start, gap and file name take 5 + 4 + 8 = 17, which just fits;
    // with less room the name stands alone, and then is itself cut.
    EXPECT_EQ(ShortenPathToWidth("/home/user/file.txt", 1700, width, 0), "/home. . file.txt");
    EXPECT_EQ(ShortenPathToWidth("/home/user/file.txt", 1000, width, 0), "file.txt");
    EXPECT_EQ(ShortenPathToWidth("/home/user/file.txt", 500, width, 0), "file.");
    // The last argument is taken off the room: 900 - 100 leaves exactly the 800 that "file.txt"
    // needs.
    EXPECT_EQ(ShortenPathToWidth("/home/user/file.txt", 900, width, 100), "file.txt");
    EXPECT_EQ(ShortenPathToWidth("", 900, width, 0), "");
}

namespace {
class Buffer : public GridRowBuffer {
public:
    int32_t columnCount() const override { return 2; }
    int32_t requestedRows() const override { return 3; }
    void setValue(int32_t i, int32_t j, const VVariant& v) override {
        values << QStringLiteral("%1,%2=%3").arg(i).arg(j).arg(v.toText());
    }
    void setBookmark(int32_t, const VVariant& b) override { marks << int(b.toDouble()); }
    void setRowsReturned(int32_t n) override { returned = n; }
    QStringList values;
    QList<int> marks;
    // Stays at -1 until setRowsReturned is called, which shows whether a fill got that far.
    int32_t returned = -1;
};
}  // namespace

TEST(MathHelpers, FillGridRowBuf) {
    const auto cell = [](int32_t row, int32_t col) { return VVariant(int32_t(row * 10 + col)); };
    Buffer forward;
    int32_t row = 0;
    // Reading starts after bookmark 2 and ends at row 4, so two of the three requested rows are
    // returned.
    FillGridRowBuf(forward, VVariant(int32_t(2)), false, row, 4, 1, cell);
    EXPECT_EQ(forward.marks, QList<int>({3, 4}));
    EXPECT_EQ(forward.returned, 2);
    EXPECT_EQ(forward.values.first(), "0,0=30");

    Buffer back;
    // A null bookmark when reading backwards starts at the last row; row is left at 1, the next
    // one to read.
    FillGridRowBuf(back, VVariant::null(), true, row, 4, 1, cell);
    EXPECT_EQ(back.marks, QList<int>({4, 3, 2}));
    EXPECT_EQ(row, 1);

    Buffer tooNarrow;
    // The buffer has columns 0 and 1, so a highest column of 2 is refused before anything is
    // written.
    FillGridRowBuf(tooNarrow, VVariant(), false, row, 4, 2, cell);
    EXPECT_EQ(tooNarrow.returned, -1);
}
