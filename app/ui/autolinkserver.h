#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The automation link on a per-user local socket: a client writes one request line
// ("code|args", UTF-8, newline) and reads one reply line, the reply box's text after the
// request. Requests run one at a time on the user-interface thread.
class AutoLinkServer : public QObject {
public:
    AutoLinkServer();
    ~AutoLinkServer() override;
    // Listens on a fresh socket of this process; false when the socket cannot be made.
    bool start();
    QString fullServerName() const;
    // The reply box's text.
    const QString& lastReply() const { return m_lastReply; }

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QString request;
    };
    void accept();
    void readFrom(QLocalSocket* socket);
    void runNext();

    QLocalServer* m_server;
    // What a client has sent of its current line; past the limit only its end is looked for.
    struct LineBuffer {
        QByteArray line;
        bool overlong = false;
    };
    QHash<QLocalSocket*, LineBuffer> m_lines;
    QList<Pending> m_queue;
    QString m_lastReply;
    bool m_running = false;
};
