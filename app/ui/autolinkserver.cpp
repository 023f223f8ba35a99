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
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Only the start of a request is used; the rest of a longer line is read and dropped, so that
// one line is always one request with one reply.
constexpr qsizetype kMaxLine = 64 * 1024;

// A folder no other user can write to or look into: no one else can take the socket's name
// there, before or after the link starts.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

AutoLinkServer::AutoLinkServer() : m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AutoLinkServer::accept);
}

AutoLinkServer::~AutoLinkServer() {
    // The socket goes before its folder.
    m_server->close();
}

bool AutoLinkServer::start() {
    // The user's runtime folder where it is his alone, else a folder made for this session in
    // the temporary folder: made anew under a name no one can guess, so never one another user
    // holds or prepared.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!base.isEmpty() && !isPrivateFolder(base)) {
        LogLine(QStringLiteral("AutoQX link: ") + base +
                QStringLiteral(" is not private to the user, the temporary folder is used"));
        base.clear();
    }
    if (base.isEmpty()) {
        // Empty when the temporary folder named by TMPDIR does not exist.
        base = QDir::tempPath();
    }
    QString why;
    if (base.isEmpty()) {
        why = QStringLiteral("the temporary folder ") + qEnvironmentVariable("TMPDIR") +
              QStringLiteral(" does not exist");
    } else {
        m_folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/TarvoAutoQX-XXXXXX"));
        if (!m_folder->isValid()) {
            why = QStringLiteral("no folder for its socket in ") + base + QStringLiteral(": ") +
                  m_folder->errorString();
        } else if (!isPrivateFolder(m_folder->path())) {
            why = m_folder->path() + QStringLiteral(" is not private to the user");
        } else if (!m_server->listen(m_folder->filePath(QStringLiteral("link")))) {
            why = m_server->errorString();
        }
    }
    if (why.isEmpty()) {
        return true;
    }
    m_folder.reset();
    LogLine(QStringLiteral("AutoQX link not started: ") + why);
    MsgBox(QStringLiteral("The automation link could not be started, so no other program can "
                          "drive Velmora in this session.\n") +
               why,
           mb::OKOnly | mb::Exclamation, QStringLiteral("Automation Link"));
    return false;
}

QString AutoLinkServer::fullServerName() const {
    return m_server->fullServerName();
}

void AutoLinkServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_lines.remove(socket); });
    }
}

void AutoLinkServer::readFrom(QLocalSocket* socket) {
    LineBuffer& buffer = m_lines[socket];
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
        m_queue.append({socket, socket, QString::fromUtf8(buffer.line).trimmed()});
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
