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

}  // namespace testsupport
