#pragma once

// Exports of the outside library QXWf37. Arguments are passed by reference (the address of the
// value) and stay owned by the caller. True is -1 and false 0.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QXWF37_BUILDING)
#define QXWF37_EXPORT __attribute__((visibility("default")))
#else
#define QXWF37_EXPORT
#endif

// Version query: with mode 1, accepted = -1 when the library serves the compatibility code the
// program states, else 0. The version text goes blank-padded into the caller's buffer of
// versionTextLength bytes.
QXWF37_EXPORT void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                              char* versionText, int32_t versionTextLength);

// Input impedance of a tapered monopole over a perfect ground.
// Guarantees: Z[0], Z[1] receive the resistance and reactance in ohms of the monopole of n
// sections whose ends from the base are z[0..n] metres (z[0] = 0) with diameters dia[0..n-1]
// metres, at the wave number k (radians per metre), every length multiplied by scale and the
// diameters not; both are NaN when n < 1, k or the length is not positive, or a diameter is not.
// Half the impedance of the centre-fed dipole, within a few percent of NEC-2's resistance.
QXWF37_EXPORT void FORfdcpxZ11monoTapered(double* Z, const int32_t* n, const double* z,
                                          const double* dia, const double* k, const double* scale);

// Length and diameter of the uniform monopole whose reactances match two targets.
// Guarantees: with nVars 2 and nPar 4, solves X = (length, diameter) in metres, starting from
// X, so that the uniform monopole's reactance is A[0] at the wave number of dPar[0] MHz and
// A[1] at that wave number times 1 + dPar[1] (iPar[0] = 2) or with its length times 1 + dPar[1]
// (iPar[0] = 4); the diameter stays within dPar[3] .. dPar[2]. B holds the relative steps of the
// derivatives; the solve ends when both residuals lie within C or both relative steps within D.
// iterations: the limit on entry, the number used on return. status: the iterations used (1 or
// more) on success, -1 on failure, X then unchanged. one and E are not used.
QXWF37_EXPORT void FORNewtMultVar(const int32_t* nVars, int32_t* iterations, double* X,
                                  const double* A, const double* B, const double* C,
                                  const double* D, const int32_t* one, const int32_t* iPar,
                                  const int32_t* nPar, const double* dPar, double* E,
                                  int32_t* status);

// Guarantees: nothing is kept between the solves, so there is nothing to release.
QXWF37_EXPORT void FORDeallocateArrays();

#ifdef __cplusplus
}
#endif
