#pragma once

#include <QString>

#include <cstdint>

// Extracts every member of a ZIP archive into destFolder (created when missing), replacing files
// of the same name. 0 when the folder then holds at least one file; a positive value is the
// archive library's own error code; -100 the archive does not exist, -101 the folder does not
// exist afterwards, -102 it holds no file. A member whose name would leave the folder (absolute,
// or with a ".." part) is not written and gives the library's "invalid argument" code. An empty
// destFolder is the program folder.
int32_t UnzipFile(const QString& archivePath, const QString& destFolder);
