/*
 * Checks an array type with free lower bounds and the numeric conversions that go with it. Both
 * report trouble by throwing VBError, so the tests run the failing calls through one helper that
 * turns the exception into its number. The array tests cover bounds, element order in memory and
 * resizing that keeps the contents; the conversion tests cover rounding and the limits of the
 * target types.
 */
#include "common/varray.h"
#include "common/vbconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Returns 0 when nothing was thrown, so a call that wrongly succeeds shows up as a mismatch. Other
// exception types pass through to the test framework.
int errorNumberOf(const auto& action) {
    try {
        action();
    } catch (const VBError& e) {
        return e.number();
    }
    return 0;
}

TEST(VArray, BoundsAndFirstIndexFastest) {
    VArray<int, 3> a(1, 3, 1, 2, 0, 4);
    EXPECT_EQ(a.LBound(1), 1);
    EXPECT_EQ(a.UBound(2), 2);
    EXPECT_EQ(a.LBound(3), 0);
    EXPECT_EQ(a.UBound(3), 4);
    EXPECT_EQ(a.size(), 3u * 2u * 5u);
    a(2, 1, 0) = 7;
    a(1, 2, 0) = 8;
    a(1, 1, 1) = 9;
    // The offset is (i-1) + 3*(j-1) + 6*k, since the first two dimensions hold 3 and 2 elements:
    // (2,1,0) is at 1, (1,2,0) at 3 and (1,1,1) at 6.
    EXPECT_EQ(a.data()[1], 7);
    EXPECT_EQ(a.data()[3], 8);
    EXPECT_EQ(a.data()[6], 9);
}

TEST(VArray, OutOfBoundsRaisesSubscriptError) {
    VArray<float, 2> a(1, 3, 0, 2);
    EXPECT_EQ(errorNumberOf([&] { a(0, 0); }), vberr::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { a(4, 0); }), vberr::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { a(1, 3); }), vberr::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { a(1, -1); }), vberr::SubscriptOutOfRange);
    VArray<float, 1> none;
    EXPECT_FALSE(none.isAllocated());
    EXPECT_EQ(errorNumberOf([&] { none(0); }), vberr::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { none.UBound(); }), vberr::SubscriptOutOfRange);
    // Asking for a dimension the array does not have raises the same error as a bad index.
    EXPECT_EQ(errorNumberOf([&] { a.LBound(3); }), vberr::SubscriptOutOfRange);
}

TEST(VArray, ReDimPreserveKeepsEveryElement) {
    VArray<int, 3> a(1, 2, 1, 3, 0, 2);
    int v = 0;
    for (int k = 0; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i)
                a(i, j, k) = ++v;
    // A single argument is the new upper bound of the last dimension, here 0 to 6. Old elements
    // keep their values and new ones are 0.
    a.ReDimPreserve(6);
    v = 0;
    for (int k = 0; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i)
                EXPECT_EQ(a(i, j, k), ++v);
    EXPECT_EQ(a(2, 3, 6), 0);
    a.ReDimPreserve(1, 2, 1, 3, 0, 1);
    // Two of the layers remain, and the last element kept is number 2 * 3 * 2 = 12 of the filling
    // order.
    EXPECT_EQ(a(2, 3, 1), 12);
    EXPECT_EQ(errorNumberOf([&] { a(1, 1, 2); }), vberr::SubscriptOutOfRange);
    // Only the last dimension may change.
    EXPECT_EQ(errorNumberOf([&] { a.ReDimPreserve(1, 3, 1, 3, 0, 1); }),
              vberr::SubscriptOutOfRange);
    // An empty last dimension is allowed (no rows yet); a reversed one is not.
    a.ReDimPreserve(-1);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(errorNumberOf([&] { a.ReDim(1, 2, 1, 3, 5, 3); }), vberr::SubscriptOutOfRange);
}

TEST(VbConv, HalvesToEvenAndGuards) {
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {2.5, 2}, {3.5, 4},    {-2.5, -2},  {-3.5, -4}, {0.5, 0},
        {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0},  {2147483647.0, 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLng(c.in), c.out) << c.in;
    }
    EXPECT_EQ(CInt(32767.4), 32767);
    // FixLng cuts towards zero, while IntLng goes down to the next lower whole number.
    EXPECT_EQ(FixLng(-2.7), -2);
    EXPECT_EQ(IntLng(-2.2), -3);
    // The limit applies after rounding: 2147483647.5 goes to the even 2147483648, one past the
    // int32_t maximum.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          2147483647.5,
                          3e9,
                          -3e9};
    for (double b : bad) {
        EXPECT_EQ(errorNumberOf([&] { CLng(b); }), vberr::Overflow) << b;
        // Cutting 2147483647.5 would give a valid 2147483647, so the factor 1.01 moves the value
        // clearly out of range; NaN and the infinities are unaffected by it.
        EXPECT_EQ(errorNumberOf([&] { FixLng(b * 1.01); }), vberr::Overflow) << b;
    }
    // Rounds to 32768 and overflows, whereas 32767.4 above rounds down to the maximum.
    EXPECT_EQ(errorNumberOf([&] { CInt(32767.5); }), vberr::Overflow);
    EXPECT_EQ(errorNumberOf([&] { CByte(-1); }), vberr::Overflow);
}

}  // namespace
