// Trace View as the running program reaches it (installProgramPorts): entering saves the
// description in LAST.QX, a saved trace becomes the primary trace with its maximum, and leaving
// brings the description back.
#include "app/apptestfixture.h"
#include "app/ownenginewiring.h"
#include "keptfolders.h"

#include "app/commanddispatch.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "app/traceviewcmds.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "common/scripteddialogport.h"
#include "common/startvalues.h"
#include "files/oldtracefixture.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"
#include "plot/plot2d.h"
#include "plot/plot2dpanel.h"
#include "plot/ui/frmplot.h"
#include "results/farfieldtable.h"
#include "results/reportwriter.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TraceViewWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetPlot2DData();
        shell = &installFreshProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        const QString work = dir.path() + QLatin1Char('/');
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        n.tempFilePath = work + QStringLiteral("$NTEMP");
        QDir().mkpath(n.undoFolder);
        cfg().EN7Path = work;
        cfg().OF7Path = work;
        cfg().TF7Path = work;
        cfg().GF7Path = work;
        NewDescription(QStringLiteral("Trace view test"), true);
        Description& d = curDesc();
        d.DescRecord.FreqMHz = 14.1f;
        d.WireEnds(3, 1, 1) = -5.0f;
        d.WireEnds(3, 2, 1) = 5.1f;
        d.WireSegs(1) = 21;
        NormalizeDescription(QString(), false, 0);
        calcState().CurFreqMHz = d.DescRecord.FreqMHz;
    }
    void TearDown() override {
        Unload2DPlot();
        dialogs.reset();
        removeProgramPorts();
        setOutputWaitSleeper({});
        resetUndoState();
        ShellTest::TearDown();
    }
    MMOut run(int32_t code, int32_t option = 0, const VVariant& value = VVariant::null(),
              int32_t aux = 0) {
        MMOut out;
        RunMM(code, option, out, false, value, false, aux);
        return out;
    }
    QString last() const { return dir.filePath(QStringLiteral("LAST.QX")); }
    // View > TraceView, OK, and no primary trace chosen: the mode is on.
    void enterWithoutTrace() {
        dialogs->clear();
        dialogs->answerMsgBox(mb::OK);
        dialogs->cancelFile();
        run(121, -1);
        ASSERT_TRUE(shellState().TraceViewMode) << dialogs->messages().join('|').toStdString();
    }
    // Another's description (21.2 MHz where the test's is at 14.1) in others.QX.
    QString saveAnothers() {
        const QString others = dir.filePath(QStringLiteral("others.QX"));
        int32_t result = -1;
        curDesc().DescRecord.FreqMHz = 21.2f;
        SaveDescRecordFile(others, 0, result, QString(), QString());
        curDesc().DescRecord.FreqMHz = 14.1f;
        EXPECT_EQ(result, 0);
        return others;
    }
    // Runs go to the build's own engine, working in the test's folder; without nec2c or that
    // engine the test is skipped (the caller ends where IsSkipped() says so).
    void useOwnEngineOrSkip() {
        const QString engine = testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64");
        if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
            !QFileInfo(engine).isExecutable()) {
            GTEST_SKIP() << "nec2c or the own engine is missing";
        }
        startValues().engineFolder = testsupport::buildDir() + QStringLiteral("/x64/");
        startValues().engineWorkFolder = dir.path() + QLatin1Char('/');
        engineState().CurCEType = cetype::NEC2;
        startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
            VVariant(QStringLiteral("QXCalc_70_x64"));
        setOutputWaitSleeper([](int) {});
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    AppShell* shell = nullptr;
};

// In and out without a trace: LAST.QX holds the description while the mode is on, and the
// description comes back from it unchanged.
TEST_F(TraceViewWiring, EnteringAndLeavingKeepsTheDescription) {
    const Description before = curDesc();
    dialogs->answerMsgBox(mb::OK);
    dialogs->cancelFile();
    run(121, -1);
    ASSERT_TRUE(shellState().TraceViewMode) << dialogs->messages().join('|').toStdString();
    const QByteArray saved = readAll(last());
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(dialogs->asked()[1].file.title, QStringLiteral("Select Primary Trace"));
    EXPECT_FALSE(dispatchState().TraceViewHasData);

    run(121, 0);
    EXPECT_FALSE(shellState().TraceViewMode);
    EXPECT_EQ(readAll(last()), saved);
    EXPECT_EQ(workFileNames().descFilePath, last());
    const Description& after = curDesc();
    EXPECT_EQ(after.DescRecord.Title.text(), before.DescRecord.Title.text());
    EXPECT_FLOAT_EQ(after.DescRecord.FreqMHz, before.DescRecord.FreqMHz);
    ASSERT_EQ(after.DescRecord.NWires, before.DescRecord.NWires);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_FLOAT_EQ(after.WireEnds(c, 2, 1), before.WireEnds(c, 2, 1));
    }
}

// Another instance's exit, or a save under its name, writes LAST.QX while Trace View is on: leaving
// it brings back the user's own description, with the notes it went there with, from files of its
// own, told, and leaves LAST.QX as the other wrote it (its exit keeps it aside later, as it keeps
// any other's).
TEST_F(TraceViewWiring, LeavingAfterAnotherWroteLastQxBringsBackTheUsersOwn) {
    QString others;
    ASSERT_NO_FATAL_FAILURE(others = saveAnothers());
    // The description's own notes go with it.
    SetDescFileName(dir.filePath(QStringLiteral("ours.QX")));
    {
        QFile f(dir.filePath(QStringLiteral("ours.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("our notes\r\n");
    }
    const QString lastNotes = dir.filePath(QStringLiteral("LAST.txt"));
    // The first time LAST.txt is a read-only file of the user's, which is none of its notes; the
    // second time the documents folder takes no new file: the data or runtime folder does.
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "the documents folder refusing" : "the documents folder");
        QFile::remove(lastNotes);
        if (!refusing) {
            QFile f(lastNotes);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's list\r\n");
            f.close();
            ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
        }
        ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
        const QByteArray ours = readAll(last());
        const QByteArray theirs = readAll(others);
        ASSERT_NE(ours, theirs);
        // The other's exit writes its description and its notes.
        QFile::remove(lastNotes);
        for (const auto& [path, bytes] :
             {std::pair{last(), theirs}, std::pair{lastNotes, QByteArray("their notes\r\n")}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        dialogs->clear();
        // The first box is answered, seen; the second is not (the session's end gave it up),
        // so the next start tells what it kept.
        if (!refusing) {
            dialogs->answerMsgBox(mb::OK);
        }
        if (refusing && !testsupport::setUnwritable(dir.path(), true)) {
            run(121, 0);  // out of the mode again, for the tests after this one
            GTEST_SKIP() << "folders cannot be made unwritable here";
        }
        run(121, 0);
        if (refusing) {
            testsupport::setUnwritable(dir.path(), false);
        }
        EXPECT_FALSE(shellState().TraceViewMode);
        EXPECT_EQ(readAll(last()), theirs);
        const QString kept = workFileNames().descFilePath;
        const QString keptNotes = QFileInfo(kept).path() + QLatin1Char('/') +
                                  QFileInfo(kept).completeBaseName() + QStringLiteral(".txt");
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(QStringLiteral("UnsavedDescription_")))
            << kept.toStdString();
        EXPECT_EQ(QFileInfo(kept).path() == dir.path(), !refusing) << kept.toStdString();
        EXPECT_EQ(readAll(kept), ours);
        EXPECT_EQ(readAll(keptNotes), QByteArray("our notes\r\n"));
        EXPECT_EQ(readAll(lastNotes), QByteArray("their notes\r\n"));
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 14.1f);
        const QString said = dialogs->messages().join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("LAST.QX was written while Trace View was on")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(kept)) << said.toStdString();
        const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessionsAndThis);
        EXPECT_EQ(std::any_of(untold.begin(), untold.end(),
                              [&kept](const KeptWork& w) { return w.path == kept; }),
                  refusing);
        if (refusing) {
            QFile::remove(kept);
            QFile::remove(keptNotes);
        }
    }
}

// File > Exit in Trace View after another wrote LAST.QX: the description the mode began with is
// kept in a file of its own, recorded for the next start, once: where the other's exit kept it
// already (it found it in LAST.QX), that copy is told, in the words for this road. With LAST.QX
// as the mode left it, or written again with the same description (another instance that began
// on it and ended), nothing is kept.
TEST_F(TraceViewWiring, AnExitInTraceViewKeepsTheDescriptionLastQxNoLongerHolds) {
    enum class Last {
        AsLeft,
        SameDescriptionLater,
        SameDescriptionOtherNotes,
        AnothersDescription,
        KeptByAnothersExit
    };
    for (const auto& [how, name] :
         {std::pair{Last::AsLeft, "LAST.QX as the mode left it"},
          std::pair{Last::SameDescriptionLater, "LAST.QX written later with the same one"},
          std::pair{Last::SameDescriptionOtherNotes,
                    "LAST.QX written later with the same one and other notes beside it"},
          std::pair{Last::AnothersDescription, "LAST.QX written by another"},
          std::pair{Last::KeptByAnothersExit, "LAST.QX written by another that kept ours"}}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
        const QByteArray ours = readAll(last());
        const QStringList before =
            QDir(dir.path()).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
        QString keptByOther;
        if (how == Last::KeptByAnothersExit) {
            QString why;
            keptByOther = WriteKeptFile(dir.path(), QStringLiteral("UnsavedDescription_"),
                                        QStringLiteral(".QX"), true, ours, why);
            ASSERT_FALSE(keptByOther.isEmpty()) << why.toStdString();
            RecordKeptWorkOfEndedSession(keptkind::Description, keptByOther,
                                         QStringLiteral("another's words"));
        }
        if (how == Last::AnothersDescription || how == Last::KeptByAnothersExit) {
            QFile f(last());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(ours).replace("Trace view test", "Another's test"));
        } else if (how == Last::SameDescriptionLater || how == Last::SameDescriptionOtherNotes) {
            const std::function<QDateTime()> clock = progInfoClock();
            setProgInfoClock([] { return QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)); });
            int32_t result = -1;
            SaveDescRecordFile(last(), 0, result, QString(), QString());
            setProgInfoClock(clock);
            ASSERT_EQ(result, 0);
            ASSERT_NE(readAll(last()), ours);
            ASSERT_EQ(readAll(last()).size(), ours.size());
            if (how == Last::SameDescriptionOtherNotes) {
                QFile notes(dir.filePath(QStringLiteral("LAST.txt")));
                ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
                notes.write("their notes\r\n");
            }
        }
        const MMOut out = run(120);
        EXPECT_EQ(out.result, 1);
        QStringList kept =
            QDir(dir.path()).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
        for (const QString& name : before) {
            kept.removeOne(name);
        }
        const bool written = how == Last::AnothersDescription || how == Last::KeptByAnothersExit ||
                             how == Last::SameDescriptionOtherNotes;
        ASSERT_EQ(kept.size(), written ? 1 : 0) << kept.join('|').toStdString();
        if (written) {
            const QString path = dir.filePath(kept.first());
            EXPECT_EQ(readAll(path), ours);
            if (how == Last::KeptByAnothersExit) {
                EXPECT_EQ(path, keptByOther);
            }
            QStringList told;
            for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
                if (w.path == path) {
                    told << w.what;
                }
            }
            ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("as Trace View began")))
                << told[0].toStdString();
        }
        shellState().TraceViewMode = false;
    }
}

// A session end in Trace View where another wrote LAST.QX and no folder takes the description the
// mode began with: the undo files still hold it, so it is not told lost; the end keeps them for the
// next start to offer, which says why.
TEST_F(TraceViewWiring, ASessionEndLeavesTheDescriptionNoFolderTookToTheUndoFiles) {
    RestartUndo();
    const QString snapshot = workFileNames().undoFolderSlash + QStringLiteral("Last.TMP");
    const QByteArray held = readAll(snapshot);
    ASSERT_FALSE(held.isEmpty());
    ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
    {
        QFile f(last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(readAll(saveAnothers()));
    }
    KeptFolders kept(dir.filePath(QStringLiteral("k")), {dir.path()});
    if (!kept.refuse()) {
        GTEST_SKIP() << "folders cannot be made unwritable here";
    }
    const BoxWait was = boxWait();
    boxWait() = BoxWait::SessionEnd;
    const MMOut out = run(120);
    boxWait() = was;
    kept.allow();
    EXPECT_EQ(out.result, 1);
    EXPECT_FALSE(SessionLostWork());
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        EXPECT_NE(w.kind, keptkind::Lost) << w.what.toStdString();
    }
    EXPECT_TRUE(TraceViewDescriptionLeftToUndoFiles());
    EXPECT_TRUE(dispatchState().LastDescProblem.contains(QStringLiteral("written by another")))
        << dispatchState().LastDescProblem.toStdString();
    EXPECT_EQ(readAll(snapshot), held) << "the mode changed what the undo files hold";
    shellState().TraceViewMode = false;
}

// The description folder changed while the mode is on (Options > Folders and Save As Default, here
// or in another instance): the mode's end looks at the LAST.QX that took the description as it
// began, not at the one the new folder would hold.
TEST_F(TraceViewWiring, TheModesEndLooksAtTheLastQxThatTookTheDescription) {
    QString others;
    ASSERT_NO_FATAL_FAILURE(others = saveAnothers());
    const QString moved = dir.filePath(QStringLiteral("moved/"));
    ASSERT_TRUE(QDir().mkpath(moved));
    const QString before = cfg().EN7Path;
    const auto back = qScopeGuard([&before] {
        cfg().EN7Path = before;
        shellState().TraceViewMode = false;
    });
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "File > Exit, the old LAST.QX written over" : "the leave");
        cfg().EN7Path = before;
        ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
        const QByteArray ours = readAll(last());
        cfg().EN7Path = moved;
        // Another's exit wrote the LAST.QX of the new folder; or a save wrote over the old one.
        ASSERT_TRUE(QFile::copy(others, exit ? dir.filePath(QStringLiteral("LAST.QX.new"))
                                             : moved + QStringLiteral("LAST.QX")));
        if (exit) {
            QFile::remove(last());
            ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("LAST.QX.new")), last()));
            EXPECT_EQ(run(120).result, 1);
            const QStringList kept =
                QDir(dir.path())
                    .entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
            ASSERT_EQ(kept.size(), 1) << kept.join('|').toStdString();
            EXPECT_EQ(readAll(dir.filePath(kept.first())), ours);
            shellState().TraceViewMode = false;
            continue;
        }
        dialogs->clear();
        run(121, 0);
        EXPECT_FALSE(shellState().TraceViewMode);
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 14.1f);
        EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
        QFile::remove(moved + QStringLiteral("LAST.QX"));
    }
    // File > Exit with the old LAST.QX as the mode left it: the next start, which reads the new
    // folder's, is told where the description is.
    cfg().EN7Path = before;
    ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
    cfg().EN7Path = moved;
    EXPECT_EQ(run(120).result, 1);
    const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessionsAndThis);
    EXPECT_TRUE(std::any_of(untold.begin(), untold.end(), [this](const KeptWork& w) {
        return w.path == dir.filePath(QStringLiteral("LAST.QX")) &&
               w.what.contains(QStringLiteral("named before"));
    }));
}

// A session started in Trace View put no description of its own into LAST.QX: another's exit
// that replaces the LAST.QX it began on is kept by nobody, as any exit's is.
TEST_F(TraceViewWiring, ASessionStartedInTheModeKeepsNoEarlierLastQx) {
    int32_t result = -1;
    SaveDescRecordFile(last(), 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    NoteLastDescFile(last());
    shellState().TraceViewMode = true;
    const auto leaveTheMode = qScopeGuard([] { shellState().TraceViewMode = false; });
    dialogs->cancelFile();
    BeginTraceViewAtStartup();
    {
        QFile f(last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another's description");
    }
    EXPECT_EQ(run(120).result, 1);
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files)
                    .isEmpty());
}

// File > Exit in Trace View after another wrote LAST.QX, where no folder takes the description the
// mode began with: the user is told before the exit; Go Back stays, Exit Without Saving ends.
TEST_F(TraceViewWiring, AnExitInTraceViewWhoseDescriptionNoFolderTakesAsksFirst) {
    KeptFolders kept(dir.path());
    const auto leaveTheMode = qScopeGuard([] { shellState().TraceViewMode = false; });
    ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
    {
        QFile f(last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another's description");
    }
    if (!kept.refuse()) {
        GTEST_SKIP() << "folders cannot be made unwritable here";
    }
    for (const int answer : {mb::Cancel, mb::OK}) {
        SCOPED_TRACE(answer == mb::OK ? "Exit Without Saving" : "Go Back");
        dialogs->clear();
        dialogs->answerMsgBox(answer);
        const MMOut out = run(120);
        EXPECT_EQ(out.result, answer == mb::OK ? 1 : 0);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("could not be kept")))
            << dialogs->messages()[0].toStdString();
        EXPECT_FALSE(SessionLostWork());
    }
}

// View > TraceView leaving the mode after another wrote LAST.QX, where no folder takes the
// description the mode began with: the user is told first. Go Back stays in the mode, and the leave
// once a folder takes files again brings the description back; Leave Without Saving loads the one
// LAST.QX holds.
TEST_F(TraceViewWiring, LeavingTheModeWhereNoFolderTakesTheDescriptionAsksFirst) {
    QString others;
    ASSERT_NO_FATAL_FAILURE(others = saveAnothers());
    for (const int answer : {mb::Cancel, mb::OK}) {
        SCOPED_TRACE(answer == mb::OK ? "Leave Without Saving" : "Go Back");
        KeptFolders kept(dir.path());
        const auto leaveTheMode = qScopeGuard([] { shellState().TraceViewMode = false; });
        ASSERT_NO_FATAL_FAILURE(enterWithoutTrace());
        QFile::remove(last());
        ASSERT_TRUE(QFile::copy(others, last()));
        if (!kept.refuse()) {
            GTEST_SKIP() << "folders cannot be made unwritable here";
        }
        // As with a primary trace chosen: Go Back keeps it shown.
        dispatchState().TraceViewHasData = true;
        dialogs->clear();
        dialogs->answerMsgBox(answer);
        run(121, 0);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("could not be kept")))
            << dialogs->messages()[0].toStdString();
        EXPECT_EQ(shellState().TraceViewMode, answer != mb::OK);
        if (answer == mb::OK) {
            EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 21.2f);
            continue;
        }
        EXPECT_TRUE(dispatchState().TraceViewHasData) << "Go Back dropped the primary trace";
        kept.allow();
        dialogs->clear();
        dialogs->answerMsgBox(mb::OK);  // where it is kept
        run(121, 0);
        EXPECT_FALSE(shellState().TraceViewMode);
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 14.1f);
        EXPECT_TRUE(workFileNames().descFilePath.contains(QStringLiteral("UnsavedDescription_")))
            << workFileNames().descFilePath.toStdString();
    }
}

// Cancel at the question changes nothing: no LAST.QX, the mode stays off.
TEST_F(TraceViewWiring, CancelLeavesEverythingAlone) {
    dialogs->answerMsgBox(mb::Cancel);
    run(121, -1);
    EXPECT_FALSE(shellState().TraceViewMode);
    EXPECT_FALSE(QFileInfo::exists(last()));
    EXPECT_EQ(dialogs->asked().size(), 1);
}

// Trace View reloads LAST.QX when it ends: when the description cannot be saved there first,
// the mode stays off and the description stays open, as the user is told. Making a read-only
// LAST.QX writable saves it and goes on. A write that fails (its folder gone) or is refused (a
// folder of the user's by its name) has nothing to choose: one box names the file, tells why and
// that the mode stays off, with no Cancel that does what OK does.
TEST_F(TraceViewWiring, ADescriptionThatCannotBeSavedKeepsTraceViewOff) {
    struct Case {
        const char* what;
        bool zeroLengthWire;
        bool readOnlyLast;
        bool folderGone;
        bool lastIsFolder;
        int answer;  // to the question after the first
        bool entered;
    };
    const Case cases[] = {
        {"zero-length wire kept", true, false, false, false, mb::No, false},
        {"read-only LAST.QX kept", false, true, false, false, mb::No, false},
        {"read-only LAST.QX made writable", false, true, false, false, mb::Yes, true},
        {"folder of LAST.QX gone, OK", false, false, true, false, mb::OK, false},
        {"folder of LAST.QX gone, Escape", false, false, true, false, mb::Cancel, false},
        {"a folder by LAST.QX's name", false, false, false, true, mb::OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cfg().EN7Path = c.folderGone ? dir.filePath(QStringLiteral("gone/")) : dir.path() + '/';
        NewDescription(QStringLiteral("Open one"), true);
        NormalizeDescription(QString(), false, 0);
        Description& d = curDesc();
        if (c.zeroLengthWire) {
            DescArrayTools().InsertDefaultWires(d, d.DescRecord.NWires, 1, d.DescRecord.NWires + 1);
        }
        const int wires = d.DescRecord.NWires;
        if (c.lastIsFolder) {
            ASSERT_TRUE(QFile::remove(last()));
            ASSERT_TRUE(QDir().mkdir(last()));
        } else {
            QFile older(last());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("older");
            QFile::setPermissions(
                last(), c.readOnlyLast ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
        }
        dialogs->clear();
        dialogs->answerMsgBox(mb::OK);
        dialogs->answerMsgBox(c.answer);
        dialogs->cancelFile();
        run(121, -1);
        EXPECT_EQ(shellState().TraceViewMode, c.entered);
        const QStringList shown = dialogs->messages();
        if (c.entered) {
            EXPECT_NE(readAll(last()), QByteArray("older"));
            EXPECT_TRUE(QFileInfo(last()).permissions().testFlag(QFile::WriteOwner));
            run(121, 0);
        } else {
            if (c.lastIsFolder) {
                EXPECT_TRUE(QFileInfo(last()).isDir());
            } else {
                EXPECT_EQ(readAll(last()), QByteArray("older"));
            }
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(shown.last().contains(QStringLiteral("Trace View is not entered")))
                << shown.join('|').toStdString();
            for (const char* ending : {"end program", "end without"}) {
                EXPECT_FALSE(shown.join('|').contains(QLatin1String(ending))) << ending;
            }
            EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Open one"));
            EXPECT_EQ(curDesc().DescRecord.NWires, wires);
        }
        if (c.folderGone || c.lastIsFolder) {
            ASSERT_EQ(dialogs->asked().size(), 2) << shown.join('|').toStdString();
            const ScriptedDialogPort::Request& box = dialogs->asked()[1];
            EXPECT_TRUE(box.prompt.startsWith(QLatin1String("Unable to save Last.qx file.")))
                << box.prompt.toStdString();
            EXPECT_TRUE(box.prompt.contains(
                QStringLiteral("The file is ") +
                (c.folderGone ? dir.filePath(QStringLiteral("gone/LAST.QX")) : last())))
                << box.prompt.toStdString();
            EXPECT_EQ(box.prompt.contains(QLatin1String("does not exist")), c.folderGone);
            EXPECT_EQ(box.style & 7, mb::OKOnly);
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
        }
        if (c.lastIsFolder) {
            QDir().rmdir(last());
        }
        QFile::setPermissions(last(), QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A trace saved from a calculated pattern becomes the primary trace: the 2-D plot's data carry
// the pattern with the maximum it had when saved. A file that holds no trace is refused with
// message 159 and the dialog comes back.
TEST_F(TraceViewWiring, SavedTraceIsRecalledAsPrimaryTrace) {
    useOwnEngineOrSkip();
    if (IsSkipped()) {
        return;
    }
    // Three wires: leaving the mode must not size the Control Center's rows by the trace's wire
    // count before the description is back.
    {
        Description& d = curDesc();
        DescArrayTools().ResizeWires(d, 3, false);
        for (int w = 2; w <= 3; ++w) {
            d.WireEnds(1, 1, w) = w == 2 ? 1.0f : -1.0f;
            d.WireEnds(1, 2, w) = d.WireEnds(1, 1, w);
            d.WireEnds(3, 1, w) = -5.0f;
            d.WireEnds(3, 2, w) = 5.0f;
            d.WireDia(w) = d.WireDia(1);
            d.WireSegs(w) = 21;
            d.WireGauge(w) = d.WireGauge(1);
        }
        CalcWireLengths(3, d.WireEnds, d.WireLength, 0, 0);
        int32_t unmatched = 0;
        WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
        NormalizeDescription(QString(), false, 0);
    }
    MarkDescChanged(5, false);
    run(111);
    ASSERT_TRUE(calcResults().CalcSettings.FFResultsValid)
        << dialogs->messages().join('|').toStdString();
    ASSERT_FALSE(plot2DData().traces.empty());
    const float maxBefore = plot2DData().traces[0].data(0, 1);
    ASSERT_GT(maxBefore, -50.0f);
    const QString trace = dir.filePath(QStringLiteral("dipole.PF"));
    WriteTraceFile(trace, plot2DData().CutLetter, false, false);
    ASSERT_TRUE(QFileInfo::exists(trace));

    const QString junk = dir.filePath(QStringLiteral("junk.PF"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, 'x'));
    }
    Unload2DPlot();
    dialogs->clear();
    dialogs->answerMsgBox(mb::OK);
    dialogs->answerFile({junk});
    dialogs->answerFile({trace});
    run(121, -1);
    ASSERT_TRUE(shellState().TraceViewMode);
    EXPECT_TRUE(dispatchState().TraceViewHasData) << dialogs->messages().join('|').toStdString();
    ASSERT_GE(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[1].startsWith(QStringLiteral("File ") + junk +
                                                  QStringLiteral(" does not contain")))
        << dialogs->messages()[1].toStdString();
    EXPECT_EQ(shellState().PrimaryTraceFile, trace);
    EXPECT_TRUE(calcResults().CalcSettings.FFResultsValid);

    run(111);
    ASSERT_FALSE(plot2DData().traces.empty());
    EXPECT_NEAR(plot2DData().traces[0].data(0, 1), maxBefore, 0.01f);
    run(121, 0);
    EXPECT_FALSE(shellState().TraceViewMode);
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
}

// A ground-wave trace in Trace View: its field table gives the power the fields belong to, the
// one the run's table gave, and the same fields.
TEST_F(TraceViewWiring, GroundWaveTraceGivesThePowerOfItsFields) {
    useOwnEngineOrSkip();
    if (IsSkipped()) {
        return;
    }
    testsupport::Watchdog watchdog(QStringLiteral("ground-wave trace"));
    {
        // The dipole upright over real ground, its field 1 km away along the ground.
        Description& d = curDesc();
        d.WireEnds(3, 1, 1) = 1.0f;
        d.WireEnds(3, 2, 1) = 11.1f;
        d.DescRecord.GroundLetter = "R";
        DescArrayTools().ResizeMedia(d, 1, true);
        d.MedDielC(1) = 13.0f;
        d.MedCond(1) = 0.005f;
        d.DescRecord.GndWaveDist = 1000.0f;
        NormalizeDescription(QString(), false, 0);
    }
    MarkDescChanged(5, false);
    run(111);
    ASSERT_TRUE(calcResults().CalcSettings.FFResultsValid)
        << dialogs->messages().join('|').toStdString();
    const QString trace = dir.filePath(QStringLiteral("gw.PF"));
    WriteTraceFile(trace, plot2DData().CutLetter, false, false);
    ASSERT_TRUE(QFileInfo::exists(trace));
    static const QRegularExpression powerLine(QStringLiteral("for power = (\\S+) watts?"));
    // The FF Tab table's text, as its window gets it.
    auto table = [] {
        ResetReportBuffer(kReportBufferStep);
        MakeFarFieldTable(false, 0, 0, 0, false);
        return ReportBufferText();
    };
    const QString ranTable = table();
    const QRegularExpressionMatch ran = powerLine.match(ranTable);
    ASSERT_TRUE(ran.hasMatch()) << ranTable.left(1500).toStdString();
    ASSERT_GT(ran.captured(1).toDouble(), 0.0);
    Unload2DPlot();

    dialogs->clear();
    dialogs->answerFile({trace});
    run(121, -1);
    ASSERT_TRUE(shellState().TraceViewMode);
    ASSERT_TRUE(dispatchState().TraceViewHasData) << dialogs->messages().join('|').toStdString();
    const QString viewTable = table();
    const QRegularExpressionMatch viewed = powerLine.match(viewTable);
    ASSERT_TRUE(viewed.hasMatch()) << viewTable.left(1500).toStdString();
    EXPECT_EQ(viewed.captured(1), ran.captured(1));
    // The field strengths, row by row, are the run's.
    auto fields = [](const QString& text) {
        QStringList rows;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (f.size() >= 4 && f[0].at(0).isDigit()) {
                rows << f.mid(0, 4).join(QLatin1Char(' '));
            }
        }
        return rows;
    };
    const QStringList ranFields = fields(ranTable);
    EXPECT_GT(ranFields.size(), 300);
    EXPECT_EQ(fields(viewTable), ranFields);
    run(121, 0);
}

// An older trace file (F<n>) as the primary trace: its pattern shows on the 2-D plot with its
// maximum, and only such a trace may be saved again from the plot in Trace View; the saved file
// recalls as a trace of the current layout with the same maximum.
TEST_F(TraceViewWiring, OlderTraceFileIsRecalledAndCanBeSavedAgain) {
    setLibraryFolder(testsupport::buildDir());
    const QString old = dir.filePath(QStringLiteral("DIPOLE.F2"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldFile{}.bytes());
    }
    dialogs->answerMsgBox(mb::OK);
    dialogs->answerFile({old});
    run(121, -1);
    ASSERT_TRUE(shellState().TraceViewMode);
    ASSERT_TRUE(dispatchState().TraceViewHasData) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(shellState().PrimaryTraceIsOld);
    EXPECT_EQ(dialogs->asked()[1].file.title, QStringLiteral("Select Primary Trace"));

    run(111);
    ASSERT_FALSE(plot2DData().traces.empty());
    EXPECT_FLOAT_EQ(plot2DData().traces[0].data(0, 1), gainOf(1, 1));
    FrmPlot* w = frm2DPlot();
    ASSERT_NE(w, nullptr);
    QAction* save = w->action("mnu2DFileSaveTrc");
    ASSERT_TRUE(save->isEnabled());
    const QString again = dir.filePath(QStringLiteral("again.PF"));
    dialogs->answerFile({again});
    save->trigger();
    ASSERT_TRUE(QFileInfo::exists(again));

    dialogs->clear();
    dialogs->answerFile({again});
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(plot2DData().traces.size(), 2u) << dialogs->messages().join('|').toStdString();
    EXPECT_NEAR(plot2DData().traces[1].data(0, 1), gainOf(1, 1), 1e-4f);
    EXPECT_FALSE(shellState().PrimaryTraceIsOld);
    run(121, 0);
    EXPECT_FALSE(shellState().TraceViewMode);
    setLibraryFolder(QString());
}

// With a trace added in Trace View the legend names the primary trace by its file, and a click on
// either row makes that trace the active one, back and forth.
TEST_F(TraceViewWiring, PrimaryTraceIsNamedInTheLegendAndCanBeChosenAgain) {
    setLibraryFolder(testsupport::buildDir());
    const QString primary = dir.filePath(QStringLiteral("DIPOLE.F2"));
    const QString added = dir.filePath(QStringLiteral("BEAM.F2"));
    for (const QString& path : {primary, added}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldFile{}.bytes());
    }
    dialogs->answerMsgBox(mb::OK);
    dialogs->answerFile({primary});
    run(121, -1);
    ASSERT_TRUE(dispatchState().TraceViewHasData) << dialogs->messages().join('|').toStdString();
    run(111);
    FrmPlot* w = frm2DPlot();
    ASSERT_NE(w, nullptr);
    dialogs->answerFile({added});
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(plot2DData().traces.size(), 2u) << dialogs->messages().join('|').toStdString();
    const LegendLayout& l = legendLayout();
    ASSERT_EQ(l.kind, 2);
    ASSERT_EQ(l.widths.size(), 2u);
    EXPECT_EQ(BuildLegendModel().rows[0].text, QStringLiteral("* DIPOLE.F2"));
    EXPECT_EQ(BuildLegendModel().rows[1].text, QStringLiteral("BEAM.F2"));
    for (const int32_t trace : {1, 0}) {
        SCOPED_TRACE(trace);
        const int row = l.rowTrace[0] == trace ? 0 : 1;
        const int y = l.top + row * l.textHeight + l.textHeight / 2;
        QTest::mouseClick(w->picPlot(), Qt::LeftButton, Qt::NoModifier, QPoint(l.left + 2, y));
        EXPECT_EQ(plot2DData().ActiveTrace, trace);
    }
    EXPECT_EQ(BuildLegendModel().rows[0].text, QStringLiteral("* DIPOLE.F2"));
    run(121, 0);
    setLibraryFolder(QString());
}

// Without a primary trace the Control Center offers only what Trace View allows: Open, and FF Tab
// and FF Plot disabled; the grid shows no description and no row markers, and File > Open asks
// for the primary trace. Once one is open FF Tab and FF Plot work; leaving brings all back.
TEST_F(TraceViewWiring, ControlCenterBeforeAndAfterThePrimaryTrace) {
    shell->ShowControlCenter();
    frmMainMenu* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    dialogs->answerMsgBox(mb::OK);
    dialogs->cancelFile();
    run(121, -1);
    ASSERT_TRUE(shellState().TraceViewMode);
    for (int i = 1; i <= 11; ++i) {
        EXPECT_EQ(cc->cmdMMAction(i)->isVisibleTo(cc), i == 1 || i == 7 || i == 11) << i;
    }
    EXPECT_FALSE(cc->cmdMMAction(7)->isEnabled());
    EXPECT_FALSE(cc->cmdMMAction(11)->isEnabled());
    EXPECT_TRUE(
        cc->gridCaption()->text().startsWith(QStringLiteral("* No Primary Trace Selected *")))
        << cc->gridCaption()->text().toStdString();
    for (int r = 0; r < cc->Grid1()->rowCount(); ++r) {
        EXPECT_TRUE(cc->Grid1()->item(r, 0)->text().isEmpty()) << r;
        EXPECT_TRUE(cc->Grid1()->item(r, 2)->text().isEmpty()) << r;
        EXPECT_FALSE(cc->Grid1()->item(r, 1)->font().bold()) << r;
    }
    EXPECT_EQ(cc->menuItem(QStringLiteral("mnuFileOpen"))->text(),
              QStringLiteral("&Open Primary Trace"));
    EXPECT_TRUE(cc->lblCalcEng()->text().isEmpty());

    setLibraryFolder(testsupport::buildDir());
    const QString old = dir.filePath(QStringLiteral("DIPOLE.F2"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldFile{}.bytes());
    }
    dialogs->answerFile({old});
    cc->menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    ASSERT_TRUE(dispatchState().TraceViewHasData) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(cc->cmdMMAction(7)->isEnabled());
    EXPECT_TRUE(cc->cmdMMAction(11)->isEnabled());
    EXPECT_FALSE(cc->gridCaption()->text().startsWith(QStringLiteral("* No Primary")));

    run(121, 0);
    EXPECT_FALSE(shellState().TraceViewMode);
    for (int i = 1; i <= 11; ++i) {
        EXPECT_TRUE(cc->cmdMMAction(i)->isVisibleTo(cc)) << i;
    }
    EXPECT_EQ(cc->menuItem(QStringLiteral("mnuFileOpen"))->text(),
              QStringLiteral("&Open Description. . ."));
    setLibraryFolder(QString());
    cc->hide();
}

TEST(TraceFiles, ReaderByExtension) {
    struct Case {
        const char* name;
        int32_t reader;
    };
    const Case cases[] = {{"x.PF", 1}, {"x.pf3", 1}, {"x.P12", 1}, {"x.ENT", 2}, {"x.F3", 2},
                          {"x.Q1", 0}, {"x.P", 0},   {"x.P0", 0},  {"x", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TraceReaderOf(QString::fromLatin1(c.name)), c.reader) << c.name;
    }
}

}  // namespace
