#include "common/ownfiles.h"

#include "common/dialogport.h"
#include "common/sessionlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString cleanAbsolute(const QString& path) {
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // ".." after a link to a folder leads up from where the link leads, as the file system goes,
    // not back past the link as a cleaned name would: what leads up to the last ".." is looked up.
    qsizetype up = absolute.lastIndexOf(QLatin1String("/.."));
    while (up > 0 && up + 3 < absolute.size() && absolute[up + 3] != QLatin1Char('/')) {
        up = absolute.lastIndexOf(QLatin1String("/.."), up - 1);
    }
    if (up >= 0 && (up + 3 == absolute.size() || absolute[up + 3] == QLatin1Char('/'))) {
        const QString real = QFileInfo(absolute.left(up + 3)).canonicalFilePath();
        if (!real.isEmpty()) {
            return QDir::cleanPath(real + absolute.mid(up + 3));
        }
    }
    return QDir::cleanPath(absolute);
}

// A folder as the file system names it, whichever link leads there; as given when it is not
// there.
QString canonicalFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? cleanAbsolute(folder) : canonical;
}

// The name path goes on the record under: its folder as the file system names it, so that a
// file reached through a link to its folder is the same entry, and its own name as it is. The
// name itself is never followed: a link the user put there is his, not what it leads to. Of a
// folder not there yet, the nearest one that is stands for it. folders, when given, keeps what
// each folder was found to be, for a look at the record's many entries.
QString recordKey(const QString& path, QHash<QString, QString>* folders = nullptr) {
    // The record's own names are clean already.
    const QString p = folders ? path : cleanAbsolute(path);
    const QString named = p.left(p.lastIndexOf(QLatin1Char('/')));
    if (folders) {
        if (const auto it = folders->constFind(named); it != folders->cend()) {
            return it.value() + p.mid(named.size());
        }
    }
    QString folder = named;
    QString below;
    QString key;
    while (!folder.isEmpty()) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty()) {
            key = (canonical == QLatin1String("/") ? QString() : canonical) + below;
            break;
        }
        const qsizetype up = folder.lastIndexOf(QLatin1Char('/'));
        below = folder.mid(up) + below;
        folder = folder.left(up);
    }
    if (folder.isEmpty()) {
        key = named;
    }
    if (folders) {
        folders->insert(named, key);
    }
    return key + p.mid(named.size());
}

// ---- Roads ----

std::array<std::atomic<int32_t>, static_cast<size_t>(OwnRoad::Count)> g_asks{};

void asked(OwnRoad road) {
    ++g_asks[static_cast<size_t>(road)];
}

// ---- The record ----

// A regular file's stamp, of the entry itself (no link followed) or of the open fd when path is
// empty; invalid for anything else.
FileStamp stampAt(int fd, const QByteArray& path) {
    struct statx sx {};
    if (::statx(fd, path.isEmpty() ? "" : path.constData(),
                AT_SYMLINK_NOFOLLOW | (path.isEmpty() ? AT_EMPTY_PATH : 0),
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
        !S_ISREG(sx.stx_mode)) {
        return FileStamp{};
    }
    const auto ns = [](const statx_timestamp& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    FileStamp s;
    s.valid = true;
    s.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    s.ino = sx.stx_ino;
    s.size = static_cast<int64_t>(sx.stx_size);
    s.mtimeNs = ns(sx.stx_mtime);
    s.bornNs = (sx.stx_mask & STATX_BTIME) != 0 ? ns(sx.stx_btime) : 0;
    return s;
}

// The same file: a file made anew under a freed number is not.
bool sameIdentity(const FileStamp& a, const FileStamp& b) {
    return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino &&
           (a.bornNs == 0 || b.bornNs == 0 || a.bornNs == b.bornNs);
}

bool sameFile(const FileStamp& a, const FileStamp& b) {
    return sameIdentity(a, b) && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

// A name handed to another program to write (size -1, no file yet): mtimeNs is when. The file is
// the program's when it was made there since: nothing was there then, and a file moved in keeps
// the time it was made elsewhere.
constexpr int64_t kClaimSize = -1;
// The same for a claim that covers a file only while its claimant lives.
constexpr int64_t kLiveClaimSize = -2;
// File times come from a coarser clock than the one the claim reads.
constexpr int64_t kClaimSlackNs = 2000000000;

bool isClaim(const FileStamp& s) {
    return s.valid && (s.size == kClaimSize || s.size == kLiveClaimSize) && s.ino == 0;
}

// A folder or a socket the program made (size -3): mtimeNs holds its type, as the file's time
// would change with every file put into a folder. An older version finds no regular file there
// and drops it.
constexpr int64_t kEntrySize = -3;

bool isEntry(const FileStamp& s) {
    return s.valid && s.size == kEntrySize && s.ino != 0;
}

// A regular file the program made (size -4), known by its device, number and birth alone, whatever
// it holds: a lock a power cut left empty is still the one made, a file made since by its name is
// not. An older version finds another size there and takes the file for none of its own.
constexpr int64_t kMadeSize = -4;

bool isMade(const FileStamp& s) {
    return s.valid && s.size == kMadeSize && s.ino != 0;
}

bool madeHolds(const FileStamp& made, const FileStamp& now) {
    return isMade(made) && now.valid && sameIdentity(made, now);
}

// The stamp of a folder or socket at path, no link followed; invalid for anything else.
FileStamp entryStamp(const QByteArray& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &sx) != 0 ||
        !(S_ISDIR(sx.stx_mode) || S_ISSOCK(sx.stx_mode))) {
        return FileStamp{};
    }
    FileStamp s;
    s.valid = true;
    s.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    s.ino = sx.stx_ino;
    s.size = kEntrySize;
    s.mtimeNs = sx.stx_mode & S_IFMT;
    s.bornNs = (sx.stx_mask & STATX_BTIME) != 0
                   ? static_cast<int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec
                   : 0;
    return s;
}

bool claimantGone(const FileStamp& claim);

bool claimCovers(const FileStamp& claim, const FileStamp& now) {
    if (!isClaim(claim) || !now.valid) {
        return false;
    }
    const int64_t made = now.bornNs != 0 ? now.bornNs : now.mtimeNs;
    // When the claimant died is nowhere to be read: a file under a name the user may write too
    // could be his, made after that.
    return made >= claim.mtimeNs - kClaimSlackNs &&
           (claim.size != kLiveClaimSize || !claimantGone(claim));
}

// The process start time /proc gives, in clock ticks since boot; 0 when it cannot be read.
int64_t processStart(int64_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return 0;
    }
    const QByteArray text = f.read(4096);
    // The command name may hold blanks and brackets: the fields follow its last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The start time is field 22 of the line, the 20th after the name.
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

// A claim names the process that made it, so that a claim whose file was never made can go once
// that process is gone; claims of older versions name none and are kept.
bool claimantGone(const FileStamp& claim) {
    if (claim.dev == 0) {
        return false;
    }
    return !ProcessStillRuns({static_cast<int64_t>(claim.dev), claim.bornNs});
}

}  // namespace

ProcessStamp ThisProcessStamp() {
    // A child forked off after the first call is another process.
    static std::atomic<int64_t> s_pid{0};
    static std::atomic<int64_t> s_start{0};
    const int64_t pid = ::getpid();
    if (s_pid != pid) {
        s_start = processStart(pid);
        s_pid = pid;
    }
    return {pid, s_start};
}

bool ProcessStillRuns(const ProcessStamp& process) {
    const int64_t started = processStart(process.pid);
    return started != 0 && started == process.start;
}

namespace {

// When the folder at path (no link) was made, or last changed where the file system does not
// tell; 0 for anything else.
int64_t folderMadeNs(const QString& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, native(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
        !S_ISDIR(sx.stx_mode)) {
        return 0;
    }
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_mtime;
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A folder made under a claimed name since the claim (a work folder made and marked in steps).
bool claimCoversFolder(const FileStamp& claim, const QString& path) {
    const int64_t made = folderMadeNs(path);
    return isClaim(claim) && claim.size == kClaimSize && made != 0 &&
           made >= claim.mtimeNs - kClaimSlackNs;
}

// A claim stays while nothing is under its name yet and its claimant may still hand it over, or
// what is there was made since.
bool recordHolds(const QString& path, const FileStamp& recorded, const FileStamp& now) {
    if (isMade(recorded)) {
        return madeHolds(recorded, now);
    }
    if (isEntry(recorded)) {
        const FileStamp there = entryStamp(native(path));
        return sameIdentity(recorded, there) && recorded.mtimeNs == there.mtimeNs;
    }
    if (isClaim(recorded)) {
        if (now.valid) {
            return claimCovers(recorded, now);
        }
        // The claimant makes its file or folder without the record's lock: it may come between
        // the looks below, and is judged as made then, not taken for a name left unused.
        const auto asMade = [&]() -> std::optional<bool> {
            struct stat st {};
            if (::lstat(native(path).constData(), &st) != 0) {
                return std::nullopt;
            }
            return S_ISDIR(st.st_mode) ? claimCoversFolder(recorded, path)
                                       : claimCovers(recorded, stampAt(AT_FDCWD, native(path)));
        };
        if (const auto made = asMade()) {
            return *made;
        }
        if (!QFileInfo(QFileInfo(path).path()).isDir()) {
            return false;
        }
        // A claimant gone since the look above made its file, if at all, before it went.
        return !claimantGone(recorded) || asMade().value_or(false);
    }
    return sameFile(recorded, now);
}

// A claim made now by this process.
FileStamp newClaim(ClaimLasts lasts = ClaimLasts::PastTheClaimant) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FileStamp claim;
    claim.valid = true;
    claim.size = lasts == ClaimLasts::PastTheClaimant ? kClaimSize : kLiveClaimSize;
    claim.mtimeNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    const ProcessStamp self = ThisProcessStamp();
    claim.dev = static_cast<uint64_t>(self.pid);
    claim.bornNs = self.start;
    return claim;
}

// An entry of the record: the file as written, and what it was written as.
struct RecordEntry : FileStamp {
    OwnFileKind kind = OwnFileKind::Unnamed;
    RecordEntry() = default;
    // A stamp alone is an entry of no kind.
    RecordEntry(const FileStamp& stamp, OwnFileKind k = OwnFileKind::Unnamed)
        : FileStamp(stamp), kind(k) {}
};

// Sorted, so that pruning can go round it a few entries at a time.
using Record = QMap<QString, RecordEntry>;

// The entry for path: under its key, or where a record written before keys named folders as the
// file system does holds it, under the path as given.
Record::const_iterator findEntry(const Record& record, const QString& path,
                                 QHash<QString, QString>* folders = nullptr) {
    const QString key = recordKey(path, folders);
    auto it = record.constFind(key);
    if (it == record.cend()) {
        if (const QString given = cleanAbsolute(path); given != key) {
            it = record.constFind(given);
        }
    }
    return it;
}

// The record on disk: the signature, a line naming this file's generation, the entries as they
// stood when the file was last written whole, "end", then one line for each change since:
// "+ <entry>" or "- <path>". Each change is appended under the file's lock, so that a change costs
// the same however much the record holds; a line cut short by a kill has no line end and is
// neither read nor written after. The whole file is written anew, beside it and renamed over it,
// once it holds more dead lines than live ones: a kill meanwhile leaves the record as it was.
// Records of older versions (no generation, no changes) are read and written anew at once.
constexpr char kRecordSignature[] = "Tarvo own files 1";
// A record written over in place by an older version left what follows it from a longer record;
// one without it (older still) ends with the file.
constexpr char kRecordEnd[] = "end";
// A record written anew gets a new generation: an instance reading on from where it stopped in an
// earlier file (whose number the file system may give the new one) sees that it must start over.
constexpr char kGenerationTag[] = "generation ";
// The file a record is written anew in before it is renamed over the record.
constexpr char kRewriteSuffix[] = ".new";
constexpr int kRewriteNames = 4;  // ".new", ".new1", ...
// Dead lines the file may hold beyond its live ones before it is written anew.
constexpr qsizetype kDeadLinesAllowed = 64;

// An entry of a kind names it before its path ("k2 /path"): an older version, which knows no
// kinds, reads no path there and drops the entry, leaving the file as not its own.
constexpr char kKindTag = 'k';

QByteArray entryText(const QString& path, const RecordEntry& s) {
    const QByteArray kind = s.kind == OwnFileKind::Unnamed
                                ? QByteArray()
                                : kKindTag + QByteArray::number(static_cast<int>(s.kind)) + ' ';
    return QByteArray::number(static_cast<qulonglong>(s.dev)) + ' ' +
           QByteArray::number(static_cast<qulonglong>(s.ino)) + ' ' +
           QByteArray::number(static_cast<qlonglong>(s.size)) + ' ' +
           QByteArray::number(static_cast<qlonglong>(s.mtimeNs)) + ' ' +
           QByteArray::number(static_cast<qlonglong>(s.bornNs)) + ' ' + kind + path.toUtf8();
}

// An entry's line (without its line end); null path when it is none.
std::pair<QString, RecordEntry> parseEntry(const QByteArray& line) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 6) {
        return {};
    }
    RecordEntry s;
    bool ok[5] = {};
    s.dev = parts[0].toULongLong(&ok[0]);
    s.ino = parts[1].toULongLong(&ok[1]);
    s.size = parts[2].toLongLong(&ok[2]);
    s.mtimeNs = parts[3].toLongLong(&ok[3]);
    s.bornNs = parts[4].toLongLong(&ok[4]);
    // Only as the program writes them: a number with a sign or leading zeros, a kind spelled
    // otherwise, was put there by hand.
    s.valid = ok[0] && ok[1] && ok[2] && ok[3] && ok[4] &&
              parts[0] == QByteArray::number(static_cast<qulonglong>(s.dev)) &&
              parts[1] == QByteArray::number(static_cast<qulonglong>(s.ino)) &&
              parts[2] == QByteArray::number(static_cast<qlonglong>(s.size)) &&
              parts[3] == QByteArray::number(static_cast<qlonglong>(s.mtimeNs)) &&
              parts[4] == QByteArray::number(static_cast<qlonglong>(s.bornNs));
    qsizetype at = 5;
    for (int k = 0; k < 5; ++k) {
        at += parts[k].size();
    }
    if (parts.size() > 6 && parts[5].startsWith(kKindTag)) {
        bool known = false;
        const int kind = parts[5].mid(1).toInt(&known);
        if (!known || kind <= 0 || kind > static_cast<int>(OwnFileKind::TypedLastNotes) ||
            parts[5] != kKindTag + QByteArray::number(kind)) {
            return {};
        }
        s.kind = static_cast<OwnFileKind>(kind);
        at += parts[5].size() + 1;
    }
    // The program names a kind on a claim only for a name Qt saves through, that kind nowhere
    // else, and every claim names its claimant and the moment it was made: any other line was put
    // there by hand, and would hand over a file the program never wrote.
    const bool claim = isClaim(s);
    const bool kindFits = s.kind == OwnFileKind::Unnamed ||
                          (s.kind == OwnFileKind::SavedThroughTemp ? claim : s.size >= 0);
    if (!kindFits || (claim && (s.dev == 0 || s.mtimeNs <= 0))) {
        return {};
    }
    const QString path = QString::fromUtf8(line.mid(at));
    // Every name on the record is written clean ("/a/b", never "/a/./b" or "/a/../a/b").
    if (!s.valid || !path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path) {
        return {};
    }
    return {path, s};
}

// One change to the record.
struct Change {
    QString path;
    RecordEntry stamp;  // invalid: the path goes
};

QByteArray changeText(const Change& c) {
    return c.stamp.valid ? "+ " + entryText(c.path, c.stamp) + '\n' : "- " + c.path.toUtf8() + '\n';
}

// Applies a change line; false when the line is none (a line of an older version's longer
// record, written over in place).
bool applyChangeLine(Record& record, const QByteArray& line) {
    if (line.startsWith("+ ")) {
        const auto [path, s] = parseEntry(line.mid(2));
        if (path.isEmpty()) {
            return false;
        }
        record.insert(path, s);
        return true;
    }
    if (line.startsWith("- ") && line.size() > 3 && line[2] == '/') {
        record.remove(QString::fromUtf8(line.mid(2)));
        return true;
    }
    return false;
}

// The record file as this instance last read it.
struct RecordFile {
    bool known = false;  // entries mirror the file below up to offset
    uint64_t dev = 0;
    uint64_t ino = 0;
    QByteArray generation;
    qint64 offset = 0;    // bytes read: the end of the last whole line
    qsizetype lines = 0;  // entry and change lines in the file
    Record entries;
    QString pruneFrom;  // where the next few entries are looked at
};

QString g_recordPath;
RecordFile g_file;
// The record while the file cannot be used (and with no file at all): what is recorded meanwhile
// joins the file when it can be used again.
Record g_memory;
// Changes a full disk kept from the file, written with the next change that can be.
QList<Change> g_unwritten;
bool g_recordRefusedTold = false;
bool g_rewriteRefusedTold = false;
// The user heard that the record cannot be written (once a session); why, while still to be told.
bool g_unwritableTold = false;
QString g_unwritableWhy;
// The next use writes the record anew, looking at every entry.
bool g_rewriteNow = false;

// The generation line of a record's text, empty for an older version's record.
QByteArray generationOf(const QByteArray& text) {
    const qsizetype first = text.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : text.indexOf('\n', first + 1);
    const QByteArray line = second < 0 ? QByteArray() : text.mid(first + 1, second - first - 1);
    return line.startsWith(kGenerationTag) ? line.mid(qsizetype(sizeof(kGenerationTag)) - 1)
                                           : QByteArray();
}

// Reads a whole record's text up to its last line end into file; false when the text is not a
// record of the program's.
bool parseRecord(const QByteArray& text, RecordFile& file) {
    file.entries.clear();
    file.lines = 0;
    file.generation.clear();
    const qsizetype whole = text.lastIndexOf('\n') + 1;
    file.offset = whole;
    // Nothing, or the first line cut short by a kill: what follows the cut goes.
    if (whole == 0) {
        return QByteArray(kRecordSignature).startsWith(text);
    }
    const QList<QByteArray> lines = text.left(whole).split('\n');
    if (lines.front() != kRecordSignature) {
        return false;
    }
    file.generation = generationOf(text);
    qsizetype i = file.generation.isEmpty() ? 1 : 2;
    // An older version's record may have had changes appended to it before it could be written
    // anew; what such a version left after its end is no change line.
    for (; i < lines.size() && lines[i] != kRecordEnd; ++i) {
        if (const auto [path, s] = parseEntry(lines[i]); !path.isEmpty()) {
            file.entries.insert(path, s);
            ++file.lines;
        } else if (applyChangeLine(file.entries, lines[i])) {
            ++file.lines;
        }
    }
    for (++i; i < lines.size(); ++i) {
        if (applyChangeLine(file.entries, lines[i])) {
            ++file.lines;
        }
    }
    return true;
}

FileStamp currentStamp(const QString& path) {
    return path.isEmpty() ? FileStamp{} : stampAt(AT_FDCWD, native(path));
}

bool writeAll(int fd, const QByteArray& bytes, qint64 at) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::pwrite(fd, bytes.constData() + done,
                                   static_cast<size_t>(bytes.size() - done), at + done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        done += w;
    }
    return true;
}

QByteArray readFrom(int fd, qint64 at, qint64 size) {
    QByteArray text;
    std::array<char, 65536> buffer{};
    while (at + text.size() < size) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at + text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer.data(), n);
    }
    return text;
}

// Opens the record under its lock, the file the name leads to now (one written anew meanwhile
// replaced the one a wait began on); -1 when the name is not a regular file. A wait lost to a
// rewrite is waited again however often: each one is another use done, and giving up kept this
// use's change in memory, lost with a process that ends (an engine's last claim).
int openLockedRecord(struct stat& st, int& openError) {
    openError = 0;
    for (;;) {
        const int fd = ::open(native(g_recordPath).constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            openError = errno;
            return -1;
        }
        struct stat named {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return -1;
        }
        if (::lstat(native(g_recordPath).constData(), &named) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino) {
            ::fstat(fd, &st);
            return fd;
        }
        ::close(fd);
    }
}

// Brings g_file up to what the locked file fd holds: only the lines added since it was last read
// when it is the same file, else all of it. False when it is not a record of the program's.
bool catchUp(int fd, const struct stat& st) {
    const uint64_t dev = st.st_dev;
    const uint64_t ino = st.st_ino;
    if (g_file.known && g_file.dev == dev && g_file.ino == ino && st.st_size >= g_file.offset &&
        !g_file.generation.isEmpty()) {
        const QByteArray head = readFrom(fd, 0, std::min<qint64>(st.st_size, 128));
        if (generationOf(head) == g_file.generation) {
            const QByteArray added = readFrom(fd, g_file.offset, st.st_size);
            const qsizetype whole = added.lastIndexOf('\n') + 1;
            for (const QByteArray& line : added.left(whole).split('\n')) {
                if (applyChangeLine(g_file.entries, line)) {
                    ++g_file.lines;
                }
            }
            g_file.offset += whole;
            return true;
        }
    }
    g_file = RecordFile{};
    if (!parseRecord(readFrom(fd, 0, st.st_size), g_file)) {
        g_file = RecordFile{};
        return false;
    }
    g_file.known = true;
    g_file.dev = dev;
    g_file.ino = ino;
    return true;
}

// What is on the record and the changes made to it by one use.
class RecordEdit {
public:
    explicit RecordEdit(Record& record) : m_record(record) {}
    const Record& entries() const { return m_record; }
    void insert(const QString& path, const RecordEntry& s) {
        m_record.insert(path, s);
        m_changes.append({path, s});
    }
    void remove(const QString& path) {
        if (m_record.remove(path) > 0) {
            m_changes.append({path, FileStamp{}});
        }
    }
    // Puts path on the record under its key; what a record written before keys named folders as the
    // file system does holds under the path as given goes.
    void record(const QString& path, const RecordEntry& s) {
        const QString key = recordKey(path);
        if (const QString given = cleanAbsolute(path); given != key) {
            remove(given);
        }
        insert(key, s);
    }
    void forget(const QString& path) {
        remove(recordKey(path));
        remove(cleanAbsolute(path));
    }
    const QList<Change>& changes() const { return m_changes; }

private:
    Record& m_record;
    QList<Change> m_changes;
};

// Takes off the record a few entries whose file changed, going round it over the uses, so that
// the record does not keep what is no longer the program's.
void pruneSome(RecordEdit& edit, QString& from, int count) {
    const Record& record = edit.entries();
    if (record.isEmpty()) {
        return;
    }
    QStringList stale;
    auto it = record.lowerBound(from);
    for (int k = 0; k < count && k < record.size(); ++k) {
        if (it == record.cend()) {
            it = record.cbegin();
        }
        if (!recordHolds(it.key(), it.value(), currentStamp(it.key()))) {
            stale << it.key();
        }
        ++it;
    }
    from = it == record.cend() ? QString() : it.key();
    for (const QString& path : stale) {
        edit.remove(path);
    }
}

void refusal(OwnRoad road, const QString& path, const QString& why);

// Change lines to append to the record as read, under the signature when the file holds none yet
// (a new record whose first rewrite could not be made).
QByteArray headedChanges(const QByteArray& changes) {
    return g_file.offset == 0 ? QByteArray(kRecordSignature) + '\n' + changes : changes;
}

// Writes the record anew beside the file and renames it over the file, which fd holds locked.
// The new file's name is put on the record first, so that what a kill leaves under it goes with
// the next rewrite; something else by that name keeps the record as it is. Returns the new file,
// locked before the rename until the caller closes it: who opens the record after the rename
// waits his turn there instead of finding it free and racing this process's next use.
int rewriteRecord(int fd) {
    asked(OwnRoad::RecordRewrite);
    // Something of the user's by the new file's name would stop every rewrite for good: the next
    // free name of a few is taken instead. What a kill left under any of them goes.
    QHash<QString, QString> folders;
    QString rewrite;
    QByteArray n;
    for (int k = 0; k < kRewriteNames; ++k) {
        const QString name = g_recordPath + QLatin1String(kRewriteSuffix) +
                             (k == 0 ? QString() : QString::number(k));
        const QByteArray candidate = native(name);
        struct stat there {};
        if (::lstat(candidate.constData(), &there) == 0) {
            // Asked here of the record in hand: asking the module would wait for the lock held.
            const auto it = findEntry(g_file.entries, name, &folders);
            const bool own = S_ISREG(there.st_mode) && (there.st_mode & S_IWUSR) != 0 &&
                             it != g_file.entries.cend() &&
                             recordHolds(name, it.value(), currentStamp(name));
            if (!own || ::unlink(candidate.constData()) != 0) {
                if (k == 0 && !g_rewriteRefusedTold) {
                    g_rewriteRefusedTold = true;
                    refusal(OwnRoad::RecordRewrite, name,
                            own ? QString::fromLocal8Bit(std::strerror(errno))
                                : QStringLiteral("not a file the program wrote; the record is "
                                                 "written anew under another name"));
                }
                continue;
            }
        }
        if (rewrite.isEmpty()) {
            rewrite = name;
            n = candidate;
        }
    }
    if (rewrite.isEmpty()) {
        return -1;
    }
    // Every entry is looked at: what the new file holds is what still stands, each under its
    // key (an older version's entry named a folder as it was reached).
    const QString rewriteKey = recordKey(rewrite, &folders);
    QList<std::pair<QString, RecordEntry>> moved;
    // Sorted, a folder's entries lie together: each folder is looked up once.
    QString named;
    QString folderKey;
    for (auto it = g_file.entries.begin(); it != g_file.entries.end();) {
        const QString& path = it.key();
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash != named.size() || QStringView(path).left(slash) != named) {
            named = path.left(slash);
            const QString key = recordKey(path, &folders);
            folderKey = key.left(key.size() - (path.size() - slash));
        }
        const QString key = folderKey == named ? path : folderKey + path.mid(slash);
        if (key == rewriteKey || !recordHolds(path, it.value(), currentStamp(path))) {
            it = g_file.entries.erase(it);
        } else if (key != path) {
            moved.append({key, it.value()});
            it = g_file.entries.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, stamp] : moved) {
        if (!g_file.entries.contains(key)) {
            g_file.entries.insert(key, stamp);
        }
    }
    if (!writeAll(fd, headedChanges(changeText({rewriteKey, newClaim()})), g_file.offset)) {
        ::ftruncate(fd, g_file.offset);
        // The entries in hand are no longer those of the file.
        g_file.known = false;
        return -1;
    }
    const QByteArray generation =
        QByteArray::number(static_cast<qulonglong>(QRandomGenerator::system()->generate64()), 16);
    QByteArray text = QByteArray(kRecordSignature) + '\n' + kGenerationTag + generation + '\n';
    for (auto it = g_file.entries.cbegin(); it != g_file.entries.cend(); ++it) {
        text += entryText(it.key(), it.value()) + '\n';
    }
    text += QByteArray(kRecordEnd) + '\n';
    const int out =
        ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat made {};
    const bool written = out >= 0 && writeAll(out, text, 0) && ::fstat(out, &made) == 0;
    if (written) {
        // Nobody else has it open yet: the lock is free.
        ::flock(out, LOCK_EX | LOCK_NB);
    }
    if (!written || ::rename(n.constData(), native(g_recordPath).constData()) != 0) {
        // A full disk: the record stays as it was, claim and all.
        if (out >= 0) {
            ::close(out);
            ::unlink(n.constData());
        }
        g_file.known = false;
        return -1;
    }
    g_file.dev = made.st_dev;
    g_file.ino = made.st_ino;
    g_file.generation = generation;
    g_file.offset = text.size();
    g_file.lines = g_file.entries.size();
    return out;
}

// The change could not be written into the record for the system's reason error.
void noteUnwritable(int error) {
    if (!g_unwritableTold && g_unwritableWhy.isEmpty()) {
        g_unwritableWhy = QString::fromLocal8Bit(std::strerror(error));
    }
}

// Tells the user, once, that what the program writes is not on the record: a later session would
// take those files for his and leave them, and he would not know why they pile up. Outside the
// record's lock, from the event loop: a change may come from any thread, in the middle of
// anything.
void tellUnwritable() {
    if (g_unwritableTold || g_unwritableWhy.isEmpty()) {
        return;
    }
    g_unwritableTold = true;
    const QString text =
        QStringLiteral("The record of the files this program writes, ") + g_recordPath +
        QStringLiteral(", cannot be written (") + g_unwritableWhy +
        QStringLiteral(
            ").\n\nUntil it can, the files the program writes are known as its own to "
            "this session only: a later session leaves them in place as if they were "
            "yours. They go on the record when the program next writes a file after "
            "the record can be written again.");
    g_unwritableWhy.clear();
    LogLine(QStringLiteral("** ") +
            QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [text] {
                MsgBox(text, mb::OKOnly | mb::Exclamation | mb::Notice,
                       QStringLiteral("Record of Files"));
            },
            Qt::QueuedConnection);
    }
}

void withRecordLocked(const std::function<void(RecordEdit&)>& change);

// Runs change on the record, kept on disk under a lock when there is a record file the program
// wrote (other instances share it), else in memory. Entries whose file changed are dropped.
void withRecord(const std::function<void(RecordEdit&)>& change) {
    {
        // Settings are written from worker threads too.
        static std::mutex mutex;
        const std::lock_guard<std::mutex> hold(mutex);
        withRecordLocked(change);
    }
    tellUnwritable();
}

void withRecordLocked(const std::function<void(RecordEdit&)>& change) {
    const auto inMemory = [&change] {
        g_file.known = false;
        RecordEdit edit(g_memory);
        change(edit);
        QString from;
        pruneSome(edit, from, 2);
    };
    if (g_recordPath.isEmpty()) {
        inMemory();
        return;
    }
    QDir().mkpath(QFileInfo(g_recordPath).path());
    struct stat st {};
    int openError = 0;
    const int fd = openLockedRecord(st, openError);
    // A record the disk or the folder keeps from being made or written is the program's all the
    // same: only what stands by its name (a link, a folder) is not.
    bool unwritable = false;
    for (const int writeError : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EIO}) {
        unwritable = unwritable || (fd < 0 && openError == writeError);
    }
    if (unwritable) {
        noteUnwritable(openError);
    }
    if (fd < 0 || !catchUp(fd, st)) {
        if (!g_recordRefusedTold && !unwritable) {
            g_recordRefusedTold = true;
            LogLine(QStringLiteral("** ") + g_recordPath +
                    QStringLiteral(" is not the program's record of its files; it is left alone "
                                   "and the record is kept for this session only"));
        }
        if (fd >= 0) {
            ::close(fd);
        }
        inMemory();
        return;
    }
    RecordEdit edit(g_file.entries);
    // What this session recorded while the file could not be used joins it.
    for (auto it = g_memory.cbegin(); it != g_memory.cend(); ++it) {
        edit.insert(it.key(), it.value());
    }
    g_memory.clear();
    for (const Change& c : std::as_const(g_unwritten)) {
        c.stamp.valid ? edit.insert(c.path, c.stamp) : edit.remove(c.path);
    }
    g_unwritten.clear();
    change(edit);
    pruneSome(edit, g_file.pruneFrom, 2);
    QByteArray added;
    for (const Change& c : edit.changes()) {
        added += changeText(c);
    }
    // A line a kill cut short goes before anything follows it, or the two would read as one.
    if (st.st_size > g_file.offset && ::ftruncate(fd, g_file.offset) != 0) {
        added.clear();
        g_unwritten = edit.changes();
    }
    if (!added.isEmpty()) {
        added = headedChanges(added);
        if (writeAll(fd, added, g_file.offset)) {
            g_file.offset += added.size();
            g_file.lines += edit.changes().size();
        } else {
            // A full disk: the session still knows what it wrote, and writes it later.
            noteUnwritable(errno != 0 ? errno : ENOSPC);
            ::ftruncate(fd, g_file.offset);
            g_unwritten = edit.changes();
        }
    }
    if (g_rewriteNow || g_file.generation.isEmpty() ||
        g_file.lines - g_file.entries.size() >
            std::max<qsizetype>(g_file.entries.size(), kDeadLinesAllowed)) {
        const int renamed = rewriteRecord(fd);
        // The old file first: who waited there finds the name moved on and waits at the new one.
        ::close(fd);
        if (renamed >= 0) {
            ::close(renamed);
        }
        return;
    }
    ::close(fd);
}

void refusal(OwnRoad road, const QString& path, const QString& why) {
    const auto& roads = ownRoads();
    LogLine(QStringLiteral("*** ") + path + QStringLiteral(" left (") +
            roads[static_cast<qsizetype>(road)].name + QStringLiteral("): ") + why);
}

// A file the program wrote under a name the user gave it, for him: no clean-up of the program's
// folders takes it.
bool usersOutput(OwnFileKind kind) {
    return kind == OwnFileKind::SweepPattern || kind == OwnFileKind::SweepData ||
           kind == OwnFileKind::PrintedFile;
}

QString kindText(OwnFileKind kind) {
    switch (kind) {
        case OwnFileKind::SweepPattern:
            return QStringLiteral("a sweep's pattern file");
        case OwnFileKind::SweepData:
            return QStringLiteral("a sweep's data file");
        case OwnFileKind::SweepResult:
            return QStringLiteral("a sweep's result file");
        case OwnFileKind::PrintedFile:
            return QStringLiteral("a printed file");
        case OwnFileKind::TypedLastNotes:
            return QStringLiteral("notes typed in a text window");
        case OwnFileKind::SavedThroughTemp:
        case OwnFileKind::Unnamed:
            break;
    }
    return QStringLiteral("a working file");
}

// Qt saves a file through a new one beside it, named after it and six letters or digits, which a
// kill leaves: it is the program's where the name it saves was claimed for such a save, and it was
// made since.
bool hasMark(const QString& folder);

bool isSaveTempOfClaim(const Record& record, const QString& path, const FileStamp& now) {
    static const QRegularExpression temp(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QFileInfo info(path);
    const QRegularExpressionMatch name = temp.match(info.fileName());
    if (!name.hasMatch()) {
        return false;
    }
    const auto it = findEntry(record, info.path() + QLatin1Char('/') + name.captured(1));
    // Such names are claimed only in a work folder the program made and marked for the save.
    return it != record.cend() && it.value().kind == OwnFileKind::SavedThroughTemp &&
           claimCovers(it.value(), now) && hasMark(info.path());
}

// Which of the program's own files a road takes, by what they were written as.
struct KindRule {
    std::optional<OwnFileKind> only;  // those written as this kind only
    bool keepUsersOutput = false;     // not those written for the user (usersOutput)
};

// Why path (an entry that is there) is not a file the program may remove or cut; empty when it
// may. anyPlainFile: the record is not asked (the user chose the file, or it is a mark).
QString fileRefusal(const QString& path, bool anyPlainFile, const KindRule& rule = {}) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        return QStringLiteral("a symbolic link");
    }
    if (S_ISDIR(st.st_mode)) {
        return QStringLiteral("a folder");
    }
    if (!S_ISREG(st.st_mode)) {
        return QStringLiteral("not a regular file");
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        return QStringLiteral("read-only");
    }
    if (anyPlainFile) {
        return QString();
    }
    bool own = false;
    OwnFileKind kind = OwnFileKind::Unnamed;
    const QString p = cleanAbsolute(path);
    const FileStamp now = currentStamp(p);
    withRecord([&](RecordEdit& record) {
        const auto it = findEntry(record.entries(), p);
        own = it != record.entries().cend() &&
              (sameFile(it.value(), now) || claimCovers(it.value(), now) ||
               madeHolds(it.value(), now));
        kind = own ? it.value().kind : kind;
        own = own || isSaveTempOfClaim(record.entries(), p, now);
    });
    if (!own) {
        return QStringLiteral("not a file the program wrote");
    }
    if (rule.only && kind != *rule.only) {
        return QStringLiteral("not written by the program as ") + kindText(*rule.only) +
               QStringLiteral(" (it is ") + kindText(kind) + QLatin1Char(')');
    }
    if (rule.keepUsersOutput && usersOutput(kind)) {
        return kindText(kind) + QStringLiteral(" under a name the user gave: his to keep");
    }
    return QString();
}

// ---- Folders ----

struct OwnFolders {
    // Settings are saved from worker threads too, and their saves remove a folder of their own.
    std::mutex mutex;
    QStringList paths;  // absolute, cleaned, as registered
};

OwnFolders& ownFolders() {
    static OwnFolders f;
    return f;
}

// The mark names the folder it was written in: a mark copied or planted into another folder does
// not make that one the program's.
constexpr char kMarkSignature[] = "Tarvo own folder 1";

// The identity a mark names: the folder's device and number and, where the file system tells,
// when it was made (a folder made anew under a freed number is another).
QByteArray folderIdentityAt(int dirFd) {
    struct statx sx {};
    if (::statx(dirFd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
        !S_ISDIR(sx.stx_mode)) {
        return {};
    }
    const int64_t born =
        (sx.stx_mask & STATX_BTIME) != 0
            ? static_cast<int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec
            : 0;
    return QByteArray::number(
               static_cast<qulonglong>(makedev(sx.stx_dev_major, sx.stx_dev_minor))) +
           ' ' + QByteArray::number(static_cast<qulonglong>(sx.stx_ino)) + ' ' +
           QByteArray::number(static_cast<qlonglong>(born));
}

int openFolder(const QString& folder) {
    return ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

enum class MarkState { None, Own, Old, Foreign };

MarkState markStateAt(int dirFd) {
    const int fd = ::openat(dirFd, kOwnFolderMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return MarkState::None;
    }
    struct stat st {};
    std::array<char, 256> buffer{};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        n = ::read(fd, buffer.data(), buffer.size());
    }
    ::close(fd);
    if (n < 0) {
        return MarkState::None;
    }
    const QList<QByteArray> lines = QByteArray(buffer.data(), n).split('\n');
    if (lines.size() < 2 || lines[0] != kMarkSignature) {
        // Older versions marked with an empty file, which says nothing of where it was made.
        return MarkState::Old;
    }
    const QByteArray here = folderIdentityAt(dirFd);
    const QList<QByteArray> named = lines[1].split(' ');
    const QList<QByteArray> is = here.split(' ');
    if (here.isEmpty() || named.size() != 3 || named[0] != is[0] || named[1] != is[1]) {
        return MarkState::Foreign;
    }
    // A time of birth counts where both sides have one.
    return named[2] == "0" || is[2] == "0" || named[2] == is[2] ? MarkState::Own
                                                                : MarkState::Foreign;
}

MarkState markState(const QString& folder) {
    const int fd = openFolder(folder);
    if (fd < 0) {
        return MarkState::None;
    }
    const MarkState state = markStateAt(fd);
    ::close(fd);
    return state;
}

bool hasMark(const QString& folder) {
    return markState(folder) == MarkState::Own;
}

// Why folder is not the program's to remove, in words for the log.
QString folderRefusal(const QString& folder) {
    const QFileInfo fi(folder);
    if (fi.isSymLink()) {
        return QStringLiteral("a symbolic link");
    }
    if (!fi.isDir()) {
        return QStringLiteral("not a folder");
    }
    switch (markState(folder)) {
        case MarkState::Old:
            return QStringLiteral("its mark, of an older version, does not say it was made there");
        case MarkState::Foreign:
            return QStringLiteral("its mark was made for another folder (copied or put there)");
        case MarkState::None:
        case MarkState::Own:
            break;
    }
    return QStringLiteral("not a folder the program made for itself");
}

// Removes what folder holds that is the program's, but for what keep accepts: folders with the
// mark, and files on the record. In a folder with the program's mark, its sub-folders without one
// are gone through alike and go when emptied; a file the user put into a marked folder stays, and
// the folder with it. True when nothing else stayed.
bool removeContents(OwnRoad road, const QString& folder,
                    const std::function<bool(const QFileInfo&)>& keep, bool ownFolder) {
    bool ok = true;
    const QDir dir(folder);
    // Longer names first: a file Qt saves through ("NAME.XXXXXX") is the program's by NAME's
    // claim, which goes once NAME is removed.
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
             QDir::Name | QDir::Reversed)) {
        const QString path = info.absoluteFilePath();
        if (info.fileName() == QLatin1String(kOwnFolderMark) || (keep && keep(info))) {
            continue;
        }
        if (info.isDir() && !info.isSymLink()) {
            if (IsRemovableOwnFolder(path)) {
                ok = RemoveOwnFolder(road, path) && ok;
            } else if (ownFolder) {
                ok = removeContents(road, path, {}, true) &&
                     ::rmdir(native(path).constData()) == 0 && ok;
            } else {
                // A folder of the user's: told only when a mark in it might have passed for ours.
                if (markState(path) != MarkState::None) {
                    LogLine(QStringLiteral("*** ") + path + QStringLiteral(" not removed: ") +
                            folderRefusal(path) + QLatin1Char('.'));
                }
                ok = false;
            }
            continue;
        }
        if (const QString why = fileRefusal(path, false, {std::nullopt, true}); !why.isEmpty()) {
            // Told where the folder is the program's: the file keeps it from going.
            if (ownFolder) {
                refusal(road, path, why);
            }
            ok = false;
            continue;
        }
        if (::unlink(native(path).constData()) != 0) {
            ok = false;
        }
    }
    return ok;
}

}  // namespace

const QList<OwnRoadInfo>& ownRoads() {
    static const QList<OwnRoadInfo> roads = {
        {OwnRoad::SweepOlderFiles, QStringLiteral("sweep clean-up"),
         QStringLiteral("numbered pattern files, Touchstone files and the data file an older "
                        "sweep wrote")},
        {OwnRoad::SweepUnwrittenFile, QStringLiteral("sweep file not written"),
         QStringLiteral("LastZ, LastZ_sorted and Touchstone files a sweep writes over, or could "
                        "not write again")},
        {OwnRoad::SweepDataStep, QStringLiteral("sweep data file cut back"),
         QStringLiteral("the data file, cut back to before a step that failed (removed after a "
                        "failed first step)")},
        {OwnRoad::TempScratch, QStringLiteral("temporary folder clean-up"),
         QStringLiteral("loose scratch in the default temporary folder")},
        {OwnRoad::InstanceFolder, QStringLiteral("instance folder removal"),
         QStringLiteral("an instance's folder under the temporary folder")},
        {OwnRoad::AbandonedInstance, QStringLiteral("abandoned instance clean-up"),
         QStringLiteral("an abandoned instance's folder but its undo folder")},
        {OwnRoad::EngineFolders, QStringLiteral("engine folders"),
         QStringLiteral("step engine folders and solver folders of ended engines")},
        {OwnRoad::ExampleScratch, QStringLiteral("example unpacking"),
         QStringLiteral("the folder the examples are unpacked in")},
        {OwnRoad::SettingsFile, QStringLiteral("settings file"),
         QStringLiteral("the settings file, the file a link by its name leads to, and the "
                        "folder \".NAME.saving.<random>\" a save of it works in beside that "
                        "file")},
        {OwnRoad::UndoFiles, QStringLiteral("undo files"),
         QStringLiteral("the undo folder's files")},
        {OwnRoad::KeptWork, QStringLiteral("kept work"),
         QStringLiteral("a kept description a request made no use of, a kept file half written")},
        {OwnRoad::LastDescFile, QStringLiteral("LAST.QX"),
         QStringLiteral("LAST.QX in the description folder")},
        {OwnRoad::LastDescNotes, QStringLiteral("LAST.QX notes"),
         QStringLiteral("LAST.txt beside LAST.QX")},
        {OwnRoad::CrashSettings, QStringLiteral("crash archive settings"),
         QStringLiteral("$Cfg.dat in the output folder, written for a crash archive and removed "
                        "again")},
        {OwnRoad::NecImportScratch, QStringLiteral("NEC deck import"),
         QStringLiteral("the converted copy of a deck and the notes its comments give, in the "
                        "instance folder")},
        {OwnRoad::NotesCarried, QStringLiteral("notes carried on Save As"),
         QStringLiteral("the notes beside the new name, replaced or removed as the user answered")},
        {OwnRoad::FolderCopy, QStringLiteral("copy to a new default folder"),
         QStringLiteral("files by the names of the old folder's files in the new default folder")},
        {OwnRoad::AccessProbe, QStringLiteral("access probe"),
         QStringLiteral("the probe file a folder check makes, a new file's name a write check "
                        "tries")},
        {OwnRoad::TempBase, QStringLiteral("temporary folder removal"),
         QStringLiteral("the default temporary folder, when empty at the end")},
        // External engines work in their own folder, which may be the user's.
        {OwnRoad::EngineExchange, QStringLiteral("engine exchange files"),
         QStringLiteral("a run's input, output and message files in the engine's working folder")},
        {OwnRoad::VersionAnswer, QStringLiteral("engine version answer"),
         QStringLiteral("the answer an engine leaves in its working folder when checked")},
        {OwnRoad::MemoryPlanAnswer, QStringLiteral("matrix probe answer"),
         QStringLiteral("the request and answer of the engine's matrix probe")},
        {OwnRoad::GroundFileRejected, QStringLiteral("rejected ground file"),
         QStringLiteral("a ground file in the ground file folder that failed its check")},
        {OwnRoad::SweepFreqFile, QStringLiteral("sweep frequency file"),
         QStringLiteral("an empty frequency file made for a sweep and given up")},
        {OwnRoad::SDCLog, QStringLiteral("stepped-diameter log"),
         QStringLiteral("SDC.log in the output folder, started afresh by a run")},
        {OwnRoad::EngineSolverFiles, QStringLiteral("engine solver files"),
         QStringLiteral("what the engine program writes and clears in its working folder: its "
                        "output, its message file, the solver folders of killed engines"),
         true},
        // A plain file by the log's name is the log every start writes afresh, as LAST.QX is.
        {OwnRoad::SessionLog, QStringLiteral("session log"),
         QStringLiteral("LastRun.log in the output folder, started afresh at each start")},
        {OwnRoad::IniFile, QStringLiteral("special options file"),
         QStringLiteral(
             "TARVO.INI in the documents folder, made at the start where there is none")},
        {OwnRoad::PrintFile, QStringLiteral("print to a file"),
         QStringLiteral("the PDF file named after a window in the output folder that a print "
                        "writes where no printer is set up, or the file set up for plots")},
        // The user names the files: a plain file by a step's name that the program did not
        // write is written over once he says so; anything else there stops the sweep.
        {OwnRoad::SweepStepFile, QStringLiteral("sweep step file"),
         QStringLiteral("the numbered pattern file a sweep writes for each of its steps, and the "
                        "data file it begins anew and adds each step to")},
        {OwnRoad::SaveLeftover, QStringLiteral("copy left by a killed save"),
         QStringLiteral("the hidden copy \".NAME.<random>.new\" a save writes beside NAME and "
                        "renames over it, or the new file \".NAME.printing.pdf\" a print writes, "
                        "left where the program was killed before the rename")},
        // Beside the user's own NEC program, in a folder he chose.
        {OwnRoad::NecProgramFiles, QStringLiteral("NEC program deck and listing"),
         QStringLiteral("the deck (QX.NEC) a NEC program reads and the listing (NEC.OUT) it "
                        "writes, beside the external program or in the output folder")},
        {OwnRoad::DeckNotes, QStringLiteral("deck notes"),
         QStringLiteral("the notes of a deck, $NTEMP_ and the deck's name, in the instance "
                        "folder: replaced or removed on Save As as the user answered")},
        // The record written anew beside itself is renamed over it; what a kill left there goes
        // with the next rewrite.
        {OwnRoad::RecordRewrite, QStringLiteral("record of own files written anew"),
         QStringLiteral("OwnFiles.lst.new beside the record of the program's files, renamed "
                        "over it")},
        {OwnRoad::CrashArchives, QStringLiteral("older crash archives"),
         QStringLiteral("the archives \"CrashDiag_N.zip\" in the output folder that the program "
                        "wrote for killed sessions, but for the newest few")},
        {OwnRoad::LinkFolders, QStringLiteral("automation link folders"),
         QStringLiteral("the folder \"TarvoAutoQX-<random>\" and its socket \"link\" in the "
                        "runtime or temporary folder, left by a session that was killed")},
        {OwnRoad::InstanceLock, QStringLiteral("empty instance locks"),
         QStringLiteral("an instance's lock \".instance.lock\" that names no holder and that no "
                        "process holds, left empty by a session that ended with the power")},
    };
    return roads;
}

int32_t ownRoadAsks(OwnRoad road) {
    return g_asks[static_cast<size_t>(road)];
}

void resetOwnRoadAsks() {
    for (auto& n : g_asks) {
        n = 0;
    }
}

void setOwnFileRecord(const QString& recordPath) {
    g_recordPath = recordPath.isEmpty() ? QString() : cleanAbsolute(recordPath);
    g_recordRefusedTold = false;
    g_unwritableTold = false;
    g_unwritableWhy.clear();
    g_file.known = false;
    if (g_recordPath.isEmpty()) {
        qunsetenv(kOwnFileRecordVariable);
    } else {
        qputenv(kOwnFileRecordVariable, QFile::encodeName(g_recordPath));
    }
    if (!g_recordPath.isEmpty() && !g_memory.isEmpty()) {
        withRecord([](RecordEdit&) {});
    }
}

void PruneOwnFileRecord() {
    g_rewriteNow = true;
    withRecord([](RecordEdit&) {});
    g_rewriteNow = false;
}

QString ownFileRecord() {
    return g_recordPath;
}

void RecordOwnFile(const QString& path, OwnFileKind kind) {
    const FileStamp s = currentStamp(path);
    if (!s.valid) {
        return;
    }
    withRecord([&](RecordEdit& record) { record.record(path, RecordEntry(s, kind)); });
}

void RecordOwnFileMade(const QString& path) {
    const QString p = cleanAbsolute(path);
    FileStamp s = currentStamp(p);
    if (!s.valid || s.ino == 0) {
        return;
    }
    s.size = kMadeSize;
    s.mtimeNs = 0;
    withRecord([&](RecordEdit& record) { record.record(p, s); });
}

bool ClaimOwnFile(const QString& path, ClaimLasts lasts, OwnFileKind kind) {
    if (path.isEmpty()) {
        return false;
    }
    const FileStamp claim = newClaim(lasts);
    const QString p = cleanAbsolute(path);
    bool claimed = false;
    withRecord([&](RecordEdit& record) {
        // Decided under the record's lock: what is there already is the program's only when the
        // record says so, however recently it was made.
        struct stat st {};
        if (::lstat(native(p).constData(), &st) == 0) {
            const auto it = findEntry(record.entries(), p);
            claimed = it != record.entries().cend() && recordHolds(p, it.value(), currentStamp(p));
            return;
        }
        record.record(p, RecordEntry(claim, kind));
        claimed = true;
    });
    if (!claimed) {
        LogLine(QStringLiteral("*** ") + p +
                QStringLiteral(" not claimed: something the program did not write is there"));
    }
    return claimed;
}

void RecordOwnFileInOwnFolder(const QString& path) {
    if (IsRemovableOwnFolder(QFileInfo(cleanAbsolute(path)).path())) {
        RecordOwnFile(path);
    }
}

void RecordOwnEntry(const QString& path) {
    const QString p = cleanAbsolute(path);
    const FileStamp s = entryStamp(native(p));
    if (s.valid) {
        withRecord([&](RecordEdit& record) { record.record(p, s); });
    }
}

bool IsOwnEntry(OwnRoad road, const QString& path) {
    asked(road);
    const QString p = cleanAbsolute(path);
    bool own = false;
    withRecord([&](RecordEdit& record) {
        const auto it = findEntry(record.entries(), p);
        own = it != record.entries().cend() && isEntry(it.value()) &&
              recordHolds(p, it.value(), FileStamp{});
    });
    return own;
}

void ForgetOwnFile(const QString& path) {
    withRecord([&](RecordEdit& record) { record.forget(path); });
}

bool IsOwnFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile() && fileRefusal(path, false).isEmpty();
}

bool IsOwnFileOf(const QString& path, OwnFileKind kind) {
    return !path.isEmpty() && QFileInfo(path).isFile() &&
           fileRefusal(path, false, {kind, false}).isEmpty();
}

QStringList OwnFilesIn(const QString& folder, const std::function<bool(const QString&)>& named) {
    const QString f = cleanAbsolute(folder);
    const QString canonical = canonicalFolder(f);
    QStringList found;
    for (const QString& path : OwnFilesWhere([&](const QString& path) {
             const QFileInfo info(path);
             return (info.path() == canonical || info.path() == f) &&
                    (!named || named(info.fileName()));
         })) {
        // Named as the caller names the folder, whichever name it is on the record under.
        found << QDir(f).filePath(QFileInfo(path).fileName());
    }
    found.removeDuplicates();
    found.sort();
    return found;
}

QStringList OwnFilesWhere(const std::function<bool(const QString&)>& match) {
    QStringList found;
    withRecord([&](RecordEdit& record) {
        const Record& entries = record.entries();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!isEntry(it.value()) && match(it.key()) &&
                recordHolds(it.key(), it.value(), currentStamp(it.key()))) {
                found << it.key();
            }
        }
    });
    found.sort();
    return found;
}

namespace {

// Removes path unless fileRefusal names a reason: with byRecord only the program's own file (of
// the kind rule takes), else any plain file its owner may write.
bool removeFile(OwnRoad road, const QString& path, QString* why, bool byRecord,
                const KindRule& rule = {}) {
    asked(road);
    struct stat st {};
    if (path.isEmpty() || ::lstat(native(path).constData(), &st) != 0) {
        return true;
    }
    const QString p = cleanAbsolute(path);
    QString refused = fileRefusal(p, !byRecord, rule);
    if (refused.isEmpty() && ::unlink(native(p).constData()) != 0) {
        refused = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!refused.isEmpty()) {
        refusal(road, p, refused);
        if (why) {
            *why = refused;
        }
        return false;
    }
    ForgetOwnFile(p);
    return true;
}

}  // namespace

bool RemoveOwnFile(OwnRoad road, const QString& path, QString* why) {
    return removeFile(road, path, why, true);
}

bool RemoveOwnFileOf(OwnRoad road, OwnFileKind kind, const QString& path, QString* why) {
    return removeFile(road, path, why, true, {kind, false});
}

namespace {

QString replaceRefusal(OwnRoad road, const QString& path, const KindRule& rule) {
    asked(road);
    struct stat st {};
    if (path.isEmpty() || ::lstat(native(path).constData(), &st) != 0) {
        return QString();
    }
    const QString p = cleanAbsolute(path);
    const QString refused = fileRefusal(p, false, rule);
    if (!refused.isEmpty()) {
        refusal(road, p, refused);
    }
    return refused;
}

}  // namespace

QString OwnReplaceRefusal(OwnRoad road, const QString& path) {
    return replaceRefusal(road, path, {});
}

QString OwnReplaceRefusalOf(OwnRoad road, OwnFileKind kind, const QString& path) {
    return replaceRefusal(road, path, {kind, false});
}

bool RemoveCompanionFile(OwnRoad road, const QString& path, const QString& ownFile) {
    asked(road);
    struct stat st {};
    if (path.isEmpty() || ::lstat(native(path).constData(), &st) != 0) {
        return true;
    }
    const QString p = cleanAbsolute(path);
    QString refused = fileRefusal(p, true);
    if (refused.isEmpty()) {
        const FileStamp own = currentStamp(ownFile);
        const FileStamp companion = currentStamp(p);
        const auto made = [](const FileStamp& s) { return s.bornNs != 0 ? s.bornNs : s.mtimeNs; };
        if (!IsOwnFile(ownFile) || !own.valid || !companion.valid || made(companion) < made(own)) {
            refused = QStringLiteral("not beside a file the program wrote, or older than it");
        } else if (::unlink(native(p).constData()) != 0) {
            refused = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (!refused.isEmpty()) {
        refusal(road, p, refused);
        return false;
    }
    return true;
}

bool RemoveChosenFile(OwnRoad road, const QString& path, QString* why) {
    // What the user was asked about is a file of his by its name, never a file elsewhere.
    return removeFile(road, path, why, false);
}

int ProbeNewFile(OwnRoad road, const QString& path) {
    asked(road);
    const QByteArray n = native(path);
    const int fd =
        ::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    // The name is the file just made: O_EXCL let nothing else be there.
    ::close(fd);
    ::unlink(n.constData());
    return 0;
}

FileStamp StampOfFile(const QString& path) {
    return currentStamp(path);
}

bool UnchangedSince(const QString& path, const FileStamp& before) {
    return sameFile(before, currentStamp(path));
}

bool CutBackOwnFile(OwnRoad road, const QString& path, const FileStamp& before) {
    asked(road);
    const FileStamp now = currentStamp(path);
    if (!sameIdentity(before, now) || now.size <= before.size) {
        return false;
    }
    // Only what the program itself added: the file must be as its last write left it.
    if (const QString refused = fileRefusal(cleanAbsolute(path), false); !refused.isEmpty()) {
        refusal(road, path, refused);
        return false;
    }
    // Opened without following a link and checked to be the same file before it is cut.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const FileStamp opened = fd >= 0 ? stampAt(fd, QByteArray()) : FileStamp{};
    const bool cut = sameIdentity(before, opened) && opened.size > before.size &&
                     ::ftruncate(fd, before.size) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    // Cut back to what the program wrote, the file is still the program's, as what it was.
    if (cut) {
        OwnFileKind kind = OwnFileKind::Unnamed;
        const QString p = cleanAbsolute(path);
        withRecord([&](RecordEdit& record) {
            if (const auto it = findEntry(record.entries(), p); it != record.entries().cend()) {
                kind = it.value().kind;
            }
        });
        RecordOwnFile(p, kind);
    }
    return cut;
}

QString ReplaceRefusalFor(OwnRoad road, const QString& path, bool followLink) {
    asked(road);
    return ReplaceRefusal(path, followLink);
}

QString ReplaceRefusal(const QString& path, bool followLink) {
    struct stat st {};
    const QByteArray n = native(path);
    if (path.isEmpty() || ::lstat(n.constData(), &st) != 0) {
        return QString();
    }
    // A link that leads nowhere hides nothing that a new file could cover.
    if (S_ISLNK(st.st_mode)) {
        if (!followLink) {
            return QStringLiteral("The name is a symbolic link");
        }
        if (::stat(n.constData(), &st) != 0) {
            return QString();
        }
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

// ---- Folders ----

void RegisterOwnFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) {
        return;
    }
    const QString p = cleanAbsolute(folder);
    const std::lock_guard<std::mutex> hold(ownFolders().mutex);
    if (!ownFolders().paths.contains(p)) {
        ownFolders().paths.append(p);
    }
}

void UnregisterOwnFolder(const QString& folder) {
    const QString c = canonicalFolder(folder);
    const std::lock_guard<std::mutex> hold(ownFolders().mutex);
    auto& paths = ownFolders().paths;
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&](const QString& p) { return canonicalFolder(p) == c; }),
                paths.end());
}

bool IsOwnFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) {
        return false;
    }
    const QFileInfo fi(folder);
    if (!fi.isDir()) {
        return false;
    }
    const QString c = fi.canonicalFilePath();
    // The root and the home folder are never the program's own, whatever was registered.
    if (c.isEmpty() || c == QLatin1String("/") ||
        c == QFileInfo(QDir::homePath()).canonicalFilePath()) {
        return false;
    }
    QStringList paths;
    {
        const std::lock_guard<std::mutex> hold(ownFolders().mutex);
        paths = ownFolders().paths;
    }
    for (const QString& p : paths) {
        if (canonicalFolder(p) == c) {
            return true;
        }
    }
    return false;
}

void clearOwnFolders() {
    const std::lock_guard<std::mutex> hold(ownFolders().mutex);
    ownFolders().paths.clear();
}

bool MarkOwnFolderAt(int dirFd) {
    const QByteArray identity = folderIdentityAt(dirFd);
    if (identity.isEmpty()) {
        return false;
    }
    const QByteArray text = QByteArray(kMarkSignature) + '\n' + identity + '\n';
    const int fd =
        ::openat(dirFd, kOwnFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) ==
                         static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        // A mark cut short by a full disk would read as an older version's.
        ::unlinkat(dirFd, kOwnFolderMark, 0);
    }
    return written;
}

bool CarriesOwnMarkAt(int dirFd) {
    return markStateAt(dirFd) == MarkState::Own;
}

bool MarkOwnFolder(const QString& folder) {
    const int fd = openFolder(folder);
    if (fd < 0) {
        return false;
    }
    const bool marked = MarkOwnFolderAt(fd);
    ::close(fd);
    return marked;
}

bool MakeOwnFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) {
        return false;
    }
    const QString p = cleanAbsolute(folder);
    const QFileInfo fi(p);
    if (fi.exists() || fi.isSymLink()) {
        return fi.isDir() && !fi.isSymLink() && IsRemovableOwnFolder(p);
    }
    if (!QDir().mkpath(p) || !MarkOwnFolder(p)) {
        return false;
    }
    RegisterOwnFolder(p);
    return true;
}

bool IsRemovableOwnFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) {
        return false;
    }
    const QFileInfo fi(cleanAbsolute(folder));
    if (fi.isSymLink() || !fi.isDir()) {
        return false;
    }
    return hasMark(fi.absoluteFilePath()) || IsOwnFolder(fi.absoluteFilePath());
}

bool RemoveOwnFolder(OwnRoad road, const QString& folder) {
    asked(road);
    const QFileInfo fi(folder);
    if (!fi.exists() && !fi.isSymLink()) {
        return true;
    }
    if (!IsRemovableOwnFolder(folder)) {
        LogLine(QStringLiteral("*** ") + folder + QStringLiteral(" not removed: ") +
                folderRefusal(folder) + QLatin1Char('.'));
        return false;
    }
    const QString p = cleanAbsolute(folder);
    if (!removeContents(road, p, {}, true)) {
        return false;
    }
    ::unlink(native(p + QLatin1Char('/') + QLatin1String(kOwnFolderMark)).constData());
    if (::rmdir(native(p).constData()) != 0) {
        // Something came in meanwhile: the folder stays, marked again.
        MarkOwnFolder(p);
        return false;
    }
    UnregisterOwnFolder(p);
    return true;
}

bool ClearOwnFolder(OwnRoad road, const QString& folder,
                    const std::function<bool(const QFileInfo&)>& keep) {
    asked(road);
    const QFileInfo fi(folder);
    if (fi.isSymLink() || !fi.isDir()) {
        return !fi.exists() && !fi.isSymLink();
    }
    return removeContents(road, cleanAbsolute(folder), keep, IsRemovableOwnFolder(folder));
}

bool RemoveClaimedFolder(OwnRoad road, const QString& folder) {
    asked(road);
    struct stat st {};
    const QString p = cleanAbsolute(folder);
    if (folder.isEmpty() || ::lstat(native(p).constData(), &st) != 0) {
        ForgetOwnFile(p);
        return true;
    }
    if (IsRemovableOwnFolder(p)) {
        const bool removed = RemoveOwnFolder(road, p);
        if (removed) {
            ForgetOwnFile(p);
        }
        return removed;
    }
    bool claimed = false;
    withRecord([&](RecordEdit& record) {
        const auto it = findEntry(record.entries(), p);
        claimed = it != record.entries().cend() && claimCoversFolder(it.value(), p);
    });
    QString refused;
    if (!S_ISDIR(st.st_mode) || !claimed) {
        refused = QStringLiteral("not a folder the program made");
    } else {
        // Only what the kill may have left: nothing, or the mark begun.
        const QStringList inside = QDir(p).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
        const QString mark = p + QLatin1Char('/') + QLatin1String(kOwnFolderMark);
        if (!inside.isEmpty() && (inside != QStringList{QLatin1String(kOwnFolderMark)} ||
                                  !fileRefusal(mark, true).isEmpty())) {
            refused = QStringLiteral("it holds what the program did not put there");
        } else if ((!inside.isEmpty() && ::unlink(native(mark).constData()) != 0) ||
                   ::rmdir(native(p).constData()) != 0) {
            refused = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (!refused.isEmpty()) {
        LogLine(QStringLiteral("*** ") + p + QStringLiteral(" not removed: ") + refused +
                QLatin1Char('.'));
        return false;
    }
    ForgetOwnFile(p);
    return true;
}

bool RemoveEmptyFolder(OwnRoad road, const QString& folder) {
    asked(road);
    struct stat st {};
    const QByteArray n = native(cleanAbsolute(folder));
    if (folder.isEmpty() || ::lstat(n.constData(), &st) != 0) {
        return true;
    }
    // rmdir takes an empty folder only, and never what a link by the name leads to.
    return S_ISDIR(st.st_mode) && ::rmdir(n.constData()) == 0;
}
