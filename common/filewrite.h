#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

enum class OwnRoad : int32_t;
class QFile;
class QFileInfo;
class QFileDevice;
class QSaveFile;

// The one way the program writes files that users or the program rely on. Every write, the
// flush and the sync are checked: QSaveFile::commit() of the installed Qt reports success when
// the buffered data did not fit on the disk, and an unchecked flush leaves an empty file behind.

// Why what is at path must not be replaced by a save, or empty: a FIFO or a device would be
// swapped for a plain file (as root even one under /dev), a folder cannot be, and a file whose
// mode denies its owner writing is read-only also for root, whose rights would pass over it. A
// symbolic link is judged by what it leads to.
QString SaveRefusal(const QString& path);

// Where path leads through the symbolic links by its name (path itself when it is none); a
// result that is still a link is one of links that lead in a circle.
QString WhereLinksLead(const QString& path);

// Writes bytes as the whole new content of path; the old file stays until the new one is
// complete. The name is replaced, never written through: a symbolic link there gives way to the
// new file and what it pointed to stays as it was. What SaveRefusal names is left alone and counts
// as a file that could not be opened. On failure errText (when given) holds the system's reason and
// openFailed (when given) tells whether the file could not even be created.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* errText = nullptr,
                   bool* openFailed = nullptr);

// The same for exchange files read back on this machine right after: written whole under another
// name and renamed, without waiting for the disk, which would hold up every run.
bool ReplaceFileUnsynced(const QString& path, const QByteArray& bytes, QString* errText = nullptr);

// Takes away the hidden copies that saves killed before their rename left, and the new files of
// prints killed before theirs, where the record of the program's files names them (at a start).
// One that a save or a print under way holds stays.
void ClearSaveLeftovers();

// Makes the hidden copy ".NAME.<random>.new" a save of the file of makes beside it, with mode
// (narrowed by the umask): claimed on the record before it is made, and held while the returned
// descriptor is open, so that the clearing above passes over it. name gets its name; -1, with
// errno, when none could be made.
int CreateHeldCopy(const QFileInfo& of, unsigned mode, QString& name);
// Takes away on road the copies killed saves of the file of left beside it, as the clearing above
// does at a start.
void ClearCopyLeftovers(OwnRoad road, const QFileInfo& of);

// Finishes a QSaveFile its writer opened and filled itself: flush, sync, commit. On failure the
// new data is dropped, the old file stays, and errText (when given) holds the reason; what
// SaveRefusal names is not replaced, nor a name that is a symbolic link (a save file would write
// through it).
bool CommitSaveFile(QSaveFile& file, QString* errText = nullptr);

// Opens path for writing at its end (emptied first with truncate), creating a missing file; never
// through a symbolic link: a link by the name is refused and stays, also with truncate. What
// SaveRefusal names is refused too. False with the reason in errText (when given).
bool OpenForWriting(QFile& file, const QString& path, bool truncate, QString* errText = nullptr);

// Writes bytes to an open file (appending or not) and hands them to the file system, which
// reports a full disk then; false when any of it did not get there. No sync: appended records
// would wait for the disk each.
bool WriteAndFlush(QFileDevice& file, const QByteArray& bytes, QString* errText = nullptr);

// The run-time error number of a failed write, from the reason the functions above gave: 61
// (disk full) for a disk or quota that is full, 70 (permission denied) for a read-only file or
// folder, 76 (path not found) for a missing folder, 75 (path/file access error) for a folder, a
// pipe, a device or a link by the name, else 57 (device I/O error).
int WriteErrorNumber(const QString& errText);

// Writes under pathPrefix fail from now on as on a full disk (once `from` says so, when given); an
// empty prefix ends that. For tests on machines that cannot mount a small file system.
void setWriteFailurePrefix(const QString& pathPrefix, std::function<bool()> from = {});
