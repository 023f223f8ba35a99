#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The description the program starts with, and the restore of a session that ended abruptly.

// The command line as one text: Trace View is asked for by a piece holding "-TV" or "/TV" (any
// case); the file is the text between the first two double quotes, else the first piece that
// begins with neither "-" nor "/".
bool CommandLineAsksTraceView(const QString& args);
QString CommandLineFileName(const QString& args);
// The program's arguments joined by single blanks (an argument with a blank in double quotes).
QString JoinArguments(const QStringList& args);

// Loads the named file (NEC card, block or record format by its extension) or, with an empty
// name, "LAST.QX" from the description folder; when that fails, the internal default. A named
// file that cannot be read is reported. Returns true when a file was read.
bool LoadStartDescription(const QString& fileName);
// The internal default description, as after a load.
void LoadDefaultDesc();

// What the crash-recovery file of an undo folder says.
struct CRInfo {
    int32_t fileCount = 0;
    int64_t byteTotal = 0;
    QString descFile;
    bool read = false;
};
// The reader of "CRInfo.TMP" (the undo store installs one; without it nothing is read, so a
// restore brings back the description without its undo history).
using CRInfoReader = std::function<CRInfo(const QString& path, bool headerOnly)>;
void setCRInfoReader(CRInfoReader reader);

// Restores the description from "Last.TMP" of this instance's undo folder; true when read.
bool RestoreAfterCrash();
// Number and total size of a folder's files, "TMP.TMP" left out.
void CountFolderFiles(const QString& folder, int32_t& count, int64_t& bytes);
