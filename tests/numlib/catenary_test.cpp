#include "common/vberror.h"
#include "geometry/catenarylib.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

// A known curve y = a*cosh((x - x0)/a) + c between two ends.
struct Curve {
    double a, x0, c;
    double y(double x) const { return a * std::cosh((x - x0) / a) + c; }
};

struct Ends {
    double X1, X2, Y1, Y2;
};

Ends endsOn(const Curve& k, double X1, double X2) {
    return {X1, X2, k.y(X1), k.y(X2)};
}

double chord(const Ends& e, double x) {
    return e.Y1 + (x - e.X1) * (e.Y2 - e.Y1) / (e.X2 - e.X1);
}

// Shape values of each case for a known curve, from closed forms.
struct Shape {
    int32_t shapeCase;
    double P1, P2;
};

std::vector<Shape> shapesOf(const Curve& k, const Ends& e) {
    const double s = e.X2 < e.X1 ? -1.0 : 1.0;
    const double d = 0.3 * std::fabs(e.X2 - e.X1);  // horizontal distance from end 1
    const double xp = e.X1 + s * d;
    const double length =
        std::fabs(k.a * (std::sinh((e.X2 - k.x0) / k.a) - std::sinh((e.X1 - k.x0) / k.a)));
    const double m = (e.Y2 - e.Y1) / (e.X2 - e.X1);
    const double xs = k.x0 + k.a * std::asinh(m);  // where the slope equals the chord's
    const double xm = (e.X1 + e.X2) / 2;
    return {
        {1, d, k.y(xp)},   {2, d, chord(e, xp) - k.y(xp)}, {3, length, 0},
        {4, k.a + k.c, 0}, {5, chord(e, xs) - k.y(xs), 0}, {6, chord(e, xm) - k.y(xm), 0},
    };
}

class Catenary : public ::testing::Test {
protected:
    CatenaryLib lib{testsupport::buildDir()};
};

// Symmetric span: sag a(cosh(L/2a) - 1) and length 2a sinh(L/2a); an unequal-height span; the
// same span with its ends swapped (end 1 to the right). Every case must find the curve again.
TEST_F(Catenary, EveryShapeCaseFindsTheKnownCurve) {
    const Curve symmetric{80.0, 50.0, 20.0 - 80.0 * std::cosh(50.0 / 80.0)};
    const Curve sloped{60.0, 30.0, -40.0};
    struct Span {
        const char* name;
        Curve curve;
        Ends ends;
    };
    const Span spans[] = {
        {"symmetric", symmetric, endsOn(symmetric, 0.0, 100.0)},
        {"unequal heights", sloped, endsOn(sloped, 0.0, 100.0)},
        {"end 1 to the right", sloped, endsOn(sloped, 100.0, 0.0)},
    };
    {
        // The closed forms of the symmetric span, as the shape values carry them.
        const auto shapes = shapesOf(symmetric, spans[0].ends);
        EXPECT_NEAR(shapes[2].P1, 2 * 80.0 * std::sinh(100.0 / 160.0), 1e-12);
        EXPECT_NEAR(shapes[4].P1, 80.0 * (std::cosh(100.0 / 160.0) - 1), 1e-12);
        EXPECT_NEAR(shapes[5].P1, shapes[4].P1, 1e-12);
    }
    for (const Span& sp : spans) {
        for (const Shape& sh : shapesOf(sp.curve, sp.ends)) {
            SCOPED_TRACE(testing::Message() << sp.name << ", case " << sh.shapeCase);
            double tol = 0, a = 0.7 * sp.curve.a, x0 = 50.0, c = -1, res1 = -1, res2 = -1;
            int32_t maxIter = 0, maxTries = 0, iter = 0, tries = 0;
            const Ends& e = sp.ends;
            const int32_t rc =
                lib.FORCalcCat(e.X1, e.X2, e.Y1, e.Y2, sh.P1, sh.P2, sh.shapeCase, tol, maxIter,
                               maxTries, a, x0, c, iter, tries, res1, res2);
            ASSERT_EQ(rc, 0);
            EXPECT_NEAR(a, sp.curve.a, 1e-5);
            EXPECT_NEAR(x0, sp.curve.x0, 1e-5);
            EXPECT_NEAR(c, sp.curve.c, 1e-5);
            EXPECT_LE(std::fabs(res1), tol);
            EXPECT_LE(std::fabs(res2), tol);
            EXPECT_GE(iter, 1);
            EXPECT_GE(tries, 1);
        }
    }
}

TEST_F(Catenary, DefaultsAreWrittenBack) {
    const Curve k{80.0, 50.0, 20.0 - 80.0 * std::cosh(50.0 / 80.0)};
    const Ends e = endsOn(k, 0.0, 100.0);
    const double sag = 80.0 * (std::cosh(100.0 / 160.0) - 1);

    // No try allowed: the defaults are visible as they were applied.
    double tol = 0, a = 0, x0 = 7, c = 5, res1 = 5, res2 = 5;
    int32_t maxIter = 0, maxTries = -1, iter = 5, tries = 5;
    EXPECT_EQ(lib.FORCalcCat(e.X1, e.X2, e.Y1, e.Y2, sag, 0.0, 5, tol, maxIter, maxTries, a, x0, c,
                             iter, tries, res1, res2),
              -1);
    EXPECT_DOUBLE_EQ(tol, 1e-6);
    EXPECT_EQ(maxIter, 1000);
    EXPECT_EQ(maxTries, -1);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(x0, 50.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(res1, 0.0);
    EXPECT_EQ(res2, 0.0);

    // All zero: the call runs on its defaults and leaves them in the caller's variables.
    tol = 0, a = 0, x0 = 0;
    maxIter = 0, maxTries = 0;
    ASSERT_EQ(lib.FORCalcCat(e.X1, e.X2, e.Y1, e.Y2, sag, 0.0, 6, tol, maxIter, maxTries, a, x0, c,
                             iter, tries, res1, res2),
              0);
    EXPECT_DOUBLE_EQ(tol, 1e-6);
    EXPECT_EQ(maxIter, 1000);
    EXPECT_EQ(maxTries, 10);
    EXPECT_NEAR(a, 80.0, 1e-5);
    EXPECT_NEAR(x0, 50.0, 1e-6);

    // A non-zero start a keeps the caller's x0 (no step allowed, so both stay as given).
    tol = 0, a = 500, x0 = 3;
    maxIter = -1, maxTries = 1;
    EXPECT_EQ(lib.FORCalcCat(e.X1, e.X2, e.Y1, e.Y2, sag, 0.0, 6, tol, maxIter, maxTries, a, x0, c,
                             iter, tries, res1, res2),
              -1);
    EXPECT_EQ(a, 500.0);
    EXPECT_EQ(x0, 3.0);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(tries, 1);
}

TEST_F(Catenary, FailureIsReportedThroughTheReturnCode) {
    // A length shorter than the chord has no curve; a case outside 1-6 is refused.
    struct Row {
        const char* name;
        int32_t shapeCase;
        double P1;
    };
    const Row rows[] = {{"too short", 3, 50.0}, {"unknown case", 7, 10.0}, {"case 0", 0, 10.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        double tol = 0, a = 30, x0 = 50, c = 5, res1 = 5, res2 = 5;
        int32_t maxIter = 50, maxTries = 3, iter = 0, tries = 0;
        EXPECT_EQ(lib.FORCalcCat(0.0, 100.0, 10.0, 10.0, r.P1, 0.0, r.shapeCase, tol, maxIter,
                                 maxTries, a, x0, c, iter, tries, res1, res2),
                  -1);
        EXPECT_EQ(c, 0.0);
        EXPECT_FALSE(std::isnan(a) || std::isnan(x0) || std::isnan(res1) || std::isnan(res2));
        if (r.shapeCase == 3) {
            EXPECT_EQ(tries, 3);
        }
    }
}

TEST_F(Catenary, TriesAndRestarts) {
    const Curve k{80.0, 50.0, 20.0 - 80.0 * std::cosh(50.0 / 80.0)};
    const Ends e = endsOn(k, 0.0, 100.0);
    const double sag = 80.0 * (std::cosh(100.0 / 160.0) - 1);

    // The tolerance test precedes the step: one evaluation at the solution is enough.
    double tol = 0, a = 80, x0 = 50, c = 0, res1 = 0, res2 = 0;
    int32_t maxIter = 1, maxTries = 1, iter = 0, tries = 0;
    EXPECT_EQ(lib.FORCalcCat(e.X1, e.X2, e.Y1, e.Y2, sag, 0.0, 6, tol, maxIter, maxTries, a, x0, c,
                             iter, tries, res1, res2),
              0);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(tries, 1);

    // cosh overflows at both ends for so small an a: the residuals are NaN at once, each try
    // ends after one evaluation and the next starts from half the start a, x0 back at its start.
    tol = 0, a = 0.05, x0 = 50;
    maxIter = 0, maxTries = 3;
    EXPECT_EQ(lib.FORCalcCat(e.X1, e.X2, e.Y1, e.Y2, sag, 0.0, 6, tol, maxIter, maxTries, a, x0, c,
                             iter, tries, res1, res2),
              -1);
    EXPECT_EQ(a, 0.0125);
    EXPECT_EQ(x0, 50.0);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(res1, 0.0);  // NaN is handed back as 0; the infinite R2 stays as it is
    EXPECT_TRUE(std::isinf(res2));

    // A try that runs out of steps is followed by one from twice its start a and its start x0:
    // two tries from a equal one try from 2a.
    const Curve sloped{60.0, 30.0, -40.0};
    const Ends u = endsOn(sloped, 0.0, 100.0);
    double a2 = 20, x02 = 40, a1 = 40, x01 = 40;
    for (auto [start, mid, triesAllowed] :
         {std::tuple{&a2, &x02, int32_t{2}}, std::tuple{&a1, &x01, int32_t{1}}}) {
        tol = 1e-12, maxIter = 1, maxTries = triesAllowed;
        EXPECT_EQ(lib.FORCalcCat(u.X1, u.X2, u.Y1, u.Y2, 10.0, 0.0, 3, tol, maxIter, maxTries,
                                 *start, *mid, c, iter, tries, res1, res2),
                  -1);
        EXPECT_EQ(tries, triesAllowed);
        EXPECT_EQ(iter, 2);
    }
    EXPECT_EQ(a2, a1);
    EXPECT_EQ(x02, x01);
    EXPECT_NE(x01, 40.0);
}

TEST_F(Catenary, OneVariableSolver) {
    // Equal heights with the vertex at mid-span: the shape condition alone gives the curve.
    const double a0 = 80.0;
    const double length = 2 * a0 * std::sinh(100.0 / (2 * a0));
    double a = 0, c = 5, res = 5;
    int32_t iter = 0;
    ASSERT_EQ(lib.FORCalcOptu(1e-10, 1000, 50.0, a, 50.0, c, 0.0, 100.0, 20.0, 20.0, length, 0.0, 3,
                              iter, res),
              -1);
    EXPECT_NEAR(a, a0, 1e-8);
    EXPECT_NEAR(c, 20.0 - a0 * std::cosh(50.0 / a0), 1e-8);
    EXPECT_LE(std::fabs(res), 1e-10);

    // Case 4 gives c as height minus a.
    ASSERT_EQ(lib.FORCalcOptu(1e-10, 1000, 50.0, a, 50.0, c, 0.0, 100.0, 20.0, 20.0, 12.0, 0.0, 4,
                              iter, res),
              -1);
    EXPECT_DOUBLE_EQ(c, 12.0 - a);

    // No evaluation allowed.
    c = 5, res = 5;
    EXPECT_EQ(lib.FORCalcOptu(1e-10, 0, 42.0, a, 50.0, c, 0.0, 100.0, 20.0, 20.0, length, 0.0, 3,
                              iter, res),
              0);
    EXPECT_EQ(a, 42.0);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(res, 0.0);

    // Out of evaluations: iter is one past the limit, a holds the last value.
    c = 5, res = 5;
    EXPECT_EQ(lib.FORCalcOptu(1e-14, 2, 5.0, a, 50.0, c, 0.0, 100.0, 20.0, 20.0, length, 0.0, 3,
                              iter, res),
              0);
    EXPECT_EQ(iter, 3);
    EXPECT_NE(a, 5.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(res, 0.0);

    // A start a of 0 is evaluated as +1e-20 and written back so.
    EXPECT_EQ(lib.FORCalcOptu(0.0, 10, 0.0, a, 0.0, c, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 3, iter, res),
              -1);
    EXPECT_EQ(a, 1e-20);

    // An unknown case evaluates nothing.
    c = 5, res = 5;
    EXPECT_EQ(lib.FORCalcOptu(1e-10, 100, 50.0, a, 50.0, c, 0.0, 100.0, 20.0, 20.0, length, 0.0, 9,
                              iter, res),
              0);
    EXPECT_EQ(a, 50.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(res, 0.0);
}

TEST_F(Catenary, LargestSagOfAKnownCurve) {
    const Curve k{60.0, 30.0, -40.0};
    {
        // Unequal heights: the sag where the slopes agree.
        const Ends e = endsOn(k, 0.0, 100.0);
        const double m = (e.Y2 - e.Y1) / (e.X2 - e.X1);
        const double xs = k.x0 + k.a * std::asinh(m);
        double tol = 0, sag = 0, x = 50, y = 0;
        int32_t maxIter = 0, iter = 0;
        ASSERT_EQ(
            lib.FORCatMaxSag(e.X1, e.X2, e.Y1, e.Y2, tol, maxIter, k.a, k.x0, k.c, sag, x, y, iter),
            -1);
        EXPECT_EQ(tol, 1e-8);
        EXPECT_EQ(maxIter, 100);
        EXPECT_NEAR(x, xs, 1e-7);
        EXPECT_NEAR(sag, chord(e, xs) - k.y(xs), 1e-9);
        EXPECT_NEAR(y, k.y(x), 1e-9);
    }
    {
        // Equal heights: at the vertex, sag Y1 - (a + c).
        const Ends e = endsOn(k, 0.0, 60.0);
        double tol = 1e-10, sag = 0, x = 5, y = 0;
        int32_t maxIter = 100, iter = 0;
        ASSERT_EQ(
            lib.FORCatMaxSag(e.X1, e.X2, e.Y1, e.Y2, tol, maxIter, k.a, k.x0, k.c, sag, x, y, iter),
            -1);
        EXPECT_NEAR(x, k.x0, 1e-9);
        EXPECT_NEAR(sag, e.Y1 - (k.a + k.c), 1e-9);
    }
    {
        // A negative step limit is refused at once; x is left alone.
        double tol = 0, sag = 5, x = 7, y = 3;
        int32_t maxIter = -2, iter = 0;
        EXPECT_EQ(
            lib.FORCatMaxSag(0.0, 100.0, 1.0, 2.0, tol, maxIter, k.a, k.x0, k.c, sag, x, y, iter),
            0);
        EXPECT_EQ(iter, 1);
        EXPECT_EQ(sag, 0.0);
        EXPECT_EQ(x, 7.0);
        EXPECT_EQ(y, 3.0);
    }
    {
        // Out of steps.
        const Ends e = endsOn(k, 0.0, 100.0);
        double tol = 1e-15, sag = 5, x = 90, y = 0;
        int32_t maxIter = 1, iter = 0;
        EXPECT_EQ(
            lib.FORCatMaxSag(e.X1, e.X2, e.Y1, e.Y2, tol, maxIter, k.a, k.x0, k.c, sag, x, y, iter),
            0);
        EXPECT_EQ(iter, 2);
        EXPECT_EQ(sag, 0.0);
        EXPECT_NE(x, 90.0);
        EXPECT_DOUBLE_EQ(y, k.y(90.0));
    }
}

TEST_F(Catenary, ArcLengthAndItsInverse) {
    const double a = 60, x0 = 30;
    EXPECT_EQ(lib.FORCatLength(12.0, 12.0, a, x0), 0.0);
    EXPECT_NEAR(lib.FORCatLength(0.0, 60.0, a, x0), 2 * a * std::sinh(30.0 / a), 1e-12);
    EXPECT_NEAR(lib.FORCatLength(60.0, 0.0, a, x0), -2 * a * std::sinh(30.0 / a), 1e-12);
    EXPECT_NEAR(lib.FORCatX2(12.0, 0.0, a, x0), 12.0 - x0, 1e-12);
    const double L = lib.FORCatLength(-10.0, 75.0, a, x0);
    EXPECT_NEAR(x0 + lib.FORCatX2(-10.0, L, a, x0), 75.0, 1e-10);
}

int errorOf(const auto& action, QString* description) {
    try {
        action();
    } catch (const VBError& e) {
        *description = e.description();
        return e.number();
    }
    return 0;
}

TEST(CatenaryBinding, MissingLibraryOrEntryPointIsARunTimeError) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    CatenaryLib missing(empty.path());
    QString text;
    EXPECT_EQ(errorOf([&] { missing.FORCatLength(0.0, 1.0, 1.0, 0.0); }, &text), vberr::DllLoad);
    EXPECT_TRUE(text.contains(empty.path() + QStringLiteral("/Catenary.so"))) << text.toStdString();

    // A library of that name without the entry points.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(QFile::copy(testsupport::buildDir() + QStringLiteral("/trigint.so"),
                            other.path() + QStringLiteral("/Catenary.so")));
    CatenaryLib wrong(other.path());
    EXPECT_EQ(errorOf([&] { wrong.FORCatX2(0.0, 1.0, 1.0, 0.0); }, &text), vberr::DllEntryPoint);
    EXPECT_TRUE(text.contains(QStringLiteral("FORCatX2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(other.path() + QStringLiteral("/Catenary.so"))) << text.toStdString();
}

}  // namespace
