#pragma once

#include <QString>

#include <cstdint>

// The checks and the effect of choosing one of the program's folders in the folder chooser.

inline constexpr int32_t kMaxFolderPathLength = 1024;

// Why the folder cannot be accepted ("" when it can): too long a path, or, with checkWritable,
// a folder that takes no files. The texts are the user's messages.
QString FolderRefusal(const QString& folder, int32_t maxLength, bool checkWritable);

// The folder saved as default for a folder code ("EN", "OF", "IV", "AD", "GF"): the stored "Cfg"
// value, else the built-in default; without its trailing "/".
QString DefaultFolderForCode(const QString& folderCode);

// Stores an accepted folder in its setting; the description folder also becomes the start of
// the next description file dialog and is marked as not yet saved as default. False when the
// folder is the one set already, which changes nothing.
bool ApplyChosenFolder(const QString& folderCode, const QString& initialFolder,
                       const QString& chosenFolder, QString& folderSetting);
