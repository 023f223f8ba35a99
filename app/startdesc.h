#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The description the program starts with, and the restore of a session that ended abruptly.

// The command line as one text: Trace View is asked for by a piece holding "-TV" or "/TV" (any
// case); the file is the text between the first two double quotes, else the first piece that
// begins with neither "-" nor "/".
bool CommandLineAsksTraceView(const QString& args);
QString CommandLineFileName(const QString& args);
// The pieces outside the quoted file name that begin like a switch but are none the program knows.
QStringList CommandLineUnknownSwitches(const QString& args);
// The program's arguments joined by single blanks (an argument with a blank in double quotes); an
// argument that begins with "-" but names an existing file is given as "./" and its name.
QString JoinArguments(const QStringList& args);

// Loads the named file (NEC card, block or record format by its extension) or, with an empty
// name, "LAST.QX" from the description folder; when that fails, the internal default. A named
// file that cannot be read is reported. Returns true when a file was read.
bool LoadStartDescription(const QString& fileName);
// The internal default description, as after a load.
void LoadDefaultDesc();

// Restores the description from "Last.TMP" of this instance's undo folder; true when read.
// When "CRInfo.TMP" still matches the folder, the undo history and the file name come back too.
bool RestoreAfterCrash();
