#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The one place that decides whether the program may remove, replace or cut short a file or a
// folder. It decides from a record of what the program wrote, never from a name or a place: a
// file is the program's while it is on the record and unchanged since (same file, size and time),
// also in a folder of the program's; a folder while it holds the program's mark. A read-only
// file, anything but a regular file and a symbolic link are refused whatever the record says.
// Every place that removes, replaces or truncates asks here under its own road, listed below.

// Each place in the program that removes, replaces or cuts short what it wrote.
enum class OwnRoad : int32_t {
    SweepOlderFiles,     // a sweep's numbered files beyond its steps, an older data file
    SweepUnwrittenFile,  // a result file a sweep writes over, or failed to write again
    SweepDataStep,       // the data file cut back to before a step that failed
    TempScratch,         // loose scratch in the default temporary folder, at start and end
    InstanceFolder,      // an instance's folder at its end, or an abandoned one
    AbandonedInstance,   // what an abandoned instance holds beside its undo folder
    EngineFolders,       // a sweep's step engine folders and solver folders of ended engines
    ExampleScratch,      // the folder the examples are unpacked in
    SettingsFile,        // the copy and check the settings store writes beside its file
    UndoFiles,           // the undo folder's files and snapshots
    KeptWork,            // a kept description a request made no use of, a kept file half written
    LastDescFile,        // LAST.QX, written over at the exit
    LastDescNotes,       // LAST.txt, the notes of LAST.QX, replaced or removed with it
    CrashSettings,       // $Cfg.dat, the settings written for a crash archive and removed again
    NecImportScratch,    // a deck's converted copy and the notes its comments give
    NotesCarried,        // the notes beside a description saved under a new name
    FolderCopy,          // files the copy to a new default folder finds there already
    AccessProbe,         // the file a check of a folder or of a new file's name makes
    TempBase,            // the default temporary folder itself, empty at the end
    EngineExchange,      // a run's input, output and message files in the engine's folder
    VersionAnswer,       // the answer an engine leaves to the version check
    MemoryPlanAnswer,    // the matrix probe's request and answer
    GroundFileRejected,  // a ground file that failed its check
    SweepFreqFile,       // an empty frequency file made for a sweep that was given up
    SDCLog,              // the stepped-diameter correction log, started afresh by a run
    EngineSolverFiles,   // the engine's solver folders and the files it writes, in the engine
    SessionLog,          // LastRun.log, started afresh at each start
    IniFile,             // TARVO.INI, made at the start where there is none
    PrintFile,           // the PDF a print writes where no printer is set up
    SweepStepFile,       // a sweep's pattern file for a step, and its data file, written over
    SaveLeftover,        // the hidden copy a save killed before its rename left beside the file
    NecProgramFiles,     // the deck a NEC program reads and the listing it writes beside it
    DeckNotes,           // a deck's notes in the instance folder, carried there on Save As
    RecordRewrite,       // the record of own files, written anew beside itself and renamed
    CrashArchives,       // crash archives the program wrote, beyond the newest few
    LinkFolders,         // the automation link's folder and socket a killed session left
    InstanceLock,        // an ended instance's lock that a power cut left empty
    Count
};

struct OwnRoadInfo {
    OwnRoad road;
    QString name;
    // What the road may touch, as a user would find it.
    QString touches;
    // The road is taken in the engine program: what it asks there is not counted here.
    bool inEngine = false;
};

// Every road, in order.
const QList<OwnRoadInfo>& ownRoads();
// How often a road asked since the count was reset (for tests).
int32_t ownRoadAsks(OwnRoad road);
void resetOwnRoadAsks();

// ---- The record of files ---------------------------------------------------------------------

// Where the record is kept across sessions and instances; empty keeps it for this session only.
// A file by that name the program did not write is left alone and the record is kept in memory.
// The engines the program starts are told it in kOwnFileRecordVariable, and put what they write
// on it: what a run's engine left when the program was killed is the program's too.
void setOwnFileRecord(const QString& recordPath);
inline constexpr char kOwnFileRecordVariable[] = "TARVO_OWN_FILE_RECORD";
QString ownFileRecord();
// Takes off the record all that no longer stands: files changed since, claims whose claimant is
// gone without making the file. At a start, before a name claimed by a killed session is free for
// the user's file.
void PruneOwnFileRecord();
// What the program wrote a file as, kept on the record with it: a road that removes or writes
// over one kind of file leaves the others, and what a sweep wrote under the names the user gave
// it is his to keep. Entries of older versions name none.
enum class OwnFileKind : int32_t {
    Unnamed = 0,       // a working file, or an entry of an older version
    SweepPattern,      // a sweep's pattern file of a step, under the name the user chose
    SweepData,         // a sweep's data file, under the name the user chose
    SweepResult,       // a sweep's LastZ and Touchstone files
    PrintedFile,       // a print's pages in a file, under the name the user chose
    SavedThroughTemp,  // a name claimed for Qt, which saves it through "NAME.XXXXXX" beside it
    // LAST.txt as the user saved it in a text window: the next exit still gives LAST.QX's
    // notes to the description it leaves there, but keeps a copy of these first.
    TypedLastNotes,
};
// The program has just written path (a regular file) as kind: it may remove it again later, as
// long as nobody changes it meanwhile.
void RecordOwnFile(const QString& path, OwnFileKind kind = OwnFileKind::Unnamed);
// The program (or Qt for it) has just made path, a regular file whose content may never reach the
// disk (a lock a power cut leaves empty): that very file is the program's, whatever it holds, and
// no file made by its name later. Replaces a claim of the name.
void RecordOwnFileMade(const QString& path);
// The program hands path, where nothing is now, to another program to write (an engine, also one
// that keeps no record): what is made there from now on is the program's, also when the program
// is gone before it sees the file. False, and nothing claimed, when something the record does not
// name is there already. A name the user may well write himself (a NEC program's listing beside
// his deck) is claimed only while the claimant lives: after a kill, what is found there is his.
enum class ClaimLasts { PastTheClaimant, WhileTheClaimantLives };
bool ClaimOwnFile(const QString& path, ClaimLasts lasts = ClaimLasts::PastTheClaimant,
                  OwnFileKind kind = OwnFileKind::Unnamed);
// A process as a claim names it: its id and its start time, so that a later process given the same
// id is not taken for it.
struct ProcessStamp {
    int64_t pid = 0;
    int64_t start = 0;
};
ProcessStamp ThisProcessStamp();
bool ProcessStillRuns(const ProcessStamp& process);
// The same where path lies in a folder the program made for itself (its working files there, a
// deck's notes for one); a file in any other folder stays the user's.
void RecordOwnFileInOwnFolder(const QString& path);
// The program has just made the folder or the socket at path: on the record by what it is (its
// device, number and, where the file system tells, its birth), so that only that same entry
// counts as the program's later, also after a kill, never one by its name made since.
void RecordOwnEntry(const QString& path);
// Whether path (no link followed) is the folder or socket RecordOwnEntry put on the record.
bool IsOwnEntry(OwnRoad road, const QString& path);
// Takes path off the record (the program hands the file over to the user).
void ForgetOwnFile(const QString& path);
// On the record and unchanged since, a regular file, no link, writable by its owner.
bool IsOwnFile(const QString& path);
// The same, and written as kind.
bool IsOwnFileOf(const QString& path, OwnFileKind kind);
// Removes path, a file another program made beside ownFile while it worked on it (Qt's lock of a
// file it writes): only while ownFile is the program's own (IsOwnFile), and path a regular file
// its owner may write, no link, made no earlier than ownFile. Nothing there is fine.
bool RemoveCompanionFile(OwnRoad road, const QString& path, const QString& ownFile);
// The files on the record in folder (without trailing "/"), by full path in that folder as given,
// also where it is reached through a link; only those whose name named accepts, when given.
QStringList OwnFilesIn(const QString& folder,
                       const std::function<bool(const QString&)>& named = {});
// The files on the record whose full path match accepts: the folders in it as the file system
// names them, or as an older version had them.
QStringList OwnFilesWhere(const std::function<bool(const QString&)>& match);

// Removes path when it is the program's own (IsOwnFile), whatever folder it lies in. Nothing
// there is fine. False, with the reason in why (when given), when something stays; refusals are
// logged.
bool RemoveOwnFile(OwnRoad road, const QString& path, QString* why = nullptr);
// The same for a file the program wrote as kind only.
bool RemoveOwnFileOf(OwnRoad road, OwnFileKind kind, const QString& path, QString* why = nullptr);
// Why the program must not write a new file of its own over what is at path: empty when nothing is
// there or what is there RemoveOwnFile would remove. Refusals are logged.
QString OwnReplaceRefusal(OwnRoad road, const QString& path);
// The same where only a file the program wrote as kind may be written over.
QString OwnReplaceRefusalOf(OwnRoad road, OwnFileKind kind, const QString& path);
// Removes a file the user has just chosen to have removed (he was asked): a regular file its owner
// may write, no link. Nothing there is fine. False, with the reason in why, when it stays.
bool RemoveChosenFile(OwnRoad road, const QString& path, QString* why = nullptr);
// Whether a new file can be made at path: made (nothing may be there, not even a link) and removed
// at once, so only the file made by this call goes. 0, else the errno (EEXIST: something is there).
int ProbeNewFile(OwnRoad road, const QString& path);

// What a file was at one moment, to cut it back to that later.
struct FileStamp {
    bool valid = false;
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    // When the file was made, 0 where the file system does not tell: a file removed and another
    // made may get the same number.
    int64_t bornNs = 0;
};
FileStamp StampOfFile(const QString& path);
// Whether path is the regular file stamped in before, neither replaced nor written since.
bool UnchangedSince(const QString& path, const FileStamp& before);
// Cuts path back to the size it had at `before`: only the same regular file, no link, that has
// grown since and is on the record as the program's last write left it (nobody added to it
// meanwhile). False when it stays as it is.
bool CutBackOwnFile(OwnRoad road, const QString& path, const FileStamp& before);

// Why what is at path must not be replaced by a new file renamed in its place, or emptied; empty
// when it may: nothing there, or a regular file its owner may write (a mode that denies him is
// read-only also for root, whose rights would pass over it). A FIFO or a device would be swapped
// for a plain file, a folder cannot be. A symbolic link is judged by what it leads to when
// followLink, else refused.
QString ReplaceRefusal(const QString& path, bool followLink);
// The same, asked by one of the roads above.
QString ReplaceRefusalFor(OwnRoad road, const QString& path, bool followLink);

// ---- Folders ---------------------------------------------------------------------------------

// The folders the program made for itself this session (instance, undo, temporary sub-folders),
// compared in canonical form. A folder already there is registered only with the mark.
void RegisterOwnFolder(const QString& folder);
void UnregisterOwnFolder(const QString& folder);
bool IsOwnFolder(const QString& folder);
void clearOwnFolders();

// The file that marks a folder the program made to remove again, also in a later session; the
// engine marks its solver folders with it too. It names the folder it was written in, so that a
// mark copied or put into another folder does not count there; an empty mark of an older version
// counts nowhere.
inline constexpr char kOwnFolderMark[] = ".tarvo-own";
// Marks a folder the program has just made. False when the mark cannot be written.
bool MarkOwnFolder(const QString& folder);
// The same for the folder open as dirFd.
bool MarkOwnFolderAt(int dirFd);
// Whether the folder open as dirFd holds a mark written for it.
bool CarriesOwnMarkAt(int dirFd);
// Makes folder (with its parents) and marks it as the program's own. False when it cannot be made
// or marked. A folder already there without the mark gets none: it may be the user's.
bool MakeOwnFolder(const QString& folder);
// True for a folder, no link, with the program's mark written for it or made this session.
bool IsRemovableOwnFolder(const QString& folder);
// Removes an own folder with what it holds of the program's: files on the record (but for a
// sweep's files under the names the user gave it), folders with the mark or emptied so. Refused
// (false, logged) unless IsRemovableOwnFolder; anything else in it stays, and the folder with it.
// Nothing there is fine.
bool RemoveOwnFolder(OwnRoad road, const QString& folder);
// Removes from folder what is the program's own, but for the entries keep accepts: folders with
// the mark and files on the record.
bool ClearOwnFolder(OwnRoad road, const QString& folder,
                    const std::function<bool(const QFileInfo&)>& keep);
// Removes a folder made under a claim on the record (ClaimOwnFile of its name before it was made)
// that a kill left before it was used: empty, or holding the program's mark only. Anything else,
// or a folder made before the claim, stays (false, logged). Nothing there is fine.
bool RemoveClaimedFolder(OwnRoad road, const QString& folder);
// Removes folder when it is empty (a folder, no link); true when it went or nothing is there.
bool RemoveEmptyFolder(OwnRoad road, const QString& folder);
