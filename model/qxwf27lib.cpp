#include "model/qxwf27lib.h"

QXWf27Lib::QXWf27Lib(const QString& folder)
    : m_lib(kFileName, QStringLiteral("outside library"), folder) {}

void QXWf27Lib::FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                           char* versionText, int32_t versionTextLength) {
    m_lib.fn<decltype(::FORPgmInfo)>(m_pgmInfo, "FORPgmInfo")(&mode, &requiredCode, &accepted,
                                                              versionText, versionTextLength);
}

QXWf27Lib& qxwf27Lib() {
    static QXWf27Lib lib;
    return lib;
}
