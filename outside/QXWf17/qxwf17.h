#pragma once

// Exports of the wire-geometry library QXWf17. Every argument is passed by reference (the address
// of the value, or of the first element of a table) and stays owned by the caller; the library
// keeps no pointer after a call returns. Tables are laid out first index fastest, one 32-bit
// value per element, with the program's bounds:
//   WireEnds    float   (1..3 x y z, 1..2 end, 1..nWires)
//   WireConn    int32   (1..3 slot,  1..2 end, 1..nWires)
//   WireConnAux int32   (1..2,       1..2 end, 1..nWires)
//   WireLength, WireDia float (1..nWires); WireSegs, WireStatus int32 (1..nWires)
// True is -1 and false 0 in every flag.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QXWF17_BUILDING)
#define QXWF17_EXPORT __attribute__((visibility("default")))
#else
#define QXWF17_EXPORT
#endif

// WireStatus bit values written by FORWireCon. The value 1 is the caller's own mark and is kept.
#define QXWF17_ZERO_LENGTH 2
#define QXWF17_ON_OR_IN_GROUND 4
#define QXWF17_DUPLICATE 8
#define QXWF17_TOO_SHORT 16
#define QXWF17_THROUGH_GROUND 32

QXWF17_EXPORT void FORWireCon(const int32_t* nWires, const float* tolerance, const float* factor,
                              float* wireLength, const int32_t* wireSegs, float* wireEnds,
                              int32_t* wireConn, int32_t* wireConnAux, int32_t* wireStatus,
                              const int32_t* belowGround, int32_t* errorCode, const float* wireDia,
                              const int32_t* freeSpace, int32_t* unmatched,
                              const int32_t* autoMatch);

QXWF17_EXPORT void FORCalcWLen(const int32_t* nWires, const int32_t* first, const int32_t* last,
                               const float* wireEnds, float* wireLength);

QXWF17_EXPORT void FORCkGndConn(const int32_t* wire, const int32_t* nWires, const float* tolerance,
                                const float* wireLength, const int32_t* wireSegs,
                                const float* wireEnds, int32_t* errorCode, const float* wireDia,
                                int32_t* endCodes, int32_t* work, const int32_t* mode);

QXWF17_EXPORT void FORCkGndTouching(const float* wireEnds, const float* wireLength,
                                    const int32_t* wireSegs, const int32_t* wireConn,
                                    const int32_t* nWires, const int32_t* totalSegs,
                                    const int32_t* nec4Kind, int32_t* result1, int32_t* result2);

QXWF17_EXPORT void FORMakeEndsMatch(const int32_t* nWires, float* wireEnds, const int32_t* wireConn,
                                    int32_t* result);

QXWF17_EXPORT void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                              char* versionText, int32_t versionTextLength);

// Internal impedance zr + j zi (ohms per wavelength of length) of a round conductor given by
// conductivity x wavelength, relative permeability and radius in wavelengths.
QXWF17_EXPORT void FORZint(float* sigmaLambda, float* mu, float* aLambda, float* zr, float* zi);

#ifdef __cplusplus
}
#endif
