#include "app/ui/autolinkserver.h"

#include "app/autolink.h"
#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <algorithm>

namespace {

// Only the start of a request is used; the rest of a longer line is read and dropped, so that
// one line is always one request with one reply.
constexpr qsizetype kMaxLine = 64 * 1024;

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
// killed left it: the user's own private folder, no link symlink, holding only its socket, no
// session holding its lock and nobody listening on the socket. True when it went.
bool removeEndedLinkFolder(int parentFd, const QString& parent, const char* name) {
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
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
        const QByteArray socketPath =
            QFile::encodeName(parent) + '/' + QByteArray(name) + '/' + kSocketName;
        if (onlySocket && nobodyListens(socketPath) && ::unlinkat(fd, kSocketName, 0) == 0) {
            removed = ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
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

AutoLinkServer::AutoLinkServer() : m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &AutoLinkServer::accept);
}

AutoLinkServer::~AutoLinkServer() {
    removeFolder();
}

void AutoLinkServer::removeFolder() {
    if (m_folderFd >= 0) {
        // The socket's name lies in the folder held; the server's own removal by name goes
        // through the same descriptor.
        ::unlinkat(m_folderFd, kSocketName, 0);
    }
    m_server->close();
    if (m_folderFd >= 0 && m_parentFd >= 0) {
        // Only the folder made, when its name still leads to it: a folder is removed only when
        // empty, and a link put in its place is not one.
        struct stat held {};
        struct stat named {};
        if (::fstat(m_folderFd, &held) == 0 &&
            ::fstatat(m_parentFd, m_folderName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(m_parentFd, m_folderName.constData(), AT_REMOVEDIR);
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
    m_socketPath.clear();
}

bool AutoLinkServer::start() {
    // The user's runtime folder where it is his alone, else a folder made for this session in
    // the temporary folder, under a name no one can guess, so never one another user holds or
    // prepared.
    QString why;
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty()) {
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
    if (!m_server->listen(fd)) {
        ::close(fd);
        return m_server->errorString();
    }
    m_socketPath = folder + QLatin1Char('/') + QLatin1String(kSocketName);
    return QString();
}

QString AutoLinkServer::fullServerName() const {
    return m_socketPath;
}

void AutoLinkServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const ConnectionId id = m_nextId++;
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, id] { readFrom(socket, id); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, id] { m_lines.remove(id); });
    }
}

void AutoLinkServer::readFrom(QLocalSocket* socket, ConnectionId id) {
    LineBuffer& buffer = m_lines[id];
    const QByteArray data = socket->readAll();
    qsizetype from = 0;
    while (from < data.size()) {
        const qsizetype end = data.indexOf('\n', from);
        const qsizetype stop = end < 0 ? data.size() : end;
        const qsizetype room = kMaxLine - buffer.line.size();
        if (stop - from > room) {
            buffer.overlong = true;
        }
        buffer.line.append(data.constData() + from, std::min(stop - from, room));
        if (end < 0) {
            break;
        }
        if (buffer.overlong) {
            LogLine(QStringLiteral("AutoQX request longer than %1 bytes: its start is used")
                        .arg(kMaxLine));
        }
        m_queue.append({socket, id, QString::fromUtf8(buffer.line).trimmed()});
        buffer = LineBuffer{};
        from = end + 1;
    }
    // Later, from the event loop: a request that waits for its user runs one (its dialog's),
    // in which the requests of other connections are still answered.
    QTimer::singleShot(0, this, &AutoLinkServer::runNext);
}

void AutoLinkServer::runNext() {
    // The first request of a connection that has none in progress.
    qsizetype at = 0;
    while (at < m_queue.size() && m_inProgress.contains(m_queue[at].key)) {
        ++at;
    }
    if (at == m_queue.size()) {
        return;
    }
    const Pending p = m_queue.takeAt(at);
    m_inProgress.insert(p.key);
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
    HandleAutoRequest(p.request, reply,
                      m_depth > 1 || QApplication::activeModalWidget() != nullptr);
    if (boxWait() != BoxWait::SessionEnd) {
        boxWait() = before;
    }
    shellState().AutomationBusy = wasBusy;
    // An empty reply leaves the box as it was.
    if (!reply.isEmpty()) {
        m_lastReply = reply;
    }
    if (p.socket) {
        p.socket->write(m_lastReply.toUtf8() + '\n');
        p.socket->flush();
    }
    --m_depth;
    m_inProgress.remove(p.key);
    if (!m_queue.isEmpty()) {
        QTimer::singleShot(0, this, &AutoLinkServer::runNext);
    }
}
