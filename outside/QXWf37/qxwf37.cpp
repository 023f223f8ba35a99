#include "qxwf37.h"

#include "../pgminfo.h"

namespace {

constexpr const char* kVersionText = "7.0.0";
// Every code from the oldest to our own is served.
constexpr int32_t kOwnCode = 6002;
constexpr int32_t kOldestCode = 6000;

}  // namespace

extern "C" {

void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                char* versionText, int32_t versionTextLength) {
    outside::answerPgmInfo(mode, requiredCode, accepted, versionText, versionTextLength,
                           kOldestCode, kOwnCode, kVersionText);
}

}  // extern "C"
