#include "common/settingsstore.h"

#include "common/dialogport.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/foldersettings.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/plotport.h"
#include "common/plotsettings.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/startvalues.h"
#include "common/vbconv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace {

// The store of app in the user's folder, named as Qt names it, without opening it.
QString storeFile(const QString& app) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tarvo/") + app + QStringLiteral(".ini");
}

// Why Qt must not open path: something other than a file or a folder there (also where links
// lead), whose open waits for ever for a writer (a FIFO) or whose reading never ends (a device).
// Empty when Qt may open it, or nothing is there.
QString notAStoreFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        return {};
    }
    const QString kind = S_ISFIFO(st.st_mode)   ? QStringLiteral("a FIFO (named pipe)")
                         : S_ISSOCK(st.st_mode) ? QStringLiteral("a socket")
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                             ? QStringLiteral("a device")
                             : QStringLiteral("no regular file");
    struct stat own {};
    if (::lstat(name.constData(), &own) == 0 && S_ISLNK(own.st_mode)) {
        return QStringLiteral("the symbolic link by its name leads to ") + WhereLinksLead(path) +
               QStringLiteral(", which is ") + kind + QStringLiteral(", not a file");
    }
    return QStringLiteral("it is ") + kind + QStringLiteral(", not a file");
}

// False, with the user told once a session and the log once for each thing found, where the
// store is no file Qt may open; it is left as it is.
bool storeReadable(const QString& app) {
    const QString file = storeFile(app);
    QString why = notAStoreFile(file);
    // Every setting read goes through the whole file: one far larger than the program ever
    // writes would hold each of them for seconds.
    if (QFileInfo info(file);
        why.isEmpty() && info.isFile() && info.size() > UserFileLimit(UserFileKind::Settings)) {
        why = QStringLiteral("it is larger than a settings file of this program can be");
    }
    if (why.isEmpty()) {
        return true;
    }
    static std::mutex guard;
    static QString logged;
    {
        const std::lock_guard<std::mutex> hold(guard);
        if (logged == file + why) {
            return false;
        }
        logged = file + why;
    }
    LogLine(QStringLiteral("** Settings: ") + file + QStringLiteral(" is not read (") + why +
            QStringLiteral("); it is left as it is, and the settings are not kept"));
    bool& told = settingsGlobals().StoreFailureTold;
    const QCoreApplication* qapp = QCoreApplication::instance();
    if (told || (qapp != nullptr && QThread::currentThread() != qapp->thread())) {
        return false;
    }
    told = true;
    MsgBox(QStringLiteral("Your settings could not be read from\n") + file + QStringLiteral("\n(") +
               why +
               QStringLiteral(").\n\nIt is left as it is. Until a file takes its place "
                              "or it is taken away, the program uses its default settings, "
                              "settings changed from now on are not kept, and other programs "
                              "may not find this program's automation link, which they look "
                              "up in this file."),
           mb::Exclamation);
    return false;
}

// Where the store's descriptor is handed to Qt: the same number every time while nothing else
// holds it, so that Qt's cache, kept by name, holds one entry for the store.
constexpr int kStoreDescriptor = 100;

// A fresh handle on every call: the file is opened at the moment of use, and another instance's
// writes are seen. Qt keeps the parsed file cached between handles by name, and reads it again
// when its size or time differ. Qt opens a file by its name, and its open of a FIFO waits for
// ever: so Qt is given the name of a descriptor of the file already looked at, and a FIFO put at
// the store's name after the look is never opened. Only the store itself is read, the one file
// the program writes. Null where there is no store or it is none Qt may open.
std::unique_ptr<QSettings> openStore(const QString& app) {
    if (!storeReadable(app)) {
        return nullptr;
    }
    int fd = -1;
    if (!OpenUserFile(storeFile(app), UserFileKind::Settings, fd).ok()) {
        return nullptr;
    }
    static std::mutex guard;
    const std::lock_guard<std::mutex> hold(guard);
    if (const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kStoreDescriptor); moved >= 0) {
        ::close(fd);
        fd = moved;
    }
    auto s = std::make_unique<QSettings>(QStringLiteral("/proc/self/fd/") + QString::number(fd),
                                         QSettings::IniFormat);
    ::close(fd);
    return s;
}

using StoreImage = QMap<QString, QVariant>;

StoreImage imageOf(QSettings& s) {
    StoreImage image;
    for (const QString& key : s.allKeys()) {
        image.insert(key, s.value(key));
    }
    return image;
}

bool diskFullAt(const QString& folder) {
    struct statvfs st {};
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 &&
           static_cast<double>(st.f_bavail) * st.f_frsize < 1024.0 * 1024.0;
}

// Why a write in folder failed when Qt gives no reason of its own.
QString storeWriteReason(const QString& folder) {
    if (diskFullAt(folder)) {
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    }
    return QStringLiteral("the file could not be written");
}

// Why name, which a save makes beside the store, cannot be made: the folder's own refusal (a
// folder made immutable, a read-only disk) names what the user has to change, where Qt's lock
// gives no reason at all.
// error: the system's error of the attempt, where known.
QString cannotMake(const QString& what, const QString& name, int error = 0) {
    const QString folder = QFileInfo(name).path();
    const QString why = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                        : ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0
                            ? QString::fromLocal8Bit(std::strerror(errno))
                            : storeWriteReason(folder);
    return what + QLatin1Char(' ') + name +
           QStringLiteral(", which each save makes, cannot be made in its folder: ") + why;
}

// The store's lock this thread holds while it saves: let go before a box waits for the user, or
// every other instance's save would wait for him too.
thread_local QLockFile* t_heldStoreLock = nullptr;

// Once a session the user hears of it; the log has every one. folderRefuses: what stands in the
// way is the folder beside the store's name, not the file.
void reportStoreFailure(const QString& path, const QString& why, bool folderRefuses = false,
                        const QString& cure = QString()) {
    // A folder there, or a link that leads nowhere, is no file to keep.
    const QFileInfo found(path);
    const QString kept = found.isFile()   ? QStringLiteral("The file is kept as it was")
                         : found.exists() ? QStringLiteral("What is there is left as it is")
                                          : QStringLiteral("Nothing is written there");
    LogLine(QStringLiteral("** Settings: ") + path + QStringLiteral(" could not be written (") +
            why + QStringLiteral("); ") + kept.toLower().left(1) + kept.mid(1) +
            QStringLiteral(" and the change is lost"));
    bool& told = settingsGlobals().StoreFailureTold;
    // A box belongs to the program's own thread; elsewhere the log has to do.
    const QCoreApplication* app = QCoreApplication::instance();
    if (told || (app != nullptr && QThread::currentThread() != app->thread())) {
        return;
    }
    told = true;
    if (t_heldStoreLock != nullptr) {
        t_heldStoreLock->unlock();
    }
    // Only a full disk is mended by making room; a read-only file or folder by its owner.
    const QString until = !cure.isEmpty() ? cure
                          : diskFullAt(QFileInfo(path).path())
                              ? QStringLiteral("there is room on its disk again")
                          : folderRefuses ? QStringLiteral("that folder takes new files again")
                                          : QStringLiteral("the file can be written again");
    MsgBox(QStringLiteral("Your settings could not be saved in\n") + path + QStringLiteral("\n(") +
               why + QStringLiteral(").\n\n") + kept + QStringLiteral(". Until ") + until +
               QStringLiteral(", settings changed from now on are not kept, and other programs "
                              "may not find this program's automation link, which they look "
                              "up in this file."),
           mb::Exclamation);
}

// Why Qt's lock at path is none it can take: anything but a regular file there (a folder, a
// link, a FIFO) holds Qt in its wait for the lock or in its reading of it. Empty when nothing or
// a regular file is there.
QString notALockFile(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) {
        return {};
    }
    return QStringLiteral("it is ") +
           (S_ISLNK(st.st_mode)    ? QStringLiteral("a symbolic link")
            : S_ISDIR(st.st_mode)  ? QStringLiteral("a folder")
            : S_ISFIFO(st.st_mode) ? QStringLiteral("a FIFO (named pipe)")
                                   : QStringLiteral("no regular file")) +
           QStringLiteral(", not a lock file");
}

// Qt waits for a lock another process holds until that lock has gone unrefreshed this long, deaf
// to everything meanwhile; then it takes the lock away.
constexpr qint64 kQtStaleLockSeconds = 30;
// A program writes its lock within microseconds of making it.
constexpr qint64 kLockWrittenSeconds = 2;

// Whether the regular file at path reads as a lock as Qt reads one: a process number first.
bool readsAsLock(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return true;  // gone meanwhile: nothing of the user's to take away
    }
    std::array<char, 64> head{};
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    bool isPid = false;
    const qint64 pid =
        QByteArray(head.data(), std::max<ssize_t>(got, 0)).split('\n').value(0).toLongLong(&isPid);
    return isPid && pid > 0;
}

// What stands in the way of a lock at lockName: to take away a stale lock Qt takes a lock by the
// name and ".rmlock", and for a stale one of those again, opening and reading what stands at each
// name. Anything but a regular file at one of them (a FIFO holds the open for good), a file there
// that does not read as a lock (Qt takes it away for its age, and it may be the user's), or a
// chain longer than any a crash leaves, is named in at, with why; both empty where Qt may go
// ahead. topTakenForAge: the lock itself too is one Qt takes away for its age.
struct LockChainBlock {
    QString at;
    QString why;
};
LockChainBlock lockChainBlock(const QString& lockName, bool topTakenForAge) {
    QString name = lockName;
    for (int depth = 0;; ++depth, name += QStringLiteral(".rmlock")) {
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0) {
            return {};
        }
        if (depth >= 8) {
            return {lockName, QStringLiteral("it and the locks of its lock beside it are more "
                                             "than a crash leaves")};
        }
        if (QString why = notALockFile(name); !why.isEmpty()) {
            return {name, why};
        }
        if ((depth > 0 || topTakenForAge) && ::time(nullptr) - st.st_mtime >= kLockWrittenSeconds &&
            !readsAsLock(name)) {
            return {name, QStringLiteral("it does not read as a lock, and Qt would take it away "
                                         "as a stale one")};
        }
    }
}

// The same, as the reason a save of the store gives; empty where Qt may go ahead.
QString lockChainRefusal(const QString& lockName) {
    const LockChainBlock block = lockChainBlock(lockName, false);
    return block.why.isEmpty() ? QString()
                               : block.at + QStringLiteral(" is in the way: ") + block.why;
}

// Another instance holds the store's lock for a moment only.
constexpr int kStoreLockWaitMs = 5000;
// An instance writes its lock within microseconds of making it.
constexpr int kNoLockAfterMs = 300;

// Takes the store's lock within waitMs. Qt's own wait doubles its pause between tries up to
// seconds: beside another instance that saves time after time (a start saves dozens of times,
// each under the lock) it kept missing the short moments the lock was free and gave up.
// A file at the lock's name that does not read as a lock for longer than a lock takes to be
// written is no other instance's: nobody will free it, and waiting the whole time for it at every
// save made each start that much slower. Such a file, as it was found, is not waited for again in
// this session; nor is a lock held the whole wait without a change (another computer's, on a
// shared home, or a program that hangs): a save takes it for a moment only.
bool takeStoreLock(QLockFile& lock, int waitMs, const QString& lockName, bool& noLock) {
    struct Found {
        dev_t dev = 0;
        ino_t ino = 0;
        timespec mtime{};
        off_t size = 0;
    };
    static std::mutex guard;
    static QHash<QString, Found> notLocks;
    static QHash<QString, Found> heldLocks;
    const auto same = [](const Found& a, const Found& b) {
        return a.dev == b.dev && a.ino == b.ino && a.mtime.tv_sec == b.mtime.tv_sec &&
               a.mtime.tv_nsec == b.mtime.tv_nsec && a.size == b.size;
    };
    const auto known = [&](const QHash<QString, Found>& memo, const Found& now) {
        const std::lock_guard<std::mutex> hold(guard);
        return memo.contains(lockName) && same(memo.value(lockName), now);
    };
    const auto stamp = [&](Found& f) {
        struct stat st {};
        if (::lstat(QFile::encodeName(lockName).constData(), &st) != 0) {
            return false;
        }
        f = {st.st_dev, st.st_ino, st.st_mtim, st.st_size};
        return true;
    };
    noLock = false;
    const QDeadlineTimer deadline(waitMs);
    QDeadlineTimer unreadable(QDeadlineTimer::Forever);
    std::optional<Found> firstSeen;
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError) {
            return false;
        }
        Found now;
        const bool there = stamp(now);
        if (there && known(notLocks, now)) {
            noLock = true;
            return false;
        }
        if (there && known(heldLocks, now)) {
            return false;
        }
        if (!firstSeen && there) {
            firstSeen = now;
        }
        qint64 pid = 0;
        QString host;
        QString app;
        if (lock.getLockInfo(&pid, &host, &app)) {
            unreadable = QDeadlineTimer(QDeadlineTimer::Forever);
        } else if (unreadable.isForever()) {
            unreadable = QDeadlineTimer(kNoLockAfterMs);
        } else if (unreadable.hasExpired() && there) {
            const std::lock_guard<std::mutex> hold(guard);
            notLocks.insert(lockName, now);
            noLock = true;
            return false;
        }
        if (deadline.hasExpired()) {
            if (there && firstSeen && same(*firstSeen, now)) {
                const std::lock_guard<std::mutex> hold(guard);
                heldLocks.insert(lockName, now);
            }
            return false;
        }
        QThread::msleep(2);
    }
    const std::lock_guard<std::mutex> hold(guard);
    notLocks.remove(lockName);
    heldLocks.remove(lockName);
    return true;
}

// Qt writes a change of the store into a file of a folder the save makes for itself beside the
// store's name and removes at its end, where the folder's mark covers whatever else Qt makes while
// it writes (its temporary file, its lock): a save killed at any moment leaves nothing there that
// the next save or start could not take away. Each save makes its own: a folder by such a name that
// the program cannot claim (a copy of the home folder carries the mark of another folder) is left
// and stops no save. The name without a suffix is where older versions kept theirs.
QString storeWorkFolder(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".saving");
}

// Makes a work folder for one save, marked as the program's; empty when none can be. Claimed
// before it is made: a kill before the mark leaves a folder the next save or start may take away.
QString makeStoreWorkFolder(const QString& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString fresh = storeWorkFolder(path) + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray freshName = QFile::encodeName(fresh);
        if (!ClaimOwnFile(fresh)) {
            continue;  // something is there by that name
        }
        if (::mkdir(freshName.constData(), 0700) != 0) {
            const int error = errno;
            ForgetOwnFile(fresh);
            if (error == EEXIST) {
                continue;
            }
            return {};
        }
        if (!MarkOwnFolder(fresh)) {
            RemoveClaimedFolder(OwnRoad::SettingsFile, fresh);
            return {};
        }
        // The mark speaks for it from now on.
        ForgetOwnFile(fresh);
        return fresh;
    }
    return {};
}

// Beside the store, what a save killed before its work folder held the mark left (the folder,
// claimed before it was made), and what older versions' saves left: their checked copy, and Qt's
// lock beside the copy they had Qt write. Only what the record names goes.
void clearUnmarkedLeftovers(const QString& path, const QString& target) {
    const QFileInfo store(path);
    const QFileInfo written(target);
    const QRegularExpression work(
        QStringLiteral("^") +
        QRegularExpression::escape(QFileInfo(storeWorkFolder(path)).fileName()) +
        QStringLiteral("\\.[0-9a-z]{1,13}$"));
    const QString stem = QStringLiteral("^\\.") + QRegularExpression::escape(written.fileName()) +
                         QStringLiteral("\\.[0-9a-z]{1,13}");
    const QRegularExpression check(stem + QStringLiteral("\\.check$"));
    const QRegularExpression lock(stem + QStringLiteral("\\.new\\.lock$"));
    const auto holds = [](const QString& folder, const QRegularExpression& pattern) {
        const QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        return std::any_of(names.cbegin(), names.cend(),
                           [&](const QString& n) { return pattern.match(n).hasMatch(); });
    };
    const auto onRecord = [](const QString& folder, const QRegularExpression& pattern) {
        return OwnFilesIn(folder,
                          [&](const QString& name) { return pattern.match(name).hasMatch(); });
    };
    if (holds(store.path(), work)) {
        for (const QString& made : onRecord(store.path(), work)) {
            RemoveClaimedFolder(OwnRoad::SettingsFile, made);
        }
    }
    if (holds(written.path(), check)) {
        for (const QString& copy : onRecord(written.path(), check)) {
            RemoveOwnFile(OwnRoad::SettingsFile, copy);
        }
    }
    if (holds(written.path(), lock)) {
        const QRegularExpression copies(stem + QStringLiteral("\\.new$"));
        for (const QString& copy : onRecord(written.path(), copies)) {
            RemoveCompanionFile(OwnRoad::SettingsFile, copy + QStringLiteral(".lock"), copy);
        }
    }
}

// Takes away what saves of the store killed before their end left: their work folders, where the
// mark says they are the program's, and the copies on the record beside target. Called under the
// lock every save of the store holds, so no other save is working in one of them.
void clearStoreLeftovers(const QString& path, const QString& target) {
    const QString work = QFileInfo(storeWorkFolder(path)).fileName();
    const QDir folder(QFileInfo(path).path());
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if ((name == work || name.startsWith(work + QLatin1Char('.'))) &&
            IsRemovableOwnFolder(folder.filePath(name))) {
            RemoveOwnFolder(OwnRoad::SettingsFile, folder.filePath(name));
        }
    }
    clearUnmarkedLeftovers(path, target);
    ClearCopyLeftovers(OwnRoad::SettingsFile, QFileInfo(target));
}

// Applies change to the store of app as one whole file. Qt's own sync cannot be trusted with the
// user's file: on a disk that fills while it writes it renames the short file over the good one
// and reports success. So Qt writes the change into a work file, which is copied beside the store,
// read back there under a name Qt has not seen (nothing cached) and compared with what was meant,
// and only then renamed over the store. False, with the user told, when the file stays as it was.
bool changeStore(const QString& app, const std::function<void(QSettings&)>& change) {
    if (!storeReadable(app)) {
        return false;
    }
    const QString path = storeFile(app);
    QDir().mkpath(QFileInfo(path).path());
    // The settings file sits in the user's own folder: a symbolic link by its name (a dotfiles
    // collection) is written where it leads, so the file it leads to stays the one in use.
    const QString target = WhereLinksLead(path);
    if (QFileInfo(target).isSymLink()) {
        reportStoreFailure(path, QStringLiteral("the symbolic links by its name lead in a circle"));
        return false;
    }
    const QFileInfo info(target);
    const QString folder = info.path();
    if (!QFileInfo(folder).isDir()) {
        // Said of the link only where there is one.
        const QString where = target == path ? QStringLiteral("the folder ") + folder
                                             : QStringLiteral("the folder of ") + target +
                                                   QStringLiteral(", where the link leads,");
        reportStoreFailure(
            path, where + (QFileInfo::exists(folder) ? QStringLiteral(" is a file, not a folder")
                                                     : QStringLiteral(" is not there")));
        return false;
    }
    // Other instances write the same file: one at a time, under the lock Qt itself takes.
    const QString lockName = path + QStringLiteral(".lock");
    // Reading what is there would wait for ever on a FIFO, and a folder is never taken away.
    if (const QString refusal = lockChainRefusal(lockName); !refusal.isEmpty()) {
        reportStoreFailure(path, refusal);
        return false;
    }
    QLockFile lock(lockName);
    // A file by that name is taken away only as the lock of a program that has ended, never for
    // its age: it may be the user's.
    lock.setStaleLockTime(0);
    bool noLock = false;
    if (!takeStoreLock(lock, kStoreLockWaitMs, lockName, noLock)) {
        if (noLock) {
            reportStoreFailure(
                path,
                lockName + QStringLiteral(" is in the way: it is no lock of a program, "
                                          "and nothing will take it away"),
                false,
                QStringLiteral("you remove or move away ") + lockName +
                    QStringLiteral(" (not this program's, it is left as it is)"));
            return false;
        }
        qint64 pid = 0;
        QString host;
        QString holder;
        if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &holder)) {
            reportStoreFailure(
                path,
                lockName + QStringLiteral(" is held by %1 (process %2 on %3), which did not let "
                                          "it go")
                               .arg(holder.isEmpty() ? QStringLiteral("another program") : holder)
                               .arg(pid)
                               .arg(host.isEmpty() ? QStringLiteral("this computer") : host),
                false,
                QStringLiteral("that program has let it go (if it no longer runs, remove ") +
                    lockName + QLatin1Char(')'));
            return false;
        }
        reportStoreFailure(path,
                           lock.error() == QLockFile::LockFailedError
                               ? lockName + QStringLiteral(" is held by another program or is no "
                                                           "lock file")
                               : cannotMake(QStringLiteral("the lock file"), lockName),
                           lock.error() != QLockFile::LockFailedError);
        return false;
    }
    t_heldStoreLock = &lock;
    const auto letGo = qScopeGuard([] { t_heldStoreLock = nullptr; });
    // A file the user made read-only is not replaced behind his back.
    if (const QString refusal = ReplaceRefusalFor(OwnRoad::SettingsFile, target, false);
        !refusal.isEmpty()) {
        reportStoreFailure(path, refusal);
        return false;
    }
    clearStoreLeftovers(path, target);
    const QString workFolder = makeStoreWorkFolder(path);
    if (workFolder.isEmpty()) {
        reportStoreFailure(path,
                           cannotMake(QStringLiteral("the work folder"),
                                      storeWorkFolder(path) + QStringLiteral(".*")),
                           true);
        return false;
    }
    // A name Qt has not seen in this session: Qt keeps what it read of a file by its name.
    const QString work = workFolder + QLatin1Char('/') +
                         QString::number(QRandomGenerator::global()->generate(), 36) +
                         QStringLiteral(".ini");
    // On the record before Qt writes it, its lock and the new file it saves through, so that the
    // work folder goes with them, also after a kill.
    ClaimOwnFile(work, ClaimLasts::PastTheClaimant, OwnFileKind::SavedThroughTemp);
    ClaimOwnFile(work + QStringLiteral(".lock"));
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    QString check;
    int held = -1;
    const auto cleanUp = [&] {
        RemoveOwnFolder(OwnRoad::SettingsFile, workFolder);
        if (held >= 0) {
            RemoveOwnFile(OwnRoad::SettingsFile, check);
            ForgetOwnFile(check);
            ::close(held);
        }
    };
    const auto fail = [&](const QString& why, const QString& cure = QString()) {
        cleanUp();
        reportStoreFailure(path, why, false, cure);
        return false;
    };
    if (exists) {
        // Read from what was looked at: a FIFO swapped in would hold the program in its open.
        // What is read is what the copy may take the place of, later.
        int fd = -1;
        if (const UserFileCheck read = OpenUserFile(target, UserFileKind::Settings, fd);
            !read.ok()) {
            return fail(target + QLatin1Char(' ') + read.reason);
        }
        QFile source;
        const bool opened = ::fstat(fd, &old) == 0 &&
                            source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (!opened) {
            ::close(fd);
            return fail(target + QStringLiteral(" cannot be read"));
        }
        const QByteArray current = source.readAll();
        if (source.error() != QFileDevice::NoError) {
            return fail(target + QStringLiteral(" cannot be read (") + source.errorString() +
                        QLatin1Char(')'));
        }
        source.close();
        QFile copy;
        QString why;
        if (!OpenForWriting(copy, work, false, &why) || !WriteAndFlush(copy, current, &why)) {
            return fail(why.isEmpty() ? storeWriteReason(folder) : why);
        }
    }
    StoreImage meant;
    QSettings::Status status = QSettings::NoError;
    {
        QSettings w(work, QSettings::IniFormat);
        change(w);
        w.sync();
        status = w.status();
        meant = imageOf(w);
    }
    // A store Qt cannot parse is damaged, not unwritable: the user is sent to it, not to his
    // rights or his disk.
    if (status == QSettings::FormatError) {
        return fail(QStringLiteral("what it holds cannot be read as settings: it may be damaged"),
                    QStringLiteral("it is mended or taken away"));
    }
    // Only now: a handle that could not write tries again as it closes.
    if (status != QSettings::NoError) {
        return fail(storeWriteReason(folder));
    }
    QFile written(work);
    if (!written.open(QIODevice::ReadOnly)) {
        if (!exists && meant.isEmpty()) {
            cleanUp();
            return true;  // no file before, nothing to keep now
        }
        return fail(written.errorString());
    }
    // Past the size a store is read at, every setting in it would be lost to the next read.
    if (written.size() > UserFileLimit(UserFileKind::Settings)) {
        return fail(QStringLiteral("the change would make it larger than a settings file of this "
                                   "program can be"),
                    QStringLiteral("it is made smaller"));
    }
    // The copy beside the store, held while it lives: a clearing passes over it.
    held = CreateHeldCopy(info, exists ? (old.st_mode & 07777) : 0666, check);
    if (held < 0) {
        // Made beside the file a link leads to, in a folder the user may not think of: the file
        // itself may well be writable.
        const int error = errno;
        cleanUp();
        reportStoreFailure(
            path,
            cannotMake(QStringLiteral("the copy"),
                       folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".*.new"),
                       error),
            true);
        return false;
    }
    {
        QFile copy;
        QString why;
        if (!OpenForWriting(copy, check, false, &why) ||
            !WriteAndFlush(copy, written.readAll(), &why)) {
            return fail(why.isEmpty() ? storeWriteReason(folder) : why);
        }
    }
    // On the disk before it takes the store's place.
    if (::fsync(held) != 0 && errno != EINVAL && errno != EROFS) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    {
        QSettings reread(check, QSettings::IniFormat);
        if (reread.status() != QSettings::NoError || imageOf(reread) != meant) {
            return fail(storeWriteReason(folder));
        }
    }
    const QByteArray checked = QFile::encodeName(check);
    if (exists) {
        ::chmod(checked.constData(), old.st_mode & 07777);
    }
    // Handles on the store reread it when its size or time (to the millisecond) differ from what
    // they cached: a change of equal size within the same millisecond must still show.
    struct stat now {};
    if (exists && ::stat(checked.constData(), &now) == 0) {
        const auto ms = [](const timespec& t) {
            return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
        };
        if (ms(now.st_mtim) <= ms(old.st_mtim)) {
            const int64_t next = ms(old.st_mtim) + 1;
            const timespec times[2] = {
                {0, UTIME_OMIT},
                {static_cast<time_t>(next / 1000), static_cast<long>(next % 1000) * 1000000}};
            ::utimensat(AT_FDCWD, checked.constData(), times, 0);
        }
    }
    // The name may hold something else by now (a FIFO another program swapped in): the copy
    // takes the place only of the file looked at, and whatever else is there is put back.
    if (!exists) {
        if (::renameat2(AT_FDCWD, checked.constData(), AT_FDCWD, targetName.constData(),
                        RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL) {
                return fail(errno == EEXIST
                                ? target + QStringLiteral(" was made by another program meanwhile")
                                : QString::fromLocal8Bit(std::strerror(errno)));
            }
            if (::rename(checked.constData(), targetName.constData()) != 0) {
                return fail(QString::fromLocal8Bit(std::strerror(errno)));
            }
        }
    } else if (::renameat2(AT_FDCWD, checked.constData(), AT_FDCWD, targetName.constData(),
                           RENAME_EXCHANGE) == 0) {
        struct stat out {};
        if (::lstat(checked.constData(), &out) != 0 || out.st_dev != old.st_dev ||
            out.st_ino != old.st_ino) {
            ::renameat2(AT_FDCWD, checked.constData(), AT_FDCWD, targetName.constData(),
                        RENAME_EXCHANGE);
            // The copy back under its own name goes; anything else there stays.
            struct stat mine {};
            struct stat back {};
            if (::fstat(held, &mine) == 0 && ::lstat(checked.constData(), &back) == 0 &&
                back.st_dev == mine.st_dev && back.st_ino == mine.st_ino) {
                ::unlink(checked.constData());
            }
            return fail(target + QStringLiteral(" was given to something else while the "
                                                "settings were saved"));
        }
        // The store as looked at and copied, now under the copy's name: what the rename would
        // have replaced.
        ::unlink(checked.constData());
    } else if (errno != EINVAL || ::rename(checked.constData(), targetName.constData()) != 0) {
        // EINVAL: a file system without the exchange gets the plain rename.
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    cleanUp();
    // A failure told before is mended: the next one is news to the user (a Save As Default).
    settingsGlobals().StoreFailureTold = false;
    return true;
}

QString findName(const QStringList& names, const QString& wanted) {
    for (const QString& n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) {
            return n;
        }
    }
    return QString();
}

QString appName() {
    return startValues().RegAppName;
}

// The store opened inside an existing section (found without regard to case); nullptr when
// there is no application name or no such section.
std::unique_ptr<QSettings> openSection(const QString& section) {
    if (appName().isEmpty()) {
        return nullptr;
    }
    auto s = openStore(appName());
    const QString group = s ? findName(s->childGroups(), section) : QString();
    if (group.isEmpty()) {
        return nullptr;
    }
    s->beginGroup(group);
    return s;
}

// Enters the section as it is spelled in the store (or as given when new).
void enterSection(QSettings& s, const QString& section) {
    const QString existing = findName(s.childGroups(), section);
    s.beginGroup(existing.isEmpty() ? section : existing);
}

// Whether the store already holds exactly this value: then nothing is written, and a full disk
// does not stand in the way of a start that only confirms what is there.
bool alreadyStored(const QString& app, const QString& section, const QString& key,
                   const QVariant& value) {
    auto s = openStore(app);
    const QString group = s ? findName(s->childGroups(), section) : QString();
    if (group.isEmpty()) {
        return false;
    }
    s->beginGroup(group);
    const QString name = findName(s->childKeys(), key);
    return !name.isEmpty() && s->value(name) == value;
}

QString storedKey(QSettings& s, const QString& key) {
    const QString existing = findName(s.childKeys(), key);
    return existing.isEmpty() ? key : existing;
}

bool isBoolKind(const VVariant& v) {
    return v.kind() == VVariant::Kind::Bool;
}

// Integer value of a number text in the local form (either separator), halves to even; false
// when the text is not a number or out of the 32-bit range.
bool textToLong(const QString& text, int32_t& out) {
    double v = 0;
    if (!ParseLocalNumber(ToLocalDecimal(text.trimmed()), v)) {
        return false;
    }
    try {
        out = CLng(v);
    } catch (...) {
        return false;
    }
    return true;
}

bool textToBool(const QString& text, bool& out) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    double v = 0;
    if (!ParseLocalNumber(ToLocalDecimal(t), v)) {
        return false;
    }
    out = v != 0;
    return true;
}

bool textToSingle(const QString& text, float& out) {
    double v = 0;
    if (!ParseLocalNumber(ToLocalDecimal(text.trimmed()), v) || std::fabs(v) > FLT_MAX) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// value converted to the kind of target; false when it does not convert.
bool convertToKindOf(const VVariant& target, const VVariant& value, VVariant& out) {
    using K = VVariant::Kind;
    const K want = target.kind();
    const K have = value.kind();
    if (want == K::Empty || want == K::Text || want == K::Null) {
        out = VVariant(VariantToText(value));
        return true;
    }
    if (have == want) {
        out = value;
        return true;
    }
    double number = 0;
    if (value.isNumeric()) {
        number = value.toDouble();
    } else if (value.isText()) {
        if (want == K::Bool) {
            bool b = false;
            if (!textToBool(value.toText(), b)) {
                return false;
            }
            out = VVariant(b);
            return true;
        }
        if (!ParseLocalNumber(ToLocalDecimal(value.toText().trimmed()), number)) {
            return false;
        }
    } else {
        return false;
    }
    try {
        switch (want) {
            case K::Bool:
                out = VVariant(number != 0);
                return true;
            case K::Int16:
                out = VVariant(CInt(number));
                return true;
            case K::Int32:
                out = VVariant(CLng(number));
                return true;
            case K::Single:
                if (std::fabs(number) > FLT_MAX) {
                    return false;
                }
                out = VVariant(static_cast<float>(number));
                return true;
            case K::Double:
                out = VVariant(number);
                return true;
            default:
                return false;
        }
    } catch (...) {
        return false;
    }
}

int32_t typeOfTarget(const VVariant& target) {
    switch (target.kind()) {
        case VVariant::Kind::Bool:
            return settype::Bool;
        case VVariant::Kind::Single:
            return settype::Single;
        case VVariant::Kind::Int16:
        case VVariant::Kind::Int32:
            return settype::Long;
        default:
            return settype::Text;
    }
}

// Value of the leading number of a text, "." as separator (0 when none).
double leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    int best = 0;
    if (end < t.size() && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-'))) {
        ++end;
    }
    bool digits = false;
    while (end < t.size() && t[end].isDigit()) {
        ++end;
        digits = true;
    }
    if (digits) {
        best = end;
    }
    if (end < t.size() && t[end] == QLatin1Char('.')) {
        ++end;
        while (end < t.size() && t[end].isDigit()) {
            ++end;
            digits = true;
        }
        if (digits) {
            best = end;
        }
    }
    double v = 0;
    if (best == 0 || !ParseDotNumber(t.left(best), v)) {
        return 0;
    }
    return v;
}

// ---- The Cfg table -----------------------------------------------------------------------------

using CfgMember = std::variant<int32_t CfgSettings::*, float CfgSettings::*, bool CfgSettings::*,
                               QString CfgSettings::*>;
struct CfgEntry {
    const char* key;
    CfgMember member;
};

const CfgEntry kCfgEntries[] = {
    {"PAbvDesc", &CfgSettings::PAbvDesc},
    {"GridStyle", &CfgSettings::GridStyle},
    {"DGSig", &CfgSettings::DGSig},
    {"DGEps", &CfgSettings::DGEps},
    {"TabUnits", &CfgSettings::TabUnits},
    {"VerCode", &CfgSettings::VerCode},
    {"GndFileTol", &CfgSettings::GndFileTol},
    {"Bear", &CfgSettings::Bear},
    {"Pwr", &CfgSettings::Pwr},
    {"SDCorrFlag", &CfgSettings::SDCorrFlag},
    {"CalcEng7", &CfgSettings::CalcEng7},
    {"PrinterLineWidth", &CfgSettings::PrinterLineWidth},
    {"FreqOn2DPlot", &CfgSettings::FreqOn2DPlot},
    {"PrinterDataFont", &CfgSettings::PrinterDataFont},
    {"VAWireNumbersOn", &CfgSettings::VAWireNumbersOn},
    {"VAWireNumbersPos", &CfgSettings::VAWireNumbersPos},
    {"MiscFlags", &CfgSettings::MiscFlags},
    {"AutoCoordMatch", &CfgSettings::AutoCoordMatch},
    {"AutoComplete", &CfgSettings::AutoComplete},
    {"AutoSuggest", &CfgSettings::AutoSuggest},
    {"SegCkDisp", &CfgSettings::SegCkDisp},
    {"AD7Path", &CfgSettings::AD7Path},
    {"EN7Path", &CfgSettings::EN7Path},
    {"GF7Path", &CfgSettings::GF7Path},
    {"OF7Path", &CfgSettings::OF7Path},
    {"TF7Path", &CfgSettings::TF7Path},
    {"IV7Path", &CfgSettings::IV7Path},
    {"IONCAPAngle", &CfgSettings::IONCAPAngle},
    {"Def3DStep", &CfgSettings::Def3DStep},
    {"ExtNEC4FileSpec", &CfgSettings::ExtNEC4FileSpec},
    {"ExtNEC5FileSpec", &CfgSettings::ExtNEC5FileSpec},
    {"NEC4GndType", &CfgSettings::NEC4GndType},
    {"ShowConsole", &CfgSettings::ShowConsole},
};

VVariant memberValue(const CfgSettings& c, const CfgMember& m) {
    return std::visit([&](auto p) { return VVariant(c.*p); }, m);
}

void setMember(CfgSettings& c, const CfgMember& m, const VVariant& v) {
    std::visit(
        [&](auto p) {
            using T = std::remove_reference_t<decltype(c.*p)>;
            if constexpr (std::is_same_v<T, QString>) {
                c.*p = v.isText() ? v.toText() : VariantToText(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                c.*p = v.toDouble() != 0;
            } else if constexpr (std::is_same_v<T, float>) {
                c.*p = static_cast<float>(v.toDouble());
            } else {
                c.*p = static_cast<int32_t>(v.toDouble());
            }
        },
        m);
}

CfgSettings& cfgStore() {
    static CfgSettings c;
    return c;
}

SettingsGlobals& globalsStore() {
    static SettingsGlobals g;
    return g;
}

const QString kVerName = QStringLiteral("Tarvo");
const QString kVerVer = QStringLiteral("7.0");
constexpr int32_t kVerCheck = 6000;

}  // namespace

namespace {

struct QtDialogSettings {
    bool unreadable = false;  // a file of theirs is none Qt may open
    bool aside = false;
    bool openedUnread = false;   // the dialog up read nothing
    bool coloursRead = false;    // Qt reads the custom colours once a session
    bool coloursUnread = false;  // ... and read nothing then
};

QtDialogSettings& qtDialogSettings() {
    static QtDialogSettings state;
    return state;
}

// A folder nothing can be made in: the dialogs find nothing there and write nothing.
const QString kNoDialogSettings = QStringLiteral("/proc/self/no-dialog-settings");

void placeQtDialogSettings() {
    const QtDialogSettings& state = qtDialogSettings();
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope,
        state.unreadable || state.aside
            ? kNoDialogSettings
            : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    // Qt reads the system's QtProject.conf too, from every folder of the system's settings: the
    // dialogs keep none of the system's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, kNoDialogSettings);
}

// Why Qt would wait at its lock at path (a regular file): another process holds it, or one Qt
// cannot check; empty where Qt takes it at once, as its holder is gone or it is stale.
QString heldLock(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    std::array<char, 512> head{};
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        got = ::read(fd, head.data(), head.size());
    }
    ::close(fd);
    if (got < 0) {
        return {};
    }
    const QList<QByteArray> lines = QByteArray(head.data(), got).split('\n');
    bool isPid = false;
    const qint64 pid = lines.value(0).toLongLong(&isPid);
    if (isPid && pid > 0 && lines.value(2) == QSysInfo::machineHostName().toUtf8() &&
        ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return {};
    }
    // Qt takes any lock away once it is this old, whoever holds it: only one whose holder is
    // known to be gone (above) is its to take. A holder that lives, or another computer's that
    // cannot be asked, keeps it; a file naming no holder is the lock chain's to judge.
    if ((!isPid || pid <= 0) && ::time(nullptr) - st.st_mtime >= kQtStaleLockSeconds) {
        return {};
    }
    return QStringLiteral("another program (") +
           (isPid ? QStringLiteral("process ") + QString::number(pid) : QStringLiteral("unknown")) +
           QStringLiteral(") holds it, and the dialogs would wait for it");
}

}  // namespace

void KeepQtDialogsOffUnreadableSettings(QtDialogLook look) {
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/QtProject.conf");
    // Qt reads its lock file to learn whether the lock's holder lives, and takes a second lock
    // beside it to remove a stale one.
    QString at = file;
    QString why = notAStoreFile(file);
    // Qt reads the whole file at every dialog, and again at its close.
    if (const QFileInfo conf(file);
        why.isEmpty() && conf.isFile() && conf.size() > UserFileLimit(UserFileKind::Settings)) {
        why = QStringLiteral("it is larger than the dialogs' settings ever grow");
    }
    const QString lock = file + QStringLiteral(".lock");
    if (why.isEmpty()) {
        const LockChainBlock block = lockChainBlock(lock, true);
        at = block.why.isEmpty() ? at : block.at;
        why = block.why;
    }
    // A lock held is let go again in a moment (another instance's dialog closing): this dialog
    // keeps nothing, told in the log only.
    bool held = false;
    if (why.isEmpty()) {
        at = lock;
        why = heldLock(lock);
        held = !why.isEmpty();
    }
    QtDialogSettings& state = qtDialogSettings();
    static const bool systemsKept = (placeQtDialogSettings(), true);
    Q_UNUSED(systemsKept);
    // What was read as nothing is not written over what is there.
    const bool unread = !why.isEmpty() || (look == QtDialogLook::Closing && state.openedUnread) ||
                        (look == QtDialogLook::ProgramEnd && state.coloursUnread);
    if (state.unreadable != unread) {
        state.unreadable = unread;
        placeQtDialogSettings();
    }
    if (look == QtDialogLook::Opening || look == QtDialogLook::OpeningColours) {
        state.openedUnread = state.unreadable || state.aside;
    }
    if (look == QtDialogLook::OpeningColours && !state.coloursRead) {
        state.coloursRead = true;
        state.coloursUnread = state.openedUnread;
    }
    // Qt holds the custom colours it read as nothing for the session, and writes all of them
    // as a colour dialog goes: none of them is written over the user's.
    if (look == QtDialogLook::OpeningColours && state.coloursUnread && !state.openedUnread) {
        state.openedUnread = true;
        state.unreadable = true;
        placeQtDialogSettings();
    }
    if (why.isEmpty()) {
        return;
    }
    static QString logged;
    if (logged != at + why) {
        logged = at + why;
        LogLine(QStringLiteral("** ") + at + QStringLiteral(" is not read (") + why +
                QStringLiteral("); it is left as it is, and the file dialogs keep nothing"));
    }
    // At the end nobody is there to read a box, and no dialog comes.
    bool& told = settingsGlobals().DialogSettingsTold;
    if (told || held || look == QtDialogLook::ProgramEnd) {
        return;
    }
    told = true;
    MsgBox(QStringLiteral("The file dialogs' settings could not be read from\n") + at +
               QStringLiteral("\n(") + why +
               QStringLiteral(").\n\nIt is left as it is. Until that changes, the program's "
                              "file, colour and print dialogs neither read nor keep their "
                              "settings (the folders and views last used)."),
           mb::Exclamation);
}

void SetQtDialogSettingsAside(bool aside) {
    qtDialogSettings().aside = aside;
    placeQtDialogSettings();
}

// ---- Raw store ---------------------------------------------------------------------------------

QString ReadSettingText(const QString& section, const QString& key, const QString& def,
                        bool* found) {
    if (found) {
        *found = false;
    }
    auto s = openSection(section);
    const QString name = s ? findName(s->childKeys(), key) : QString();
    if (name.isEmpty()) {
        return def;
    }
    if (found) {
        *found = true;
    }
    const QVariant v = s->value(name);
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

void WriteSettingText(const QString& app, const QString& section, const QString& key,
                      const QString& text) {
    if (app.isEmpty()) {
        return;
    }
    if (alreadyStored(app, section, key, text)) {
        return;
    }
    changeStore(app, [&](QSettings& s) {
        enterSection(s, section);
        s.setValue(storedKey(s, key), text);
        s.endGroup();
    });
}

void WriteSettingNumber(const QString& app, const QString& section, const QString& key,
                        int32_t number) {
    WriteSettingText(app, section, key, QString::number(number));
}

QList<QPair<QString, QString>> ReadSectionValues(const QString& section) {
    QList<QPair<QString, QString>> out;
    for (const auto& [key, value] : ReadSectionRaw(section)) {
        out.append({key, value.toString()});
    }
    return out;
}

bool DeleteSettingKey(const QString& section, const QString& key) {
    auto s = openSection(section);
    if (!s || findName(s->childKeys(), key).isEmpty()) {
        return false;
    }
    s.reset();
    changeStore(appName(), [&](QSettings& w) {
        enterSection(w, section);
        w.remove(storedKey(w, key));
        w.endGroup();
    });
    return true;
}

int32_t DeleteSettingKeys(const QString& section, const QStringList& keys) {
    QStringList there;
    {
        auto s = openSection(section);
        if (!s) {
            return 0;
        }
        const QStringList names = s->childKeys();
        for (const QString& key : keys) {
            if (!findName(names, key).isEmpty() && !there.contains(key)) {
                there << key;
            }
        }
    }
    if (there.isEmpty()) {
        return 0;
    }
    // One write of the store for them all: a key at a time rewrote the whole file each time.
    changeStore(appName(), [&](QSettings& w) {
        enterSection(w, section);
        for (const QString& key : there) {
            w.remove(storedKey(w, key));
        }
        w.endGroup();
    });
    return static_cast<int32_t>(there.size());
}

bool ReadSettingRaw(const QString& sectionName, const QString& key, QVariant& value) {
    auto s = openSection(sectionName);
    const QString name = s ? findName(s->childKeys(), key) : QString();
    if (name.isEmpty()) {
        return false;
    }
    value = s->value(name);
    return true;
}

void WriteSettingRaw(const QString& sectionName, const QString& key, const QVariant& value) {
    if (appName().isEmpty()) {
        return;
    }
    if (alreadyStored(appName(), sectionName, key, value)) {
        return;
    }
    changeStore(appName(), [&](QSettings& s) {
        enterSection(s, sectionName);
        s.setValue(storedKey(s, key), value);
        s.endGroup();
    });
}

bool SectionExists(const QString& sectionName) {
    if (appName().isEmpty()) {
        return false;
    }
    const auto s = openStore(appName());
    return s && !findName(s->childGroups(), sectionName).isEmpty();
}

QList<QPair<QString, QVariant>> ReadSectionRaw(const QString& sectionName) {
    QList<QPair<QString, QVariant>> out;
    auto s = openSection(sectionName);
    if (!s) {
        return out;
    }
    for (const QString& k : s->childKeys()) {
        out.append({k, s->value(k)});
    }
    return out;
}

bool DeleteSection(const QString& sectionName) {
    if (appName().isEmpty()) {
        return false;
    }
    if (const auto s = openStore(appName());
        !s || findName(s->childGroups(), sectionName).isEmpty()) {
        return false;
    }
    changeStore(appName(), [&](QSettings& s) {
        const QString group = findName(s.childGroups(), sectionName);
        if (!group.isEmpty()) {
            s.remove(group);
        }
    });
    return true;
}

QString settingsFilePath() {
    return storeFile(appName().isEmpty() ? QStringLiteral("Tarvo") : appName());
}

void ClearSettingsLeftovers() {
    const QString path = settingsFilePath();
    const QString lockName = path + QStringLiteral(".lock");
    // As a save takes the lock: nothing but lock files by its names, and none taken for its age.
    if (!lockChainRefusal(lockName).isEmpty()) {
        return;
    }
    QLockFile lock(lockName);
    lock.setStaleLockTime(0);
    // A save that holds the lock longer clears them itself.
    bool noLock = false;
    if (!takeStoreLock(lock, 2000, lockName, noLock)) {
        return;
    }
    if (const QString target = WhereLinksLead(path); !QFileInfo(target).isSymLink()) {
        clearStoreLeftovers(path, target);
    }
}

void clearSettingsStore() {
    changeStore(appName().isEmpty() ? QStringLiteral("Tarvo") : appName(),
                [](QSettings& s) { s.clear(); });
}

// ---- Typed accessors ---------------------------------------------------------------------------

VVariant ToStorableVariant(const VVariant& value, int32_t type) {
    if (type == settype::Bool || (type == settype::Auto && isBoolKind(value))) {
        if (value.isNumeric()) {
            return VVariant(int32_t(value.toDouble() != 0 ? -1 : 0));
        }
        bool b = false;
        if (value.isText() && textToBool(value.toText(), b)) {
            return VVariant(int32_t(b ? -1 : 0));
        }
    }
    return value;
}

QString VariantToText(const VVariant& value) {
    switch (value.kind()) {
        case VVariant::Kind::Empty:
        case VVariant::Kind::Null:
            return QString();
        case VVariant::Kind::Bool:
            return value.toDouble() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case VVariant::Kind::Int16:
        case VVariant::Kind::Int32:
            return QString::number(static_cast<int32_t>(value.toDouble()));
        case VVariant::Kind::Single:
            return GeneralFormSng(static_cast<float>(value.toDouble()));
        case VVariant::Kind::Double:
            return GeneralFormDbl(value.toDouble());
        case VVariant::Kind::Text:
            return value.toText();
    }
    return QString();
}

VVariant TextToTypedVariant(const VVariant& previous, const QString& text, int32_t type) {
    if (type == settype::Bool || (type == settype::Auto && isBoolKind(previous))) {
        bool b = false;
        return textToBool(text, b) ? VVariant(b) : previous;
    }
    if (type == settype::Single ||
        (type == settype::Auto && previous.kind() == VVariant::Kind::Single)) {
        float f = 0;
        return textToSingle(text, f) ? VVariant(f) : previous;
    }
    return VVariant(text);
}

void WriteTypedSetting(const QString& section, const QString& key, const VVariant& value,
                       int32_t type) {
    WriteSettingText(appName(), section, key, VariantToText(ToStorableVariant(value, type)));
}

void ReadTypedSetting(const QString& section, const QString& key, VVariant& target, int32_t type) {
    if (type == settype::Auto) {
        type = typeOfTarget(target);
    }
    const QString def = VariantToText(ToStorableVariant(target, type));
    const QString text = ReadSettingText(section, key, def);
    const VVariant value = TextToTypedVariant(target, text, type);
    VVariant converted;
    if (convertToKindOf(target, value, converted)) {
        target = converted;
    }
}

void SetCfgValue(const QString& key, const VVariant& value, int32_t type, bool onlyIfMissing) {
    if (onlyIfMissing && (type == settype::Auto || type == settype::Text)) {
        if (!ReadSettingText(section::Cfg, key, QString()).isEmpty()) {
            return;
        }
    }
    WriteTypedSetting(section::Cfg, key, value, type);
}

void GetCfgValue(const QString& key, VVariant& target, int32_t type) {
    ReadTypedSetting(section::Cfg, key, target, type);
}

void SetSettingsValue(const QString& key, const VVariant& value, int32_t type) {
    WriteTypedSetting(section::Settings, key, value, type);
}

void SetStatusValue(const QString& key, const VVariant& value, int32_t type) {
    WriteTypedSetting(section::Status, key, value, type);
}

void SetAutoQXValue(const QString& key, const VVariant& value, int32_t type) {
    WriteTypedSetting(section::AutoQX, key, value, type);
}

QString GetSettingsValue(const QString& key, const VVariant& def) {
    return ReadSettingText(section::Settings, key, VariantToText(def));
}

QString GetStatusValue(const QString& key, const VVariant& def) {
    return ReadSettingText(section::Status, key, VariantToText(def));
}

void SaveSettingText(const QString& sectionName, const QString& key, const QString& text) {
    if (text.isEmpty() || appName().isEmpty()) {
        return;
    }
    WriteSettingText(appName(), sectionName, key, text);
}

bool CfgKeyExists(const QString& key) {
    const QString marker = QStringLiteral("-xxx");
    return ReadSettingText(section::Cfg, key, marker).compare(marker, Qt::CaseInsensitive) != 0;
}

// ---- The Cfg options ---------------------------------------------------------------------------

CfgSettings& cfg() {
    return cfgStore();
}

SettingsGlobals& settingsGlobals() {
    return globalsStore();
}

void resetSettingsGlobals() {
    CfgSettings& c = cfgStore();
    for (const CfgEntry& e : kCfgEntries) {
        std::visit(
            [&](auto p) {
                using T = std::remove_reference_t<decltype(c.*p)>;
                c.*p = T{};
            },
            e.member);
    }
    globalsStore() = SettingsGlobals{};
}

QStringList CfgKeyNames() {
    QStringList keys;
    for (const CfgEntry& e : kCfgEntries) {
        keys << QString::fromLatin1(e.key);
    }
    return keys;
}

QString DefaultFontText() {
    // Name length as two digits, the size as 0000.00 with the local separator, bold, italic.
    const QString name = QStringLiteral("Arial");
    return QStringLiteral("#1") + QStringLiteral("%1").arg(name.size(), 2, 10, QLatin1Char('0')) +
           name + QStringLiteral("0008") + DecimalDelim() + QStringLiteral("25") +
           QStringLiteral("00");
}

void SaveAllCfg() {
    const CfgSettings& c = cfgStore();
    for (const CfgEntry& e : kCfgEntries) {
        SetCfgValue(QString::fromLatin1(e.key), memberValue(c, e.member), settype::Auto);
    }
}

void ReadAllCfg() {
    CfgSettings& c = cfgStore();
    for (const CfgEntry& e : kCfgEntries) {
        VVariant v = memberValue(c, e.member);
        GetCfgValue(QString::fromLatin1(e.key), v, settype::Auto);
        setMember(c, e.member, v);
    }
}

void SetProgramDefaults() {
    CfgSettings& c = cfgStore();
    const int32_t ioncap = c.IONCAPAngle;
    const int32_t console = c.ShowConsole;
    c = CfgSettings{};
    c.IONCAPAngle = ioncap;
    c.ShowConsole = console;
    const DefaultFolders& f = startValues().folders;
    c.AD7Path = f.appData;
    c.EN7Path = f.descriptions;
    c.GF7Path = f.groundData;
    c.OF7Path = f.documents;
    c.TF7Path = f.tempBase;
    c.IV7Path = f.ioncap;
    c.PrinterDataFont = DefaultFontText();
    SetDefaultPlotTables(plotTables());
}

void CheckSettingsVerification(int32_t& status) {
    const QString app = appName();
    if (ReadSectionValues(section::Verification).isEmpty()) {
        status = 1;
        WriteSettingText(app, section::Verification, QStringLiteral("Name"), kVerName);
        WriteSettingText(app, section::Verification, QStringLiteral("Ver"), kVerVer);
        WriteSettingNumber(app, section::Verification, QStringLiteral("Check"), kVerCheck);
    }
    SettingsGlobals& g = globalsStore();
    g.VerName = ReadSettingText(section::Verification, QStringLiteral("Name"));
    if (g.VerName.compare(kVerName, Qt::CaseInsensitive) != 0) {
        status = 2;
        WriteSettingText(app, section::Verification, QStringLiteral("Name"), kVerName);
    }
    g.VerVer = ReadSettingText(section::Verification, QStringLiteral("Ver"));
    if (g.VerVer != kVerVer) {
        status = 2;
        WriteSettingText(app, section::Verification, QStringLiteral("Ver"), kVerVer);
    }
    const double check =
        leadingNumber(ReadSettingText(section::Verification, QStringLiteral("Check")));
    try {
        g.VerCheck = CLng(check);
    } catch (...) {
        g.VerCheck = 0;
    }
    if (check != kVerCheck) {
        status = 2;
        WriteSettingNumber(app, section::Verification, QStringLiteral("Check"), kVerCheck);
    }
}

void MarkColorDefaults() {
    SetStatusValue(QStringLiteral("Color Defaults"), VVariant("1"));
}

void SaveDefaultColors() {
    PlotColorTables& t = plotTables();
    Save2DColors(t.Plot2DColors, t.Plot2DTraceColors);
    Save3DColors(t.Plot3DColors);
    SaveVAColors(t.ViewAntennaColors);
    SaveSWRColors(t.SWRColors);
}

void LoadAllSettings() {
    SetProgramDefaults();

    int32_t status = 0;
    CheckSettingsVerification(status);
    if (status > 0) {
        SaveDefaultColors();
    } else {
        SetCfgValue(QStringLiteral("VerCode"), VVariant(cfgStore().VerCode));
    }

    const QString marker = GetStatusValue(QStringLiteral("Color Defaults"));
    if (marker == QLatin1String("0") &&
        GetSettingsValue(QStringLiteral("2D_Plot_Primary_Trace_Tot_Color")).isEmpty() &&
        GetSettingsValue(QStringLiteral("3D_Background_Color")).isEmpty()) {
        SaveDefaultColors();
    }
    int32_t markerValue = 0;
    if (!textToLong(marker, markerValue)) {
        markerValue = 0;
    }
    if (markerValue <= 0) {
        MarkColorDefaults();
    }

    bool replaced = false;
    CheckFolderSettings(replaced);
    if (replaced) {
        ShowMessage(263);
    }

    shell().UnzipExampleDescs();

    ReadAllCfg();
    CfgSettings& c = cfgStore();
    if (c.NEC4GndType.compare(QLatin1String("X"), Qt::CaseInsensitive) != 0 &&
        c.NEC4GndType.compare(QLatin1String("H"), Qt::CaseInsensitive) != 0) {
        c.NEC4GndType = QStringLiteral("X");
    }
    if (c.CalcEng7 == 6 && c.ExtNEC4FileSpec.isEmpty()) {
        c.CalcEng7 = 4;
    } else if (c.CalcEng7 == 8 && c.ExtNEC5FileSpec.isEmpty()) {
        c.CalcEng7 = 7;
    }
    SaveAllCfg();

    PlotColorTables& t = plotTables();
    Load2DColors(t.Plot2DColors, t.Plot2DTraceColors);
    Load2DSizes(t.Plot2DSizes);
    plots().Set2DPlotColors(t.Plot2DColors, t.Plot2DTraceColors);
    plots().Set2DPlotSizes(t.Plot2DSizes);
    Load3DColors(t.Plot3DColors);
    Load3DSizes(t.Plot3DSizes);
    plots().Set3DPlotColors(t.Plot3DColors);
    plots().Set3DPlotSizes(t.Plot3DSizes);
    LoadVAColors(t.ViewAntennaColors);
    LoadVASizes(t.ViewAntennaSizes);
    plots().SetViewAntennaColors(t.ViewAntennaColors);
    plots().SetViewAntennaSizes(t.ViewAntennaSizes);
    LoadSWRColors(t.SWRColors);
    LoadSWRSizes(t.SWRSizes);
    plots().SetSWRPlotColors(t.SWRColors);
    plots().SetSWRPlotSizes(t.SWRSizes);

    const QString flags = GetSettingsValue(QStringLiteral("Flags1"));
    int32_t flagsValue = 6;
    if (!flags.isEmpty() && textToLong(flags, flagsValue)) {
        globalsStore().Flags1 = flagsValue;
    } else {
        globalsStore().Flags1 = 6;
    }
}

QString QtLockRefusal(const QString& lockName) {
    return lockChainRefusal(lockName);
}
