#include "app/ui/autolinkserver.h"

#include "app/autolink.h"
#include "app/commanddispatch.h"
#include "common/dialogport.h"
#include "common/logbytes.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "common/ui/qtdialogport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <algorithm>
#include <utility>

namespace {

// Only the start of a request is used; the rest of a longer line is read and dropped, so that
// one line is always one request with one reply.
constexpr qsizetype kMaxLine = 64 * 1024;
// A connection's lines read ahead of its requests, and the bytes of its replies its client has
// not taken yet: past either, the link reads no more of it. A client that writes faster than
// its requests run, or never reads its replies, then waits in its own writes, and neither its
// lines nor its replies pile up in the program's memory.
constexpr qsizetype kMostWaitingLines = 16;
constexpr qint64 kMostUnreadReplyBytes = 64 * 1024;
// What is taken from a connection at a time.
constexpr qint64 kReadChunk = 16 * 1024;
// A client whose replies wait and that has taken none of them for this long counts as one that
// does not read; one that reads slowly but steadily is not closed for it.
constexpr qint64 kNotReadingMs = 2000;
// Replies go into the socket at most this much at a time, so that a client taking them slowly
// is seen taking some (a piece leaves the socket only once read whole).
constexpr qsizetype kSendPiece = 1024;

// At most this many connections at once, fewer under a low descriptor limit.
constexpr int kMostConnections = 64;
// How soon a connection that could not be taken for want of descriptors is tried again.
constexpr int kAcceptRetryMs = 500;
// New connections taken at a time: a client that connects as fast as it can gets no more of
// the event loop than others.
constexpr int kAcceptsAtATime = 8;
// Requests run at most this long at a time; then the link rests as long again (four times as
// long while a command of the user runs or a dialog waits for him), so that his input, his runs
// and the program's own work never wait for a client's backlog.
constexpr qint64 kPassNs = 4'000'000;
constexpr int kRestWhileUserBusy = 4;
// Of repeated log lines, one in this time.
constexpr qint64 kLogEveryMs = 5000;

// The descriptor limit in force (changed from outside, prlimit, it holds at once).
qint64 descriptorLimit() {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY ||
        lim.rlim_cur > (1u << 20)) {
        return 1 << 20;
    }
    return static_cast<qint64>(lim.rlim_cur);
}

// The descriptors kept for the program's own work (a run's channels and files, the windows, the
// libraries' threads): a connection whose descriptor number reaches past the rest is not kept.
// Numbers are handed out lowest first, so a high one means nearly all are taken.
qint64 descriptorCeiling() {
    const qint64 limit = descriptorLimit();
    return limit - std::max<qint64>(limit / 4, 32);
}

// The bytes sent on fd that its peer has not taken yet.
int queuedInSocket(int fd) {
    int queued = 0;
    return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// True when the peer has closed its connection (not only shut its sending side, after which it
// still reads its replies): what it still sent is for nobody.
bool peerHungUp(int fd) {
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The folder name leads to, held open, when it is the user's alone (no other user can write to
// it or look into it, so no one else can take the socket's name there, before or after the link
// starts); -1 otherwise. realPath: where it lies, without the links on the way, which another
// user may be able to swap later.
int openPrivateFolder(const QString& name, QString& realPath) {
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    char buffer[PATH_MAX];
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    const ssize_t n = ::readlink(self.constData(), buffer, sizeof buffer);
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 || n <= 0 ||
        n >= static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/') {
        ::close(fd);
        return -1;
    }
    realPath = QFile::decodeName(QByteArray(buffer, n));
    return fd;
}

constexpr char kFolderPrefix[] = "TarvoAutoQX-";
constexpr char kSocketName[] = "link";

// True when nothing listens on the socket at path: a connection is refused. Anything else (a
// listener, a full queue, a path too long to try) counts as alive.
bool nobodyListens(const QByteArray& path) {
    sockaddr_un addr{};
    if (path.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) {
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
        errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// Removes the link folder name in the folder parent (open as parentFd) when a session that was
// killed left it: the folder and the socket in it the record says the program made, private to
// the user, holding nothing else, no session holding its lock and nobody listening on the socket.
// A folder of that shape the program did not make is the user's. True when it went.
bool removeEndedLinkFolder(int parentFd, const QString& parent, const char* name) {
    const QString folder = parent + QLatin1Char('/') + QFile::decodeName(name);
    const QString socketName = folder + QLatin1Char('/') + QLatin1String(kSocketName);
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
        !IsOwnEntry(OwnRoad::LinkFolders, folder) ||
        !IsOwnEntry(OwnRoad::LinkFolders, socketName)) {
        return false;
    }
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    bool removed = false;
    // The folder looked at is the one opened, and its session holds the lock while it lives.
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        bool onlySocket = false;
        if (DIR* d = ::fdopendir(::dup(fd))) {
            int entries = 0;
            bool socket = false;
            while (const dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) {
                    continue;
                }
                ++entries;
                struct stat s {};
                socket = std::strcmp(e->d_name, kSocketName) == 0 &&
                         ::fstatat(fd, kSocketName, &s, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISSOCK(s.st_mode) && s.st_uid == ::geteuid();
            }
            ::closedir(d);
            onlySocket = entries == 1 && socket;
        }
        if (onlySocket && nobodyListens(QFile::encodeName(socketName)) &&
            ::unlinkat(fd, kSocketName, 0) == 0) {
            ForgetOwnFile(socketName);
            removed = ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
            if (removed) {
                ForgetOwnFile(folder);
            }
        }
    }
    ::close(fd);
    return removed;
}

// The link folders of sessions that were killed stay behind with their dead socket; the start
// removes them, and nothing another user owns, a link points to or a session still uses.
void removeEndedLinkFolders(int parentFd, const QString& parent) {
    QList<QByteArray> names;
    if (DIR* d = ::fdopendir(::dup(parentFd))) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strncmp(e->d_name, kFolderPrefix, sizeof kFolderPrefix - 1) == 0) {
                names.append(QByteArray(e->d_name));
            }
        }
        ::closedir(d);
    }
    for (const QByteArray& name : names) {
        if (removeEndedLinkFolder(parentFd, parent, name.constData())) {
            LogLine(QStringLiteral("AutoQX link: removed ") + parent + QLatin1Char('/') +
                    QFile::decodeName(name) + QStringLiteral(", left by a session that ended"));
        }
    }
}

}  // namespace

AutoLinkServer::AutoLinkServer()
    : m_retry(new QTimer(this)),
      m_pump(new QTimer(this)),
      m_summary(new QTimer(this)),
      m_throttled(new QTimer(this)) {
    m_clock.start();
    m_throttled->setSingleShot(true);
    connect(m_throttled, &QTimer::timeout, this, [this] { flushThrottled(false); });
    m_pump->setSingleShot(true);
    m_pump->setTimerType(Qt::PreciseTimer);
    connect(m_pump, &QTimer::timeout, this, &AutoLinkServer::pump);
    m_summary->setSingleShot(true);
    m_summary->setInterval(static_cast<int>(AutoRequestRepeatWindowMs()));
    connect(m_summary, &QTimer::timeout, this, [this] {
        FlushAutoRequestRepeats();
        if (AutoRequestRepeatsPending()) {
            m_summary->start();
        }
    });
    m_retry->setSingleShot(true);
    m_retry->setTimerType(Qt::PreciseTimer);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier != nullptr) {
            m_notifier->setEnabled(true);
            takeConnections();
        }
    });
}

int AutoLinkServer::connectionLimit() {
    return static_cast<int>(std::clamp<qint64>(descriptorLimit() / 16, 4, kMostConnections));
}

AutoLinkServer::~AutoLinkServer() {
    // The session log closes after the link: the repeats counted last are told now or never.
    FlushAutoRequestRepeats(true);
    flushThrottled(true);
    if (!m_ended && m_unsentOfClosed > 0 && m_connections.empty()) {
        logUnsentReplies(QStringLiteral("the program ends"));
    }
    if (!m_ended && !m_connections.empty()) {
        logUnsentReplies(QStringLiteral("the program ends"));
        LogLine(QStringLiteral("AutoQX link: the program ends, no request is answered any more "
                               "(%1 connection(s) closed)")
                    .arg(m_connections.size()));
    }
    for (auto& [id, c] : m_connections) {
        c.reader.reset();
        c.writer.reset();
        if (c.fd >= 0) {
            ::close(c.fd);
        }
    }
    removeFolder();
}

void AutoLinkServer::stopListening() {
    m_retry->stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

void AutoLinkServer::removeFolder() {
    if (m_folderFd >= 0) {
        // The socket's name lies in the folder held; the server's own removal by name goes
        // through the same descriptor, and only while the name is still the socket bound there.
        struct stat named {};
        if (::fstatat(m_folderFd, kSocketName, &named, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISSOCK(named.st_mode) && m_socketIno != 0 && named.st_dev == m_socketDev &&
                named.st_ino == m_socketIno) {
                ::unlinkat(m_folderFd, kSocketName, 0);
                ForgetOwnFile(m_socketPath);
            } else {
                LogLine(QStringLiteral("AutoQX link: ") + m_socketPath +
                        QStringLiteral(" is left as it is: it is no longer the link's socket"));
            }
        }
        m_socketDev = 0;
        m_socketIno = 0;
    }
    stopListening();
    if (m_folderFd >= 0 && m_parentFd >= 0) {
        // Only the folder made, when its name still leads to it: a folder is removed only when
        // empty, and a link put in its place is not one.
        struct stat held {};
        struct stat named {};
        if (::fstat(m_folderFd, &held) == 0 &&
            ::fstatat(m_parentFd, m_folderName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (::unlinkat(m_parentFd, m_folderName.constData(), AT_REMOVEDIR) == 0) {
                ForgetOwnFile(m_folderPath);
            }
        }
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
    if (m_parentFd >= 0) {
        ::close(m_parentFd);
        m_parentFd = -1;
    }
    m_folderName.clear();
    m_folderPath.clear();
    if (!m_socketPath.isEmpty()) {
        setAutoLinkFolder(QString());
    }
    m_socketPath.clear();
}

bool AutoLinkServer::start() {
    // The user's runtime folder where it is his alone, else a folder made for this session in
    // the temporary folder, under a name no one can guess, so never one another user holds or
    // prepared.
    QString why;
    // A relative one would name a folder under wherever the program started.
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QDir::isAbsolutePath(runtime)) {
        QString real;
        m_parentFd = openPrivateFolder(runtime, real);
        if (m_parentFd >= 0) {
            why = makeFolderIn(real);
        } else {
            LogLine(QStringLiteral("AutoQX link: ") + runtime +
                    QStringLiteral(" is not private to the user, the temporary folder is used"));
        }
    }
    if (m_parentFd < 0) {
        // Empty when the temporary folder named by TMPDIR does not exist.
        const QString base = QDir::tempPath();
        if (base.isEmpty()) {
            why = QStringLiteral("the temporary folder ") + qEnvironmentVariable("TMPDIR") +
                  QStringLiteral(" does not exist");
        } else {
            why = makeFolder(base);
        }
    }
    if (why.isEmpty()) {
        return true;
    }
    removeFolder();
    LogLine(QStringLiteral("AutoQX link not started: ") + why);
    MsgBox(QStringLiteral("The automation link could not be started, so no other program can "
                          "drive Velmora in this session.\n") +
               why,
           mb::OKOnly | mb::Exclamation, QStringLiteral("Automation Link"));
    return false;
}

QString AutoLinkServer::makeFolder(const QString& base) {
    const QByteArray basePath = QFile::encodeName(base);
    m_parentFd = ::open(basePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_parentFd < 0) {
        return QStringLiteral("no folder for its socket in ") + base + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(errno));
    }
    // Another user who may rename what lies in the folder could move the link folder away and
    // put his own in its place: the folder is his or the user's, and open to others only with
    // the sticky bit, which keeps their hands off names they do not own.
    struct stat st {};
    if (::fstat(m_parentFd, &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
        ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0)) {
        return base + QStringLiteral(
                          " is open to other users (others may write to it and it "
                          "has no sticky bit, or another user owns it)");
    }
    return makeFolderIn(base);
}

QString AutoLinkServer::makeFolderIn(const QString& base) {
    struct stat st {};
    removeEndedLinkFolders(m_parentFd, base);
    for (int attempt = 0; attempt < 100 && m_folderFd < 0; ++attempt) {
        static constexpr char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray name(kFolderPrefix);
        for (int i = 0; i < 6; ++i) {
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)];
        }
        if (::mkdirat(m_parentFd, name.constData(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return QStringLiteral("no folder for its socket in ") + base + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        }
        m_folderName = name;
        // On the record at once: a later start removes what a kill left of it, and only that.
        m_folderPath = base + QLatin1Char('/') + QFile::decodeName(name);
        RecordOwnEntry(m_folderPath);
        m_folderFd =
            ::openat(m_parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_folderFd < 0) {
            return QStringLiteral("the folder made in ") + base +
                   QStringLiteral(" could not be opened: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (m_folderFd < 0) {
        return QStringLiteral("no free name for its folder in ") + base;
    }
    const QString folder = base + QLatin1Char('/') + QFile::decodeName(m_folderName);
    if (::fstat(m_folderFd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        return folder + QStringLiteral(" is not private to the user");
    }
    // Held for as long as this session lives, before the socket is there: a later start takes
    // a folder whose lock it can take for one a killed session left.
    if (::flock(m_folderFd, LOCK_EX | LOCK_NB) != 0) {
        LogLine(QStringLiteral("AutoQX link: no lock on ") + folder + QStringLiteral(": ") +
                QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The socket is made in the folder held, whatever its name leads to meanwhile.
    const QByteArray bound = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_folderFd) +
                             '/' + QByteArray(kSocketName);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, bound.constData(), static_cast<size_t>(bound.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 50) != 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) {
            ::close(fd);
        }
        return QStringLiteral("the socket in ") + folder + QStringLiteral(" could not be made: ") +
               error;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The session's end removes this socket only: whatever else comes to bear its name stays.
    if (struct stat made{}; ::fstatat(m_folderFd, kSocketName, &made, AT_SYMLINK_NOFOLLOW) == 0) {
        m_socketDev = made.st_dev;
        m_socketIno = made.st_ino;
    }
    RecordOwnEntry(folder + QLatin1Char('/') + QLatin1String(kSocketName));
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AutoLinkServer::takeConnections);
    m_socketPath = folder + QLatin1Char('/') + QLatin1String(kSocketName);
    setAutoLinkFolder(folder);
    return QString();
}

QString AutoLinkServer::fullServerName() const {
    return m_socketPath;
}

namespace {

QString withCount(const QString& text, int more) {
    return more == 0
               ? text
               : text + QStringLiteral(" (and %1 more times since the last such line)").arg(more);
}

}  // namespace

void AutoLinkServer::logThrottled(LogThrottle& throttle, const QString& text) {
    const qint64 now = m_clock.elapsed();
    if (throttle.lastAt >= 0 && now - throttle.lastAt < kLogEveryMs) {
        ++throttle.left;
        throttle.last = text;
        if (!m_throttled->isActive()) {
            m_throttled->start(static_cast<int>(kLogEveryMs - (now - throttle.lastAt)));
        }
        return;
    }
    LogLine(withCount(text, throttle.left));
    throttle.lastAt = now;
    throttle.left = 0;
}

void AutoLinkServer::flushThrottled(bool all) {
    const qint64 now = m_clock.elapsed();
    qint64 next = -1;
    for (LogThrottle* t : {&m_closedIdle, &m_closedUnread, &m_closedBusiest, &m_closedUntaken,
                           &m_dropped, &m_refused, &m_acceptFailed, &m_overlong}) {
        if (t->left == 0) {
            continue;
        }
        const qint64 due = t->lastAt + kLogEveryMs;
        if (!all && now < due) {
            next = next < 0 ? due : std::min(next, due);
            continue;
        }
        // The last one left out is written, with the count of the others.
        LogLine(withCount(t->last, t->left - 1));
        t->lastAt = now;
        t->left = 0;
        t->last.clear();
    }
    if (all) {
        m_throttled->stop();
    } else if (next >= 0) {
        m_throttled->start(static_cast<int>(next - now));
    }
}

void AutoLinkServer::takeConnections() {
    if (endedBySession()) {
        return;
    }
    // A few at a time, then the link rests as long as they took: a client that connects as fast
    // as it can gets no more of the event loop than the pump's requests.
    QElapsedTimer took;
    took.start();
    for (int taken = 0; m_listenFd >= 0;) {
        if (taken == kAcceptsAtATime) {
            m_notifier->setEnabled(false);
            m_retry->start(restMs(took.nsecsElapsed()));
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            ++taken;
            addConnection(fd);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED || error == EPROTO) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            return;
        }
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            // The client waits in the socket's queue until descriptors are free again; the
            // link itself goes on.
            logThrottled(m_acceptFailed,
                         QStringLiteral("AutoQX link: a connection could not be taken (") +
                             QString::fromLocal8Bit(std::strerror(error)) +
                             QStringLiteral("), tried again shortly"));
            m_notifier->setEnabled(false);
            m_retry->start(kAcceptRetryMs);
            return;
        }
        linkFailed(error);
        return;
    }
}

void AutoLinkServer::addConnection(int fd) {
    const bool full = static_cast<int>(m_connections.size()) >= connectionLimit();
    const bool lowOnDescriptors = fd >= descriptorCeiling();
    if ((full || lowOnDescriptors) && !makeRoom()) {
        ::close(fd);
        logThrottled(m_refused,
                     full ? QStringLiteral("AutoQX link: a connection was refused: %1 connections "
                                           "are open, each with one request in hand")
                                .arg(m_connections.size())
                          : QStringLiteral("AutoQX link: a connection was refused: the program "
                                           "needs its remaining descriptors"));
        return;
    }
    const ConnectionId id = m_nextId++;
    Connection& c = m_connections[id];
    c.fd = fd;
    c.lastActive = m_clock.elapsed();
    c.reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    c.writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    c.writer->setEnabled(false);
    connect(c.reader.get(), &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
    // Replies taken by the client let its next lines in and its next requests run.
    connect(c.writer.get(), &QSocketNotifier::activated, this, [this, id] {
        const auto it = m_connections.find(id);
        if (it == m_connections.end()) {
            return;
        }
        if (!sendReplies(it->second)) {
            hungUp(id);
            return;
        }
        readFrom(id);
        closeIfDone(id);
        schedulePump();
    });
    // Sent before the connection came to be seen.
    readFrom(id);
}

bool AutoLinkServer::makeRoom() {
    // A request that runs keeps its connection: its reply is on the way.
    auto unread = m_connections.end();
    auto idlest = m_connections.end();
    auto busiest = m_connections.end();
    auto untaken = m_connections.end();
    qint64 mostUntaken = 0;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        Connection& c = it->second;
        if (c.inProgress || c.fd < 0) {
            continue;
        }
        // Only one that has sent all can have hung up; the check is a call to the system.
        if (c.sentAll && peerHungUp(c.fd)) {
            // No one waits for its replies: its room is free at once.
            hungUp(it->first);
            return true;
        }
        noteTaken(c);
        const qint64 lying = c.inSocket + c.out.size();
        if (notReading(c)) {
            if (unread == m_connections.end() || c.unreadSince < unread->second.unreadSince) {
                unread = it;
            }
        } else if (lying > 0 &&
                   (c.lastTaken < 0 || m_clock.elapsed() - c.lastTaken >= kNotReadingMs)) {
            // Its socket still had room, so it does not count as not reading yet; but its client
            // leaves its replies there, where one that reads takes them as they come.
            if (lying > mostUntaken) {
                mostUntaken = lying;
                untaken = it;
            }
        } else if (c.requests.isEmpty() && c.out.isEmpty()) {
            if (idlest == m_connections.end() || c.lastActive < idlest->second.lastActive) {
                idlest = it;
            }
        } else if (c.requests.size() > 1 && (busiest == m_connections.end() ||
                                             c.requests.size() > busiest->second.requests.size())) {
            busiest = it;
        }
    }
    const qsizetype open = static_cast<qsizetype>(m_connections.size());
    if (unread != m_connections.end()) {
        logThrottled(m_closedUnread,
                     QStringLiteral("AutoQX link: %1 connections are open, one whose client does "
                                    "not take its replies is closed")
                         .arg(open));
        closeConnection(unread, QString());
    } else if (untaken != m_connections.end()) {
        logThrottled(m_closedUntaken,
                     QStringLiteral("AutoQX link: %1 connections are open, one whose client "
                                    "leaves its replies untaken is closed")
                         .arg(open));
        closeConnection(untaken, QString());
    } else if (idlest != m_connections.end()) {
        logThrottled(m_closedIdle, QStringLiteral("AutoQX link: %1 connections are open, the one "
                                                  "idle longest is closed")
                                       .arg(open));
        closeConnection(idlest, QString());
    } else if (busiest != m_connections.end()) {
        logThrottled(m_closedBusiest,
                     QStringLiteral("AutoQX link: %1 connections are open, the one with the most "
                                    "requests waiting is closed")
                         .arg(open));
        closeConnection(busiest, QString());
    } else {
        return false;
    }
    return true;
}

void AutoLinkServer::closeConnection(ConnectionMap::iterator it, const QString& why) {
    Connection& c = it->second;
    if (!why.isEmpty()) {
        dropRequests(c, why);
    }
    c.requests.clear();
    // Its replies are in the log as responses: the count of those that never went is told with
    // the others left unsent.
    if (!m_ended) {
        m_unsentOfClosed += c.out.count('\n');
    }
    closeDescriptor(c);
    c.out.clear();
    if (!c.inProgress) {
        m_connections.erase(it);
    }
}

void AutoLinkServer::dropRequests(Connection& c, const QString& why) {
    // What the client sent beyond the lines read is still in the socket, or in hand unsplit.
    int pending = 0;
    if (c.fd >= 0 && ::ioctl(c.fd, FIONREAD, &pending) != 0) {
        pending = 0;
    }
    const qint64 unread = qint64(pending) + c.in.size() + c.line.size();
    if (c.requests.isEmpty() && unread == 0) {
        return;
    }
    QString text = QStringLiteral("AutoQX link: ") + why + QStringLiteral(": ");
    text += c.requests.isEmpty()
                ? QStringLiteral("no whole request of it was read")
                : QStringLiteral("%1 request(s) read from it were not run").arg(c.requests.size());
    text += unread == 0 ? QStringLiteral(", and it had sent nothing more")
            : c.requests.isEmpty()
                ? QStringLiteral("; what it sent (%1 bytes) was not read").arg(unread)
                : QStringLiteral("; what it sent after them (%1 bytes) was not read").arg(unread);
    // A client that connects, sends and hangs up as fast as it can would fill the log.
    logThrottled(m_dropped, text);
    c.requests.clear();
}

void AutoLinkServer::hungUp(ConnectionId id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) {
        return;
    }
    // A request in progress finds its connection gone when it ends, and removes it then.
    closeConnection(it, QStringLiteral("the client closed its connection"));
}

void AutoLinkServer::closeDescriptor(Connection& c) {
    for (std::unique_ptr<QSocketNotifier>* n : {&c.reader, &c.writer}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->disconnect();
            n->release()->deleteLater();
        }
    }
    if (c.fd >= 0) {
        ::close(c.fd);
        c.fd = -1;
    }
}

void AutoLinkServer::closeIfDone(ConnectionId id) {
    const auto it = m_connections.find(id);
    if (it != m_connections.end()) {
        const Connection& c = it->second;
        if (c.sentAll && c.in.isEmpty() && c.requests.isEmpty() && !c.inProgress &&
            c.out.isEmpty()) {
            hungUp(id);
        }
    }
}

void AutoLinkServer::noteTaken(Connection& c) {
    const int queued = queuedInSocket(c.fd);
    if (queued < c.inSocket) {
        c.lastTaken = m_clock.elapsed();
    }
    c.inSocket = queued;
}

bool AutoLinkServer::sendReplies(Connection& c) {
    bool sent = false;
    noteTaken(c);
    while (!c.out.isEmpty() && c.fd >= 0) {
        const ssize_t n =
            ::send(c.fd, c.out.constData(), static_cast<size_t>(std::min(c.out.size(), kSendPiece)),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.remove(0, n);
            sent = true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        return false;
    }
    if (sent) {
        c.inSocket = queuedInSocket(c.fd);
    }
    if (c.out.isEmpty()) {
        c.unreadSince = -1;
    } else if (c.unreadSince < 0 || sent) {
        // Room in the socket means the client took replies.
        c.unreadSince = m_clock.elapsed();
        c.queued = queuedInSocket(c.fd);
    }
    if (c.writer) {
        c.writer->setEnabled(!c.out.isEmpty());
    }
    return c.fd >= 0;
}

bool AutoLinkServer::notReading(Connection& c) {
    if (c.unreadSince < 0) {
        return false;
    }
    // The socket holds less than it did: the client took some since.
    if (const int queued = queuedInSocket(c.fd); queued < c.queued) {
        c.queued = queued;
        c.unreadSince = m_clock.elapsed();
    }
    return m_clock.elapsed() - c.unreadSince >= kNotReadingMs;
}

bool AutoLinkServer::heldBack(const Connection& c) {
    return c.requests.size() >= kMostWaitingLines || c.out.size() >= kMostUnreadReplyBytes;
}

void AutoLinkServer::readFrom(ConnectionId id) {
    if (endedBySession()) {
        return;
    }
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || it->second.fd < 0) {
        return;
    }
    Connection& c = it->second;
    c.lastActive = m_clock.elapsed();
    bool queued = false;
    bool gone = false;
    // Line by line, so that what is left waits in the socket while the connection is held back.
    while (!heldBack(c)) {
        if (c.in.isEmpty()) {
            if (c.sentAll) {
                break;
            }
            char buffer[kReadChunk];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                c.in = QByteArray(buffer, n);
                continue;
            }
            if (n == 0) {
                c.sentAll = true;
                // The end of its input ends its last request, as it ends a line of a file.
                if (c.line.isEmpty() && !c.overlong) {
                    break;
                }
                c.in = QByteArray(1, '\n');
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            gone = errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
        const qsizetype end = c.in.indexOf('\n');
        const qsizetype size = end < 0 ? c.in.size() : end;
        const qsizetype room = kMaxLine - c.line.size();
        if (size > room) {
            c.overlong = true;
        }
        c.line.append(c.in.constData(), std::min(size, room));
        c.in.remove(0, end < 0 ? size : end + 1);
        if (end < 0) {
            continue;
        }
        if (c.overlong) {
            // A client may send nothing but such lines.
            logThrottled(m_overlong,
                         QStringLiteral("AutoQX request longer than %1 bytes: its start is used")
                             .arg(kMaxLine));
        }
        // Bytes that are no UTF-8 are logged as they came.
        c.requests.append(TextKeepingBytes(c.line).trimmed());
        c.line.clear();
        c.overlong = false;
        queued = true;
    }
    if (gone) {
        hungUp(id);
        return;
    }
    if (c.reader) {
        c.reader->setEnabled(!c.sentAll && !heldBack(c));
    }
    if (queued) {
        // Later, from the event loop: a request that waits for its user runs one (its
        // dialog's), in which the requests of other connections are still answered.
        schedulePump();
    } else {
        closeIfDone(id);
    }
}

void AutoLinkServer::schedulePump() {
    // A rest in course is kept: the link's share of the event loop stays bounded.
    if (!m_ended && !m_pump->isActive()) {
        m_pump->start(0);
    }
}

int AutoLinkServer::restMs(qint64 usedNs) {
    // A pass that ran long (a request that ran a command) is not followed by a long rest: the
    // rest is only there to let the event loop go round.
    const qint64 used = std::clamp<qint64>(usedNs / 1'000'000, 1, kPassNs / 1'000'000);
    const bool userBusy = dispatchState().MMBusy || QApplication::activeModalWidget() != nullptr;
    return static_cast<int>(used * (userBusy ? kRestWhileUserBusy : 1));
}

void AutoLinkServer::pump() {
    if (endedBySession()) {
        return;
    }
    // The exit the user chose while a command ran holds no client up: until it is decided the
    // requests that would act are answered busy (HandleAutoRequest), the others as usual.
    QElapsedTimer pass;
    pass.start();
    bool more = false;
    while ((more = serveNext()) && !m_ended && pass.nsecsElapsed() < kPassNs) {
    }
    if (more && !m_ended) {
        m_pump->start(restMs(pass.nsecsElapsed()));
    }
    if (AutoRequestRepeatsPending() && !m_summary->isActive()) {
        m_summary->start();
    }
}

void AutoLinkServer::endSession() {
    if (!m_ended) {
        shutDown(QStringLiteral("the session ends"));
    }
}

bool AutoLinkServer::endedBySession() {
    if (m_ended) {
        return true;
    }
    if (boxWait() != BoxWait::SessionEnd) {
        return false;
    }
    shutDown(QStringLiteral("the session ends"));
    return true;
}

void AutoLinkServer::shutDown(const QString& why) {
    m_ended = true;
    m_pump->stop();
    FlushAutoRequestRepeats(true);
    flushThrottled(true);
    logUnsentReplies(why);
    int closed = 0;
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        const auto at = it++;
        closeConnection(at, QString());
        ++closed;
    }
    // New clients are refused rather than left waiting for a program that ends.
    stopListening();
    LogLine(
        QStringLiteral("AutoQX link: ") + why +
        QStringLiteral(", no request is answered any more (%1 connection(s) closed)").arg(closed));
}

void AutoLinkServer::logUnsentReplies(const QString& why) {
    qint64 unsent = std::exchange(m_unsentOfClosed, 0);
    for (auto& [id, c] : m_connections) {
        // What the socket takes now still goes.
        if (!c.out.isEmpty() && c.fd >= 0) {
            sendReplies(c);
        }
        unsent += c.out.count('\n');
    }
    if (unsent > 0) {
        LogLine(QStringLiteral("AutoQX link: ") + why +
                QStringLiteral(", %1 reply(ies) made are not sent (to requests the log tells of "
                               "above, written with their response or counted): their clients "
                               "had not taken the replies before them, or the link closed their "
                               "connections for it")
                    .arg(unsent));
    }
}

bool AutoLinkServer::serveNext() {
    // The next connection after the one served last that has a request and none in progress:
    // a connection's backlog holds up no other.
    auto next = m_connections.end();
    // A client that has not taken its replies gets no more until it has.
    const auto ready = [](const Connection& c) {
        return !c.inProgress && !c.requests.isEmpty() && c.out.size() < kMostUnreadReplyBytes;
    };
    for (auto it = m_connections.upper_bound(m_lastServed); it != m_connections.end(); ++it) {
        if (ready(it->second)) {
            next = it;
            break;
        }
    }
    for (auto it = m_connections.begin(); next == m_connections.end() && it != m_connections.end();
         ++it) {
        if (ready(it->second)) {
            next = it;
        }
    }
    if (next == m_connections.end()) {
        return false;
    }
    const ConnectionId id = next->first;
    Connection& c = next->second;
    m_lastServed = id;
    if (c.fd < 0 || peerHungUp(c.fd)) {
        // Gone while its lines waited: no one is there to read their replies.
        hungUp(id);
        return true;
    }
    const QString request = c.requests.takeFirst();
    c.inProgress = true;
    ++m_depth;
    QString reply;
    // While it runs, no window takes the keyboard focus.
    const bool wasBusy = shellState().AutomationBusy;
    shellState().AutomationBusy = true;
    // The client waits for its reply: a message box the request raises must not wait for a user.
    const BoxWait before = boxWait();
    if (before != BoxWait::SessionEnd) {
        boxWait() = BoxWait::Automation;
    }
    // A dialog that waits for the user is his, and so is one another request waits in: nothing
    // may change beneath it.
    // What goes out, as the code below sends it: the log tells that, not what might have.
    const auto sent = [this, id](const QString& given) {
        if (m_ended || boxWait() == BoxWait::SessionEnd) {
            return AutoReplyOut{false, QStringLiteral("the session ends")};
        }
        // A client gone while its request ran is seen only here: its connection is not read
        // meanwhile.
        if (const auto it = m_connections.find(id);
            it == m_connections.end() || it->second.fd < 0 || peerHungUp(it->second.fd)) {
            return AutoReplyOut{false, QStringLiteral("its connection has closed")};
        }
        return AutoReplyOut{true, given.isEmpty() ? m_lastReply : given};
    };
    // A menu the user has open comes first too: the item he chooses is carried out, not refused
    // for a run a request began meanwhile.
    HandleAutoRequest(request, reply,
                      m_depth > 1 || QApplication::activeModalWidget() != nullptr ||
                          QApplication::activePopupWidget() != nullptr,
                      sent);
    if (boxWait() != BoxWait::SessionEnd) {
        boxWait() = before;
    }
    shellState().AutomationBusy = wasBusy;
    if (!wasBusy) {
        StartUsersTurnOnceRequestEnded();
    }
    // An empty reply leaves the box as it was.
    if (!reply.isEmpty()) {
        m_lastReply = reply;
    }
    --m_depth;
    // The connection may have gone, and others come and gone, while the request ran; once the
    // session end has begun, no reply goes out.
    if (endedBySession()) {
        return false;
    }
    if (const auto it = m_connections.find(id); it != m_connections.end()) {
        Connection& done = it->second;
        done.inProgress = false;
        done.lastActive = m_clock.elapsed();
        done.out += m_lastReply.toUtf8() + '\n';
        if (done.fd >= 0 && sendReplies(done)) {
            // Its lines held back in the socket, now that there is room.
            readFrom(id);
            closeIfDone(id);
        } else {
            hungUp(id);
        }
    }
    return true;
}

void AutoLinkServer::linkFailed(int error) {
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    delete m_notifier;
    m_notifier = nullptr;
    LogLine(QStringLiteral("AutoQX link stopped: its socket failed (") + why + QStringLiteral(")"));
    // Told from the event loop, not from within the socket's own notice.
    QTimer::singleShot(0, this, [why] {
        MsgBox(QStringLiteral("The automation link stopped, so no other program can drive "
                              "Velmora for the rest of this session.\nIts socket failed: ") +
                   why,
               mb::OKOnly | mb::Exclamation, QStringLiteral("Automation Link"));
    });
}
