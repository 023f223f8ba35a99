#pragma once

#include <QString>

#include <cstdint>

// The example descriptions shipped beside the program in "Desc1.zip" (with the older examples
// in a "Legacy.zip" inside it), unpacked into the description folder on the first start after
// each newer archive.

// Copies each "*.QX" and then each "*.TXT" file of sourceFolder that destFolder does not hold
// yet (names compared without regard to case); an existing file is never replaced. False when
// sourceFolder is empty or a copy failed; nothing is copied when the two folders are the same.
bool CopyNewExampleFiles(const QString& sourceFolder, const QString& destFolder, bool askWhenNewer);

// Unpacks the archive when it is newer than the one unpacked last (its last-write time is kept
// in the "Status" section as "HDesc" and "LDesc"). Returns 0, or the code of the step that
// stopped it (-1 no archive, -3 a copy failed, else the unzip result), which is also logged.
int32_t UnzipExampleDescs();
