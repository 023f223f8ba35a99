#include "platform/qtruntimefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

QString QtRuntimeFolder::path() {
    const passwd* pw = ::getpwuid(::geteuid());
    const QString user = pw != nullptr ? QFile::decodeName(pw->pw_name) : QString();
    // Qt's own name: an empty temporary path (one that does not exist) puts it at the root.
    return QDir::tempPath() + QStringLiteral("/runtime-") + user;
}

QtRuntimeFolder::QtRuntimeFolder() : m_path(path()) {
    m_existed = QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink();
}

void QtRuntimeFolder::removeIfMade() const {
    if (!m_existed) {
        // rmdir removes an empty folder only, and never what a link of that name leads to.
        ::rmdir(QFile::encodeName(m_path).constData());
    }
}
