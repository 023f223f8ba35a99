#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The program's end, the marking of how far the description has changed since the results were
// computed, and the names of an instance's working files.

// DescChangeLevel: 3 or more means the results no longer match the description. It belongs to
// the run-settings record; until that record lives elsewhere it is kept here with the sweep
// run-state word (bit 0 cleared by MarkDescChanged when asked).
struct ChangeState {
    int32_t DescChangeLevel = 0;
    int32_t SweepFlags = 0;
};
ChangeState& changeState();

// The names computed by GetWorkFileNames, MakeOutputFileNames and SetDescFileName.
struct WorkFileNames {
    QString instanceFolder;  // ends in "/"
    QString tempFilePath;    // instance folder + "$NTEMP"
    QString undoFolder;      // instance folder + "Undo"
    QString undoFolderSlash;
    int32_t clusterSize = 0;

    QString outputFolder;         // the OF7Path setting, ending in "/"
    QString outputFolderNoSlash;  // the same without it
    QString lastZPath;            // "LastZ" + instance suffix + ".txt"
    QString lastZSortedPath;      // "LastZ_sorted" + instance suffix + ".txt"
    QString lastZBase;            // output folder + "LastZ" + instance suffix

    QString descFilePath;
    int32_t descFileKind = 0;
    QString descFolder;         // with its "/"
    QString descBaseName;       // with its trailing "."
    QString descExt;            // without the dot, which stays on the base name
    bool descModified = false;  // set by each undo snapshot, cleared by SetDescFileName
    // Restored after a crash: kept only in the undo folder, unsaved whatever its history says;
    // cleared by SetDescFileName.
    bool descRestored = false;
    // The internal default put in place of a start-up file that could not be read: nobody chose
    // it, so it never replaces the last session's LAST.QX while the description holds what it
    // held (descStandInContent, also after changes undone). Cleared by SetDescFileName.
    bool descStandIn = false;
    QByteArray descStandInContent;
};
WorkFileNames& workFileNames();
// The description holds what no file has: changed, undone or redone since it was opened or saved,
// or restored after a crash.
bool DescHasUnsavedChanges();

// Back to a fresh start (tests).
void resetProgramEndState();

// Raises DescChangeLevel to level; from level 3 on it clears the results, with clearSweep bit 0
// of SweepFlags, lets the antenna view recompute its scale, recomputes the field column and
// shows the current result in the 2D plot.
void MarkDescChanged(int32_t level, bool clearSweep);

// Unloads every loaded window but the Control Center, in the reverse of the window list's
// order; bit 0 of flags keeps the antenna view ("frmPlot" with tag "V").
void UnloadAllForms(int16_t flags);
// Removes the temporary-files base folder when it is the program's default one and empty; every
// error is ignored.
void RemoveTempFolder();

// Ends the program: automation handles cleared, session log closed, files closed, versions
// recorded, on a normal end Flags1 saved and the instance folders cleaned, windows unloaded,
// program-wide objects released; an abnormal end then stops the program at once. Runs once.
void EndPgm(bool normal);
// What stops the program on an abnormal end (tests install one that records the call).
void setAbnormalStopHandler(std::function<void()> handler);
// Whether EndPgm has run (and allow it again, for tests).
bool endPgmDone();

// "Instance_" + n below base; "/" appended when asked.
QString CurInstanceFolder(const QString& base, bool withSlash);
// name + "_Inst" + n when the instance number is above 1 (or 1 with always).
QString AddInstSuffix(const QString& name, bool always);

void GetWorkFileNames(QString& instanceFolder, QString& tempFilePath, QString& undoFolder,
                      QString& undoFolderSlash, int32_t& clusterSize, QString& extra);
void SetOutputFolder(bool noRebuild);
void MakeOutputFileNames();

// The kind of a description file by its extension (the file subsystem installs its own rule;
// without one: QX 0, NEC 1, EN -1, QX1 and TMP 2, anything else -3; "" means the current file).
int32_t DescFileKindOf(const QString& path);
void setDescFileKindFunction(std::function<int32_t(const QString&)> fn);

void SetDescFileName(const QString& path);
bool IsDescQXOrNec();
// Notes of a description: same folder and base name, extension "txt"; for an extension of
// exactly "NEC" the prefix + "_" + base name + ".txt" and an empty notesName.
void GetNotesFileName(const QString& descPath, const QString& prefix, QString& notesPath,
                      QString& notesName);
// The notes file of the description in use.
QString CurrentNotesPath();
// A deck's working notes file is named by the deck's base name only, so a deck of the same name
// elsewhere, or read again without comments, would find notes typed for another. The program
// keeps which deck it wrote each such file for.
void NoteDeckNotesWritten(const QString& notesPath, const QString& deckPath);
bool DeckNotesAreFor(const QString& notesPath, const QString& deckPath);
// The file is nobody's notes any more: off that record, and removed where the program wrote it
// (a file of the user's by the name stays). True when nothing is left there.
bool DropDeckNotes(const QString& notesPath);

void GetTempDiskSpace(int32_t fileSizeKB, int32_t maxFileKB, int32_t& status, int32_t& errNo,
                      QString& errText, float& neededMB, float& freeMB, float& maxFileMB,
                      float& volumeMB, float& fsLimitMB, QString& note);
