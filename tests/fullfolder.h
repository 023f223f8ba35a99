#pragma once

#include "common/filewrite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <sys/mount.h>

// A folder where every write fails as on a full disk: a small file system mounted there and
// filled up where this machine allows the mount, else the file layer's injected failure. The
// files given are there, whole, before the disk fills.
class FullFolder {
public:
    FullFolder(const QString& path, bool mounted, const QMap<QString, QByteArray>& files,
               const char* size = "size=64k")
        : m_path(path) {
        QDir().mkpath(path);
        if (mounted) {
            if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, size) != 0) {
                return;
            }
            m_mounted = true;
        }
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile f(path + QLatin1Char('/') + it.key());
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) {
                return;
            }
        }
        if (mounted) {
            QFile filler(fillerPath());
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                return;
            }
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
        } else {
            setWriteFailurePrefix(path + QLatin1Char('/'));
        }
        m_ready = true;
    }
    ~FullFolder() {
        setWriteFailurePrefix(QString());
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        }
    }
    bool ready() const { return m_ready; }
    QByteArray read(const QString& name) const {
        QFile f(m_path + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Gives back bytes of the mounted disk (all of the filler when bytes < 0).
    bool release(qint64 bytes = -1) {
        QFile filler(fillerPath());
        return m_mounted && (bytes < 0 ? filler.remove() : filler.resize(filler.size() - bytes));
    }

private:
    QString fillerPath() const { return m_path + QStringLiteral("/filler"); }

    QString m_path;
    bool m_mounted = false;
    bool m_ready = false;
};
