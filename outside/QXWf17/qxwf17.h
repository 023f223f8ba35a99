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

// Out-of-core storage of the interaction matrix of engineSegs segments of which inCoreSegs rows
// stay in memory. The matrix goes to disk in blocks of inCoreSegs rows of engineSegs elements.
// Guarantees: status 3 when not every row fits in memory (inCoreSegs < engineSegs), else 0;
// blocks is the number of file blocks (0 when none are needed), blockElements the elements of
// one block, so that blocks x blockElements covers the whole matrix; lastRows the rows of the
// last block, rowsPerBlock the rows of the others. reserved is not read.
QXWF17_EXPORT void FORFblock_sub(const int32_t* engineSegs, const int32_t* inCoreSegs,
                                 const int32_t* reserved, int32_t* status, int32_t* blocks,
                                 int32_t* lastRows, int32_t* rowsPerBlock, double* blockElements);

// Segments to keep in memory when the matrix of engineSegs segments goes to disk in `blocks`
// blocks: the rows of one block of an even split (engineSegs when blocks is not above 0).
QXWF17_EXPORT int32_t FORflngOptIRESRVSegs(const int32_t* blocks, const int32_t* engineSegs);

// Number of segments the engine's ground-field tables must cover: every segment the engine
// handles (the larger of the two counts, at least 0).
QXWF17_EXPORT int32_t FORflngIRNGF(const int32_t* wireSegs, const int32_t* engineSegs);

// Geometry check of wire w against every later wire w + 1 .. nWires; called once for each
// w = 1 .. nWires - 1 with the same tables and work words.
// Guarantees: appends to findings (int32 1..5 x 1..maxFindings: wire A, wire B, kind, end of A,
// end of B) rows of kinds 2 overlap, 3 parallel and contacting, 4 crossing, 5 too close,
// 6 an end on the other wire, 7 an end too close to the other wire, 8 two ends too close,
// -1 / -2 the centre of an end segment of A / of B inside the other wire; never writes a row
// beyond maxFindings and advances *count only for rows written. Crossings and ends that fall
// on a segment junction of the other wire go to junctions instead (kinds 4 and 6, same layout
// and limit), their number in junctionCounts[0]. Distances, radii, lengths, segment lengths and
// direction cosines are 64-bit; ends as WireEnds in 64-bit; a wire of zero length or without
// segments is never tested. tolerance is relative to the segment length. optionA, optionB,
// optionC, the engine-kind word, the first-segment number and totalSegs are accepted as the
// program passes them; the work words W1..W4 must be 0 before the first call of a check.
QXWF17_EXPORT void FORGeomCk(const int32_t* w, const int32_t* nWires, const double* ends,
                             const double* radius, const int32_t* wireSegs, const double* length,
                             const double* segLength, const double* dx, const double* dy,
                             const double* dz, const int32_t* wireConn, const double* tolerance,
                             const int32_t* optionC, int32_t* findings, int32_t* junctions,
                             const int32_t* maxFindings, int32_t* count, int32_t* work1,
                             const int32_t* optionA, const int32_t* optionB,
                             int32_t* junctionCounts, const int32_t* firstSeg, int32_t* work2,
                             int32_t* work3, int32_t* work4, const int32_t* engineKind,
                             const int32_t* totalSegs);

#ifdef __cplusplus
}
#endif
