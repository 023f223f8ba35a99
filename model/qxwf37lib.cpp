/*
 * Passes the version query to the entry point in QXWf37.so through one program-wide object, which
 * is built at the first call of qxwf37Lib().
 */
#include "model/qxwf37lib.h"

QXWf37Lib::QXWf37Lib(const QString& folder)
    : m_lib(kFileName, QStringLiteral("outside library"), folder) {}

void QXWf37Lib::FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                           char* versionText, int32_t versionTextLength) {
    m_lib.fn<decltype(::FORPgmInfo)>(m_pgmInfo, "FORPgmInfo")(&mode, &requiredCode, &accepted,
                                                              versionText, versionTextLength);
}

QXWf37Lib& qxwf37Lib() {
    static QXWf37Lib lib;
    return lib;
}
