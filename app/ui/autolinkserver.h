#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

// The automation link on a per-user local socket: a client writes one request line
// ("code|args", UTF-8, newline) and reads one reply line, the reply box's text after the
// request. Requests run one at a time on the user-interface thread, the connections in turn. The
// link holds a bounded number of connections, so that a client that leaves its connections open
// never takes the descriptors the program needs for its own work.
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
    // The session ends: from now on nothing is answered, every connection is closed and new
    // ones are refused, the replies left unsent logged.
    void endSession();
    // The most connections held at once under the descriptor limit in force.
    static int connectionLimit();

private:
    // A connection's own number: a socket's address is taken again by the next connection once
    // the socket is gone, while a request of the gone one may still be waiting.
    using ConnectionId = quint64;
    struct Connection {
        // The connection's descriptor, read and written by the link itself: a client that shuts
        // its sending side after its request (as many command-line tools do) still gets its
        // reply. -1 once closed.
        int fd = -1;
        std::unique_ptr<QSocketNotifier> reader;
        std::unique_ptr<QSocketNotifier> writer;
        // Bytes read and not yet taken into lines (at most one read's worth).
        QByteArray in;
        // What the client has sent of its current line; past the limit only its end is looked
        // for.
        QByteArray line;
        bool overlong = false;
        // The client has shut its sending side: no more lines come, its replies still go.
        bool sentAll = false;
        // Whole lines not yet run, oldest first.
        QList<QString> requests;
        // Replies the client has not taken yet.
        QByteArray out;
        // A request of it runs: its later lines wait, so that replies keep the order of the
        // requests.
        bool inProgress = false;
        // When it last sent or was answered, for choosing the longest idle one to close.
        qint64 lastActive = 0;
        // Since when its replies wait for its client to take them (-1: they do not), reset
        // whenever the client is seen taking some: a client that does not read holds its
        // requests only for that, one that reads slowly is still there.
        qint64 unreadSince = -1;
        // The bytes of its replies in the socket not yet taken by the client, when last seen.
        int queued = 0;
        // When its client was last seen taking replies from the socket (-1: never), and the
        // bytes there after the last send: a client that pipelines and reads takes them, one
        // that never reads leaves them, also while the socket still has room for more.
        qint64 lastTaken = -1;
        int inSocket = 0;
    };
    using ConnectionMap = std::map<quint64, Connection>;
    // Log lines of one kind that a hostile client could repeat thousands of times a second: the
    // first, then at most one a few seconds with the count of those left out.
    struct LogThrottle {
        qint64 lastAt = -1;
        int left = 0;
        QString last;  // the line of the last one left out
    };
    void takeConnections();
    void addConnection(int fd);
    // Makes room for a new connection when the link is full: closes first a connection whose
    // client has hung up, then one whose client has taken none of its replies for a while, then
    // the one with the most replies lying untaken in its socket whose client was not seen taking
    // any lately, else the one idle longest, else the one with the most requests waiting; false
    // when each has at most one request in hand.
    bool makeRoom();
    void hungUp(ConnectionId id);
    // Closes the connection, its requests not run (logged with why when given); one whose
    // request runs is removed when that request ends.
    void closeConnection(ConnectionMap::iterator it, const QString& why);
    // Logs the requests read and not run, and what the client sent that was not read.
    void dropRequests(Connection& c, const QString& why);
    void readFrom(ConnectionId id);
    // Sends what waits of the connection's replies; false when the client has gone.
    bool sendReplies(Connection& c);
    // Closes its descriptor; its notifiers go once the event at hand, maybe theirs, is done.
    static void closeDescriptor(Connection& c);
    // Closes the connection once its client has sent all and has every reply.
    void closeIfDone(ConnectionId id);
    // True when the connection's client is ahead: lines enough wait, or it has not taken its
    // replies; the link then leaves the rest of its lines in the socket.
    static bool heldBack(const Connection& c);
    // True when the client has taken none of its replies for a while; notes when it takes some.
    bool notReading(Connection& c);
    // Notes whether the client took replies from the socket since the last look.
    void noteTaken(Connection& c);
    // Serves the connections in turn, one request each, for a bounded time; when requests are
    // left it rests, so that the user's input, his runs and other clients come first.
    void pump();
    // Runs the next connection's next request; false when none is ready.
    bool serveNext();
    // Later from the event loop, after the rest in course.
    void schedulePump();
    // How long the link rests after a pass of work that took usedNs.
    static int restMs(qint64 usedNs);
    // Once the session end has begun, the link answers nothing more: true when it has.
    bool endedBySession();
    // Logs the count of replies given in the log that still wait for their clients, which the
    // link is about to drop (why: the session or the program ends).
    void logUnsentReplies(const QString& why);
    // Closes every connection and the listening socket, and says why in the log.
    void shutDown(const QString& why);
    // The listening socket failed beyond repair: said in the log and to the user.
    void linkFailed(int error);
    void logThrottled(LogThrottle& throttle, const QString& text);
    // Writes the lines left out by logThrottled whose few seconds are over (all: every one, the
    // link ends): a burst after which no such line comes is told too.
    void flushThrottled(bool all);
    // Closes the listening socket: new clients are refused.
    void stopListening();
    // Takes down the socket and the folder made for it, through the descriptors held: never by
    // a path, which another user might have turned elsewhere.
    void removeFolder();
    // Makes the link folder and its socket in base; why not, or empty when done.
    QString makeFolder(const QString& base);
    // The same in the folder held open as m_parentFd, whose path clients use is base.
    QString makeFolderIn(const QString& base);

    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    QTimer* m_pump = nullptr;
    // Logs the summary of repeated requests once they stop coming.
    QTimer* m_summary = nullptr;
    // Writes the counts of throttled lines once their few seconds are over.
    QTimer* m_throttled = nullptr;
    bool m_ended = false;
    // Replies logged as responses whose connections were closed before they went.
    qint64 m_unsentOfClosed = 0;
    QElapsedTimer m_clock;
    ConnectionMap m_connections;
    ConnectionId m_nextId = 1;
    // The connection served last: the next request is the next connection's, in turn.
    ConnectionId m_lastServed = 0;
    QString m_lastReply;
    int m_depth = 0;
    LogThrottle m_closedIdle;
    LogThrottle m_closedUnread;
    LogThrottle m_closedBusiest;
    LogThrottle m_closedUntaken;
    LogThrottle m_dropped;
    LogThrottle m_refused;
    LogThrottle m_acceptFailed;
    LogThrottle m_overlong;
    // The folder the link folder was made in, the link folder (holding its lock for the session's
    // life), its name and the socket's path as clients use it.
    int m_parentFd = -1;
    int m_folderFd = -1;
    QByteArray m_folderName;
    // Its full path, as put on the record of the program's files.
    QString m_folderPath;
    // The socket bound in it, as the system knows it (0: none).
    dev_t m_socketDev = 0;
    ino_t m_socketIno = 0;
    QString m_socketPath;
};
