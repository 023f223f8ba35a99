/*
 * Exercises CrashInfo on files in a temporary folder: the binary recovery record that WriteCRInfo
 * writes and ReadCRInfo reads, and the zip archive that MakeCrashDiagZip builds. The record is
 * checked by its size and raw bytes, then by reading it back, then with damaged content put in its
 * place. The files a call is to find must be laid down before it, since the results follow from
 * what is on disk. In the archive test the order of steps matters, because each archive left
 * behind changes the next free number.
 */
#include "files/crashinfo.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

namespace {

// The file is closed when f goes out of scope, so the bytes are on disk for the next call.
// WriteOnly truncates, which lets the damaged cases reuse one path. A failed ASSERT leaves only
// this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty list when the archive does not open, so a comparison with the expected names
// fails without a crash.
QStringList zipNames(const QString& path) {
    QStringList names;
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (za == nullptr) {
        return names;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        // The name belongs to the archive handle, so it is copied into a QString before zip_close.
        names << QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(za);
    // Sorted so that the expected list does not depend on the order in which entries were added.
    names.sort();
    return names;
}

class CrashInfoTest : public ::testing::Test {
protected:
    // Ends in a slash because file names are appended to it directly.
    QString folder() const { return dir.path() + QStringLiteral("/"); }
    QTemporaryDir dir;
    CrashInfo ci;
};

TEST_F(CrashInfoTest, WritesTheLayoutAndReadsItBack) {
    writeBytes(folder() + QStringLiteral("TMP.TMP"), QByteArray(100, 'x'));
    writeBytes(folder() + QStringLiteral("1.TMP"), QByteArray(300, 'a'));
    writeBytes(folder() + QStringLiteral("Last.TMP"), QByteArray(77, 'b'));
    // The values differ between the two entries, so a swapped entry shows. The accented caption
    // tests the text encoding inside an entry, apart from the one in the path.
    const QList<UndoEntry> list = {{QStringLiteral("change frequency"), 1, 3, 0, 4096},
                                   {QStringLiteral("Wire édit"), 2, 2, 5, 8192}};
    int32_t bytes = 0;
    // Starts at a failure value, so the zero expected below has to come from the call.
    int32_t errNo = -1;
    const QString desc = QStringLiteral("/home/u/Ant é.QX");
    ci.WriteCRInfo(QStringLiteral("CRInfo.TMP"), folder(), desc, 2, 12288, list, bytes, errNo);
    EXPECT_EQ(errNo, 0);
    const QString path = folder() + QStringLiteral("CRInfo.TMP");
    // 24 + L, then 20 + M per entry; one byte a character.
    EXPECT_EQ(bytes, 24 + 16 + 20 + 16 + 20 + 9);
    EXPECT_EQ(QFileInfo(path).size(), bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Count 2 (TMP.TMP and the file itself left out), total 377, little-endian; é as one byte.
    EXPECT_EQ(raw.left(12), QByteArray::fromHex("0200000079010000"
                                                "10000000"));
    // The text starts at offset 12, after the count, total and length. In the path é has index 12,
    // hence byte 24. In UTF-8 it would take two bytes, and the length would be 17 instead of 16.
    EXPECT_EQ(static_cast<uint8_t>(raw.at(12 + 12)), 0xE9);

    int32_t count = 0;
    int32_t total = 0;
    QString text;
    int32_t level = -1;
    int32_t undoTotal = -1;
    // The stale entry serves both reads: the header read must keep it, and the full read must
    // replace it, giving 2 entries and not 3.
    QList<UndoEntry> back = {{QStringLiteral("stale"), 9, 9, 9, 9}};
    ci.ReadCRInfo(path, true, count, total, text, level, undoTotal, back, errNo);
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, 377);
    EXPECT_EQ(text, desc);
    EXPECT_EQ(level, -1) << "a header read leaves the rest alone";
    EXPECT_EQ(back.size(), 1);

    ci.ReadCRInfo(path, false, count, total, text, level, undoTotal, back, errNo);
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(undoTotal, 12288);
    ASSERT_EQ(back.size(), 2) << "only the file's entries";
    EXPECT_EQ(back[1].caption, QStringLiteral("Wire édit"));
    EXPECT_EQ(back[1].level, 2);
    EXPECT_EQ(back[1].kind, 2);
    EXPECT_EQ(back[1].subCode, 5);
    EXPECT_EQ(back[1].size, 8192);
}

TEST_F(CrashInfoTest, EmptyPathAndListAndDamagedFiles) {
    int32_t bytes = 0;
    int32_t errNo = -1;
    // With no path and no entries only the fixed 24 bytes remain.
    ci.WriteCRInfo(QStringLiteral("CRInfo.TMP"), folder(), QString(), 0, 0, {}, bytes, errNo);
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(bytes, 24);
    const QString path = folder() + QStringLiteral("CRInfo.TMP");
    int32_t count = 0;
    int32_t total = 0;
    // Not empty beforehand, so the read has to clear it.
    QString text = QStringLiteral("x");
    int32_t level = 0;
    int32_t undoTotal = 0;
    QList<UndoEntry> list;
    ci.ReadCRInfo(path, false, count, total, text, level, undoTotal, list, errNo);
    EXPECT_EQ(errNo, 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(list.isEmpty());

    // A missing or short file reads as zeros; a length or count beyond the file is damage.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool fails;
    };
    // In order: 2 bytes, less than the header; a text length of 255 with 3 bytes following; 64
    // entries announced by a file that ends after its 24 fixed bytes; and an entry count of -1.
    // Only the first counts as a short file, the others contradict themselves.
    const Case cases[] = {
        {"short header", QByteArray::fromHex("0300"), false},
        {"text beyond end", QByteArray::fromHex("0100000002000000ff000000414243"), true},
        {"count beyond end",
         QByteArray::fromHex("010000000200000000000000010000000000000040000000"), true},
        {"negative count", QByteArray::fromHex("0100000002000000000000000100000000000000ffffffff"),
         true},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        ci.ReadCRInfo(path, false, count, total, text, level, undoTotal, list, errNo);
        EXPECT_EQ(errNo != 0, c.fails) << c.name;
    }
    // A missing file is no error either: the count is 0 and errNo stays clear.
    ci.ReadCRInfo(folder() + QStringLiteral("none.TMP"), false, count, total, text, level,
                  undoTotal, list, errNo);
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(count, 0);

    // A pipe by the name (the user's, in an ended session's folder) is no record, and holds
    // nothing up: the start reads it before it asks about a restore.
    ASSERT_TRUE(QFile::remove(path));
    // The name must be free first, as mkfifo fails on an existing one. Mode 0600 lets the owner
    // read, so the expected error does not come from permissions. A plain blocking open of a pipe
    // without a writer would wait for one, hence the guard set up before the read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    testsupport::Watchdog guard(QStringLiteral("reading a pipe as the recovery file"), 30000);
    ci.ReadCRInfo(path, false, count, total, text, level, undoTotal, list, errNo);
    EXPECT_NE(errNo, 0);
}

TEST_F(CrashInfoTest, ArchiveNumbersAndContents) {
    const QString out = folder() + QStringLiteral("out/");
    const QString undo = folder() + QStringLiteral("undo/");
    QDir().mkpath(out);
    QDir().mkpath(undo);
    EXPECT_EQ(ci.NextCrashDiagName(out, QStringLiteral("CrashDiag")),
              QStringLiteral("CrashDiag_1.zip"));
    // A name with no number after the underscore takes no number, so 1 is still free.
    writeBytes(out + QStringLiteral("CrashDiag_abc.zip"), "x");
    EXPECT_EQ(ci.NextCrashDiagName(out, QStringLiteral("CrashDiag")),
              QStringLiteral("CrashDiag_1.zip"));
    // With 1 and 3 taken the answer is 2: the lowest gap is filled, not the highest number raised.
    writeBytes(out + QStringLiteral("CrashDiag_1.zip"), "x");
    writeBytes(out + QStringLiteral("CrashDiag_3.zip"), "x");
    EXPECT_EQ(ci.NextCrashDiagName(out, QStringLiteral("CrashDiag")),
              QStringLiteral("CrashDiag_2.zip"));
    EXPECT_TRUE(
        ci.NextCrashDiagName(folder() + QStringLiteral("gone/"), QStringLiteral("C")).isEmpty());
    // Every number taken, by anything at all: no archive rather than one written over.
    const QString full = folder() + QStringLiteral("full/");
    // Number 1 is taken by a folder and 2 to 200 by files. Once the folder is removed, 1 is
    // offered again.
    QDir().mkpath(full + QStringLiteral("CrashDiag_1.zip"));
    for (int n = 2; n <= 200; ++n) {
        writeBytes(full + QStringLiteral("CrashDiag_%1.zip").arg(n), "x");
    }
    EXPECT_TRUE(ci.NextCrashDiagName(full, QStringLiteral("CrashDiag")).isEmpty());
    ASSERT_TRUE(QDir(full + QStringLiteral("CrashDiag_1.zip")).removeRecursively());
    EXPECT_EQ(ci.NextCrashDiagName(full, QStringLiteral("CrashDiag")),
              QStringLiteral("CrashDiag_1.zip"));

    // Without "CRInfo.TMP" the undo files, the log and the settings export still go in.
    writeBytes(undo + QStringLiteral("1.TMP"), QByteArray(500, 'q'));
    writeBytes(undo + QStringLiteral("Last.TMP"), "last");
    writeBytes(out + QStringLiteral("LastRun_2.log"), "log");
    writeBytes(out + QStringLiteral("$Cfg.dat"), "cfg");
    QString name;
    // Starts nonzero, so that the 0 below shows the call set it.
    int32_t result = 1;
    ci.MakeCrashDiagZip(undo, out, QStringLiteral("CRInfo.TMP"), QStringLiteral("LastRun_2.log"),
                        QStringLiteral("$Cfg.dat"), name, result);
    EXPECT_EQ(result, 0);
    // The out folder still holds archives 1 and 3 from the steps above, so this one becomes 2 and
    // the next one 4.
    EXPECT_EQ(name, QStringLiteral("CrashDiag_2.zip"));
    EXPECT_EQ(zipNames(out + name),
              (QStringList{QStringLiteral("$Cfg.dat"), QStringLiteral("1.TMP"),
                           QStringLiteral("Last.TMP"), QStringLiteral("LastRun_2.log")}));

    // With it, the description it names goes in first.
    const QString desc = folder() + QStringLiteral("Dipole.QX");
    writeBytes(desc, "desc");
    int32_t bytes = 0;
    int32_t errNo = 0;
    ci.WriteCRInfo(QStringLiteral("CRInfo.TMP"), undo, desc, 1, 4096, {}, bytes, errNo);
    ci.MakeCrashDiagZip(undo, out, QStringLiteral("CRInfo.TMP"), QStringLiteral("LastRun_2.log"),
                        QStringLiteral("$Cfg.dat"), name, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name, QStringLiteral("CrashDiag_4.zip"));
    EXPECT_TRUE(zipNames(out + name).contains(QStringLiteral("Dipole.QX")));
    EXPECT_TRUE(zipNames(out + name).contains(QStringLiteral("CRInfo.TMP")));
}

}  // namespace
