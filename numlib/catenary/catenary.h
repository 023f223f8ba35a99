#pragma once

// Exports of the catenary library. Every argument is passed by reference and stays owned by the
// caller; the library keeps no pointer after a call returns.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CATENARY_BUILDING)
#define CATENARY_EXPORT __attribute__((visibility("default")))
#else
#define CATENARY_EXPORT
#endif

// Curve y = a*cosh((x - x0)/a) + c through (X1, Y1) and (X2, Y2) meeting shape case 1-6.
// Returns 0 when converged, -1 when not.
CATENARY_EXPORT int32_t FORCalcCat(const double* X1, const double* X2, const double* Y1,
                                   const double* Y2, const double* P1, const double* P2,
                                   const int32_t* shapeCase, double* tol, int32_t* maxIter,
                                   int32_t* maxTries, double* a, double* x0, double* c,
                                   int32_t* iter, int32_t* tries, double* res1, double* res2);

// Solves the shape condition for a alone, x0 held. Returns -1 when converged, 0 when not.
CATENARY_EXPORT int32_t FORCalcOptu(const double* tol, const int32_t* maxIter, const double* aStart,
                                    double* a, const double* x0, double* c, const double* X1,
                                    const double* X2, const double* Y1, const double* Y2,
                                    const double* P1, const double* P2, const int32_t* shapeCase,
                                    int32_t* iter, double* res);

// Point of largest sag below the chord of a known curve. Returns -1 when converged, 0 when not.
CATENARY_EXPORT int32_t FORCatMaxSag(const double* X1, const double* X2, const double* Y1,
                                     const double* Y2, double* tol, int32_t* maxIter,
                                     const double* a, const double* x0, const double* c,
                                     double* sag, double* x, double* y, int32_t* iter);

// Signed arc length of the curve from X1 to X2.
CATENARY_EXPORT double FORCatLength(const double* X1, const double* X2, const double* a,
                                    const double* x0);

// Offset from the vertex (x - x0) of the point reached after arc length L from X1.
CATENARY_EXPORT double FORCatX2(const double* X1, const double* L, const double* a,
                                const double* x0);

#ifdef __cplusplus
}
#endif
