/*
 * Loads a shared library at the first request for one of its entry points and keeps each address
 * found in a slot that the caller owns. The folder override is state shared by the whole program;
 * a binding without a folder of its own reads it whenever it builds its path.
 */
#include "platform/outsidelib.h"

#include "common/vberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}
}  // namespace

QString libraryFolder() {
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void setLibraryFolder(const QString& folder) {
    folderOverride() = folder;
}

OutsideLib::OutsideLib(const char* fileName, const QString& what, const QString& folder,
                       int missingFileError)
    : m_fileName(fileName), m_what(what), m_folder(folder), m_missingFileError(missingFileError) {}

OutsideLib::~OutsideLib() {
    // The handle stays null when nothing was loaded. Addresses kept in slots may dangle after the
    // close, so they must not be called once the binding is gone.
    if (m_handle) {
        dlclose(m_handle);
    }
}

QString OutsideLib::filePath() const {
    const QString folder = m_folder.isEmpty() ? libraryFolder() : m_folder;
    return QDir(folder).filePath(QLatin1StringView(m_fileName));
}

void* OutsideLib::entry(void*& slot, const char* name) {
    if (slot) {
        return slot;
    }
    const QString path = filePath();
    const QString source = QString::fromLatin1(m_fileName);
    if (!m_handle) {
        if (!QFileInfo::exists(path)) {
            raiseError(m_missingFileError,
                       QStringLiteral("The %1 \"%2\" was not found.").arg(m_what, path), source);
        }
        // The full path keeps the loader from searching anywhere but the given folder.
        m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            raiseError(vberr::DllLoad,
                       QStringLiteral("The %1 \"%2\" could not be loaded (%3).")
                           .arg(m_what, path, QString::fromLocal8Bit(why ? why : "unknown reason")),
                       source);
        }
    }
    // Drops an older loader message. The lookup is judged by its address alone, so a symbol whose
    // value is null counts as missing.
    dlerror();
    void* found = dlsym(m_handle, name);
    if (!found) {
        raiseError(vberr::DllEntryPoint,
                   QStringLiteral("The entry point %1 was not found in the %2 \"%3\".")
                       .arg(QLatin1StringView(name), m_what, path),
                   source);
    }
    // Filled on success only, so a failed lookup is tried again at the next call.
    slot = found;
    return found;
}
