// Reading a file a user named: only a regular file of a size its kind can have.
#include "common/fileread.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Builds a temporary folder with a plain file, a named pipe, a sub-folder, an oversized file and
// links to a device and to nothing, then runs a table of path and kind pairs through ReadUserFile,
// UserFileMessage and CheckUserFile. The check on its own must give the same error as the read,
// and a refused file must leave the buffer empty. The paths are made before the table, since the
// expected messages contain them in full.
TEST(FileRead, OnlyARegularFileWithinItsKindsSizeIsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line 1\r\nline 2");
    }
    const QString fifo = dir.filePath(QStringLiteral("pipe.QX"));
    // Opening a pipe to read normally blocks until a writer comes, and none does here: its type
    // has to be found out before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.QX"));
    // The device reports no size yet never ends, so a size limit alone would let it through.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString nowhere = dir.filePath(QStringLiteral("nowhere.QX"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/Mine.QX")), nowhere));
    const QString folder = dir.filePath(QStringLiteral("folder.QX"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Sparse: its size is past the limit without filling the disk.
    const QString huge = dir.filePath(QStringLiteral("huge.QX"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over is the smallest size to be refused.
        ASSERT_TRUE(f.resize(UserFileLimit(UserFileKind::Description) + 1));
    }

    struct Case {
        QString path;
        UserFileKind kind;
        UserFileError error;
        QString message;
    };
    const Case cases[] = {
        {plain, UserFileKind::Text, UserFileError::None, QString()},
        {fifo, UserFileKind::Description, UserFileError::NotRegular,
         fifo + QStringLiteral(" is not a regular file.")},
        {zero, UserFileKind::Description, UserFileError::NotRegular,
         zero + QStringLiteral(" is not a regular file.")},
        {folder, UserFileKind::Description, UserFileError::NotRegular,
         folder + QStringLiteral(" is a folder, not a file.")},
        {huge, UserFileKind::Description, UserFileError::TooLarge,
         huge + QStringLiteral(" is too large to be a description.")},
        // The same size is text the viewer can still show.
        {huge, UserFileKind::Text, UserFileError::None, QString()},
        {dir.filePath(QStringLiteral("missing.QX")), UserFileKind::Description,
         UserFileError::Missing,
         dir.filePath(QStringLiteral("missing.QX")) + QStringLiteral(" does not exist.")},
        // Missing all the same, but not to be looked for under its own name.
        {nowhere, UserFileKind::Description, UserFileError::Missing,
         nowhere + QStringLiteral(" is a symbolic link to ") +
             dir.filePath(QStringLiteral("gone/Mine.QX")) +
             QStringLiteral(", which does not exist.")},
    };
    // Covers the whole loop, since a read of the pipe or the device might never return.
    testsupport::Watchdog guard(QStringLiteral("reading user files"), 60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // New for each case, so that no bytes of an earlier read are left in it.
        QByteArray bytes;
        const UserFileCheck read = ReadUserFile(c.path, c.kind, bytes);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(UserFileMessage(c.path, read), c.message);
        EXPECT_EQ(CheckUserFile(c.path, c.kind).error, c.error);
        if (c.error != UserFileError::None) {
            EXPECT_TRUE(bytes.isEmpty());
        }
    }
    QByteArray bytes;
    ASSERT_TRUE(ReadUserFile(plain, UserFileKind::Text, bytes).ok());
    // The CR LF must come through whole: a file opened in Qt's text mode would give a bare LF.
    EXPECT_EQ(bytes, QByteArray("line 1\r\nline 2"));
}

}  // namespace
