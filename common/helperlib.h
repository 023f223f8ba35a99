#pragma once

#include "common/varray.h"
#include "common/vvariant.h"

#include <QString>

#include <cstdint>

// Small numeric helpers shared by every subsystem. Their common decisions: sines and cosines are
// exact at the axes, phases come from the half-angle formula and lie in (-180, 180], and 32-bit
// floats are widened to 64 bits through their decimal text.

// Constants as the program has always written them (not the exactly rounded values).
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 6.28318530717958;
inline constexpr double kHalfPi = 1.570796326794895;
inline constexpr double kDegToRad = 0.017453292519943278;

struct CplxSng {
    float re = 0;
    float im = 0;
    bool operator==(const CplxSng&) const = default;
};
struct Cplx {
    double re = 0;
    double im = 0;
    bool operator==(const Cplx&) const = default;
};
// Magnitude and angle in degrees.
struct PolarSng {
    float mag = 0;
    float ang = 0;
    bool operator==(const PolarSng&) const = default;
};
struct Polar {
    double mag = 0;
    double ang = 0;
    bool operator==(const Polar&) const = default;
};

float MaxSng(float a, float b);
float MinSng(float a, float b);
double MaxDbl(double a, double b);
double MinDbl(double a, double b);
int32_t MaxLng(int32_t a, int32_t b);
int32_t MinLng(int32_t a, int32_t b);
VVariant MinVar(const VVariant& a, const VVariant& b);
VVariant MaxVar(const VVariant& a, const VVariant& b);
int32_t ClampLng(int32_t v, int32_t lo, int32_t hi);
float ClampSng(float v, float lo, float hi);
// Keeps |x| within d .. 1/d, d = |m| widened; the sign of x stays; 0 when m or x is 0.
double ClampMagnitude(double x, float m);

// Bits 0..31 of a 32-bit option word; bit 31 is the sign bit.
void SetBit(int32_t& flags, int bit);
void ClearBit(int32_t& flags, int bit);
void SetBitTo(bool on, int32_t& flags, int bit);
bool BitIsSet(int32_t flags, int bit);

// An angle brought into 0..360 (360 stays 360).
float Angle0To360(float angle);

// Sine or cosine of an angle in radians, exact within tol of the axes.
double SnapSinCos(double angle, bool wantCos, double tol);
float SnapSinSng(float angle, float tol);
float SnapCosSng(float angle, float tol);
double SnapSin(double angle, float tol);
double SnapCos(double angle, float tol);

// A 32-bit float widened through its decimal text (7 significant digits): 0.1f gives 0.1.
double SngToDbl(float x);
Cplx CplxSngToDbl(CplxSng z);
CplxSng CplxDblToSng(Cplx z);

PolarSng RectToPolarSng(float x, float y);
Polar RectToPolar(double x, double y);
PolarSng CplxToPolarSng(CplxSng z);
Polar CplxToPolar(Cplx z);
void PolarToRectSng(float mag, float angleDeg, float& x, float& y, double degToRad);
Cplx PolarToRect(Polar polar, double degToRad);

// num / den; when |den|^2 is below tiny (1e-15 for 0) the result is (1/tiny, 0).
Cplx CplxDiv(Cplx num, Cplx den, double tiny);

// Galloping search of value in an ascending list. found tells whether it is there; pos is its
// index, or where it would be inserted (one past the end when larger than all). The search is
// bounded, so an unsorted list still ends (with a plain scan's answer).
void FindInSortedList(int32_t value, const VArray<int32_t, 1>& list, int32_t& pos, bool& found);

// The whole content of a file, one character per byte (Windows-1252); "" on any failure.
QString ReadWholeFile(const QString& path);

// Whether any element of a (1..3, 1..3) matrix has a magnitude above 1e-30.
bool AnyNonzero3x3(const VArray<float, 2>& m);
