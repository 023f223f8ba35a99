/*
 * Computes the curve of a wire hanging between two ends and puts it into the current description
 * as a chain of short straight wires. CalcCatenaryWires reduces the ends to a vertical plane,
 * solves height = a * cosh((s - x0) / a) + c there, cuts the curve into pieces and maps them back
 * to three dimensions. RunCreateCatenary drives this from the dialog, adds the wires and, when
 * they replace a wire, moves its sources, loads and other objects before deleting it. The
 * remaining functions check, preset, load and save the dialog values.
 */
#include "geometry/catenarycalc.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "geometry/catenarylib.h"
#include "geometry/geomports.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "model/itemtexts.h"
#include "model/newdesc.h"
#include "model/rowops.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "state/plotstate.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Compares after rounding to single precision, so the tiny differences left by scaling and
// repeated stepping do not count: 1 and 1.00000001 are the same here.
bool sameAsSingle(double a, double b) {
    return static_cast<float>(a) == static_cast<float>(b);
}

}  // namespace

// The lowest point is at s = x0, where the cosine term is 1 and the height is a + c for positive
// a. a must not be zero.
double CatenaryCalc::CatenaryHeight(double a, double x0, double c, double s) {
    return a * Cosh((s - x0) / a) + c;
}

// Height of the straight line through two points at s, for example 12.5 at s = 10 when the line
// rises from 10 at 0 to 20 at 40. s1 and s2 must differ, and s is not limited to the range between
// them.
double CatenaryCalc::LinearInterp(double s, double s1, double s2, double h1, double h2) {
    return h1 + (s - s1) * (h2 - h1) / (s2 - s1);
}

// Closed form of the curve's length between two positions. It does not involve c, since raising or
// lowering the curve leaves its length alone.
double CatenaryCalc::CatenaryArcLength(double s1, double s2, double a, double x0) {
    return a * (Sinh((s2 - x0) / a) - Sinh((s1 - x0) / a));
}

// A NaN fails both comparisons and comes back as lo.
double CatenaryCalc::ClampValue(double v, double lo, double hi) {
    if (v > hi) {
        return hi;
    }
    return v >= lo ? v : lo;
}

double CatenaryCalc::SngToDblExact(float v) {
    return SngToDbl(v);
}

double CatenaryCalc::Sinh(double v) {
    return (std::exp(v) - std::exp(-v)) * 0.5;
}

double CatenaryCalc::Cosh(double v) {
    return (std::exp(-v) + std::exp(v)) * 0.5;
}

// The root is larger than the size of v, so the logarithm's argument is positive for negative v as
// well: -0.75 gives log(-0.75 + 1.25) = -0.693.
double CatenaryCalc::ArcSinh(double v) {
    return std::log(v + std::sqrt(v * v + 1));
}

// Flattens the ends into the vertical plane that holds them: X is the horizontal distance from end
// 1 and Y the height. Ends (0, 0, 10) and (3, 4, 12) give X1 = 0, X2 = 5, Y1 = 10 and Y2 = 12.
// Ends one above the other give X2 = 0, which callers have to rule out before solving.
void CatenaryCalc::GetSpanGeometry(const Ends& ends, double& X1, double& X2, double& Y1,
                                   double& Y2) {
    const double dx = SngToDblExact(ends(1, 2) - ends(1, 1));
    const double dy = SngToDblExact(ends(2, 2) - ends(2, 1));
    X1 = 0;
    X2 = std::sqrt(dx * dx + dy * dy);
    Y1 = SngToDblExact(ends(3, 1));
    Y2 = SngToDblExact(ends(3, 2));
}

// Scales the problem to a span of 1, so that fixed starting values and tolerances fit any size of
// antenna. A span of 20 turns a height of 10 into 0.5. The span must not be zero. m_span and
// m_offset keep what DenormaliseSpan needs, so each call has to be paired with one of those before
// the next problem starts.
void CatenaryCalc::NormaliseSpan(double& X1, double& X2, double& Y1, double& Y2, double& P1,
                                 double& P2) {
    m_span = X2 - X1;
    m_offset = X1;
    X1 = 0;
    X2 = 1;
    Y1 /= m_span;
    Y2 /= m_span;
    P1 /= m_span;
    P2 /= m_span;
}

// Brings the solution and the residuals back to real lengths with the scale that NormaliseSpan
// stored. X1 and X2 are rebuilt from the stored values instead of being scaled.
void CatenaryCalc::DenormaliseSpan(double& X1, double& X2, double& Y1, double& Y2, double& P1,
                                   double& P2, double& a, double& x0, double& c,
                                   std::array<double, 2>& res) {
    const double L = m_span;
    a *= L;
    x0 *= L;
    c *= L;
    res[0] *= L;
    res[1] *= L;
    X1 = m_offset;
    X2 = m_offset + L;
    Y1 *= L;
    Y2 *= L;
    P1 *= L;
    P2 *= L;
}

// Finds a, x0 and c in up to three stages. The optimiser gives a first estimate, which is already
// the answer for ends of equal height. Otherwise FORCalcCat solves for the real heights from that
// estimate, and if this fails the heights are approached step by step. status is 0 on success, 1
// when the last attempt did not converge, and 2 when the passes ran out while the steps still
// converged. The geometry is passed by value, so the scaling stays inside.
void CatenaryCalc::SolveCatenary(double X1, double X2, double Y1, double Y2, int32_t shapeCase,
                                 double P1, double P2, double& a, double& x0, double& c,
                                 std::array<double, 2>& res, int32_t maxIter, int32_t maxTries,
                                 double tol, int32_t& status, int32_t& iterations,
                                 int32_t& extraTries, int32_t& heightPasses, double& aStart,
                                 double& x0Start) {
    status = 0;
    iterations = 0;
    extraTries = 0;
    heightPasses = 0;
    // Zero asks for the default, and so does a maxTries of zero further down. CalcCatenaryWires
    // relies on both.
    if (tol == 0) {
        tol = 1e-8;
    }
    NormaliseSpan(X1, X2, Y1, Y2, P1, P2);
    CatenaryLib& lib = catenaryLib();
    // Starting values for the unit span, with the low point in the middle.
    x0Start = 0.5;
    aStart = 0.05;
    a = 0.05;
    x0 = 0.5;
    c = 0;
    res = {0, 0};
    const bool equal = sameAsSingle(Y1, Y2);
    // With equal heights the optimiser's result is final and needs the full tolerance. Otherwise
    // it only starts FORCalcCat, and a coarse one will do.
    const double optTol = equal ? tol : 1e-4;
    const int32_t optIter = 1000;
    int32_t evals = 0;
    double resid = 0;
    const int32_t optu = lib.FORCalcOptu(optTol, optIter, aStart, a, x0, c, X1, X2, Y1, Y2, P1, P2,
                                         shapeCase, evals, resid);
    iterations += evals;
    bool converged = false;
    // The two library calls report in opposite ways: nonzero means success here, while FORCalcCat
    // returns 0 for success.
    if (optu != 0 && equal) {
        converged = true;
        res = {0, resid};
    } else {
        // Without an estimate the solver begins from the fixed starting value of a.
        if (optu == 0) {
            a = aStart;
        }
        if (maxTries == 0) {
            maxTries = 10;
        }
        int32_t tries = 0;
        double r1 = 0;
        double r2 = 0;
        converged = lib.FORCalcCat(X1, X2, Y1, Y2, P1, P2, shapeCase, tol, maxIter, maxTries, a, x0,
                                   c, evals, tries, r1, r2) == 0;
        iterations += evals;
        // tries includes the first attempt, and only the repeats are reported.
        extraTries += tries - 1;
        res = {r1, r2};
        if (!converged) {
            // Walk from both ends at the mean height towards the real heights, each solution
            // starting the next problem.
            double step = (Y2 - Y1) / 4;
            // Each end has to cover half the height difference, so a quarter of it makes two
            // steps. Heights 1.0 and 1.4 give a step of 0.1 and the pairs 1.2/1.2, 1.1/1.3 and
            // 1.0/1.4, three passes when all converge. If end 2 is lower, the step is negative and
            // the walk runs the other way.
            double Y1w = (Y1 + Y2) / 2;
            double Y2w = Y1w;
            double aW = a;
            double x0W = x0;
            int32_t pass = 1;
            bool done = false;
            while (pass <= 30) {
                heightPasses = pass;
                double cW = 0;
                converged = lib.FORCalcCat(X1, X2, Y1w, Y2w, P1, P2, shapeCase, tol, maxIter,
                                           maxTries, aW, x0W, cW, evals, tries, r1, r2) == 0;
                iterations += evals;
                extraTries += tries - 1;
                res = {r1, r2};
                if (converged) {
                    // a, x0 and c hold the last solution that converged, while aW and x0W are
                    // working values the solver may spoil.
                    a = aW;
                    x0 = x0W;
                    c = cW;
                    // The ends move by equal and opposite amounts, so end 2 has arrived when end 1
                    // has.
                    if (sameAsSingle(Y1w, Y1)) {
                        done = true;
                        break;
                    }
                    Y1w -= step;
                    Y2w += step;
                } else {
                    // A failure with level ends leaves no earlier solution to return to, so the
                    // walk stops and status becomes 1.
                    if (pass == 1) {
                        done = true;
                        break;
                    }
                    // Goes back half of the failed move. If 1.1 converged and 1.0 did not, the
                    // next try is 1.05, and after another failure 1.075. Because the step is only
                    // ever halved, the remaining distance stays a whole number of steps and the
                    // real height can still be met.
                    step /= 2;
                    Y1w += step;
                    Y2w -= step;
                    // Restarts from the last good solution instead of what the failed call left
                    // behind.
                    aW = a;
                    x0W = x0;
                }
                ++pass;
            }
            if (!done) {
                status = 2;
                heightPasses = 30;
            }
        }
    }
    // Takes precedence over status 2, which therefore remains only if the final pass converged
    // short of the real heights.
    if (!converged) {
        status = 1;
    }
    DenormaliseSpan(X1, X2, Y1, Y2, P1, P2, a, x0, c, res);
}

// Cuts the curve into n pieces of equal arc length. points is indexed by coordinate, end and
// piece. n must be at least 1, since the total length is divided by it. With n = 1 the result is
// the straight line between the ends.
void CatenaryCalc::MakeCatenaryPoints(double X1, double X2, double Y1, double Y2, double a,
                                      double x0, double c, int32_t n, VArray<double, 3>& points) {
    points.ReDim(1, 2, 1, 2, 1, std::max(n, 1));
    const double Lt = CatenaryArcLength(X1, X2, a, x0);
    const double Lp = Lt / n;
    for (int i = 1; i <= n; ++i) {
        // Each piece starts with the very numbers its predecessor ended with, so neighbouring
        // wires meet exactly.
        if (i == 1) {
            points(1, 1, i) = X1;
            points(2, 1, i) = Y1;
        } else {
            points(1, 1, i) = points(1, 2, i - 1);
            points(2, 1, i) = points(2, 2, i - 1);
        }
        // The last point is set to the given end instead of being calculated, so rounding leaves
        // no gap to whatever is connected there.
        if (i == n) {
            points(1, 2, i) = X2;
            points(2, 2, i) = Y2;
        } else {
            const double s = points(1, 1, i);
            // Inverts the arc length formula: moving on by Lp adds Lp / a to the hyperbolic sine,
            // and ArcSinh leads back to the position.
            const double x = x0 + a * ArcSinh(Sinh((s - x0) / a) + Lp / a);
            points(1, 2, i) = x;
            points(2, 2, i) = CatenaryHeight(a, x0, c, x);
        }
    }
}

// Turns the plane back into space by spreading the horizontal distance over x and y, while the
// height becomes z as it is. For ends at (0, 0) and (3, 4) the factors are 0.6 and 0.8, so a point
// halfway, at 2.5, lands at (1.5, 2). The ends must not lie one above the other, because D is a
// divisor.
void CatenaryCalc::PointsToWires(const VArray<double, 3>& points, const Ends& ends,
                                 VArray<float, 3>& wires) {
    const int n = points.UBound(3);
    wires.ReDim(1, 3, 1, 2, 1, n);
    const double x1 = SngToDblExact(ends(1, 1));
    const double y1 = SngToDblExact(ends(2, 1));
    const double dx = SngToDblExact(ends(1, 2)) - x1;
    const double dy = SngToDblExact(ends(2, 2)) - y1;
    const double D = std::sqrt(dx * dx + dy * dy);
    // Rounding in the division must not push a direction cosine beyond 1.
    const double cosA = ClampValue(dx / D, -1, 1);
    const double sinA = ClampValue(dy / D, -1, 1);
    const double first = points(1, 1, 1);
    const double span = points(1, 2, n) - first;
    const double kx = D / span * cosA;
    const double ky = D / span * sinA;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= 2; ++j) {
            const double t = points(1, j, i) - first;
            wires(1, j, i) = static_cast<float>(x1 + t * kx);
            wires(2, j, i) = static_cast<float>(y1 + t * ky);
            wires(3, j, i) = static_cast<float>(points(2, j, i));
        }
    }
}

// Runs the whole calculation without touching the description. code is 0 on success, the solver's
// status or 1 when there is no curve to find, and -2 when a wire reaches the ground. Failures are
// shown to the user here, so callers need not repeat the message. wires is filled only after the
// solver succeeds, and the report is written for failures too.
void CatenaryCalc::CalcCatenaryWires(const Ends& ends, int32_t n, int32_t shapeCase, float P1,
                                     float P2, const QString& ground, VArray<float, 3>& wires,
                                     int32_t& code, QString& message, QString& report,
                                     int32_t& iterations, int32_t& extraTries,
                                     int32_t& heightPasses) {
    code = 0;
    message.clear();
    iterations = 0;
    extraTries = 0;
    heightPasses = 0;
    double p1 = SngToDblExact(P1);
    double p2 = SngToDblExact(P2);
    const QDateTime now = QDateTime::currentDateTime();
    report = now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("   ") +
             now.toString(QStringLiteral("HH:mm:ss")) + kCrLf;
    report += QStringLiteral("Param: (") + GeneralFormSng(ends(1, 1)) + QStringLiteral(", ") +
              GeneralFormSng(ends(2, 1)) + QStringLiteral(", ") + GeneralFormSng(ends(3, 1)) +
              QStringLiteral("), (") + GeneralFormSng(ends(1, 2)) + QStringLiteral(", ") +
              GeneralFormSng(ends(2, 2)) + QStringLiteral(", ") + GeneralFormSng(ends(3, 2)) +
              QStringLiteral("), ") + GeneralFormSng(P1) + QStringLiteral(", ") +
              GeneralFormSng(P2) + QStringLiteral(", ") + QString::number(shapeCase) + kCrLf;
    double X1 = 0;
    double X2 = 0;
    double Y1 = 0;
    double Y2 = 0;
    GetSpanGeometry(ends, X1, X2, Y1, Y2);
    double a = 0;
    double x0 = 0;
    double c = 0;
    std::array<double, 2> res{};
    // Ends one above the other (possible from a NEC card) or too few wires have no catenary.
    const bool solvable = X2 > 0 && std::isfinite(X2) && n >= 1 && shapeCase >= 1 && shapeCase <= 6;
    if (solvable) {
        double aStart = 0;
        double x0Start = 0;
        SolveCatenary(X1, X2, Y1, Y2, shapeCase, p1, p2, a, x0, c, res, 0, 0, 0, code, iterations,
                      extraTries, heightPasses, aStart, x0Start);
    } else {
        code = 1;
    }
    if (code != 0) {
        report +=
            QStringLiteral("***** No convergence. Error code = ") + QString::number(code) + kCrLf;
    }
    report += QStringLiteral("Total iterations = ") + QString::number(iterations) + kCrLf;
    if (extraTries != 0) {
        report += QStringLiteral("Extra tries = ") + QString::number(extraTries) + kCrLf;
    }
    if (heightPasses != 0) {
        report += QStringLiteral("Var Ht loops = ") + QString::number(heightPasses) + kCrLf;
    }
    if (code != 0) {
        message = QStringLiteral("Catenary calculation failed.");
        MsgBox(message, mb::OKOnly | mb::Critical);
        return;
    }
    VArray<double, 3> points;
    MakeCatenaryPoints(X1, X2, Y1, Y2, a, x0, c, n, points);
    PointsToWires(points, ends, wires);
    // Every ground letter except F, in either case, requires all wires above zero height. Testing
    // the ends is enough, because a straight wire cannot dip below both of them. An end exactly at
    // 0 fails as well, including one the user entered.
    if (ground.compare(QLatin1String("F"), Qt::CaseInsensitive) != 0) {
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= 2; ++j) {
                if (wires(3, j, i) <= 0) {
                    code = -2;
                    message = QStringLiteral("Catenary wire extends to or below ground.");
                    MsgBox(message, mb::OKOnly | mb::Critical);
                    return;
                }
            }
        }
    }
}

// Checks the dialog's numbers against the geometry without solving anything or showing a message.
// code 0 with an empty message means no objection, and shape cases without a rule below also come
// out that way.
void CatenaryCalc::CheckCatenarySpec(const Ends& ends, int32_t shapeCase, float P1, float P2,
                                     int32_t& code, QString& message) {
    code = 0;
    message.clear();
    const double p1 = SngToDblExact(P1);
    const double p2 = SngToDblExact(P2);
    double X1 = 0;
    double D = 0;
    double z1 = 0;
    double z2 = 0;
    GetSpanGeometry(ends, X1, D, z1, z2);
    auto fail = [&](int32_t k, const QString& text) {
        code = k;
        message = text;
    };
    switch (shapeCase) {
        case 1:
        case 2: {
            if (p1 < 0 || p1 > D) {
                fail(1, QStringLiteral("Specified distance from end 1 must be between zero and ") +
                            FormatLength(static_cast<float>(D)) + QLatin1Char('.'));
                return;
            }
            // Height of the straight line at the chosen distance. Ends at 10 and 20 over a span of
            // 40 with p1 = 10 give 12.5. In case 1 the wire's height there must lie between 0 and
            // 12.5, and in case 2 the same limits apply to the sag, since a sag of 12.5 would
            // bring the wire down to zero height.
            const double h = LinearInterp(p1, 0, D, z1, z2);
            if (shapeCase == 1) {
                if (p2 <= 0) {
                    fail(2, QStringLiteral("Specified height must be greater than zero."));
                } else if (p2 >= h) {
                    fail(3, QStringLiteral("Specified height must be below straight line between "
                                           "ends."));
                }
            } else if (p2 <= 0) {
                fail(4, QStringLiteral("Specified sag must be greater than zero."));
            } else if (p2 >= h) {
                fail(5, QStringLiteral("Specified sag must be less than height of straight line "
                                       "between ends."));
            }
            return;
        }
        case 4:
            if (p1 <= 0) {
                // With ends at 10 and 12 a minimum of 10 is accepted and 11 is refused.
                fail(7, QStringLiteral("Specified minimum height must be greater than 0."));
            } else if (p1 > z1 || p1 > z2) {
                fail(8, QStringLiteral("Specified minimum height must equal or be less than the "
                                       "lowest end."));
            }
            return;
        case 5:
            if (p1 <= 0) {
                fail(4, QStringLiteral("Maximum sag must be greater than zero."));
            } else if (p1 >= z1 && p1 >= z2) {
                fail(10, QStringLiteral("Maximum sag must be less than the highest end."));
            }
            return;
        default:
            return;
    }
}

// Asks for the values, calculates the wires and puts them into the current description. cancel is
// also set when the calculation or the insertion fails. newCount is the net gain in wires, which
// is one less when a wire is replaced. changed tells only that objects were moved to other wire
// numbers.
void CatenaryCalc::RunCreateCatenary(bool& changed, bool& cancel, int32_t& newCount) {
    changed = false;
    newCount = 0;
    CatenaryDialogValues v;
    createDialogs().ShowCatenaryDialog(v, cancel);
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    Description& d = curDesc();
    const int n = v.totalSegs;
    const int r = v.replaceWire;
    Ends ends(1, 3, 1, 2);
    // The dialog stores the ends zero-based by end and then coordinate, while Ends is one-based by
    // coordinate and then end.
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 3; ++a) {
            ends(a, e) = v.ends[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(a - 1)];
        }
    }
    VArray<float, 3> wires;
    int32_t code = 0;
    QString message;
    QString report;
    int32_t iterations = 0;
    int32_t extraTries = 0;
    int32_t passes = 0;
    try {
        CatenaryCalc calc;
        calc.CalcCatenaryWires(ends, n, v.shapeCase, v.P1, v.P2, d.DescRecord.GroundLetter.text(),
                               wires, code, message, report, iterations, extraTries, passes);
    } catch (const VBError& e) {
        // A missing library or entry point.
        MsgBox(e.description(), mb::OKOnly | mb::Critical);
        cancel = true;
        return;
    }
    // CalcCatenaryWires has already shown the reason.
    if (code != 0) {
        cancel = true;
        return;
    }
    const int W = d.DescRecord.NWires;
    int firstSeg = 0;
    if (r > 0) {
        // Absolute number of the replaced wire's first segment, taken before rows are added
        // because the objects still carry segment numbers of the old wire list. If wires 1 and 2
        // have 10 and 11 segments, wire 3 starts at 22.
        firstSeg = SumWireSegs(r - 1, d.WireSegs) + 1;
    }
    GeneratedWires set;
    set.n = n;
    set.coords.ReDim(1, 3, 1, 2, 1, n);
    for (int i = 1; i <= n; ++i) {
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                set.coords(a, e, i) = wires(a, e, i);
            }
        }
    }
    // The dialog's segment total has become the number of wires, so each wire needs just one
    // segment.
    set.dia = {v.wireDia};
    set.segs = {1};
    bool deleted = false;
    // New wires go in right behind the replaced one, which stays at r until the objects have been
    // moved.
    if (!AddNewWires(set, W, r > 0 ? r + 1 : 0, deleted)) {
        cancel = true;
        return;
    }
    newCount = n;
    if (r <= 0) {
        return;
    }
    for (int w = r + 1; w <= r + n; ++w) {
        int failed = 0;
        SetNewWireAttrs(w, d, r, 0.001f, 1, false, failed);
    }
    // Gives each object the wire number that holds once row r is gone: the new wires then occupy r
    // to r + n - 1, and later wires move up by n - 1. With r = 2 and n = 5, an object on segment 3
    // of wire 2 goes to wire 4, and one on wire 3 goes to wire 7.
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        for (int k = 1; k <= ObjectCount(t, d.DescRecord); ++k) {
            // Both ends of a split source follow the wires, so neither is left on a wrong one.
            const int endCount = ObjectEndCount(t, IsSplitSource(d, k, t));
            for (int e = 1; e <= endCount; ++e) {
                const float w = d.ObjPos(t, objfield::Wire, e, k);
                if (w == static_cast<float>(r)) {
                    const float absSeg = d.ObjPos(t, objfield::AbsSeg, e, k);
                    int s = 0;
                    if (absSeg > 0) {
                        // Absolute segment 24 on a wire starting at 22 is its third segment.
                        s = static_cast<int>(absSeg) - firstSeg + 1;
                    } else {
                        // A failed placement: the segment of the specified position.
                        const float pct = d.ObjPos(t, objfield::PosPct, e, k);
                        s = static_cast<int>(std::ceil(pct / 100.0f * static_cast<float>(n)));
                    }
                    // The old wire may have had more segments than the catenary has wires, and a
                    // position of 0 percent gives segment 0.
                    s = std::clamp(s, 1, n);
                    d.ObjPos(t, objfield::Wire, e, k) = static_cast<float>(r + s - 1);
                    // The middle of a wire with a single segment.
                    d.ObjPos(t, objfield::PosPct, e, k) = 50;
                    changed = true;
                } else if (w > static_cast<float>(r)) {
                    d.ObjPos(t, objfield::Wire, e, k) = w + static_cast<float>(n - 1);
                    changed = true;
                }
            }
        }
    }
    int remaining = 0;
    // Comes last, since the attributes and the object positions above still refer to row r.
    DeleteKindRows(d, QStringLiteral("G"), d.DescRecord.NWires, nullptr, r, r, remaining);
    newCount = n - 1;
    // A wire picked in the antenna view stays on its wire, the replaced one on the catenary's
    // first wire.
    for (int& picked : plotState().VASelectedWires) {
        if (picked > r) {
            picked += n - 1;
        }
    }
    ++plotState().VAWireListChanges;
}

// Presets the ends to zero and takes size and segment count from the last wire, if there is one.
// With partial set, the shape, its parameters and the wire to replace keep what the user entered.
void SetCatenaryDefaults(CatenaryDialogValues& v, bool partial) {
    const Description& d = curDesc();
    v.ends = {};
    const int last = d.DescRecord.NWires;
    if (last >= 1) {
        v.wireDia = PackDiaGauge(d.WireDia(last), d.WireGauge(last));
        v.totalSegs = d.WireSegs(last);
    } else {
        v.wireDia = 0.001f;
        v.totalSegs = 1;
    }
    if (partial) {
        return;
    }
    v.shapeCase = 1;
    v.P1 = 0;
    v.P2 = 0;
    v.replaceWire = 0;
}

// Copies ends, segments and size of the chosen wire into the dialog values. A number outside the
// wire list falls back to the partial defaults. replaceWire itself is left for the caller to set.
void LoadReplacedWire(CatenaryDialogValues& v, bool replace, int32_t wire) {
    if (!replace) {
        return;
    }
    const Description& d = curDesc();
    if (wire < 1 || wire > d.DescRecord.NWires) {
        SetCatenaryDefaults(v, true);
        return;
    }
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 3; ++a) {
            v.ends[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(a - 1)] =
                d.WireEnds(a, e, wire);
        }
    }
    v.totalSegs = d.WireSegs(wire);
    v.wireDia = PackDiaGauge(d.WireDia(wire), d.WireGauge(wire));
}

// Restores the last dialog values, all or nothing. The defaults are set first and the saved
// numbers go into a copy, so a missing entry, a value out of range or a failed conversion leaves
// the defaults in place.
void LoadCatVals(CatenaryDialogValues& v, bool& replace) {
    SetCatenaryDefaults(v, false);
    replace = false;
    std::vector<double> it;
    if (!loadDialogNumbers(QStringLiteral("CatVals"), 14, it)) {
        return;
    }
    try {
        CatenaryDialogValues r = v;
        const int32_t wire = CLng(it[12]);
        const bool rep = it[13] != 0;
        // The saved wire number may come from another description with more wires.
        if (rep && (wire < 1 || wire > curDesc().DescRecord.NWires)) {
            return;
        }
        if (rep) {
            r.replaceWire = wire;
            // Ends, segments and size come from the wire as it is now, not from the saved numbers.
            LoadReplacedWire(r, true, wire);
        } else {
            r.replaceWire = 0;
            for (int i = 0; i < 6; ++i) {
                // Items 0 to 2 belong to end 1 and 3 to 5 to end 2, so item 4 is the y value of
                // end 2.
                r.ends[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] =
                    static_cast<float>(it[static_cast<std::size_t>(i)]);
            }
            r.wireDia = static_cast<float>(it[6]);
            r.totalSegs = CLng(it[7]);
        }
        r.shapeCase = CLng(it[8]);
        r.P1 = static_cast<float>(it[9]);
        r.P2 = static_cast<float>(it[10]);
        if (r.shapeCase < 1 || r.shapeCase > 5) {
            return;
        }
        v = r;
        replace = rep;
    } catch (...) {
    }
}

// The order has to match the indexes in LoadCatVals, which expects 14 items. The constant "0" is
// item 11, which is not read back but keeps the wire number at 12 and the flag at 13.
void SaveCatVals(const CatenaryDialogValues& v, bool replace) {
    QStringList items;
    for (const auto& end : v.ends) {
        for (float x : end) {
            items << dialogNumberText(x);
        }
    }
    items << dialogNumberText(v.wireDia) << dialogNumberText(v.totalSegs)
          << dialogNumberText(v.shapeCase) << dialogNumberText(v.P1) << dialogNumberText(v.P2)
          << QStringLiteral("0") << dialogNumberText(v.replaceWire) << dialogFlagText(replace);
    saveDialogTexts(QStringLiteral("CatVals"), items);
}
