/*
 * Computes the input impedance of a monopole over perfect ground and searches for the length and
 * diameter that give two wanted reactances. monopoleZ builds a dense linear system from
 * kernelIntegral, solves it with solveLinear and derives the impedance from the currents near the
 * feed. FORfdcpxZ11monoTapered exposes that result directly, while FORNewtMultVar calls monopoleZ
 * repeatedly with a single section inside a Newton iteration. Working storage is local to each
 * call, so the exported functions need no particular order.
 */
#include "qxwf37.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace {

using cplx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kEta = 376.730313668;  // free-space wave impedance, ohms
constexpr int kPulses = 48;             // current pulses on the monopole
// 2 pi / 299.792458: multiplying by a frequency in MHz gives radians per metre, about 6.2875 at
// 300 MHz.
constexpr double kWaveNumberPerMHz = 0.020958450219516797;

// Nodes and weights of an eight-point Gauss rule on -1 .. 1. Entries pair up by index, so both
// tables must keep the same order.
constexpr double kGx[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                           -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                           0.7966664774136267,  0.9602898564975363};
constexpr double kGw[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                           0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                           0.2223810344533745, 0.1012285362903763};

// Integral over u in [u1, u2] of the tube kernel: the static part averaged over the wire's
// circumference (its logarithmic peak smoothed by phi = pi t^2), the smooth rest with the
// reduced kernel.
cplx kernelIntegral(double u1, double u2, double a, double k) {
    double stat = 0;
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 8; ++i) {
            const double t = 0.25 + 0.5 * half + 0.25 * kGx[i];
            const double w = 0.25 * kGw[i];
            const double phi = kPi * t * t;
            const double rho = 2 * a * std::sin(phi / 2);
            // The asinh difference is the exact integral of 1 / sqrt(u^2 + rho^2), and 2 pi t
            // comes from d(phi). Squaring t crowds the nodes towards phi = 0, where rho shrinks
            // and the logarithm grows; no node reaches t = 0, so rho stays above zero for a
            // positive radius.
            stat += w * 2 * kPi * t * (std::asinh(u2 / rho) - std::asinh(u1 / rho));
        }
    }
    stat /= kPi;
    cplx rest = 0;
    const double h = (u2 - u1) / 2;
    const double m = (u2 + u1) / 2;
    for (int i = 0; i < 8; ++i) {
        const double u = m + h * kGx[i];
        const double R = std::sqrt(u * u + a * a);
        // Taking 1 out of the exponential removes the 1/R peak already counted in stat; what is
        // left tends to -jk for small R, so eight nodes suffice on a short pulse.
        rest += kGw[i] * (std::exp(cplx(0, -k * R)) - 1.0) / R;
    }
    return (stat + rest * h) / (4 * kPi);
}

// Gaussian elimination with partial pivoting; the solution replaces b.
bool solveLinear(std::vector<cplx>& A, std::vector<cplx>& b, int n) {
    auto at = [&](int r, int c) -> cplx& { return A[static_cast<std::size_t>(r * n + c)]; };
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r) {
            if (std::abs(at(r, c)) > std::abs(at(p, c))) {
                p = r;
            }
        }
        // Only an exactly zero column is refused here; a nearly singular system goes on, and
        // monopoleZ tests its impedance for finite values.
        if (std::abs(at(p, c)) == 0.0) {
            return false;
        }
        if (p != c) {
            for (int j = 0; j < n; ++j) {
                std::swap(at(p, j), at(c, j));
            }
            std::swap(b[static_cast<std::size_t>(p)], b[static_cast<std::size_t>(c)]);
        }
        for (int r = c + 1; r < n; ++r) {
            const cplx f = at(r, c) / at(c, c);
            for (int j = c; j < n; ++j) {
                at(r, j) -= f * at(c, j);
            }
            b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(c)];
        }
    }
    // Runs upwards because each row needs the unknowns after it, which b already holds by then.
    for (int r = n - 1; r >= 0; --r) {
        cplx s = b[static_cast<std::size_t>(r)];
        for (int j = r + 1; j < n; ++j) {
            s -= at(r, j) * b[static_cast<std::size_t>(j)];
        }
        b[static_cast<std::size_t>(r)] = s / at(r, r);
    }
    return true;
}

// Input impedance of a monopole over a perfect ground (half that of the centre-fed dipole) by
// Hallen's equation: pulse currents, a delta-gap feed, matching at the pulse edges from the feed
// to the tip, the homogeneous term's constant as the last unknown. False when not solvable.
bool monopoleZ(int n, const double* z, const double* dia, double k, double scale, cplx& Z) {
    if (n < 1 || !(k > 0)) {
        return false;
    }
    const double h = z[n] * scale;
    if (!(h > 0) || !std::isfinite(h)) {
        return false;
    }
    const int N = kPulses;
    const double d = h / N;
    std::vector<double> a(static_cast<std::size_t>(N));
    for (int p = 0; p < N; ++p) {
        // The pulse midpoint decides its section. With d = 0.1 and a joint at 1.23, the pulse
        // centred on 1.15 takes the first diameter and the one on 1.25 the second. The joints in z
        // must ascend.
        const double zc = (p + 0.5) * d;
        int s = 1;
        while (s < n && zc > z[s] * scale) {
            ++s;
        }
        a[static_cast<std::size_t>(p)] = dia[s - 1] / 2;
        if (!(a[static_cast<std::size_t>(p)] > 0)) {
            return false;
        }
    }
    // The 48 currents and the constant make 49 unknowns, matched at the 49 points 0, d, .. h.
    const int M = N + 1;
    std::vector<cplx> A(static_cast<std::size_t>(M * M));
    std::vector<cplx> b(static_cast<std::size_t>(M));
    const cplx j(0, 1);
    for (int m = 0; m < M; ++m) {
        const double zm = m * d;
        for (int p = 0; p < N; ++p) {
            const double z1 = p * d;
            const double z2 = z1 + d;
            const double ap = a[static_cast<std::size_t>(p)];
            // The second integral is the pulse's mirror image below the ground, carrying the same
            // current.
            A[static_cast<std::size_t>(m * M + p)] =
                kernelIntegral(z1 - zm, z2 - zm, ap, k) + kernelIntegral(z1 + zm, z2 + zm, ap, k);
        }
        // The constant's cosine term sits on the left side of the equation; the sine on the right
        // is the drive of 1 V across the dipole's gap.
        A[static_cast<std::size_t>(m * M + N)] = j / kEta * std::cos(k * zm);
        b[static_cast<std::size_t>(m)] = -j / kEta * 0.5 * std::sin(k * zm);
    }
    if (!solveLinear(A, b, M)) {
        return false;
    }
    // The feed current extrapolated from the two pulses beside it.
    const cplx i0 = 1.5 * b[0] - 0.5 * b[1];
    if (std::abs(i0) == 0.0) {
        return false;
    }
    // Half of the dipole's 1 V gap belongs to the monopole, so a feed current of 0.01 A means 50
    // ohms.
    Z = 0.5 / i0;
    return std::isfinite(Z.real()) && std::isfinite(Z.imag());
}

}  // namespace

extern "C" QXWF37_EXPORT void FORfdcpxZ11monoTapered(double* Z, const int32_t* n, const double* z,
                                                     const double* dia, const double* k,
                                                     const double* scale) {
    cplx result(0, 0);
    // monopoleZ may store a non-finite value before it returns false, so both parts are replaced
    // together.
    if (!monopoleZ(*n, z, dia, *k, *scale, result)) {
        result = cplx(NAN, NAN);
    }
    Z[0] = result.real();
    Z[1] = result.imag();
}

extern "C" QXWF37_EXPORT void FORNewtMultVar(const int32_t* nVars, int32_t* iterations, double* X,
                                             const double* A, const double* B, const double* C,
                                             const double* D, const int32_t* one,
                                             const int32_t* iPar, const int32_t* nPar,
                                             const double* dPar, double* E, int32_t* status) {
    (void)one;
    (void)E;
    *status = -1;
    // iterations is both limit and result, so the limit must be saved before the count is cleared.
    const int32_t limit = *iterations;
    *iterations = 0;
    if (*nVars != 2 || *nPar < 4 || limit < 1) {
        return;
    }
    const int method = iPar[0];
    const double k = kWaveNumberPerMHz * dPar[0];
    const double step = dPar[1];
    auto f = [&](double L, double Dia, double out[2]) {
        const double zz[2] = {0.0, L};
        cplx z1, z2;
        const bool ok1 = monopoleZ(1, zz, &Dia, k, 1.0, z1);
        // Scaling the length leaves the diameter alone, whereas raising the wave number makes both
        // electrically larger; the two methods therefore give different equations.
        const bool ok2 = method == 4 ? monopoleZ(1, zz, &Dia, k, 1.0 + step, z2)
                                     : monopoleZ(1, zz, &Dia, k * (1.0 + step), 1.0, z2);
        out[0] = z1.imag() - A[0];
        out[1] = z2.imag() - A[1];
        return ok1 && ok2;
    };
    double L = X[0];
    double Dia = std::clamp(X[1], dPar[3], dPar[2]);
    // X is written only on success. When the limit runs out, status is still -1 and iterations
    // equals the limit.
    for (int32_t it = 1; it <= limit; ++it) {
        *iterations = it;
        double F[2];
        if (!f(L, Dia, F)) {
            return;
        }
        if (std::fabs(F[0]) <= C[0] && std::fabs(F[1]) <= C[1]) {
            X[0] = L;
            X[1] = Dia;
            *status = it;
            return;
        }
        // These steps become divisors below, so the entries of B must not be zero.
        const double hL = B[0] * L;
        const double hD = B[1] * Dia;
        double FL[2], FD[2];
        if (!f(L + hL, Dia, FL) || !f(L, Dia + hD, FD)) {
            return;
        }
        const double j11 = (FL[0] - F[0]) / hL, j21 = (FL[1] - F[1]) / hL;
        const double j12 = (FD[0] - F[0]) / hD, j22 = (FD[1] - F[1]) / hD;
        const double det = j11 * j22 - j12 * j21;
        if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
            return;
        }
        // Cramer's rule for the step that cancels both residuals in the linearised equations.
        double dL = -(F[0] * j22 - F[1] * j12) / det;
        double dD = -(j11 * F[1] - j21 * F[0]) / det;
        // Damped steps keep the solve near the resonance it started from.
        dL = std::clamp(dL, -0.1 * L, 0.1 * L);
        // f has already failed for a length or diameter not above zero, so the bounds are in
        // order. Halving at most keeps the diameter positive: 4 mm with a step of -6 mm drops to 2
        // mm, before the dPar limits apply.
        dD = std::clamp(dD, -0.5 * Dia, 0.5 * Dia);
        L += dL;
        Dia = std::clamp(Dia + dD, dPar[3], dPar[2]);
        // The new pair is accepted on step size alone, without evaluating the residuals again.
        if (std::fabs(dL) <= D[0] * L && std::fabs(dD) <= D[1] * Dia) {
            X[0] = L;
            X[1] = Dia;
            *status = it;
            return;
        }
    }
}

extern "C" QXWF37_EXPORT void FORDeallocateArrays() {}
