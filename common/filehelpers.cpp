/*
 * Gathers the file system work of the program: taking path texts apart, files opened under
 * numbers, access tests, folders, attributes, times and sizes. SplitPath is the base of the name
 * functions, and OpenFileByMode fills the slot table that writing and closing by number use. CkDir
 * picks an access test by mode; the tests open or create something for real and report through a
 * code and a text, with 0 for success. Failed system calls there and in MakeFolder are turned into
 * run-time error numbers by vbNumberOfErrno. The program folder, the slot table and the fatal end
 * handler are shared by the whole process.
 */
#include "common/filehelpers.h"

#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "common/vberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A static inside a function exists from its first use, so the order in which source files are
// initialised does not matter. Empty means that no folder was set.
QString& programFolderOverride() {
    static QString folder;
    return folder;
}

QByteArray nativePath(const QString& path) {
    // The bytes must outlive any pointer from constData, so functions that pass the path to
    // several system calls keep the array in a variable.
    return QFile::encodeName(path);
}

// The run-time error number that stands for a failed system call. creating: the call was meant
// to make the file, so a missing entry means a missing folder.
int vbNumberOfErrno(int e, bool creating) {
    switch (e) {
        case ENOENT:
            // The same ENOENT reads differently: opening "/a/b" for input misses the file, while
            // creating it misses the folder "/a".
            return creating ? vberr::PathNotFound : vberr::FileNotFound;
        case ENOTDIR:
            return vberr::PathNotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
            return vberr::PermissionDenied;
        case EEXIST:
            return vberr::FileAlreadyExists;
        case ENOSPC:
        case EDQUOT:
            return vberr::DiskFull;
        case ENAMETOOLONG:
        case EINVAL:
            return vberr::BadFileName;
        case EMFILE:
        case ENFILE:
            return 67;  // too many files
        case EIO:
            return vberr::DeviceIO;
        default:
            return vberr::PathFileAccess;  // EROFS, EISDIR and the rest
    }
}

void setError(int number, int& code, QString& text) {
    // Number and text are set together so that a caller never gets the text of another error.
    code = number;
    text = vbErrorText(number);
}

// ---- Numbered open files ----

constexpr int kMaxFileNo = 511;

std::array<int, kMaxFileNo + 1>& fileSlots() {
    static std::array<int, kMaxFileNo + 1> table = [] {
        std::array<int, kMaxFileNo + 1> s{};
        // The index is the file number and the value its descriptor. Free slots need -1 because 0
        // is a valid descriptor; a table of zeros would look fully open. Slot 0 is never used,
        // which lets number 511 index directly.
        s.fill(-1);
        return s;
    }();
    return table;
}

bool validFileNo(int fileNo) {
    return fileNo >= 1 && fileNo <= kMaxFileNo;
}

bool existsOnDisk(const QString& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link that leads nowhere counts as there. CkFileAccess
    // needs this to tell such a link from a free name.
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

// ---- Directory search ----

// A classic wildcard pattern as an anchored expression: "*" any run, "?" one character, and a
// final ".*" also matches a name without any extension (as "*.*" matches every name).
QRegularExpression wildcardExpression(const QString& pattern) {
    QString body = pattern;
    QString tail;
    // "data.*" becomes "^data(\..*)?$", which takes "data" and "data.txt" but not "database".
    // Without the optional tail, "*.*" would miss names that have no dot.
    if (body.endsWith(QLatin1String(".*"))) {
        body.chop(2);
        tail = QStringLiteral("(\\..*)?");
    }
    QString rx;
    for (const QChar c : body) {
        if (c == QLatin1Char('*')) {
            rx += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            rx += QLatin1Char('.');
        } else {
            // Escaped so that characters such as "+" or "(" in a file name stand for themselves.
            rx += QRegularExpression::escape(QString(c));
        }
    }
    return QRegularExpression(QLatin1Char('^') + rx + tail + QLatin1Char('$'),
                              QRegularExpression::DotMatchesEverythingOption);
}

bool hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Whether a search for path (wildcards allowed in its name) finds a normal file: not a folder,
// not hidden (name led by "."), not a device, socket or pipe.
bool normalFileMatches(const QString& path) {
    QString folder;
    QString base;
    QString ext;
    SplitPath(path, folder, base, ext, true, true);
    const QString name = base + ext;
    // A path that ends in "/" names a folder and has no name to search for.
    if (name.isEmpty()) {
        return false;
    }
    const QString dir = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!hasWildcard(name)) {
        if (name.startsWith(QLatin1Char('.'))) {
            return false;
        }
        const QFileInfo fi(QDir(dir).filePath(name));
        return fi.exists() && fi.isFile();
    }
    const QRegularExpression rx = wildcardExpression(name);
    // Without QDir::Hidden the listing leaves out names led by a dot, so the pattern search skips
    // hidden files like the plain one above.
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        if (rx.match(n).hasMatch()) {
            return true;
        }
    }
    return false;
}

std::function<void()>& fatalEndHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

// ---- Path texts
// ----------------------------------------------------------------------------------

void SplitPath(const QString& path, QString& folder, QString& baseName, QString& ext,
               bool blnKeepSeparator, bool blnKeepDot) {
    // Working on a copy lets a caller pass the same string as path and as one of the results.
    const QString p = path.trimmed();
    const qsizetype sep = p.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    QString head;
    // Only a dot after the last separator starts an extension. In "/a/b.c/d" the dot is at 4 and
    // the separator at 6, so there is none. "/a/b.txt" with both flags set gives "/a/", "b." and
    // "txt".
    if (dot > sep) {
        ext = p.mid(dot + 1);
        head = p.left(blnKeepDot ? dot + 1 : dot);
    } else {
        ext.clear();
        head = p;
    }
    // No drive letters here, so a path without "/" has no folder part.
    if (sep < 0) {
        folder.clear();
        baseName = head;
        return;
    }
    if (blnKeepSeparator) {
        folder = head.left(sep + 1);
    } else {
        // Without its separator the root is an empty text, so "/x" and "x" both report no folder
        // in this form.
        folder = sep == 0 ? QString() : head.left(sep);
    }
    baseName = head.mid(sep + 1);
}

QString GetFileExt(const QString& path) {
    QString folder, base, ext;
    SplitPath(path, folder, base, ext, true, true);
    return ext;
}

QString GetFolderOfPath(const QString& path) {
    QString folder, base, ext;
    SplitPath(path, folder, base, ext, false, true);
    return folder;
}

QString GetFileName(const QString& path) {
    QString folder, base, ext;
    SplitPath(path, folder, base, ext, true, true);
    // The kept dot sits at the end of base, so joining the two restores the name exactly, with or
    // without an extension.
    return base + ext;
}

QString RemoveExt(const QString& path, bool blnKeepDot) {
    QString folder, base, ext;
    // The separator is kept so that folder and base join again: "/a/b.txt" gives "/a/b", or
    // "/a/b." when the dot is kept.
    SplitPath(path, folder, base, ext, true, blnKeepDot);
    return folder + base;
}

void SplitFolderAndName(const QString& path, QString& folder, QString& fileName) {
    QString base, ext;
    SplitPath(path, folder, base, ext, false, true);
    fileName = base + ext;
}

QString AddTrailingBackslash(const QString& path) {
    // An empty path stays empty; adding a separator would turn it into the root.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
        return path;
    }
    return path + QLatin1Char('/');
}

QString StripTrailingBackslash(const QString& path) {
    QString p = path;
    // Blanks go first, as they would hide a separator standing before them. "/a/ " ends as "/a".
    while (p.endsWith(QLatin1Char(' '))) {
        p.chop(1);
    }
    // Short texts are left alone, so the root "/" keeps its separator.
    if (p.size() < 3) {
        return p;
    }
    if (p.endsWith(QLatin1Char('/'))) {
        p.chop(1);
    }
    return p;
}

QString AddDefaultFolder(const QString& fileName, const QString& folder) {
    // Any separator counts as a folder, so "sub/x" is returned unchanged too.
    if (fileName.contains(QLatin1Char('/'))) {
        return fileName;
    }
    QString f = folder;
    while (f.endsWith(QLatin1Char(' '))) {
        f.chop(1);
    }
    if (!f.endsWith(QLatin1Char('/'))) {
        f += QLatin1Char('/');
    }
    return f + fileName;
}

QString StripDefaultFolder(const QString& path, const QString& folder) {
    // GetFolderOfPath returns no trailing separator, so the setting must lose its own first. With
    // the folder "/data/", "/data/x.txt" becomes "x.txt".
    if (GetFolderOfPath(path).compare(StripTrailingBackslash(folder), Qt::CaseInsensitive) == 0) {
        return GetFileName(path);
    }
    return path;
}

QString MakeAbsoluteFolder(const QString& folderSetting) {
    // A setting with a NUL character counts as empty. Anything led by "." is replaced as a whole
    // by the program folder, so nothing after the dot is used. The result ends in "/" in each
    // case: "data" gives "/data/".
    QString s = folderSetting.contains(QChar(0)) ? QString() : folderSetting.trimmed();
    if (s.isEmpty() || s.startsWith(QLatin1Char('.'))) {
        return AddTrailingBackslash(programFolder());
    }
    if (!s.endsWith(QLatin1Char('/'))) {
        s += QLatin1Char('/');
    }
    if (s.startsWith(QLatin1Char('/'))) {
        return s;
    }
    // A relative setting is taken from the root, as it was taken from the program's drive root.
    return QLatin1Char('/') + s;
}

QString programFolder() {
    // A folder set by setProgramFolder comes first. The application's own folder needs a
    // QCoreApplication object, so before one exists the working folder has to do.
    if (!programFolderOverride().isEmpty()) {
        return programFolderOverride();
    }
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder) {
    QString f = folder;
    // Trailing separators go, except that "/" alone stays. An empty text takes the setting away
    // again.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) {
        f.chop(1);
    }
    programFolderOverride() = f;
}

// ---- Numbered open files -----------------------------------------------------------------------

int FreeFileNo() {
    auto& table = fileSlots();
    // Finds the lowest free number but does not reserve it: it is taken only when OpenFileByMode
    // stores a descriptor. When all are in use the result is 0, which OpenFileByMode refuses as a
    // bad number.
    for (int n = 1; n <= kMaxFileNo; ++n) {
        if (table[n] < 0) {
            return n;
        }
    }
    return 0;
}

void CloseFileNo(int fileNo) {
    if (!validFileNo(fileNo)) {
        return;
    }
    auto& table = fileSlots();
    if (table[fileNo] >= 0) {
        ::close(table[fileNo]);
        // The slot must be freed with the descriptor. The system gives closed descriptors out
        // again, so a second close through a stale slot could hit another file.
        table[fileNo] = -1;
    }
}

bool IsFileNoOpen(int fileNo) {
    return validFileNo(fileNo) && fileSlots()[fileNo] >= 0;
}

bool WriteFileNo(int fileNo, const QByteArray& bytes) {
    if (!IsFileNoOpen(fileNo)) {
        return false;
    }
    const int fd = fileSlots()[fileNo];
    qsizetype done = 0;
    // write may take only part of the bytes: of 10 with 4 written, the next round starts at offset
    // 4 with 6 left. After a failure the bytes already taken stay in the file.
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same piece is
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

// ---- File tests
// ----------------------------------------------------------------------------------

void OpenFileByMode(const QString& path, int fileNo, int& code, QString& text,
                    const QString& modeLetter, bool blnNumberAsText) {
    code = 0;
    text.clear();
    const QString letter = modeLetter.trimmed().toUpper();
    // O_NONBLOCK keeps the open from waiting for the other end of a pipe. It is cleared again once
    // the file has proved to be a plain one.
    int flags = O_CLOEXEC | O_NONBLOCK;
    bool readFallback = false;
    bool creating = true;
    if (letter == QLatin1String("A")) {
        flags |= O_WRONLY | O_APPEND | O_CREAT;
    } else if (letter == QLatin1String("I")) {
        flags |= O_RDONLY;
        creating = false;
    } else if (letter == QLatin1String("O")) {
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    } else if (letter == QLatin1String("B") || letter == QLatin1String("R")) {
        flags |= O_RDWR | O_CREAT;
        // These modes ask for reading and writing, but a file that may only be read still opens,
        // for reading alone.
        readFallback = true;
    } else {
        setError(vberr::BadFileMode, code, text);
    }
    // Each check runs only while code is 0, so the first failure is the one reported.
    if (code == 0 && !validFileNo(fileNo)) {
        setError(vberr::BadFileNameOrNumber, code, text);
    }
    // Storing a second descriptor under an open number would lose the first, which could then no
    // longer be closed.
    if (code == 0 && IsFileNoOpen(fileNo)) {
        setError(vberr::FileAlreadyOpen, code, text);
    }
    if (code == 0 && path.trimmed().isEmpty()) {
        setError(vberr::BadFileName, code, text);
    }
    if (code == 0) {
        const QByteArray native = nativePath(path);
        int fd = ::open(native.constData(), flags, 0666);
        if (fd < 0 && readFallback && (errno == EACCES || errno == EROFS)) {
            // No O_CREAT here, so this second try can only open a file that already exists.
            fd = ::open(native.constData(), O_CLOEXEC | O_NONBLOCK | O_RDONLY);
        }
        struct stat st {};
        if (fd < 0) {
            // Saved at once, since the calls below may change errno.
            const int error = errno;
            setError(vbNumberOfErrno(error, creating), code, text);
            // A pipe without a reader refuses a writer that will not wait: said as what it is.
            if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
                !S_ISDIR(st.st_mode)) {
                text = QStringLiteral("Not a regular file");
            }
        } else {
            // Only plain files: a folder opens for reading here, and a pipe would block.
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                setError(vberr::PathFileAccess, code, text);
                // Replaces the text that setError has just given with one that names the kind of
                // entry found; the number stays.
                text = S_ISDIR(st.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                           : QStringLiteral("Not a regular file");
            } else {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                // The slot is filled last, so a failed open leaves the number free.
                fileSlots()[fileNo] = fd;
            }
        }
    }
    if (code != 0 && text.isEmpty() && blnNumberAsText) {
        text = QString::number(code);
    }
}

bool CanOpenForInput(const QString& path, int fileNo) {
    int code = 0;
    QString text;
    // On success the file stays open under fileNo, and the caller has to release it with
    // CloseFileNo.
    OpenFileByMode(path, fileNo, code, text, QStringLiteral("I"), true);
    return code == 0;
}

void TryMakeDir(const QString& path, int& code, QString& text) {
    code = 0;
    text.clear();
    // The process's umask takes its bits from 0777. Only the last folder of the path is made; a
    // missing parent is an error.
    if (::mkdir(nativePath(path).constData(), 0777) != 0) {
        // An existing entry is an access error, as making a folder over one always was.
        setError(errno == EEXIST ? vberr::PathFileAccess : vbNumberOfErrno(errno, true), code,
                 text);
    }
}

void CkFileAccess(const QString& path, int mode, int& code, QString& text) {
    code = 0;
    text.clear();
    // One number serves both opens below, because the first is closed before the second starts.
    const int fileNo = FreeFileNo();
    const bool probeMode = mode == CkFolderTakes || mode == CkSubfolderTakes;
    bool readable = false;
    // The result of reading is kept apart from code, since the later steps may have to report it
    // after their own success.
    int readCode = 0;
    QString readText;
    if (!probeMode) {
        OpenFileByMode(path, fileNo, readCode, readText, QStringLiteral("I"), true);
        readable = readCode == 0;
        if (readable) {
            CloseFileNo(fileNo);
        }
    }
    // Reading is enough unless appending was asked for. The folder modes never try to read and go
    // on to the probe.
    if (mode != CkAppendable && readable) {
        return;
    }
    // Must be asked before the probe below, which itself creates a file.
    const bool wasThere = existsOnDisk(path);
    // A symbolic link that leads nowhere: opening it to append would make a file where it leads.
    if (wasThere && !probeMode && !QFileInfo::exists(path)) {
        code = readCode;
        text = readText;
        return;
    }
    if (probeMode || !wasThere) {
        // Whether a file can be made: only a file this test made goes again. The folder's probe
        // takes another name where something (the user's, or one a crash left) has its own.
        for (int k = 0; k < 100; ++k) {
            // The names tried are path, path1, path2 and so on to path99. Only the folder modes
            // move on when a name is taken; otherwise the path itself is what matters.
            const int err =
                ProbeNewFile(OwnRoad::AccessProbe, k == 0 ? path : path + QString::number(k));
            if (err == EEXIST && probeMode) {
                continue;
            }
            if (err != 0) {
                setError(vbNumberOfErrno(err, true), code, text);
            } else {
                // The file is missing but could be made. CkFolderWritable turns this code into
                // success.
                code = CkNotFound;
            }
            return;
        }
        setError(vberr::PathFileAccess, code, text);
        return;
    }
    // Reached for an existing file when appending was asked for or reading failed. Opening to
    // append neither empties nor changes it.
    OpenFileByMode(path, fileNo, code, text, QStringLiteral("A"), true);
    if (code != 0) {
        return;
    }
    CloseFileNo(fileNo);
    // A file that is there but does not open for reading is left as it is; reading it is what
    // failed.
    if (!readable && mode != CkAppendable) {
        code = readCode;
        text = readText;
    }
}

void CkFolderWritable(const QString& path, int mode, int& code, QString& text) {
    code = 0;
    text.clear();
    QString folder, base, ext;
    SplitPath(path, folder, base, ext, true, true);
    // Only the part up to the last "/" is tested: "/a/b" tests "/a/", while "/a/b/" tests "/a/b/".
    // A bare name passes without a test.
    if (folder.isEmpty()) {
        return;
    }
    CkFileAccess(folder + kProbeFileName, mode, code, text);
    // The probe file could be made, which is all that is asked of the folder here.
    if (code == CkNotFound) {
        code = 0;
        text.clear();
    }
}

void CkSubfolderCreatable(const QString& path, int mode, int& code, QString& text) {
    code = 0;
    text.clear();
    CkFolderWritable(path, mode, code, text);
    if (code != 0) {
        return;
    }
    const QString probe = AddTrailingBackslash(path) + kProbeFolderName;
    // Fails when the name is already taken, so the rmdir below only ever meets a folder made by
    // this call.
    TryMakeDir(probe, code, text);
    if (code != 0) {
        return;
    }
    CkFolderWritable(probe, mode, code, text);
    // The folder is removed whatever the write test said. A failed removal is reported only when
    // there is no earlier error to keep.
    if (::rmdir(nativePath(probe).constData()) != 0 && code == 0) {
        setError(vbNumberOfErrno(errno, false), code, text);
    }
}

void CkDir(const QString& path, int mode, int& code, QString& text) {
    const QString p = path.trimmed();
    text.clear();
    // "/" is the separator here; a "\" marks a path written for another system.
    if (p.contains(QLatin1Char('\\'))) {
        code = CkBadPath;
        text = QStringLiteral("Invalid file or path name - contains '\\'");
        return;
    }
    switch (mode) {
        case CkReadable:
        case CkAppendable:
            CkFileAccess(p, mode, code, text);
            break;
        case CkFolderTakes:
            CkFolderWritable(p, mode, code, text);
            break;
        case CkMatchExists:
            CkFolderWritable(p, mode, code, text);
            // The folder has to accept a new file first; only then does a missing match count as
            // CkNotFound.
            if (code == 0 && !normalFileMatches(p)) {
                code = CkNotFound;
            }
            break;
        case CkSubfolderTakes:
            CkSubfolderCreatable(p, mode, code, text);
            break;
        default:
            break;
    }
    // The tests above set this code without a text, so it gets one here for all modes.
    if (code == CkNotFound) {
        text = QStringLiteral("File not found");
    }
}

// ---- Folders -----------------------------------------------------------------------------------

void MakeFolder(const QString& path, int& errNo, QString& errText, bool& failed,
                bool blnOwnFolder) {
    // The error number and text start afresh, but failed is only ever set, never cleared, so one
    // flag can collect the outcome of several calls.
    errNo = 0;
    errText.clear();
    QString p = path;
    // With a trailing "/" lstat would follow a link instead of looking at the entry itself.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) {
        p.chop(1);
    }
    const QByteArray native = nativePath(p);
    struct stat st {};
    int err = 0;
    bool made = false;
    if (::lstat(native.constData(), &st) != 0) {
        // Only a missing entry leads to mkdir; a refused or broken path is reported as it is.
        if (errno != ENOENT) {
            err = errno;
        } else {
            LogLine(QStringLiteral("Creating ") + path);
            if (::mkdir(native.constData(), 0777) != 0) {
                // Taken before the next system call or log line can change errno.
                err = errno;
                // Made meanwhile by another instance starting at the same moment, or by a
                // write of this one (the settings file's folder): there now, as if found.
                if (err == EEXIST && ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    err = 0;
                }
            } else {
                made = true;
            }
        }
    }
    if (err != 0) {
        // Since the call was creating, ENOENT from mkdir means a missing parent and becomes
        // PathNotFound.
        errNo = vbNumberOfErrno(err, true);
        failed = true;
        errText = QStringLiteral("Error code ") + QString::number(errNo);
        const QString description = vbErrorText(errNo);
        if (!description.isEmpty()) {
            errText += QStringLiteral(": ") + description + QLatin1Char('.');
        }
        LogLine(QStringLiteral("*** Creation of ") + path + QStringLiteral(" failed. ") + errText);
        return;
    }
    // A folder that was there already is the program's only when it carries the mark.
    if (blnOwnFolder && QFileInfo(p).isDir()) {
        if (made) {
            // The mark makes the folder recognisable on a later run, when it is found and not
            // made.
            MarkOwnFolder(p);
            RegisterOwnFolder(p);
        } else if (IsRemovableOwnFolder(p)) {
            RegisterOwnFolder(p);
        }
    }
}

void FatalFolderError(const QString& path, const QString& errText) {
    MsgBox(QStringLiteral("Unable to create directory ") + path +
               QStringLiteral(". Reported error is '") + errText +
               QStringLiteral("'. Cannot continue."),
           mb::Critical);
    // A handler replaces the exit, and this function then returns, so code after a call can still
    // run. Without one the process ends here.
    if (fatalEndHandler()) {
        fatalEndHandler()();
        return;
    }
    LogLine(QStringLiteral("EndPgm: abnormal exit"));
    std::exit(1);
}

void setFatalEndHandler(std::function<void()> handler) {
    // An empty handler brings back the plain exit.
    fatalEndHandler() = std::move(handler);
}

QStringList ListFolderEntries(const QString& folder, int kind) {
    QStringList result;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        return result;
    }
    // Names come in the order the file system gives them; a caller that needs an order has to
    // sort.
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.'))) {
            continue;
        }
        // Kind 0 takes every visible name, 1 those that are not folders, 2 folders only. Kind 0
        // needs no look at the attributes.
        if (kind == 0) {
            result.append(name);
            continue;
        }
        const int32_t attr = GetFileAttr(folder + QLatin1Char('/') + name);
        // GetFileAttr returns a negative number on failure, whose set bits could pass the mask
        // test alone. Such an entry counts as not a folder and is listed under kind 1.
        const bool isFolder = attr > 0 && (attr & kAttrDirectory) != 0;
        if ((kind == 2 && isFolder) || (kind == 1 && !isFolder)) {
            result.append(name);
        }
    }
    return result;
}

void DeleteFolderFiles(const QString& folder, bool& failed) {
    // A path of three characters or fewer, such as "/" or "/ab", is refused to keep a short or
    // broken setting from emptying a top folder.
    if (folder.size() <= 3) {
        failed = true;
        return;
    }
    // The folder as it is, not as a link reaches it: the files' own folder decides.
    const QString f = QFileInfo(folder).canonicalFilePath();
    failed = false;
    // Subfolders and names led by "." are not listed, so they stay. For a folder that is not there
    // the path is empty and nothing is removed.
    const QStringList names = ListFolderEntries(f, 1);
    for (const QString& name : names) {
        // A file made read-only stays: that is the user's mark, never cleared here.
        if (!RemoveOwnFile(OwnRoad::UndoFiles, f + QLatin1Char('/') + name)) {
            // The loop goes on after a failure, so one file that stays does not keep the others.
            failed = true;
        }
    }
}

// ---- Attributes --------------------------------------------------------------------------------

int32_t GetFileAttr(const QString& path) {
    struct stat st {};
    // stat follows links, so the attributes are those of the file a link leads to.
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0) {
        const int e = path.isEmpty() ? ENOENT : errno;
        // Failures are negative and attributes positive, so one number carries both: a missing
        // file gives -ENOENT.
        return e != 0 ? -e : -1;
    }
    int32_t word = 0;
    if (S_ISDIR(st.st_mode)) {
        word |= kAttrDirectory;
    } else if ((st.st_mode & S_IWUSR) == 0) {
        // Only the owner's write bit decides, whoever runs the program. Folders are never reported
        // as read-only.
        word |= kAttrReadOnly;
    }
    if (QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) {
        word |= kAttrHidden;
    }
    return word == 0 ? kAttrNormal : word;
}

int32_t SetFileAttr(const QString& path, int32_t attributes) {
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        return errno != 0 ? errno : 9999;
    }
    // Only read-only maps to a permission; hidden and folder follow from the name and the kind.
    mode_t mode = st.st_mode & 07777;
    // Setting read-only takes writing from everyone, but clearing it gives writing back to the
    // owner alone: 0664 becomes 0444 and then 0644.
    if ((attributes & kAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    if (::chmod(native.constData(), mode) != 0) {
        // Failures return the errno; 9999 covers a failure without one, since 0 means success.
        return errno != 0 ? errno : 9999;
    }
    return 0;
}

bool IsReadOnly(const QString& path, int32_t& attributes, bool& readError) {
    readError = false;
    // A missing, hidden or special file returns false without readError and leaves attributes
    // untouched.
    if (path.isEmpty() || !normalFileMatches(path)) {
        return false;
    }
    attributes = GetFileAttr(path);
    if (attributes > 0) {
        return (attributes & kAttrReadOnly) != 0;
    }
    readError = true;
    return false;
}

void ClearReadOnly(const QString& path, bool& failed) {
    failed = false;
    int32_t attributes = 0;
    // The flag for a read error is passed in as failed, so attributes that cannot be read count as
    // a failure. A file that is not read-only is left alone.
    if (IsReadOnly(path, attributes, failed)) {
        if (SetFileAttr(path, attributes & ~kAttrReadOnly) != 0) {
            failed = true;
        }
    }
}

// ---- File times and sizes ----------------------------------------------------------------------

namespace {

// Opens an existing plain file without access rights (O_PATH); folders do not count.
FileHandle openNoAccess(const QString& path) {
    if (path.isEmpty()) {
        return 0;
    }
    // O_PATH asks for no permission on the file itself, so an unreadable one still opens. The
    // descriptor serves fstat but cannot read or write.
    int fd = ::open(nativePath(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    if (fd == 0) {  // 0 means "no handle"
        // Duplicates to the lowest free descriptor from 1 up. The original is closed whether or
        // not this works.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        if (moved < 0) {
            return 0;
        }
        fd = moved;
    }
    return fd;
}

void closeHandle(FileHandle handle) {
    // Accepting 0 lets callers close without testing whether the open worked.
    if (handle != 0) {
        ::close(static_cast<int>(handle));
    }
}

bool writeTimeOf(FileHandle handle, uint64_t& fileTime) {
    struct stat st {};
    if (handle == 0 || ::fstat(static_cast<int>(handle), &st) != 0) {
        return false;
    }
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // The result counts steps of 100 nanoseconds from 1601. One and a half seconds into 1970 is
    // 11644473601 seconds times 10000000, plus 500000000 / 100 = 5000000.
    const int64_t seconds = static_cast<int64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970;
    // A time before 1601 has no unsigned form and is treated as unreadable.
    if (seconds < 0) {
        return false;
    }
    fileTime = static_cast<uint64_t>(seconds) * 10000000ULL +
               static_cast<uint64_t>(st.st_mtim.tv_nsec / 100);
    return true;
}

}  // namespace

bool FileTimes::FileExistsAPI(const QString& path) {
    // Needs no right to read the file. A folder of that name does not count.
    const FileHandle h = OpenFileHandle(path);
    if (h == 0) {
        return false;
    }
    CloseFileHandle(h);
    return true;
}

FileHandle FileTimes::OpenFileHandle(const QString& path) {
    return openNoAccess(path);
}

void FileTimes::CloseFileHandle(FileHandle handle) {
    closeHandle(handle);
}

void FileTimes::GetFileWriteTime(const QString& path, uint32_t& high, uint32_t& low) {
    // Both halves stay 0 when the time cannot be read; CompareFileWriteTime takes that pair as no
    // time.
    high = 0;
    low = 0;
    const FileHandle h = OpenFileHandle(path);
    uint64_t t = 0;
    if (writeTimeOf(h, t)) {
        high = static_cast<uint32_t>(t >> 32);
        low = static_cast<uint32_t>(t & 0xFFFFFFFFu);
    }
    CloseFileHandle(h);
}

int FileTimes::CompareFileWriteTime(const QString& path1, const QString& path2, uint32_t high,
                                    uint32_t low) {
    const FileHandle h1 = OpenFileHandle(path1);
    const FileHandle h2 = path2.isEmpty() ? 0 : OpenFileHandle(path2);
    uint64_t t1 = 0;
    uint64_t t2 = 0;
    const bool first = writeTimeOf(h1, t1);
    bool second = false;
    // Without a second path the caller's two halves are joined into one 64-bit time, the reverse
    // of the split in GetFileWriteTime.
    if (path2.isEmpty()) {
        second = high != 0 || low != 0;
        t2 = (static_cast<uint64_t>(high) << 32) | low;
    } else {
        second = writeTimeOf(h2, t2);
    }
    CloseFileHandle(h1);
    CloseFileHandle(h2);
    if (first && second) {
        // 0 means equal, 1 that the first is newer, 2 that the second is. With times 200 and 100
        // the result is 1.
        return t1 == t2 ? 0 : (t1 > t2 ? 1 : 2);
    }
    // A time that can be read beats one that cannot, and -1 is left for when neither can.
    if (first) {
        return 1;
    }
    if (second) {
        return 2;
    }
    return -1;
}

FileHandle FileSizeReader::OpenForQuery(const QString& path) {
    return openNoAccess(path);
}

void FileSizeReader::CloseFileHandle(FileHandle handle) {
    closeHandle(handle);
}

int32_t FileSizeReader::GetFileSizeOf(const QString& path) {
    const FileHandle h = OpenForQuery(path);
    // A missing file and an empty one both give 0; a caller that must tell them apart needs
    // another test.
    if (h == 0) {
        return 0;
    }
    struct stat st {};
    const bool ok = ::fstat(static_cast<int>(h), &st) == 0;
    CloseFileHandle(h);
    if (!ok) {
        return 0;
    }
    // Only the low 32 bits are used and returned as a signed number, so sizes below 2 GiB come
    // back as they are.
    const uint32_t lowPart = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
    if (lowPart == 0xFFFFFFFFu) {
        return 0;
    }
    return static_cast<int32_t>(lowPart);
}

bool VarToBool(const VVariant& value) {
    if (value.isEmpty() || value.isNull()) {
        return false;
    }
    // Blank text is settled here, before the conversion to a number.
    if (value.isText() && value.toText().trimmed().isEmpty()) {
        return false;
    }
    try {
        // Any number other than 0 is true, negative ones and fractions included. A value that
        // raises VBError in the conversion counts as false instead of passing the error on.
        return value.toDouble() != 0.0;
    } catch (const VBError&) {
        return false;
    }
}
