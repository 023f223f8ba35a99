/*
 * Gives process tests the engine path, a folder for the engine's instructions and ways to watch a
 * process from outside. The waiting functions poll with short sleeps until a time limit. Facts
 * about other processes come from Linux's /proc, where an entry that cannot be read yields an
 * empty text.
 */
#include "procsupport.h"

#include "calc/processrunner.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace proctest {

QString fakeEngine() {
    return testsupport::buildDir() + QStringLiteral("/tests/fakeengine");
}

EngineFolder::EngineFolder() : m_dir(QDir::tempPath() + QStringLiteral("/tarvo-proc-XXXXXX")) {}

void EngineFolder::script(const QStringList& instructions) const {
    QFile f(file(QStringLiteral("FakeEngine.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(instructions.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
}

bool waitForFile(const QString& path, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // A new QFileInfo is made each round because one object caches the size it has read. A
        // missing file has size 0, so the wait goes on.
        if (QFileInfo(path).size() > 0) {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

bool pollUntilEnded(std::int32_t hProcess, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        bool ended = false;
        bool failed = false;
        ProcessRunner::PollProcess(hProcess, ended, 0, failed);
        if (ended) {
            // False therefore has two meanings: the process ended with a failure, or the time ran
            // out.
            return !failed;
        }
        QThread::msleep(5);
    }
    return false;
}

bool processGone(int pid, int waitMs) {
    QElapsedTimer timer;
    timer.start();
    // The check comes before the time test, so even a waitMs of 0 looks once.
    do {
        const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.isEmpty()) {
            return true;
        }
        // The program name may itself hold blanks and brackets, so the last one counts. In "7 (x)
        // S 1" it is at index 4 and the state letter at 6.
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        const QChar state = close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : QChar();
        if (state == QLatin1Char('Z') || state == QLatin1Char('X')) {
            return true;
        }
        QThread::msleep(10);
    } while (timer.elapsed() < waitMs);
    return false;
}

QString fdTarget(int pid, int fd) {
    char buffer[512];
    const QByteArray link = QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd).toLocal8Bit();
    // readlink adds no terminating zero, so the text is built from the returned length.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromLocal8Bit(buffer, n) : QString();
}

QStringList fdTargets(int pid) {
    QStringList targets;
    const QDir dir(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir::System is needed because links such as "pipe:[1234]" lead to no file, and Qt lists
    // broken links only with it.
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char buffer[512];
        const QByteArray link = QFile::encodeName(dir.filePath(name));
        const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
        if (n > 0) {
            targets << QString::fromLocal8Bit(buffer, n);
        }
    }
    return targets;
}

bool niceAndGroup(int pid, int& nice, int& group) {
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (close < 0) {
        return false;
    }
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice ...
    const QStringList fields = stat.mid(close + 2).split(QLatin1Char(' '));
    // With the state at index 0, the group is at 2 and the nice value at 16, so 17 fields must be
    // there.
    if (fields.size() < 17) {
        return false;
    }
    group = fields.at(2).toInt();
    nice = fields.at(16).toInt();
    return true;
}

}  // namespace proctest
