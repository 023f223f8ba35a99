#include "apptestfixture.h"

#include "app/appfolders.h"
#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/instances.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/startup.h"
#include "app/startupnotices.h"
#include "app/ui/programports.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "editors/ui/wireops.h"
#include "files/descfilekinds.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/description.h"
#include "results/ui/frmeditor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// A start whose program components are all there.
class ComponentsThere : public CoreStartup {
public:
    ComponentsThere() { setStartupPort(this); }
    ~ComponentsThere() override { setStartupPort(nullptr); }
    bool CkComponent(int32_t, bool, const QString&, const QString&, int32_t, bool) override {
        return true;
    }
};

// A session makes two changes through the program's own undo port, then ends abruptly: only its
// instance folder is left. The next start takes the folder over and restores from it.
class CrashRestore : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        BuildDefaultFolders();
        cfg().TF7Path = startValues().folders.tempBase;
        cfg().OF7Path = startValues().folders.documents;
        QDir().mkpath(cfg().TF7Path);
        QDir().mkpath(cfg().OF7Path);
        installProgramPorts();
        resetUndoState();
        ScriptedDialogPort none;
        ChooseInstance();
        ASSERT_EQ(startValues().instanceNumber, 1);
        ASSERT_TRUE(LockInstance(1));

        NewDescription(QStringLiteral("Dipole"), true);
        NormalizeDescription(QString(), false, 0);
        SetDescFileName(cfg().OF7Path + QStringLiteral("Dipole.QX"));
        for (int i = 1; i <= 2; ++i) {
            addEdit(QStringLiteral("Edit %1").arg(i), QStringLiteral("edit %1").arg(i));
        }
        ASSERT_EQ(undoState().UndoLevel, 2);
        undoFolder = workFileNames().undoFolderSlash;
        crashAgain();
    }
    // One edit of the title, as an undo step the recovery file names.
    void addEdit(const QString& newTitle, const QString& what) {
        SnapshotTag tag{1, 'G', 0, 2, 0, 0};
        WriteUndoTmp(tag);
        curDesc().DescRecord.Title = newTitle;
        AddUndo(what, true, 0, 0, QStringLiteral("test"));
    }
    // The abrupt end: the folder stays, its lock goes with the process, memory is lost.
    void crashAgain() {
        UnlockInstance();
        resetUndoState();
        resetCurDesc();
        SetDescFileName(QString());
        resetStartValues();
        BuildDefaultFolders();
        cfg().TF7Path = startValues().folders.tempBase;
        cfg().OF7Path = startValues().folders.documents;
    }
    // The same, with the snapshot the recovery file names lost: the description comes back
    // without its history.
    void crashAgainWithoutTheSnapshot() {
        crashAgain();
        ASSERT_TRUE(QFile::remove(undoFolder + QStringLiteral("1.TMP")));
    }
    void TearDown() override {
        UnlockInstance();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }

    bool restoreAtNextStart() {
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::Yes);
        ChooseInstance();
        EXPECT_TRUE(appGlobals().RestoreWanted);
        EXPECT_EQ(startValues().instanceNumber, 1);
        return RestoreAfterCrash();
    }
    QString title() const { return curDesc().DescRecord.Title.text().trimmed(); }
    void aFullDiskIsToldOnce(const std::function<void()>& beforeTheDiskFills,
                             const std::function<void()>& onTheFullDisk, bool changesLost = true);
    struct SmallDisk {
        explicit SmallDisk(QString at) : path(std::move(at)) {}
        ~SmallDisk() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
        SmallDisk(const SmallDisk&) = delete;
        SmallDisk& operator=(const SmallDisk&) = delete;
        QString filler() const { return path + QStringLiteral("/filler"); }
        QString path;
    };
    std::unique_ptr<SmallDisk> fillTheUndoDisk();

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A deck with the comment cards given, opened in a restored session.
    void openDeckAfterARestore(const QString& deck, const QByteArray& comments) {
        ASSERT_NO_FATAL_FAILURE(
            writeFile(deck, comments + "CE\nGW 1 5 0 0 0 0 0 1 0.001\nGE 0\nEX 0 1 3 0 1 0\n"
                                       "FR 0 1 0 0 100 0\nEN\n"));
        ASSERT_TRUE(restoreAtNextStart());
        ASSERT_TRUE(LockInstance(1));
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::No);  // save the restored description first: no
            dialogs.answerFile({deck});
            MMOut out;
            RunMM(101, 0, out, false, VVariant::null(), false, 0);
        }
        ASSERT_EQ(workFileNames().descFilePath, deck);
    }
    // The deck's comment cards written anew by another program, the cards after them kept.
    static void writeComments(const QString& deck, const QByteArray& comments) {
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        f.close();
        ASSERT_NO_FATAL_FAILURE(writeFile(deck, comments + all.mid(all.indexOf("CE\n"))));
    }
    // The texts kept aside under names starting with stem, joined.
    static QString keptTexts(const QString& stem) {
        QStringList kept;
        QDirIterator it(KeptWorkFolder(), {stem + QLatin1Char('*')}, QDir::Files);
        while (it.hasNext()) {
            QFile k(it.next());
            EXPECT_TRUE(k.open(QIODevice::ReadOnly));
            kept << QString::fromUtf8(k.readAll());
        }
        return kept.join('|');
    }
    // The texts kept aside under names starting with stem, removed.
    static void forgetKeptTexts(const QString& stem) {
        for (const QString& name : QDir(KeptWorkFolder()).entryList({stem + QLatin1Char('*')})) {
            ASSERT_TRUE(QFile::remove(KeptWorkFolder() + QLatin1Char('/') + name));
        }
    }

    QString undoFolder;
};

TEST_F(CrashRestore, TheDescriptionItsNameAndBothUndoStepsComeBack) {
    ASSERT_TRUE(QFileInfo::exists(undoFolder + QStringLiteral("CRInfo.TMP")));
    ASSERT_TRUE(restoreAtNextStart());
    EXPECT_EQ(title(), QStringLiteral("Edit 2"));
    EXPECT_EQ(workFileNames().descFilePath, cfg().OF7Path + QStringLiteral("Dipole.QX"));
    ASSERT_EQ(undoState().UndoLevel, 2);
    EXPECT_EQ(GetUndoMenuState().undoCaption, QStringLiteral("&Undo edit 2"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("Edit 1"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(title(), QStringLiteral("Dipole"));
    EXPECT_FALSE(CanUndoRedo(false));
    // The archive of the crashed session was made before the question.
    EXPECT_TRUE(QFileInfo::exists(cfg().OF7Path + QStringLiteral("CrashDiag_1.zip")));
}

// A snapshot lost after the recovery file was written: the description still comes back, its
// history and file name do not.
TEST_F(CrashRestore, AMissingSnapshotGivesTheDescriptionWithoutHistory) {
    ASSERT_TRUE(QFile::remove(undoFolder + QStringLiteral("1.TMP")));
    ASSERT_TRUE(restoreAtNextStart());
    EXPECT_EQ(title(), QStringLiteral("Edit 2"));
    EXPECT_EQ(workFileNames().descFilePath, QStringLiteral("<Restored from Undo file>"));
    EXPECT_EQ(undoState().UndoLevel, 0);
    EXPECT_FALSE(CanUndoRedo(false));
}

// The restored description exists only in the undo folder: File > Open asks to save it, as
// after any edit, whether its history came back or not.
TEST_F(CrashRestore, OpenAsksToSaveTheRestoredDescription) {
    for (const bool withHistory : {true, false}) {
        SCOPED_TRACE(withHistory ? "with history" : "without history");
        if (!withHistory) {
            ASSERT_NO_FATAL_FAILURE(crashAgainWithoutTheSnapshot());
        }
        ASSERT_TRUE(restoreAtNextStart());
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::Cancel);
        MMOut out;
        RunMM(101, 0, out, false, VVariant::null(), false, 0);
        ASSERT_FALSE(dialogs.asked().isEmpty());
        EXPECT_EQ(dialogs.asked()[0].prompt,
                  QStringLiteral("Description has changed. Do you want to save it?"));
        EXPECT_EQ(dialogs.asked().size(), 1) << "Cancel leaves the restored description";
        EXPECT_EQ(title(), QStringLiteral("Edit 2"));
    }
}

// A start in Trace View asks nothing and works on no description: the ended session is not
// offered, and its folder stays under its own number, also through the Trace View session's normal
// end, so that the next start brings the work back.
TEST_F(CrashRestore, ATraceViewStartLeavesTheEndedSessionForTheNextStart) {
    shellState().TraceViewMode = true;
    {
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::Yes);
        ChooseInstance();
        EXPECT_TRUE(dialogs.asked().isEmpty());
        EXPECT_FALSE(appGlobals().RestoreWanted);
        const int32_t n = startValues().instanceNumber;
        EXPECT_NE(n, 1);
        ASSERT_TRUE(LockInstance(n));
        // The Trace View session's normal end clears its own folder.
        CleanInstanceFolder(n, 0, true);
    }
    shellState().TraceViewMode = false;
    crashAgain();
    ASSERT_TRUE(restoreAtNextStart());
    EXPECT_EQ(title(), QStringLiteral("Edit 2"));
}

// A file named on the command line of the start that restores (the program opened from a file
// manager after a crash): the restored work comes first, and the user is told that the file was
// not opened, so that he neither takes the restored description for his file nor misses it.
TEST_F(CrashRestore, AFileNamedAtTheRestoringStartIsNamedAsNotOpened) {
    ComponentsThere port;
    const QString named = cfg().OF7Path + QStringLiteral("Yagi.QX");
    ScriptedDialogPort dialogs;
    dialogs.answerMsgBox(mb::Yes);
    ASSERT_TRUE(StartMain(QLatin1Char('"') + named + QLatin1Char('"')));
    ASSERT_TRUE(appGlobals().RestoreWanted);
    EXPECT_EQ(title(), QStringLiteral("Edit 2"));
    const QStringList asked = dialogs.messages();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("terminated abruptly")));
    EXPECT_TRUE(asked[1].contains(named)) << asked[1].toStdString();
    QFile log(sessionLog().path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(named));
}

// The description's name comes back also when its folders are named in a script Windows-1252
// cannot hold: cut to '?' it would name a file that is not there.
TEST_F(CrashRestore, ANameInAnotherScriptComesBack) {
    ASSERT_TRUE(restoreAtNextStart());
    ASSERT_TRUE(LockInstance(1));
    const QString name = cfg().OF7Path + QStringLiteral("Антенны/Диполь.QX");
    SetDescFileName(name);
    addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
    crashAgain();
    ASSERT_TRUE(restoreAtNextStart());
    EXPECT_EQ(title(), QStringLiteral("Edit 3"));
    EXPECT_EQ(workFileNames().descFilePath.toStdString(), name.toStdString());
    ASSERT_EQ(undoState().UndoLevel, 3);
}

// A description that takes the place of the current one without an edit (File > Open of a
// description or a NEC deck, Import Wires with Replace) is what a crash right after it brings
// back, with its own name and no history, not the description before it.
TEST_F(CrashRestore, ACrashRightAfterAnOpenOffersTheOpenedDescription) {
    const QString qx = cfg().OF7Path + QStringLiteral("Opened.QX");
    NewDescription(QStringLiteral("Opened"), true);
    NormalizeDescription(QString(), false, 0);
    int32_t result = 0;
    SaveDescRecordFile(qx, 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    const QString nec = cfg().OF7Path + QStringLiteral("Three.nec");
    const QString wires = cfg().OF7Path + QStringLiteral("Three.txt");
    {
        QFile f(nec);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "CM three wires\nCE\nGW 1 5 0 0 0 0 0 1 0.001\nGW 2 5 1 0 0 1 0 1 0.001\n"
            "GW 3 5 2 0 0 2 0 1 0.001\nGE 0\nEX 0 2 3 0 1 0\nFR 0 1 0 0 100 0\nEN\n");
        QFile w(wires);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write("0,0,3, 2,0,3, 0.002, 5\r\n0,1,3, 2,1,3, 0.002, 5\r\n0,2,3, 2,2,3, 0.002, 5\r\n");
    }
    struct Road {
        const char* name;
        QString file;  // the name the restored description carries
        QString title;
        int32_t wires;
        std::function<void(ScriptedDialogPort&)> act;
    };
    const Road roads[] = {
        {"File > Open of a description", qx, QStringLiteral("Opened"), 1,
         [&](ScriptedDialogPort&) {
             MMOut out;
             RunMM(101, 0, out, false, VVariant(qx), false, 0);
         }},
        {"File > Open of a NEC deck", nec, QString(), 3,
         [&](ScriptedDialogPort& dialogs) {
             dialogs.answerFile({nec});
             MMOut out;
             RunMM(101, 0, out, false, VVariant::null(), false, 0);
         }},
        {"Import Wires with Replace", QString(), QStringLiteral("Edit 2"), 3,
         [&](ScriptedDialogPort& dialogs) {
             dialogs.answerFile({wires});
             RunWireOp(30, true);
         }},
    };
    crashAgain();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(restoreAtNextStart());
        ASSERT_TRUE(LockInstance(1));
        const QString before = workFileNames().descFilePath;
        {
            ScriptedDialogPort dialogs;
            // Whether to save the restored description first: no.
            dialogs.answerMsgBox(mb::No);
            road.act(dialogs);
        }
        ASSERT_EQ(curDesc().DescRecord.NWires, road.wires);
        const QString opened = road.file.isEmpty() ? before : road.file;
        ASSERT_EQ(workFileNames().descFilePath, opened);
        crashAgain();
        ASSERT_TRUE(restoreAtNextStart());
        EXPECT_EQ(curDesc().DescRecord.NWires, road.wires);
        if (!road.title.isEmpty()) {
            EXPECT_EQ(title(), road.title);
        }
        EXPECT_EQ(workFileNames().descFilePath.toStdString(), opened.toStdString());
        if (!road.file.isEmpty()) {
            EXPECT_FALSE(CanUndoRedo(false)) << "the history of the replaced description";
        }
        // The next road starts from an edited description again.
        addEdit(QStringLiteral("Edit 2"), QStringLiteral("edit 2"));
        crashAgain();
    }
}

// A session that ends abruptly right after a Save As comes back under the name saved as, whose
// notes are those beside it; the Save As an open asks for before it leaves the description keeps
// the name the description had, as the open does when it is then given up.
TEST_F(CrashRestore, ACrashRightAfterASaveAsOffersTheNameSavedAs) {
    struct Road {
        const char* name;
        QString saved;
        bool forTheOpen;
    };
    const Road roads[] = {
        {"Save As a description", cfg().OF7Path + QStringLiteral("Saved.QX"), false},
        {"Save As a NEC deck", cfg().OF7Path + QStringLiteral("Saved.nec"), false},
        {"Save As the open asked for, the open given up", cfg().OF7Path + QStringLiteral("Copy.QX"),
         true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(restoreAtNextStart());
        ASSERT_TRUE(LockInstance(1));
        const QString before = workFileNames().descFilePath;
        {
            ScriptedDialogPort dialogs;
            MMOut out;
            if (road.forTheOpen) {
                dialogs.answerMsgBox(mb::Yes);  // save the restored description first
                dialogs.answerFile({road.saved});
                dialogs.answerMsgBox(mb::OK);  // saved: the open goes on
                dialogs.cancelFile();
                RunMM(101, 0, out, false, VVariant::null(), false, 0);
            } else {
                dialogs.answerFile({road.saved});
                RunMM(102, 0, out, false, VVariant::null(), false, 0);
            }
        }
        ASSERT_TRUE(QFileInfo::exists(road.saved));
        const QString named = road.forTheOpen ? before : road.saved;
        ASSERT_EQ(workFileNames().descFilePath, named);
        crashAgain();
        ASSERT_TRUE(restoreAtNextStart());
        EXPECT_EQ(workFileNames().descFilePath.toStdString(), named.toStdString());
        crashAgain();
    }
}

// The restored description keeps the kind of the file the crash record names, so its notes are
// the ones beside that file; restored without a name, the notes are refused for the true reason.
TEST_F(CrashRestore, AntNotesAfterARestoreFollowTheRestoredFile) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "without a name");
        if (!named) {
            ASSERT_NO_FATAL_FAILURE(crashAgainWithoutTheSnapshot());
        }
        ASSERT_TRUE(restoreAtNextStart());
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::No);
        ccMenuPort().EditAntNotes(true);
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString said = dialogs.messages().first();
        EXPECT_FALSE(said.contains(QStringLiteral("Kesta"))) << said.toStdString();
        EXPECT_TRUE(said.contains(named ? QStringLiteral("Dipole.txt")
                                        : QStringLiteral("restored from the undo files")))
            << said.toStdString();
    }
}

// A real small disk under the undo folder fills up while the user edits or undoes: the first
// snapshot that cannot be written tells him once that changes are no longer protected, and why; the
// restore after an abnormal end then says that the changes after that time could not be kept.
TEST_F(CrashRestore, AFullDiskIsToldOnceAndTheRestoreSaysWhatWasNotKept) {
    aFullDiskIsToldOnce([] {},
                        [this] {
                            for (int i = 3; i <= 4; ++i) {
                                addEdit(QStringLiteral("Edit %1").arg(i),
                                        QStringLiteral("edit %1").arg(i));
                            }
                        });
}

// The undo's copy of its snapshot over Last.TMP fails on the full disk: a restore would bring back
// the state undone from, and is told as after a change whose snapshot could not be written.
TEST_F(CrashRestore, AnUndoOnAFullDiskIsToldAsAChangeIs) {
    aFullDiskIsToldOnce(
        [this] {
            addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
            UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        },
        [] { UndoRedo(QStringLiteral("U"), QStringLiteral("test")); });
}

// An Undo the full disk refuses (the state at hand cannot be kept to be redone) undoes nothing:
// Last.TMP holds the state at hand, no mark says otherwise while its box is up, and the first
// change the full disk then leaves unprotected is told as it happens.
TEST_F(CrashRestore, AnUndoTheFullDiskRefusesLosesNothingToTheRestore) {
    aFullDiskIsToldOnce([] {}, [] { UndoRedo(QStringLiteral("U"), QStringLiteral("test")); },
                        false);
}

// The user makes room as the box asks, and the changes are protected again; the disk that fills
// once more is told once more, not taken for the failure he already knows of.
TEST_F(CrashRestore, AFullDiskAgainAfterRoomWasMadeIsToldAgain) {
    ASSERT_TRUE(restoreAtNextStart());
    const auto disk = fillTheUndoDisk();
    if (!disk) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    const auto fill = [&disk] {
        QFile filler(disk->filler());
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ScriptedDialogPort full;
        addEdit(QStringLiteral("Full %1").arg(round), QStringLiteral("full"));
        ASSERT_EQ(full.messages().size(), 1) << full.messages().join('\n').toStdString();
        EXPECT_TRUE(
            full.messages()[0].startsWith(QStringLiteral("Changes can no longer be protected")));
        ASSERT_TRUE(QFile::remove(disk->filler()));  // room made
        ScriptedDialogPort room;
        addEdit(QStringLiteral("Room %1").arg(round), QStringLiteral("room"));
        EXPECT_TRUE(room.messages().isEmpty()) << room.messages().join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(fill());
    }
}

// A file of the user's by the mark's name keeps the mark from being written when the full disk
// refuses a change's snapshots: the session still knows Last.TMP lacks that change, and its end
// keeps the description aside rather than leave it to the undo files.
TEST_F(CrashRestore, ChangesTheUndoFilesLackAreKeptAsideWithoutTheMark) {
    ASSERT_TRUE(restoreAtNextStart());
    const QString mark = workFileNames().undoFolderSlash + UnkeptChangesMark();
    const auto disk = fillTheUndoDisk();
    if (!disk) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    ASSERT_TRUE(QFile::remove(disk->filler()));
    ASSERT_NO_FATAL_FAILURE(writeFile(mark, "the user's own"));
    QFile filler(disk->filler());
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (const QByteArray block(4096, 'x'); filler.write(block) == block.size();) {
    }
    {
        ScriptedDialogPort dialogs;
        addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
    }
    EXPECT_TRUE(UndoFilesHoldDescription());
    EXPECT_FALSE(UndoFilesHoldStateAtHand());
    dispatchState().LastDescWritten = false;
    dispatchState().LastDescProblem = QStringLiteral("writing it failed");
    const QByteArray content = DescriptionFileContent();
    EndSessionKeepingWork();
    resetProgramEndState();
    QStringList kept;
    for (const QString& name :
         QDir(KeptWorkFolder())
             .entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files)) {
        QFile f(KeptWorkFolder() + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == content) {
            kept << name;
        }
    }
    EXPECT_EQ(kept.size(), 1) << sessionLog().pendingLines.right(2000).toStdString();
    QFile users(mark);
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll(), QByteArray("the user's own"));
}

// Undo and Redo copy the level's snapshot to Last.TMP only where Last.TMP is the program's: a file
// of the user's put there (a plain one, a link) stays as it is, and the change is told unprotected.
TEST_F(CrashRestore, UndoAndRedoLeaveAUsersFileAtLastTmp) {
    ASSERT_TRUE(restoreAtNextStart());
    const QString last = workFileNames().undoFolderSlash + QStringLiteral("Last.TMP");
    const QString target = workFileNames().undoFolderSlash + QStringLiteral("../users.txt");
    ASSERT_NO_FATAL_FAILURE(writeFile(target, "the user's own"));
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a plain file");
        ASSERT_TRUE(QFile::remove(last));
        if (link) {
            ASSERT_TRUE(QFile::link(target, last));
        } else {
            ASSERT_NO_FATAL_FAILURE(writeFile(last, "the user's own"));
        }
        // A link of his leading nowhere, by the name of the mark of unkept changes, stays.
        const QString mark = workFileNames().undoFolderSlash + UnkeptChangesMark();
        const QString nowhere = workFileNames().undoFolderSlash + QStringLiteral("../nowhere");
        QFile::remove(mark);
        ASSERT_TRUE(QFile::link(nowhere, mark));
        ScriptedDialogPort dialogs;
        UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        UndoRedo(QStringLiteral("R"), QStringLiteral("test"));
        EXPECT_TRUE(QFileInfo(mark).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_EQ(QFileInfo(last).isSymLink(), link);
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the user's own"));
        // Told once in the session, as any change left unprotected, with advice that fits: the
        // disk has room, the file is in the way.
        const QString told = dialogs.messages().join('|');
        EXPECT_EQ(told.contains(QStringLiteral("not a file the program")), !link)
            << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("move it out of")), !link) << told.toStdString();
        // The restore reads only the program's own Last.TMP: none is offered while his stands.
        EXPECT_EQ(told.contains(QStringLiteral("no restore is offered")), !link)
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("Make room"))) << told.toStdString();
    }
}

// A file of the user's where the killed session's lock was keeps that session counted as running,
// its work offered to nobody: each start says so, naming the file, until it is moved away.
TEST_F(CrashRestore, AUsersFileAtTheLockOfAnEndedSessionIsToldAtEachStart) {
    const QString lock = InstanceLockPath(1);
    ASSERT_NO_FATAL_FAILURE(writeFile(lock, "99999\nmy own\n"));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ScriptedDialogPort dialogs;
        ChooseInstance();
        EXPECT_FALSE(appGlobals().RestoreWanted);
        EXPECT_EQ(startValues().instanceNumber, 2);
        ShowStartupNotices();
        const QString told = dialogs.messages().join('|');
        EXPECT_TRUE(told.contains(lock)) << told.toStdString();
        EXPECT_TRUE(told.contains(undoFolder.chopped(1))) << told.toStdString();
        crashAgain();
    }
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("99999\nmy own\n"));
    f.close();
    // Moved away, the session is offered again, and nothing more is told.
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_TRUE(restoreAtNextStart());
    ScriptedDialogPort dialogs;
    ShowStartupNotices();
    EXPECT_FALSE(dialogs.messages().join('|').contains(lock));
}

// A file of the user's by the next level's name stops the undo levels, said once; the changes stay
// protected by Last.TMP, and the restore brings the last of them back. His file stays as it is.
TEST_F(CrashRestore, AUsersFileAtALevelsNameLeavesTheChangesRestorable) {
    ASSERT_TRUE(restoreAtNextStart());
    const QString level = workFileNames().undoFolderSlash + QStringLiteral("3.TMP");
    ASSERT_NO_FATAL_FAILURE(writeFile(level, "the user's own"));
    {
        // Last.TMP takes the change before the box goes up: an end while it waits loses nothing.
        class LastWatch : public ScriptedDialogPort {
        public:
            int msgBox(const QString& prompt, int style, const QString& title) override {
                QFile f(workFileNames().undoFolderSlash + QStringLiteral("Last.TMP"));
                atBox = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                return ScriptedDialogPort::msgBox(prompt, style, title);
            }
            QByteArray atBox;
        } dialogs;
        QFile last(workFileNames().undoFolderSlash + QStringLiteral("Last.TMP"));
        ASSERT_TRUE(last.open(QIODevice::ReadOnly));
        const QByteArray before = last.readAll();
        last.close();
        addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
        EXPECT_NE(dialogs.atBox, before) << "the box came before Last.TMP took the change";
        EXPECT_FALSE(dialogs.atBox.isEmpty());
        addEdit(QStringLiteral("Edit 4"), QStringLiteral("edit 4"));
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.messages().first().contains(level));
        EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("can no longer be undone")));
        EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("still brings back")));
    }
    {
        // The levels kept before still undo; the present state, kept first at the level the file
        // stands at, cannot be: the box names the file and what helps.
        ScriptedDialogPort dialogs;
        UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.messages().first().contains(level + QStringLiteral(" is not one")))
            << dialogs.messages().first().toStdString();
        EXPECT_EQ(title(), QStringLiteral("Edit 4"));
    }
    crashAgain();
    ASSERT_TRUE(restoreAtNextStart());
    EXPECT_EQ(title(), QStringLiteral("Edit 4"));
    QFile f(level);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the user's own"));
    // With a Last.TMP of his too, no restore is offered: the box does not promise one.
    const QString last = workFileNames().undoFolderSlash + QStringLiteral("Last.TMP");
    ASSERT_TRUE(QFile::remove(last));
    ASSERT_NO_FATAL_FAILURE(writeFile(last, "the user's own"));
    ScriptedDialogPort dialogs;
    addEdit(QStringLiteral("Edit 5"), QStringLiteral("edit 5"));
    const QString told = dialogs.messages().join('|');
    EXPECT_TRUE(told.contains(QStringLiteral("can no longer be undone"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("still brings back"))) << told.toStdString();
}

// A file of the user's by the name of the mark of unkept changes says nothing of the session: the
// restore does not tell of changes lost that were all kept.
TEST_F(CrashRestore, AUsersFileByTheUnkeptMarksNameTellsNoChangeLost) {
    ASSERT_NO_FATAL_FAILURE(writeFile(undoFolder + UnkeptChangesMark(), "my notes"));
    ScriptedDialogPort dialogs;
    dialogs.answerMsgBox(mb::Yes);
    ChooseInstance();
    ASSERT_TRUE(appGlobals().RestoreWanted);
    EXPECT_FALSE(dialogs.messages().join('|').contains(QStringLiteral("are not in the undo files")))
        << dialogs.messages().join('|').toStdString();
}

// A Last.TMP the program did not write (the user's own, left in the undo folder of a session) is
// no snapshot: the next start offers no restore of it, which could only end in "unable to
// restore", and leaves it as it is.
TEST_F(CrashRestore, ALastTmpTheProgramDidNotWriteOffersNoRestore) {
    const QString last = undoFolder + QStringLiteral("Last.TMP");
    ASSERT_TRUE(QFile::remove(last));
    ASSERT_NO_FATAL_FAILURE(writeFile(last, "my own Last.TMP text"));
    {
        ScriptedDialogPort dialogs;
        ChooseInstance();
        EXPECT_FALSE(appGlobals().RestoreWanted);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_FALSE(RestoreAfterCrash());
    }
    QFile f(last);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("my own Last.TMP text"));
}

// An Undo whose copy to Last.TMP the full disk refused marks the changes unkept; a Redo that copies
// Last.TMP in full once there is room again takes the mark away: the restore loses nothing.
TEST_F(CrashRestore, ARedoThatCopiesLastTmpAgainLeavesNoChangeUnkept) {
    ASSERT_TRUE(restoreAtNextStart());
    addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    ASSERT_EQ(title(), QStringLiteral("Edit 2"));
    const auto disk = fillTheUndoDisk();
    if (!disk) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    const QString mark = workFileNames().undoFolderSlash + UnkeptChangesMark();
    {
        ScriptedDialogPort dialogs;
        UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        ASSERT_TRUE(QFileInfo::exists(mark));
    }
    ASSERT_TRUE(QFile::remove(disk->filler()));
    UndoRedo(QStringLiteral("R"), QStringLiteral("test"));
    ASSERT_EQ(title(), QStringLiteral("Edit 2"));
    EXPECT_FALSE(QFileInfo::exists(mark));
    crashAgain();
    ScriptedDialogPort next;
    next.answerMsgBox(mb::Yes);
    ChooseInstance();
    ASSERT_TRUE(RestoreAfterCrash());
    ASSERT_FALSE(next.messages().isEmpty());
    EXPECT_FALSE(next.messages()[0].contains(QStringLiteral("are not in the undo files")))
        << next.messages()[0].toStdString();
    EXPECT_EQ(title(), QStringLiteral("Edit 2"));
}

// The instance folder moves onto a small disk, with the undo folder in it, and the disk is filled:
// it goes again with the guard. Null where no such disk can be mounted (the test is skipped).
std::unique_ptr<CrashRestore::SmallDisk> CrashRestore::fillTheUndoDisk() {
    const QString instance = QFileInfo(workFileNames().undoFolder).path();
    QTemporaryDir aside;
    EXPECT_TRUE(aside.isValid());
    // Moved, the program's files stay the program's: each copy is recorded as it is made.
    const auto copyTree = [](const QString& from, const QString& to, bool own) {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::copy(file, target)) {
                return false;
            }
            if (own) {
                RecordOwnFile(target);
            }
        }
        return true;
    };
    EXPECT_TRUE(copyTree(instance, aside.path(), false));
    if (::mount("tmpfs", QFile::encodeName(instance).constData(), "tmpfs", 0, "size=256k") != 0) {
        return nullptr;
    }
    auto disk = std::make_unique<SmallDisk>(instance);
    EXPECT_TRUE(copyTree(aside.path(), instance, true));
    QFile filler(disk->filler());
    EXPECT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    return disk;
}

void CrashRestore::aFullDiskIsToldOnce(const std::function<void()>& beforeTheDiskFills,
                                       const std::function<void()>& onTheFullDisk,
                                       bool changesLost) {
    ASSERT_TRUE(restoreAtNextStart());
    beforeTheDiskFills();
    const auto disk = fillTheUndoDisk();
    if (!disk) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    {
        // No mark of unkept changes stands while a refused Undo's box is up (a power cut then).
        class MarkWatch : public ScriptedDialogPort {
        public:
            int msgBox(const QString& prompt, int style, const QString& title) override {
                marked = marked ||
                         QFileInfo::exists(workFileNames().undoFolderSlash + UnkeptChangesMark());
                return ScriptedDialogPort::msgBox(prompt, style, title);
            }
            bool marked = false;
        } dialogs;
        onTheFullDisk();
        EXPECT_EQ(dialogs.marked, changesLost);
        // A refused Undo says so in a box of its own, and leaves no change unprotected.
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        EXPECT_TRUE(dialogs.messages()[0].startsWith(
            changesLost ? QStringLiteral("Changes can no longer be protected")
                        : QStringLiteral("Sorry, can't undo")))
            << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("No space left on device")))
            << dialogs.messages()[0].toStdString();
    }
    if (!changesLost) {
        // The first change the full disk leaves unprotected is told as it happens.
        ScriptedDialogPort dialogs;
        addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        EXPECT_TRUE(
            dialogs.messages()[0].startsWith(QStringLiteral("Changes can no longer be protected")));
    }

    crashAgain();
    ScriptedDialogPort next;
    next.answerMsgBox(mb::Yes);
    ChooseInstance();
    ASSERT_TRUE(appGlobals().RestoreWanted);
    ASSERT_TRUE(RestoreAfterCrash());
    ASSERT_FALSE(next.messages().isEmpty());
    EXPECT_TRUE(next.messages()[0].contains(QStringLiteral("are not in the undo files")))
        << next.messages()[0].toStdString();
    EXPECT_EQ(title(), QStringLiteral("Edit 2"));
    ASSERT_EQ(undoState().UndoLevel, 2) << "the history up to the full disk comes back";
}

// Another instance's exit writes LAST.QX (its only copy of a description) while this session runs;
// this session then ends abruptly. The start that restores it knows LAST.QX as the session left it,
// and its exit keeps the other's aside before writing its own; a LAST.QX left as it was needs no
// copy. A file the session's start could not read as a description stays one the exit keeps
// aside; so does a LAST.QX the restore cannot vouch for, its note cut short by a power cut.
TEST_F(CrashRestore, ARestoredSessionKeepsTheLastQxAnotherWroteBeforeItsEnd) {
    struct Row {
        const char* name;
        bool readAtStart;  // the session began on LAST.QX, not on a restore
        bool anotherWrites;
        bool noteCut;
        const char* kept;
    };
    const Row rows[] = {
        {"LAST.QX as it was", false, false, false, ""},
        {"another wrote LAST.QX", false, true, false, "another instance's only copy"},
        {"a file the start could not read", true, false, false, "the LAST.QX the session began on"},
        {"the note cut short", false, false, true, "the LAST.QX the session began on"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString last = LastDescFilePath();
        ASSERT_NO_FATAL_FAILURE(writeFile(last, "the LAST.QX the session began on"));
        ComponentsThere port;
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(row.readAtStart ? mb::No : mb::Yes);  // the last description?
            dialogs.answerMsgBox(mb::OK);  // LAST.QX missing or defective
            ASSERT_TRUE(StartMain(QString()));
        }
        // What the row before wrote to LAST.QX, kept where this start declines its session, is
        // none of this row's.
        ASSERT_NO_FATAL_FAILURE(forgetKeptTexts(QStringLiteral("UnsavedDescription_")));
        addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
        if (row.anotherWrites) {
            ASSERT_NO_FATAL_FAILURE(writeFile(last, "another instance's only copy"));
        }
        if (row.noteCut) {
            const QString note = workFileNames().undoFolderSlash + LastDescSeenNote();
            ASSERT_TRUE(QFileInfo(note).isFile());
            ASSERT_EQ(::truncate(QFile::encodeName(note).constData(), 10), 0);
        }
        crashAgain();
        resetKeptWorkState();
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::Yes);
            ASSERT_TRUE(StartMain(QString()));
        }
        ASSERT_EQ(title(), QStringLiteral("Edit 3"));
        ScriptedDialogPort dialogs;
        bool failed = true;
        dispatchServices().SaveLastDescription(failed, false);
        EXPECT_FALSE(failed) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(keptTexts(QStringLiteral("UnsavedDescription_")).toStdString(), row.kept);
        ASSERT_NO_FATAL_FAILURE(forgetKeptTexts(QStringLiteral("UnsavedDescription_")));
        crashAgain();
        resetKeptWorkState();
    }
}

// A session wrote the description at hand to LAST.QX (as Trace View's start does) and ended
// abruptly; another program then wrote LAST.QX. The next start, with nothing to restore or the
// restore declined, keeps what that session wrote from its note and tells it: no other file
// holds it.
TEST_F(CrashRestore, WhatAnEndedSessionWroteToLastQxIsKeptWhenAnotherReplacedIt) {
    struct Row {
        const char* name;
        bool restorable;
    };
    const Row rows[] = {{"nothing to restore", false}, {"the restore declined", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ComponentsThere port;
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::No);  // the fixture's session: declined
            ASSERT_TRUE(StartMain(QString()));
        }
        if (row.restorable) {
            addEdit(QStringLiteral("Edit 3"), QStringLiteral("edit 3"));
        }
        const QString last = LastDescFilePath();
        QByteArray written;
        {
            ScriptedDialogPort dialogs;
            bool failed = true;
            dispatchServices().SaveLastDescription(failed, true);
            ASSERT_FALSE(failed) << dialogs.messages().join('|').toStdString();
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            written = f.readAll();
        }
        ASSERT_NO_FATAL_FAILURE(writeFile(last, "another instance's"));
        crashAgain();
        resetKeptWorkState();
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::No);
            ASSERT_TRUE(StartMain(QString()));
            EXPECT_EQ(dialogs.messages().join('|').contains(QStringLiteral("terminated abruptly")),
                      row.restorable);
        }
        // (A LAST.QX the start could not read is kept aside at the write too.)
        QList<QByteArray> kept;
        for (const QString& name :
             QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedDescription_*")})) {
            QFile f(KeptWorkFolder() + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            kept << f.readAll();
        }
        EXPECT_TRUE(kept.contains(written)) << kept.size();
        const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessions);
        EXPECT_TRUE(std::any_of(untold.begin(), untold.end(), [](const KeptWork& w) {
            return w.what.contains(QStringLiteral("ended abruptly wrote to LAST.QX"));
        }));
        ASSERT_NO_FATAL_FAILURE(forgetKeptTexts(QStringLiteral("UnsavedDescription_")));
        crashAgain();
        resetKeptWorkState();
    }
}

// A session on a deck ends abruptly; another program then writes the deck's comment cards, and the
// next start restores the deck with the notes read before the end. Notes typed after the restore
// and kept in the deck at the next open leave those comments as they are, as in the session that
// read them: they are kept in a file of their own and the user is told.
TEST_F(CrashRestore, CommentsWrittenAfterTheEndStayWhenTheRestoredNotesGoIntoTheDeck) {
    const QString deck = cfg().OF7Path + QStringLiteral("Notes.nec");
    ASSERT_NO_FATAL_FAILURE(openDeckAfterARestore(deck, "CM Notes\nCM read before the end\n"));
    crashAgain();
    ASSERT_NO_FATAL_FAILURE(
        writeComments(deck, "CM Notes\nCM written by another program after the end\n"));
    QFile before(deck);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray others = before.readAll();
    ComponentsThere port;
    {
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::Yes);  // begin with the last description
        ASSERT_TRUE(StartMain(QString()));
    }
    ASSERT_EQ(workFileNames().descFilePath, deck);
    const QString notes = CurrentNotesPath();
    ASSERT_NO_FATAL_FAILURE(writeFile(notes, "read before the end\r\ntyped after the restore\r\n"));
    RecordOwnFileInOwnFolder(notes);
    ScriptedDialogPort dialogs;
    dialogs.answerMsgBox(mb::No);   // save the restored description: no
    dialogs.answerMsgBox(mb::Yes);  // keep the notes in the deck
    dialogs.answerMsgBox(mb::OK);   // its comments changed: kept aside
    dialogs.cancelFile();
    MMOut out;
    RunMM(101, 0, out, false, VVariant::null(), false, 0);
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), others.toStdString());
    const QString told = dialogs.messages().join('|');
    EXPECT_TRUE(told.contains(QStringLiteral("have changed since the deck was opened")))
        << told.toStdString();
    const QString kept = keptTexts(QStringLiteral("UnsavedText_Notes"));
    EXPECT_TRUE(kept.contains(QStringLiteral("typed after the restore"))) << kept.toStdString();
}

// A session on a deck ends abruptly with notes typed for it: the next start keeps them in a file of
// their own, and the restored deck's notes are its comment cards as they now stand, as after an
// open, whether or not another program wrote them after the end. Its notes window shows them, so
// that what a later Yes writes over is what the user was shown.
TEST_F(CrashRestore, ARestoredDeckWhoseTypedNotesWereKeptAsideShowsItsComments) {
    const QString deck = cfg().OF7Path + QStringLiteral("Typed.nec");
    struct Row {
        const char* name;
        const char* afterTheEnd;  // the comment another program writes after the end, if any
    };
    const Row rows[] = {
        {"the comments as they were read", nullptr},
        {"comments another program wrote after the end", "written after the end"},
    };
    ComponentsThere port;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(openDeckAfterARestore(deck, "CM Typed\nCM original note\n"));
        const QString notes = CurrentNotesPath();
        ASSERT_NO_FATAL_FAILURE(writeFile(notes, "original note\r\ntyped before the end\r\n"));
        RecordOwnFileInOwnFolder(notes);
        // An undo step, so that the start offers the deck back.
        addEdit(QStringLiteral("Edited"), QStringLiteral("edit"));
        crashAgain();
        const QString comment = row.afterTheEnd ? QString::fromLatin1(row.afterTheEnd)
                                                : QStringLiteral("original note");
        ASSERT_NO_FATAL_FAILURE(writeComments(deck, "CM Typed\nCM " + comment.toLatin1() + '\n'));
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::Yes);  // begin with the last description
            ASSERT_TRUE(StartMain(QString()));
        }
        ASSERT_EQ(workFileNames().descFilePath, deck);
        const QString kept = keptTexts(QStringLiteral("UnsavedText_Typed"));
        EXPECT_TRUE(kept.contains(QStringLiteral("typed before the end"))) << kept.toStdString();
        ASSERT_NO_FATAL_FAILURE(forgetKeptTexts(QStringLiteral("UnsavedText_Typed")));
        {
            ScriptedDialogPort dialogs;
            ccMenuPort().EditAntNotes(true);
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
            frmEditor* window = TextWindowOn(CurrentNotesPath());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->scinWrap().GetText().trimmed().toStdString(), comment.toStdString());
            window->close();
        }
        // Leaving the deck with its notes as read asks nothing of them and leaves its comments.
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::No);  // save the restored description: no
            dialogs.cancelFile();
            MMOut out;
            RunMM(101, 0, out, false, VVariant::null(), false, 0);
            EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
        }
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(comment.toLatin1()));
        crashAgain();
    }
}

// A deck that cannot be read at the restoring start (away, or something else by its name) shows
// no comments: notes created for it then and kept in it once it is back write over none of the
// comments it holds, which the session never showed; they are kept in a file of their own.
TEST_F(CrashRestore, NotesForARestoredDeckThatWasAwayWriteOverNoneOfItsUnseenComments) {
    const QString deck = cfg().OF7Path + QStringLiteral("Away.nec");
    const QString aside = cfg().OF7Path + QStringLiteral("Away.nec.elsewhere");
    struct Row {
        const char* name;
        std::function<bool()> inItsPlace;  // what stands by the deck's name at the start
    };
    const QByteArray deckName = QFile::encodeName(deck);
    const Row rows[] = {
        {"away", [] { return true; }},
        {"a FIFO", [&] { return ::mkfifo(deckName.constData(), 0600) == 0; }},
        {"a folder", [&] { return QDir().mkdir(deck); }},
    };
    ComponentsThere port;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(forgetKeptTexts(QStringLiteral("UnsavedText_")));
        ASSERT_NO_FATAL_FAILURE(openDeckAfterARestore(deck, "CM Away\nCM original note\n"));
        QFile read(deck);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        const QByteArray original = read.readAll();
        read.close();
        ASSERT_NO_FATAL_FAILURE(
            writeFile(CurrentNotesPath(), "original note\r\ntyped before the end\r\n"));
        RecordOwnFileInOwnFolder(CurrentNotesPath());
        // An undo step, so that the start offers the deck back.
        addEdit(QStringLiteral("Edited"), QStringLiteral("edit"));
        crashAgain();
        ASSERT_TRUE(QFile::rename(deck, aside));
        ASSERT_TRUE(row.inItsPlace());
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::Yes);  // begin with the last description
            ASSERT_TRUE(StartMain(QString()));
        }
        ASSERT_EQ(workFileNames().descFilePath, deck);
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::Yes);  // no notes file: create it
            ccMenuPort().EditAntNotes(true);
            frmEditor* window = TextWindowOn(CurrentNotesPath());
            ASSERT_NE(window, nullptr) << dialogs.messages().join('|').toStdString();
            window->scinWrap().SetText(QStringLiteral("typed after the restore\r\n"));
            window->Save();
            window->close();
        }
        if (QFileInfo(deck).isDir()) {
            ASSERT_TRUE(QDir().rmdir(deck));
        } else if (QFileInfo::exists(deck)) {
            ASSERT_TRUE(QFile::remove(deck));
        }
        ASSERT_TRUE(QFile::rename(aside, deck));
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::No);   // save the restored description: no
            dialogs.answerMsgBox(mb::Yes);  // keep the notes in the deck
            dialogs.answerMsgBox(mb::OK);   // its comments were never shown: kept aside
            dialogs.cancelFile();
            MMOut out;
            RunMM(101, 0, out, false, VVariant::null(), false, 0);
            const QString told = dialogs.messages().join('|');
            EXPECT_TRUE(told.contains(QStringLiteral("never shown"))) << told.toStdString();
        }
        QFile now(deck);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.readAll().toStdString(), original.toStdString());
        const QString kept = keptTexts(QStringLiteral("UnsavedText_Away"));
        EXPECT_TRUE(kept.contains(QStringLiteral("typed after the restore"))) << kept.toStdString();
        crashAgain();
    }
}

// Notes typed for a deck that a Save As kept in a file of their own, or took into the deck or
// description saved as, are safe outside the instance folder: a session that ends abruptly after
// it leaves the working file there, and the next start keeps them no second time.
TEST_F(CrashRestore, NotesASaveAsAlreadyKeptAreNotKeptAgainAfterACrash) {
    const QString deck = cfg().OF7Path + QStringLiteral("Twice.nec");
    struct Row {
        const char* name;
        QString saved;
        int32_t notesAnswer;
        int keptAfter;  // files of their own holding the typed notes after the next start
    };
    const Row rows[] = {
        {"left behind, kept aside", cfg().OF7Path + QStringLiteral("Left.nec"), mb::No, 1},
        {"taken into the deck saved as", cfg().OF7Path + QStringLiteral("Taken.nec"), mb::Yes, 0},
        {"taken beside the description saved as", cfg().OF7Path + QStringLiteral("Taken.QX"),
         mb::Yes, 0},
    };
    ComponentsThere port;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(forgetKeptTexts(QStringLiteral("UnsavedText_")));
        ASSERT_NO_FATAL_FAILURE(openDeckAfterARestore(deck, "CM Twice\nCM original note\n"));
        const QString notes = CurrentNotesPath();
        const QByteArray typed = "original note\r\ntyped for " + QByteArray(row.name) + "\r\n";
        ASSERT_NO_FATAL_FAILURE(writeFile(notes, typed));
        RecordOwnFileInOwnFolder(notes);
        {
            ScriptedDialogPort dialogs;
            dialogs.answerFile({row.saved});
            dialogs.answerNotesAction(row.notesAnswer);
            dialogs.answerMsgBox(mb::OK);
            MMOut out;
            RunMM(102, 0, out, false, VVariant::null(), false, 0);
        }
        ASSERT_EQ(workFileNames().descFilePath, row.saved);
        // An undo step, so that the start offers the description back.
        addEdit(QStringLiteral("Edited"), QStringLiteral("edit"));
        crashAgain();
        {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::Yes);  // begin with the last description
            ASSERT_TRUE(StartMain(QString()));
        }
        ASSERT_EQ(workFileNames().descFilePath, row.saved);
        const QStringList kept = keptTexts(QStringLiteral("UnsavedText_")).split('|');
        EXPECT_EQ(kept.count(QString::fromLatin1(typed)), row.keptAfter)
            << kept.join('|').toStdString();
        crashAgain();
    }
}

}  // namespace
