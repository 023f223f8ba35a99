/*
 * Checks the helpers for path texts, opening by file number, access checks, making and clearing
 * folders, attributes, times, sizes and truth values. Tests that work on files share a fixture
 * giving each of them a fresh temporary folder; the others work on texts, values or a scripted
 * dialog. Tables of cases are walked in order, and some rows rely on files that earlier rows left
 * behind. Output arguments are often preset to odd values, so a helper that does not write them
 * fails the check. State that outlives a test object, such as the program folder, the end handler
 * or the own-folder list, is set and cleared around the test that uses it.
 */
#include "common/filehelpers.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/vberror.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open
// therefore ends only this helper; the calling test is marked failed but runs on. WriteOnly
// empties an existing file first.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so a test that must
// tell the two apart has to check existence as well.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones included.
QStringList allEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Looks for the two exact probe names only. A probe made under a varied name, such as with "1"
// appended, has to be looked for separately.
bool probesLeft(const QString& folder) {
    return QFileInfo::exists(folder + "/" + kProbeFileName) ||
           QFileInfo::exists(folder + "/" + kProbeFolderName);
}

// ---- Path texts ----

struct SplitCase {
    const char* path;
    // With keepSep false the root folder loses its only character: "/Name.ext" gives the folder
    // "", the same as a bare "Name.ext". With true it gives "/".
    bool keepSep;
    // Decides whether the dot stays at the end of the base. It matters only when there is an
    // extension: "/Dir.old/Name" gives the base "Name" even with keepDot true, since the dot in
    // the folder part does not count.
    bool keepDot;
    const char* folder;
    const char* base;
    const char* ext;
};

TEST(PathTexts, SplitPathTable) {
    const SplitCase cases[] = {
        {"/Dir/Name.ext", true, true, "/Dir/", "Name.", "ext"},
        {"/Dir/Name.ext", false, false, "/Dir", "Name", "ext"},
        {"/Dir.old/Name", true, true, "/Dir.old/", "Name", ""},
        {"Name", true, true, "", "Name", ""},
        {"Name.ext", false, false, "", "Name", "ext"},
        {"/Name.ext", false, true, "", "Name.", "ext"},
        {"/Name.ext", true, true, "/", "Name.", "ext"},
        {"  /a/b.c  ", true, false, "/a/", "b", "c"},
        {"/a/b/", true, true, "/a/b/", "", ""},
        // No drive letters: a colon is an ordinary character, "\" is not a separator.
        {"C:Name.ext", true, true, "", "C:Name.", "ext"},
        {"C:\\Dir\\Name.ext", true, false, "", "C:\\Dir\\Name", "ext"},
    };
    for (const SplitCase& c : cases) {
        // The junk values prove that all three outputs are written, also where the expected part
        // is empty.
        QString folder = "junk", base = "junk", ext = "junk";
        SplitPath(c.path, folder, base, ext, c.keepSep, c.keepDot);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(base, c.base) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST(PathTexts, DerivedFunctions) {
    EXPECT_EQ(GetFileExt("/Dir/Name.ext"), "ext");
    EXPECT_EQ(GetFileExt("/Dir.old/Name"), "");
    EXPECT_EQ(GetFolderOfPath("/Dir/Sub/Name.ext"), "/Dir/Sub");
    // The folder comes back without its trailing separator, so a file in the root and a name with
    // no folder both give "". A caller cannot tell them apart from this result.
    EXPECT_EQ(GetFolderOfPath("/Name.ext"), "");
    EXPECT_EQ(GetFolderOfPath("Name.ext"), "");
    EXPECT_EQ(GetFileName("/Dir/Name.ext"), "Name.ext");
    EXPECT_EQ(GetFileName("/Dir/Name"), "Name");
    EXPECT_EQ(RemoveExt("/Dir/Name.ext", true), "/Dir/Name.");
    EXPECT_EQ(RemoveExt("/Dir/Name.ext", false), "/Dir/Name");
    EXPECT_EQ(RemoveExt("/Dir.old/Name", false), "/Dir.old/Name");
    QString folder, name;
    SplitFolderAndName("/Dir/Name.ext", folder, name);
    EXPECT_EQ(folder, "/Dir");
    EXPECT_EQ(name, "Name.ext");
}

TEST(PathTexts, SeparatorsAndDefaultFolders) {
    struct Case {
        // Holds the finished result, not the input: each helper runs while the table is being
        // built, before the loop starts.
        QString got;
        const char* want;
    };
    // Must come before the table, because the MakeAbsoluteFolder rows read the program folder
    // while they are built.
    setProgramFolder("/opt/tarvo");
    // Some results are easy to get wrong. "a/" keeps its separator though "/Dir/" loses it; an
    // empty default folder still puts "/" before the name; StripDefaultFolder ignores case, so
    // "/dir/" is taken off "/Dir/Name.ext". MakeAbsoluteFolder uses the program folder for empty,
    // ".", ".." and NUL input, but roots a plain "Dir" at "/" instead of placing it below the
    // program folder.
    const Case cases[] = {
        {AddTrailingBackslash(""), ""},
        {AddTrailingBackslash("/Dir"), "/Dir/"},
        {AddTrailingBackslash("/Dir/"), "/Dir/"},
        {StripTrailingBackslash("/"), "/"},
        {StripTrailingBackslash("a/"), "a/"},
        {StripTrailingBackslash("/Dir/"), "/Dir"},
        {StripTrailingBackslash("/Dir/  "), "/Dir"},
        {StripTrailingBackslash("/Dir"), "/Dir"},
        {AddDefaultFolder("Name", "/Dir"), "/Dir/Name"},
        {AddDefaultFolder("Name", "/Dir/  "), "/Dir/Name"},
        {AddDefaultFolder("sub/Name", "/Dir"), "sub/Name"},
        {AddDefaultFolder("Name", ""), "/Name"},
        {StripDefaultFolder("/Dir/Name.ext", "/dir/"), "Name.ext"},
        {StripDefaultFolder("/Dir/Name.ext", "/Dir"), "Name.ext"},
        {StripDefaultFolder("/Other/Name.ext", "/Dir/"), "/Other/Name.ext"},
        // The root keeps its separator, so a file in it is not stripped.
        {StripDefaultFolder("/Name.ext", "/"), "/Name.ext"},
        {MakeAbsoluteFolder(""), "/opt/tarvo/"},
        {MakeAbsoluteFolder(" . "), "/opt/tarvo/"},
        {MakeAbsoluteFolder("../Dir"), "/opt/tarvo/"},
        {MakeAbsoluteFolder(QString("a") + QChar(0) + "b"), "/opt/tarvo/"},
        {MakeAbsoluteFolder("Dir"), "/Dir/"},
        {MakeAbsoluteFolder("/Dir"), "/Dir/"},
        {MakeAbsoluteFolder("  /Dir/Sub/ "), "/Dir/Sub/"},
    };
    // The results are already stored, so the shared setting can be cleared before the comparisons
    // without changing them.
    setProgramFolder(QString());
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

// ---- Opening by mode letter ----

class FileHelpersDir : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
    // unusable folder.
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    // Only joins texts. Nothing is created, so a nested name such as "no/such/x" can stand for a
    // path whose folders are missing.
    QString path(const QString& name) const { return m_tmp.path() + "/" + name; }
    QString dir() const { return m_tmp.path(); }
    QTemporaryDir m_tmp;
};

TEST_F(FileHelpersDir, OpenFileByModeLetters) {
    writeFile(path("old.txt"), "content");
    struct Case {
        const char* letter;
        QString file;
        int wantCode;  // 0, or -1 for "some failure above 1"
    };
    // Rows share one folder. Those that name old.txt only append, read or are refused, which is
    // why its content can be checked after the loop; the row with "O", which would empty it, uses
    // a new file.
    const Case cases[] = {
        {"A", path("new-a.txt"), 0},
        {"a", path("old.txt"), 0},
        {"I", path("old.txt"), 0},
        {"I", path("missing.txt"), vberr::FileNotFound},
        {"O", path("new-o.txt"), 0},
        {"B", path("new-b.txt"), 0},
        {"R", path("new-r.txt"), 0},
        {"X", path("old.txt"), vberr::BadFileMode},
        {"", path("old.txt"), vberr::BadFileMode},
        {"O", dir(), -1},
        {"I", dir(), -1},
        {"A", path("no/such/x"), vberr::PathNotFound},
    };
    for (const Case& c : cases) {
        const int n = FreeFileNo();
        int code = 12345;
        QString text = "junk";
        OpenFileByMode(c.file, n, code, text, c.letter, true);
        if (c.wantCode == -1) {
            EXPECT_GT(code, 1) << c.letter << " " << c.file.toStdString();
        } else {
            EXPECT_EQ(code, c.wantCode) << c.letter << " " << c.file.toStdString();
        }
        // Code, text and file number must agree: code 0 goes with an empty text and an open
        // number, any other code with a text and a number that is still closed.
        EXPECT_EQ(text.isEmpty(), code == 0);
        EXPECT_EQ(IsFileNoOpen(n), code == 0);
        CloseFileNo(n);
    }
    EXPECT_EQ(readFile(path("old.txt")), "content");

    // "O" empties an existing file; a number already in use is refused.
    const int n = FreeFileNo();
    int code = 0;
    QString text;
    // The number stays open on purpose, so that the next call meets one that is in use.
    OpenFileByMode(path("old.txt"), n, code, text, "O", true);
    ASSERT_EQ(code, 0);
    OpenFileByMode(path("other.txt"), n, code, text, "O", true);
    EXPECT_EQ(code, vberr::FileAlreadyOpen);
    CloseFileNo(n);
    EXPECT_EQ(readFile(path("old.txt")), "");
    // The refusal has to come before the file is touched, or "O" would have created other.txt.
    EXPECT_FALSE(QFileInfo::exists(path("other.txt")));
}

// ---- CkDir ----

TEST_F(FileHelpersDir, CkDirReadAndAppendModes) {
    writeFile(path("there.txt"), "keep");
    struct Case {
        int mode;
        QString file;
        // The result is 0 for a pass, 1 for a file not found, -1 for a forbidden character and an
        // error number above 1 for other failures. Since -1 is a real result here, the table marks
        // "any failure" with -2.
        int wantCode;  // -2: any failure above 1
        // The rows with nullptr are those with -2, whose branch checks only that the text is not
        // empty and does not read this field.
        const char* wantText;
    };
    const Case cases[] = {
        {CkReadable, path("there.txt"), 0, ""},
        {CkReadable, path("missing.txt"), 1, "File not found"},
        {CkAppendable, path("there.txt"), 0, ""},
        {CkAppendable, path("missing.txt"), 1, "File not found"},
        {CkReadable, path("no/such/file.txt"), -2, nullptr},
        {CkAppendable, path("no/such/file.txt"), -2, nullptr},
        {CkReadable, "  " + path("there.txt") + "  ", 0, ""},
        {CkReadable, dir() + "/sub\\name.txt", -1, "Invalid file or path name - contains '\\'"},
        {CkSubfolderTakes, dir() + "\\x", -1, "Invalid file or path name - contains '\\'"},
    };
    for (const Case& c : cases) {
        int code = 777;
        QString text;
        CkDir(c.file, c.mode, code, text);
        if (c.wantCode == -2) {
            EXPECT_GT(code, 1) << c.file.toStdString();
            EXPECT_FALSE(text.isEmpty());
        } else {
            EXPECT_EQ(code, c.wantCode) << c.file.toStdString();
            EXPECT_EQ(text, c.wantText) << c.file.toStdString();
        }
        // Runs after each case, so a check that leaves something behind fails at the case that
        // made it. Hidden entries count too.
        EXPECT_EQ(allEntries(dir()), QStringList{"there.txt"}) << c.file.toStdString();
    }
    EXPECT_EQ(readFile(path("there.txt")), "keep");

    // Any other mode tests nothing and leaves the code as passed.
    int code = 42;
    QString text;
    CkDir(path("there.txt"), 9, code, text);
    EXPECT_EQ(code, 42);
}

TEST_F(FileHelpersDir, CkDirNeverDeletesWhatItDidNotMake) {
    // A path that exists but is no plain file must be reported, not "created" and deleted.
    const QString fifo = path("pipe");
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // opened this path could hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkdir(path("folder"));
    for (const QString& p : {fifo, path("folder")}) {
        for (int mode : {CkReadable, CkAppendable}) {
            int code = 0;
            QString text;
            CkDir(p, mode, code, text);
            EXPECT_GT(code, 1) << p.toStdString() << " mode " << mode;
            EXPECT_TRUE(QFileInfo::exists(p));
        }
    }
    // A file that may be written but not read (meaningful without root's rights).
    const QString writeOnly = path("write-only.txt");
    writeFile(writeOnly, "data");
    ASSERT_EQ(::chmod(QFile::encodeName(writeOnly).constData(), 0200), 0);
    // Root can read the file whatever its mode, so the expectations hold only if the system really
    // denies reading.
    if (::access(QFile::encodeName(writeOnly).constData(), R_OK) != 0) {
        int code = 0;
        QString text;
        CkDir(writeOnly, CkReadable, code, text);
        EXPECT_EQ(code, vberr::PermissionDenied);
        // The same file passes here: the append check needs the right to write, not the right to
        // read.
        CkDir(writeOnly, CkAppendable, code, text);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(QFileInfo::exists(writeOnly));
    }
    ::chmod(QFile::encodeName(writeOnly).constData(), 0600);
}

TEST_F(FileHelpersDir, CkDirFolderModes) {
    QDir().mkdir(path("sub"));
    struct Case {
        int mode;
        // The meaning depends on the mode. CkFolderTakes gets the path of a file and tests the
        // folder around it, while CkSubfolderTakes gets the folder itself, with or without a
        // trailing separator.
        QString file;
        int wantCode;  // -2: any failure above 1
    };
    const Case cases[] = {
        {CkFolderTakes, path("anything.txt"), 0},
        {CkFolderTakes, "bare-name.txt", 0},  // no folder part: passes without disk access
        {CkFolderTakes, path("no/such/x.txt"), -2},
        {CkSubfolderTakes, path("sub"), 0},
        {CkSubfolderTakes, path("sub/"), 0},
        {CkSubfolderTakes, path("no/such"), -2},
        {CkMatchExists, path("sub/*.*"), 1},  // folders do not count
    };
    for (const Case& c : cases) {
        int code = 777;
        QString text;
        CkDir(c.file, c.mode, code, text);
        if (c.wantCode == -2) {
            EXPECT_GT(code, 1) << c.file.toStdString();
        } else {
            EXPECT_EQ(code, c.wantCode) << c.file.toStdString();
        }
        EXPECT_FALSE(probesLeft(dir())) << c.file.toStdString();
        EXPECT_FALSE(probesLeft(path("sub"))) << c.file.toStdString();
    }
    EXPECT_EQ(allEntries(path("sub")), QStringList());

    // Whatever has the probe's name (the user's, or one a crash left) stays as it is, of any
    // kind: the test makes and removes a file of its own beside it.
    for (const testsupport::UserKind kind : testsupport::kUserKinds) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        testsupport::plantUserEntry(path(kProbeFileName), kind, path("outside"));
        // A text snapshot of the entry is compared after each mode, so a change is noticed as well
        // as a removal.
        const QString before = testsupport::lookAtEntry(path(kProbeFileName));
        for (const int mode : {CkFolderTakes, CkSubfolderTakes}) {
            int code = 777;
            QString text;
            // Both calls test the same folder: one is given a file inside it, the other the folder
            // itself.
            CkDir(mode == CkFolderTakes ? path("x.txt") : dir(), mode, code, text);
            EXPECT_EQ(code, 0) << mode;
            EXPECT_EQ(testsupport::lookAtEntry(path(kProbeFileName)), before) << mode;
        }
        EXPECT_FALSE(QFileInfo::exists(path(kProbeFileName + "1")));
        // The name must be free again before the next kind is planted under it. QFile::remove does
        // not delete folders, so that kind needs its own way.
        if (kind == testsupport::UserKind::Folder) {
            QDir(path(kProbeFileName)).removeRecursively();
        } else {
            ::chmod(QFile::encodeName(path(kProbeFileName)).constData(), 0600);
            QFile::remove(path(kProbeFileName));
        }
    }
}

TEST_F(FileHelpersDir, CkDirMatchMode) {
    const QString folder = dir() + "/";
    struct Step {
        const char* create;  // file made before the check ("" none)
        const char* pattern;
        int wantCode;
    };
    // Files pile up from step to step. "a.da?" finds the a.dat made one step earlier, while
    // "A.DAT" does not, because matching is case-sensitive. "*.txt" still gives 1 although .hidden
    // and README exist by then.
    const Step steps[] = {
        {"", "*.*", 1},       {".hidden", "*.*", 1},  // hidden files do not count
        {"README", "*.*", 0},                         // "*.*" matches names without a dot as well
        {"", "*.txt", 1},     {"a.dat", "?.dat", 0}, {"", "a.da?", 0},
        {"", "A.DAT", 1},     {"", "README", 0},
    };
    for (const Step& s : steps) {
        // An empty text begins with its terminating zero, so such a step creates nothing and only
        // checks the files made so far.
        if (*s.create) {
            writeFile(folder + s.create);
        }
        int code = 777;
        QString text;
        CkDir(folder + s.pattern, CkMatchExists, code, text);
        EXPECT_EQ(code, s.wantCode) << s.pattern;
        EXPECT_EQ(text, s.wantCode == 1 ? "File not found" : "") << s.pattern;
        EXPECT_FALSE(probesLeft(dir()));
    }
}

TEST_F(FileHelpersDir, CkDirReadOnlyFolder) {
    QDir().mkdir(path("ro"));
    // Mode 0555 allows listing and entering the folder but not making files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(path("ro")).constData(), 0555), 0);
    if (::access(QFile::encodeName(path("ro")).constData(), W_OK) == 0) {
        ::chmod(QFile::encodeName(path("ro")).constData(), 0755);
        GTEST_SKIP() << "running with rights that write into read-only folders (root)";
    }
    // The read check belongs here as well: for the missing x.txt it reports PermissionDenied in
    // this folder, whereas a missing file in a writable folder gives 1.
    for (int mode : {CkReadable, CkFolderTakes, CkAppendable, CkSubfolderTakes}) {
        int code = 0;
        QString text;
        CkDir(path(mode == CkSubfolderTakes ? "ro" : "ro/x.txt"), mode, code, text);
        EXPECT_EQ(code, vberr::PermissionDenied) << mode;
        EXPECT_EQ(text, vbErrorText(vberr::PermissionDenied));
        EXPECT_TRUE(allEntries(path("ro")).isEmpty());
    }
    ::chmod(QFile::encodeName(path("ro")).constData(), 0755);
}

// ---- Folders ----

TEST_F(FileHelpersDir, MakeFolderReportsAndChains) {
    // The log outlives single tests, so it is emptied first to make sure that the lines found
    // below come from this one.
    resetSessionLog();
    // The number and text start with stale values because a success must overwrite them. The flag
    // starts false because a success does not clear it.
    int errNo = 5;
    QString errText = "old";
    bool failed = false;
    MakeFolder(path("one"), errNo, errText, failed);
    EXPECT_TRUE(QFileInfo(path("one")).isDir());
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(errText, "");
    EXPECT_FALSE(failed);

    // Only the last level is made.
    MakeFolder(path("a/b"), errNo, errText, failed);
    EXPECT_TRUE(failed);
    EXPECT_GT(errNo, 1);
    EXPECT_TRUE(errText.startsWith("Error code " + QString::number(errNo) + ": "));
    EXPECT_TRUE(errText.endsWith("."));
    EXPECT_FALSE(QFileInfo::exists(path("a")));
    EXPECT_TRUE(sessionLog().pendingLines.contains("Creating " + path("one") + "\r\n"));
    EXPECT_TRUE(sessionLog().pendingLines.contains("*** Creation of " + path("a/b") + " failed. " +
                                                   errText + "\r\n"));

    // Success leaves an earlier failure standing; an existing folder is no failure.
    MakeFolder(path("one"), errNo, errText, failed);
    // A caller can make several folders in a row and look at the flag once at the end. The number
    // describes the last call alone, hence true together with 0.
    EXPECT_TRUE(failed);
    EXPECT_EQ(errNo, 0);
}

TEST(Folders, FatalFolderErrorShowsMessageAndEnds) {
    ScriptedDialogPort port;
    int ended = 0;
    // With this handler the fatal end is only counted, so FatalFolderError returns and the test
    // can go on.
    setFatalEndHandler([&] { ++ended; });
    FatalFolderError("/x/y", "Error code 76: Path not found.");
    // The handler refers to the local counter, so it is removed before the first ASSERT that could
    // leave the function early.
    setFatalEndHandler(nullptr);
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].prompt,
              "Unable to create directory /x/y. Reported error is 'Error code 76: Path not "
              "found.'. Cannot continue.");
    // Masked, because the style may carry other bits besides the icon.
    EXPECT_EQ(port.asked()[0].style & mb::Critical, mb::Critical);
    EXPECT_EQ(ended, 1);
}

TEST_F(FileHelpersDir, ListFolderEntriesByKind) {
    writeFile(path("a"));
    writeFile(path("b.txt"));
    writeFile(path(".hidden"));
    QDir().mkdir(path("sub"));
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    // Kind 0 lists files and folders, 1 files only, 2 folders only. Hidden names are left out, and
    // the test sorts the lists so that it does not depend on their order.
    EXPECT_EQ(sorted(ListFolderEntries(dir(), 0)), (QStringList{"a", "b.txt", "sub"}));
    EXPECT_EQ(sorted(ListFolderEntries(dir(), 1)), (QStringList{"a", "b.txt"}));
    EXPECT_EQ(ListFolderEntries(dir(), 2), QStringList{"sub"});
    EXPECT_TRUE(ListFolderEntries(path("missing"), 0).isEmpty());
}

class OwnFolderTest : public FileHelpersDir {
protected:
    // The registrations outlive the test object. Without this, the home folder and "/" would still
    // be registered in later tests; TearDown also runs after a failed ASSERT in the body.
    void TearDown() override { clearOwnFolders(); }
};

TEST_F(OwnFolderTest, DeleteFolderFilesRefusesFoldersNotItsOwn) {
    // A folder from a setting, the home folder (even if registered by mistake) and the root.
    writeFile(path("user.txt"));
    const QString home = QDir::homePath();
    writeFile(home + "/keep-me.txt");
    RegisterOwnFolder(home);
    RegisterOwnFolder("/");
    // Covers both grounds for refusal: the temporary folder was never registered, while the home
    // folder and the root were and must be refused all the same, with a trailing separator too.
    for (const QString& folder : {dir(), home, QString("/"), dir() + "/", home + "/"}) {
        bool failed = false;
        DeleteFolderFiles(folder, failed);
        EXPECT_TRUE(failed) << folder.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(path("user.txt")));
    EXPECT_TRUE(QFileInfo::exists(home + "/keep-me.txt"));
    // This file lies outside the temporary folder, so the fixture would not remove it.
    QFile::remove(home + "/keep-me.txt");
}

TEST_F(OwnFolderTest, DeleteFolderFilesClearsItsOwnFolder) {
    int errNo = 0;
    QString errText;
    bool failed = false;
    const QString own = path("inst1");
    // The last argument makes this one of the program's own folders. The test later ends the
    // registration and removes the mark file, neither of which it set up itself.
    MakeFolder(own, errNo, errText, failed, true);
    ASSERT_FALSE(failed);
    for (const char* name : {"/a.tmp", "/b", "/locked.tmp"}) {
        writeFile(own + name);
        // Clearing works file by file: a recorded file may go, while users.txt below is never
        // recorded and has to stay.
        RecordOwnFile(own + name);
    }
    ASSERT_EQ(SetFileAttr(own + "/locked.tmp", kAttrReadOnly), 0);
    // The mark speaks for the folder, not for a file the user put into it.
    writeFile(own + "/users.txt");
    QDir().mkdir(own + "/undo");
    writeFile(own + "/undo/snap.qx");

    // The read-only file stays, its mode as it was, and the user's; the others go.
    DeleteFolderFiles(own, failed);
    EXPECT_TRUE(failed);
    QStringList stayed = ListFolderEntries(own, 1);
    stayed.sort();
    // Of the five files and folders put in, a.tmp and b are gone and undo is no file, which leaves
    // these two. The mark file is still there, as its removal further down shows, but the listing
    // does not name it.
    EXPECT_EQ(stayed, (QStringList{"locked.tmp", "users.txt"}));
    EXPECT_EQ(GetFileAttr(own + "/locked.tmp"), kAttrReadOnly);

    // Reached through another spelling of the same folder.
    ASSERT_EQ(SetFileAttr(own + "/locked.tmp", 0), 0);
    RecordOwnFile(own + "/locked.tmp");
    const QString link = path("link");
    ASSERT_TRUE(QFile::link(own, link));
    DeleteFolderFiles(link + "/", failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ListFolderEntries(own, 1), QStringList{"users.txt"});
    ASSERT_TRUE(QFile::remove(own + "/users.txt"));
    EXPECT_TRUE(QFileInfo::exists(own + "/undo/snap.qx"));  // sub-folders are left alone

    // Without the mark it is a folder like any other.
    UnregisterOwnFolder(own);
    ASSERT_TRUE(QFile::remove(own + "/" + kOwnFolderMark));
    writeFile(own + "/c.tmp");
    DeleteFolderFiles(own, failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(QFileInfo::exists(own + "/c.tmp"));
}

// ---- Attributes ----

TEST_F(FileHelpersDir, AttributesAndReadOnly) {
    writeFile(path("f.txt"));
    writeFile(path(".h"));
    // Compare with -2 before testing single bits: as a negative number it has every bit but the
    // lowest set, so a missing file would seem to carry almost any attribute.
    EXPECT_EQ(GetFileAttr(path("missing")), -2);
    EXPECT_EQ(GetFileAttr(""), -2);
    EXPECT_EQ(GetFileAttr(dir()) & kAttrDirectory, kAttrDirectory);
    EXPECT_EQ(GetFileAttr(path("f.txt")), kAttrNormal);
    EXPECT_EQ(GetFileAttr(path(".h")), kAttrHidden);
    EXPECT_EQ(SetFileAttr(path("missing"), 0), 2);

    int32_t attrs = 0;
    // Starts true to show that a successful call clears it.
    bool readError = true;
    EXPECT_FALSE(IsReadOnly(path("f.txt"), attrs, readError));
    EXPECT_FALSE(readError);
    ASSERT_EQ(SetFileAttr(path("f.txt"), kAttrReadOnly), 0);
    EXPECT_EQ(GetFileAttr(path("f.txt")), kAttrReadOnly);
    EXPECT_TRUE(IsReadOnly(path("f.txt"), attrs, readError));
    EXPECT_EQ(attrs, kAttrReadOnly);
    EXPECT_FALSE(IsReadOnly(path("missing"), attrs, readError));
    EXPECT_FALSE(IsReadOnly(dir(), attrs, readError));  // folders are not normal files

    // Unlike MakeFolder, which leaves an earlier failure standing, ClearReadOnly has to reset this
    // flag when it succeeds.
    bool failed = true;
    ClearReadOnly(path("f.txt"), failed);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(IsReadOnly(path("f.txt"), attrs, readError));
}

// ---- Times and sizes ----

void setWriteTime(const QString& path, time_t seconds) {
    // The first entry is the access time, the second the write time. Both get whole seconds, so
    // two files set to the same second compare as equal.
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST_F(FileHelpersDir, FileTimes) {
    writeFile(path("old"));
    writeFile(path("new"));
    writeFile(path("same"));
    setWriteTime(path("old"), 0);
    setWriteTime(path("same"), 0);
    setWriteTime(path("new"), 1000000);

    FileTimes ft;
    EXPECT_TRUE(ft.FileExistsAPI(path("old")));
    EXPECT_FALSE(ft.FileExistsAPI(dir()));
    EXPECT_FALSE(ft.FileExistsAPI(path("missing")));
    EXPECT_FALSE(ft.FileExistsAPI(""));

    // 1970-01-01 in 100 ns steps from 1601: 116444736000000000.
    uint32_t high = 1, low = 1;
    ft.GetFileWriteTime(path("old"), high, low);
    EXPECT_EQ(high, 27111902u);
    EXPECT_EQ(low, 3577643008u);
    ft.GetFileWriteTime(path("missing"), high, low);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);

    // 0 means equal, 1 that the first is newer, 2 that the second is, and -1 that neither has a
    // time. A missing file counts as older than an existing one, even one dated 1970.
    EXPECT_EQ(ft.CompareFileWriteTime(path("old"), path("same"), 0, 0), 0);
    EXPECT_EQ(ft.CompareFileWriteTime(path("new"), path("old"), 0, 0), 1);
    EXPECT_EQ(ft.CompareFileWriteTime(path("old"), path("new"), 0, 0), 2);
    EXPECT_EQ(ft.CompareFileWriteTime(path("old"), path("missing"), 0, 0), 1);
    EXPECT_EQ(ft.CompareFileWriteTime(path("missing"), path("old"), 0, 0), 2);
    EXPECT_EQ(ft.CompareFileWriteTime(path("missing"), path("gone"), 0, 0), -1);
    // With an empty second path the two numbers stand in for its time, high half first. The pair
    // 0, 0 counts as no time, so a missing first file then gives -1 instead of 0.
    EXPECT_EQ(ft.CompareFileWriteTime(path("old"), "", 0, 0), 1);
    EXPECT_EQ(ft.CompareFileWriteTime(path("missing"), "", 0, 0), -1);
    EXPECT_EQ(ft.CompareFileWriteTime(path("old"), "", 27111902u, 3577643008u), 0);
    EXPECT_EQ(ft.CompareFileWriteTime(path("new"), "", 27111902u, 3577643008u), 1);
    EXPECT_EQ(ft.CompareFileWriteTime(path("missing"), "", 27111902u, 3577643008u), 2);
}

TEST_F(FileHelpersDir, FileSizeReader) {
    writeFile(path("five"), "12345");
    FileSizeReader r;
    EXPECT_EQ(r.GetFileSizeOf(path("five")), 5);
    // A size of 0 does not prove that the file exists: missing paths, folders and an empty path
    // give it as well.
    EXPECT_EQ(r.GetFileSizeOf(path("missing")), 0);
    EXPECT_EQ(r.GetFileSizeOf(dir()), 0);
    EXPECT_EQ(r.GetFileSizeOf(""), 0);
    const FileHandle h = r.OpenForQuery(path("five"));
    EXPECT_NE(h, 0);
    r.CloseFileHandle(h);
}

TEST(Conversions, VarToBool) {
    struct Case {
        VVariant value;
        bool want;
    };
    // Text counts as true only if it reads as a number other than zero, with blanks around it
    // ignored. "abc" is false, not an error, and " 0.5 " is true, so the value is not cut to a
    // whole number first.
    const Case cases[] = {
        {VVariant(), false},           {VVariant::null(), false}, {VVariant(""), false},
        {VVariant("  "), false},       {VVariant("abc"), false},  {VVariant("0"), false},
        {VVariant("2"), true},         {VVariant("-1"), true},    {VVariant(" 0.5 "), true},
        {VVariant(int32_t(0)), false}, {VVariant(3.5), true},     {VVariant(true), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarToBool(c.value), c.want);
    }
}

}  // namespace
