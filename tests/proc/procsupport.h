#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

// Helpers for tests that start the fake engine.
namespace proctest {

// The fake engine program in the build folder.
QString fakeEngine();

// A temporary folder in which the fake engine finds its instructions ("FakeEngine.txt").
class EngineFolder {
public:
    EngineFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void script(const QStringList& instructions) const;

private:
    QTemporaryDir m_dir;
};

// Waits (up to ms) until the file exists and is not empty.
bool waitForFile(const QString& path, int ms = 60000);
// The text of a file; empty when it cannot be read.
QString readText(const QString& path);
// Polls the process until it ends; false when it did not within ms.
bool pollUntilEnded(std::int32_t hProcess, int ms = 60000);
// True once the process no longer exists or only its exit status is left.
bool processGone(int pid, int waitMs = 30000);
// Target of /proc/<pid>/fd/<fd> ("pipe:[1234]" ...); empty when there is none.
QString fdTarget(int pid, int fd);
// Targets of every descriptor the process holds.
QStringList fdTargets(int pid);
// Nice value and process group of a process, from /proc/<pid>/stat.
bool niceAndGroup(int pid, int& nice, int& group);

}  // namespace proctest
