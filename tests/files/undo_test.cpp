#include "files/undo.h"
#include "common/filehelpers.h"
#include "common/ownfiles.h"
#include "common/scripteddialogport.h"
#include "files/blockfileport.h"
#include "files/qxblockfile.h"
#include "files/ui/undomenus.h"
#include "filestestsupport.h"
#include "portfakes.h"
#include "state/calcstate.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// Records what undo asks of the dispatcher, the engine choice and the crash-recovery file.
struct RecordingUndoPort : UndoPort {
    RecordingUndoPort() { setUndoPort(this); }
    ~RecordingUndoPort() override { setUndoPort(nullptr); }
    void ReplayCommand(int32_t code, const QList<VVariant>& value) override {
        replays.append(code);
        lastValue = value;
    }
    void SetCalcEngine(int32_t previous) override {
        engineSwitches.append({previous, engineState().CurCEType});
    }
    void WriteCRInfo(const QString& fileName, const QString&, const QString&, int32_t level,
                     int32_t totalSize, const QList<UndoEntry>& entries) override {
        crName = fileName;
        crLevel = level;
        crTotal = totalSize;
        crEntries = entries.size();
    }
    void EditNECRadials(bool replay) override {
        switches.append(QStringLiteral("NECRadials %1").arg(replay));
    }
    void ChangeBoundaryType(const QString& letter, bool replay) override {
        switches.append(QStringLiteral("Boundary %1 %2").arg(letter).arg(replay));
    }
    void activeForm(QString& name, QString& tag) override {
        name = formName;
        tag = formTag;
    }
    void RefocusForm(const QString& name, const QString& tag) override {
        refocused.append(name + QLatin1Char('|') + tag);
    }
    QList<int32_t> replays;
    QStringList switches;
    QString formName;
    QString formTag;
    QStringList refocused;
    QList<VVariant> lastValue;
    QList<QPair<int32_t, int32_t>> engineSwitches;
    QString crName;
    int32_t crLevel = -1;
    int32_t crTotal = -1;
    qsizetype crEntries = -1;
};

class Undo : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        resetUndoState();
        resetBlockFileState();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        n.clusterSize = 4096;
        setFilePort(&port);
    }
    void TearDown() override {
        setFilePort(nullptr);
        clearOwnFolders();
    }

    QString undoFile(const QString& name) const { return workFileNames().undoFolderSlash + name; }
    bool exists(const QString& name) const { return QFileInfo::exists(undoFile(name)); }

    // One change of the title and the first wire, as an edit window makes it.
    void change(int i, int32_t kind = 0) {
        SnapshotTag tag{1, 'G', 0, 2, 0, 0};
        WriteUndoTmp(tag);
        curDesc().DescRecord.Title = QStringLiteral("S%1").arg(i);
        curDesc().WireEnds(3, 2, 1) = static_cast<float>(i);
        AddUndo(QStringLiteral("change %1").arg(i), true, kind, 0, QStringLiteral("test"));
    }
    QString title() const { return curDesc().DescRecord.Title.text().trimmed(); }

    DescFilePort port;
    WindowFakes fakes;
    RecordingUndoPort undo;
    ScriptedDialogPort dialogs;
};

// Three changes, two undos, two redos, then a new change where the redo steps are lost.
TEST_F(Undo, UndoAndRedoWalkTheSnapshots) {
    curDesc().DescRecord.Title = QStringLiteral("S0");
    for (int i = 1; i <= 3; ++i) {
        change(i);
    }
    EXPECT_EQ(undoState().UndoLevel, 3);
    EXPECT_FALSE(exists(QStringLiteral("TMP.TMP")));
    for (const char* f : {"1.TMP", "2.TMP", "3.TMP", "Last.TMP"}) {
        EXPECT_TRUE(exists(QString::fromLatin1(f))) << f;
    }
    EXPECT_EQ(undo.crName, QStringLiteral("CRInfo.TMP"));
    EXPECT_EQ(undo.crEntries, 3);
    EXPECT_GT(undoState().UndoTotalSize, 0);
    EXPECT_TRUE(workFileNames().descModified);
    EXPECT_FALSE(CanUndoRedo(true));

    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_TRUE(exists(QStringLiteral("4.TMP")));  // the state after change 3
    EXPECT_EQ(title(), QStringLiteral("S2"));
    EXPECT_EQ(curDesc().WireEnds(3, 2, 1), 2.0f);
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S1"));
    EXPECT_EQ(undoState().UndoLevel, 1);
    EXPECT_EQ(undo.crLevel, 1);
    UndoMenuState m = GetUndoMenuState();
    EXPECT_EQ(m.undoCaption, QStringLiteral("&Undo change 1"));
    EXPECT_EQ(m.redoCaption, QStringLiteral("&Redo change 2"));
    EXPECT_TRUE(m.redoEnabled);
    // Last.TMP follows the restored state.
    EXPECT_EQ(readAll(undoFile(QStringLiteral("Last.TMP"))),
              readAll(undoFile(QStringLiteral("2.TMP"))));

    UndoRedo(QStringLiteral("R"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S2"));
    UndoRedo(QStringLiteral("R"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S3"));
    EXPECT_EQ(undoState().UndoLevel, 3);
    EXPECT_FALSE(CanUndoRedo(true));
    UndoRedo(QStringLiteral("R"), QStringLiteral("test"));  // nothing left to redo
    EXPECT_EQ(undoState().UndoLevel, 3);

    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S1"));
    change(9);
    EXPECT_EQ(undoState().UndoLevel, 2);
    EXPECT_EQ(undoState().UndoList.size(), 2);
    EXPECT_FALSE(exists(QStringLiteral("3.TMP")));
    EXPECT_FALSE(exists(QStringLiteral("4.TMP")));
    EXPECT_FALSE(CanUndoRedo(true));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S1"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S0"));
    EXPECT_FALSE(CanUndoRedo(false));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

// The sweep's files travel in every snapshot: an undo leaves their names as they were, also
// names in folders of another script, which Windows-1252 cannot hold (a name cut to '?' names a
// folder that is not there, and the file went to the default folder).
TEST_F(Undo, UndoKeepsTheSweepFileNames) {
    CalcState& c = calcState();
    c.SweepOptions = 1 | (1 << 13);
    const QString names[] = {dir.filePath(QStringLiteral("Данные/sweep.txt")),
                             dir.filePath(QStringLiteral("Données/sweep.txt")),
                             dir.filePath(QStringLiteral("測量/sweep.txt"))};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
        c.SweepDataFileName = name;
        c.SweepFreqFileName = name;
        change(1);
        change(2);
        UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        EXPECT_EQ(title(), QStringLiteral("S1"));
        EXPECT_EQ(c.SweepDataFileName.toStdString(), name.toStdString());
        EXPECT_EQ(c.SweepFreqFileName, name);
        ClearUndo(false);
    }
    resetCalcState();
}

TEST_F(Undo, EmptyHistoryAndTheMenus) {
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(undoState().UndoLevel, 0);
    QWidget form;
    auto* undoItem = new QAction(QStringLiteral("x"), &form);
    undoItem->setObjectName(QStringLiteral("mnuEditUndo"));
    auto* redoItem = new QAction(QStringLiteral("x"), &form);
    redoItem->setObjectName(QStringLiteral("mnuEditRedo"));
    SetUndoMenus(&form);
    EXPECT_EQ(undoItem->text(), QStringLiteral("&Undo"));
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_EQ(redoItem->text(), QStringLiteral("&Redo"));
    EXPECT_FALSE(redoItem->isEnabled());
    change(1);
    SetUndoMenus(&form);
    EXPECT_EQ(undoItem->text(), QStringLiteral("&Undo change 1"));
    EXPECT_TRUE(undoItem->isEnabled());

    // Without a pre-change snapshot (a full disk took none) no step is recorded; the change is
    // one all the same, which an open asks about and a session end keeps.
    workFileNames().descModified = false;
    AddUndo(QStringLiteral("lost"), true, 0, 0, QStringLiteral("test"));
    EXPECT_EQ(undoState().UndoList.size(), 1);
    EXPECT_TRUE(workFileNames().descModified);
}

// A change of the main record alone: only the record comes back, and the command is replayed.
TEST_F(Undo, FrequencyStepRestoresTheRecordAndReplays) {
    SnapshotTag tag{2, 3, 0, 0, 0, 0};
    WriteUndoTmp(tag);
    curDesc().DescRecord.FreqMHz = 50.0f;
    curDesc().WireEnds(3, 2, 1) = 42.0f;
    AddUndo(QStringLiteral("change frequency"), true, undokind::Frequency, 0,
            QStringLiteral("test"));
    changeState().DescChangeLevel = 0;
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_NE(curDesc().DescRecord.FreqMHz, 50.0f);
    EXPECT_EQ(curDesc().WireEnds(3, 2, 1), 42.0f);
    EXPECT_EQ(undo.replays, (QList<int32_t>{undokind::Frequency}));
    EXPECT_GE(changeState().DescChangeLevel, 5);

    // The options step hands the changed bits and the field type in use to the replay.
    curDesc().DescRecord.FieldsToPlot = 4;
    int32_t status = -1;
    RestoreDesc(undoFile(QStringLiteral("1.TMP")), undokind::DescOptions, 4, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(undo.lastValue, (QList<VVariant>{VVariant(int32_t{4}), VVariant(int32_t{4})}));

    // A snapshot that cannot be read leaves the record as it is.
    const DescRec before = curDesc().DescRecord;
    writeAll(undoFile(QStringLiteral("bad.TMP")), QByteArray(10, 'x'));
    RestoreDesc(undoFile(QStringLiteral("bad.TMP")), undokind::Frequency, 0, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(curDesc().DescRecord, before);
}

// An engine change: undo goes back to the old engine, redo to the new one; neither marks the
// description as changed.
TEST_F(Undo, EngineStepSwitchesTheEngineBothWays) {
    engineState().CurCEType = cetype::NEC2D;
    SnapshotTag tag{5, 0, 0, 0, 0, 0};
    WriteUndoTmp(tag);
    engineState().CurCEType = cetype::NEC4D;
    workFileNames().descModified = false;
    AddUndo(QStringLiteral("change calculating engine"), true, -cetype::NEC2D, 0,
            QStringLiteral("test"));
    EXPECT_FALSE(workFileNames().descModified);

    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(engineState().CurCEType, cetype::NEC2D);
    EXPECT_EQ(undoState().UndoList.last().kind, -cetype::NEC4D);
    EXPECT_FALSE(workFileNames().descModified);
    UndoRedo(QStringLiteral("R"), QStringLiteral("test"));
    EXPECT_EQ(engineState().CurCEType, cetype::NEC4D);
    EXPECT_EQ(undo.engineSwitches.size(), 2);
}

// A defective snapshot: the message, the level moved, Last.TMP left as it was.
TEST_F(Undo, DefectiveSnapshotIsReported) {
    change(1);
    change(2);
    const QByteArray last = readAll(undoFile(QStringLiteral("Last.TMP")));
    writeAll(undoFile(QStringLiteral("2.TMP")), QByteArray(40, '\0'));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].prompt,
              QStringLiteral("Sorry, can't undo. Undo file is defective."));
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Undo"));
    EXPECT_EQ(undoState().UndoLevel, 1);
    EXPECT_EQ(title(), QStringLiteral("S2"));
    // Only a successful restore copies its snapshot to Last.TMP.
    EXPECT_EQ(readAll(undoFile(QStringLiteral("Last.TMP"))), last);
}

TEST_F(Undo, ClearingKeepsLastOnlyWhenAsked) {
    change(1);
    change(2);
    // The crash information the program writes beside the snapshots, on its record.
    writeAll(workFileNames().undoFolderSlash + QStringLiteral("CRInfo.TMP"), "x");
    RecordOwnFile(workFileNames().undoFolderSlash + QStringLiteral("CRInfo.TMP"));
    ClearUndo(true);
    EXPECT_EQ(undoState().UndoLevel, 0);
    EXPECT_TRUE(undoState().UndoList.isEmpty());
    EXPECT_EQ(undoState().UndoTotalSize, 0);
    EXPECT_EQ(QDir(workFileNames().undoFolder).entryList(QDir::Files),
              QStringList{QStringLiteral("Last.TMP")});
    change(3);
    ClearUndo(false);
    EXPECT_TRUE(QDir(workFileNames().undoFolder).entryList(QDir::Files).isEmpty());
}

// A step whose snapshot went missing is still dropped, so that level n stays entry n.
TEST_F(Undo, MissingSnapshotStillLeavesTheHistoryInOrder) {
    for (int i = 1; i <= 3; ++i) {
        change(i);
    }
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    QFile::remove(undoFile(QStringLiteral("3.TMP")));
    change(7);
    ASSERT_EQ(undoState().UndoList.size(), 2);
    EXPECT_EQ(undoState().UndoList[1].level, 2);
    EXPECT_EQ(undoState().UndoList[1].caption, QStringLiteral("change 7"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("S1"));
}

// A pre-change snapshot that could not be written leaves no older one to pass for it.
TEST_F(Undo, FailedPreChangeSnapshotRecordsNoStep) {
    change(1);
    // An older pre-change snapshot of the program's.
    writeAll(undoFile(QStringLiteral("TMP.TMP")), readAll(undoFile(QStringLiteral("1.TMP"))));
    RecordOwnFile(undoFile(QStringLiteral("TMP.TMP")));
    struct FailingPort : DescFilePort {
        int32_t WriteBlockFile(const QString&, int32_t,
                               const std::optional<std::array<int32_t, 4>>&,
                               const QString&) override {
            return 70;
        }
    } failing;
    setFilePort(&failing);
    SnapshotTag tag{1, 'G', 0, 2, 0, 0};
    WriteUndoTmp(tag);
    setFilePort(&port);
    AddUndo(QStringLiteral("change 2"), true, 0, 0, QStringLiteral("test"));
    EXPECT_EQ(undoState().UndoList.size(), 1);
    EXPECT_EQ(undoState().UndoLevel, 1);
}

}  // namespace
