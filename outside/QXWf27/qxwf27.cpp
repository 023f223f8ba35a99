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
    if (!(p > 0.0) || !(r > 0.0) || !(e > 0.0) || !std::isfinite(e)) {
        return static_cast<float>(kDbFloor);
    }
    const double g = 4.0 * kPiD * r * r * e * e / (kEta0 * p);
    const double db = 10.0 * std::log10(g);
    if (!std::isfinite(db)) {
        return static_cast<float>(db > 0 ? kDbCeiling : kDbFloor);
    }
    return static_cast<float>(std::clamp(db, kDbFloor, kDbCeiling));
}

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
    const std::complex<double> er = (et + j * ep) * rms;
    const std::complex<double> el = (et - j * ep) * rms;
    const double r = std::abs(er);
    const double l = std::abs(el);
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

void FORVHTdBi(const float* thetaMag, const float* phiMag, const float* radialMag,
               const float* inputPower, const float* distance, const int32_t* mode, float* vertDb,
               float* horizDb, float* totalDb) {
    const double scale = mode && *mode == 1 ? 1.0 / std::sqrt(2.0) : 1.0;
    const double t = value(thetaMag) * scale;
    const double f = value(phiMag) * scale;
    const double q = value(radialMag) * scale;
    const double p = value(inputPower);
    const double r = value(distance);
    put(vertDb, gainDb(t, r, p));
    put(horizDb, gainDb(f, r, p));
    put(totalDb, gainDb(std::sqrt(t * t + f * f + q * q), r, p));
}

void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                char* versionText, int32_t versionTextLength) {
    outside::answerPgmInfo(mode, requiredCode, accepted, versionText, versionTextLength,
                           kOldestCode, kOwnCode, kVersionText);
}

}  // extern "C"
