#pragma once

// Exports of the outside library QXWf27. Arguments are passed by reference (the address of the
// value) and stay owned by the caller. True is -1 and false 0.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QXWF27_BUILDING)
#define QXWF27_EXPORT __attribute__((visibility("default")))
#else
#define QXWF27_EXPORT
#endif

// Version query: with mode 1, accepted = -1 when the library serves the compatibility code the
// program states, else 0. The version text goes blank-padded into the caller's buffer of
// versionTextLength bytes.
QXWF27_EXPORT void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                              char* versionText, int32_t versionTextLength);

// Derived far-field values of one pattern point from its two field components as a NEC listing
// prints them: peak magnitudes (V/m at 1 m) and phases in degrees, and the input power in watts.
// Guarantees, in argument order:
//   majorMag, minorMag  semi-axes of the polarisation ellipse, effective (peak / sqrt 2) V/m;
//   lhcMag, rhcMag      left- and right-hand circular components, effective V/m;
//   majorDb, minorDb    power gain of the major and minor linear components, dBi;
//   lhcDb               gain of the left-hand circular component, dBic;
//   lhcPhase            phase of the left-hand circular component, degrees in (-180, 180];
//   rhcDb               gain of the right-hand circular component, dBic;
//   rhcPhase            phase of the right-hand circular component, degrees in (-180, 180].
// Circular senses follow the IEEE rule (right-hand: clockwise seen along the propagation).
// Gains lie within -99.99 .. 99.99; a zero component or an input power not above 0 gives -99.99.
// The major and minor powers add up to the total power, and so do the two circular ones.
QXWF27_EXPORT void FORQXCalc4Derived(const float* thetaMag, const float* phiMag,
                                     const float* thetaPhase, const float* phiPhase,
                                     const float* inputPower, float* majorMag, float* minorMag,
                                     float* lhcMag, float* rhcMag, float* majorDb, float* minorDb,
                                     float* lhcDb, float* lhcPhase, float* rhcDb, float* rhcPhase);

// Derived far-field values of one recalled pattern point from what a trace file keeps of it:
// the vertical (theta) and horizontal (phi) gains in dBi, their phases in degrees and the input
// power in watts. A gain at or below -99.99 stands for no field. Results, in argument order: the
// ten values of FORQXCalc4Derived (majorMag .. rhcPhase), then
//   thetaMag, phiMag    effective field magnitudes at 1 m, V/m, from the gains and the power;
//   tilt                tilt of the polarisation ellipse from the theta direction, degrees;
//   axialRatio          minor over major axis, 0 .. 1;
//   sense               1 linear (axial ratio not above 1e-5), 2 right-hand, 3 left-hand;
// tilt, axial ratio and sense as a NEC listing prints them.
QXWF27_EXPORT void FORFldConv1(const float* thetaDb, const float* phiDb, const float* thetaPhase,
                               const float* phiPhase, const float* inputPower, float* majorMag,
                               float* minorMag, float* lhcMag, float* rhcMag, float* majorDb,
                               float* minorDb, float* lhcDb, float* lhcPhase, float* rhcDb,
                               float* rhcPhase, float* thetaMag, float* phiMag, float* tilt,
                               float* axialRatio, int32_t* sense);

// Gains of one ground-wave point from the field magnitudes printed for it (E theta, E phi and
// the radial field) at the slant distance in metres from the source, for the input power in
// watts. mode 1: the magnitudes are peak values; any other mode: effective values.
// Guarantees: vertDb from E theta, horizDb from E phi, totalDb from all three components, each
// the gain over an isotropic radiator at that distance in dBi, within -99.99 .. 99.99; a zero
// field, a distance or an input power not above 0 gives -99.99.
QXWF27_EXPORT void FORVHTdBi(const float* thetaMag, const float* phiMag, const float* radialMag,
                             const float* inputPower, const float* distance, const int32_t* mode,
                             float* vertDb, float* horizDb, float* totalDb);

#ifdef __cplusplus
}
#endif
