#include "app/ui/programports.h"
#include "common/programend.h"
#include "model/descops.h"
#include "model/description.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A LAST.QX written by the program's own writer, so that the start has a description to load
// and no message about a missing one stops it.
void writeLastDescription(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    installProgramPorts();
    NewDescription(QStringLiteral("Start"), true);
    NormalizeDescription(QString(), false, 0);
    int32_t result = -1;
    SaveDescRecordFile(folder + QStringLiteral("/LAST.QX"), 0, result, QString(), QString());
    removeProgramPorts();
    resetCurDesc();
    ASSERT_EQ(result, 0);
}

// Without any window system the program must say so and end with status 1, not abort.
TEST(Velmora, WithoutADisplayItSaysSoAndEnds) {
    struct Case {
        const char* display;
        const char* expected;
    };
    const Case cases[] = {{nullptr, "no display is available"},
                          {":97", "the display :97 cannot be reached"}};
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (c.display) {
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(c.expected))
            << c.expected;
    }
}

// The program starts for real on the offscreen platform in a home of its own, reaches the end
// of its start-up, and ends in order when the session asks it to (SIGTERM closes the Control
// Center as the user would). A new user's very first start finds the last-description file the
// installed examples bring, so no message box (which nobody could answer here) holds it up.
TEST(Velmora, StartsOffscreenAndEndsInOrder) {
    struct Case {
        const char* name;
        bool lastWritten;
    };
    const Case cases[] = {{"a description left by an earlier session", true},
                          {"the very first start of a new user", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        const QString ant = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
        if (c.lastWritten) {
            writeLastDescription(ant);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {});
        ASSERT_TRUE(p.waitForStarted(30000));

        const QString logPath = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
        auto log = [&logPath] {
            QFile f(logPath);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QDeadlineTimer deadline(120000);
        while (!log().contains(QStringLiteral("Initialization complete")) &&
               !deadline.hasExpired() && p.state() == QProcess::Running) {
            QThread::msleep(100);
        }
        const bool started = log().contains(QStringLiteral("Initialization complete"));
        if (!started && p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(30000);
        }
        ASSERT_TRUE(started) << log().toStdString() << p.readAllStandardError().toStdString();
        if (!c.lastWritten) {
            EXPECT_TRUE(QFile::exists(ant + QStringLiteral("/LAST.QX")));
            EXPECT_TRUE(QFile::exists(ant + QStringLiteral("/Dipole over ground.QX")));
        }
        // Give the Control Center time to show before the session ends.
        QThread::msleep(500);
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString text = log();
        EXPECT_TRUE(text.contains(QStringLiteral("EndPgm: Normal exit"))) << text.toStdString();
        // The instance's folder is gone after a normal end.
        EXPECT_FALSE(
            QDir(home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/Temp/Instance_1")).exists());
    }
}

}  // namespace
