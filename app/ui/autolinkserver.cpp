#include "app/ui/autolinkserver.h"

#include "app/autolink.h"
#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace {

// Requests longer than this are no requests; the client is dropped rather than buffered.
constexpr qsizetype kMaxLine = 64 * 1024;

}  // namespace

AutoLinkServer::AutoLinkServer() : m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AutoLinkServer::accept);
}

AutoLinkServer::~AutoLinkServer() = default;

bool AutoLinkServer::start() {
    const QString name = QStringLiteral("TarvoAutoQX-%1-%2")
                             .arg(static_cast<qulonglong>(getuid()))
                             .arg(static_cast<qlonglong>(getpid()));
    // A socket file left by an ended process of the same id would block the name.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        LogLine(QStringLiteral("AutoQX link not started: ") + m_server->errorString());
        return false;
    }
    return true;
}

QString AutoLinkServer::fullServerName() const {
    return m_server->fullServerName();
}

void AutoLinkServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void AutoLinkServer::readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxLine);
        m_queue.append({socket, QString::fromUtf8(line).trimmed()});
    }
    if (socket->bytesAvailable() > kMaxLine) {
        socket->abort();
        return;
    }
    // Later, so that a request never runs inside another one's event loop.
    QTimer::singleShot(0, this, &AutoLinkServer::runNext);
}

void AutoLinkServer::runNext() {
    if (m_running || m_queue.isEmpty()) {
        return;
    }
    m_running = true;
    const Pending p = m_queue.takeFirst();
    QString reply;
    // While it runs, no window takes the keyboard focus.
    shellState().AutomationBusy = true;
    // The client waits for its reply: a message box the request raises must not wait for a user.
    const BoxWait before = boxWait();
    if (before == BoxWait::User) {
        boxWait() = BoxWait::Automation;
    }
    HandleAutoRequest(p.request, reply);
    if (boxWait() == BoxWait::Automation) {
        boxWait() = before;
    }
    shellState().AutomationBusy = false;
    // An empty reply leaves the box as it was.
    if (!reply.isEmpty()) {
        m_lastReply = reply;
    }
    if (p.socket) {
        p.socket->write(m_lastReply.toUtf8() + '\n');
        p.socket->flush();
    }
    m_running = false;
    if (!m_queue.isEmpty()) {
        QTimer::singleShot(0, this, &AutoLinkServer::runNext);
    }
}
