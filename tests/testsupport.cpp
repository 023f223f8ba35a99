#include "testsupport.h"

#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

QString buildDir() {
    return QStringLiteral(TARVO_BUILD_DIR);
}

QString dataDir() {
    return QStringLiteral(TARVO_TEST_DATA);
}

QString dataFile(const QString& name) {
    return dataDir() + QLatin1Char('/') + name;
}

void runOwnEngineIn(const QString& folder) {
    const QString work = folder + QLatin1Char('/');
    startValues().engineFolder = testsupport::buildDir() + QStringLiteral("/x64/");
    startValues().engineWorkFolder = work;
    engineState().CurCEType = cetype::NEC2;
    startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
        VVariant(QStringLiteral("QXCalc_70_x64"));
    WorkFileNames& n = workFileNames();
    n.tempFilePath = work + QStringLiteral("$NTEMP");
    n.undoFolder = QDir(folder).filePath(QStringLiteral("Undo"));
    n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
    QDir().mkpath(n.undoFolder);
    cfg().TF7Path = work;
    cfg().GF7Path = work;
    cfg().OF7Path = work;
}

QList<int> processesWorkingIn(const QString& folder) {
    const QString root = QDir(folder).canonicalPath();
    QList<int> found;
    if (root.isEmpty()) {
        return found;
    }
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString proc = procs.next();
        bool isPid = false;
        const int pid = procs.fileName().toInt(&isPid);
        if (!isPid) {
            continue;
        }
        // An ended process has no working folder left to read.
        const QString cwd = QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget();
        if (cwd == root || cwd.startsWith(root + QLatin1Char('/'))) {
            found << pid;
        }
    }
    return found;
}

bool noProcessWorkingIn(const QString& folder, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    while (!processesWorkingIn(folder).isEmpty()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

Watchdog::Watchdog(const QString& what, int limitMs) {
    const std::string name = what.toStdString();
    m_thread = std::thread([this, name, limitMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ended.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [this] { return m_done; })) {
            std::fprintf(stderr, "HANG: %s did not end within %d s\n", name.c_str(),
                         limitMs / 1000);
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_all();
    m_thread.join();
}

QProcessEnvironment privateHomeEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    return env;
}

}  // namespace testsupport
