#pragma once

#include "app/keptwork.h"
#include "common/startvalues.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// Every folder a kept text may go to, in a test's folder: beside the log (where there is one), the
// data folder and the runtime folder, with more of the caller's. refuse() makes them all take no
// new file, as a full or refusing disk does; all is put back when it goes.
class KeptFolders {
public:
    KeptFolders(const QString& under, const QStringList& more = {})
        : m_runtimeBefore(qgetenv("XDG_RUNTIME_DIR")), m_dataBefore(startValues().folders.appData) {
        const QString runtime = under + QStringLiteral("/runtime");
        const QString data = under + QStringLiteral("/data");
        QDir().mkpath(runtime);
        QDir().mkpath(data);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        startValues().folders.appData = data + QLatin1Char('/');
        m_folders = more + QStringList{runtime, data};
        if (!KeptWorkFolder().isEmpty()) {
            m_folders << KeptWorkFolder();
        }
    }
    ~KeptFolders() {
        for (const QString& folder : m_refusing) {
            testsupport::setUnwritable(folder, false);
        }
        qputenv("XDG_RUNTIME_DIR", m_runtimeBefore);
        startValues().folders.appData = m_dataBefore;
    }
    KeptFolders(const KeptFolders&) = delete;
    KeptFolders& operator=(const KeptFolders&) = delete;
    // False where folders cannot be made to refuse here.
    bool refuse() {
        for (const QString& folder : m_folders) {
            if (!testsupport::setUnwritable(folder, true)) {
                return false;
            }
            m_refusing << folder;
        }
        return true;
    }
    // The folders take files again.
    void allow() {
        for (const QString& folder : m_refusing) {
            testsupport::setUnwritable(folder, false);
        }
        m_refusing.clear();
    }

private:
    QByteArray m_runtimeBefore;
    QString m_dataBefore;
    QStringList m_folders;
    QStringList m_refusing;
};
