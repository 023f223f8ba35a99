#include "common/filewrite.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using testsupport::UserKind;

// What is by the name of a file opened for writing, emptied or not, is written into only when it
// is a writable plain file: anything else of the user's (a link too, also one leading nowhere)
// stays as it was.
TEST(OpenForWriting, WritesOnlyIntoAPlainWritableFileAndLeavesAnythingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "emptied first" : "appended to");
        for (const UserKind kind : testsupport::kUserKinds) {
            SCOPED_TRACE(testsupport::userKindName(kind));
            const QString root = dir.filePath(QStringLiteral("r%1").arg(++n));
            const QString path = root + QStringLiteral("/report.txt");
            testsupport::plantUserEntry(path, kind, root + QStringLiteral("/outside"));
            const QString before = testsupport::lookAtEntry(path);
            QFile file;
            QString why;
            const bool opened = OpenForWriting(file, path, truncate, &why);
            file.close();
            EXPECT_EQ(opened, kind == UserKind::Regular) << why.toStdString();
            if (kind != UserKind::Regular) {
                EXPECT_EQ(testsupport::lookAtEntry(path).toStdString(), before.toStdString());
            }
        }
        const QString dangling = dir.filePath(QStringLiteral("dangling%1").arg(n));
        const QString nowhere = dir.filePath(QStringLiteral("nowhere%1").arg(n));
        ASSERT_TRUE(QFile::link(nowhere, dangling));
        QFile file;
        EXPECT_FALSE(OpenForWriting(file, dangling, truncate));
        EXPECT_EQ(QFile::symLinkTarget(dangling), nowhere);
        EXPECT_FALSE(QFile::exists(nowhere));
    }
}

}  // namespace
