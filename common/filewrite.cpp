#include "common/filewrite.h"

#include "common/ownfiles.h"
#include "common/vberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

namespace {

QString g_failurePrefix;
std::function<bool()> g_failureFrom;

bool injectedFailure(const QString& path, QString* errText) {
    if (g_failurePrefix.isEmpty() || !path.startsWith(g_failurePrefix) ||
        (g_failureFrom && !g_failureFrom())) {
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
    if (injectedFailure(file.fileName(), errText)) {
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

void setErrno(QString* errText, int error) {
    if (errText) {
        *errText = QString::fromLocal8Bit(std::strerror(error));
    }
}

// The hidden copy a save of name writes beside it: "." + name + "." + a random word + ".new".
QString leftoverPattern(const QString& name) {
    return QStringLiteral("^\\.") + QRegularExpression::escape(name.left(64)) +
           QStringLiteral("\\.[0-9a-z]{1,13}\\.new$");
}

// A save's hidden copy, or the new file a print writes first (PrintTempFileName's names).
bool looksLikeLeftover(const QString& path) {
    static const QRegularExpression save(QStringLiteral("^\\..+\\.[0-9a-z]{1,13}\\.new$"));
    static const QRegularExpression print(QStringLiteral("^\\..+\\.printing(-[0-9]+)?\\.pdf$"));
    const QString name = QFileInfo(path).fileName();
    return save.match(name).hasMatch() || print.match(name).hasMatch();
}

// Removes a file a killed writer left at path: only one on the record, and none a writer now
// holds.
void removeLeftover(OwnRoad road, const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        RemoveOwnFile(road, path);
    }
    ::close(fd);
}

// Writes bytes under a fresh name in path's folder and renames that over path. The name itself is
// replaced: a symbolic link there is never followed, so a link another user put in a shared
// folder cannot turn the write onto a file of his choosing. An existing file keeps its mode.
bool replaceByRename(const QString& path, const QByteArray& bytes, bool sync, QString* errText,
                     bool* openFailed) {
    if (openFailed) {
        *openFailed = false;
    }
    const auto fail = [&](bool atOpen) {
        if (openFailed) {
            *openFailed = atOpen;
        }
        return false;
    };
    if (const QString refusal = SaveRefusal(path); !refusal.isEmpty()) {
        if (errText) {
            *errText = refusal;
        }
        return fail(true);
    }
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool replacing = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    const QFileInfo info(path);
    ClearCopyLeftovers(OwnRoad::SaveLeftover, info);
    QString tempName;
    const int fd = CreateHeldCopy(info, replacing ? (old.st_mode & 07777) : 0666, tempName);
    if (fd < 0) {
        setErrno(errText, errno);
        return fail(true);
    }
    const QByteArray temp = QFile::encodeName(tempName);
    // The owner's mode exactly, not as narrowed by the umask.
    if (replacing) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    QFile file;
    bool ok = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    if (!ok) {
        ::close(fd);
        setErrno(errText, EIO);
    } else if (injectedFailure(path, errText)) {
        ok = false;
    } else if (file.write(bytes) != bytes.size()) {
        if (errText) {
            *errText = reason(file);
        }
        ok = false;
    } else {
        ok = sync ? pushOut(file, errText) : flushOut(file, errText);
    }
    file.close();
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        setErrno(errText, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.constData());
    }
    // The copy's name is free again either way.
    ForgetOwnFile(tempName);
    return ok;
}

}  // namespace

int CreateHeldCopy(const QFileInfo& of, unsigned mode, QString& name) {
    const QString stem = of.path() + QStringLiteral("/.") + of.fileName().left(64);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = stem + QLatin1Char('.') +
               QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".new");
        const QByteArray native = QFile::encodeName(name);
        // On the record before it is made: a kill before the rename leaves a copy the next
        // save or start may take away.
        if (!ClaimOwnFile(name)) {
            continue;
        }
        // The mode asked for is narrowed by the user's umask, as for any new file.
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
        const int openError = errno;
        if (fd < 0) {
            ForgetOwnFile(name);
            if (openError != EEXIST) {
                errno = openError;
                break;
            }
            continue;
        }
        // Held while the copy lives: what clears leftovers passes over it. One that took the
        // copy away between its making and this lock makes the save try another name.
        struct stat made {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &made) != 0 ||
            ::lstat(native.constData(), &named) != 0 || made.st_dev != named.st_dev ||
            made.st_ino != named.st_ino) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    return fd;
}

void ClearCopyLeftovers(OwnRoad road, const QFileInfo& of) {
    const QRegularExpression pattern(leftoverPattern(of.fileName()));
    // Looked for on the record only when the folder holds something by such a name.
    bool seen = false;
    for (const QString& name :
         QDir(of.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        seen = seen || pattern.match(name).hasMatch();
    }
    if (!seen) {
        return;
    }
    for (const QString& path : OwnFilesIn(of.absolutePath(), [&](const QString& name) {
             return pattern.match(name).hasMatch();
         })) {
        removeLeftover(road, path);
    }
}

void ClearSaveLeftovers() {
    for (const QString& path : OwnFilesWhere(looksLikeLeftover)) {
        removeLeftover(OwnRoad::SaveLeftover, path);
    }
}

QString WhereLinksLead(const QString& path) {
    QString target = path;
    for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops) {
        target = QFileInfo(target).symLinkTarget();
    }
    return target;
}

QString SaveRefusal(const QString& path) {
    // Through links: what a link leads to decides too, since other writers open through it (the
    // program's own writers replace the link instead).
    return ReplaceRefusal(path, true);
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
    struct stat st {};
    // A save file writes through a link to what it names: the name is refused instead.
    const QString refusal =
        ::lstat(QFile::encodeName(file.fileName()).constData(), &st) == 0 && S_ISLNK(st.st_mode)
            ? QStringLiteral("The name is a symbolic link")
            : SaveRefusal(file.fileName());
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
    return replaceByRename(path, bytes, true, errText, openFailed);
}

bool ReplaceFileUnsynced(const QString& path, const QByteArray& bytes, QString* errText) {
    return replaceByRename(path, bytes, false, errText, nullptr);
}

bool OpenForWriting(QFile& file, const QString& path, bool truncate, QString* errText) {
    if (const QString refusal = SaveRefusal(path); !refusal.isEmpty()) {
        if (errText) {
            *errText = refusal;
        }
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    // The name is made sure of without following a link, then opened by Qt (which keeps the
    // name for the checks above) and compared: a link, there before or swapped in meanwhile, is
    // refused before anything is written or emptied, and stays.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat made {};
    if (fd < 0 || ::fstat(fd, &made) != 0) {
        if (errText) {
            *errText = errno == ELOOP ? QStringLiteral("The name is a symbolic link")
                                      : QString::fromLocal8Bit(std::strerror(errno));
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    ::close(fd);
    file.setFileName(path);
    struct stat opened {};
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        ::fstat(file.handle(), &opened) != 0 || opened.st_dev != made.st_dev ||
        opened.st_ino != made.st_ino) {
        const bool swapped = file.isOpen();
        if (errText) {
            *errText = swapped ? QStringLiteral("The name is a symbolic link") : reason(file);
        }
        file.close();
        return false;
    }
    if (truncate && !file.resize(0)) {
        if (errText) {
            *errText = reason(file);
        }
        file.close();
        return false;
    }
    return true;
}

int WriteErrorNumber(const QString& errText) {
    struct Reason {
        int error;
        int number;
    };
    static const Reason kReasons[] = {
        {ENOSPC, vberr::DiskFull},         {EDQUOT, vberr::DiskFull},
        {EACCES, vberr::PermissionDenied}, {EPERM, vberr::PermissionDenied},
        {EROFS, vberr::PermissionDenied},  {ENOENT, vberr::PathNotFound},
        {ENOTDIR, vberr::PathNotFound},    {EISDIR, vberr::PathFileAccess},
        {ELOOP, vberr::PathFileAccess},
    };
    for (const Reason& r : kReasons) {
        if (errText == QString::fromLocal8Bit(std::strerror(r.error))) {
            return r.number;
        }
    }
    // The refusals of the checks above, in their own words.
    if (errText == QLatin1String("The file is read-only")) {
        return vberr::PermissionDenied;
    }
    if (errText == QLatin1String("Not a regular file") ||
        errText == QLatin1String("The name is a symbolic link")) {
        return vberr::PathFileAccess;
    }
    return vberr::DeviceIO;
}

void setWriteFailurePrefix(const QString& pathPrefix, std::function<bool()> from) {
    g_failurePrefix = pathPrefix;
    g_failureFrom = std::move(from);
}
