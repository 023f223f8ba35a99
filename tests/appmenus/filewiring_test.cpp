// Open, Add and Save As as the running program reaches them: the dispatcher's commands through
// the program's own ports (installProgramPorts), the file dialogs answered by a scripted port.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "calc/sweepahead.h"
#include "calcrun/nec2cdirect.h"
#include "common/filewrite.h"
#include "common/messages.h"
#include "common/ownfiles.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "files/descfilekinds.h"
#include "files/undo.h"
#include "fullfolder.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "plot/plot2d.h"
#include "results/ui/frmeditor.h"
#include "state/nearfieldsetup.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>

namespace {

class FileWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetUndoState();
        resetNearFieldState();
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        WorkFileNames& n = workFileNames();
        const QString work = dir.path() + QLatin1Char('/');
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        n.tempFilePath = work + QStringLiteral("$NTEMP");
        QDir().mkpath(n.undoFolder);
        cfg().EN7Path = work;
        cfg().OF7Path = work;
        cfg().TF7Path = work;
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }
    MMOut run(int32_t code, int32_t option = 0) {
        MMOut out;
        RunMM(code, option, out, false, VVariant(), false, 0);
        return out;
    }
    // Runs go to the own engine, working in the test's folder.
    void useOwnEngine() {
        startValues().engineFolder = testsupport::buildDir() + QStringLiteral("/x64/");
        startValues().engineWorkFolder = dir.path() + QLatin1Char('/');
        engineState().CurCEType = cetype::NEC2;
        startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
            VVariant(QStringLiteral("QXCalc_70_x64"));
    }
    // A sweep of steps from 280 MHz by 2 that writes its data file with the source data and
    // currents of every step.
    static void setSweep(const QString& dataFile, int steps) {
        CalcState& cs = calcState();
        cs.SweepOptions =
            sweepbit::On | sweepbit::DataFile | sweepbit::SourceData | sweepbit::Currents;
        cs.SweepStartMHz = 280.0f;
        cs.SweepStepMHz = 2.0f;
        cs.SweepStopMHz = 280.0f + 2.0f * float(steps - 1);
        cs.SweepStepCount = steps;
        cs.SweepDataFileName = dataFile;
    }
    // Src Dat through the own engine, working in the test's folder.
    void runSourceDataOnOwnEngine() {
        useOwnEngine();
        setOutputWaitSleeper([](int) {});
        MarkDescChanged(5, false);
        dialogs->clear();
        run(reportkind::SourceData);
        setOutputWaitSleeper({});
    }
    // A description unlike the default: two wires of their own lengths and a new frequency.
    static void shapeDescription() {
        Description& d = curDesc();
        d.DescRecord.FreqMHz = 14.1f;
        d.WireEnds(3, 1, 1) = -5.0f;
        d.WireEnds(3, 2, 1) = 5.1f;
        d.WireSegs(1) = 21;
        d.WireDia(1) = 0.0025f;
        // A voltage source: the deck then feeds the wire itself, with no network around it.
        d.SrcType(1) = QStringLiteral("V");
        NormalizeDescription(QString(), false, 0);
        calcState().CurFreqMHz = d.DescRecord.FreqMHz;
    }
    // Opens a deck whose comments ("from the deck") are its notes, written afresh in the test's
    // folder as cmt.nec.
    void openCommentedDeck() {
        const QString deck = dir.filePath(QStringLiteral("cmt.nec"));
        {
            QFile f(deck);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(
                "CM a dipole\r\nCM from the deck\r\nCE\r\nGW 1 11 0 0 -5.1 0 0 5.1 .001\r\n"
                "GE 0\r\nEX 0 1 6 0 1 0\r\nFR 0 1 0 0 14.2 0\r\nEN\r\n");
        }
        dialogs->answerFile({deck});
        run(101);
        ASSERT_EQ(workFileNames().descFilePath, deck);
    }
    static void expectSameGeometry(const Description& a, const Description& b, float tol) {
        ASSERT_EQ(a.DescRecord.NWires, b.DescRecord.NWires);
        EXPECT_NEAR(a.DescRecord.FreqMHz, b.DescRecord.FreqMHz, 1e-4);
        EXPECT_EQ(a.DescRecord.NSources, b.DescRecord.NSources);
        for (int w = 1; w <= a.DescRecord.NWires; ++w) {
            EXPECT_EQ(a.WireSegs(w), b.WireSegs(w)) << w;
            EXPECT_NEAR(a.WireDia(w), b.WireDia(w), tol) << w;
            for (int e = 1; e <= 2; ++e) {
                for (int c = 1; c <= 3; ++c) {
                    EXPECT_NEAR(a.WireEnds(c, e, w), b.WireEnds(c, e, w), tol) << w << e << c;
                }
            }
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

// Save As in each format, then Open of the file written: the description comes back as it was
// and becomes the current file; Save As over a read-only file writes nothing.
TEST_F(FileWiring, SaveAsAndOpenRoundTrip) {
    struct Case {
        const char* name;
        bool blockSwitch;
        float tol;
        int32_t kind;  // what the program then takes the current file for
    };
    const Case cases[] = {{"rt.QX", false, 0.0f, descfilekind::Record},
                          {"rt.QX1", true, 0.0f, descfilekind::Block},
                          {"rt.NEC", false, 1e-4f, descfilekind::Nec}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileState().SpecialSwitches[2] = c.blockSwitch;
        NewDescription(QString(), true);
        shapeDescription();
        const Description saved = curDesc();
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        dialogs->answerFile({path});
        MMOut out = run(102);
        EXPECT_EQ(out.itemStatus, 0) << dialogs->messages().join('|').toStdString();
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(workFileNames().descFilePath, path);
        EXPECT_TRUE(dialogs->asked()[0].file.save);

        NewDescription(QStringLiteral("other"), true);
        dialogs->clear();
        dialogs->answerFile({path});
        run(101);
        EXPECT_EQ(workFileNames().descFilePath, path);
        EXPECT_EQ(workFileNames().descFileKind, c.kind);
        expectSameGeometry(saved, curDesc(), c.tol);
        dialogs->clear();
    }
    // Without the block switch a .QX1 file is taken for a record file, as its reader takes it.
    fileState().SpecialSwitches[2] = false;
    SetDescFileName(dir.filePath(QStringLiteral("legacy.QX1")));
    EXPECT_EQ(workFileNames().descFileKind, descfilekind::Record);
}

// Add puts the file's wires after the current ones and keeps the current file name.
TEST_F(FileWiring, AddAppendsTheFilesWires) {
    shapeDescription();
    const QString path = dir.filePath(QStringLiteral("add.QX"));
    dialogs->answerFile({path});
    run(102);
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    SetDescFileName(dir.filePath(QStringLiteral("current.QX")));
    const int before = curDesc().DescRecord.NWires;
    dialogs->clear();
    dialogs->answerFile({path});
    run(101, 1);
    EXPECT_EQ(curDesc().DescRecord.NWires, before + 1)
        << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(workFileNames().descFilePath, dir.filePath(QStringLiteral("current.QX")));
    EXPECT_FALSE(dialogs->asked()[0].file.save);
}

// A damaged or missing file leaves the description and its file name as they were, and the
// message names the file; Cancel in the dialog does nothing at all.
TEST_F(FileWiring, FailedOpenKeepsTheDescription) {
    shapeDescription();
    const QString current = dir.filePath(QStringLiteral("current.QX"));
    SetDescFileName(current);
    const Description before = curDesc();
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no file at all
    };
    const Case cases[] = {{"junk.QX", QByteArray("not a description at all")},
                          {"missing.QX", QByteArray()},
                          {"empty.NEC", QByteArray("CM nothing\nCE\nEN\n")},
                          {"junk.QX1", QByteArray(40, '\x7f')}};
    fileState().SpecialSwitches[2] = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        dialogs->clear();
        dialogs->answerFile({path});
        run(101);
        EXPECT_EQ(workFileNames().descFilePath, current);
        expectSameGeometry(before, curDesc(), 0.0f);
        const QStringList shown = dialogs->messages();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.last().contains(path)) << shown.join('|').toStdString();
    }
    dialogs->clear();
    dialogs->cancelFile();
    run(101);
    EXPECT_EQ(workFileNames().descFilePath, current);
    EXPECT_EQ(dialogs->messages().size(), 0);
}

// Save As to a name whose notes differ from the current ones asks once; Yes puts the current
// notes there, No keeps the name's own, Cancel saves nothing. Equal notes (whatever their case)
// or no notes (nothing but blank lines) on either side ask nothing.
TEST_F(FileWiring, SaveAsCarriesTheNotesAsAnswered) {
    struct Case {
        const char* name;
        const char* currentNotes;  // nullptr: no notes file
        const char* targetNotes;
        int answer;              // 0: no question expected
        const char* notesAfter;  // nullptr: no notes file
        bool saved;
    };
    const Case cases[] = {
        {"yes", "current", "old", mb::Yes, "current", true},
        {"no", "current", "old", mb::No, "old", true},
        {"cancel", "current", "old", mb::Cancel, "old", false},
        {"only the target's, deleted", nullptr, "old", mb::Yes, nullptr, true},
        {"only the current, copied", "current", nullptr, mb::Yes, "current", true},
        {"equal", "Same", "same", 0, "same", true},
        {"neither", nullptr, nullptr, 0, nullptr, true},
        {"blank lines only, as an imported deck leaves them", "\r\n\r\n\r\n\r\n", nullptr, 0,
         nullptr, true},
    };
    const auto write = [](const QString& path, const char* text) {
        QFile::remove(path);
        if (text != nullptr) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
    };
    const QString current = dir.filePath(QStringLiteral("cur.QX"));
    const QString target = dir.filePath(QStringLiteral("new.QX"));
    const QString targetNotes = dir.filePath(QStringLiteral("new.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        write(dir.filePath(QStringLiteral("cur.txt")), c.currentNotes);
        write(targetNotes, c.targetNotes);
        SetDescFileName(current);
        dialogs->clear();
        dialogs->answerFile({target});
        if (c.answer != 0) {
            dialogs->answerNotesAction(c.answer);
        }
        run(102);
        int asked = 0;
        for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
            if (r.kind == ScriptedDialogPort::Kind::NotesAction) {
                ++asked;
                EXPECT_EQ(r.title, QStringLiteral("new.QX"));
                EXPECT_EQ(r.prompt, QString::fromLatin1(c.currentNotes));
                EXPECT_EQ(r.defaultText, QString::fromLatin1(c.targetNotes));
            }
        }
        EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(target), c.saved);
        EXPECT_EQ(workFileNames().descFilePath, c.saved ? target : current);
        if (c.notesAfter == nullptr) {
            EXPECT_FALSE(QFileInfo::exists(targetNotes));
        } else {
            QFile f(targetNotes);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray(c.notesAfter));
        }
    }
}

// Notes that cannot be read (here a folder where the notes file belongs) are neither compared,
// asked about nor replaced: the user is told and both sides stay; the description is saved. Notes
// are shown in the question as the notes window reads them.
TEST_F(FileWiring, SaveAsLeavesNotesItCannotReadAlone) {
    struct Case {
        const char* name;
        const char* currentNotes;  // nullptr: a folder in its place
        const char* targetNotes;
        const char* message;  // the file named as unreadable; nullptr: the question is asked
        QString asked;
    };
    const Case cases[] = {
        {"current notes unreadable", nullptr, "old", "cur.txt", QString()},
        {"target notes unreadable", "current", nullptr, "new.txt", QString()},
        {"text of the notes window",
         "50 \xb0"
         "C",
         "x", nullptr, QString::fromUtf8("50 \u00b0C")},
    };
    const auto place = [](const QString& path, const char* text) {
        QDir(path).removeRecursively();
        QFile::remove(path);
        if (text == nullptr) {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
            return;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QString current = dir.filePath(QStringLiteral("cur.QX"));
    const QString target = dir.filePath(QStringLiteral("new.QX"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        place(dir.filePath(QStringLiteral("cur.txt")), c.currentNotes);
        place(dir.filePath(QStringLiteral("new.txt")), c.targetNotes);
        SetDescFileName(current);
        dialogs->clear();
        dialogs->answerFile({target});
        if (c.message == nullptr) {
            dialogs->answerNotesAction(mb::No);
        }
        run(102);
        QStringList questions;
        for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
            if (r.kind == ScriptedDialogPort::Kind::NotesAction) {
                questions << r.prompt;
            }
        }
        EXPECT_TRUE(QFileInfo::exists(target));
        if (c.message != nullptr) {
            EXPECT_TRUE(questions.isEmpty());
            ASSERT_EQ(dialogs->messages().size(), 1);
            EXPECT_TRUE(dialogs->messages()[0].startsWith(
                QStringLiteral("The antenna notes file ") + dir.filePath(c.message) +
                QStringLiteral(" cannot be read")))
                << dialogs->messages()[0].toStdString();
            for (const char* side : {"cur.txt", "new.txt"}) {
                const QString path = dir.filePath(QString::fromLatin1(side));
                const char* text = QLatin1String(side) == QLatin1String("cur.txt") ? c.currentNotes
                                                                                   : c.targetNotes;
                if (text == nullptr) {
                    EXPECT_TRUE(QFileInfo(path).isDir()) << side;
                } else {
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << side;
                    EXPECT_EQ(f.readAll(), QByteArray(text)) << side;
                }
            }
        } else {
            EXPECT_EQ(questions, QStringList({c.asked}));
        }
    }
}

// A NEC deck saved under a new name carries the current notes as comment cards only when the
// user let them go along.
TEST_F(FileWiring, SaveAsNecDeckCarriesTheNotesAsAnswered) {
    struct Case {
        int answer;
        bool notesInDeck;
    };
    const Case cases[] = {{mb::Yes, true}, {mb::No, false}};
    const QString deck = dir.filePath(QStringLiteral("deck.NEC"));
    {
        QFile f(dir.filePath(QStringLiteral("cur.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Measured 1.2 SWR");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QFile::remove(deck);
        QFile::remove(dir.filePath(QStringLiteral("$NTEMP_deck.txt")));
        SetDescFileName(dir.filePath(QStringLiteral("cur.QX")));
        dialogs->clear();
        dialogs->answerFile({deck});
        dialogs->answerNotesAction(c.answer);
        run(102);
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(f.readAll().contains("Measured 1.2 SWR"), c.notesInDeck);
    }
}

// Ending the program leaves in LAST.QX the description it had, and beside it that description's
// notes, which the next start opens as its current notes; a description without notes leaves no
// earlier notes there. A LAST.txt the program did not write is the user's: it stays.
TEST_F(FileWiring, ExitLeavesTheNotesWithTheLastDescription) {
    struct Case {
        const char* name;
        const char* notes;  // nullptr: the description has none
        const char* lastNotesBefore;
        bool lastNotesOwn;           // an earlier exit wrote them
        const char* lastNotesAfter;  // nullptr: none
        // Saved since in the program's own notes window: still the notes the exit wrote.
        bool editedInWindow = false;
    };
    const Case cases[] = {
        {"notes go along", "mine", "stale", true, "mine"},
        {"no notes, the user's LAST.txt stays", nullptr, "stale", false, "stale"},
        {"notes, the user's LAST.txt stays", "mine", "the user's", false, "the user's"},
        {"notes go along over LAST.txt edited in its window", "mine", "stale", true, "mine", true},
        {"no notes, LAST.txt edited in its window goes", nullptr, "stale", true, nullptr, true},
    };
    const QString lastNotes = dir.filePath(QStringLiteral("LAST.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString notes = dir.filePath(QStringLiteral("ant.txt"));
        QFile::remove(notes);
        if (c.notes != nullptr) {
            QFile f(notes);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.notes);
        }
        {
            QFile::remove(lastNotes);
            QFile f(lastNotes);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.lastNotesBefore);
        }
        if (c.lastNotesOwn) {
            RecordOwnFile(lastNotes);
        }
        if (c.editedInWindow) {
            ASSERT_FALSE(OpenFileInEditor(lastNotes, false, true, true, false));
            frmEditor* window = TextWindowOn(lastNotes);
            ASSERT_NE(window, nullptr);
            window->scinWrap().SetText(QStringLiteral("edited in the window\r\n"));
            window->Save();
            ASSERT_FALSE(window->holdsUnsavedText()) << dialogs->messages().join('|').toStdString();
            window->close();
        }
        SetDescFileName(dir.filePath(QStringLiteral("ant.QX")));
        dialogs->clear();
        EXPECT_EQ(run(120).result, 1);
        EXPECT_TRUE(dialogs->asked().isEmpty());
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("LAST.QX"))));
        if (c.lastNotesAfter == nullptr) {
            EXPECT_FALSE(QFileInfo::exists(lastNotes));
        } else {
            QFile f(lastNotes);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray(c.lastNotesAfter));
        }
        // The notes stay with their own description too.
        EXPECT_EQ(QFileInfo::exists(notes), c.notes != nullptr);
    }
}

// The notes LAST.QX takes at the end are a deck's own: its comments as the open read them. A file
// of the user's that stands under the deck's working notes name is none of its notes: it goes
// nowhere and stays as it is.
TEST_F(FileWiring, ExitCarriesNoUsersFileAsTheDecksNotes) {
    using testsupport::UserKind;
    const QString working = dir.filePath(QStringLiteral("$NTEMP_cmt.txt"));
    const QString lastNotes = dir.filePath(QStringLiteral("LAST.txt"));
    const std::optional<UserKind> rows[] = {std::nullopt, UserKind::Regular, UserKind::ReadOnly,
                                            UserKind::Fifo, UserKind::Link};
    for (const auto& planted : rows) {
        SCOPED_TRACE(planted ? testsupport::userKindName(*planted) : "the deck's own notes");
        QFile::remove(lastNotes);
        dialogs->clear();
        ASSERT_NO_FATAL_FAILURE(openCommentedDeck());
        // Nor is a file planted there in the row before asked about as the deck's changed notes.
        EXPECT_EQ(dialogs->messages().join('|').toStdString(), std::string());
        ASSERT_TRUE(QFileInfo(working).isFile());
        QString before;
        if (planted) {
            QFile::remove(working);
            testsupport::plantUserEntry(working, *planted, dir.filePath(QStringLiteral("outside")));
            before = testsupport::lookAtEntry(working);
        }
        dialogs->clear();
        EXPECT_EQ(run(120).result, 1);
        if (planted) {
            EXPECT_FALSE(QFileInfo::exists(lastNotes) || QFileInfo(lastNotes).isSymLink());
            EXPECT_EQ(testsupport::lookAtEntry(working), before);
            QFile(working).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(working);
        } else {
            QFile f(lastNotes);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("from the deck"));
        }
    }
}

// Notes typed for a deck and not put into it at the exit live only in the instance folder, which
// goes at the end: where LAST.txt is the user's, whatever it is, it stays and they are kept aside,
// told.
TEST_F(FileWiring, ExitKeepsADecksTypedNotesAsideWhereLastNotesAreTheUsers) {
    using testsupport::UserKind;
    const QString lastNotes = dir.filePath(QStringLiteral("LAST.txt"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    // A pipe or a folder cannot even be read as notes.
    for (const UserKind kind : {UserKind::Regular, UserKind::ReadOnly, UserKind::Fifo,
                                UserKind::Link, UserKind::Folder}) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        QFile::remove(lastNotes);
        QDir(lastNotes).removeRecursively();
        QDir(outside).removeRecursively();
        testsupport::plantUserEntry(lastNotes, kind, outside);
        const QString users = testsupport::lookAtEntry(lastNotes);
        dialogs->clear();
        ASSERT_NO_FATAL_FAILURE(openCommentedDeck());
        // Saved in the notes window, which puts its save on the record.
        const QString working = dir.filePath(QStringLiteral("$NTEMP_cmt.txt"));
        QString why;
        ASSERT_TRUE(SaveWholeFile(working, "from the deck\r\ntyped, not for the deck\r\n", &why));
        RecordOwnFile(working);
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);  // not into the deck
        EXPECT_EQ(run(120).result, 1);
        EXPECT_EQ(testsupport::lookAtEntry(lastNotes).toStdString(), users.toStdString());
        const QStringList kept =
            QDir(dir.path()).entryList({QStringLiteral("UnsavedText_*")}, QDir::Files);
        EXPECT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
        for (const QString& name : kept) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("typed, not for the deck"));
            f.remove();
        }
    }
}

// Save As over a read-only file in each format is refused with the save command's own message,
// even for root, whose rights would pass over the mode: the file keeps its bytes and its mode.
TEST_F(FileWiring, SaveAsOverReadOnlyFileIsRefused) {
    for (const char* name : {"ro.QX", "ro.QX1", "ro.NEC"}) {
        SCOPED_TRACE(name);
        fileState().SpecialSwitches[2] = QString::fromLatin1(name).endsWith(QLatin1String("1"));
        const QString path = dir.filePath(QString::fromLatin1(name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        SetDescFileName(dir.filePath(QStringLiteral("current.QX")));
        dialogs->clear();
        dialogs->answerFile({path});
        run(102);
        EXPECT_FALSE(QFileInfo(path).permissions().testFlag(QFile::WriteOwner));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep"));
        EXPECT_EQ(workFileNames().descFilePath, dir.filePath(QStringLiteral("current.QX")));
        EXPECT_EQ(dialogs->messages(), QStringList{MessageText(328)});
    }
}

// Save As that the check before saving stops says that nothing was saved, after the check's own
// word on what is wrong; no file dialog comes and no file is written.
TEST_F(FileWiring, SaveAsStoppedByTheCheckSaysSo) {
    struct Case {
        const char* what;
        std::function<void(Description&)> spoil;
        QString why;  // the check's own message, shown first
    };
    const Case cases[] = {
        {"zero-length wire kept",
         [](Description& d) {
             DescArrayTools().InsertDefaultWires(d, d.DescRecord.NWires, 1,
                                                 d.DescRecord.NWires + 1);
         },
         QStringLiteral("One or more wires have zero length.\r\nWould you like to delete all the "
                        "zero-length wires?")},
        {"load on a missing wire",
         [](Description& d) {
             DescArrayTools().ResizeLoads(d, 1, false);
             d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 5.0f;
             d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50.0f;
         },
         QStringLiteral("One or more loads are incorrectly placed.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        c.spoil(curDesc());
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);
        run(102);
        // The box that says the file was not saved names the error, which the check's box may
        // have put as a question.
        EXPECT_EQ(dialogs->messages(),
                  (QStringList{c.why, QStringLiteral("The description was not saved, since it has "
                                                     "an error:\r\n\r\n") +
                                          c.why.section(QStringLiteral("\r\n"), 0, 0)}));
        for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
            EXPECT_NE(r.kind, ScriptedDialogPort::Kind::FileDialog);
        }
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.QX")}, QDir::Files).isEmpty());
    }
}

// On a full disk no save empties or leaves a file, the user is told, the description keeps its
// name, Exit is called off with LAST.QX as it was, and no undo step rests on an empty snapshot.
TEST_F(FileWiring, FullDiskKeepsTheFilesAndTellsTheUser) {
    const QByteArray good("good old file");
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "small full file system" : "injected write failure");
        const QString full =
            dir.filePath(mounted ? QStringLiteral("fullfs") : QStringLiteral("injected"));
        FullFolder folder(full, mounted,
                          {{QStringLiteral("good.QX"), good},
                           {QStringLiteral("good.NEC"), good},
                           {QStringLiteral("LAST.QX"), good}});
        if (!folder.ready()) {
            ASSERT_TRUE(mounted) << "the injected failure needs no rights";
            std::cout << "[   NOTE   ] this machine mounts no file system for the test; the "
                         "full disk is met through the injected write failure only\n";
            continue;
        }
        shapeDescription();
        const QString current = dir.filePath(QStringLiteral("current.QX"));
        for (const char* name : {"new.QX", "new.NEC", "good.QX", "good.NEC"}) {
            SCOPED_TRACE(name);
            SetDescFileName(current);
            dialogs->clear();
            const QString target = full + QLatin1Char('/') + QString::fromLatin1(name);
            const bool existed = QFileInfo::exists(target);
            dialogs->answerFile({target});
            run(102);
            EXPECT_EQ(workFileNames().descFilePath.toStdString(), current.toStdString());
            EXPECT_FALSE(dialogs->messages().isEmpty());
            if (existed) {
                EXPECT_EQ(folder.read(QString::fromLatin1(name)), good);
            } else {
                EXPECT_FALSE(QFileInfo::exists(target)) << QFileInfo(target).size();
            }
        }

        // Exit with the description folder full.
        cfg().EN7Path = full + QLatin1Char('/');
        SetDescFileName(current);
        dialogs->clear();
        EXPECT_EQ(run(120).result, 0);
        EXPECT_EQ(folder.read(QStringLiteral("LAST.QX")), good);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_TRUE(dialogs->messages().last().contains(QStringLiteral("Last.qx")));
        cfg().EN7Path = dir.path() + QLatin1Char('/');

        // A change recorded for undo with the temporary folder full.
        WorkFileNames& n = workFileNames();
        const QString undoBefore = n.undoFolder;
        n.undoFolder = full;
        n.undoFolderSlash = full + QLatin1Char('/');
        resetUndoState();
        SnapshotTag tag{1, 0, 0, 0, 0, 0};
        WriteUndoTmp(tag);
        AddUndo(QStringLiteral("change"), true, 1, 0, QStringLiteral("test"));
        EXPECT_TRUE(undoState().UndoList.isEmpty());
        n.undoFolder = undoBefore;
        n.undoFolderSlash = undoBefore + QLatin1Char('/');
        resetUndoState();
    }
}

// Notes carried by Save As replace the ones beside the new name only once the copy is whole: on
// a disk that has no room for them the notes there stay, and the user is told.
TEST_F(FileWiring, NotesThatDoNotFitLeaveTheNotesThereAsTheyWere) {
    const QString full = dir.filePath(QStringLiteral("fullfs"));
    FullFolder folder(full, true, {{QStringLiteral("new.txt"), QByteArray("old notes")}});
    if (!folder.ready()) {
        GTEST_SKIP() << "this machine mounts no file system for the test";
    }
    const QString current = dir.filePath(QStringLiteral("cur.QX"));
    {
        // More than the page the old notes free.
        QFile f(dir.filePath(QStringLiteral("cur.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'n'));
    }
    SetDescFileName(current);
    dialogs->clear();
    dialogs->answerFile({full + QStringLiteral("/new.QX")});
    dialogs->answerNotesAction(mb::Yes);
    run(102);
    EXPECT_EQ(folder.read(QStringLiteral("new.txt")), QByteArray("old notes"));
    EXPECT_TRUE(dialogs->messages()
                    .join(QLatin1Char('|'))
                    .contains(QStringLiteral("Unable to copy the antenna notes to ") + full +
                              QStringLiteral("/new.txt")))
        << dialogs->messages().join(QLatin1Char('|')).toStdString();
}

// A disk that fills in the middle of a frequency sweep: the user is told the cause at the step it
// happened, and the data file keeps the steps written before it, each whole: it is the file a
// sweep of just those steps writes.
TEST_F(FileWiring, FullDiskLaterInASweepNamesTheCauseAndKeepsTheWholeSteps) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    useOwnEngine();
    setOutputWaitSleeper([](int) {});
    WorkFileNames& n = workFileNames();
    n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    n.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    // A sweep of the given steps from 280 MHz by 2.
    auto sweep = [&](const QString& dataFile, int steps) {
        testsupport::Watchdog watchdog(QStringLiteral("sweep"));
        setSweep(dataFile, steps);
        MarkDescChanged(5, true);
        dialogs->clear();
        dispatchServices().RunCalculation(true);
    };
    // The report heads carry the time of the run.
    auto withoutClock = [](const QString& path) {
        QFile f(path);
        static const QRegularExpression clock(QStringLiteral(
            R"(\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4}|\d{1,2}:\d{2}(:\d{2})?(\s?[AaPp][Mm])?)"));
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(f.readAll()).replace(clock, QStringLiteral("<clock>"))
                   : QStringLiteral("<missing>");
    };
    const QString roomy = dir.filePath(QStringLiteral("roomy.txt"));
    sweep(roomy, 30);
    const qint64 wholeSweep = QFileInfo(roomy).size();
    ASSERT_GT(wholeSweep, 0) << dialogs->messages().join('|').toStdString();

    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "small file system that fills" : "injected write failure");
        const QString full =
            dir.filePath(mounted ? QStringLiteral("fillsfs") : QStringLiteral("fillsinj"));
        FullFolder folder(full, mounted, {});
        if (!folder.ready()) {
            ASSERT_TRUE(mounted) << "the injected failure needs no rights";
            continue;
        }
        if (mounted) {
            // Room for about a third of the sweep, in whole pages.
            const QString filler = full + QStringLiteral("/filler");
            const qint64 room = std::max<qint64>(4096, wholeSweep / 3 / 4096 * 4096);
            ASSERT_TRUE(
                QFile::resize(filler, std::max<qint64>(0, QFileInfo(filler).size() - room)));
        } else {
            // Decided at each write rather than on a timer, which a busy machine may not turn
            // before the sweep is over.
            setWriteFailurePrefix(full + QLatin1Char('/'),
                                  [] { return calcState().SweepStep >= 5; });
        }
        const QString data = full + QStringLiteral("/sweep.txt");
        sweep(data, 30);
        setWriteFailurePrefix(QString());
        const QString said = dialogs->messages().join('|');
        static const QRegularExpression stopped(
            QStringLiteral("The frequency sweep was stopped at step (\\d+) of \\d+: (.*)"));
        const QRegularExpressionMatch m = stopped.match(said);
        ASSERT_TRUE(m.hasMatch()) << said.toStdString();
        const int step = m.captured(1).toInt();
        EXPECT_GT(step, 1);
        EXPECT_TRUE(m.captured(2).startsWith(QStringLiteral("No space left on device")))
            << said.toStdString();
        // The steps before it, as a sweep of those steps alone writes them.
        const QString before = dir.filePath(QStringLiteral("before.txt"));
        QFile::remove(before);
        sweep(before, step - 1);
        EXPECT_EQ(withoutClock(data).toStdString(), withoutClock(before).toStdString());
    }
    setOutputWaitSleeper({});
}

// A disk that fills in the middle of a sweep of pattern plots: the 2-D plot shows the steps whose
// pattern files were written, the last of them as its own trace, and not the step the disk had no
// room for, whose results the run had left in the tables.
TEST_F(FileWiring, APatternSweepAFullDiskStopsPlotsTheStepsItsFilesHold) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    useOwnEngine();
    setOutputWaitSleeper([](int) {});
    setSweepEngineCountOverride(1);
    WorkFileNames& n = workFileNames();
    n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    n.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    constexpr int kSteps = 6;
    auto sweep = [&](const QString& plotBase) {
        testsupport::Watchdog watchdog(QStringLiteral("pattern sweep"));
        CalcState& cs = calcState();
        cs.SweepOptions = sweepbit::On | sweepbit::PatternPlots;
        cs.SweepStartMHz = 280.0f;
        cs.SweepStepMHz = 2.0f;
        cs.SweepStopMHz = 280.0f + 2.0f * float(kSteps - 1);
        cs.SweepStepCount = kSteps;
        cs.SweepPlotFileName = plotBase;
        MarkDescChanged(5, true);
        dialogs->clear();
        run(111);
    };
    // One step's pattern file, on a disk with room.
    sweep(dir.filePath(QStringLiteral("roomy")));
    const qint64 perStep = QFileInfo(dir.filePath(QStringLiteral("roomy.P1"))).size();
    ASSERT_GT(perStep, 0) << dialogs->messages().join('|').toStdString();

    const QString full = dir.filePath(QStringLiteral("patfull"));
    FullFolder disk(full, true, {}, "size=1m");
    if (!disk.ready()) {
        GTEST_SKIP() << "this machine mounts no file system for the test";
    }
    // Room for two steps' files and part of a third, in whole pages.
    const qint64 pages = (perStep + 4095) / 4096;
    const QString filler = full + QStringLiteral("/filler");
    ASSERT_TRUE(QFile::resize(
        filler, std::max<qint64>(0, QFileInfo(filler).size() - (2 * pages + pages / 2) * 4096)));
    sweep(full + QStringLiteral("/pat"));
    const QString said = dialogs->messages().join('|');
    static const QRegularExpression stopped(
        QStringLiteral("The frequency sweep was stopped at step (\\d+) of \\d+: No space left"));
    const QRegularExpressionMatch m = stopped.match(said);
    ASSERT_TRUE(m.hasMatch()) << said.toStdString();
    const int done = lastSweepEnd().stepsDone;
    ASSERT_GE(done, 1) << said.toStdString();
    ASSERT_EQ(m.captured(1).toInt(), done + 1);
    for (int k = 1; k <= done; ++k) {
        EXPECT_TRUE(QFileInfo::exists(full + QStringLiteral("/pat.P%1").arg(k))) << k;
    }
    // The plot: the steps the files hold, the last of them the results' own trace.
    const Plot2DData& d = plot2DData();
    ASSERT_EQ(static_cast<int>(d.traces.size()), done) << said.toStdString();
    EXPECT_FLOAT_EQ(d.traces[0].info.Frequency, 280.0f + 2.0f * float(done - 1));
    for (size_t k = 1; k < d.traces.size(); ++k) {
        EXPECT_FLOAT_EQ(d.traces[k].info.Frequency, 280.0f + 2.0f * float(k - 1));
    }
    setSweepEngineCountOverride(0);
    setOutputWaitSleeper({});
}

// A sweep stopped in its course by a failure: the result files list the steps it calculated and
// no row for a step it did not, whatever an older sweep left in them; the log and the user are
// told at which step it stopped and why. Each cause is the real one: a small file system that
// fills, nec2c killed in the middle of a step, a FIFO in the data file's place, an engine that
// can no longer be started, and no nec2c at all.
TEST_F(FileWiring, AStoppedSweepListsOnlyTheStepsItCalculated) {
    const QString realEngine = testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64");
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(realEngine).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    enum class Cause { DiskFills, Nec2cKilled, FifoDataFile, EngineGone, NoNec2c };
    struct Case {
        const char* name;
        Cause cause;
        const char* says;  // what the user is told beside the step
    };
    const Case cases[] = {
        {"small file system full from step 5", Cause::DiskFills, "No space left on device"},
        {"nec2c killed in the third step", Cause::Nec2cKilled, "nec2c was stopped by signal 9"},
        {"a FIFO in the data file's place from step 4", Cause::FifoDataFile, "Not a regular file"},
        {"the engine gone from step 4", Cause::EngineGone, "Unable to run calculating engine"},
        {"no nec2c", Cause::NoNec2c, ""},
    };
    constexpr int kSteps = 12;
    setOutputWaitSleeper([](int) {});
    setSweepEngineCountOverride(1);
    // A row that stops at a failed check must leave nec2c to the tests after it.
    const struct Nec2cBack {
        ~Nec2cBack() { qunsetenv("TARVO_NEC2C"); }
    } nec2cBack;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Watchdog watchdog(QString::fromLatin1(c.name));
        const QString folder = dir.filePath(QStringLiteral("stop%1").arg(++round));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The engine through a link of the test's own, which the engine-gone case removes.
        const QString engines = folder + QStringLiteral("/engines/");
        ASSERT_TRUE(QDir().mkpath(engines));
        ASSERT_TRUE(QFile::link(realEngine, engines + QStringLiteral("QXCalc_70_x64")));
        useOwnEngine();
        startValues().engineFolder = engines;
        startValues().engineWorkFolder = folder + QLatin1Char('/');
        const QString out = folder + QStringLiteral("/out");
        std::unique_ptr<FullFolder> disk;
        if (c.cause == Cause::DiskFills) {
            disk = std::make_unique<FullFolder>(out, true, QMap<QString, QByteArray>{}, "size=1m");
            if (!disk->ready()) {
                std::cout << "[  SKIPPED ] " << c.name << ": no tmpfs can be mounted here\n";
                continue;
            }
            ASSERT_TRUE(QFile::resize(out + QStringLiteral("/filler"), 0));
        } else {
            ASSERT_TRUE(QDir().mkpath(out));
        }
        WorkFileNames& n = workFileNames();
        n.lastZPath = out + QStringLiteral("/LastZ.txt");
        n.lastZSortedPath = out + QStringLiteral("/LastZ_sorted.txt");
        n.lastZBase = out + QStringLiteral("/LastZ");
        const QStringList results = {n.lastZPath, n.lastZSortedPath,
                                     n.lastZBase + QStringLiteral("_src1.s1p")};
        // What an older sweep of the program left, recorded as it records its result files.
        for (const QString& path : results) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("! older sweep\r\n50,1,73,42,1.9,1.9\r\n");
            f.close();
            RecordOwnFile(path, OwnFileKind::SweepResult);
        }
        const QString dataFile = out + QStringLiteral("/sweep.txt");
        c.cause == Cause::NoNec2c ? qputenv("TARVO_NEC2C", QByteArray("/nonexistent/nec2c"))
                                  : qunsetenv("TARVO_NEC2C");

        NewDescription(QString(), true);
        if (c.cause == Cause::Nec2cKilled) {
            curDesc().WireSegs(1) = 241;  // nec2c works long enough to be caught at it
        }
        NormalizeDescription(QString(), false, 0);
        // A few kilobytes a step: the small file system holds the first steps.
        setSweep(dataFile, kSteps);
        CalcState& cs = calcState();
        if (c.cause == Cause::DiskFills) {
            // The pattern file of a step is the first to meet the full disk.
            cs.SweepOptions |= sweepbit::PatternPlots;
            cs.SweepPlotFileName = out + QStringLiteral("/yswp");
        }
        MarkDescChanged(5, true);
        runDriverState().CurMMCode = 111;  // as the Freq Swp button runs it
        SetRunFieldType();
        dialogs->clear();
        sessionLog().pendingLines.clear();

        // The nec2c processes of this sweep, watched closely: the third one is killed at work.
        std::atomic<bool> watching{c.cause == Cause::Nec2cKilled};
        std::atomic<int> killedPid{0};
        std::thread killer([&] {
            QSet<int> seen;
            while (watching && killedPid == 0) {
                for (const int pid : testsupport::processesWorkingIn(folder)) {
                    if (seen.contains(pid) ||
                        QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() !=
                            QStringLiteral("/usr/bin/nec2c")) {
                        continue;
                    }
                    seen.insert(pid);
                    if (seen.size() == 3 && ::kill(pid, SIGKILL) == 0) {
                        killedPid = pid;
                    }
                }
            }
        });
        bool caused = c.cause == Cause::NoNec2c || c.cause == Cause::Nec2cKilled;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (caused || cs.SweepStep < (c.cause == Cause::DiskFills ? 5 : 4)) {
                return;
            }
            caused = true;
            if (c.cause == Cause::DiskFills) {
                QFile filler(out + QStringLiteral("/filler"));
                if (filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                    const QByteArray block(4096, 'x');
                    while (filler.write(block) == block.size()) {
                    }
                }
            } else if (c.cause == Cause::FifoDataFile) {
                QFile::remove(dataFile);
                ::mkfifo(QFile::encodeName(dataFile).constData(), 0600);
            } else if (c.cause == Cause::EngineGone) {
                QFile::remove(engines + QStringLiteral("QXCalc_70_x64"));
            }
        });
        tick.start(5);
        dispatchServices().RunCalculation(true);
        tick.stop();
        watching = false;
        killer.join();
        if (c.cause == Cause::Nec2cKilled) {
            ASSERT_NE(killedPid, 0) << "no third nec2c caught at work";
        }
        ASSERT_TRUE(caused);

        const QString said = dialogs->messages().join('|');
        static const QRegularExpression stopped(
            QStringLiteral("The frequency sweep was stopped at step (\\d+) of %1").arg(kSteps));
        const QRegularExpressionMatch m = stopped.match(said);
        if (!m.hasMatch()) {
            ADD_FAILURE() << said.toStdString();
            continue;
        }
        const int at = m.captured(1).toInt();
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.says))) << said.toStdString();
        switch (c.cause) {
            case Cause::NoNec2c:
                EXPECT_EQ(at, 1);
                break;
            case Cause::Nec2cKilled:
                EXPECT_GE(at, 2);  // the third nec2c seen at work
                break;
            default:
                EXPECT_GE(at, 4);
                EXPECT_LT(at, kSteps);
                break;
        }
        const int done = at - 1;
        EXPECT_EQ(lastSweepEnd().stepsDone, done);
        const QString log = sessionLog().pendingLines;
        EXPECT_TRUE(log.contains(
            QStringLiteral("Frequency sweep stopped at step %1 of %2").arg(at).arg(kSteps)))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("sweep calculations complete")))
            << log.toStdString();

        // Each result file lists the steps done, at their frequencies, or is gone where the disk
        // had no room for it; none is the older sweep's, unless no step was done: then each is
        // the older sweep's, whole.
        for (const QString& path : results) {
            SCOPED_TRACE(path.toStdString());
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(c.cause, Cause::DiskFills);
                continue;
            }
            const QString text = QString::fromLatin1(f.readAll());
            if (done == 0) {
                EXPECT_EQ(text, QStringLiteral("! older sweep\r\n50,1,73,42,1.9,1.9\r\n"));
                continue;
            }
            EXPECT_FALSE(text.contains(QStringLiteral("older sweep")));
            QStringList rows;
            for (const QString& line : text.split(QStringLiteral("\r\n"))) {
                if (!line.isEmpty() && line.at(0).isDigit()) {
                    rows << line;
                }
            }
            ASSERT_EQ(rows.size(), done) << text.toStdString();
            const bool sorted = path == n.lastZSortedPath;
            for (int k = 0; k < done; ++k) {
                const QStringList f2 = rows[k].split(
                    path.endsWith(QStringLiteral(".s1p")) ? QLatin1Char(' ') : QLatin1Char(','));
                ASSERT_GE(f2.size(), 3);
                EXPECT_NEAR(f2[sorted ? 1 : 0].toDouble(), 280.0 + 2.0 * k, 1e-3) << k;
            }
        }
        EXPECT_TRUE(testsupport::noProcessWorkingIn(folder));
    }
    qunsetenv("TARVO_NEC2C");
    setSweepEngineCountOverride(0);
    setOutputWaitSleeper({});
}

// A stopped sweep names the pattern files of an older sweep it removed as a user counts them, a
// run of them by its ends: "yswp.P5 to yswp.P12".
TEST_F(FileWiring, AStoppedSweepNamesTheOlderFilesItRemovedInNumberOrder) {
    const QString realEngine = testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64");
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(realEngine).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    testsupport::Watchdog watchdog(QStringLiteral("two sweeps"));
    setOutputWaitSleeper([](int) {});
    setSweepEngineCountOverride(1);
    const QString engines = dir.filePath(QStringLiteral("engines/"));
    ASSERT_TRUE(QDir().mkpath(engines));
    ASSERT_TRUE(QFile::link(realEngine, engines + QStringLiteral("QXCalc_70_x64")));
    useOwnEngine();
    startValues().engineFolder = engines;
    CalcState& cs = calcState();
    const auto sweep = [&](bool stopAtFour) {
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        setSweep(dir.filePath(QStringLiteral("sweep.txt")), 12);
        cs.SweepOptions |= sweepbit::PatternPlots;
        cs.SweepPlotFileName = dir.filePath(QStringLiteral("yswp"));
        MarkDescChanged(5, true);
        runDriverState().CurMMCode = 111;
        SetRunFieldType();
        dialogs->clear();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (stopAtFour && cs.SweepStep >= 4) {
                QFile::remove(engines + QStringLiteral("QXCalc_70_x64"));
            }
        });
        tick.start(5);
        dispatchServices().RunCalculation(true);
        tick.stop();
    };
    sweep(false);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("yswp.P12"))))
        << dialogs->messages().join('|').toStdString();
    sweep(true);
    const QString said = dialogs->messages().join('|');
    static const QRegularExpression removed(
        QStringLiteral("Removed as an older sweep's: ([^\\r|]*)\\."));
    const QRegularExpressionMatch m = removed.match(said);
    ASSERT_TRUE(m.hasMatch()) << said.toStdString();
    // The whole run by its ends, as a user counts them: a box of a long set fits the screen.
    static const QRegularExpression range(QStringLiteral("^yswp\\.P(\\d+) to yswp\\.P12$"));
    const QRegularExpressionMatch r = range.match(m.captured(1));
    ASSERT_TRUE(r.hasMatch()) << said.toStdString();
    EXPECT_GE(r.captured(1).toInt(), 4) << said.toStdString();
    EXPECT_LE(r.captured(1).toInt(), 10) << said.toStdString();
    setSweepEngineCountOverride(0);
    setOutputWaitSleeper({});
}

// The NEC deck saved from a description is one nec2c runs, and its feed impedance is the one our
// own engine calculates for the description.
TEST_F(FileWiring, SavedNecDeckRunsInNec2c) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "nec2c is missing";
    }
    shapeDescription();
    const QString deck = dir.filePath(QStringLiteral("dipole.NEC"));
    dialogs->answerFile({deck});
    run(102);
    ASSERT_TRUE(QFileInfo::exists(deck)) << dialogs->messages().join('|').toStdString();
    const QString out = dir.filePath(QStringLiteral("dipole.out"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral("/usr/bin/nec2c"),
            {QStringLiteral("-i") + deck, QStringLiteral("-o") + out});
    ASSERT_TRUE(p.waitForFinished(60000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("ANTENNA INPUT PARAMETERS"));
    ASSERT_GE(at, 0) << text.left(2000).toStdString();
    // The first data row after the headings: tag, segment, V re/im, I re/im, Z re/im ...
    const QStringList lines = text.mid(at).split(QLatin1Char('\n'));
    double r = 0;
    double x = 0;
    bool found = false;
    for (const QString& line : lines) {
        const QStringList f2 =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool n0 = false;
        bool n1 = false;
        if (f2.size() >= 8) {
            f2[0].toInt(&n0);
            f2[1].toInt(&n1);
        }
        if (n0 && n1) {
            r = f2[6].toDouble();
            x = f2[7].toDouble();
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << text.mid(at, 1500).toStdString();
    QFile deckFile(deck);
    EXPECT_TRUE(deckFile.open(QIODevice::ReadOnly));
    const std::string deckText = deckFile.readAll().toStdString();
    // A 10.1 m dipole of 2.5 mm wire at 14.1 MHz: near its first resonance.
    EXPECT_GT(r, 50.0) << deckText << text.mid(at, 800).toStdString();
    EXPECT_LT(r, 100.0);
    EXPECT_LT(std::abs(x), 200.0);

    const QString engine = testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64");
    if (!QFileInfo(engine).isExecutable()) {
        GTEST_SKIP() << "the own engine is not built";
    }
    runSourceDataOnOwnEngine();
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    PolarSng v;
    PolarSng c;
    float er = 0;
    float ex = 0;
    double p2 = 0;
    GetSourceLoadData(1, reportkind::SourceData, v, c, er, ex, p2);
    EXPECT_NEAR(er, r, 0.005 * std::abs(r) + 0.01);
    EXPECT_NEAR(ex, x, 0.005 * std::abs(x) + 0.01);
}

}  // namespace

namespace {

// Open on a changed description: Yes saves it under the name chosen, the description keeps its
// own name, and the open goes on (cancelled here, which leaves that name in place).
TEST_F(FileWiring, SaveBeforeOpenKeepsTheDescriptionsName) {
    const QString current = dir.filePath(QStringLiteral("current.QX"));
    SetDescFileName(current);
    SnapshotTag tag{1, 0, 0, 0, 0, 0};
    WriteUndoTmp(tag);
    curDesc().DescRecord.Title = QStringLiteral("Changed");
    AddUndo(QStringLiteral("change"), true, 1, 0, QStringLiteral("test"));
    workFileNames().descModified = true;
    const QString copy = dir.filePath(QStringLiteral("copy.QX"));
    dialogs->answerMsgBox(mb::Yes);
    dialogs->answerFile({copy});
    dialogs->answerMsgBox(mb::OK);
    dialogs->cancelFile();
    MMOut out;
    RunMM(101, 0, out, false, VVariant::null(), false, 0);
    EXPECT_TRUE(QFileInfo::exists(copy)) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(workFileNames().descFilePath, current);
    ASSERT_GE(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages()[1],
              QStringLiteral("Description has been saved. Click Ok to resume the file opening "
                             "process."));
}

// An undo or a redo right after Save As brings back a state that no file holds: Open asks about
// it first, as after any change.
TEST_F(FileWiring, AnUndoOrRedoAfterSaveAsIsAChange) {
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        resetUndoState();
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        const float before = curDesc().DescRecord.FreqMHz;
        SnapshotTag tag{1, 0, 0, 0, 0, 0};
        WriteUndoTmp(tag);
        curDesc().DescRecord.FreqMHz = 145.0f;
        AddUndo(QStringLiteral("change frequency"), true, 0, 0, QStringLiteral("test"));
        if (redo) {
            UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        }
        dialogs->clear();
        dialogs->answerFile({dir.filePath(QStringLiteral("b.QX"))});
        ASSERT_EQ(run(102).itemStatus, 0) << dialogs->messages().join('|').toStdString();
        ASSERT_FALSE(DescHasUnsavedChanges());
        UndoRedo(redo ? QStringLiteral("R") : QStringLiteral("U"), QStringLiteral("test"));
        ASSERT_EQ(curDesc().DescRecord.FreqMHz, redo ? 145.0f : before);
        dialogs->clear();
        dialogs->answerMsgBox(mb::Cancel);
        MMOut out;
        RunMM(101, 0, out, false, VVariant::null(), false, 0);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages()[0],
                  QStringLiteral("Description has changed. Do you want to save it?"));
    }
}

// The undo history belongs to the description it was made on: an open replaces both, so no undo
// can bring the old description back under the new file's name; an added file keeps it.
TEST_F(FileWiring, OpenStartsAnEmptyUndoHistoryAndAddKeepsIt) {
    shapeDescription();
    const QString path = dir.filePath(QStringLiteral("other.QX"));
    dialogs->answerFile({path});
    run(102);
    for (const bool add : {true, false}) {
        SCOPED_TRACE(add ? "add" : "open");
        resetUndoState();
        SnapshotTag tag{1, 0, 0, 0, 0, 0};
        WriteUndoTmp(tag);
        curDesc().DescRecord.Title =
            add ? QStringLiteral("Before adding") : QStringLiteral("Before opening");
        AddUndo(QStringLiteral("change"), true, 1, 0, QStringLiteral("test"));
        ASSERT_EQ(undoState().UndoList.size(), 1);
        workFileNames().descModified = true;
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);
        dialogs->answerFile({path});
        run(101, add ? 1 : 0);
        EXPECT_EQ(undoState().UndoList.size(), add ? 2 : 0)
            << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(CanUndoRedo(false), add);
    }
}

}  // namespace

namespace {

// An EK card forces the extended kernel for the deck it came in only: a deck opened after it,
// without one, is computed and saved as nec2c computes it, with the ordinary kernel.
TEST_F(FileWiring, AnEKCardHoldsOnlyForTheDescriptionItCameWith) {
    const QString engine = testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64");
    if (!haveNec2c() || !QFileInfo(engine).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    // A thick dipole, where the two kernels differ.
    const QByteArray plain =
        "CM thick dipole\nCE\nGW 1 21 0 0 -2.5 0 0 2.5 0.02\nGE 0\nFR 0 1 0 0 28 0\n"
        "EX 0 1 11 0 1 0\nXQ\nEN\n";
    QByteArray withEK = plain;
    withEK.replace("EX 0", "EK 0\nEX 0");
    const auto write = [&](const QString& name, const QByteArray& deck) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(deck);
        return f.fileName();
    };
    const QString first = write(QStringLiteral("ek.nec"), withEK);
    const QString second = write(QStringLiteral("plain.nec"), plain);
    dialogs->answerFile({first});
    run(101);
    ASSERT_EQ(workFileNames().descFilePath, first) << dialogs->messages().join('|').toStdString();
    dialogs->clear();
    dialogs->answerFile({second});
    run(101);
    ASSERT_EQ(workFileNames().descFilePath, second) << dialogs->messages().join('|').toStdString();

    runSourceDataOnOwnEngine();
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    QDir().mkpath(dir.filePath(QStringLiteral("direct")));
    const Nec2cResult direct = runNec2c(dir.filePath(QStringLiteral("direct")), plain);
    ASSERT_TRUE(direct.ok);
    const std::complex<double> z = programImpedance();
    EXPECT_LT(std::abs(z - direct.z) / std::abs(direct.z), 1e-4)
        << z.real() << " + j" << z.imag() << " against nec2c " << direct.z.real() << " + j"
        << direct.z.imag();

    const QString saved = dir.filePath(QStringLiteral("saved.NEC"));
    dialogs->answerFile({saved});
    run(102);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs->messages().join('|').toStdString();
    EXPECT_FALSE(f.readAll().contains("\nEK")) << "the saved deck forces the kernel";
}

}  // namespace
