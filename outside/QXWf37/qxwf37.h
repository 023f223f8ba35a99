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

#ifdef __cplusplus
}
#endif
