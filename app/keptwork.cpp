#include "app/keptwork.h"

#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "files/descfilekinds.h"
#include "files/recordfileport.h"
#include "files/undo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kSection = QStringLiteral("Kept Work");
const QString kDigestKey = QStringLiteral(".digest");
// Under a key of its own too: the file went to the last folder kept work falls back to, which the
// system empties at logout. Known from the record, not from the runtime folder a later start has.
const QString kLogoutKey = QStringLiteral(".logout");
bool g_lost = false;
// This session's records of lost work: one taken back leaves the session as losing work only
// while others stand.
QSet<QString> g_lostIds;
int g_serial = 0;
// A record the settings store did not take goes into the session log in this form, for the next
// start to take from there; one that start stored again is named in the other form below it.
const QString kUnrecordedLine = QStringLiteral("Kept work not recorded: ");
const QString kRecordedAgainLine = QStringLiteral("Kept work recorded again: ");
// One told from memory and seen by the user: not taken from the log again.
const QString kSeenLine = QStringLiteral("Kept work seen: ");
// Records taken from the log that the store did not take this time either: told from memory.
QList<std::pair<QString, QString>> g_pending;
QHash<QString, QString> g_pendingDigests;

// The file's identity as the program wrote it: a regular file, never what a link leads to.
QString identityOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

// A regular file's bytes: a pipe or a device by that name would hold the program.
// A description or its notes: a file far larger than either (a link to a disk image by LAST.QX's
// name) is not read, nor kept in memory for the session.
QByteArray readAll(const QString& path, bool& ok) {
    const UserFileKind kind =
        QFileInfo(path).suffix().startsWith(QLatin1String("QX"), Qt::CaseInsensitive)
            ? UserFileKind::Description
            : UserFileKind::Text;
    QByteArray bytes;
    ok = ReadUserFile(path, kind, bytes).ok();
    return bytes;
}

// What a kept file held as the program wrote it: the same file rewritten under its name (a sync
// tool, an editor saving by rename, a share whose file numbers change at each mount) is still it.
QString digestOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    bool ok = false;
    const QByteArray bytes = readAll(path, ok);
    return ok ? QString::fromLatin1(
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
              : QString();
}

QString field(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString unfield(const QString& text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

QString record(const QString& kind, const QString& path, const QString& what,
               const QString& identity, bool* saved = nullptr,
               const ProcessStamp& self = ThisProcessStamp()) {
    // The writer's start time with its id: a record belongs to its session while that runs.
    const QString id = QStringLiteral("k%1_%2_%3_%4")
                           .arg(QDateTime::currentMSecsSinceEpoch())
                           .arg(self.pid)
                           .arg(++g_serial)
                           .arg(self.start);
    const QString value =
        QStringList{field(kind), field(path), field(what), field(identity)}.join(QLatin1Char(' '));
    SaveSettingText(kSection, id, value);
    // A kept file is known again by what it holds as well as by its file number; under a key of
    // its own, which an older reader of the record forgets alone.
    QString digest;
    if (kind == keptkind::Text || kind == keptkind::Description) {
        digest = digestOf(path);
        SaveSettingText(kSection, id + kDigestKey, digest);
        if (InFolderEmptiedAtLogout(path)) {
            SaveSettingText(kSection, id + kLogoutKey, QStringLiteral("1"));
        }
    }
    // A store that failed (a full disk, another program holding it) has told the user of its own
    // failure, not of what it did not keep: the caller tells that where it can. No store at all
    // keeps nothing to lose.
    bool found = false;
    ReadSettingText(kSection, id, QString(), &found);
    const bool stored = found || startValues().RegAppName.isEmpty();
    if (!stored) {
        LogLine(kUnrecordedLine + id + QLatin1Char(' ') + value +
                (digest.isEmpty() ? QString() : QLatin1Char(' ') + field(digest)));
    }
    if (saved != nullptr) {
        *saved = stored;
    }
    return id;
}

}  // namespace

QString KeptWorkFolder() {
    const QString logPath = sessionLog().path;
    return logPath.isEmpty() ? StripTrailingBackslash(OutputFolder()) : QFileInfo(logPath).path();
}

namespace {

QString runtimeFolder() {
    // A relative one names no folder of the user's, but one under wherever the program started.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(runtime) ? QDir::cleanPath(runtime) : QString();
}

bool nameTaken(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

}  // namespace

bool InFolderEmptiedAtLogout(const QString& path) {
    // Only the last folder kept work falls back to, itself: a home a user keeps under /tmp by
    // choice is his to know.
    const QString runtime = runtimeFolder();
    const QString last = runtime.isEmpty() ? QDir::tempPath() : runtime;
    const auto same = [](const QString& folder) {
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    };
    return same(QFileInfo(path).absolutePath()) == same(last);
}

QString EmptiedAtLogoutWarning(const QString& path) {
    return InFolderEmptiedAtLogout(path) ? EmptiedAtLogoutWarning() : QString();
}

QString EmptiedAtLogoutWarning() {
    return QStringLiteral(
        " (no other folder took it, and the system empties this one at logout or a restart: move "
        "it elsewhere before then)");
}

namespace {

// A kept description opens with the notes by its name: a notes file already there (another kept
// description's, or the user's) would pass for its own.
bool notesNameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.suffix().compare(QLatin1String("QX"), Qt::CaseInsensitive) == 0 &&
           nameTaken(info.path() + QLatin1Char('/') + info.completeBaseName() +
                     QStringLiteral(".txt"));
}

// The files records not yet told name: a name whose file is gone (a logout emptied its folder)
// stays the record's, so that its loss is told, not taken for a new file's.
// One folder has many spellings (a "/" more, a link to it): a name is known by each of them.
QStringList spellings(const QString& path) {
    const QFileInfo info(path);
    QStringList out{QDir::cleanPath(info.absoluteFilePath())};
    if (const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        !folder.isEmpty()) {
        out << folder + QLatin1Char('/') + info.fileName();
    }
    return out;
}

QSet<QString> recordedPaths() {
    QSet<QString> paths;
    for (const auto& [key, value] : ReadSectionValues(kSection)) {
        if (!key.contains(QLatin1Char('.'))) {
            for (const QString& p : spellings(unfield(value.section(QLatin1Char(' '), 1, 1)))) {
                paths.insert(p);
            }
        }
    }
    return paths;
}

bool isRecorded(const QSet<QString>& recorded, const QString& path) {
    const QStringList names = spellings(path);
    return std::any_of(names.cbegin(), names.cend(),
                       [&recorded](const QString& p) { return recorded.contains(p); });
}

}  // namespace

QString FreeKeptName(const QString& folder, const QString& stem, const QString& ext) {
    const QSet<QString> recorded = recordedPaths();
    QString path;
    for (int n = 1;
         path.isEmpty() || nameTaken(path) || notesNameTaken(path) || isRecorded(recorded, path);
         ++n) {
        path = folder + QLatin1Char('/') + stem + QString::number(n) + ext;
    }
    return path;
}

QString WriteKeptFile(const QString& folder, const QString& stem, const QString& ext,
                      bool numberAlways, const QByteArray& bytes, QString& why) {
    if (folder.isEmpty()) {
        why = QStringLiteral("no folder is known");
        return {};
    }
    // A file the user is to open and copy gets the mode his own files get, as LAST.QX does; in a
    // folder others may write to (the shared temporary folder) it is his alone.
    struct stat where {};
    const mode_t mode =
        ::stat(QFile::encodeName(folder).constData(), &where) == 0 && (where.st_mode & S_IWOTH) != 0
            ? 0600
            : 0666;
    const QSet<QString> recorded = recordedPaths();
    for (int n = 1; n < 10000; ++n) {
        const QString suffix =
            (numberAlways ? QString::number(n)
                          : (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString())) +
            ext;
        // Named after a file of a long name, the stem is cut to a name the folder takes.
        QString fitted = stem;
        while (!fitted.isEmpty() && QFile::encodeName(fitted + suffix).size() > NAME_MAX) {
            fitted.chop(fitted.size() >= 2 && fitted.back().isLowSurrogate() ? 2 : 1);
        }
        const QString path = folder + QLatin1Char('/') + fitted + suffix;
        if (notesNameTaken(path) || isRecorded(recorded, path)) {
            continue;
        }
        const QByteArray name = QFile::encodeName(path);
        // A new file only: a name that is there, a link included, is someone's.
        const int fd =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
        qsizetype done = 0;
        int error = 0;
        while (done < bytes.size()) {
            const ssize_t k = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (k < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = errno;
                break;
            }
            done += k;
        }
        if (error == 0 && ::fsync(fd) != 0) {
            error = errno;
        }
        if (::close(fd) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            // Only the file just made, which holds part of the text at most.
            RecordOwnFile(path);
            RemoveOwnFile(OwnRoad::KeptWork, path);
            why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
            return {};
        }
        return path;
    }
    why = folder + QStringLiteral(": no free name");
    return {};
}

QString WriteKeptText(const QString& ownFolder, const QString& stem, const QString& ext,
                      bool numberAlways, const QByteArray& bytes, QString& why) {
    QStringList folders{KeptWorkFolder()};
    if (!ownFolder.isEmpty()) {
        folders << ownFolder;
    }
    if (const QString data = StripTrailingBackslash(startValues().folders.appData);
        !data.isEmpty()) {
        folders << data;
    }
    const QString runtime = runtimeFolder();
    folders << (runtime.isEmpty() ? QDir::tempPath() : runtime);
    // No log and no output folder yet: no folder, not the root's.
    folders.removeAll(QString());
    folders.removeDuplicates();
    QStringList failures;
    for (const QString& folder : folders) {
        QString failure;
        if (const QString path = WriteKeptFile(folder, stem, ext, numberAlways, bytes, failure);
            !path.isEmpty()) {
            return path;
        }
        failures << failure;
    }
    why = failures.join(QStringLiteral("; "));
    return {};
}

QString DeckNotesKeptStem(const QString& deck) {
    return QStringLiteral("UnsavedText_") + QFileInfo(deck).fileName();
}

QString DeckNotesKeptWhat(const QString& deck, const QString& why) {
    return QStringLiteral("the antenna notes of ") + deck +
           QStringLiteral(", not written into the deck") +
           (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
}

QString RecordKeptWork(const QString& kind, const QString& path, const QString& what) {
    return record(kind, path, what, identityOf(path));
}

QString RecordKeptWorkOfEndedSession(const QString& kind, const QString& path,
                                     const QString& what) {
    // No process has id 0: the record counts as an ended session's from the start.
    return record(kind, path, what, identityOf(path), nullptr, ProcessStamp{});
}

QString RecordLostWork(const QString& what, const QString& leftIn) {
    g_lost = true;
    // A lost record has no file of its own to identify: the field names where it was left.
    const QString id = record(keptkind::Lost, sessionLog().path, what, leftIn);
    g_lostIds.insert(id);
    return id;
}

void TakeBackLostWork(const QString& id) {
    if (!g_lostIds.remove(id)) {
        return;
    }
    ForgetKeptWork({id});
    g_lost = !g_lostIds.isEmpty();
}

QString BoxesNews(const QStringList& prompts) {
    QStringList news;
    for (const QString& prompt : prompts) {
        news << QString(prompt)
                    .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return news.join(QLatin1Char(' '));
}

QString RecordNoteForUser(const QString& what, const QString& log, bool* saved) {
    return record(keptkind::Note, log, what, identityOf(log), saved);
}

bool SessionLostWork() {
    return g_lost;
}

void ForgetKeptWork(const QStringList& ids) {
    QStringList keys;
    for (const QString& id : ids) {
        keys << id << id + kDigestKey << id + kLogoutKey;
    }
    DeleteSettingKeys(kSection, keys);
    for (const QString& id : ids) {
        if (g_pending.removeIf([&id](const auto& record) { return record.first == id; }) > 0) {
            LogLine(kSeenLine + id);
        }
        g_pendingDigests.remove(id);
    }
}

void LogRecordedAgain(const QStringList& ids) {
    for (const QString& id : ids) {
        LogLine(kRecordedAgainLine + id);
    }
}

bool TakeUnrecordedKeptWork(const QString& earlierLog, QStringList& recordedAgain) {
    recordedAgain.clear();
    // The log's own file only, as the start that begins it anew takes it.
    if (!ReplaceRefusalFor(OwnRoad::SessionLog, earlierLog, false).isEmpty()) {
        return true;
    }
    QByteArray bytes;
    if (!ReadUserFile(earlierLog, UserFileKind::Text, bytes).ok() ||
        !bytes.contains(kUnrecordedLine.toLatin1())) {
        return true;
    }
    QList<QStringList> found;
    QSet<QString> again;
    // Only a line of its own in the program's form: a name the log quotes elsewhere in a line
    // (a file opened) is no record.
    static const QRegularExpression id(QStringLiteral("^k[0-9]+_[0-9]+_[0-9]+_[0-9]+$"));
    for (const QByteArray& raw : bytes.split('\n')) {
        // Blanks are the record's own: an empty field is one between two of them, or after the
        // last.
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.startsWith(kRecordedAgainLine) || line.startsWith(kSeenLine)) {
            again.insert(line.mid(line.indexOf(QLatin1String(": ")) + 2).trimmed());
        } else if (line.startsWith(kUnrecordedLine)) {
            const QStringList parts = line.mid(kUnrecordedLine.size()).split(QLatin1Char(' '));
            if ((parts.size() == 5 || parts.size() == 6) && id.match(parts[0]).hasMatch()) {
                found << parts;
            }
        }
    }
    bool allStored = true;
    for (const QStringList& parts : found) {
        const QString& id = parts[0];
        bool there = false;
        ReadSettingText(kSection, id, QString(), &there);
        if (again.contains(id) || there ||
            std::any_of(g_pending.cbegin(), g_pending.cend(),
                        [&id](const auto& record) { return record.first == id; })) {
            continue;
        }
        const QString value = parts.mid(1, 4).join(QLatin1Char(' '));
        SaveSettingText(kSection, id, value);
        const QString digest = parts.size() == 6 ? unfield(parts[5]) : QString();
        if (!digest.isEmpty()) {
            SaveSettingText(kSection, id + kDigestKey, digest);
        }
        ReadSettingText(kSection, id, QString(), &there);
        if (there) {
            recordedAgain << id;
            continue;
        }
        allStored = false;
        g_pending.append({id, value});
        if (!digest.isEmpty()) {
            g_pendingDigests.insert(id, digest);
        }
    }
    return allStored;
}

namespace {

enum class Writer { ThisSession, AnotherRunning, Ended };

// Records of older versions name no start time: their sessions count as ended.
Writer writerOf(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('_'));
    bool pidOk = false;
    bool startOk = false;
    const ProcessStamp writer{parts.value(1).toLongLong(&pidOk),
                              parts.value(3).toLongLong(&startOk)};
    if (parts.size() != 4 || !pidOk || !startOk) {
        return Writer::Ended;
    }
    const ProcessStamp self = ThisProcessStamp();
    if (writer.pid == self.pid && writer.start == self.start) {
        return Writer::ThisSession;
    }
    return ProcessStillRuns(writer) ? Writer::AnotherRunning : Writer::Ended;
}

}  // namespace

QList<KeptWork> UntoldKeptWork(KeptOf of) {
    QList<KeptWork> untold;
    QStringList gone;
    QStringList goneFiles;
    auto records = ReadSectionValues(kSection);
    for (const auto& record : g_pending) {
        records.append(record);
    }
    QHash<QString, QString> digests = g_pendingDigests;
    QSet<QString> keptForLogout;
    QSet<QString> ids;
    for (const auto& [key, value] : records) {
        if (key.endsWith(kDigestKey)) {
            digests.insert(key.chopped(kDigestKey.size()), value);
        } else if (key.endsWith(kLogoutKey)) {
            keptForLogout.insert(key.chopped(kLogoutKey.size()));
        } else {
            ids.insert(key);
        }
    }
    // A digest or a mark whose record is gone goes too.
    QStringList orphans;
    for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
        if (!ids.contains(it.key())) {
            orphans << it.key() + kDigestKey;
        }
    }
    for (const QString& id : keptForLogout) {
        if (!ids.contains(id)) {
            orphans << id + kLogoutKey;
        }
    }
    DeleteSettingKeys(kSection, orphans);
    for (const auto& [id, value] : records) {
        if (id.endsWith(kDigestKey) || id.endsWith(kLogoutKey)) {
            continue;
        }
        // Another instance that runs tells its own records, and forgets them when its user saw
        // them; what the user has not seen there yet is not ours to tell or forget.
        if (const Writer writer = writerOf(id);
            writer == Writer::AnotherRunning ||
            (writer == Writer::ThisSession && of == KeptOf::EndedSessions)) {
            continue;
        }
        // A digest as a fifth field: the form a build before this one wrote.
        const QStringList f = value.split(QLatin1Char(' '));
        if (f.size() != 4 && f.size() != 5) {
            gone << id;
            continue;
        }
        KeptWork w{id, unfield(f[0]), unfield(f[1]), unfield(f[2])};
        w.stands = !w.path.isEmpty() && identityOf(w.path) == unfield(f[3]);
        // Where what it holds is known, that decides: a folder the system made anew (a tmpfs at
        // each login) gives a new file the device and number the kept one had.
        if (const QString digest = f.size() == 5 ? unfield(f[4]) : digests.value(id);
            !digest.isEmpty()) {
            w.stands = digestOf(w.path) == digest;
        }
        if (w.kind == keptkind::Lost) {
            w.leftIn = unfield(f[3]);
        }
        w.emptiedAtLogout = keptForLogout.contains(id) || InFolderEmptiedAtLogout(w.path);
        if (w.kind != keptkind::Lost && w.kind != keptkind::Note && !w.stands &&
            w.emptiedAtLogout) {
            // Kept where nothing else took it, and emptied since by the system: the work is
            // lost, which the user hears of as he would of work nothing could keep. Another
            // file by its name there since is no sign the user took it.
            w.vanished = true;
            w.nameTakenSince = nameTaken(w.path);
            untold << w;
            continue;
        }
        if (w.kind != keptkind::Lost && w.kind != keptkind::Note && !w.stands) {
            // Said once: the file was removed, or is no longer the one the program wrote.
            goneFiles << w.path;
            gone << id;
            continue;
        }
        untold << w;
    }
    // In one line: a log line is written through to the disk, and a store of many such records
    // held the start for a line each.
    if (!goneFiles.isEmpty()) {
        LogLine(QStringLiteral("Kept work no longer told: ") +
                goneFiles.join(QStringLiteral(", ")) +
                (goneFiles.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
                QStringLiteral(" gone or hold") +
                (goneFiles.size() == 1 ? QStringLiteral("s") : QString()) +
                QStringLiteral(" something else now"));
    }
    ForgetKeptWork(gone);
    return untold;
}

void ForgetLostWorkLeftIn(const QString& leftIn) {
    const auto same = [](const QString& path) {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    QStringList ids;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessions)) {
        if (w.kind == keptkind::Lost && !leftIn.isEmpty() && !w.leftIn.isEmpty() &&
            same(w.leftIn) == same(leftIn)) {
            ids << w.id;
        }
    }
    ForgetKeptWork(ids);
}

bool UntoldWorkNamesLog(const QString& path) {
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessions)) {
        if (w.path == path &&
            (w.kind == keptkind::Lost || (w.kind == keptkind::Note && w.stands))) {
            return true;
        }
    }
    return false;
}

namespace {
bool g_earlierLogKept = false;
}  // namespace

void NoteEarlierLogKept(bool kept) {
    g_earlierLogKept = kept;
}

bool EarlierLogKept() {
    return g_earlierLogKept;
}

namespace {

struct LastSeen {
    bool noted = false;
    QString path;
    QByteArray hash;  // empty: no file
    QByteArray bytes;
    QByteArray notes;
    // Where the time of writing lies in bytes; -1 when not known.
    qsizetype stampAt = -1;
    // Another's LAST.QX this session has kept aside already.
    QByteArray keptHash;
    // LAST.txt as this session left it beside LAST.QX (empty: none, or unread).
    QByteArray beside;
    // The start could not read it as a description: what stands there is no description of this
    // session's.
    bool unread = false;
    // A restoring start could not tell what the ended session noted of it.
    bool unknown = false;
};
LastSeen g_lastSeen;
// The file the start could not read as a description, by its path and the bytes it held.
struct UnreadLast {
    QString path;
    QByteArray hash;
};
UnreadLast g_unreadLast;

// Whether writing the notes at ours over those at theirs loses no word of theirs.
bool notesGoAlong(const QString& theirs, const QString& ours) {
    bool theirsOk = false;
    const QByteArray theirText = readAll(theirs, theirsOk);
    if (!theirsOk || theirText.trimmed().isEmpty() || QFileInfo(theirs) == QFileInfo(ours)) {
        return true;
    }
    bool oursOk = false;
    const QByteArray ourText = readAll(ours, oursOk);
    return oursOk && ourText == theirText;
}

QByteArray hashOf(const QByteArray& bytes, bool exists) {
    return exists ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) : QByteArray();
}

}  // namespace

namespace {

// How long another program may hold LAST.QX's folder before this one writes without it: an exit
// holds it for the moment of its write.
constexpr int kLastDescLockWaitMs = 10000;

struct HeldLastDescLock {
    int depth = 0;
    int fd = -1;
    // A box let it go while the holder still needed it.
    bool letGo = false;
};
HeldLastDescLock& heldLastDescLock() {
    static HeldLastDescLock held;
    return held;
}

// A box shown while the lock is held (one of the notes carried beside LAST.QX) lets it go: the
// rest of the save goes on without it rather than hold every other exit for the user's answer.
void letGoOfLastDescFolder() {
    HeldLastDescLock& held = heldLastDescLock();
    setBeforeBoxHook(nullptr);
    if (held.fd >= 0) {
        ::close(held.fd);
        held.fd = -1;
        held.letGo = held.depth > 0;
    }
}

// Takes the lock on LAST.QX's folder, waiting a while for another holder; false where another
// program held it for long and this one goes on without it.
bool takeLastDescFolder(const QString& lastPath) {
    HeldLastDescLock& held = heldLastDescLock();
    held.fd = ::open(QFile::encodeName(QFileInfo(lastPath).path()).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held.fd < 0) {
        return true;
    }
    setBeforeBoxHook(letGoOfLastDescFolder);
    const QDeadlineTimer deadline(kLastDescLockWaitMs);
    while (::flock(held.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (const int error = errno; error != EWOULDBLOCK || deadline.hasExpired()) {
            LogLine(QStringLiteral("** The lock on ") + QFileInfo(lastPath).path() +
                    QStringLiteral(" is held by another program for long: LAST.QX is written "
                                   "without it"));
            return error != EWOULDBLOCK;
        }
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

LastDescLock::LastDescLock(const QString& lastPath) : m_held(true), m_path(lastPath) {
    HeldLastDescLock& held = heldLastDescLock();
    if (held.depth++ > 0) {
        return;
    }
    held.letGo = false;
    m_without = !takeLastDescFolder(lastPath);
}

LastDescLock::~LastDescLock() {
    release();
}

void LastDescLock::release() {
    if (!m_held) {
        return;
    }
    m_held = false;
    if (--heldLastDescLock().depth == 0) {
        letGoOfLastDescFolder();
        heldLastDescLock().letGo = false;
    }
}

bool LastDescLock::takeAgainIfLetGo() {
    HeldLastDescLock& held = heldLastDescLock();
    if (!m_held || !held.letGo) {
        return false;
    }
    held.letGo = false;
    if (!takeLastDescFolder(m_path)) {
        m_without = true;
    }
    return true;
}

namespace {

// What this session noted of LAST.QX, kept in its undo folder: a start that restores the session
// after an abnormal end knows LAST.QX as that session left it, not as it finds it (another
// instance may have written its only copy there since).
const QByteArray kLastSeenHead = "Tarvo LAST.QX as noted\n";

QString lastSeenNote() {
    const QString folder = workFileNames().undoFolder;
    return folder.isEmpty() ? QString() : AddTrailingBackslash(folder) + LastDescSeenNote();
}

// Whether this session has noted LAST.QX yet: only its first look may be the restored session's.
bool g_lastNotedOnce = false;

// What a restoring start knows of LAST.QX as the ended session noted it.
struct RestoredLast {
    enum { NotRestored, Noted, Unknown } state = NotRestored;
    QByteArray bytes;
    bool existed = false;
    bool unread = false;
    bool written = false;
};

// A note of LAST.QX as a session wrote it: the LAST.QX it was about, and how it stood.
struct LastSeenNote {
    bool ok = false;
    QString lastPath;
    // '0': no file; '1': the file noted; 'u': a file the start could not read as a description;
    // 'w': the file as the session itself wrote it (the description at hand then).
    char how = '0';
    QByteArray bytes;
};

// The note at path, where it is the program's and whole.
LastSeenNote readLastSeenNote(const QString& note) {
    LastSeenNote found;
    if (note.isEmpty() || !IsOwnFile(note)) {
        return found;
    }
    bool ok = false;
    const QByteArray held = readAll(note, ok);
    if (!ok || !held.startsWith(kLastSeenHead)) {
        return found;
    }
    const qsizetype pathEnd = held.indexOf('\n', kLastSeenHead.size());
    if (pathEnd < 0 || held.size() < pathEnd + 3 || held[pathEnd + 2] != '\n') {
        return found;
    }
    const char how = held[pathEnd + 1];
    if (how != '0' && how != '1' && how != 'u' && how != 'w') {
        return found;
    }
    found.ok = true;
    found.lastPath =
        QString::fromUtf8(held.sliced(kLastSeenHead.size(), pathEnd - kLastSeenHead.size()));
    found.how = how;
    found.bytes = held.sliced(pathEnd + 3);
    return found;
}

// The restored session's LAST.QX at lastPath as it noted it. Unknown where its note is gone or
// damaged (a power cut): what stands at LAST.QX cannot be vouched for as that session's.
RestoredLast restoredLastSeen(const QString& lastPath) {
    const QString note = lastSeenNote();
    const bool first = !std::exchange(g_lastNotedOnce, true);
    if (!first || !workFileNames().descRestored) {
        return {};
    }
    RestoredLast found;
    found.state = RestoredLast::Unknown;
    const LastSeenNote noted = readLastSeenNote(note);
    if (!noted.ok || noted.lastPath != lastPath) {
        return found;
    }
    found.state = RestoredLast::Noted;
    found.existed = noted.how != '0';
    found.unread = noted.how == 'u';
    found.written = noted.how == 'w';
    found.bytes = noted.bytes;
    return found;
}

void keepLastSeenNote(const QString& lastPath, const QByteArray& bytes, bool exists, bool unread,
                      bool written) {
    const QString note = lastSeenNote();
    if (note.isEmpty() || !QFileInfo(QFileInfo(note).path()).isDir()) {
        return;
    }
    if (!OwnReplaceRefusal(OwnRoad::UndoFiles, note).isEmpty()) {
        return;
    }
    // Written whole and renamed into place (a power cut leaves the note before or after), then
    // recorded as that very file: a file the user puts by its name later is none of the notes.
    QString why;
    if (!SaveWholeFile(note,
                       kLastSeenHead + lastPath.toUtf8() + '\n' +
                           (!exists   ? "0\n"
                            : unread  ? "u\n"
                            : written ? "w\n"
                                      : "1\n") +
                           bytes,
                       &why)) {
        LogLine(QStringLiteral("** ") + note + QStringLiteral(" not written: ") + why);
        return;
    }
    RecordOwnFile(note);
}

}  // namespace

void NoteLastDescFile(const QString& lastPath, bool written) {
    bool ok = false;
    QByteArray bytes = readAll(lastPath, ok);
    bool unread = ok && !g_unreadLast.path.isEmpty() && g_unreadLast.path == lastPath &&
                  g_unreadLast.hash == hashOf(bytes, ok);
    g_unreadLast = {};
    bool unknown = false;
    if (const RestoredLast restored = restoredLastSeen(lastPath);
        restored.state == RestoredLast::Noted) {
        if (restored.bytes != bytes || restored.existed != ok) {
            LogLine(
                QStringLiteral("LAST.QX is noted as the restored session left it: it has "
                               "been written since"));
        }
        bytes = restored.bytes;
        ok = restored.existed;
        unread = restored.unread;
        written = restored.written;
    } else if (restored.state == RestoredLast::Unknown && ok) {
        LogLine(
            QStringLiteral("LAST.QX as the restored session left it is not known (its note "
                           "is gone or damaged): the exit keeps it aside before writing"));
        unknown = true;
    }
    keepLastSeenNote(lastPath, bytes, ok, unread || unknown, written);
    // Noted as it was just written or read, LAST.QX holds the description at hand.
    g_lastSeen = {true,         lastPath,     hashOf(bytes, ok),
                  bytes,        QByteArray(), ok ? DescriptionStampAt(bytes) : -1,
                  QByteArray(), QByteArray()};
    g_lastSeen.unread = unread;
    g_lastSeen.unknown = unknown;
    // At the start the description at hand is LAST.QX's, with LAST.txt as its notes.
    NoteLastDescNotes(QFileInfo(lastPath).path() + QLatin1Char('/') +
                      QFileInfo(lastPath).completeBaseName() + QStringLiteral(".txt"));
    NoteLastDescNotesBeside(lastPath);
}

void KeepNotedLastDescOf(const QString& undoFolder) {
    const LastSeenNote noted =
        readLastSeenNote(AddTrailingBackslash(undoFolder) + LastDescSeenNote());
    // Only what that session wrote there itself: a LAST.QX it merely began on is the one every
    // other session began on too, and replacing it is what their exits are for.
    if (!noted.ok || noted.how != 'w' || noted.bytes.isEmpty() || noted.lastPath.isEmpty()) {
        return;
    }
    bool ok = false;
    const QByteArray now = readAll(noted.lastPath, ok);
    if (ok && (now == noted.bytes ||
               SameButTheStamp(now, noted.bytes, DescriptionStampAt(noted.bytes)))) {
        return;
    }
    QString id;
    if (const QString already = KeptDescriptionHolding(noted.bytes, id); !already.isEmpty()) {
        LogLine(QStringLiteral("LAST.QX as an ended session noted it is kept already in ") +
                already);
        return;
    }
    QString why;
    const QString kept = WriteKeptText(QString(), QStringLiteral("UnsavedDescription_"),
                                       QStringLiteral(".QX"), true, noted.bytes, why);
    if (kept.isEmpty()) {
        LogLine(QStringLiteral("** LAST.QX as a session that ended abruptly noted it (") +
                noted.lastPath + QStringLiteral(" holds another since) could not be kept: ") + why +
                QStringLiteral("; its note stays in ") + undoFolder);
        return;
    }
    LogLine(QStringLiteral("LAST.QX as a session that ended abruptly noted it is kept in ") + kept +
            QStringLiteral(" (") + noted.lastPath + QStringLiteral(" holds another since)"));
    RecordKeptWorkOfEndedSession(
        keptkind::Description, kept,
        QStringLiteral("the description a session that ended abruptly wrote to LAST.QX (in Trace "
                       "View, the description you had before it); LAST.QX holds another since"));
}

void NoteLastDescUnread(const QString& lastPath) {
    bool ok = false;
    const QByteArray bytes = lastPath.isEmpty() ? QByteArray() : readAll(lastPath, ok);
    g_unreadLast = ok ? UnreadLast{lastPath, hashOf(bytes, ok)} : UnreadLast{};
}

void NoteLastDescNotesBeside(const QString& lastPath) {
    bool ok = false;
    const QByteArray notes =
        readAll(QFileInfo(lastPath).path() + QLatin1Char('/') +
                    QFileInfo(lastPath).completeBaseName() + QStringLiteral(".txt"),
                ok);
    g_lastSeen.beside = ok ? notes : QByteArray();
}

void NoteLastDescNotes(const QString& notesPath) {
    bool ok = false;
    const QByteArray notes = notesPath.isEmpty() ? QByteArray() : readAll(notesPath, ok);
    g_lastSeen.notes = ok ? notes : QByteArray();
}

QString LastDescNotedPath() {
    return g_lastSeen.noted ? g_lastSeen.path : QString();
}

QByteArray LastDescNotesNoted() {
    return g_lastSeen.notes;
}

namespace {

// Whether LAST.QX holds what this session noted: written since with the same description (an
// instance that began on it and ended unchanged) it differs only in the time of writing.
// A LAST.QX in a description folder named since (Options > Folders and Save As Default, here or
// in another instance) was never noted: what stands there is another's, or an earlier session's.
bool stillAsNoted(const QString& lastPath, const QByteArray& bytes, bool exists) {
    if (g_lastSeen.noted &&
        (g_lastSeen.path != lastPath || g_lastSeen.unread || g_lastSeen.unknown)) {
        return !exists;
    }
    return !g_lastSeen.noted || hashOf(bytes, exists) == g_lastSeen.hash ||
           (exists && SameButTheStamp(bytes, g_lastSeen.bytes, g_lastSeen.stampAt));
}

}  // namespace

QByteArray LastDescNotedIfReplaced(const QString& lastPath) {
    // The mode began on a file that was no description of this session's.
    if (g_lastSeen.unread || g_lastSeen.unknown) {
        return {};
    }
    bool ok = false;
    const QByteArray bytes = readAll(lastPath, ok);
    if (stillAsNoted(lastPath, bytes, ok)) {
        // Written again with the same description, by an exit that carried notes of its own
        // beside it: the noted notes go with a copy of their own.
        bool notesOk = false;
        const QByteArray notes =
            readAll(QFileInfo(lastPath).path() + QLatin1Char('/') +
                        QFileInfo(lastPath).completeBaseName() + QStringLiteral(".txt"),
                    notesOk);
        const bool rewritten = ok && hashOf(bytes, ok) != g_lastSeen.hash;
        if (!rewritten || (notesOk ? notes : QByteArray()) == g_lastSeen.beside) {
            return {};
        }
    }
    return g_lastSeen.bytes;
}

bool KeepLastDescOfOthers(const QString& lastPath, QString& why) {
    bool ok = false;
    const QByteArray bytes = readAll(lastPath, ok);
    if (!ok || stillAsNoted(lastPath, bytes, ok) || hashOf(bytes, ok) == g_lastSeen.keptHash) {
        return true;
    }
    // An emptied LAST.QX holds no description to keep.
    if (bytes.isEmpty()) {
        LogLine(
            QStringLiteral("LAST.QX was emptied during this session: there is nothing to keep"));
        return true;
    }
    // Another instance that ended with the very description this one ends with (both started on
    // the same, neither changed it) leaves nothing that this one's LAST.QX would not hold.
    const QString lastNotes = QFileInfo(lastPath).path() + QStringLiteral("/") +
                              QFileInfo(lastPath).completeBaseName() + QStringLiteral(".txt");
    if (FileHoldsDescriptionAtHand(bytes) && notesGoAlong(lastNotes, NotesOfDescriptionAtHand())) {
        LogLine(
            QStringLiteral("LAST.QX was written during this session with the description at "
                           "hand: there is nothing to keep"));
        return true;
    }
    // Where kept texts go: beside the log, else the data folder, else the runtime folder.
    const QString kept = WriteKeptText(QString(), QStringLiteral("UnsavedDescription_"),
                                       QStringLiteral(".QX"), true, bytes, why);
    if (kept.isEmpty()) {
        LogLine(QStringLiteral("** LAST.QX was written over during this session and could not "
                               "be kept aside: ") +
                why);
        return false;
    }
    LogLine(QStringLiteral("LAST.QX was written over during this session: it is kept in ") + kept);
    g_lastSeen.keptHash = hashOf(bytes, ok);
    // What wrote it is not known: another Tarvo, or a save under its name.
    RecordKeptWork(
        keptkind::Description, kept,
        g_lastSeen.unread && g_lastSeen.path == lastPath && hashOf(bytes, ok) == g_lastSeen.hash
            ? QStringLiteral("the file at LAST.QX that the start could not read as a "
                             "description, before this session's LAST.QX took its "
                             "place")
        : g_lastSeen.unknown && g_lastSeen.path == lastPath && hashOf(bytes, ok) == g_lastSeen.hash
            ? QStringLiteral("the LAST.QX found when a session that ended abruptly "
                             "was restored, whose note of it was gone or damaged, "
                             "before this session's LAST.QX took its place")
        : g_lastSeen.path == lastPath
            ? QStringLiteral("the LAST.QX written during this session by another "
                             "Tarvo or a save under its name, before this session's "
                             "took its place")
            : QStringLiteral("the LAST.QX found in the description folder named since "
                             "this session began, before this session's took its "
                             "place"));
    // Its notes go with it (the notes of LAST.QX are replaced by this session's): only those
    // the program carried there, not a LAST.txt of the user's.
    // Notes typed into LAST.txt may be this session's own, for the description it began with:
    // they are kept, and told, by the carry that follows, never paired with another's by guess.
    if (IsOwnFileOf(lastNotes, OwnFileKind::Unnamed)) {
        KeepNotesBeside(kept, lastNotes);
    } else if (IsOwnFileOf(lastNotes, OwnFileKind::TypedLastNotes)) {
        LogLine(lastNotes + QStringLiteral(" is not kept as its notes: typed in a text window, "
                                           "and maybe for another description"));
    } else if (QFileInfo(lastNotes).exists() || QFileInfo(lastNotes).isSymLink()) {
        LogLine(lastNotes + QStringLiteral(" is not kept as its notes: not a file the program "
                                           "wrote"));
    }
    return true;
}

namespace {

QString keptHolding(const QString& kind, const QByteArray& bytes, QString& id) {
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        bool ok = false;
        if (w.kind == kind && w.stands && readAll(w.path, ok) == bytes && ok) {
            id = w.id;
            return w.path;
        }
    }
    return {};
}

}  // namespace

QString KeptDescriptionHolding(const QByteArray& bytes, QString& id) {
    return keptHolding(keptkind::Description, bytes, id);
}

QString KeptTextHolding(const QByteArray& bytes) {
    QString id;
    return keptHolding(keptkind::Text, bytes, id);
}

bool KeptFileHolds(const QString& path, const QByteArray& bytes) {
    bool ok = false;
    return readAll(path, ok) == bytes && ok;
}

QString WriteDescriptionAside(QString& why) {
    const QString path = FreeKeptName(KeptWorkFolder(), QStringLiteral("UnsavedDescription_"),
                                      QStringLiteral(".QX"));
    // The caller's message tells the cause, in place of a second box about the same file.
    QString err;
    if (!WriteDescriptionFileQuietly(path, err)) {
        why = path + QStringLiteral(" (") + err + QLatin1Char(')');
        return QString();
    }
    return path;
}

namespace {

const QString kStandIn = QStringLiteral("Kept Last");

// What holds LAST.QX's name now: its kind and file number, and for a link where it leads.
QString lastDescHolder(const QString& lastPath) {
    const QByteArray name = QFile::encodeName(lastPath);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        return {};
    }
    QString id = QStringLiteral("%1:%2:%3").arg(st.st_mode & S_IFMT).arg(st.st_dev).arg(st.st_ino);
    if (S_ISLNK(st.st_mode)) {
        std::array<char, 4096> target{};
        const ssize_t n = ::readlink(name.constData(), target.data(), target.size());
        id += QLatin1Char(':') +
              QFile::decodeName(QByteArray(target.data(), std::max<ssize_t>(n, 0)));
    }
    return id;
}

}  // namespace

QString StandingKeptDescription(const QString& lastPath) {
    const QStringList f = ReadSettingText(kStandIn, QStringLiteral("Description"))
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() != 2 || unfield(f[1]) != lastDescHolder(lastPath)) {
        return {};
    }
    const QString kept = unfield(f[0]);
    if (!IsOwnFile(kept)) {
        return {};
    }
    // Only a file that holds this very description is written over: one that holds another (an
    // earlier session's, another instance's) would be lost, since the start reads LAST.QX's
    // holder, not the kept file.
    bool ok = false;
    const QByteArray bytes = readAll(kept, ok);
    const QByteArray atHand = DescriptionFileContent();
    return ok && !atHand.isEmpty() && bytes.startsWith(atHand) ? kept : QString();
}

void NoteStandingKeptDescription(const QString& lastPath, const QString& kept) {
    RecordOwnFile(kept);
    SaveSettingText(kStandIn, QStringLiteral("Description"),
                    field(kept) + QLatin1Char(' ') + field(lastDescHolder(lastPath)));
}

QStringList UntoldRecordsOf(const QString& path) {
    QStringList ids;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        if (w.path == path) {
            ids << w.id;
        }
    }
    return ids;
}

void ReplaceNotesBeside(const QString& kept, const QString& notes) {
    const QFileInfo k(kept);
    const QString beside =
        k.path() + QLatin1Char('/') + k.completeBaseName() + QStringLiteral(".txt");
    if (!OwnReplaceRefusal(OwnRoad::KeptWork, beside).isEmpty()) {
        KeepNotesBeside(kept, notes);
        return;
    }
    bool ok = false;
    const QByteArray bytes = readAll(notes, ok);
    if (!ok || bytes.trimmed().isEmpty() || QFileInfo(notes).isSymLink()) {
        // The earlier session's notes do not belong to this description.
        RemoveOwnFile(OwnRoad::KeptWork, beside);
        return;
    }
    if (QString why; SaveWholeFile(beside, bytes, &why)) {
        RecordOwnFile(beside);
        LogLine(QStringLiteral("Its notes are kept in ") + beside);
    } else {
        LogLine(QStringLiteral("** Its notes could not be kept in ") + beside +
                QStringLiteral(": ") + why);
    }
}

QString NotesOfDescriptionAtHand() {
    QString notes;
    QString notesName;
    GetNotesFileName(workFileNames().descFilePath, workFileNames().tempFilePath, notes, notesName);
    // A deck's working notes file is its notes only while the program wrote it for that deck.
    if (notesName.isEmpty() &&
        (!IsOwnFile(notes) || !DeckNotesAreFor(notes, workFileNames().descFilePath))) {
        return QString();
    }
    return notes;
}

bool KeepNotesBeside(const QString& kept, const QString& notes) {
    // Notes without a word in them are none to keep; a link is the user's.
    bool ok = false;
    const QByteArray bytes = readAll(notes, ok);
    if (!ok || bytes.trimmed().isEmpty() || QFileInfo(notes).isSymLink()) {
        return true;
    }
    QString why;
    const QString keptNotes =
        WriteKeptFile(QFileInfo(kept).path(), QFileInfo(kept).completeBaseName(),
                      QStringLiteral(".txt"), false, bytes, why);
    if (keptNotes.isEmpty()) {
        LogLine(QStringLiteral("** Its notes could not be kept: ") + why);
        return false;
    }
    // A later session with LAST.QX left alike writes its notes over them.
    RecordOwnFile(keptNotes);
    LogLine(QStringLiteral("Its notes are kept in ") + keptNotes);
    return true;
}

bool KeepTypedLastNotes(const QString& lastNotes, const QByteArray& going, const QString& descPath,
                        QString& why) {
    if (!IsOwnFileOf(lastNotes, OwnFileKind::TypedLastNotes)) {
        return true;
    }
    bool ok = false;
    const QByteArray bytes = readAll(lastNotes, ok);
    if (!ok || bytes.trimmed().isEmpty() || bytes == going) {
        return true;
    }
    const QString what = QStringLiteral("the antenna notes typed into ") + lastNotes +
                         QStringLiteral(" in a text window; a session's end then put ") + descPath +
                         QStringLiteral(" into LAST.QX") +
                         (going.trimmed().isEmpty() ? QStringLiteral(", which has no notes")
                                                    : QStringLiteral(" with its own notes"));
    const QString kept = WriteKeptText(
        QString(), QStringLiteral("UnsavedText_") + QFileInfo(LastDescFilePath()).fileName(),
        QStringLiteral(".txt"), false, bytes, why);
    if (kept.isEmpty()) {
        LogLine(QStringLiteral("** The antenna notes typed into ") + lastNotes +
                QStringLiteral(" could not be kept: ") + why + QStringLiteral("; they stay there"));
        // Where they are is told at the next start all the same.
        RecordKeptWork(keptkind::Text, lastNotes,
                       what + QStringLiteral(". No folder took a copy (") + why +
                           QStringLiteral("), so they were left where they are"));
        return false;
    }
    LogLine(QStringLiteral("The antenna notes typed into ") + lastNotes +
            QStringLiteral(" are kept in ") + kept);
    RecordKeptWork(keptkind::Text, kept, what);
    return true;
}

void resetKeptWorkState() {
    g_lost = false;
    g_lostIds.clear();
    g_lastNotedOnce = false;
    g_unreadLast = {};
    g_pending.clear();
    g_pendingDigests.clear();
    g_earlierLogKept = false;
    g_lastSeen = {};
}
