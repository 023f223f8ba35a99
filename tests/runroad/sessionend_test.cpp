// The running program, alone in a home of its own: an automation client always gets its reply,
// also when its request raises a message box, and the end of the session (SIGTERM) ends the
// program in order while a dialog is open.
#include "app/ui/programports.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class SessionEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        env = testsupport::privateHomeEnvironment(home.path());
        antFolder = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
        ASSERT_TRUE(QDir().mkpath(antFolder));
        // LAST.QX to start from, and a description without a source, which FF Plot refuses
        // with a message.
        installProgramPorts();
        NewDescription(QStringLiteral("Start"), true);
        NormalizeDescription(QString(), false, 0);
        int32_t result = -1;
        SaveDescRecordFile(antFolder + QStringLiteral("/LAST.QX"), 0, result, QString(), QString());
        EXPECT_EQ(result, 0);
        NewDescription(QStringLiteral("Sourceless"), true);
        DescArrayTools().ResizeSources(curDesc(), 0, true);
        NormalizeDescription(QString(), false, 0);
        SaveDescRecordFile(antFolder + QStringLiteral("/Sourceless.QX"), 0, result, QString(),
                           QString());
        EXPECT_EQ(result, 0);
        NewDescription(QStringLiteral("Second"), true);
        NormalizeDescription(QString(), false, 0);
        SaveDescRecordFile(antFolder + QStringLiteral("/Second.QX"), 0, result, QString(),
                           QString());
        EXPECT_EQ(result, 0);
        removeProgramPorts();
        resetCurDesc();
    }
    void TearDown() override {
        if (p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(30000);
        }
    }

    QString autoValue(const QString& key) const {
        return testsupport::publishedAutoValue(home.path(), key);
    }
    QString log() const {
        QFile f(home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void send(QLocalSocket& socket, const QString& request) {
        socket.write(request.toUtf8() + '\n');
        socket.flush();
    }
    // The reply line; empty when none came within the limit.
    QString reply(QLocalSocket& socket, int limitMs = 120000) {
        QDeadlineTimer deadline(limitMs);
        while (!socket.canReadLine() && !deadline.hasExpired() &&
               socket.state() == QLocalSocket::ConnectedState) {
            socket.waitForReadyRead(200);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    }
    bool waitForLog(const QString& text, int limitMs = 120000) {
        QDeadlineTimer deadline(limitMs);
        while (!log().contains(text) && !deadline.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(100);
        }
        return log().contains(text);
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    QString antFolder;
    QProcess p;
};

TEST_F(SessionEnd, BoxesNeverKeepTheLinkOrTheSessionEndWaiting) {
    testsupport::Watchdog guard(QStringLiteral("the program's session"));
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(waitForLog(QStringLiteral("Initialization complete")))
        << log().toStdString() << p.readAllStandardError().toStdString();
    QString path;
    QDeadlineTimer published(120000);
    while ((path = autoValue(QStringLiteral("Response"))).isEmpty() && !published.hasExpired()) {
        p.waitForFinished(100);
    }
    ASSERT_FALSE(path.isEmpty());
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(30000));

    send(socket, QStringLiteral("1|Sourceless.QX"));
    EXPECT_EQ(reply(socket), QStringLiteral("0")) << log().toStdString();
    // FF Plot is refused with a message box: the client still gets the run status, and the
    // message is in the log.
    send(socket, QStringLiteral("3"));
    EXPECT_EQ(reply(socket), QStringLiteral("1")) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Message not waited for (automation request)")))
        << log().toStdString();

    send(socket, QStringLiteral("1|Second.QX"));
    EXPECT_EQ(reply(socket), QStringLiteral("0")) << log().toStdString();

    // The open dialog of request 1 is up when the session ends.
    send(socket, QStringLiteral("1"));
    QDeadlineTimer asked(120000);
    while (log().count(QStringLiteral("AutoQX request: 1")) < 3 && !asked.hasExpired()) {
        p.waitForFinished(100);
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000)) << log().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("EndPgm: Normal exit"))) << log().toStdString();
    // LAST.QX holds the description of the session that ended.
    QFile last(antFolder + QStringLiteral("/LAST.QX"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_TRUE(last.readAll().contains("Second")) << log().toStdString();
}

}  // namespace
