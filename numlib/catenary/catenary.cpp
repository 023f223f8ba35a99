/*
 * Fits the hanging curve y = a*cosh((x - x0)/a) + c to two end points plus one shape condition
 * chosen by a case number, and measures a curve already found. FORCalcCat solves for a and x0
 * together by Newton iteration, restarting from other values of a, while FORCalcOptu adjusts a
 * alone. Both take residuals and derivatives from CatResiduals and get c afterwards from offsetOf,
 * because c is eliminated from the equations. The sag, length and end-position functions work on
 * a, x0 and, for the sag, c as supplied. Success is 0 from FORCalcCat but -1 from FORCalcOptu and
 * FORCatMaxSag.
 */
#include "catenary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#ifdef __FAST_MATH__
#error "The catenary library detects failed iterations through NaN: build it without -ffast-math"
#endif

// LAPACK through its Fortran symbols; the character argument carries a hidden length.
extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, std::size_t transLength);
}

namespace {

// One problem as read from the caller's pointers. What P1 and P2 mean depends on shapeCase; cases
// 3 to 6 do not use P2.
struct Span {
    double X1, X2, Y1, Y2, P1, P2;
    int32_t shapeCase;
};

bool knownCase(int32_t shapeCase) {
    return shapeCase >= 1 && shapeCase <= 6;
}

// Counters run in 64 bits so that a limit of INT32_MAX cannot overflow; what reaches the caller is
// clamped back to 32 bits.
int32_t toInt32(int64_t n) {
    return n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                   : static_cast<int32_t>(n);
}

// Only NaN is replaced; an infinity still reaches the caller.
double zeroIfNaN(double v) {
    return std::isnan(v) ? 0.0 : v;
}

// Residuals R1 (end condition) and R2 (shape condition) with their Jacobian, stored by columns
// with leading dimension 2. A tiny a is replaced and written back, so the caller sees the value
// that was evaluated. The case must be 1-6.
void CatResiduals(double& a, double x0, const Span& s, double* res, double* jac) {
    // Distances in P1 run from end 1 towards end 2. With X1 = 10, X2 = 0 and P1 = 3, dir is -1 and
    // the point lies at x = 7.
    const double dir = s.X2 < s.X1 ? -1.0 : 1.0;
    // The floor keeps the divisions by a finite and preserves its sign. A NaN fails this test and
    // passes on into the residuals, where FORCalcCat detects it.
    if (std::fabs(a) < 1e-20) {
        a = a < 0 ? -1e-20 : 1e-20;
    }
    const double DY = s.Y2 - s.Y1;

    const double U1 = (s.X1 - x0) / a;
    const double U2 = (s.X2 - x0) / a;
    const double S1 = std::sinh(U1), S2 = std::sinh(U2);
    const double C1 = std::cosh(U1), C2 = std::cosh(U2);

    // Subtracting the curve equations of the two ends removes c, leaving a*(C1 - C2) = Y1 - Y2. In
    // jac, entries 0 and 2 are the derivatives of R1 by a and x0, entries 1 and 3 those of R2.
    res[0] = a * (C1 - C2) + DY;
    jac[0] = C1 - C2 - U1 * S1 + U2 * S2;
    jac[2] = S2 - S1;

    switch (s.shapeCase) {
        case 1:
        case 2: {
            // The curve must pass through a third point P1 along from end 1. P2 is its height in
            // case 1 and its drop below the chord in case 2: with X1 = 0, X2 = 100, Y1 = 10, Y2 =
            // 20, P1 = 50 and P2 = 3, the chord is at 15 and YP is 12.
            const double XP = s.X1 + dir * s.P1;
            const double YP =
                s.shapeCase == 1 ? s.P2 : s.Y1 - s.P2 + (XP - s.X1) * DY / (s.X2 - s.X1);
            const double UP = (XP - x0) / a;
            const double SP = std::sinh(UP), CP = std::cosh(UP);
            res[1] = YP - s.Y1 + a * (C1 - CP);
            jac[1] = C1 - U1 * S1 - CP + UP * SP;
            jac[3] = SP - S1;
            break;
        }
        case 3:
            // The arc length between the ends must equal P1; dir gives P1 the same sign as the
            // signed length.
            res[1] = a * (S2 - S1) - dir * s.P1;
            jac[1] = S2 - S1 + U1 * C1 - U2 * C2;
            jac[3] = C1 - C2;
            break;
        case 4:
            // P1 is the height of the vertex, so c = P1 - a. The residual is the sum of both end
            // equations with that c; together with R1 = 0 it puts each end on the curve.
            res[1] = a * (C1 + C2) - s.Y1 - s.Y2 + 2.0 * (s.P1 - a);
            jac[1] = C1 + C2 - U1 * S1 - U2 * S2 - 2.0;
            jac[3] = -(S1 + S2);
            break;
        case 5: {
            // P1 is the sag where the curve runs parallel to the chord. There sinh(u) equals the
            // chord slope M, so the point is x0 + a*W and cosh(u) is sqrt(1 + M*M).
            const double M = DY / (s.X2 - s.X1);
            const double W = std::asinh(M);
            res[1] = s.P1 - M * (x0 - s.X1 + a * W) + a * (std::sqrt(1.0 + M * M) - C1);
            jac[1] = std::cosh(W) - C1 + U1 * S1 - W * M;
            jac[3] = S1 - M;
            break;
        }
        case 6: {
            // P1 is the sag below the chord at mid-span, where the chord height is Y1 + DY/2.
            const double Um = ((s.X1 + s.X2) / 2.0 - x0) / a;
            const double Sm = std::sinh(Um), Cm = std::cosh(Um);
            res[1] = a * (C1 - Cm) - (s.P1 - DY / 2.0);
            jac[1] = C1 - U1 * S1 - Cm + Um * Sm;
            jac[3] = Sm - S1;
            break;
        }
        default:
            break;
    }
}

// Case 4 fixes c through the vertex height; the others make the curve pass exactly through end 1.
double offsetOf(const Span& s, double a, double x0) {
    return s.shapeCase == 4 ? s.P1 - a : s.Y1 - a * std::cosh((s.X1 - x0) / a);
}

// Scratch of FORCalcOptu, shared by its calls (its callers do not overlap them).
double optuResiduals[2];
double optuJacobian[4];

}  // namespace

extern "C" {

int32_t FORCalcCat(const double* X1, const double* X2, const double* Y1, const double* Y2,
                   const double* P1, const double* P2, const int32_t* shapeCase, double* tol,
                   int32_t* maxIter, int32_t* maxTries, double* a, double* x0, double* c,
                   int32_t* iter, int32_t* tries, double* res1, double* res2) {
    const Span s{*X1, *X2, *Y1, *Y2, *P1, *P2, *shapeCase};
    const double span = std::fabs(s.X2 - s.X1);

    // Zero requests a default, which is written back to the caller. x0 is only preset together
    // with a, so a caller passing a nonzero a must supply x0 too. Ends at 0 and 100 give a
    // tolerance of 1e-6, a = 1 and x0 = 50.
    if (*tol == 0) {
        *tol = 1e-8 * span;
    }
    if (*maxIter == 0) {
        *maxIter = 1000;
    }
    if (*maxTries == 0) {
        *maxTries = 10;
    }
    if (*a == 0) {
        *a = 0.01 * span;
        *x0 = (s.X1 + s.X2) / 2.0;
    }
    const double tolerance = *tol;
    const int64_t iterLimit = *maxIter;
    const int64_t tryLimit = *maxTries;
    double av = *a;
    double x0v = *x0;

    // Work storage: the Jacobian, the residuals (then the Newton step) and the pivots.
    double jac[4] = {0, 0, 0, 0};
    double work[2] = {0, 0};
    int pivots[2] = {0, 0};

    const double T = 100.0 * span;
    int64_t tryNo = 0;
    int64_t it = 0;
    bool converged = false;

    // An unknown case would leave the shape residual undefined: fail without evaluating.
    if (knownCase(s.shapeCase)) {
        tryNo = 1;
        // The limit does not change inside, so this test only skips the loop for a negative limit;
        // otherwise the breaks end it.
        while (tryLimit > 0) {
            const double aStart = av;
            const double x0Start = x0v;
            double r1Prev = 0, r1Prev2 = 0, r2Prev = 0, r2Prev2 = 0;
            enum class End { Halve, Double, Success } end = End::Double;
            it = 1;
            while (iterLimit > 0) {
                CatResiduals(av, x0v, s, work, jac);
                const double R1 = work[0];
                const double R2 = work[1];
                if (std::isnan(R1) || std::isnan(R2)) {
                    end = End::Halve;
                    break;
                }
                // Two successive growth ratios need three residuals. With a span of 100, T is
                // 10000, so a residual must grow more than 10000-fold twice running to end the
                // try.
                if (it >= 3) {
                    if (std::fabs(R1 / r1Prev) > T && std::fabs(r1Prev / r1Prev2) > T) {
                        end = End::Halve;
                        break;
                    }
                    if (std::fabs(R2 / r2Prev) > T && std::fabs(r2Prev / r2Prev2) > T) {
                        end = End::Double;
                        break;
                    }
                }
                r1Prev2 = r1Prev;
                r1Prev = R1;
                r2Prev2 = r2Prev;
                r2Prev = R2;
                if (std::fabs(R1) <= tolerance && std::fabs(R2) <= tolerance) {
                    end = End::Success;
                    break;
                }
                // A singular Jacobian is not looked at: its non-finite step makes the next
                // residuals NaN, which ends the try.
                const int n = 2, one = 1;
                int info = 0;
                // dgetrf_ overwrites jac with its LU factors, and dgetrs_ then turns the residuals
                // in work into the Newton step, so R1 and R2 must be copied out beforehand.
                dgetrf_(&n, &n, jac, &n, pivots, &info);
                dgetrs_("N", &n, &one, jac, &n, pivots, work, &n, &info, 1);
                av -= work[0];
                x0v -= work[1];
                if (++it > iterLimit) {
                    end = End::Double;
                    break;
                }
            }
            if (end == End::Success) {
                converged = true;
                break;
            }
            if (tryNo >= tryLimit) {
                break;
            }
            ++tryNo;
            // Scaling starts from this try's own start, not from where the iteration ended, so
            // changes accumulate: Double, Double, Halve from 1 gives 2, 4, 2.
            av = (end == End::Halve ? 0.5 : 2.0) * aStart;
            x0v = x0Start;
        }
    }

    const double cv = converged ? offsetOf(s, av, x0v) : 0.0;
    *a = zeroIfNaN(av);
    *x0 = zeroIfNaN(x0v);
    *c = zeroIfNaN(cv);
    *res1 = zeroIfNaN(work[0]);
    *res2 = zeroIfNaN(work[1]);
    *iter = toInt32(it);
    *tries = toInt32(tryNo);
    return converged ? 0 : -1;
}

// Newton iteration on R2 alone, dividing by its derivative by a. R1 is ignored, so convergence
// does not mean that the curve meets end 2.
int32_t FORCalcOptu(const double* tol, const int32_t* maxIter, const double* aStart, double* a,
                    const double* x0, double* c, const double* X1, const double* X2,
                    const double* Y1, const double* Y2, const double* P1, const double* P2,
                    const int32_t* shapeCase, int32_t* iter, double* res) {
    const Span s{*X1, *X2, *Y1, *Y2, *P1, *P2, *shapeCase};
    const double tolerance = *tol;
    const int64_t iterLimit = *maxIter;
    const double x0v = *x0;
    double av = *aStart;

    *a = av;
    *iter = 1;
    if (iterLimit <= 0 || !knownCase(s.shapeCase)) {
        *c = 0;
        *res = 0;
        return 0;
    }
    for (int64_t it = 1;; ++it) {
        CatResiduals(av, x0v, s, optuResiduals, optuJacobian);
        *a = av;
        const double R2 = optuResiduals[1];
        if (std::fabs(R2) <= tolerance) {
            *res = R2;
            *c = offsetOf(s, av, x0v);
            *iter = toInt32(it);
            return -1;
        }
        double g = optuJacobian[1];
        if (std::fabs(g) < 1e-20) {
            g = g < 0 ? -1e-20 : 1e-20;
        }
        av -= R2 / g;
        *a = av;
        // Running out of iterations reports the limit plus one, for example 6 for a limit of 5.
        if (it + 1 > iterLimit) {
            *c = 0;
            *res = 0;
            *iter = toInt32(it + 1);
            return 0;
        }
    }
}

// Iterates from the caller's x, which is both the starting guess and the result. The tolerance
// applies to the step in x, not to the slope.
int32_t FORCatMaxSag(const double* X1, const double* X2, const double* Y1, const double* Y2,
                     double* tol, int32_t* maxIter, const double* a, const double* x0,
                     const double* c, double* sag, double* x, double* y, int32_t* iter) {
    if (*tol == 0) {
        *tol = 1e-8;
    }
    if (*maxIter == 0) {
        *maxIter = 100;
    }
    if (*maxIter < 0) {
        *iter = 1;
        *sag = 0;
        return 0;
    }
    const double x1 = *X1, x2 = *X2, y1 = *Y1, y2 = *Y2;
    const double av = *a, x0v = *x0, cv = *c;
    const double tolerance = *tol;
    const int64_t iterLimit = *maxIter;
    double xv = *x;

    for (int64_t i = 1;; ++i) {
        const double u = (xv - x0v) / av;
        const double yv = av * std::cosh(u) + cv;
        // Newton step towards the point where the curve's slope equals the chord's.
        const double step =
            ((x1 - x2) * std::sinh(u) + (y2 - y1)) / ((x1 - x2) * std::cosh(u) / av);
        if (std::fabs(step) <= tolerance) {
            *y = yv;
            *iter = toInt32(i);
            *sag = y1 + (xv - x1) * (y2 - y1) / (x2 - x1) - yv;
            return -1;
        }
        xv -= step;
        *x = xv;
        if (i >= iterLimit) {
            *y = yv;
            *iter = toInt32(iterLimit + 1);
            *sag = 0;
            return 0;
        }
    }
}

// The arc length element is cosh(u) dx, which integrates to a*sinh(u). The result is negative when
// X2 is less than X1.
double FORCatLength(const double* X1, const double* X2, const double* a, const double* x0) {
    return *a * (std::sinh((*X2 - *x0) / *a) - std::sinh((*X1 - *x0) / *a));
}

// Inverts FORCatLength for its second end. Add x0 to get the abscissa: with a = 100 and X1 = x0, a
// length of about 117.52 returns about 100.
double FORCatX2(const double* X1, const double* L, const double* a, const double* x0) {
    return *a * std::asinh(std::sinh((*X1 - *x0) / *a) + *L / *a);
}

}  // extern "C"
