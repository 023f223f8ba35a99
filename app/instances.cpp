#include "app/instances.h"

#include "app/appfolders.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "common/decknotes.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/foldersettings.h"
#include "common/helpcaller.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "files/crashinfo.h"
#include "files/undo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<QLockFile> g_instanceLock;
int32_t g_lockedInstance = 0;
std::unique_ptr<QLockFile> g_startLock;

// A lock the program cannot look at is named in the log once a session.
void logRefusedLockOnce(const QString& refusal) {
    static QStringList told;
    if (!told.contains(refusal)) {
        told << refusal;
        LogLine(QStringLiteral("** Lock not used: ") + refusal);
    }
}

// Why the lock file at path may not be handed to Qt: a pipe or a link (QtLockRefusal), or a file
// the program did not make there, which Qt would take away as a stale lock where its first line
// reads as a process that is gone.
QString lockRefusal(const QString& path) {
    if (const QString refusal = QtLockRefusal(path); !refusal.isEmpty()) {
        return refusal;
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        !IsOwnFile(path)) {
        return path + QStringLiteral(" is not a lock the program made: it is left as it is");
    }
    return QString();
}

std::unique_ptr<QLockFile> makeLock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    // Only a live holder counts: an old lock of a running instance is never taken over.
    lock->setStaleLockTime(0);
    return lock;
}

QString lockPathOf(int32_t instance) {
    return InstanceFolderOf(instance, false, true) + kInstanceLockName;
}

// Qt makes its lock, locks it and only then writes who holds it: a lock empty for longer than
// that takes is one a power cut left unwritten.
constexpr time_t kLockWrittenSeconds = 2;

// A lock that names no holder: what a power cut leaves of the lock the program made. Taken away
// only where the record says the program made it, it is empty, and no process holds it, so that
// the ended session's work is offered back; anything else there keeps the instance counted as
// running, said in the log.
bool takeAwayLockOfAnEnded(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (const QString why = OwnReplaceRefusal(OwnRoad::InstanceLock, path); !why.isEmpty()) {
        logRefusedLockOnce(path +
                           QStringLiteral(" names no holder, and is not one the program "
                                          "made: ") +
                           why);
        return false;
    }
    if (st.st_size != 0 || ::time(nullptr) - st.st_mtime < kLockWrittenSeconds) {
        return false;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    bool taken = false;
    if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        opened.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        QString why;
        taken = RemoveOwnFile(OwnRoad::InstanceLock, path, &why);
        LogLine(taken ? QStringLiteral("The lock ") + path +
                            QStringLiteral(" was empty, named no holder and was held by none "
                                           "(a session that ended with the power): taken away")
                      : QStringLiteral("** The empty lock ") + path +
                            QStringLiteral(" of an ended session could not be taken away: ") + why);
    }
    ::close(fd);
    return taken;
}

// Whether instance n may work in its folder: nothing is there yet (it is made with the mark), or
// the folder holds the mark written for it. Any other folder by the name is the user's, or an
// older version's that this one may not remove: working in it would leave its files there, and
// every later start would take them for a crash.
bool instanceFolderUsable(int32_t instance) {
    const auto usable = [](const QString& folder) {
        const QFileInfo fi(folder);
        return (!fi.exists() && !fi.isSymLink()) || IsRemovableOwnFolder(folder);
    };
    // From the second on, an instance has a folder of its own beside the engines' too.
    const QString appData = startValues().folders.appData;
    return usable(InstanceFolderOf(instance, false, false)) &&
           (instance <= 1 || appData.isEmpty() ||
            usable(AddTrailingBackslash(appData) + QStringLiteral("Instance_") +
                   QString::number(instance)));
}

// Instance numbers that have a folder of the program's own under the base.
QList<int32_t> instanceFolders() {
    QList<int32_t> found;
    static const QRegularExpression pattern(QStringLiteral("^Instance_([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QDir base(StripTrailingBackslash(InstanceBaseFolder()));
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto m = pattern.match(name);
        if (!m.hasMatch()) {
            continue;
        }
        const int32_t n = m.captured(1).toInt();
        if (n >= 1 && n <= kMaxInstances && !found.contains(n) &&
            IsRemovableOwnFolder(base.filePath(name))) {
            found.append(n);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Removes an instance's folder tree; only folders of the instance pattern under the base.
void removeInstanceFolder(int32_t instance) {
    if (instance < 1 || instance > kMaxInstances) {
        return;
    }
    const QString folder = InstanceFolderOf(instance, false, false);
    if (!QFileInfo(folder).isDir()) {
        return;
    }
    if (RemoveOwnFolder(OwnRoad::InstanceFolder, folder)) {
        UnregisterOwnFolder(InstanceFolderOf(instance, true, false));
    } else if (QFileInfo(folder).isDir()) {
        // What kept it is listed above, each with why.
        LogLine(QStringLiteral("Instance folder ") + folder +
                QStringLiteral(" stays: it holds files of the user's, or the program's own that "
                               "could not be removed"));
    }
}

}  // namespace

QString InstanceBaseFolder() {
    QString base = cfg().TF7Path;
    if (base.isEmpty()) {
        base = ReadSettingText(section::Cfg, QStringLiteral("TF7Path"));
    }
    if (base.isEmpty()) {
        base = startValues().folders.tempBase;
    }
    return AddTrailingBackslash(base);
}

QString InstanceFolderOf(int32_t instance, bool undo, bool keepSlash) {
    QString folder = InstanceBaseFolder();
    if (instance != 0) {
        folder += QStringLiteral("Instance_") + QString::number(instance) + QLatin1Char('/');
    }
    if (undo) {
        folder += QStringLiteral("Undo/");
    }
    return keepSlash ? folder : StripTrailingBackslash(folder);
}

bool InstanceRunning(int32_t instance) {
    if (instance == g_lockedInstance && g_instanceLock) {
        return true;
    }
    const QString path = lockPathOf(instance);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        return false;
    }
    // Qt would wait for good on a pipe there: an instance whose lock cannot be looked at is
    // taken for a running one, and its number is not used.
    if (const QString refusal = lockRefusal(path); !refusal.isEmpty()) {
        logRefusedLockOnce(refusal);
        return true;
    }
    auto probe = makeLock(path);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    if (probe->error() != QLockFile::LockFailedError) {
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    return probe->getLockInfo(&pid, &host, &app) || !takeAwayLockOfAnEnded(path);
}

QList<int32_t> RunningInstances(int32_t exclude) {
    QList<int32_t> running;
    for (int32_t n : instanceFolders()) {
        if (n != exclude && InstanceRunning(n)) {
            running.append(n);
        }
    }
    return running;
}

QList<int32_t> AbandonedInstances(bool restorable) {
    QList<int32_t> out;
    for (int32_t n : instanceFolders()) {
        if (InstanceRunning(n)) {
            continue;
        }
        if ((InstanceFolderState(n) == 2) == restorable) {
            out.append(n);
        }
    }
    return out;
}

int32_t LowestFreeInstance() {
    const QList<int32_t> running = RunningInstances(0);
    int32_t n = 1;
    while (running.contains(n) || !instanceFolderUsable(n)) {
        if (!running.contains(n)) {
            LogLine(QStringLiteral("Instance ") + QString::number(n) +
                    QStringLiteral(" skipped: a folder by its name is not one the program made "
                                   "for itself"));
        }
        ++n;
    }
    return n;
}

int32_t InstanceFolderState(int32_t instance) {
    const QString undo = InstanceFolderOf(instance, true, false);
    if (!QFileInfo(undo).isDir()) {
        return 0;
    }
    // The restore reads Last.TMP: a session whose disk could not take it left level files and
    // notes that no restore can bring back, and offering one would end in "unable to restore".
    // A file of the user's by the name is no snapshot either.
    for (const QString& name : ListFolderEntries(undo, 0)) {
        if (name.compare(QLatin1String("Last.TMP"), Qt::CaseInsensitive) == 0 &&
            IsOwnFile(undo + QLatin1Char('/') + name)) {
            return 2;
        }
    }
    return 1;
}

QList<int32_t> InstancesHiddenByAForeignLock() {
    QList<int32_t> hidden;
    for (int32_t n : instanceFolders()) {
        const QString lock = lockPathOf(n);
        if ((QFileInfo::exists(lock) || QFileInfo(lock).isSymLink()) &&
            !lockRefusal(lock).isEmpty() && InstanceFolderState(n) == 2) {
            hidden.append(n);
        }
    }
    return hidden;
}

QString InstanceLockPath(int32_t instance) {
    return lockPathOf(instance);
}

bool LockInstance(int32_t instance) {
    if (g_instanceLock && g_lockedInstance == instance) {
        return true;
    }
    UnlockInstance();
    if (!MakeOwnFolder(InstanceFolderOf(instance, false, false))) {
        return false;
    }
    if (const QString refusal = lockRefusal(lockPathOf(instance)); !refusal.isEmpty()) {
        logRefusedLockOnce(refusal);
        return false;
    }
    // Claimed before it is made, so that a lock a power cut leaves empty before its record below
    // is known for the program's; an earlier session's lock goes first, as Qt takes a dead
    // holder's away.
    const QString path = lockPathOf(instance);
    if (QFileInfo::exists(path)) {
        if (auto probe = makeLock(path); probe->tryLock(0)) {
            probe->unlock();
        }
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        ClaimOwnFile(path);
    }
    auto lock = makeLock(path);
    if (!lock->tryLock(0)) {
        return false;
    }
    // Known from now on by the file Qt made, not by its name: an empty file the user makes there
    // after a kill is not the lock a power cut left empty.
    RecordOwnFileMade(path);
    g_instanceLock = std::move(lock);
    g_lockedInstance = instance;
    return true;
}

void UnlockInstance() {
    if (g_instanceLock) {
        g_instanceLock->unlock();
        g_instanceLock.reset();
    }
    g_lockedInstance = 0;
}

bool instanceLocked() {
    return static_cast<bool>(g_instanceLock);
}

void TakeStartMutex() {
    ReleaseStartMutex();
    const QString root =
        appGlobals().RootFolder.isEmpty() ? InstanceBaseFolder() : appGlobals().RootFolder;
    QDir().mkpath(StripTrailingBackslash(root));
    const QString name = root + QStringLiteral("QXI_Delay.lock");
    // Without the mutex two starts at once may take one instance number; with a pipe there, Qt
    // would hold this start for good.
    if (const QString refusal = QtLockRefusal(name); !refusal.isEmpty()) {
        logRefusedLockOnce(refusal + QStringLiteral("; the start goes on without it"));
        return;
    }
    auto lock = makeLock(name);
    const int wait = appGlobals().SoleInstance ? 0 : 4000;
    if (lock->tryLock(wait)) {
        g_startLock = std::move(lock);
    }
}

void ReleaseStartMutex() {
    if (g_startLock) {
        g_startLock->unlock();
        g_startLock.reset();
    }
}

bool startMutexHeld() {
    return static_cast<bool>(g_startLock);
}

namespace {

// Every killed session leaves an archive, which nothing else takes away: of those the program
// wrote in a folder, the newest few stay. Files the user put there by such names are not on the
// record and stay whatever their age.
inline constexpr int kKeptCrashArchives = 5;

void dropOlderCrashArchives(const QString& outSlash, const QString& newest) {
    const QRegularExpression archive(QStringLiteral("^CrashDiag_[0-9]+\\.zip$"));
    struct Archive {
        QString path;
        QDateTime written;
    };
    QList<Archive> own;
    for (const QString& path : OwnFilesIn(StripTrailingBackslash(outSlash))) {
        const QFileInfo info(path);
        if (archive.match(info.fileName()).hasMatch() &&
            path != QDir::cleanPath(QFileInfo(newest).absoluteFilePath())) {
            own.append({path, info.lastModified()});
        }
    }
    std::sort(own.begin(), own.end(), [](const Archive& a, const Archive& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    for (qsizetype i = kKeptCrashArchives - 1; i < own.size(); ++i) {
        if (RemoveOwnFile(OwnRoad::CrashArchives, own[i].path)) {
            LogLine(QStringLiteral("Older crash archive removed (the newest %1 stay): ")
                        .arg(kKeptCrashArchives) +
                    own[i].path);
        }
    }
}

// The crashed session's settings, undo files and log go into a numbered archive before anything
// is removed. Returns the archive, empty when none could be written; unpackedLog is then the
// crashed session's log.
QString writeCrashDiagnostics(const QString& undoSlash, QString& unpackedLog) {
    // Settings beside the crash data tell how the session was set up; a file of the user's
    // by that name is neither written over nor packed.
    const QString outSlash = AddTrailingBackslash(cfg().OF7Path);
    const QString cfgFile = outSlash + QStringLiteral("$Cfg.dat");
    const bool cfgWritten =
        OwnReplaceRefusal(OwnRoad::CrashSettings, cfgFile).isEmpty() && ExportCfgRegFile(cfgFile);
    if (cfgWritten) {
        RecordOwnFile(cfgFile);
    }
    // The crashed session's files go into a numbered archive before anything is removed.
    QString zipName;
    int32_t zipResult = 0;
    const QString logName =
        AddInstSuffix(QStringLiteral("LastRun"), false) + QStringLiteral(".log");
    CrashInfo().MakeCrashDiagZip(undoSlash, outSlash, QStringLiteral("CRInfo.TMP"), logName,
                                 cfgWritten ? QStringLiteral("$Cfg.dat") : QString(), zipName,
                                 zipResult);
    if (zipResult == 0) {
        LogLine(QStringLiteral("Crash diagnostics saved in ") + zipName);
        RecordOwnFile(outSlash + zipName);
    }
    if (cfgWritten) {
        RemoveOwnFile(OwnRoad::CrashSettings, cfgFile);
    }
    if (zipResult != 0) {
        // The crashed session's log is then the only account of it: this start's log does not
        // begin over it.
        LogLine(QStringLiteral("** Crash diagnostics could not be saved in ") + outSlash +
                QStringLiteral(" (a full disk, or a folder that takes no new file): the log of "
                               "that session is kept above this one's"));
        unpackedLog = outSlash + logName;
        sessionLog().keepEarlier = true;
        return {};
    }
    dropOlderCrashArchives(outSlash, outSlash + zipName);
    return outSlash + zipName;
}

// Works under instance n: its work file names, and its undo folder (also with a slash).
void useInstanceNumber(int32_t n, QString& undoFolder, QString& undoSlash) {
    startValues().instanceNumber = n;
    QString instFolder;
    QString tempFile;
    int32_t cluster = 0;
    QString extra;
    GetWorkFileNames(instFolder, tempFile, undoFolder, undoSlash, cluster, extra);
    appGlobals().AppDataInstance = AppDataInstanceFolder();
}

}  // namespace

bool LockChosenInstance() {
    int32_t n = startValues().instanceNumber;
    // A program started at the same moment goes ahead once the start-up lock has kept it waiting
    // long enough, and may have taken the number chosen here: the next one free is taken then,
    // never one whose folder, undo files and log another instance works in.
    while (!LockInstance(n)) {
        if (!InstanceRunning(n) || n >= kMaxInstances) {
            LogLine(QStringLiteral("Instance ") + QString::number(n) +
                    QStringLiteral(" lock not taken"));
            return false;
        }
        LogLine(QStringLiteral("Instance ") + QString::number(n) +
                QStringLiteral(" was taken by a program started at the same moment"));
        do {
            ++n;
        } while (n < kMaxInstances &&
                 (InstanceRunning(n) || !instanceFolderUsable(n) || InstanceFolderState(n) == 2));
        QString undoFolder;
        QString undoSlash;
        useInstanceNumber(n, undoFolder, undoSlash);
    }
    return true;
}

void ChooseInstance() {
    // A start in Trace View asks nothing and works on no description: what an ended session left
    // to restore stays, under its own number, for a start that can bring it back.
    const bool traceView = shellState().TraceViewMode;
    const QList<int32_t> candidates = traceView ? QList<int32_t>() : AbandonedInstances(true);
    const QList<int32_t> kept = traceView ? AbandonedInstances(true) : QList<int32_t>();
    qsizetype k = candidates.isEmpty() ? -1 : 0;
    bool yes = false;
    for (;;) {
        const bool fromList = k >= 0;
        int32_t n = 0;
        if (fromList) {
            n = candidates[k];
            ++k;
            if (k >= candidates.size()) {
                k = -1;
            }
        } else {
            n = LowestFreeInstance();
            const QList<int32_t> running = RunningInstances(0);
            while (kept.contains(n) || running.contains(n) || !instanceFolderUsable(n)) {
                ++n;
            }
        }
        QString undoFolder;
        QString undoSlash;
        useInstanceNumber(n, undoFolder, undoSlash);
        if (!fromList) {
            break;
        }
        // The number is held while its session is offered: a program started at the same
        // moment then neither offers the same session nor works in its folder. One that holds
        // it already is offering it itself.
        if (!LockInstance(n) && InstanceRunning(n)) {
            continue;
        }
        // A session that ended in order, keeping its description only here, did not crash:
        // there is nothing to diagnose, and the question says why it was not saved.
        const QString endedKeeping = EndedKeepingWorkReason(undoSlash);
        LogLine(QStringLiteral("Abandoned instance ") + QString::number(n) +
                QStringLiteral(" found with undo data in ") + undoFolder +
                (endedKeeping.isEmpty()
                     ? QString()
                     : QStringLiteral(" (it ended in order: ") + endedKeeping + QLatin1Char(')')));
        QString unpackedLog;
        const QString archive =
            endedKeeping.isEmpty() ? writeCrashDiagnostics(undoSlash, unpackedLog) : QString();

        QString question = QStringLiteral("Last");
        if (n > 1) {
            question += QStringLiteral(" Instance ") + QString::number(n);
        }
        question += endedKeeping.isEmpty()
                        ? QStringLiteral(" Tarvo session terminated abruptly.")
                        : QStringLiteral(" Tarvo session ended with its description unsaved (") +
                              endedKeeping + QStringLiteral(").");
        question += QStringLiteral(
            "\r\nWould you like to begin with the last description from that session?");
        // The disk could not take the later snapshots: the restore brings back an older state.
        // Only the program's own mark: a file of the user's by the name says nothing of changes.
        if (const QFileInfo unkept(undoSlash + UnkeptChangesMark());
            unkept.exists() && IsOwnFile(unkept.filePath())) {
            const QString since = QLocale().toString(unkept.lastModified(), QLocale::ShortFormat);
            question += QStringLiteral("\r\n\r\nThe changes made after ") + since +
                        QStringLiteral(
                            " are not in the undo files (they could not be written then): the "
                            "description is as it stood at that time.");
            LogLine(QStringLiteral("Restore offered without the changes after ") + since);
        }
        if (!archive.isEmpty()) {
            question +=
                QStringLiteral("\r\n\r\nWhat that session left is kept for a diagnosis in ") +
                archive +
                QStringLiteral(
                    " (of such archives the program wrote there, the newest %1 are kept).")
                    .arg(kKeptCrashArchives);
        } else if (!unpackedLog.isEmpty()) {
            question += QStringLiteral("\r\n\r\nNo archive for a diagnosis could be written in ") +
                        QFileInfo(unpackedLog).path() +
                        QStringLiteral(
                            " (a full disk, or a folder that takes no new file): that "
                            "session's log ") +
                        unpackedLog + QStringLiteral(" is kept.");
        }
        LogLine(QStringLiteral("Restore offered: ") +
                QString(question).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        // No removes the crashed session's files: nobody may choose that for the user.
        // F1 opens the manual where the next start's restore is told.
        const BoxHelpTopic help(VVariant(QStringLiteral("files.html#session")), false);
        if (MsgBox(question, mb::Exclamation | mb::YesNo | mb::YesKeeps | mb::UserOnly) ==
            mb::Yes) {
            yes = true;
            appGlobals().RestoreEndedInOrder = endedKeeping;
            break;
        }
        UnlockInstance();
        // What that session wrote to LAST.QX is none of the changes declined.
        KeepNotedLastDescOf(undoFolder);
        CleanInstanceFolder(n, 0, false);
        // The kept work is gone for good: the log keeps what the answer did.
        LogLine(QStringLiteral("Restore declined: the undo files of instance ") +
                QString::number(n) + QStringLiteral(" in ") + undoFolder +
                (QFileInfo::exists(undoFolder) ? QStringLiteral(" stay (not all could be removed)")
                                               : QStringLiteral(" are removed")));
    }
    appGlobals().RestoreWanted = yes;
}

void CleanInstanceFolder(int32_t instance, int32_t mode, bool all) {
    if (!all) {
        if (mode == 0 && !InstanceRunning(instance)) {
            removeInstanceFolder(instance);
        }
        return;
    }
    if (instance == g_lockedInstance) {
        UnlockInstance();
    }
    removeInstanceFolder(instance);
    if (instance > 1) {
        const QString appData = AppDataInstanceFolder();
        if (appData != startValues().folders.appData && QFileInfo(appData).isDir()) {
            RemoveOwnFolder(OwnRoad::InstanceFolder, StripTrailingBackslash(appData));
        }
    }
    CleanAbandonedInstances(instance);
}

namespace {

// An opened deck's notes are typed into a working file in the instance folder: a session killed
// before they went into the deck left them there only. They are kept as a session end keeps
// them, before the folder is cleared; what cannot be kept stays where it is (returned). Notes
// that are still the deck's own comments as read are nobody's typing: nothing is kept of them,
// and a session to restore keeps them in place (returned too) for the deck it brings back.
QStringList keepDeckNotesOf(const QString& folder, bool restorable) {
    QStringList unkept;
    const QString prefix = QStringLiteral("$NTEMP_");
    const QFileInfoList found = QDir(folder).entryInfoList(
        {prefix + QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : found) {
        // A FIFO or a link by the name is none of the program's; neither is a file it did not
        // write.
        if (info.isSymLink() || !info.isFile() || !IsOwnFile(info.filePath())) {
            continue;
        }
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = f.readAll();
        f.close();
        if (bytes.trimmed().isEmpty()) {
            continue;
        }
        // Named and told after their deck as every road that keeps a deck's notes does.
        QString deck = DeckOfNotesFile(info.filePath());
        if (deck.isEmpty()) {
            deck = info.completeBaseName().mid(prefix.size());
        }
        if (const QString from = DeckOfUntouchedNotes(info.filePath()); !from.isEmpty()) {
            LogLine(QStringLiteral("The notes in ") + info.filePath() +
                    QStringLiteral(" are the comments of ") + from +
                    QStringLiteral(" as they were read, with nothing typed: not kept aside"));
            if (restorable) {
                unkept << info.fileName() << info.fileName() + QStringLiteral(".deck");
            }
            continue;
        }
        if (const QString kept = DeckNotesKeptIn(info.filePath()); !kept.isEmpty()) {
            LogLine(QStringLiteral("The notes in ") + info.filePath() +
                    QStringLiteral(" were kept in ") + kept +
                    QStringLiteral(" before that session ended: not kept again"));
            continue;
        }
        // Ctrl+S in their window saved them in this working file only, never into the deck.
        const QString what =
            DeckNotesKeptWhat(deck, QStringLiteral("its session ended abruptly or could keep "
                                                   "them nowhere"));
        QString why;
        const QString kept =
            WriteKeptText(QFileInfo(deck).isAbsolute() ? QFileInfo(deck).absolutePath() : QString(),
                          DeckNotesKeptStem(deck), QStringLiteral(".txt"), false, bytes, why);
        if (kept.isEmpty()) {
            LogLine(QStringLiteral("** ") + what + QStringLiteral(" could not be kept (") + why +
                    QStringLiteral("): they stay in ") + info.filePath());
            unkept << info.fileName();
            continue;
        }
        LogLine(QStringLiteral("The ") + what.mid(4) + QStringLiteral(", are kept in ") + kept);
        // Told at this start: the session they are kept for can no longer be told at its end; a
        // loss that session told of them is none.
        RecordKeptWorkOfEndedSession(keptkind::Text, kept, what);
        ForgetLostWorkLeftIn(info.filePath());
    }
    return unkept;
}

}  // namespace

void CleanAbandonedInstances(int32_t extraInstance) {
    // Ended instances with nothing to restore leave only clutter behind (the one just ended has
    // been taken care of).
    for (int32_t n : AbandonedInstances(false)) {
        if (n != extraInstance &&
            keepDeckNotesOf(InstanceFolderOf(n, false, false), false).isEmpty()) {
            KeepNotedLastDescOf(InstanceFolderOf(n, true, false));
            removeInstanceFolder(n);
        }
    }
    const QString base = InstanceBaseFolder();
    // Loose scratch is cleared only from the program's default temporary folder, never from one a
    // user pointed the setting at (nor, with no setting, the current folder); and there only what
    // the program wrote or marked: the user may keep files and folders of his own in it.
    const QString tempBase = startValues().folders.tempBase;
    if (!base.isEmpty() && !tempBase.isEmpty() && QDir(base) == QDir(tempBase)) {
        ClearOwnFolder(OwnRoad::TempScratch, StripTrailingBackslash(base),
                       [](const QFileInfo& info) {
                           return (info.isDir() && !info.isSymLink() &&
                                   info.fileName().startsWith(QLatin1String("Instance_"),
                                                              Qt::CaseInsensitive)) ||
                                  info.fileName() == QLatin1String("QXI_Delay.lock");
                       });
    }
    // Those with undo data keep only their undo folder, for the restore offer.
    for (int32_t n : AbandonedInstances(true)) {
        const QStringList unkept = keepDeckNotesOf(InstanceFolderOf(n, false, false), true);
        ClearOwnFolder(
            OwnRoad::AbandonedInstance, InstanceFolderOf(n, false, false),
            [&unkept](const QFileInfo& info) {
                return (info.isDir() && !info.isSymLink() &&
                        info.fileName().compare(QLatin1String("Undo"), Qt::CaseInsensitive) == 0) ||
                       unkept.contains(info.fileName());
            });
    }
    if (extraInstance != 0) {
        RemoveTempFolder();
    }
}
