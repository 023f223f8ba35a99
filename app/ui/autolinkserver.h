#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// The automation link on a per-user local socket: a client writes one request line
// ("code|args", UTF-8, newline) and reads one reply line, the reply box's text after the
// request. Requests run one at a time on the user-interface thread.
class AutoLinkServer : public QObject {
public:
    AutoLinkServer();
    ~AutoLinkServer() override;
    // Listens on a fresh socket in a folder only this user can write; false, after telling the
    // user, when the socket cannot be made.
    bool start();
    // The socket's path as clients use it.
    QString fullServerName() const;
    // The reply box's text.
    const QString& lastReply() const { return m_lastReply; }

private:
    // A connection's own number: a socket's address is taken again by the next connection once
    // the socket is gone, while a request of the gone one may still be waiting.
    using ConnectionId = quint64;
    struct Pending {
        QPointer<QLocalSocket> socket;
        ConnectionId key;  // the connection, also once it is gone
        QString request;
    };
    void accept();
    void readFrom(QLocalSocket* socket, ConnectionId id);
    void runNext();
    // Takes down the socket and the folder made for it, through the descriptors held: never by
    // a path, which another user might have turned elsewhere.
    void removeFolder();
    // Makes the link folder and its socket in base; why not, or empty when done.
    QString makeFolder(const QString& base);
    // The same in the folder held open as m_parentFd, whose path clients use is base.
    QString makeFolderIn(const QString& base);

    QLocalServer* m_server;
    // What a client has sent of its current line; past the limit only its end is looked for.
    struct LineBuffer {
        QByteArray line;
        bool overlong = false;
    };
    QHash<ConnectionId, LineBuffer> m_lines;
    ConnectionId m_nextId = 1;
    QList<Pending> m_queue;
    QString m_lastReply;
    // Connections whose request is in progress: their later lines wait, so that replies keep the
    // order of the requests.
    QSet<ConnectionId> m_inProgress;
    int m_depth = 0;
    // The folder the link folder was made in, the link folder (holding its lock for the session's
    // life), its name and the socket's path as clients use it.
    int m_parentFd = -1;
    int m_folderFd = -1;
    QByteArray m_folderName;
    QString m_socketPath;
};
