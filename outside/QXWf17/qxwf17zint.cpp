// FORZint: the internal impedance of a round conductor, per wavelength of conductor length.
//
// What it guarantees. For a straight round wire of radius a, conductivity sigma and relative
// permeability mu at wavelength lambda, with every argument passed by reference as 32-bit floats:
//   sigmaLambda = sigma * lambda (S), mu, aLambda = a / lambda,
// it returns zr + j zi, the series impedance in ohms of a piece of the wire one wavelength long
// caused by the finite conductivity (the skin effect), so that a segment of length L carries
// (L / lambda) * (zr + j zi). The value is the exact solution for the axial current in a round
// conductor,
//   Z = T J0(T a) / (2 pi a sigma J1(T a)) per metre,  T = (1 - j) / delta,
//   delta = sqrt(2 / (omega mu0 mu sigma)) the skin depth,
// written in the given normalised quantities (omega mu0 = 2 pi eta0 / lambda, eta0 = mu0 c), so
// that neither the frequency nor the wavelength is needed on its own. It tends to the DC
// resistance 1 / (pi a^2 sigma) for a thin wire (a << delta) and to the skin-effect form
// (1 + j) / (2 pi a sigma delta) for a thick one (a >> delta); zr and zi are never negative.
// Arguments that describe no conducting wire (sigmaLambda, mu or aLambda not above 0, or not
// finite) give zr = zi = 0: such a wire adds no loss. Nothing else is written, nothing is kept.

#include "qxwf17.h"

#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
// Free-space wave impedance mu0 * c.
constexpr double kEta0 = 376.730313668;

// J0(z) / J1(z) for z = (1 - j) x, x > 0.
cplx besselRatio(cplx z) {
    if (std::abs(z) <= 16.0) {
        // Power series; the terms stay small enough at this size for double precision.
        const cplx q = -0.25 * z * z;
        cplx t0 = 1.0;
        cplx j0 = 1.0;
        cplx t1 = 0.5 * z;
        cplx j1 = t1;
        for (int k = 1; k < 200; ++k) {
            t0 *= q / (static_cast<double>(k) * k);
            t1 *= q / (static_cast<double>(k) * (k + 1));
            j0 += t0;
            j1 += t1;
            if (std::abs(t0) < 1e-17 * std::abs(j0) && std::abs(t1) < 1e-17 * std::abs(j1)) {
                break;
            }
        }
        return j0 / j1;
    }
    // Hankel's asymptotic form. With Im z < 0 the growing exponential dominates; dividing both
    // functions by it keeps the ratio finite for any wire thickness.
    const cplx w = 8.0 * z;
    auto pq = [&](double mu, cplx& p, cplx& q) {
        p = 1.0;
        q = 0.0;
        cplx term = 1.0;
        for (int k = 1; k <= 12; ++k) {
            const double odd = 2.0 * k - 1.0;
            term *= (mu - odd * odd) / (static_cast<double>(k) * w);
            if (k % 2 == 1) {
                q += (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * term;
            } else {
                p += ((k / 2) % 2 == 1 ? -1.0 : 1.0) * term;
            }
        }
    };
    cplx p0;
    cplx q0;
    cplx p1;
    cplx q1;
    pq(0.0, p0, q0);
    pq(4.0, p1, q1);
    const cplx chi = z - 0.25 * kPi;
    const cplx u = std::exp(cplx(0.0, -2.0) * chi);  // small: Im chi < 0
    const cplx i(0.0, 1.0);
    // cos and sin of chi and of chi - pi/2, each divided by exp(i chi).
    const cplx cos0 = 0.5 * (1.0 + u);
    const cplx sin0 = (1.0 - u) / (2.0 * i);
    const cplx cos1 = 0.5 * (-i + i * u);
    const cplx sin1 = -0.5 * (1.0 + u);
    return (p0 * cos0 - q0 * sin0) / (p1 * cos1 - q1 * sin1);
}

}  // namespace

extern "C" {

void FORZint(float* sigmaLambda, float* mu, float* aLambda, float* zr, float* zi) {
    const double sl = *sigmaLambda;
    const double m = *mu;
    const double al = *aLambda;
    if (!(sl > 0.0) || !(m > 0.0) || !(al > 0.0) || !std::isfinite(sl) || !std::isfinite(m) ||
        !std::isfinite(al)) {
        *zr = 0.0f;
        *zi = 0.0f;
        return;
    }
    // |T| lambda / sqrt(2), i.e. lambda / delta.
    const double lambdaOverDelta = std::sqrt(kPi * kEta0 * m * sl);
    const cplx tLambda = cplx(1.0, -1.0) * lambdaOverDelta;
    const cplx ta = tLambda * al;
    const cplx z = tLambda * besselRatio(ta) / (2.0 * kPi * al * sl);
    *zr = static_cast<float>(std::max(0.0, z.real()));
    *zi = static_cast<float>(std::max(0.0, z.imag()));
}

}  // extern "C"
