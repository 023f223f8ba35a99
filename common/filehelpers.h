#pragma once

#include "common/ownfiles.h"
#include "common/vvariant.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The one place that tests whether files and folders can be read or written, splits and joins
// path texts, makes and clears folders, and reads file times, sizes and attributes.
//
// Paths are Linux paths: "/" separates folders, folder texts end in "/", there are no drive
// letters. Nothing here resolves "." or ".." segments. The path-text functions never touch the
// disk.

// ---- Path texts --------------------------------------------------------------------------------

void SplitPath(const QString& path, QString& folder, QString& baseName, QString& ext,
               bool blnKeepSeparator, bool blnKeepDot);
QString GetFileExt(const QString& path);
// Folder part without its trailing "/"; empty for a bare name and for a file in "/".
QString GetFolderOfPath(const QString& path);
QString GetFileName(const QString& path);
QString RemoveExt(const QString& path, bool blnKeepDot);
void SplitFolderAndName(const QString& path, QString& folder, QString& fileName);
// Named after the classic separator; they add and remove "/".
QString AddTrailingBackslash(const QString& path);
QString StripTrailingBackslash(const QString& path);
QString AddDefaultFolder(const QString& fileName, const QString& folder);
QString StripDefaultFolder(const QString& path, const QString& folder);
// A folder setting as an absolute folder ending in "/": blank or "."-led settings give the
// program folder; a relative one is taken from the root.
QString MakeAbsoluteFolder(const QString& folderSetting);

// The program folder (where Velmora, the engines and the libraries sit), with no trailing "/".
// Tests may set another; an empty text restores the real one.
QString programFolder();
void setProgramFolder(const QString& folder);

// ---- Numbered open files -----------------------------------------------------------------------

// The next free file number (1..511).
int FreeFileNo();
// Closes the file open under fileNo; nothing when none is.
void CloseFileNo(int fileNo);
// Whether a file is open under fileNo.
bool IsFileNoOpen(int fileNo);
// Writes bytes to the file open under fileNo; false when none is open or the write failed.
bool WriteFileNo(int fileNo, const QByteArray& bytes);

// ---- File tests --------------------------------------------------------------------------------

// Result codes of the file tests: 0 passed, 1 "File not found" (for a writability test: it could
// be created), -1 a path holding "\", any other positive value the error number of the failure.
inline constexpr int CkPassed = 0;
inline constexpr int CkNotFound = 1;
inline constexpr int CkBadPath = -1;

// Modes of CkDir.
inline constexpr int CkReadable = 1;        // the file exists and opens for reading
inline constexpr int CkFolderTakes = 2;     // the folder part takes new files
inline constexpr int CkMatchExists = 3;     // ... and a normal file matching the path exists
inline constexpr int CkAppendable = 4;      // the file exists and opens for appending
inline constexpr int CkSubfolderTakes = 5;  // ... and a subfolder can be made in the path

inline const QString kProbeFileName = QStringLiteral("$NTEMP.$$$");
inline const QString kProbeFolderName = QStringLiteral("$$QXTestDir$$");

void CkDir(const QString& path, int mode, int& code, QString& text);
// Letters "A" append, "I" input, "O" output, "B" binary, "R" random (any case). An unknown
// letter opens nothing and reports error 54 (bad file mode).
void OpenFileByMode(const QString& path, int fileNo, int& code, QString& text,
                    const QString& modeLetter, bool blnNumberAsText);
void CkFileAccess(const QString& path, int mode, int& code, QString& text);
void CkFolderWritable(const QString& path, int mode, int& code, QString& text);
void CkSubfolderCreatable(const QString& path, int mode, int& code, QString& text);
// True when path is a file that opens for reading; it is then left open under fileNo.
bool CanOpenForInput(const QString& path, int fileNo);
void TryMakeDir(const QString& path, int& code, QString& text);

// ---- Folders -----------------------------------------------------------------------------------

// Makes the last level of path when nothing is there. errNo and errText are reset; failed is
// set on failure and left alone on success. blnOwnFolder marks a folder it makes as one the
// program made for itself, which DeleteFolderFiles requires; one already there counts only with
// the mark.
void MakeFolder(const QString& path, int& errNo, QString& errText, bool& failed,
                bool blnOwnFolder = false);
// Shows the fatal folder message and ends the program abnormally.
void FatalFolderError(const QString& path, const QString& errText);
// What ends the program (EndPgm with normal = false once the program end is in place; a plain
// exit before that). Tests install one that records the call.
void setFatalEndHandler(std::function<void()> handler);

// Entry names of folder (given without trailing "/"), skipping names that begin with "." and
// entries that are neither files nor folders. kind 0 every entry, 1 files, 2 folders.
QStringList ListFolderEntries(const QString& folder, int kind);
// Deletes every file directly in folder that is the program's own (see RemoveOwnFile): in a
// folder the program did not make, only files it wrote; never a read-only one. failed when any
// file stays.
void DeleteFolderFiles(const QString& folder, bool& failed);

// ---- Attributes --------------------------------------------------------------------------------

// The attribute word: read-only 1 (no write permission for the owner), hidden 2 (name begins
// with "."), folder 16, normal 128 (a file with no other bit).
inline constexpr int32_t kAttrReadOnly = 1;
inline constexpr int32_t kAttrHidden = 2;
inline constexpr int32_t kAttrDirectory = 16;
inline constexpr int32_t kAttrNormal = 128;

// The attribute word; on failure the negated system error (-2 for a missing file), -1 when the
// system gives none.
int32_t GetFileAttr(const QString& path);
// Sets the read-only bit (the only one that maps to a permission); 0 on success, else the
// system error, 9999 when the system gives none.
int32_t SetFileAttr(const QString& path, int32_t attributes);
bool IsReadOnly(const QString& path, int32_t& attributes, bool& readError);
void ClearReadOnly(const QString& path, bool& failed);

// ---- File times and sizes ----------------------------------------------------------------------

// A handle that the two classes below hand out; 0 is no handle.
using FileHandle = intptr_t;

// Last-write times as FILETIME values (100 ns steps since 1601-01-01 UTC) in two 32-bit halves.
class FileTimes {
public:
    bool FileExistsAPI(const QString& path);
    // Opens an existing file (not a folder) without access rights; 0 when it cannot.
    FileHandle OpenFileHandle(const QString& path);
    void CloseFileHandle(FileHandle handle);
    void GetFileWriteTime(const QString& path, uint32_t& high, uint32_t& low);
    // 0 equal, 1 the first is later (or only the first is present), 2 the first is earlier (or
    // only the second is present), -1 neither. An empty path2 compares with (high, low), which
    // counts as absent when both are 0.
    int CompareFileWriteTime(const QString& path1, const QString& path2, uint32_t high,
                             uint32_t low);
};

class FileSizeReader {
public:
    FileHandle OpenForQuery(const QString& path);
    void CloseFileHandle(FileHandle handle);
    // The low 32 bits of the size as a signed value; 0 on any failure.
    int32_t GetFileSizeOf(const QString& path);
};

// The truth of a value that is a number or reads as one; false for anything else.
bool VarToBool(const VVariant& value);
