#include "apptestfixture.h"

#include "app/appfolders.h"
#include "app/commanddispatch.h"
#include "app/filecmds.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "common/decknotes.h"
#include "common/filehelpers.h"
#include "common/helpcaller.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "fullfolder.h"
#include "nec/necimport.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <unistd.h>

namespace {

class Instances : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Folders an earlier test made count as made by this process otherwise.
        clearOwnFolders();
        BuildDefaultFolders();
        cfg().TF7Path = startValues().folders.tempBase;
        cfg().OF7Path = startValues().folders.documents;
        QDir().mkpath(cfg().TF7Path);
        QDir().mkpath(cfg().OF7Path);
    }
    void TearDown() override {
        UnlockInstance();
        ShellTest::TearDown();
    }

    static void putFile(const QString& path) {
        // An instance's folder is made as the program makes it, and a file in it written as the
        // program writes one there: on its record.
        bool own = false;
        for (int32_t n = 1; n <= 9; ++n) {
            if (path.startsWith(InstanceFolderOf(n, false, true))) {
                MakeOwnFolder(InstanceFolderOf(n, false, false));
                own = true;
            }
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (own) {
            RecordOwnFile(path);
        }
    }

    // Another running instance: its lock held by a lock object of its own.
    static std::unique_ptr<QLockFile> runningInstance(int32_t n) {
        MakeOwnFolder(InstanceFolderOf(n, false, false));
        auto lock =
            std::make_unique<QLockFile>(InstanceFolderOf(n, false, true) + kInstanceLockName);
        lock->setStaleLockTime(0);
        EXPECT_TRUE(lock->tryLock(0));
        return lock;
    }
};

TEST_F(Instances, AbandonedFoldersAreOfferedInOrderAndDeclinedOnesRemoved) {
    const auto first = runningInstance(1);
    putFile(InstanceFolderOf(2, true, true) + QStringLiteral("Last.TMP"));
    putFile(InstanceFolderOf(5, true, true) + QStringLiteral("Last.TMP"));
    // Only a scratch file: nothing to restore, never offered. Nor level files and notes without
    // the description the restore reads (a disk that could not take it).
    putFile(InstanceFolderOf(3, true, true) + QStringLiteral("TMP.TMP"));
    putFile(InstanceFolderOf(6, true, true) + QStringLiteral("1.TMP"));
    putFile(InstanceFolderOf(6, true, true) + QStringLiteral("CRInfo.TMP"));

    EXPECT_EQ(RunningInstances(0), QList<int32_t>({1}));
    EXPECT_EQ(AbandonedInstances(true), QList<int32_t>({2, 5}));
    EXPECT_EQ(InstanceFolderState(3), 1);
    EXPECT_EQ(InstanceFolderState(4), 0);
    EXPECT_EQ(InstanceFolderState(6), 1);

    ScriptedDialogPort dialogs;
    dialogs.answerMsgBox(mb::No);
    dialogs.answerMsgBox(mb::No);
    sessionLog().pendingLines.clear();
    ChooseInstance();
    const QStringList asked = dialogs.messages();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Last Instance 2 Tarvo session terminated")));
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Last Instance 5 Tarvo session terminated")));
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(2, false, false)));
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(5, false, false)));
    // The log says what the answer did with the kept work.
    for (int32_t n : {2, 5}) {
        EXPECT_TRUE(sessionLog().pendingLines.contains(
            QStringLiteral("Restore declined: the undo files of instance %1 in %2 are removed")
                .arg(n)
                .arg(InstanceFolderOf(n, true, false))))
            << sessionLog().pendingLines.toStdString();
    }
    EXPECT_FALSE(appGlobals().RestoreWanted);
    // Each declined session left its archive, and the settings export is gone again.
    for (const char* zip : {"CrashDiag_1.zip", "CrashDiag_2.zip"}) {
        EXPECT_TRUE(QFileInfo::exists(cfg().OF7Path + QString::fromLatin1(zip))) << zip;
    }
    EXPECT_FALSE(QFileInfo::exists(cfg().OF7Path + QStringLiteral("$Cfg.dat")));
    // 1 runs: the lowest free number is 2.
    EXPECT_EQ(startValues().instanceNumber, 2);
    EXPECT_TRUE(workFileNames().instanceFolder.endsWith(QStringLiteral("/Instance_2/")));
}

// Every killed session leaves an archive for a diagnosis, and the question about the session
// says where it is. Of the archives the program wrote, the newest five stay; a file of the user's
// by such a name stays whatever its age.
TEST_F(Instances, TheQuestionNamesTheCrashArchiveAndOnlyTheNewestFiveStay) {
    const QString out = AddTrailingBackslash(cfg().OF7Path);
    const QString users = out + QStringLiteral("CrashDiag_1.zip");
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's");
    }
    const QRegularExpression named(
        QStringLiteral("kept for a diagnosis in (.*/CrashDiag_[0-9]+\\.zip) "));
    QStringList told;
    for (int round = 1; round <= 7; ++round) {
        SCOPED_TRACE(round);
        putFile(InstanceFolderOf(2, true, true) + QStringLiteral("Last.TMP"));
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::No);
        ChooseInstance();
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QRegularExpressionMatch m = named.match(dialogs.messages()[0]);
        ASSERT_TRUE(m.hasMatch()) << dialogs.messages()[0].toStdString();
        EXPECT_TRUE(QFileInfo(m.captured(1)).isFile()) << m.captured(1).toStdString();
        told << QDir::cleanPath(m.captured(1));
    }
    QStringList there;
    for (const QString& name : QDir(out).entryList(
             {QStringLiteral("CrashDiag_*")}, QDir::AllEntries | QDir::Hidden | QDir::System)) {
        there << QDir::cleanPath(out + name);
    }
    QStringList expected = told.mid(2);
    expected << QDir::cleanPath(users);
    there.sort();
    expected.sort();
    EXPECT_EQ(there.join('\n').toStdString(), expected.join('\n').toStdString());
    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the user's"));
}

// A disk that takes no archive leaves the crashed session's log the only account of it: the
// question says so, and the start's own log does not begin over it.
TEST_F(Instances, ACrashedSessionsLogStaysWhenNoArchiveCanBeWritten) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a small file system cannot be mounted here";
    }
    putFile(InstanceFolderOf(2, true, true) + QStringLiteral("Last.TMP"));
    const QString out = StripTrailingBackslash(cfg().OF7Path);
    const QByteArray crashed("the crashed session's lines\n");
    const FullFolder full(out, true, {{QStringLiteral("LastRun_Inst2.log"), crashed}});
    ASSERT_TRUE(full.ready());
    SetOutputFolder(true);
    ScriptedDialogPort dialogs;
    dialogs.answerMsgBox(mb::Yes);
    ChooseInstance();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(out + QStringLiteral("/LastRun_Inst2.log is kept")))
        << dialogs.messages()[0].toStdString();
    MakeInstanceFileNames();
    OpenSessionLogAtStart();
    EXPECT_TRUE(full.read(QStringLiteral("LastRun_Inst2.log")).startsWith(crashed))
        << full.read(QStringLiteral("LastRun_Inst2.log")).toStdString();
    EXPECT_TRUE(QDir(out).entryList({QStringLiteral("CrashDiag_*")}).isEmpty());
    resetSessionLog();
}

TEST_F(Instances, AYesTakesOverTheAbandonedNumber) {
    putFile(InstanceFolderOf(4, true, true) + QStringLiteral("Last.TMP"));
    // F1 on the question opens the manual where the next start's restore is told.
    class TopicPort : public ScriptedDialogPort {
    public:
        QStringList topics;
        int msgBox(const QString& prompt, int style, const QString& title) override {
            topics << currentBoxHelpTopic().toText();
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }
    } dialogs;
    dialogs.answerMsgBox(mb::Yes);
    ChooseInstance();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].style, mb::Exclamation | mb::YesNo | mb::YesKeeps | mb::UserOnly);
    EXPECT_EQ(dialogs.topics, QStringList({QStringLiteral("files.html#session")}));
    EXPECT_EQ(startValues().instanceNumber, 4);
    EXPECT_TRUE(appGlobals().RestoreWanted);
    EXPECT_TRUE(QFileInfo::exists(InstanceFolderOf(4, true, true) + QStringLiteral("Last.TMP")));
}

// Two programs started at once after a crash: the one that offers an ended session holds its
// number while the user thinks, so the other neither offers the same session (both would then work
// in one undo folder, and a No in one would remove what a Yes in the other restores) nor takes it.
TEST_F(Instances, AnEndedSessionIsOfferedByOneStartOnly) {
    putFile(InstanceFolderOf(2, true, true) + QStringLiteral("Last.TMP"));
    putFile(InstanceFolderOf(5, true, true) + QStringLiteral("Last.TMP"));
    // Whether another program starting now could take the number asked about.
    class Probe : public ScriptedDialogPort {
    public:
        int msgBox(const QString& prompt, int style, const QString& title) override {
            const int32_t n = prompt.contains(QStringLiteral("Instance 5")) ? 5 : 2;
            QLockFile other(InstanceFolderOf(n, false, true) + kInstanceLockName);
            other.setStaleLockTime(0);
            const bool taken = other.tryLock(0);
            if (taken) {
                other.unlock();
            }
            takenWhileAsked << taken;
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }
        QList<bool> takenWhileAsked;
    } dialogs;
    dialogs.answerMsgBox(mb::No);
    dialogs.answerMsgBox(mb::Yes);
    ChooseInstance();
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.takenWhileAsked, QList<bool>({false, false}));
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(2, false, false)));
    EXPECT_EQ(startValues().instanceNumber, 5);
    EXPECT_TRUE(appGlobals().RestoreWanted);
    // The number stays held from the question on; the start's own lock keeps it.
    EXPECT_TRUE(instanceLocked());
    EXPECT_TRUE(LockInstance(5));

    // A program started meanwhile sees instance 5 as running: it asks nothing and takes 1.
    const auto asking = runningInstance(2);
    putFile(InstanceFolderOf(2, true, true) + QStringLiteral("Last.TMP"));
    UnlockInstance();
    const auto restoring = runningInstance(5);
    ScriptedDialogPort second;
    second.answerMsgBox(mb::No);
    ChooseInstance();
    EXPECT_TRUE(second.asked().isEmpty());
    EXPECT_EQ(startValues().instanceNumber, 1);
    EXPECT_TRUE(QFileInfo::exists(InstanceFolderOf(2, true, true) + QStringLiteral("Last.TMP")));
    EXPECT_TRUE(QFileInfo::exists(InstanceFolderOf(5, true, true) + QStringLiteral("Last.TMP")));
}

TEST_F(Instances, TwoInstancesNeverShareANumberOrItsFolders) {
    const auto other = runningInstance(1);
    ScriptedDialogPort dialogs;
    ChooseInstance();
    EXPECT_EQ(startValues().instanceNumber, 2);
    EXPECT_FALSE(LockInstance(1));
    ASSERT_TRUE(LockInstance(2));
    EXPECT_TRUE(InstanceRunning(2));
    EXPECT_EQ(RunningInstances(0), QList<int32_t>({1, 2}));
    EXPECT_NE(AppDataInstanceFolder(), startValues().folders.appData);
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

// A program started at the same moment goes ahead once the start-up lock has kept it waiting
// long enough, and may choose the number this start has just chosen: whichever takes the number's
// lock second takes the next free one, where both worked under one number, in one folder, one
// undo folder and one session log.
TEST_F(Instances, ANumberTakenByAnotherStartAfterTheChoiceGivesTheNextFreeOne) {
    const auto running = runningInstance(2);
    ScriptedDialogPort dialogs;
    ChooseInstance();
    ASSERT_EQ(startValues().instanceNumber, 1);
    const auto other = runningInstance(1);
    EXPECT_TRUE(LockChosenInstance());
    EXPECT_EQ(startValues().instanceNumber, 3);
    EXPECT_TRUE(instanceLocked());
    EXPECT_EQ(RunningInstances(0), QList<int32_t>({1, 2, 3}));
    EXPECT_TRUE(workFileNames().undoFolder.startsWith(InstanceFolderOf(3, false, true)))
        << workFileNames().undoFolder.toStdString();
    EXPECT_EQ(AppDataInstanceFolder(),
              startValues().folders.appData + QStringLiteral("Instance_3/"));
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(Instances, TheNormalEndRemovesOwnAndEmptyFoldersButKeepsRestorableOnes) {
    const auto other = runningInstance(1);
    putFile(InstanceFolderOf(3, true, true) + QStringLiteral("TMP.TMP"));
    putFile(InstanceFolderOf(4, true, true) + QStringLiteral("7.TMP"));
    putFile(InstanceFolderOf(4, true, true) + QStringLiteral("Last.TMP"));
    // Level files without the description a restore reads: nothing any start can bring back.
    putFile(InstanceFolderOf(5, true, true) + QStringLiteral("7.TMP"));
    startValues().instanceNumber = 2;
    ASSERT_TRUE(LockInstance(2));
    putFile(InstanceFolderOf(2, true, true) + QStringLiteral("1.TMP"));

    CleanInstanceFolder(2, 0, true);
    EXPECT_FALSE(instanceLocked());
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(2, false, false)));
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(3, false, false)));
    EXPECT_TRUE(QFileInfo::exists(InstanceFolderOf(4, true, true) + QStringLiteral("7.TMP")));
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(5, false, false)));
    // A running instance's folder is never touched.
    EXPECT_TRUE(QFileInfo::exists(InstanceFolderOf(1, false, false)));
    CleanInstanceFolder(1, 0, false);
    EXPECT_TRUE(QFileInfo::exists(InstanceFolderOf(1, false, false)));
}

TEST_F(Instances, TheStartLockWaitsOnlyWhenAnotherInstanceRuns) {
    appGlobals().RootFolder = startValues().folders.tempBase;
    QLockFile other(appGlobals().RootFolder + QStringLiteral("QXI_Delay.lock"));
    other.setStaleLockTime(0);
    ASSERT_TRUE(other.tryLock(0));
    appGlobals().SoleInstance = true;
    TakeStartMutex();
    EXPECT_FALSE(startMutexHeld());
    other.unlock();
    TakeStartMutex();
    EXPECT_TRUE(startMutexHeld());
    ReleaseStartMutex();
    EXPECT_FALSE(startMutexHeld());
}

}  // namespace

namespace {

// What ended instances left is cleared at the next start, before any number is chosen.
TEST_F(Instances, TheStartClearsWhatEndedInstancesLeft) {
    const auto running = runningInstance(1);
    putFile(InstanceFolderOf(1, false, true) + QStringLiteral("work.tmp"));
    putFile(InstanceFolderOf(7, true, true) + QStringLiteral("TMP.TMP"));
    putFile(InstanceFolderOf(8, true, true) + QStringLiteral("Last.TMP"));
    putFile(InstanceFolderOf(8, false, true) + QStringLiteral("scratch.dat"));
    putFile(InstanceFolderOf(8, false, true) + QStringLiteral("Plots/p.bin"));
    const QString base = InstanceBaseFolder();
    // Scratch of the program's own, and the user's beside it.
    putFile(base + QStringLiteral("loose.tmp"));
    RecordOwnFile(base + QStringLiteral("loose.tmp"));
    ASSERT_TRUE(MakeOwnFolder(base + QStringLiteral("Scratch")));
    putFile(base + QStringLiteral("Scratch/x.tmp"));
    RecordOwnFile(base + QStringLiteral("Scratch/x.tmp"));
    putFile(base + QStringLiteral("Instance_abc/keep.tmp"));
    putFile(base + QStringLiteral("keep.txt"));
    putFile(base + QStringLiteral("MyFolder/y.txt"));
    // An instance's folder made by the user's hand, with an undo folder and a file of his.
    QDir().mkpath(base + QStringLiteral("Instance_9/Undo"));
    QFile mine(base + QStringLiteral("Instance_9/mine.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();

    CleanInstanceFolder(0, 0, true);

    struct Case {
        QString path;
        bool kept;
    };
    const Case cases[] = {
        {InstanceFolderOf(1, false, true) + QStringLiteral("work.tmp"), true},
        {InstanceFolderOf(7, false, false), false},
        {InstanceFolderOf(8, true, true) + QStringLiteral("Last.TMP"), true},
        {InstanceFolderOf(8, false, true) + QStringLiteral("scratch.dat"), false},
        {InstanceFolderOf(8, false, true) + QStringLiteral("Plots"), false},
        {base + QStringLiteral("loose.tmp"), false},
        {base + QStringLiteral("Scratch"), false},
        {base + QStringLiteral("Instance_abc/keep.tmp"), true},
        {base + QStringLiteral("keep.txt"), true},
        {base + QStringLiteral("MyFolder/y.txt"), true},
        {base + QStringLiteral("Instance_9/mine.txt"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QFileInfo::exists(c.path), c.kept) << c.path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(base).isDir()) << "the start keeps the folder itself";
}

// A temporary folder the user set elsewhere keeps its loose files.
TEST_F(Instances, AFolderFromTheSettingKeepsItsOwnFiles) {
    cfg().TF7Path = documents() + QStringLiteral("/MyTemp/");
    putFile(cfg().TF7Path + QStringLiteral("mine.txt"));
    putFile(InstanceFolderOf(7, true, true) + QStringLiteral("TMP.TMP"));
    CleanInstanceFolder(0, 0, true);
    EXPECT_TRUE(QFileInfo::exists(cfg().TF7Path + QStringLiteral("mine.txt")));
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(7, false, false)));
}

}  // namespace

namespace {

// A folder by an instance's name that the program may not remove (the user's, one with a mark
// copied from elsewhere, an older version's that left undo files) is no instance: its number is
// skipped, nothing in it is offered as a crashed session, and it is as it was after the session
// that took the next number has ended.
TEST_F(Instances, ANumberWhoseFolderIsNotTheProgramsIsSkipped) {
    using testsupport::UserKind;
    for (const UserKind kind : testsupport::kUserKinds) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        const QString first = InstanceFolderOf(1, false, false);
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(first, kind, documents() + QStringLiteral("/outside")));
        if (QFileInfo(first).isDir() && !QFileInfo(first).isSymLink()) {
            QDir().mkpath(first + QStringLiteral("/Undo"));
            QFile snapshot(first + QStringLiteral("/Undo/Last.TMP"));
            ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
            snapshot.write("an older session's description");
        }
        const QString before = testsupport::lookAtEntry(first);
        ScriptedDialogPort dialogs;
        CleanInstanceFolder(0, 0, true);
        ChooseInstance();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_FALSE(appGlobals().RestoreWanted);
        EXPECT_EQ(startValues().instanceNumber, 2);
        EXPECT_TRUE(LockInstance(startValues().instanceNumber));
        EXPECT_FALSE(LockInstance(1));
        CleanInstanceFolder(startValues().instanceNumber, 0, true);
        EXPECT_EQ(testsupport::lookAtEntry(first).toStdString(), before.toStdString());
        EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(2, false, false)));
        const QFileInfo info(first);
        if (info.isDir() && !info.isSymLink()) {
            QDir(first).removeRecursively();
        } else {
            QFile::remove(first);
        }
        QDir(documents() + QStringLiteral("/outside")).removeRecursively();
    }
}

}  // namespace

namespace {

// Whether an ended session ended in order is read from the mark the program recorded when it
// wrote it: a file by the mark's name that the program did not write (the user's, or one copied
// in with the folder) leaves the end an abrupt one.
TEST_F(Instances, AnEndInOrderIsToldOnlyFromTheMarkTheProgramWrote) {
    struct Case {
        const char* name;
        bool recorded;
        const char* question;
    };
    const Case cases[] = {
        {"the program's mark", true, "session ended with its description unsaved (the reason)"},
        {"a file of the user's by its name", false, "session terminated abruptly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putFile(InstanceFolderOf(3, true, true) + QStringLiteral("Last.TMP"));
        const QString mark = InstanceFolderOf(3, true, true) + EndedKeepingWorkMark();
        QFile f(mark);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the reason");
        f.close();
        if (c.recorded) {
            RecordOwnFile(mark);
        }
        ScriptedDialogPort dialogs;
        dialogs.answerMsgBox(mb::No);
        ChooseInstance();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains(QLatin1String(c.question)))
            << dialogs.messages()[0].toStdString();
        UnlockInstance();
        QDir(InstanceFolderOf(3, false, false)).removeRecursively();
    }
}

// A session end that loses a text nothing could keep and cannot write LAST.QX either still
// ends in order with the description in its undo files: the next start says why it was not
// saved, and packs no crash archive for a session that did not crash.
TEST_F(Instances, AnEndThatLostATextAndLastQxIsNotToldAsACrash) {
    startValues().instanceNumber = 3;
    QString instFolder;
    QString tempFile;
    QString undoFolder;
    QString undoSlash;
    int32_t cluster = 0;
    QString extra;
    GetWorkFileNames(instFolder, tempFile, undoFolder, undoSlash, cluster, extra);
    putFile(InstanceFolderOf(3, true, true) + QStringLiteral("Last.TMP"));
    RecordLostWork(QStringLiteral("The unsaved text of \"a.txt\" could not be kept: it is lost."));
    dispatchState().LastDescWritten = false;
    dispatchState().LastDescProblem = QStringLiteral("writing it failed");
    EndSessionKeepingWork();

    resetProgramEndState();
    startValues().instanceNumber = 0;
    ScriptedDialogPort dialogs;
    dialogs.answerMsgBox(mb::No);
    ChooseInstance();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(
        QLatin1String("ended with its description unsaved (Last.qx was not written: writing it "
                      "failed)")))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(QDir(cfg().OF7Path).entryList({QStringLiteral("CrashDiag_*")}).isEmpty());
}

// A session end where neither LAST.QX nor the undo files took a changed description (a full
// disk) keeps it where kept texts go, told at the next start; an unchanged one is its file's. Undo
// files that hold a Last.TMP of the user's, or one older than the last changes (the program's mark
// says so), are no place to leave them either.
TEST_F(Instances, AChangedDescriptionNoFileTookIsKeptAtTheSessionEnd) {
    enum class Undo { None, UsersLastTmp, OlderLastTmp };
    struct Row {
        const char* name;
        Undo undo;
        bool changed;
    };
    const Row rows[] = {
        {"changed, no undo files", Undo::None, true},
        {"as its file holds it", Undo::None, false},
        {"changed, a Last.TMP of the user's", Undo::UsersLastTmp, true},
        {"changed, Last.TMP older than the last changes", Undo::OlderLastTmp, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetProgramEndState();
        startValues().instanceNumber = 3;
        workFileNames().undoFolder.clear();
        if (row.undo != Undo::None) {
            const QString undo = InstanceFolderOf(3, true, true);
            putFile(undo + QStringLiteral("Last.TMP"));
            if (row.undo == Undo::UsersLastTmp) {
                ForgetOwnFile(undo + QStringLiteral("Last.TMP"));
            } else {
                putFile(undo + UnkeptChangesMark());
            }
            workFileNames().undoFolder = InstanceFolderOf(3, true, false);
        }
        workFileNames().descModified = row.changed;
        dispatchState().LastDescWritten = false;
        dispatchState().LastDescProblem = QStringLiteral("writing it failed");
        const QByteArray content = DescriptionFileContent();
        ASSERT_FALSE(content.isEmpty());
        EndSessionKeepingWork();
        QStringList kept;
        const QString folder = KeptWorkFolder();
        for (const QString& name :
             QDir(folder).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files)) {
            QFile f(folder + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly) && f.readAll() == content) {
                kept << name;
                f.remove();
            }
        }
        EXPECT_EQ(kept.size(), row.changed ? 1 : 0) << kept.join('|').toStdString();
        EXPECT_FALSE(SessionLostWork());
        QDir(InstanceFolderOf(3, false, false)).removeRecursively();
    }
}

// Notes typed for an opened deck live in the instance folder until they go into the deck: those a
// killed session left are kept aside and recorded before the start clears its folder, whether it
// left a description to restore or not. A file by such a name the program did not write is
// neither read nor kept.
TEST_F(Instances, TheStartKeepsTheDeckNotesAKilledSessionTyped) {
    struct Row {
        int32_t instance;
        bool restorable;
        QString deck;
    };
    const Row rows[] = {{8, true, QStringLiteral("dip")}, {7, false, QStringLiteral("rlc")}};
    for (const Row& row : rows) {
        if (row.restorable) {
            putFile(InstanceFolderOf(row.instance, true, true) + QStringLiteral("Last.TMP"));
        }
        const QString notes = InstanceFolderOf(row.instance, false, true) +
                              QStringLiteral("$NTEMP_") + row.deck + QStringLiteral(".txt");
        putFile(notes);
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("notes of " + row.deck.toUtf8() + "\r\n");
        f.close();
        RecordOwnFile(notes);
    }
    const QString users = InstanceFolderOf(8, false, true) + QStringLiteral("$NTEMP_mine.txt");
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's\r\n");
    }

    CleanInstanceFolder(0, 0, true);

    QStringList told;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        told << QFileInfo(w.path).fileName();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.instance);
        const QString kept =
            KeptWorkFolder() + QStringLiteral("/UnsavedText_") + row.deck + QStringLiteral(".txt");
        QFile f(kept);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << kept.toStdString();
        EXPECT_EQ(f.readAll(), "notes of " + row.deck.toUtf8() + "\r\n");
        EXPECT_TRUE(told.contains(QFileInfo(kept).fileName())) << told.join('|').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(KeptWorkFolder() + QStringLiteral("/UnsavedText_mine.txt")));
    EXPECT_TRUE(QFileInfo(users).isFile());
}

// A deck's comments are read into its working notes file at the open: a session killed with
// nothing typed into them lost nothing. The start keeps nothing aside and tells nothing of them,
// and a session to restore keeps them for the deck it brings back; notes typed since are kept
// and told at once.
TEST_F(Instances, TheStartKeepsNoDeckNotesNobodyTyped) {
    struct Row {
        int32_t instance;
        bool restorable;
        bool typed;
        QString deck;
        // What was typed went into the deck at the user's Yes (an open given up after it).
        bool putInDeck = false;
        // What was typed went into the deck with the description, saved as that deck.
        bool savedAs = false;
    };
    const Row rows[] = {{8, true, false, QStringLiteral("cmt")},
                        {7, false, false, QStringLiteral("quiet")},
                        {6, true, true, QStringLiteral("typed")},
                        {5, false, true, QStringLiteral("indeck"), true},
                        {4, true, true, QStringLiteral("savedas"), false, true}};
    const QString decks = InstanceFolderOf(9, false, true) + QStringLiteral("../decks/");
    QDir().mkpath(decks);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deck.toStdString());
        const QString folder = InstanceFolderOf(row.instance, false, true);
        ASSERT_TRUE(MakeOwnFolder(InstanceFolderOf(row.instance, false, false)));
        if (row.restorable) {
            putFile(InstanceFolderOf(row.instance, true, true) + QStringLiteral("Last.TMP"));
        }
        const QString deck = decks + row.deck + QStringLiteral(".nec");
        {
            QFile f(deck);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(
                "CM My dipole, comments from the deck\r\nCE\r\n"
                "GW 1 11 0 0 -5.1 0 0 5.1 .001\r\nGE 0\r\n"
                "EX 0 1 6 0 1 0\r\nFR 0 1 0 0 14.2 0\r\nEN\r\n");
        }
        workFileNames().tempFilePath = folder + QStringLiteral("$NTEMP");
        bool failed = false;
        int32_t refresh = 0;
        int32_t prepare = 0;
        ImportNecFile(deck, failed, refresh, prepare, nullptr);
        ASSERT_FALSE(failed);
        const QString notes =
            folder + QStringLiteral("$NTEMP_") + row.deck + QStringLiteral(".txt");
        ASSERT_TRUE(QFileInfo(notes).isFile());
        if (row.putInDeck || row.savedAs) {
            SetDescFileName(deck);
            NoteDescNotes();
        }
        if (row.typed) {
            QFile f(notes);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("typed later\r\n");
            f.close();
            RecordOwnFile(notes);
        }
        if (row.putInDeck) {
            ScriptedDialogPort dialogs;
            dialogs.answerMsgBox(mb::Yes);
            bool cancelled = false;
            KeepChangedNecNotes(true, cancelled);
            ForgetNotedDescNotes();
            QFile f(deck);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(f.readAll().contains("CM typed later"))
                << dialogs.messages().join('|').toStdString();
        }
        if (row.savedAs) {
            ScriptedDialogPort dialogs;
            dialogs.answerFile({deck});
            bool cancelled = false;
            bool failed = false;
            SaveDescriptionFileAs(cancelled, failed);
            ASSERT_FALSE(cancelled || failed) << dialogs.messages().join('|').toStdString();
            ForgetNotedDescNotes();
            QFile f(deck);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(f.readAll().contains("CM typed later"))
                << dialogs.messages().join('|').toStdString();
        }
    }

    CleanInstanceFolder(0, 0, true);

    QStringList told;
    // Told at this very start, which takes the killed session's place.
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessions)) {
        told << QFileInfo(w.path).fileName();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deck.toStdString());
        // Named after the deck, as a session end names them.
        const QString name = QStringLiteral("UnsavedText_") + row.deck + QStringLiteral(".nec.txt");
        const bool keptAside = row.typed && !row.putInDeck && !row.savedAs;
        EXPECT_EQ(QFileInfo::exists(KeptWorkFolder() + QLatin1Char('/') + name), keptAside);
        EXPECT_EQ(told.contains(name), keptAside) << told.join('|').toStdString();
        const QString notes = InstanceFolderOf(row.instance, false, true) +
                              QStringLiteral("$NTEMP_") + row.deck + QStringLiteral(".txt");
        // What the restore brings back finds its notes where it looks for them.
        const bool restoredWithNotes = row.restorable && (!row.typed || row.savedAs);
        EXPECT_EQ(QFileInfo(notes).isFile(), restoredWithNotes);
        EXPECT_EQ(TakeBackDeckNotes(notes, decks + row.deck + QStringLiteral(".nec")),
                  restoredWithNotes);
    }
}

}  // namespace
