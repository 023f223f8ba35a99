/*
 * Checks the two blocks that record in a saved file which program wrote it (block 101) and which
 * engine was selected (block 102). The writers run under fixed settings and a fixed clock, so
 * their output can be compared byte for byte with stored files; the readers then take those files
 * apart, header first and body second. The engine selected in engineState() shapes the notes of
 * block 101 and the contents of block 102, so it must be set before writing. Further tests cover
 * older and empty bodies, text lengths that don't fit, and the conversion between dates and day
 * counts.
 */
#include "common/binaryio.h"
#include "common/enginecaps.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "model/descarraytools.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QString kExtPath = QStringLiteral("/opt/nec4/nec4d.exe_");  // 20 characters

class ProgBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngineState();
        resetStartValues();
        cfg() = CfgSettings{};
        startValues().EngineTable(1, enginecol::ProgramFile) = VVariant("QXCalc_70_x64");
        startValues().EngineTable(6, enginecol::ProgramFile) = VVariant("Ext NEC-4");
        cfg().ExtNEC4FileSpec = kExtPath;
        // Block 101 stores the time of writing, so the comparison with stored bytes needs a clock
        // that stands still.
        setProgInfoClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)); });
    }
    void TearDown() override {
        setProgInfoClock(nullptr);
        resetEngineState();
        resetStartValues();
        cfg() = CfgSettings{};
    }

    static QByteArray golden(const QString& name) {
        QFile f(testsupport::dataFile(QStringLiteral("progblocks/") + name));
        // EXPECT_TRUE, because the ASSERT macros need a function returning void. A file that can't
        // be opened yields an empty array, so the caller's comparison fails too.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }

    // Both blocks as a format writer appends them.
    static QByteArray writeBoth(const QString& pgm, const QString& notes, bool longForm) {
        DescArrayTools t;
        BinaryWriter w;
        t.WriteProgInfoBlock(w, pgm, 101, longForm, QStringLiteral("V1.2.3"), notes);
        int32_t body = 0;
        t.WriteEngineBlock(&w, true, longForm, body);
        return w.bytes();
    }
};

TEST_F(ProgBlocks, BothHeaderFormsMatchGoldenBytes) {
    engineState().CurCEType = cetype::NEC2;
    EXPECT_EQ(writeBoth("Velmora", "Saved by test", true), golden("blocks_long.bin"));

    // The second pair covers the short header, empty notes, a name with a letter outside ASCII and
    // an engine that has a path.
    engineState().CurCEType = cetype::ExtNEC42;
    EXPECT_EQ(writeBoth(QString::fromUtf8("Velmora \u00c4"), "", false),
              golden("blocks_short.bin"));
}

TEST_F(ProgBlocks, GoldenBlocksReadBack) {
    struct Case {
        const char* file;
        // 12 is three 32-bit fields; 7 is a 16-bit type, a 32-bit length and one revision byte.
        int headerLength;
        const char* name;
        int engine;
        QString engineName;
        QString path;
        QString notes;
    };
    const Case cases[] = {
        {"blocks_long.bin", 12, "Velmora", 1, "QXCalc_70_x64", "",
         "Saved by test\r\nCalc Engine = QXCalc_70_x64\r\n"},
        {"blocks_short.bin", 7, "Velmora \xc3\x84", 6, "Ext NEC-4", kExtPath,
         "\r\nCalc Engine = Ext NEC-4\r\n  (" + kExtPath + ")\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = golden(c.file);
        BinaryReader r(bytes);
        const bool longForm = c.headerLength == 12;
        const int type1 = longForm ? r.getInt32() : r.getInt16();
        const int length1 = r.getInt32();
        // The cast to unsigned keeps a revision byte above 127 from turning negative where char is
        // signed.
        const int rev1 = longForm ? r.getInt32() : static_cast<uint8_t>(r.getBytes(1)[0]);
        EXPECT_EQ(type1, 101);
        EXPECT_EQ(rev1, 2);

        DescArrayTools t;
        QList<VVariant> lines{VVariant("File: x.QX1")};
        // The length in the header counts the header itself, while the reader wants the body
        // alone.
        t.ReadProgInfoBlock(r, lines, length1 - c.headerLength);
        // The "File:" line stays at index 0 and the block adds 16 entries: readable lines first,
        // then raw values such as the day count at 9 and the plain notes at 16.
        ASSERT_EQ(lines.size(), 17);
        EXPECT_EQ(lines[1], VVariant(int32_t(6)));
        EXPECT_EQ(lines[2], VVariant("Block revision: 2"));
        EXPECT_TRUE(lines[3].toText().startsWith("Date/time: "));
        EXPECT_EQ(lines[4], VVariant(QStringLiteral("Program name: ") + QString::fromUtf8(c.name)));
        EXPECT_EQ(lines[5], VVariant("Version: V1.2.3"));
        EXPECT_EQ(lines[6], VVariant("Version code: 70000000"));
        EXPECT_EQ(lines[7], VVariant(QStringLiteral("Notes: ") + c.notes));
        EXPECT_EQ(DayCountToDateTime(lines[9].toDouble()),
                  QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
        EXPECT_EQ(lines[16], VVariant(c.notes));
        // Block 101 starts at offset 0, so a reader that consumed exactly this block stands at
        // length1, where the header of block 102 begins.
        EXPECT_EQ(r.pos(), length1);

        const int type2 = longForm ? r.getInt32() : r.getInt16();
        const int length2 = r.getInt32();
        const int rev2 = longForm ? r.getInt32() : static_cast<uint8_t>(r.getBytes(1)[0]);
        EXPECT_EQ(type2, 102);
        int32_t engine = 0;
        QString name, path;
        t.ReadEngineBlock(r, rev2, engine, name, path, length2 - c.headerLength);
        EXPECT_EQ(engine, c.engine);
        EXPECT_EQ(name, c.engineName);
        EXPECT_EQ(path, c.path);
        EXPECT_TRUE(r.atEnd());
    }
}

TEST_F(ProgBlocks, LengthsAndDefaults) {
    DescArrayTools t;
    // Short header of a 100-byte body.
    BinaryWriter w;
    int32_t hl = 0, bl = 0;
    t.WriteBlockHeader(101, 2, 100, w, false, hl, bl);
    EXPECT_EQ(hl, 7);
    EXPECT_EQ(bl, 107);
    // Low byte first: 65 00 is type 101, 6b 00 00 00 is the length 107 (100 + 7), 02 is the
    // revision.
    EXPECT_EQ(w.bytes(), QByteArray::fromHex("65006b00000002"));

    // One-letter name, empty version and notes, engine 1: the program's version is used and the
    // notes start with a line break.
    engineState().CurCEType = cetype::NEC2;
    int32_t body = 0, rev = 0;
    BinaryWriter b;
    t.ProgInfoBlockBody("P", true, &b, body, rev, "", "");
    const QString notes = "\r\nCalc Engine = QXCalc_70_x64\r\n";
    const QString version = GetVersionText(true, true, false, QString());
    EXPECT_EQ(rev, 2);
    // 28 is the 4-byte revision, the 8-byte date and four 32-bit fields: the version code and the
    // lengths of name, version and notes. The 1 is the name "P".
    EXPECT_EQ(body, 28 + 1 + version.size() + notes.size());
    EXPECT_EQ(b.size(), body);
    QList<VVariant> lines;
    BinaryReader r(b.bytes());
    t.ReadProgInfoBlock(r, lines, body);
    // The list started empty, so each index is one lower than in GoldenBlocksReadBack.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[4], VVariant(QStringLiteral("Version: ") + version));
    EXPECT_EQ(lines[15], VVariant(notes));

    // Engine 6: name "Ext NEC-4" and the 20-character path; the length is known without writing.
    engineState().CurCEType = cetype::ExtNEC42;
    t.WriteEngineBlock(nullptr, false, true, body);
    // The 12 is the engine number and the two text lengths, 4 bytes each; the header, also 12
    // bytes in the long form, isn't counted.
    EXPECT_EQ(body, 12 + 9 + 20);
    EXPECT_EQ(t.ExtNECPath(-1), kExtPath);
    cfg().ExtNEC5FileSpec = "/x/nec5";
    EXPECT_EQ(t.ExtNECPath(cetype::ExtNEC5), "/x/nec5");
    EXPECT_EQ(t.ExtNECPath(cetype::NEC4D), "");
}

TEST_F(ProgBlocks, OlderAndEmptyBodies) {
    DescArrayTools t;
    // Revision 1 of block 102 ends after the name.
    BinaryWriter w;
    w.putInt32(3);
    w.putInt32(4);
    w.putBytes("NEC4");
    BinaryReader r(w.bytes());
    int32_t engine = 0;
    // The path starts as "old" to show that the reader clears it when the revision has no path
    // field.
    QString name, path = "old";
    t.ReadEngineBlock(r, 1, engine, name, path, 12);
    EXPECT_EQ(engine, 3);
    EXPECT_EQ(name, "NEC4");
    EXPECT_EQ(path, "");

    // A body revision of 0 adds no lines; a text of length 0 reads as empty.
    BinaryWriter z;
    z.putInt32(0);
    BinaryReader rz(z.bytes());
    QList<VVariant> lines;
    t.ReadProgInfoBlock(rz, lines);
    EXPECT_TRUE(lines.isEmpty());

    BinaryWriter e;
    e.putInt32(2);
    e.putDouble(0.0);
    e.putInt32(0);
    e.putInt32(0);
    e.putInt32(5);
    e.putInt32(0);
    BinaryReader re(e.bytes());
    t.ReadProgInfoBlock(re, lines, 28);
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[3], VVariant("No program name info."));
    EXPECT_EQ(lines[4], VVariant("No version info."));
    EXPECT_EQ(lines[6], VVariant("No notes."));
}

// A damaged text length must fail the read, never run past the block or the file.
TEST_F(ProgBlocks, TextLengthBeyondBlockFailsCleanly) {
    struct Case {
        const char* what;
        int32_t nameLength;
        int32_t bodyLength;  // as the block header claims
    };
    // In the last case 24 bytes leave 16 for the name in block 102 (after 4 + 4) and 8 in block
    // 101 (after 4 + 8 + 4). 20 exceeds both, though the data itself goes on far enough.
    const Case cases[] = {
        {"past the file", 1000000, -1},
        {"negative", -5, -1},
        {"inside the file but past the block", 20, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Block 102 with the bad name length, followed by more bytes of another block.
        BinaryWriter w;
        w.putInt32(6);
        w.putInt32(c.nameLength);
        w.putBytes("Ext NEC-4");
        w.putInt32(0);
        w.putBytes(QByteArray(40, 'x'));
        DescArrayTools t;
        BinaryReader r(w.bytes());
        int32_t engine = -7;
        QString name = "kept", path = "kept";
        try {
            t.ReadEngineBlock(r, 2, engine, name, path, c.bodyLength);
            ADD_FAILURE() << "read did not fail";
        } catch (const VBError& e) {
            EXPECT_EQ(e.number(), vberr::InputPastEnd);
        }
        // The engine number comes before the bad length, yet the caller's variable is untouched:
        // results are handed over only after a complete read.
        EXPECT_EQ(engine, -7);
        EXPECT_EQ(name, "kept");

        // Block 101 with the same fault in its program name.
        BinaryWriter p;
        p.putInt32(2);
        p.putDouble(45000.5);
        p.putInt32(c.nameLength);
        p.putBytes("Velmora");
        p.putBytes(QByteArray(40, 'x'));
        BinaryReader rp(p.bytes());
        QList<VVariant> lines{VVariant("File: a.QX1")};
        t.ReadProgInfoBlock(rp, lines, c.bodyLength);
        // This reader reports the error in the list instead of throwing: partial entries are
        // dropped and the negated error number takes index 1.
        EXPECT_EQ(lines, (QList<VVariant>{VVariant("File: a.QX1"), VVariant(int32_t(-62))}));
        QList<VVariant> none;
        BinaryReader rp2(p.bytes());
        t.ReadProgInfoBlock(rp2, none, c.bodyLength);
        // An empty list first gets an empty text, so the error number is at index 1 here too.
        EXPECT_EQ(none, (QList<VVariant>{VVariant(QString()), VVariant(int32_t(-62))}));
    }
}

TEST_F(ProgBlocks, DayCountRoundTrip) {
    const QDateTime cases[] = {
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
        QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)),
        QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
    };
    // Day 0 is 30 December 1899, and 13:45:30 is 49530 seconds. Before day 0 the time still counts
    // as a positive fraction added to the magnitude: day -1 at 06:00 is -1.25, not -0.75.
    const double counts[] = {0.0, 45366.0 + 49530.0 / 86400.0, -1.25};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(DateTimeToDayCount(cases[i]), counts[i]);
        EXPECT_EQ(DayCountToDateTime(counts[i]), cases[i]);
    }
    EXPECT_FALSE(DayCountToDateTime(1e300).isValid());
}

}  // namespace
