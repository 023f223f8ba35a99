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
class QTemporaryDir;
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
    QString fullServerName() const;
    // The reply box's text.
    const QString& lastReply() const { return m_lastReply; }

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QLocalSocket* key;  // the connection, also once it is gone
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
    // Connections whose request is in progress: their later lines wait, so that replies keep the
    // order of the requests.
    QSet<QLocalSocket*> m_inProgress;
    int m_depth = 0;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The folder's lock, held for the session's life.
    int m_folderLock = -1;
};
