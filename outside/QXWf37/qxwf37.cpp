#include "qxwf37.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr const char* kVersionText = "7.0.0";
// Every code from the oldest to our own is served.
constexpr int32_t kOwnCode = 6002;
constexpr int32_t kOldestCode = 6000;

}  // namespace

extern "C" {

void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                char* versionText, int32_t versionTextLength) {
    if (accepted) {
        *accepted = mode && requiredCode && *mode == 1 && *requiredCode >= kOldestCode &&
                            *requiredCode <= kOwnCode
                        ? -1
                        : 0;
    }
    if (versionText && versionTextLength > 0) {
        const std::size_t room = static_cast<std::size_t>(versionTextLength);
        const std::size_t len = std::min(room, std::strlen(kVersionText));
        std::memset(versionText, ' ', room);
        std::memcpy(versionText, kVersionText, len);
    }
}

}  // extern "C"
