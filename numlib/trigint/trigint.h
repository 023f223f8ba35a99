#pragma once

// Exports of the trigint library: sine and cosine integrals in double precision. Arguments are
// passed by reference and only read.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TRIGINT_BUILDING)
#define TRIGINT_EXPORT __attribute__((visibility("default")))
#else
#define TRIGINT_EXPORT
#endif

// Ci(x) for kind 1, Si(x) for kind 2, Cin(x) for kind 3; NaN for any other kind.
TRIGINT_EXPORT double FORfdbltrigint(const double* x, const int32_t* kind);
// Cosine integral; NaN for x <= 0, where it is not defined.
TRIGINT_EXPORT double FORfdblCi(const double* x);
// Entire cosine integral, integral of (1 - cos t)/t from 0 to x.
TRIGINT_EXPORT double FORfdblCin(const double* x);
// Sine integral.
TRIGINT_EXPORT double FORfdblSi(const double* x);

#ifdef __cplusplus
}
#endif
