// Damaged files kept from fuzzing the readers (tests/data/damaged/<reader>/). Each one is read
// through its reader as the program reads it: the read fails cleanly, and the current
// description and the file on disk stay as they were.
#include "calc/calcexchange.h"
#include "common/scripteddialogport.h"
#include "files/qxblockfile.h"
#include "files/qxrecordfile.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "filestestsupport.h"
#include "model/descarraytools.h"
#include "nec/necimport.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// The current description as the block writer gives it, for comparing before and after a read.
QByteArray descBytes() {
    return QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(),
                                             QStringLiteral("compare"));
}

QStringList damagedFiles(const QString& reader) {
    const QDir dir(testsupport::dataFile(QStringLiteral("damaged/") + reader));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        paths << dir.filePath(name);
    }
    return paths;
}

class DamagedFiles : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        setProgInfoClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0)); });
        // The notes of an imported deck are written beside the work files.
        workFileNames().tempFilePath = path(QStringLiteral("$NTEMP"));
        // A description that differs from every default, so that a read that changed anything
        // shows.
        Description& d = curDesc();
        d.DescRecord.Title = "Before the damaged file";
        d.DescRecord.FreqMHz = 7.1f;
        DescArrayTools().ResizeWires(d, 2, true);
        d.WireEnds(1, 1, 2) = 1.0f;
        d.WireEnds(1, 2, 2) = 1.0f;
        d.WireEnds(3, 2, 2) = 3.0f;
        d.WireDia(2) = 0.003f;
        d.WireSegs(2) = 9;
        VArray<int32_t, 1> map;
        PrepareLoadedDesc(d, {}, map);
    }
    void TearDown() override {
        setProgInfoClock({});
        workFileNames().tempFilePath.clear();
    }

    // Reads every damaged file of reader through read (a copy in the test's folder, so that a
    // reader that wrote to its file would show), which returns whether the read failed. A
    // failed read leaves the description as it was; mustFail: every read must fail.
    void readEach(const QString& reader, const std::function<bool(const QString& path)>& read,
                  bool mustFail = true) {
        const QStringList files = damagedFiles(reader);
        ASSERT_FALSE(files.isEmpty()) << "no damaged files for " << reader.toStdString();
        for (const QString& source : files) {
            SCOPED_TRACE(source.toStdString());
            const QByteArray bytes = readAll(source);
            const QString copy = path(QFileInfo(source).fileName());
            writeAll(copy, bytes);
            const QByteArray before = descBytes();
            const bool failed = read(copy);
            EXPECT_TRUE(failed || !mustFail);
            if (failed) {
                EXPECT_EQ(descBytes(), before);
            }
            EXPECT_EQ(readAll(copy), bytes);
        }
    }

    ScriptedDialogPort dialogs;
};

TEST_F(DamagedFiles, RecordFormatOpenFailsAndKeepsTheDescription) {
    readEach(QStringLiteral("qxrecord"), [](const QString& p) {
        QXRecordFile::ReadArgs args;
        args.path = p;
        return QXRecordFile().ReadQXFile(args).result != 0;
    });
}

// A virtual-segment block whose map does not cover its host wire (one entry for a wire of 13702
// segments) is not taken: the host stays an ordinary wire.
TEST_F(DamagedFiles, VirtualSegmentMapShortOfItsHostWireIsSkipped) {
    const QString source = damagedFiles(QStringLiteral("qxrecord-virtual")).value(0);
    ASSERT_FALSE(source.isEmpty());
    QXRecordFile::ReadArgs args;
    args.path = source;
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, 3);
    EXPECT_EQ(d.WireSegs(3), 13702);
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 2), 3.0f);
}

TEST_F(DamagedFiles, BlockFormatOpenAndUndoRestoreFailAndKeepTheDescription) {
    struct Way {
        bool add;
        int32_t mode;
    };
    for (const Way way : {Way{false, 0}, Way{false, 1}, Way{true, 0}}) {
        SCOPED_TRACE(testing::Message() << "add " << way.add << " mode " << way.mode);
        // Adding needs the RWQX1 switch; an added file brings no angles, so it may be read.
        fileState().SpecialSwitches[2] = way.add;
        readEach(
            QStringLiteral("qxblock"),
            [way](const QString& p) {
                QXBlockFile::ReadArgs args;
                args.path = p;
                args.addMode = way.add;
                args.mode = way.mode;
                return QXBlockFile().ReadBlockFile(args).status != 0;
            },
            !way.add);
    }
}

TEST_F(DamagedFiles, UndoSnapshotsOfTheMainRecordOrOfEverythingFailAndKeepTheDescription) {
    for (const int32_t kind : {0, undokind::PlotAngles, undokind::PlotStep}) {
        SCOPED_TRACE(kind);
        readEach(QStringLiteral("undo"), [kind](const QString& p) {
            int32_t status = 0;
            RestoreDesc(p, kind, 0, status);
            return status != 0;
        });
    }
}

TEST_F(DamagedFiles, EngineInputFilesAreRefusedWithAMessage) {
    readEach(QStringLiteral("calcinput"), [](const QString& p) {
        CalcInputData data;
        QString error;
        const bool ok = decodeCalcInput(readAll(p), data, error);
        EXPECT_FALSE(error.isEmpty());
        return !ok;
    });
}

// Decks whose numbers overflowed the importer: whether a deck is imported or refused, the
// arithmetic stays in range (the sanitizers of the test build watch it) and a refused deck
// leaves the description alone.
TEST_F(DamagedFiles, NecDecksWithOutsizedNumbersImportWithoutOverflow) {
    for (const QString& source : damagedFiles(QStringLiteral("necimport"))) {
        SCOPED_TRACE(source.toStdString());
        // In a folder of its own, so that a file written beside the deck would show.
        QDir(dir.path()).mkdir(QStringLiteral("deck"));
        const QString deck = path(QStringLiteral("deck/") + QFileInfo(source).fileName());
        writeAll(deck, readAll(source));
        const QByteArray before = descBytes();
        bool failed = false;
        int32_t refresh = 0;
        int32_t prepare = 0;
        ImportNecFile(deck, failed, refresh, prepare);
        if (failed) {
            EXPECT_EQ(descBytes(), before);
        }
        EXPECT_EQ(QDir(path(QStringLiteral("deck"))).entryList(QDir::Files),
                  QStringList{QFileInfo(source).fileName()});
        QFile::remove(deck);
    }
}

}  // namespace
