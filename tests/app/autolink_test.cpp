#include "app/autolink.h"
#include "app/ui/programports.h"
#include "common/versions.h"
#include "files/tracefile.h"
#include "model/descops.h"
#include "model/description.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace {

TEST(AutoLinkArgs, TraceExtensionsAndFileChecks) {
    struct Ext {
        const char* ext;
        bool trace;
    };
    const Ext exts[] = {{"PF", true},   {"pf3", true}, {"ENT", true}, {"P1", true},
                        {"F12", true},  {"P", false},  {"", false},   {"PX", false},
                        {"P-1", false}, {"QX", false}, {"F1a", false}};
    for (const Ext& e : exts) {
        EXPECT_EQ(IsTraceFileExt(QString::fromLatin1(e.ext)), e.trace) << e.ext;
    }
    QTemporaryDir dir;
    const QString qx = dir.filePath(QStringLiteral("a.QX"));
    QFile f(qx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Check {
        QString text;
        bool mustExist;
        bool traceKinds;
        int32_t status;
    };
    const Check checks[] = {
        {QString(), true, false, -2},
        {qx, true, false, 0},
        {dir.filePath(QStringLiteral("b.QX")), true, false, -3},
        {dir.filePath(QStringLiteral("b.QX")), false, false, 0},
        {dir.filePath(QStringLiteral("a.txt")), false, false, -1},
        {dir.filePath(QStringLiteral("t.PF")), false, true, 0},
        {qx, true, true, -1},
    };
    for (const Check& c : checks) {
        QString path;
        int32_t status = 99;
        QString err;
        CheckAutoFileArg(c.text, path, status, err, c.mustExist, c.traceKinds);
        EXPECT_EQ(status, c.status) << c.text.toStdString();
        EXPECT_EQ(path.isEmpty(), status != 0) << c.text.toStdString();
    }
}

// The real program, alone in a home of its own, driven over its socket as another program
// would drive it.
class AutoLinkProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        antFolder = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
        ASSERT_TRUE(QDir().mkpath(antFolder));
        // The program's own default description, written by its own writer, as LAST.QX and as
        // the description the client opens.
        installProgramPorts();
        NewDescription(QStringLiteral("Link test"), true);
        NormalizeDescription(QString(), false, 0);
        int32_t result = -1;
        SaveDescRecordFile(antFolder + QStringLiteral("/LAST.QX"), 0, result, QString(), QString());
        ASSERT_EQ(result, 0);
        SaveDescRecordFile(antFolder + QStringLiteral("/Link.QX"), 0, result, QString(), QString());
        removeProgramPorts();
        resetCurDesc();
        ASSERT_EQ(result, 0);
    }
    void TearDown() override {
        if (p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(10000);
        }
    }

    QString autoValue(const QString& key) const {
        QDirIterator it(home.path() + QStringLiteral("/config"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QSettings s(it.next(), QSettings::IniFormat);
            const QString v = s.value(QStringLiteral("AutoQX/") + key).toString();
            if (!v.isEmpty()) {
                return v;
            }
        }
        return QString();
    }

    QString ask(QLocalSocket& socket, const QString& request) {
        socket.write(request.toUtf8() + '\n');
        socket.flush();
        QDeadlineTimer deadline(180000);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
        }
        return QString::fromUtf8(socket.readLine()).trimmed();
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    QString antFolder;
    QProcess p;
};

TEST_F(AutoLinkProgram, RequestsRunThroughTheSocketAndTheExitClearsTheValues) {
    p.setProcessEnvironment(env);
    p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QString path;
    QDeadlineTimer deadline(120000);
    while (path.isEmpty() && !deadline.hasExpired() && p.state() == QProcess::Running) {
        QThread::msleep(100);
        path = autoValue(QStringLiteral("Request"));
    }
    ASSERT_FALSE(path.isEmpty()) << p.readAllStandardError().toStdString();
    EXPECT_EQ(autoValue(QStringLiteral("Response")), path);
    EXPECT_EQ(autoValue(QStringLiteral("MainForm")).toLongLong(), p.processId());

    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(10000));
    EXPECT_EQ(ask(socket, QStringLiteral("9")),
              QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0')));
    const QString engine = ask(socket, QStringLiteral("10"));
    EXPECT_GT(engine.toInt(), 0) << engine.toStdString();
    EXPECT_EQ(ask(socket, QStringLiteral("1|Link.QX")), QStringLiteral("0"));
    EXPECT_EQ(ask(socket, QStringLiteral("1|Missing.QX")), QStringLiteral("-3"));
    EXPECT_EQ(ask(socket, QStringLiteral("6|A")), QStringLiteral("9998"));
    EXPECT_EQ(ask(socket, QStringLiteral("6|A|") + home.path() + QStringLiteral("/t.txt")),
              QStringLiteral("-1"));
    EXPECT_EQ(ask(socket, QStringLiteral("11|x")), QStringLiteral("9997"));
    // Nothing to reply: the previous reply stands, as the reply box would show it.
    EXPECT_EQ(ask(socket, QStringLiteral("12")), QStringLiteral("9997"));
    EXPECT_EQ(ask(socket, QStringLiteral("0")), QStringLiteral("9997"));
    EXPECT_EQ(ask(socket, QStringLiteral("99")), QStringLiteral("9999"));
    const QString mark = ask(socket, QStringLiteral("12|0"));
    EXPECT_FALSE(mark.isEmpty());
    if (QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        EXPECT_EQ(ask(socket, QStringLiteral("3")), QStringLiteral("0"));
        const QString trace = home.path() + QStringLiteral("/az.PF");
        EXPECT_EQ(ask(socket, QStringLiteral("6|A|") + trace), QStringLiteral("0"));
        QFile written(trace);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const TraceReadResult read = ParseTraceFile(written.readAll());
        EXPECT_EQ(read.status, tracestatus::Read);
        EXPECT_FALSE(read.is3D);
        // The azimuth cut of the run: a full circle of points.
        EXPECT_GE(read.pointCount, 36);
    }
    socket.disconnectFromServer();

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    for (const char* key : {"MainForm", "Request", "Response"}) {
        QDirIterator it(home.path() + QStringLiteral("/config"), QDir::Files,
                        QDirIterator::Subdirectories);
        bool found = false;
        while (it.hasNext()) {
            QSettings s(it.next(), QSettings::IniFormat);
            if (s.contains(QStringLiteral("AutoQX/") + QString::fromLatin1(key))) {
                found = true;
                EXPECT_EQ(s.value(QStringLiteral("AutoQX/") + QString::fromLatin1(key)).toString(),
                          QStringLiteral("0"))
                    << key;
            }
        }
        EXPECT_TRUE(found) << key;
    }
}

}  // namespace
