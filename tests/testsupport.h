#pragma once

#include <QList>
#include <QString>

// Helpers shared by the test programs.
namespace testsupport {

// Folder of the build (program folder: Velmora, its libraries, x64/ engines).
QString buildDir();
// Folder of the fixtures.
QString dataDir();
// A fixture's full path.
QString dataFile(const QString& name);
// Runs go to the build's own NEC-2 engine, with every work, undo, ground and output file in
// folder.
void runOwnEngineIn(const QString& folder);
// Ids of the processes at work in folder or below it (their working folder); a process that has
// ended and only waits to be collected does not count. Tells whether a child was left running
// without the child having to record its own id first.
QList<int> processesWorkingIn(const QString& folder);
// True once no process works in folder (a killed one may take a moment to end); false when one
// still does after waitMs.
bool noProcessWorkingIn(const QString& folder, int waitMs = 30000);

}  // namespace testsupport
