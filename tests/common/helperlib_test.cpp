/*
 * Pins the numeric helpers, the sorted-list search, the reading of text files and the engine
 * capability table to literal results, so a change of rounding or of an edge rule shows here. Most
 * tests are independent calls; the file tests write into a temporary folder and read the text
 * back. The engine tests share the global engineState(), so both reset it before their first
 * check, and the one that changes it resets it again at the end.
 */
#include "common/helperlib.h"
#include "common/cp1252.h"
#include "common/enginecaps.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

TEST(HelperLib, AnglesSnapAtTheAxes) {
    EXPECT_EQ(Angle0To360(-30.0f), 330.0f);
    // Both ends of the range are possible results: 360 stays 360, while -360 is raised to 0.
    EXPECT_EQ(Angle0To360(360.0f), 360.0f);
    EXPECT_EQ(Angle0To360(-360.0f), 0.0f);
    EXPECT_EQ(Angle0To360(725.0f), 5.0f);
    EXPECT_EQ(Angle0To360(720.5f), 0.5f);
    // Values that could never be brought round by steps of 360 must not hang.
    EXPECT_TRUE(std::isnan(Angle0To360(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(Angle0To360(std::nanf(""))));
    // Neighbouring floats near 1e30 lie far more than 360 apart, so no particular angle can be
    // expected and just the range is checked.
    const float huge = Angle0To360(1e30f);
    EXPECT_GE(huge, 0.0f);
    EXPECT_LE(huge, 360.0f);

    // std::sin of this argument is about 3e-15. Equality with 0.0 holds because an angle within
    // the tolerance of an axis gets the exact axis value.
    EXPECT_EQ(SnapSin(3.14159265358979, 1e-6f), 0.0);
    EXPECT_EQ(SnapCos(3.14159265358979, 1e-6f), -1.0);
    // This angle is about 2.7e-8 away from -pi/2, inside the tolerance of 1e-6.
    EXPECT_EQ(SnapSin(-1.5707963, 1e-6f), -1.0);
    EXPECT_EQ(SnapCos(-1.5707963, 1e-6f), 0.0);
    EXPECT_EQ(SnapCos(0.0, 1e-6f), 1.0);
    EXPECT_EQ(SnapSin(-3.14159265358979, 1e-6f), 0.0);  // -pi comes round to +pi
    EXPECT_EQ(SnapSin(3 * kHalfPi + kTwoPi, 1e-6f), -1.0);
    EXPECT_EQ(SnapSinSng(1.5707964f, 1e-6f), 1.0f);
    EXPECT_DOUBLE_EQ(SnapSin(0.5, 1e-6f), std::sin(0.5));
    // Angles no loop of 2 pi steps could bring round (the Rotate dialog takes any angle) still
    // give a value on the unit circle, and whole turns still snap.
    for (double a : {1e12, -1e12, 1e17, 1e300}) {
        const double s = SnapSin(a, 1e-6f);
        const double c = SnapCos(a, 1e-6f);
        // Sine and cosine come from separate calls, so the sum of squares is 1 only if both bring
        // the angle round in the same way.
        EXPECT_NEAR(s * s + c * c, 1.0, 1e-9) << a;
    }
    EXPECT_EQ(SnapSin(1000 * kTwoPi + kHalfPi, 1e-6f), 1.0);
    EXPECT_EQ(SnapCos(-1000 * kTwoPi, 1e-6f), 1.0);
}

TEST(HelperLib, WideningThroughDecimalText) {
    // A plain cast would give 0.10000000149; the way through decimal text gives the double nearest
    // to 0.1. Seven significant digits survive, as the next line and 1234567 show.
    EXPECT_EQ(SngToDbl(0.1f), 0.1);
    EXPECT_EQ(SngToDbl(299.792458f), 299.7924);  // the float is 299.79244995...
    EXPECT_EQ(SngToDbl(14.2f), 14.2);
    EXPECT_EQ(SngToDbl(-1.5e-7f), -1.5e-7);
    EXPECT_EQ(SngToDbl(0.0f), 0.0);
    EXPECT_EQ(SngToDbl(1234567.0f), 1234567.0);
    EXPECT_EQ(CplxSngToDbl({0.1f, -0.3f}), (Cplx{0.1, -0.3}));
}

TEST(HelperLib, PolarAndRectangularForms) {
    struct Case {
        double x, y, mag, ang;
    };
    // The origin has no direction and is given angle 0. For {-1, -1e-300} atan2 rounds to -pi, yet
    // 180 is expected, so the negative real axis has one angle whichever side it is reached from.
    const Case cases[] = {{-1, 0, 1, 180},       {0, -1, 1, -90},
                          {0, 0, 0, 0},          {1, 1, std::sqrt(2.0), 45},
                          {-1, -1e-300, 1, 180}, {3, 4, 5, 53.13010235415598}};
    for (const Case& c : cases) {
        const Polar p = RectToPolar(c.x, c.y);
        EXPECT_NEAR(p.mag, c.mag, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(p.ang, c.ang, 1e-9) << c.x << "," << c.y;
        EXPECT_GT(p.ang, -180.0 - 1e-9);
        EXPECT_LE(p.ang, 180.0);
    }
    EXPECT_EQ(RectToPolarSng(-2.0f, 0.0f), (PolarSng{2.0f, 180.0f}));

    // Both start at 1, so the exact 0 expected for x proves that the call wrote it.
    float x = 1;
    float y = 1;
    PolarToRectSng(2.0f, 270.0f, x, y, kDegToRad);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(PolarToRect({3, -270}, kDegToRad), (Cplx{0, 3}));
    EXPECT_EQ(PolarToRect({3, -180}, kDegToRad), (Cplx{-3, 0}));

    EXPECT_DOUBLE_EQ(CplxDiv({1, 0}, {0, 0}, 0).re, 1e15);
    EXPECT_EQ(CplxDiv({1, 0}, {0, 0}, 0).im, 0.0);
    // The expected 1e6 is 1 / 1e-6: the limit takes the place of the divisor. The divisor's own
    // size, 1e-4, is above the limit, but its square, 1e-8, is below it.
    EXPECT_DOUBLE_EQ(CplxDiv({1, 0}, {0, 1e-4}, 1e-6).re, 1e6);
    // (1+2i)(3-4i) / 25 = (11+2i) / 25, which is 0.44 and 0.08.
    const Cplx q = CplxDiv({1, 2}, {3, 4}, 0);
    EXPECT_DOUBLE_EQ(q.re, 0.44);
    EXPECT_DOUBLE_EQ(q.im, 0.08);
}

TEST(HelperLib, MinMaxClampAndBits) {
    // The size is held between the limit and its reciprocal, here 0.01 and 100, and the sign is
    // kept. A limit of 0 has no reciprocal and gives 0.
    EXPECT_EQ(ClampMagnitude(1000, 0.01f), 100.0);
    EXPECT_EQ(ClampMagnitude(-0.001, 0.01f), -0.01);
    EXPECT_EQ(ClampMagnitude(0.5, 0.01f), 0.5);
    EXPECT_EQ(ClampMagnitude(5, 0.0f), 0.0);
    EXPECT_EQ(ClampLng(7, 1, 5), 5);
    EXPECT_EQ(ClampSng(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(MinVar(VVariant(int32_t(3)), VVariant(2.5)), VVariant(2.5));
    EXPECT_EQ(MaxVar(VVariant("abc"), VVariant("abd")), VVariant("abd"));

    int32_t flags = 0;
    // Bit 31 is the sign bit of an int32_t, so setting it alone gives INT32_MIN.
    SetBit(flags, 31);
    EXPECT_EQ(flags, INT32_MIN);
    EXPECT_TRUE(BitIsSet(flags, 31));
    SetBitTo(true, flags, 3);
    EXPECT_EQ(flags, INT32_MIN | 8);
    ClearBit(flags, 31);
    EXPECT_EQ(flags, 8);
    SetBitTo(false, flags, 3);
    EXPECT_EQ(flags, 0);
}

TEST(HelperLib, FindInSortedList) {
    VArray<int32_t, 1> list(1, 4);
    const int values[] = {1, 3, 7, 9};
    for (int i = 1; i <= 4; ++i)
        list(i) = values[i - 1];
    struct Case {
        int value;
        bool found;
        int pos;
    };
    // For a missing value the position is where it would be inserted: 5 belongs before the 7 at
    // index 3, and 10 gives 5, one past the upper bound. A caller must look at found before
    // reading the list at pos.
    const Case cases[] = {{5, false, 3}, {10, false, 5}, {1, true, 1}, {9, true, 4},
                          {0, false, 1}, {7, true, 3},   {4, false, 3}};
    for (const Case& c : cases) {
        int32_t pos = 0;
        bool found = true;
        FindInSortedList(c.value, list, pos, found);
        EXPECT_EQ(found, c.found) << c.value;
        EXPECT_EQ(pos, c.pos) << c.value;
    }
    // Every value of a long list is found at its own index.
    VArray<int32_t, 1> longList(0, 999);
    for (int i = 0; i <= 999; ++i)
        longList(i) = 2 * i;
    for (int i = 0; i <= 999; i += 37) {
        int32_t pos = -1;
        bool found = false;
        FindInSortedList(2 * i, longList, pos, found);
        EXPECT_TRUE(found);
        EXPECT_EQ(pos, i);
        // Odd values fall between two entries. As 37 divides 999, the loop also reaches the last
        // index, where 1999 gives 1000, one past the end.
        FindInSortedList(2 * i + 1, longList, pos, found);
        EXPECT_FALSE(found);
        EXPECT_EQ(pos, i + 1);
    }
    // An unsorted list must not hang the search.
    VArray<int32_t, 1> unsorted(1, 6);
    const int mixed[] = {9, 1, 8, 2, 7, 3};
    for (int i = 1; i <= 6; ++i)
        unsorted(i) = mixed[i - 1];
    for (int v = 0; v <= 10; ++v) {
        int32_t pos = 0;
        bool found = false;
        FindInSortedList(v, unsorted, pos, found);
        // A miss is accepted even for a value in the list, since the search relies on order; a
        // reported hit must still point at an equal element.
        if (found) {
            EXPECT_EQ(unsorted(pos), v);
        }
    }
}

TEST(HelperLib, ReadWholeFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    EXPECT_EQ(ReadWholeFile(missing), QString());
    EXPECT_EQ(ReadWholeFile(QString()), QString());

    // An empty file is read, never taken away.
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    // The temporary QFile closes at the end of the statement and leaves a file of zero length.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(ReadWholeFile(empty), QString());
    EXPECT_TRUE(QFile::exists(empty));

    const QString text = dir.filePath(QStringLiteral("t.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // E9 opens a three-byte sequence in UTF-8 but just one byte follows, so the text can't be
    // UTF-8 and is read as Windows-1252. The CR LF must come through unchanged.
    f.write("a\r\n\xe9\x80");
    // Closing flushes the buffer; without it the read below could find an empty file.
    f.close();
    EXPECT_EQ(ReadWholeFile(text), QStringLiteral("a\r\n\u00e9\u20ac"));
}

// A text the notes editor or the deck writer saves reads back as it was, whichever code page it
// was saved in: every pair of Windows-1252's characters above ASCII, some of whose 1252 bytes are
// valid UTF-8 ("2×¾").
TEST(HelperLib, EveryTextOfTheCodePageReadsBackAsWritten) {
    QString high;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        high += fromCp1252(&byte, 1);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    // Failures are gathered, so a broken rule gives one message with five samples instead of up to
    // 16384.
    QStringList wrong;
    for (QChar a : std::as_const(high)) {
        for (QChar b : std::as_const(high)) {
            const QString text = QStringLiteral("2") + a + b + QStringLiteral(" Zoll\r\n");
            // In Windows-1252 "×¾" is the bytes D7 BE, which UTF-8 reads as one other character.
            // The writer therefore has to choose the encoding by what the reader will make of the
            // bytes; change the two functions together.
            if (fromCp1252OrUtf8(toCp1252OrUtf8(text)) != text) {
                wrong << text.trimmed();
            }
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " texts read back otherwise, such as "
                                 << wrong.mid(0, 5).join(QStringLiteral(", ")).toStdString();
    // Through a real file, as the notes are kept.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toCp1252OrUtf8(QStringLiteral("Elemente 2×¾ Zoll\r\n")));
    f.close();
    EXPECT_EQ(ReadWholeFile(path), QStringLiteral("Elemente 2×¾ Zoll\r\n"));
}

TEST(EngineCaps, CapabilityTable) {
    resetEngineState();
    // Engines 0..8 per code, as the table of capabilities gives them.
    const std::pair<int, const char*> table[] = {
        {100, "111001000"}, {101, "000110100"}, {102, "000110111"}, {103, "000000101"},
        {104, "000000011"}, {105, "111000000"}, {106, "000000000"}, {107, "000000010"},
        {108, "000001101"}, {109, "111110010"}, {110, "110100000"}, {111, "100100000"},
        {112, "001010010"}, {113, "111110010"},
    };
    for (const auto& [code, row] : table) {
        for (int e = 0; e <= 8; ++e) {
            // The character at index e belongs to engine e: "000110100" for code 101 means engines
            // 3, 4 and 6.
            EXPECT_EQ(CEHasCapability(code, e), row[e] == '1') << code << " engine " << e;
        }
        EXPECT_FALSE(CEHasCapability(code, -2)) << code;
        EXPECT_FALSE(CEHasCapability(code, 9)) << code;
    }
    // 99 and 114 lie just outside the codes of the table, and must give false for engine -1 too.
    for (int e = -1; e <= 8; ++e) {
        EXPECT_FALSE(CEHasCapability(99, e));
        EXPECT_FALSE(CEHasCapability(114, e));
    }
    // The row of 113 has a 1 for engine 7, so this false comes from the switch alone.
    engineState().UseX64Engines = false;
    EXPECT_FALSE(CEHasCapability(113, 7));
    engineState().UseX64Engines = true;
    engineState().CurCEType = cetype::NEC4D;
    // Engine -1 stands for the current engine, so the answer follows the CurCEType set above.
    EXPECT_TRUE(CEHasCapability(capNEC4Kind, -1));
    EXPECT_FALSE(CEHasCapability(capNEC2Kind));
    resetEngineState();
}

TEST(EngineCaps, GroundTestsAndConstants) {
    resetEngineState();
    // The result has three values, -1, 0 and 1, so it must not be treated as a bool: -1 would
    // count as true.
    EXPECT_EQ(BelowGroundAllowed("F", "M", 1), -1);
    EXPECT_EQ(BelowGroundAllowed("R", "M", 3), 0);
    EXPECT_EQ(BelowGroundAllowed("R", "H", 3), 1);
    EXPECT_EQ(BelowGroundAllowed("P", "H", 3), 0);
    EXPECT_EQ(BelowGroundAllowed("R", "H", 1), 0);
    EXPECT_FALSE(IsRealNonMininecGnd("r", "H"));
    VArray<float, 1> cond(0, 2);
    cond(1) = 5.0f;
    // The passed 1.0 replaces the stored 5.0 in just one of these cases, with the flag set and the
    // pair "R", "H".
    EXPECT_EQ(GetGndCond1(cond, 1.0f, false, "R", "H"), 5.0f);
    EXPECT_EQ(GetGndCond1(cond, 1.0f, true, "R", "H"), 1.0f);
    EXPECT_EQ(GetGndCond1(cond, 1.0f, true, "R", "M"), 5.0f);
    const PhysConstants c = GetPhysConstants();
    EXPECT_EQ(c.LightSpeed, 299792458.0);
    EXPECT_EQ(c.RecordFileId, 1304);
    // The literal stops at 14 decimals. A full-precision 2 pi is a different double and would fail
    // this comparison.
    EXPECT_EQ(c.TwoPi, 6.28318530717958);
    EXPECT_EQ(c.LenUnitLetters, "MLFIW");
}

}  // namespace
