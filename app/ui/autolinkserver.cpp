#include "app/ui/autolinkserver.h"

#include "app/autolink.h"
#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

namespace {

// Only the start of a request is used; the rest of a longer line is read and dropped, so that
// one line is always one request with one reply.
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
        m_queue.append({socket, QString::fromUtf8(buffer.line).trimmed()});
        buffer = LineBuffer{};
        from = end + 1;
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
    // A dialog that waits for the user is his: nothing may change beneath it.
    HandleAutoRequest(p.request, reply, QApplication::activeModalWidget() != nullptr);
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
