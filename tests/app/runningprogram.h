#pragma once

#include "app/ui/programports.h"
#include "model/descops.h"
#include "model/description.h"
#include "state/calcstate.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

// The real program, alone in a home of its own (its settings, documents and data stay there),
// with descriptions of the program's own writing in its description folder and its automation
// link within reach.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        env = testsupport::privateHomeEnvironment(home.path());
        antFolder = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
        ASSERT_TRUE(QDir().mkpath(antFolder));
    }
    void TearDown() override {
        if (p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(30000);
        }
    }

    // name + ".QX" in the description folder, written by the program's own writer: a new
    // description titled title (name without one) that change shapes, with the calculation
    // settings change sets.
    void saveDescription(const QString& name,
                         const std::function<void(Description&)>& change = nullptr,
                         const QString& title = QString()) {
        installProgramPorts();
        NewDescription(title.isEmpty() ? name : title, true);
        if (change) {
            change(curDesc());
        }
        NormalizeDescription(QString(), false, 0);
        int32_t result = -1;
        SaveDescRecordFile(antFolder + QLatin1Char('/') + name + QStringLiteral(".QX"), 0, result,
                           QString(), QString());
        removeProgramPorts();
        resetCurDesc();
        resetCalcState();
        ASSERT_EQ(result, 0) << name.toStdString();
    }

    QString autoValue(const QString& key) const {
        return testsupport::publishedAutoValue(home.path(), key);
    }
    // The session log of the program started in this home.
    QString sessionLogText() const {
        QFile f(home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // What an earlier session wrote must not pass for the next one's.
    void removeSessionLog() const {
        QFile::remove(home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log"));
    }

    // Connects to the link of the running program p once it has published its own (values of
    // an earlier session may still stand) and listens; false when p ends or two minutes pass.
    bool connectToLink(QLocalSocket& socket) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            if (autoValue(QStringLiteral("MainForm")).toLongLong() == p.processId()) {
                socket.connectToServer(autoValue(QStringLiteral("Request")));
                if (socket.waitForConnected(30000)) {
                    return true;
                }
                socket.abort();
            }
            // Waiting on the process, not sleeping, notices a program that ended early.
            p.waitForFinished(100);
        }
        return false;
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    QString antFolder;
    QProcess p;
};
