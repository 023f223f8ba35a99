#include "common/filewrite.h"

#include "common/vberror.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString g_failurePrefix;

bool injectedFailure(const QFileDevice& file, QString* errText) {
    if (g_failurePrefix.isEmpty() || !file.fileName().startsWith(g_failurePrefix)) {
        return false;
    }
    if (errText) {
        *errText = QString::fromLocal8Bit(std::strerror(ENOSPC));
    }
    return true;
}

// Whether the file system holding the open file has no block left for this user.
bool diskFull(const QFileDevice& file) {
    const int fd = file.handle();
    struct statvfs st {};
    if (fd < 0 || ::fstatvfs(fd, &st) != 0) {
        return false;
    }
    return (::geteuid() == 0 ? st.f_bfree : st.f_bavail) == 0;
}

QString reason(const QFileDevice& file) {
    const QString text = file.errorString();
    if (!text.isEmpty() && file.error() != QFileDevice::NoError &&
        text != QStringLiteral("Unknown error")) {
        return text;
    }
    // A disk that filled while Qt's buffer went out leaves no reason of Qt's: ask the disk.
    return QString::fromLocal8Bit(std::strerror(diskFull(file) ? ENOSPC : EIO));
}

bool flushOut(QFileDevice& file, QString* errText) {
    if (injectedFailure(file, errText)) {
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // A disk that fills in the middle of the buffer takes part of it and gives no reason;
        // the rest tried again fails with the system's own ("No space left on device").
        file.flush();
        if (errText) {
            *errText = reason(file);
        }
        return false;
    }
    return true;
}

// A full disk can show only when the data is pushed out: flush and fsync must both succeed.
bool pushOut(QFileDevice& file, QString* errText) {
    if (!flushOut(file, errText)) {
        return false;
    }
    const int fd = file.handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        if (errText) {
            *errText = QString::fromLocal8Bit(std::strerror(errno));
        }
        return false;
    }
    return true;
}

}  // namespace

QString SaveRefusal(const QString& path) {
    struct stat st {};
    // Through links: a link is saved through to what it names.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return QString();
    }
    if (S_ISDIR(st.st_mode)) {
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        return QStringLiteral("Not a regular file");
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        return QStringLiteral("The file is read-only");
    }
    return QString();
}

bool WriteAndFlush(QFileDevice& file, const QByteArray& bytes, QString* errText) {
    const qint64 done = file.write(bytes);
    if (done != bytes.size()) {
        if (done >= 0) {
            // As above: only the rest tried again tells why the disk took part of it.
            file.write(bytes.constData() + done, bytes.size() - done);
        }
        if (errText) {
            *errText = reason(file);
        }
        return false;
    }
    return flushOut(file, errText);
}

bool CommitSaveFile(QSaveFile& file, QString* errText) {
    const QString refusal = SaveRefusal(file.fileName());
    if (!refusal.isEmpty()) {
        if (errText) {
            *errText = refusal;
        }
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!pushOut(file, errText)) {
        file.cancelWriting();
        file.commit();  // drops the temporary file; the old file stays
        return false;
    }
    if (!file.commit()) {
        if (errText) {
            *errText = reason(file);
        }
        return false;
    }
    return true;
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* errText,
                   bool* openFailed) {
    if (openFailed) {
        *openFailed = false;
    }
    if (const QString refusal = SaveRefusal(path); !refusal.isEmpty()) {
        if (errText) {
            *errText = refusal;
        }
        if (openFailed) {
            *openFailed = true;
        }
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errText) {
            *errText = reason(file);
        }
        if (openFailed) {
            *openFailed = true;
        }
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (errText) {
            *errText = reason(file);
        }
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file, errText);
}

bool ReplaceFileUnsynced(const QString& path, const QByteArray& bytes, QString* errText) {
    const QString temp = path + QStringLiteral(".part");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !flushOut(file, errText)) {
        if (errText && file.error() != QFileDevice::NoError) {
            *errText = reason(file);
        }
        file.close();
        QFile::remove(temp);
        return false;
    }
    file.close();
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) !=
        0) {
        if (errText) {
            *errText = QString::fromLocal8Bit(std::strerror(errno));
        }
        QFile::remove(temp);
        return false;
    }
    return true;
}

int WriteErrorNumber(const QString& errText) {
    for (const int e : {ENOSPC, EDQUOT}) {
        if (errText == QString::fromLocal8Bit(std::strerror(e))) {
            return vberr::DiskFull;
        }
    }
    return vberr::DeviceIO;
}

void setWriteFailurePrefix(const QString& pathPrefix) {
    g_failurePrefix = pathPrefix;
}
