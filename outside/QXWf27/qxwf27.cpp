/*
 * Converts between field strengths and gains for pattern points, and derives circular components
 * and ellipse figures from two complex field components. FORFldConv1 turns gains back into fields
 * with fieldFromDb, hands them as peak values to FORQXCalc4Derived, then works out tilt, axial
 * ratio and sense itself. All gains come from gainDb, whose floor value also marks a missing
 * field. The field functions read and write through value and put, so null pointers are tolerated
 * there, and nothing is kept between calls.
 */
#include "qxwf27.h"

#include "../pgminfo.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>

namespace {

constexpr const char* kVersionText = "7.0.0";
// Every code from the oldest to our own is served.
constexpr int32_t kOwnCode = 6002;
constexpr int32_t kOldestCode = 6000;

constexpr double kEta0 = 376.7303;  // free-space wave impedance, ohms
constexpr double kPiD = 3.14159265358979;
constexpr double kDeg = kPiD / 180.0;
constexpr double kDbFloor = -99.99;
constexpr double kDbCeiling = 99.99;

// Gain in dB of a field of effective magnitude e (V/m) at distance r for input power p.
float gainDb(double e, double r, double p) {
    // The negated tests also send NaN to the floor, which a plain p <= 0 would let through.
    if (!(p > 0.0) || !(r > 0.0) || !(e > 0.0) || !std::isfinite(e)) {
        return static_cast<float>(kDbFloor);
    }
    // Ratio to an isotropic radiator: 5.4753 V/m at 1 m from 1 W gives g = 1, hence 0 dB; twice
    // that field gives 6.02 dB.
    const double g = 4.0 * kPiD * r * r * e * e / (kEta0 * p);
    const double db = 10.0 * std::log10(g);
    if (!std::isfinite(db)) {
        return static_cast<float>(db > 0 ? kDbCeiling : kDbFloor);
    }
    return static_cast<float>(std::clamp(db, kDbFloor, kDbCeiling));
}

// Effective field (V/m at 1 m) of a gain in dBi for input power p; the gain floor is no field.
double fieldFromDb(double db, double p) {
    // The floor arrives as a float: -99.99f lies a little above -99.99.
    if (!(p > 0.0) || !std::isfinite(db) || db <= kDbFloor + 1e-4) {
        return 0.0;
    }
    return std::sqrt(std::pow(10.0, db / 10.0) * kEta0 * p / (4.0 * kPiD));
}

// A zero value has no direction and reports 0. std::arg can return exactly -180 degrees when the
// imaginary part is negative zero; that is folded to +180.
float phaseDeg(std::complex<double> z) {
    if (std::abs(z) == 0.0) {
        return 0.0f;
    }
    double a = std::arg(z) / kDeg;
    if (a <= -180.0) {
        a += 360.0;
    }
    return static_cast<float>(a);
}

double value(const float* p) {
    return p ? static_cast<double>(*p) : 0.0;
}

void put(float* p, float v) {
    if (p) {
        *p = v;
    }
}

}  // namespace

extern "C" {

void FORQXCalc4Derived(const float* thetaMag, const float* phiMag, const float* thetaPhase,
                       const float* phiPhase, const float* inputPower, float* majorMag,
                       float* minorMag, float* lhcMag, float* rhcMag, float* majorDb,
                       float* minorDb, float* lhcDb, float* lhcPhase, float* rhcDb,
                       float* rhcPhase) {
    const double rms = 1.0 / std::sqrt(2.0);
    // Effective components; the circular ones with unit vectors (theta -+ j phi) / sqrt 2.
    const std::complex<double> et = std::polar(value(thetaMag) * rms, value(thetaPhase) * kDeg);
    const std::complex<double> ep = std::polar(value(phiMag) * rms, value(phiPhase) * kDeg);
    const std::complex<double> j(0.0, 1.0);
    // With et = 1 and ep = -j (phi lagging by 90 degrees), j * ep is 1, so er = 1.414 and el = 0:
    // purely right-hand.
    const std::complex<double> er = (et + j * ep) * rms;
    const std::complex<double> el = (et - j * ep) * rms;
    const double r = std::abs(er);
    const double l = std::abs(el);
    // The squares of the two axes add up to r^2 + l^2. A linear field of 1 has r = l = 0.707,
    // giving major 1 and minor 0.
    const double major = (r + l) * rms;
    const double minor = std::abs(r - l) * rms;
    const double p = value(inputPower);
    put(majorMag, static_cast<float>(major));
    put(minorMag, static_cast<float>(minor));
    put(lhcMag, static_cast<float>(l));
    put(rhcMag, static_cast<float>(r));
    put(majorDb, gainDb(major, 1.0, p));
    put(minorDb, gainDb(minor, 1.0, p));
    put(lhcDb, gainDb(l, 1.0, p));
    put(lhcPhase, phaseDeg(el));
    put(rhcDb, gainDb(r, 1.0, p));
    put(rhcPhase, phaseDeg(er));
}

void FORFldConv1(const float* thetaDb, const float* phiDb, const float* thetaPhase,
                 const float* phiPhase, const float* inputPower, float* majorMag, float* minorMag,
                 float* lhcMag, float* rhcMag, float* majorDb, float* minorDb, float* lhcDb,
                 float* lhcPhase, float* rhcDb, float* rhcPhase, float* thetaMag, float* phiMag,
                 float* tilt, float* axialRatio, int32_t* sense) {
    const double p = value(inputPower);
    const double et = fieldFromDb(value(thetaDb), p);
    const double ep = fieldFromDb(value(phiDb), p);
    // FORQXCalc4Derived expects peak values and divides by sqrt 2 again, so the effective fields
    // are raised first.
    const float etPeak = static_cast<float>(et * std::sqrt(2.0));
    const float epPeak = static_cast<float>(ep * std::sqrt(2.0));
    const float pw = static_cast<float>(p);
    FORQXCalc4Derived(&etPeak, &epPeak, thetaPhase, phiPhase, &pw, majorMag, minorMag, lhcMag,
                      rhcMag, majorDb, minorDb, lhcDb, lhcPhase, rhcDb, rhcPhase);
    put(thetaMag, static_cast<float>(et));
    put(phiMag, static_cast<float>(ep));

    // The ellipse as NEC works it out, so that a recalled trace shows what the listing showed.
    double tiltDeg = 0.0;
    double ratio = 0.0;
    int32_t kind = 1;
    if (et > 0.0 || ep > 0.0) {
        const double etPhase = value(thetaPhase);
        const double epPhase = value(phiPhase);
        double dfaz = epPhase - etPhase;
        // Takes the shorter way round the circle, for phases within -180 .. 180: theta 170 and phi
        // -170 give -340, replaced by 20.
        const double dfaz2 = epPhase < 0.0 ? dfaz + 360.0 : dfaz - 360.0;
        if (std::abs(dfaz) > std::abs(dfaz2)) {
            dfaz = dfaz2;
        }
        const double et2 = et * et;
        const double ep2 = ep * ep;
        double t1 = et2 - ep2;
        double t2 = 2.0 * ep * et * std::cos(dfaz * kDeg);
        // Half the angle of (t1, t2) is the direction of the major axis. Equal fields in phase
        // have t1 = 0 and t2 = 2 et^2, so a is 45 degrees, major2 is 2 et^2 and minor2 is 0.
        const double a = 0.5 * std::atan2(t2, t1);
        const double s = std::sin(a);
        t1 *= s * s;
        t2 *= s * std::cos(a);
        const double major2 = -t1 + t2 + et2;
        // Rounding can leave a nearly linear field slightly below zero, which would make the
        // square root NaN.
        const double minor2 = std::max(0.0, t1 - t2 + ep2);
        ratio = major2 > 0.0 ? std::sqrt(minor2 / major2) : 0.0;
        tiltDeg = a / kDeg;
        if (ratio > 1e-5) {
            // Phi lagging theta is right-hand, which agrees with er being the larger component in
            // FORQXCalc4Derived.
            kind = dfaz <= 0.0 ? 2 : 3;
        }
    }
    put(tilt, static_cast<float>(tiltDeg));
    put(axialRatio, static_cast<float>(ratio));
    if (sense) {
        *sense = kind;
    }
}

void FORVHTdBi(const float* thetaMag, const float* phiMag, const float* radialMag,
               const float* inputPower, const float* distance, const int32_t* mode, float* vertDb,
               float* horizDb, float* totalDb) {
    // A null mode counts as effective values; peak values lose 3.01 dB through this factor.
    const double scale = mode && *mode == 1 ? 1.0 / std::sqrt(2.0) : 1.0;
    const double t = value(thetaMag) * scale;
    const double f = value(phiMag) * scale;
    const double q = value(radialMag) * scale;
    const double p = value(inputPower);
    const double r = value(distance);
    put(vertDb, gainDb(t, r, p));
    put(horizDb, gainDb(f, r, p));
    // The squares add without phases because the three components are mutually perpendicular.
    put(totalDb, gainDb(std::sqrt(t * t + f * f + q * q), r, p));
}

void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                char* versionText, int32_t versionTextLength) {
    outside::answerPgmInfo(mode, requiredCode, accepted, versionText, versionTextLength,
                           kOldestCode, kOwnCode, kVersionText);
}

}  // extern "C"
