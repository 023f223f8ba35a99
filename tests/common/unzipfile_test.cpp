/*
 * Builds small archives with libzip in a temporary folder, unpacks them with UnzipFile and checks
 * both the returned code and the files left on disk. A code of 0 means success, the negative codes
 * tell of a missing archive or one without files at its top level, and positive ones come from the
 * library. The archives must be complete and closed before the table of cases runs, and the last
 * checks build on the folder that the "good" case has filled.
 */
#include "common/unzipfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

// An archive of (member name, contents); a name ending in "/" is a folder entry.
bool makeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members) {
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        return false;
    }
    for (const auto& [name, data] : members) {
        if (name.endsWith('/')) {
            zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The members' data are read when the archive is closed, from the caller's list.
        zip_source_t* src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        // A successful zip_file_add takes over the source, so it is freed here only on failure.
        // zip_discard then drops the archive without writing it.
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    // libzip writes the archive only at this point, so a 0 here is what tells that the file exists
    // in full.
    return zip_close(za) == 0;
}

TEST(UnzipFile, ExtractsEveryMemberAndAnswersWithItsResultCodes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    ASSERT_TRUE(makeZip(good, {{"A.QX", "abc"}, {"sub/", ""}, {"sub/B.TXT", "notes"}}));
    const QString onlyFolder = dir.filePath(QStringLiteral("folder.zip"));
    ASSERT_TRUE(makeZip(onlyFolder, {{"sub/", ""}, {"sub/C.QX", "x"}}));
    const QString escaping = dir.filePath(QStringLiteral("escape.zip"));
    ASSERT_TRUE(makeZip(escaping, {{"ok.QX", "1"}, {"../evil.QX", "2"}}));
    const QString damaged = dir.filePath(QStringLiteral("damaged.zip"));
    {
        // The inner block destroys f and so flushes and closes the file before UnzipFile opens it.
        // The bytes start like a zip member but have no directory behind them.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not really an archive");
    }

    struct Case {
        const char* name;
        QString archive;
        int32_t expected;  // INT32_MIN: any positive library code
    };
    // -102 depends on the top level alone: "good" also has a file in sub/, but A.QX beside that
    // folder makes it succeed.
    const Case cases[] = {
        {"good", good, 0},
        {"missing", dir.filePath(QStringLiteral("none.zip")), -100},
        {"files only in a subfolder", onlyFolder, -102},
        {"a member that would leave the folder", escaping, INT32_MIN},
        {"damaged", damaged, INT32_MIN},
    };
    for (const Case& c : cases) {
        // A folder for each case keeps one case's files from hiding another's failure. The name
        // "good" becomes out_good, which the checks below rely on.
        const QString out = dir.filePath(QStringLiteral("out_") + QString::fromLatin1(c.name));
        const int32_t code = UnzipFile(c.archive, out);
        if (c.expected == INT32_MIN) {
            EXPECT_GT(code, 0) << c.name;
        } else {
            EXPECT_EQ(code, c.expected) << c.name;
        }
    }
    QFile a(dir.filePath(QStringLiteral("out_good/A.QX")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("abc"));
    a.close();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out_good/sub/B.TXT"))));
    // "../evil.QX" taken from an output folder would land directly in dir, so that is where it is
    // looked for.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.QX"))))
        << "nothing is written outside the destination";

    // Unpacking again replaces what the first pass wrote.
    QFile changed(dir.filePath(QStringLiteral("out_good/A.QX")));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    // Longer than "abc" on purpose: overwriting without truncating would leave "abcnged".
    changed.write("changed");
    changed.close();
    EXPECT_EQ(UnzipFile(good, dir.filePath(QStringLiteral("out_good"))), 0);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("abc"));
}

}  // namespace
