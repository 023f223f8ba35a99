#pragma once

#include "outside/QXWf37/qxwf37.h"
#include "platform/outsidelib.h"

#include <QString>

#include <cstdint>

// The program's binding to the outside library "QXWf37.so", loaded from the library folder at
// the first call; a missing file raises run-time error 53, a library that cannot be loaded 48, a
// missing entry point 453, each naming the file.
class QXWf37Lib {
public:
    static inline constexpr const char* kFileName = "QXWf37.so";

    // folder: where the library file sits; "" means the library folder (the program folder).
    explicit QXWf37Lib(const QString& folder = QString());

    QString filePath() const { return m_lib.filePath(); }

    // versionText: a buffer of versionTextLength bytes.
    void FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                    char* versionText, int32_t versionTextLength);

private:
    OutsideLib m_lib;
    void* m_pgmInfo = nullptr;
};

// The program-wide binding.
QXWf37Lib& qxwf37Lib();
