/*
 * Tables of inputs and expected results for the path helpers of ProcessRunner, which work out the
 * folder an engine runs in. No process is started.
 */
#include "calc/processrunner.h"

#include <gtest/gtest.h>

namespace {

struct FolderCase {
    const char* path;
    bool addSlash;
    const char* folder;
};

TEST(ProcessRunnerPaths, FolderOfPath) {
    // The path is cut at its last slash, and addSlash puts one back: "/opt/tarvo/x64/QXCalc" gives
    // "/opt/tarvo/x64" or "/opt/tarvo/x64/". A bare name gives "." or "./", but an empty path
    // gives "." even with addSlash. The root gets no second slash.
    const FolderCase cases[] = {
        {"", false, "."},
        {"", true, "."},
        {"QXCalc", false, "."},
        {"QXCalc", true, "./"},
        {"/opt/tarvo/x64/QXCalc", false, "/opt/tarvo/x64"},
        {"/opt/tarvo/x64/QXCalc", true, "/opt/tarvo/x64/"},
        {"/opt/tarvo/", false, "/opt/tarvo"},
        {"/QXCalc", false, "/"},  // a file in the root keeps the root
        {"/QXCalc", true, "/"},
        {"sub/QXCalc", false, "sub"},
    };
    for (const FolderCase& c : cases) {
        EXPECT_EQ(ProcessRunner::FolderOfPath(QString::fromUtf8(c.path), c.addSlash),
                  QString::fromUtf8(c.folder))
            << c.path << " " << c.addSlash;
    }
}

TEST(ProcessRunnerPaths, StripTrailingBackslash) {
    // Three characters is the shortest text that loses its slash: "ab/" becomes "ab" while "a/"
    // stays. "C:/" is just as long but keeps it, since "C:" would no longer name the root of the
    // drive.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Tarvo/", "/home/u/Tarvo"},
        {"/home/u/Tarvo", "/home/u/Tarvo"},
        {"/home/u/Tarvo/   ", "/home/u/Tarvo"},  // right-trimmed first
        {"/home/u//", "/home/u/"},               // only one slash goes
        {"/", "/"},
        {"a/", "a/"},  // shorter than 3
        {"ab/", "ab"},
        {"C:/", "C:/"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ProcessRunner::StripTrailingBackslash(QString::fromUtf8(in)),
                  QString::fromUtf8(out))
            << in;
    }
}

TEST(ProcessRunnerPaths, LastIndexOf) {
    // Positions count from 1 and 0 means not found, unlike QString::lastIndexOf with its 0 and -1.
    // In "/a/b/c" the slashes stand at 1, 3 and 5. An empty search text counts as not found.
    EXPECT_EQ(ProcessRunner::LastIndexOf(QStringLiteral("/a/b/c"), QStringLiteral("/")), 5);
    EXPECT_EQ(ProcessRunner::LastIndexOf(QStringLiteral("abcabc"), QStringLiteral("bc")), 5);
    EXPECT_EQ(ProcessRunner::LastIndexOf(QStringLiteral("abc"), QStringLiteral("x")), 0);
    EXPECT_EQ(ProcessRunner::LastIndexOf(QString(), QStringLiteral("x")), 0);
    EXPECT_EQ(ProcessRunner::LastIndexOf(QStringLiteral("abc"), QString()), 0);
}

TEST(ProcessRunnerPaths, WorkingFolder) {
    const QString exe = QStringLiteral("/opt/tarvo/x64/QXCalc");
    // An empty folder means the folder of the program; a given one is used instead, less its
    // trailing slash.
    EXPECT_EQ(ProcessRunner::workingFolder(exe, QString()), QStringLiteral("/opt/tarvo/x64"));
    EXPECT_EQ(ProcessRunner::workingFolder(exe, QStringLiteral(".")), QStringLiteral("."));
    EXPECT_EQ(ProcessRunner::workingFolder(exe, QStringLiteral("/work/inst/")),
              QStringLiteral("/work/inst"));
    // A program name without a folder falls back to the current folder.
    EXPECT_EQ(ProcessRunner::workingFolder(QStringLiteral("QXCalc"), QString()),
              QStringLiteral("."));
}

}  // namespace
