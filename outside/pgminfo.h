#pragma once

// The version answer every outside library gives (FORPgmInfo): with mode 1, accepted = -1 when
// the stated compatibility code lies in oldest..own, else 0; any other mode gives 0. The version
// text goes into the caller's buffer, blank-padded and never beyond its end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace outside {

inline void answerPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                          char* versionText, int32_t versionTextLength, int32_t oldestCode,
                          int32_t ownCode, const char* version) {
    if (accepted) {
        *accepted = mode && requiredCode && *mode == 1 && *requiredCode >= oldestCode &&
                            *requiredCode <= ownCode
                        ? -1
                        : 0;
    }
    if (versionText && versionTextLength > 0) {
        const std::size_t room = static_cast<std::size_t>(versionTextLength);
        const std::size_t len = std::min(room, std::strlen(version));
        std::memset(versionText, ' ', room);
        std::memcpy(versionText, version, len);
    }
}

}  // namespace outside
