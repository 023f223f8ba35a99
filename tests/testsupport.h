#pragma once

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

}  // namespace testsupport
