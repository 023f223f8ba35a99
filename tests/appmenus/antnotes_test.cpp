// Antenna notes as the running program reaches them (installProgramPorts): the Ant Notes
// button and the File menu's notes items.
#include "app/apptestfixture.h"
#include "keptfolders.h"

#include "app/autolink.h"
#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/filecmds.h"
#include "app/folderchoice.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "files/oldtracefixture.h"
#include "fullfolder.h"
#include "model/descops.h"
#include "platform/outsidelib.h"
#include "results/ui/frmeditor.h"
#include "state/calcstate.h"
#include "testsupport.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {
class AntNotesWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        workFileNames().tempFilePath = dir.filePath(QStringLiteral("$NTEMP"));
        cfg().EN7Path = dir.path() + QLatin1Char('/');
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmEditor*>(w)) {
                w->hide();
                w->deleteLater();
            }
        }
        QApplication::processEvents();
        dialogs.reset();
        removeProgramPorts();
        ShellTest::TearDown();
    }
    static QStringList editedFiles() {
        QStringList files;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* e = qobject_cast<frmEditor*>(w); e && e->isVisible()) {
                files << e->fileSpec();
            }
        }
        return files;
    }
    static frmEditor* editorOf(const QString& file) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* e = qobject_cast<frmEditor*>(w);
                e && e->isVisible() && e->fileSpec() == file) {
                return e;
            }
        }
        return nullptr;
    }
    void antNotesButton() {
        MMOut out;
        RunMM(103, 0, out, false, VVariant::null(), false, 0);
    }
    // File > Open with deck picked in the dialog; whether the open was called off.
    bool openPicked(const QString& deck) {
        int32_t status = 0;
        bool cancelled = false;
        bool reportFailure = false;
        dialogs->answerFile({deck});
        OpenDescriptionFile(VVariant::null(), false, 0, status, cancelled, reportFailure);
        return cancelled;
    }
    // A deck opened, its notes typed in their window, and View > TraceView: the window saved at
    // its question, No to keeping them in the deck, no primary trace chosen.
    void enterTraceViewWithDeckNotesTyped() {
        QString working;
        QString first;
        ASSERT_NO_FATAL_FAILURE(useFirstDeck(working, first));
        ASSERT_NO_FATAL_FAILURE(openNamed(first));
        antNotesButton();
        frmEditor* window = editorOf(working);
        ASSERT_NE(window, nullptr) << editedFiles().join('|').toStdString();
        QTest::keyClicks(window->findChild<QsciScintilla*>(),
                         QStringLiteral("TYPED FOR THE DECK "));
        ASSERT_TRUE(window->holdsUnsavedText());
        dialogs->clear();
        dialogs->answerMsgBox(mb::OK);   // "This will end normal program operation."
        dialogs->answerMsgBox(mb::Yes);  // the window: save?
        dialogs->answerMsgBox(mb::No);   // keep them in the deck?
        dialogs->cancelFile();           // no primary trace
        MMOut out;
        RunMM(121, -1, out, false, VVariant::null(), false, 0);
        ASSERT_TRUE(shellState().TraceViewMode) << dialogs->messages().join('|').toStdString();
    }
    // File > Open of deck, then Ant Notes with text typed in their window (working: its file).
    frmEditor* openTypingNotes(const QString& deck, const QString& working, const QString& text) {
        dialogs->clear();
        EXPECT_FALSE(openPicked(deck));
        antNotesButton();
        frmEditor* window = editorOf(working);
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            window->scinWrap().SetText(text);
        }
        return window;
    }
    // The first of two decks opened, notes typed for it saved in their window, and the window
    // closed (Trace View closes every window it finds).
    void deckNotesSaved(QString& working, QString& first, QString& second) {
        ASSERT_NO_FATAL_FAILURE(useTwoDecks(working, first, second));
        frmEditor* window =
            openTypingNotes(first, working, QStringLiteral("typed for the first deck\r\n"));
        ASSERT_NE(window, nullptr);
        window->Save();
        ASSERT_TRUE(textOf(working).startsWith("typed for the first deck"))
            << textOf(working).data();
        window->setExitAnswered(true);
        window->close();
        QApplication::processEvents();
    }
    // The session's end, nobody to ask, keeps nothing of the deck's notes and tells nothing lost.
    static void expectNothingKeptAtTheSessionEnd() {
        const BoxWait was = boxWait();
        boxWait() = BoxWait::SessionEnd;
        bool cancelled = false;
        KeepChangedNecNotes(false, cancelled, true);
        boxWait() = was;
        EXPECT_FALSE(SessionLostWork());
        for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
            ADD_FAILURE() << "kept: " << w.path.toStdString() << " " << w.what.toStdString();
        }
    }
    // What the file holds, "<unread>" where it cannot be read.
    static QByteArray textOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unread>");
    }
    // Two decks of one name, each with notes of its own in its comments.
    void writeTwoDecks(const QString& first, const QString& second) {
        const QByteArray bare = kBareDeck;
        writeDeck(first, "CM First\r\nCM first deck's notes\r\n" + bare);
        writeDeck(second, "CM Second\r\nCM second deck's notes\r\n" + bare);
    }
    // Working notes go in an instance folder of the program's own; working: those of rlc.NEC.
    void useInstanceFolder(QString& working) {
        const QString inst = dir.filePath(QStringLiteral("inst"));
        ASSERT_TRUE(MakeOwnFolder(inst));
        workFileNames().tempFilePath = inst + QStringLiteral("/$NTEMP");
        working = inst + QStringLiteral("/$NTEMP_rlc.txt");
    }
    // The instance folder's working notes, and two decks of one name, a/rlc.NEC and b/rlc.NEC.
    void useTwoDecks(QString& working, QString& first, QString& second) {
        ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
        first = dir.filePath(QStringLiteral("a/rlc.NEC"));
        second = dir.filePath(QStringLiteral("b/rlc.NEC"));
        writeTwoDecks(first, second);
    }
    // The instance folder's working notes, kept texts going to out/, and a commented deck first
    // (a/rlc.NEC) to be opened.
    void useFirstDeck(QString& working, QString& first) {
        ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        cfg().OF7Path = out + QLatin1Char('/');
        first = dir.filePath(QStringLiteral("a/rlc.NEC"));
        writeDeck(first, "CM Dipole\r\nCM old note\r\n" + QByteArray(kBareDeck));
    }
    // File > Save Description As to path (its folder made), with the answers queued before;
    // the save must not fail.
    void saveAs(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        dialogs->answerFile({path});
        bool cancelled = false;
        bool failed = false;
        SaveDescriptionFileAs(cancelled, failed);
        ASSERT_FALSE(failed);
    }
    // As a name given with the command: the deck must open.
    void openNamed(const QString& deck) {
        int32_t status = 0;
        bool cancelled = false;
        bool reportFailure = false;
        dialogs->clear();
        OpenDescriptionFile(VVariant(deck), false, 0, status, cancelled, reportFailure);
        ASSERT_EQ(status, 0) << deck.toStdString();
    }
    static constexpr const char* kBareDeck =
        "CE\r\nGW 1 11 0 0 -5.1 0 0 5.1 .001\r\nGE 0\r\n"
        "EX 0 1 6 0 1 0\r\nFR 0 1 0 0 14.2 0\r\nEN\r\n";
    static void writeDeck(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

// The internal default has no notes: the button and both menu items say so and open nothing.
TEST_F(AntNotesWiring, DefaultDescriptionHasNoNotes) {
    SetDescFileName(QStringLiteral("Internal default"));
    antNotesButton();
    ccMenuPort().EditAntNotes(true);
    ccMenuPort().EditAntNotes(false);
    ASSERT_EQ(dialogs->messages().size(), 3);
    for (const QString& m : dialogs->messages()) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Current description is derived from a Kesta")));
    }
    EXPECT_TRUE(editedFiles().isEmpty());
}

// Missing notes are offered; Yes creates the file and opens it for editing, No does nothing. A
// NEC deck's notes live beside the work files and have no name of their own.
TEST_F(AntNotesWiring, MissingNotesAreCreatedOnYes) {
    struct Case {
        const char* desc;
        int answer;
        const char* notes;  // "" in the instance's work folder
        const char* shownName;
        const char* windowTitle;  // a working file's name is not the user's
        const char* saveAsOffer;  // nor is it a place to keep the notes
    };
    const Case cases[] = {
        {"ant.QX", mb::No, "ant.txt", "ant.txt", "", ""},
        {"ant.QX", mb::Yes, "ant.txt", "ant.txt", "ant.txt", "ant.txt"},
        {"deck.NEC", mb::Yes, "$NTEMP_deck.txt", "for deck.NEC", "Notes of deck.NEC", "deck.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        dialogs->clear();
        SetDescFileName(dir.filePath(QString::fromLatin1(c.desc)));
        const QString notes = dir.filePath(QString::fromLatin1(c.notes));
        dialogs->answerMsgBox(c.answer);
        antNotesButton();
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages()[0], QStringLiteral("Antenna notes file ") +
                                              QString::fromLatin1(c.shownName) +
                                              QStringLiteral(" doesn't exist. Would you like to "
                                                             "create it?"));
        EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("Edit Ant Notes"));
        EXPECT_EQ(QFileInfo::exists(notes), c.answer == mb::Yes);
        EXPECT_EQ(editedFiles().contains(notes), c.answer == mb::Yes);
        if (frmEditor* shown = editorOf(notes)) {
            EXPECT_EQ(shown->windowTitle().toStdString(), c.windowTitle);
            // Saved under a name of the user's, the window shows that name.
            const QString kept = dir.filePath(QStringLiteral("kept.txt"));
            dialogs->answerFile({kept});
            ASSERT_TRUE(shown->SaveAs());
            EXPECT_EQ(dialogs->asked().last().file.fileName.toStdString(),
                      dir.filePath(QString::fromLatin1(c.saveAsOffer)).toStdString());
            EXPECT_EQ(shown->windowTitle().toStdString(), "kept.txt");
            QFile::remove(kept);
        }
    }
    // Existing notes open without a question; "Edit Antenna Notes..." opens the file picked.
    dialogs->clear();
    SetDescFileName(dir.filePath(QStringLiteral("ant.QX")));
    ccMenuPort().EditAntNotes(true);
    EXPECT_TRUE(dialogs->asked().isEmpty());
    // Asked again, the window already open comes forward: a second one on the same file would
    // save over what the first saved.
    ccMenuPort().EditAntNotes(true);
    EXPECT_EQ(editedFiles().count(dir.filePath(QStringLiteral("ant.txt"))), 1);
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs->answerFile({other});
    ccMenuPort().EditAntNotes(false);
    ASSERT_FALSE(dialogs->asked().isEmpty());
    EXPECT_TRUE(dialogs->asked()[0].file.title.startsWith(QStringLiteral("Edit Antenna Notes")));
    EXPECT_TRUE(editedFiles().contains(other));
}

// What the user saves into the program's instance folder is his, and stays when the folder's
// clean-up takes the program's own files: notes of a description he keeps there, made on Yes and
// saved, a file of his edited and saved, a window's text saved under a new name. A deck's working
// notes there stay the program's after the user saves them.
TEST_F(AntNotesWiring, WhatTheUserSavesInTheInstanceFolderStaysHis) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString inst = QFileInfo(working).path();
    const QString notesPath = inst + QStringLiteral("/ant.txt");
    SetDescFileName(inst + QStringLiteral("/ant.QX"));
    dialogs->answerMsgBox(mb::Yes);
    antNotesButton();
    frmEditor* notes = editorOf(notesPath);
    ASSERT_NE(notes, nullptr);
    notes->SetScinWrapText(QStringLiteral("notes of the user's description"));
    ASSERT_TRUE(notes->SaveToPath(notesPath));

    const QString his = inst + QStringLiteral("/freqs.txt");
    {
        QFile f(his);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("7.1\n");
    }
    dialogs->answerFile({his});
    ccMenuPort().EditAntNotes(false);
    frmEditor* edited = editorOf(his);
    ASSERT_NE(edited, nullptr);
    edited->SetScinWrapText(QStringLiteral("7.1\n7.2\n"));
    ASSERT_TRUE(edited->SaveToPath(his));
    const QString savedAs = inst + QStringLiteral("/table.txt");
    ASSERT_TRUE(edited->SaveToPath(savedAs));
    // What the program wrote under a name the user gave there is his to keep, also once he has
    // added to it here: the sweep's files, a print, the frequency list the sweep dialog made for
    // him to fill.
    QStringList yours;
    for (const auto& [name, kind] :
         {std::pair{"list.txt", OwnFileKind::Unnamed}, std::pair{"swd.txt", OwnFileKind::SweepData},
          std::pair{"pattern.txt", OwnFileKind::SweepPattern},
          std::pair{"printed.txt", OwnFileKind::PrintedFile}}) {
        const QString path = inst + QLatin1Char('/') + QLatin1String(name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("written by the program\n");
        }
        RecordOwnFile(path, kind);
        dialogs->answerFile({path});
        ccMenuPort().EditAntNotes(false);
        frmEditor* editor = editorOf(path);
        ASSERT_NE(editor, nullptr) << name;
        editor->SetScinWrapText(
            QStringLiteral("written by the program\nand a note of the user's\n"));
        ASSERT_TRUE(editor->SaveToPath(path)) << name;
        yours << path;
    }

    SetDescFileName(dir.filePath(QStringLiteral("rlc.NEC")));
    dialogs->answerMsgBox(mb::Yes);
    antNotesButton();
    frmEditor* deckNotes = editorOf(working);
    ASSERT_NE(deckNotes, nullptr);
    deckNotes->SetScinWrapText(QStringLiteral("notes of the deck"));
    ASSERT_TRUE(deckNotes->SaveToPath(working));
    EXPECT_TRUE(IsOwnFile(working));

    const QStringList users = QStringList{notesPath, his, savedAs} + yours;
    QStringList before;
    for (const QString& path : users) {
        EXPECT_FALSE(IsOwnFile(path)) << path.toStdString();
        before << testsupport::lookAtEntry(path);
    }
    EXPECT_FALSE(RemoveOwnFolder(OwnRoad::InstanceFolder, inst));
    for (qsizetype i = 0; i < users.size(); ++i) {
        EXPECT_EQ(testsupport::lookAtEntry(users[i]).toStdString(), before[i].toStdString());
    }
}

// Notes that cannot be read (a folder where the file belongs) are named with the reason, by the
// button and by the file picked in "Edit Antenna Notes..."; no window opens and nothing is made.
TEST_F(AntNotesWiring, UnreadableNotesAreReported) {
    const QString notes = dir.filePath(QStringLiteral("ant.txt"));
    ASSERT_TRUE(QDir().mkpath(notes + QStringLiteral("/inside")));
    SetDescFileName(dir.filePath(QStringLiteral("ant.QX")));
    antNotesButton();
    dialogs->answerFile({notes});
    ccMenuPort().EditAntNotes(false);
    const QStringList messages = dialogs->messages();
    ASSERT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Cannot read or create Antenna Notes file due to '")))
        << messages[0].toStdString();
    EXPECT_FALSE(messages[0].endsWith(QStringLiteral("''.")));
    EXPECT_TRUE(messages[1].contains(notes)) << messages[1].toStdString();
    EXPECT_TRUE(editedFiles().isEmpty());
    EXPECT_TRUE(QFileInfo(notes).isDir());
}

// A file with NUL bytes in it (a sweep's pattern file, a text saved as UTF-16) showed only up to
// the first, and a save cut it there. Neither the notes button nor File > Edit File opens one for
// editing: the user is told why, and the file stays as it is.
TEST_F(AntNotesWiring, AFileThatIsNoTextIsNotOpenedForEditing) {
    const QByteArray utf16(
        "\xff\xfe"
        "7\0.\0"
        "1\0\r\0\n\0",
        12);
    const QByteArray binary("P1\0\0\x03\x7f pattern", 14);
    for (const QByteArray& bytes : {utf16, binary}) {
        for (const bool byButton : {true, false}) {
            SCOPED_TRACE(byButton ? "the notes button" : "File > Edit File");
            const QString notes = dir.filePath(QStringLiteral("ant.txt"));
            {
                QFile f(notes);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
            }
            SetDescFileName(dir.filePath(QStringLiteral("ant.QX")));
            dialogs->clear();
            if (byButton) {
                antNotesButton();
            } else {
                dialogs->answerFile({notes});
                ccMenuPort().EditAntNotes(false);
            }
            const QStringList messages = dialogs->messages();
            ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
            EXPECT_TRUE(
                messages[0].contains(notes + QStringLiteral(" holds bytes that are no text")))
                << messages[0].toStdString();
            EXPECT_TRUE(editedFiles().isEmpty());
            QFile f(notes);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes);
        }
    }
}

// File > Edit File on a file open in a text window (also the notes window on LAST.txt) opened a
// second window on it, and whichever saved last dropped what the other had saved: the open
// window comes forward instead. A file another program wrote since the window read it was
// saved over without a word: the save asks first.
TEST_F(AntNotesWiring, AFileInATextWindowIsNotSavedOverWhatAnotherWrote) {
    const QString his = dir.filePath(QStringLiteral("two.txt"));
    {
        QFile f(his);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line one\n");
    }
    for (int open = 0; open < 2; ++open) {
        dialogs->answerFile({his});
        ccMenuPort().OpenFileInEditor(QString(), true, true);  // File > Edit File
    }
    EXPECT_EQ(editedFiles().count(his), 1) << editedFiles().join('|').toStdString();
    // Another program writes the file meanwhile: the window's save asks first.
    frmEditor* window = editorOf(his);
    ASSERT_NE(window, nullptr);
    {
        QFile f(his);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("a line another program added\n");
    }
    window->SetScinWrapText(QStringLiteral("line one\nand the user's line"));
    const auto onDisk = [&his] {
        QFile f(his);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray theirs = onDisk();
    for (const int answer : {mb::No, mb::Yes}) {
        dialogs->clear();
        dialogs->answerMsgBox(answer);
        EXPECT_EQ(window->SaveToPath(his), answer == mb::Yes);
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(
            dialogs->messages()[0].contains(QStringLiteral("was changed since this window "
                                                           "read it")));
        EXPECT_EQ(onDisk() == theirs, answer == mb::No);
    }
    dialogs->clear();
    EXPECT_TRUE(window->SaveToPath(his));  // written by this window last: nothing to ask
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
    // A window opened on a name with no file: a file another program makes there meanwhile is
    // asked about too; a link made there, to a file of the user's, is named as one.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link made there" : "a file made there");
        const QString fresh =
            dir.filePath(link ? QStringLiteral("fresh-link.txt") : QStringLiteral("fresh.txt"));
        const QString target = dir.filePath(QStringLiteral("his-target.txt"));
        dialogs->clear();
        dialogs->answerFile({fresh});
        ccMenuPort().OpenFileInEditor(QString(), true, true);
        frmEditor* made = editorOf(fresh);
        ASSERT_NE(made, nullptr) << dialogs->messages().join('|').toStdString();
        ASSERT_FALSE(QFileInfo::exists(fresh));
        {
            QFile f(link ? target : fresh);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("another program's text\n");
        }
        if (link) {
            ASSERT_TRUE(QFile::link(target, fresh));
        }
        made->SetScinWrapText(QStringLiteral("the window's text"));
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);
        EXPECT_FALSE(made->SaveToPath(fresh));
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("was made since this window")))
            << dialogs->messages()[0].toStdString();
        EXPECT_EQ(dialogs->messages()[0].contains(QStringLiteral("a link to ") + target), link)
            << dialogs->messages()[0].toStdString();
        QFile f(link ? target : fresh);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("another program's text\n"));
        made->close();
    }
    // Another program puts a link at the name, to a file of the user's: the question names
    // where the save would go, and No leaves that file.
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("his other file\n");
    }
    ASSERT_TRUE(QFile::rename(his, his + QStringLiteral(".old")));
    ASSERT_TRUE(QFile::link(other, his));
    dialogs->clear();
    dialogs->answerMsgBox(mb::No);
    EXPECT_FALSE(window->SaveToPath(his));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("is now a link to ") + other))
        << dialogs->messages()[0].toStdString();
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("his other file\n"));
    // A link that leads nowhere stays the user's link: nothing is written.
    ASSERT_TRUE(QFile::remove(his));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere/n.txt")), his));
    dialogs->clear();
    EXPECT_FALSE(window->SaveToPath(his));
    EXPECT_TRUE(QFileInfo(his).isSymLink());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("which is not there")))
        << dialogs->messages()[0].toStdString();
    ASSERT_TRUE(QFile::remove(his));
    ASSERT_TRUE(QFile::rename(his + QStringLiteral(".old"), his));
    dialogs->clear();
    // The notes window on LAST.txt, then File > Edit File on it.
    const QString lastNotes = dir.filePath(QStringLiteral("LAST.txt"));
    {
        QFile f(lastNotes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes\n");
    }
    SetDescFileName(dir.filePath(QStringLiteral("LAST.QX")));
    antNotesButton();
    dialogs->answerFile({lastNotes});
    ccMenuPort().OpenFileInEditor(QString(), true, true);
    EXPECT_EQ(editedFiles().count(lastNotes), 1) << editedFiles().join('|').toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
    // A window that only shows the file (View File) saves nothing: File > Edit File opens one
    // that may edit it.
    const QString viewed = dir.filePath(QStringLiteral("viewed.txt"));
    {
        QFile f(viewed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viewed\n");
    }
    OpenFileInEditor(viewed, true, true, true, false);
    dialogs->answerFile({viewed});
    ccMenuPort().OpenFileInEditor(QString(), true, true);
    ASSERT_EQ(editedFiles().count(viewed), 2) << editedFiles().join('|').toStdString();
    frmEditor* editing = TextWindowOn(viewed);
    ASSERT_NE(editing, nullptr);
    EXPECT_TRUE(editing->mayEdit());
    // The sweep set-up's modal Edit File blocks every other window: one holding nothing unsaved
    // gives way to it, one holding changes stays and the box says how to reach it.
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "changes not saved" : "nothing unsaved");
        frmEditor* before = TextWindowOn(viewed);
        ASSERT_NE(before, nullptr);
        if (unsaved) {
            QTest::keyClicks(before->findChild<QsciScintilla*>(), QStringLiteral("typed "));
            ASSERT_TRUE(before->holdsUnsavedText());
        }
        QPointer<frmEditor> old(before);
        bool modalShown = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* modal = qobject_cast<frmEditor*>(QApplication::activeModalWidget())) {
                modalShown = modal->fileSpec() == viewed && modal->mayEdit();
                modal->close();
            }
        });
        closer.start(20);
        dialogs->clear();
        sweepPort().editFileModal(viewed);
        closer.stop();
        EXPECT_EQ(modalShown, !unsaved);
        EXPECT_EQ(old.isNull() || !old->isVisible(), !unsaved);
        if (unsaved) {
            ASSERT_EQ(dialogs->messages().size(), 1);
            EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("Close this dialog")))
                << dialogs->messages()[0].toStdString();
            EXPECT_TRUE(old->holdsUnsavedText());
        } else {
            EXPECT_TRUE(dialogs->messages().isEmpty())
                << dialogs->messages().join('|').toStdString();
            dialogs->answerFile({viewed});
            ccMenuPort().OpenFileInEditor(QString(), true, true);
        }
    }
}

// Trace View leaves the description as the exit does: the notes window is asked first, a deck's
// changed notes are offered to the deck, and what the user keeps out of it goes into a file of its
// own at once (and into LAST.txt with the description), which outlives the next exit that gives
// LAST.QX another description.
TEST_F(AntNotesWiring, DeckNotesTypedBeforeTraceViewOutliveTheNextExit) {
    ASSERT_NO_FATAL_FAILURE(enterTraceViewWithDeckNotesTyped());
    MMOut out;
    const QString lastNotes = dir.filePath(QStringLiteral("LAST.txt"));
    QFile carried(lastNotes);
    ASSERT_TRUE(carried.open(QIODevice::ReadOnly));
    EXPECT_TRUE(carried.readAll().contains("TYPED FOR THE DECK"));
    RunMM(121, 0, out, false, VVariant::null(), false, 0);
    ASSERT_FALSE(shellState().TraceViewMode);
    // Another description, without notes, ends the session.
    SetDescFileName(dir.filePath(QStringLiteral("other.QX")));
    dialogs->clear();
    RunMM(120, 0, out, false, VVariant::null(), false, 0);
    EXPECT_FALSE(QFileInfo::exists(lastNotes));
    QStringList kept;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        if (textOf(w.path).contains("TYPED FOR THE DECK")) {
            kept << w.path;
        }
    }
    EXPECT_EQ(kept.size(), 1) << kept.join('|').toStdString();
}

// The deck's notes kept aside as Trace View began stay where they are when another writes LAST.QX
// meanwhile and the leave brings the description back from a file of its own: the leave's box says
// where they are, as the description it loads opens with no notes of its own.
TEST_F(AntNotesWiring, TheLeaveSaysWhereTheDecksNotesKeptAtTheModesStartAre) {
    ASSERT_NO_FATAL_FAILURE(enterTraceViewWithDeckNotesTyped());
    MMOut out;
    QString aside;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        if (textOf(w.path).contains("TYPED FOR THE DECK")) {
            aside = w.path;
        }
    }
    ASSERT_FALSE(aside.isEmpty());
    {
        QFile last(dir.filePath(QStringLiteral("LAST.QX")));
        ASSERT_TRUE(last.open(QIODevice::WriteOnly | QIODevice::Truncate));
        last.write("another's description");
    }
    dialogs->clear();
    dialogs->answerMsgBox(mb::OK);  // where the description is kept
    RunMM(121, 0, out, false, VVariant::null(), false, 0);
    ASSERT_FALSE(shellState().TraceViewMode);
    const QString told = dialogs->messages().join('|');
    EXPECT_TRUE(told.contains(QStringLiteral("Its antenna notes are kept in\n") + aside))
        << told.toStdString();
}

// Notes whose name is a symbolic link that leads nowhere: the user hears where it leads and
// nothing is made there, by the button's question or otherwise.
TEST_F(AntNotesWiring, ADanglingLinkForTheNotesMakesNothing) {
    const QString notes = dir.filePath(QStringLiteral("ant.txt"));
    const QString nowhere = dir.filePath(QStringLiteral("elsewhere/ant notes.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(nowhere).path()));
    ASSERT_TRUE(QFile::link(nowhere, notes));
    SetDescFileName(dir.filePath(QStringLiteral("ant.QX")));
    dialogs->answerMsgBox(mb::Yes);
    antNotesButton();
    const QStringList messages = dialogs->messages();
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].contains(nowhere)) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("Would you like to create it?")));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QFileInfo(notes).symLinkTarget(), nowhere);
    EXPECT_TRUE(editedFiles().isEmpty());
}

// A deck's notes live in a working file named by the deck's base name only. Notes typed for one
// deck are no notes of another deck of that name, nor of the same deck read again without
// comments: each opens with none, and Save As offers nothing to carry. A file of the user's under
// the working name stays as it is and is not shown as the deck's notes.
TEST_F(AntNotesWiring, ADeckWithoutCommentsOpensWithoutAnotherDecksNotes) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QByteArray bare = kBareDeck;
    const QString first = dir.filePath(QStringLiteral("a/rlc.NEC"));
    const QString other = dir.filePath(QStringLiteral("b/rlc.NEC"));
    const QString commented = dir.filePath(QStringLiteral("c/rlc.NEC"));
    writeDeck(first, bare);
    writeDeck(other, bare);
    writeDeck(commented, "CM the deck's own notes\r\n" + bare);
    const auto open = [this](const QString& deck) {
        int32_t status = 0;
        bool cancelled = false;
        bool reportFailure = false;
        OpenDescriptionFile(VVariant(deck), false, 0, status, cancelled, reportFailure);
        ASSERT_EQ(status, 0) << deck.toStdString();
        ASSERT_EQ(workFileNames().descFilePath, deck);
    };
    const auto closeEditors = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmEditor*>(w)) {
                w->hide();
                w->deleteLater();
            }
        }
        QApplication::processEvents();
    };
    const QString notCreated = QStringLiteral(
        "Antenna notes file for rlc.NEC doesn't exist. Would you like to create it?");

    // Notes typed for the first deck and kept in their window only (not in the deck).
    const auto typeNotesForFirst = [&] {
        dialogs->clear();
        open(first);
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);
        antNotesButton();
        ASSERT_TRUE(editorOf(working) != nullptr) << dialogs->messages().join('|').toStdString();
        QFile f(working);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("my notes\r\n");
        f.close();
        RecordOwnFileInOwnFolder(working);
        closeEditors();
    };
    const std::pair<const char*, QString> later[] = {{"another deck of the name", other},
                                                     {"the same deck again", first}};
    for (const auto& [what, deck] : later) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(typeNotesForFirst());
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);  // do not keep them in the first deck
        open(deck);
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);
        antNotesButton();
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages()[0], notCreated);
        EXPECT_TRUE(editedFiles().isEmpty());
        // Save As has nothing to carry into the new deck.
        const QString saved = dir.filePath(QStringLiteral("saved.NEC"));
        dialogs->clear();
        dialogs->answerFile({saved});
        bool cancelled = false;
        bool failed = false;
        SaveDescriptionFileAs(cancelled, failed);
        EXPECT_FALSE(failed);
        for (const auto& r : dialogs->asked()) {
            EXPECT_NE(r.kind, ScriptedDialogPort::Kind::NotesAction);
        }
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("my notes"));
        f.close();
        QFile::remove(saved);
    }

    // Notes saved with the description into a deck are that deck's notes.
    {
        dialogs->clear();
        open(commented);
        const QString saved = dir.filePath(QStringLiteral("d/rlc.NEC"));
        ASSERT_NO_FATAL_FAILURE(saveAs(saved));
        ASSERT_EQ(workFileNames().descFilePath, saved);
        dialogs->clear();
        antNotesButton();
        EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(editedFiles().contains(working));
        closeEditors();
    }

    // A file of the user's under the working name, met by a deck without comments and by one
    // with them.
    using testsupport::UserKind;
    for (const UserKind kind :
         {UserKind::Regular, UserKind::ReadOnly, UserKind::Fifo, UserKind::Link}) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        dialogs->clear();
        open(first);
        QFile::remove(working);
        testsupport::plantUserEntry(working, kind, dir.filePath(QStringLiteral("outside")));
        const QString before = testsupport::lookAtEntry(working);
        for (const QString& deck : {other, commented}) {
            SCOPED_TRACE(deck.toStdString());
            dialogs->clear();
            open(deck);
            EXPECT_EQ(testsupport::lookAtEntry(working), before);
            dialogs->clear();
            dialogs->answerMsgBox(mb::Yes);
            antNotesButton();
            ASSERT_EQ(dialogs->messages().size(), 1);
            EXPECT_TRUE(dialogs->messages()[0].contains(
                QStringLiteral("where a file the program did not write for this deck stands")))
                << dialogs->messages()[0].toStdString();
            EXPECT_TRUE(editedFiles().isEmpty());
            EXPECT_EQ(testsupport::lookAtEntry(working), before);
        }
        closeEditors();
        if (QFileInfo(working).isFile() && !QFileInfo(working).isSymLink()) {
            QFile(working).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        QFile::remove(working);
    }

    // Notes typed in a window left open while a request brought another deck of the name in
    // (nobody asked about them) stay in that window, which no longer saves over the working file
    // the next deck's notes take: its save asks for a name, and Ant Notes serves the new deck.
    {
        dialogs->clear();
        open(first);
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);
        antNotesButton();
        frmEditor* window = editorOf(working);
        ASSERT_NE(window, nullptr) << dialogs->messages().join('|').toStdString();
        window->scinWrap().SetText(QStringLiteral("typed for the first deck\r\n"));
        dialogs->clear();
        const BoxWait was = boxWait();
        boxWait() = BoxWait::Automation;
        open(other);
        boxWait() = was;
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->holdsUnsavedText());
        EXPECT_EQ(editorOf(working), nullptr);
        dialogs->clear();
        dialogs->cancelFile();
        window->Save();
        EXPECT_FALSE(QFileInfo::exists(working));
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);
        antNotesButton();
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_EQ(dialogs->messages()[0], notCreated);
        window->setExitAnswered(true);
        window->close();
    }
}

// File > Add Description reads a deck as a whole description (frequency, ground, comments): it is
// refused, where it took the place of the description at hand and of the notes typed for it.
TEST_F(AntNotesWiring, AddingADeckLeavesTheDescriptionAndItsDecksNotesAsTheyWere) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QByteArray bare = kBareDeck;
    const QString first = dir.filePath(QStringLiteral("a/rlc.NEC"));
    writeDeck(first, bare);
    const QString commented = dir.filePath(QStringLiteral("c/rlc.NEC"));
    writeDeck(commented,
              "CM the other deck's notes\r\nCE\r\nGW 1 11 1 0 -5.1 1 0 5.1 .001\r\nGE 1\r\n"
              "EX 0 1 6 0 1 0\r\nFR 0 1 0 0 21.2 0\r\nEN\r\n");
    const QString elsewhere = dir.filePath(QStringLiteral("e/other.NEC"));
    writeDeck(elsewhere, bare);

    // The same deck, another of its name (whose comments would take the working name) and a deck
    // of another name, each picked in File > Add Description's dialog.
    for (const QString& added : {first, commented, elsewhere}) {
        SCOPED_TRACE(added.toStdString());
        int32_t status = 0;
        bool cancelled = false;
        bool reportFailure = false;
        dialogs->clear();
        OpenDescriptionFile(VVariant(first), false, 0, status, cancelled, reportFailure);
        ASSERT_EQ(status, 0);
        {
            QFile f(working);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("my notes\r\n");
        }
        RecordOwnFileInOwnFolder(working);
        NoteDeckNotesWritten(working, first);
        const double freq = calcState().CurFreqMHz;
        ASSERT_EQ(curDesc().DescRecord.NWires, 1);

        dialogs->clear();
        dialogs->answerFile({added});
        OpenDescriptionFile(VVariant::null(), true, 0, status, cancelled, reportFailure);
        EXPECT_EQ(workFileNames().descFilePath, first);
        EXPECT_EQ(calcState().CurFreqMHz, freq);
        EXPECT_EQ(curDesc().DescRecord.NWires, 1);
        EXPECT_EQ(curDesc().WireEnds(1, 1, 1), 0.0F);
        QFile f(working);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("my notes\r\n"));
        EXPECT_NE(status, 0);
        EXPECT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(
            dialogs->messages().value(0).startsWith(QStringLiteral("Can't add a NEC file.")))
            << dialogs->messages().join('|').toStdString();
    }
}

}  // namespace

namespace {

// What nec2c computes from a deck: its report without the comments and the times it took.
std::string nec2cResults(const QString& deck) {
    const QString out = deck + QStringLiteral(".out");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/nec2c"),
            {QStringLiteral("-i") + deck, QStringLiteral("-o") + out});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return "nec2c did not end";
    }
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) {
        return "no report";
    }
    const QString text = QString::fromLatin1(f.readAll());
    f.close();
    QFile::remove(out);
    QStringList kept;
    for (const QString& line :
         text.mid(text.indexOf(QStringLiteral("STRUCTURE SPECIFICATION"))).split('\n')) {
        if (!line.contains(QStringLiteral("msec"))) {
            kept << line;
        }
    }
    return kept.join('\n').toStdString();
}

}  // namespace

// Notes kept in the deck they were typed for go into its comment cards alone: every other card
// stays byte for byte, so that nec2c computes from it what it did before (the deck written anew
// from the description lost an FR's steps, turned GM into a second GW, RP's 1000 into 1001). A
// link is written where it leads, in the mode of its target; a deck that cannot be written is
// named and left, and the notes stay.
TEST_F(AntNotesWiring, NotesKeptInTheirDeckChangeOnlyItsComments) {
    testsupport::Watchdog guard(QStringLiteral("notes kept in their deck"));
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QByteArray cards =
        "GW 1 11 0 0 -5.1 0 0 5.1 .001\r\nGM 1 1 0 0 0 0.2 0 0\r\nGE 0\r\n"
        "EX 0 1 6 0 1 0\r\nFR 0 3 0 0 14.0 0.1\r\nRP 0 5 9 1000 0 0 10 10\r\nEN\r\n";
    QByteArray lfCards = cards;
    lfCards.replace("\r\n", "\n");
    const auto open = [this](const QString& deck) {
        ASSERT_NO_FATAL_FAILURE(openNamed(deck));
        ASSERT_EQ(workFileNames().descFilePath, deck);
    };
    // As the notes window does: created on Yes where the deck had none, saved with the text.
    const auto typeNotes = [&](const QByteArray& text) {
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);
        antNotesButton();
        ASSERT_NE(editorOf(working), nullptr) << dialogs->messages().join('|').toStdString();
        QFile f(working);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        RecordOwnFileInOwnFolder(working);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmEditor*>(w)) {
                w->hide();
                w->deleteLater();
            }
        }
        QApplication::processEvents();
    };
    const auto keepInDeck = [&] {
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);
        bool cancelled = false;
        KeepChangedNecNotes(true, cancelled);
        return cancelled;
    };
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unread>");
    };

    // A deck this program wrote, with a header of its own above the notes.
    const QString ours = dir.filePath(QStringLiteral("o/rlc.NEC"));
    writeDeck(dir.filePath(QStringLiteral("src/rlc.NEC")),
              "CM Dipole\r\nCM first\r\nCE\r\n" + cards);
    ASSERT_NO_FATAL_FAILURE(open(dir.filePath(QStringLiteral("src/rlc.NEC"))));
    ASSERT_NO_FATAL_FAILURE(saveAs(ours));
    const QByteArray ourDeck = bytesOf(ours);
    ASSERT_TRUE(ourDeck.contains("Velmora")) << ourDeck.toStdString();

    struct Case {
        const char* what;
        QByteArray deck;
        QByteArray typed;
        QByteArray written;  // empty: the comments up to the notes stay, and all after the CE
    };
    const Case cases[] = {
        {"another program's deck", "CM Yagi by hand\r\nCM old note\r\nCE\r\n" + cards,
         "old note\r\nnew note\r\n",
         "CM Yagi by hand\r\nCM old note\r\nCM new note\r\nCE\r\n" + cards},
        {"a deck without comments, LF line ends", lfCards, "a note\r\n",
         "CM rlc\nCM a note\nCE\n" + lfCards},
        {"a title longer than a title",
         "CM A title longer than thirty characters\r\nCE\r\n" + cards,
         "A title longer than thirty characters\r\nmore\r\n",
         "CM A title longer than thirty characters\r\nCM more\r\nCE\r\n" + cards},
        {"a deck of ours", ourDeck, "new notes of ours\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString deck = dir.filePath(QStringLiteral("k/rlc.NEC"));
        writeDeck(deck, c.deck);
        writeDeck(dir.filePath(QStringLiteral("before/rlc.NEC")), c.deck);
        ASSERT_NO_FATAL_FAILURE(open(deck));
        const QString title = curDesc().DescRecord.Title.text();
        ASSERT_NO_FATAL_FAILURE(typeNotes(c.typed));
        EXPECT_FALSE(keepInDeck());
        EXPECT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('|').toStdString();
        const QByteArray after = bytesOf(deck);
        if (!c.written.isEmpty()) {
            EXPECT_EQ(after, c.written);
        } else {
            const qsizetype notesAt = c.deck.indexOf("CM first");
            ASSERT_GT(notesAt, 0);
            EXPECT_EQ(after.left(notesAt), c.deck.left(notesAt));
            EXPECT_EQ(after.mid(after.indexOf("\r\nCE\r\n")),
                      c.deck.mid(c.deck.indexOf("\r\nCE\r\n")));
        }
        EXPECT_EQ(nec2cResults(deck), nec2cResults(dir.filePath(QStringLiteral("before/rlc.NEC"))));
        // Opened again: the notes as typed, the title as it was.
        ASSERT_NO_FATAL_FAILURE(open(deck));
        EXPECT_EQ(bytesOf(working), c.typed);
        EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(),
                  c.deck.startsWith("CM") ? title.trimmed() : QStringLiteral("rlc"));
    }

    // Under the deck's name once it was opened: a file of the user's mode, a link to his deck
    // elsewhere, and kinds no save may replace.
    const QByteArray commented = "CM Yagi by hand\r\nCM old note\r\nCE\r\n" + cards;
    const QByteArray kept = "CM Yagi by hand\r\nCM old note\r\nCM new note\r\nCE\r\n" + cards;
    const QString deck = dir.filePath(QStringLiteral("m/rlc.NEC"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    for (const mode_t mode : {0600, 0640}) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE((link ? "a link to a deck of mode " : "a deck of mode ") +
                         std::to_string(mode));
            QFile::remove(deck);
            const QString target = link ? outside + QStringLiteral("/his.NEC") : deck;
            writeDeck(target, commented);
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
            if (link) {
                ASSERT_TRUE(QFile::link(target, deck));
            }
            ASSERT_NO_FATAL_FAILURE(open(deck));
            ASSERT_NO_FATAL_FAILURE(typeNotes("old note\r\nnew note\r\n"));
            EXPECT_FALSE(keepInDeck());
            EXPECT_EQ(QFileInfo(deck).isSymLink(), link);
            EXPECT_EQ(bytesOf(target), kept);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            QFile::remove(target);
        }
    }
    using testsupport::UserKind;
    for (const UserKind kind : {UserKind::ReadOnly, UserKind::Fifo, UserKind::Folder}) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        QFile::remove(deck);
        writeDeck(deck, commented);
        ASSERT_NO_FATAL_FAILURE(open(deck));
        ASSERT_NO_FATAL_FAILURE(typeNotes("old note\r\nnew note\r\n"));
        QFile::remove(deck);
        testsupport::plantUserEntry(deck, kind, outside);
        const QString before = testsupport::lookAtEntry(deck);
        EXPECT_TRUE(keepInDeck());
        EXPECT_EQ(testsupport::lookAtEntry(deck), before);
        ASSERT_EQ(dialogs->messages().size(), 2);
        EXPECT_TRUE(dialogs->messages()[1].contains(deck) &&
                    dialogs->messages()[1].contains(QStringLiteral("left as it was")))
            << dialogs->messages()[1].toStdString();
        EXPECT_EQ(bytesOf(working), QByteArray("old note\r\nnew note\r\n"));
        ForgetNotedDescNotes();
        if (kind == UserKind::Folder) {
            QDir(deck).removeRecursively();
        } else {
            QFile(deck).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(deck);
        }
    }
}

// A notes window on a deck's working file goes with the deck: another description opened asks
// about its changed text (Cancel stays), and no save there can write the text typed for one deck
// over the notes the next deck of the name brought.
TEST_F(AntNotesWiring, ANotesWindowGoesWithItsDeck) {
    QString working;
    QString first;
    QString second;
    ASSERT_NO_FATAL_FAILURE(useTwoDecks(working, first, second));
    const auto notes = [&working] { return textOf(working); };
    struct Case {
        int answer;  // to the window's question
        bool stays;
    };
    for (const Case c : {Case{mb::Yes, false}, Case{mb::No, false}, Case{mb::Cancel, true}}) {
        SCOPED_TRACE(c.answer);
        dialogs->clear();
        ASSERT_FALSE(openPicked(first));
        dialogs->clear();
        antNotesButton();
        frmEditor* window = editorOf(working);
        ASSERT_NE(window, nullptr) << dialogs->messages().join('|').toStdString();
        window->scinWrap().SetText(QStringLiteral("typed for the first deck\r\n"));
        dialogs->clear();
        dialogs->answerMsgBox(c.answer);
        if (c.answer == mb::Yes) {
            dialogs->answerMsgBox(mb::No);  // the saved text is not kept in the deck
        }
        EXPECT_EQ(openPicked(second), c.stays) << dialogs->messages().join('|').toStdString();
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages()[0],
                  QStringLiteral("Contents have changed. Do you want to save?"));
        EXPECT_EQ(workFileNames().descFilePath, c.stays ? first : second);
        EXPECT_EQ(editorOf(working) != nullptr, c.stays);
        EXPECT_EQ(notes(), c.stays ? QByteArray("first deck's notes\r\n")
                                   : QByteArray("second deck's notes\r\n"));
        // Saved and not put into the deck, they are kept in a file of their own: the question
        // was whether they go into the deck, not whether they go.
        if (c.answer == mb::Yes) {
            bool kept = false;
            // Beside the session log, or without one beside the deck.
            for (const QFileInfo& f :
                 QDir(KeptWorkFolder().isEmpty() ? QFileInfo(first).path() : KeptWorkFolder())
                     .entryInfoList({QStringLiteral("UnsavedText_rlc*")}, QDir::Files)) {
                QFile text(f.filePath());
                kept = kept || (text.open(QIODevice::ReadOnly) &&
                                text.readAll().contains("typed for the first deck"));
            }
            EXPECT_TRUE(kept) << sessionLog().pendingLines.right(2000).toStdString();
        }
        if (c.stays) {
            EXPECT_TRUE(window->holdsUnsavedText());
            window->setExitAnswered(true);
            window->close();
        }
        QApplication::processEvents();
    }
}

// Notes saved in their window and not put into the deck, which no folder takes to keep: the user,
// who is here, is told at the open, and the deck is not left, where the notes would go with it.
TEST_F(AntNotesWiring, DeckNotesNoFolderKeepsHoldTheDeckAtAnOpen) {
    QString working;
    QString first;
    QString second;
    ASSERT_NO_FATAL_FAILURE(useTwoDecks(working, first, second));
    const auto notes = [&working] { return textOf(working); };
    // Saved, not put into the deck, and kept by no folder: the user, who is here, is told, and
    // the deck is not left, where the notes would go with it.
    KeptFolders kept(dir.path(), {QFileInfo(first).path()});
    ASSERT_NE(openTypingNotes(first, working, QStringLiteral("typed for the first deck\r\n")),
              nullptr);
    if (!kept.refuse()) {
        GTEST_SKIP() << "folders cannot be made unwritable here";
    }
    // Go Back keeps the deck; Leave Them (he kept them himself) goes on without them.
    for (const int answer : {mb::Cancel, mb::OK}) {
        SCOPED_TRACE(answer == mb::OK ? "Leave Them" : "Go Back");
        dialogs->clear();
        if (answer == mb::Cancel) {
            dialogs->answerMsgBox(mb::Yes);  // the window: save?
        }
        dialogs->answerMsgBox(mb::No);  // not kept in the deck
        dialogs->answerMsgBox(answer);
        EXPECT_EQ(openPicked(second), answer == mb::Cancel)
            << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(
            dialogs->messages().join('|').contains(QStringLiteral("Go Back keeps the deck")))
            << dialogs->messages().join('|').toStdString();
        if (answer == mb::Cancel) {
            EXPECT_EQ(workFileNames().descFilePath, first);
            EXPECT_TRUE(notes().startsWith("typed for the first deck\r\n"))
                << notes().toStdString();
        } else {
            EXPECT_EQ(workFileNames().descFilePath, second);
        }
    }
}

// A deck without comment cards has no notes; the notes window makes their file, empty. Blanks and
// line ends at most are saved into it: the session's end keeps no such file as the deck's notes.
// (Blanks in place of a deck's comments are a change of the user's, kept as any other.)
TEST_F(AntNotesWiring, AnEmptyNotesFileTheWindowMadeIsNoChangeToKeep) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    writeDeck(deck, kBareDeck);
    ASSERT_NO_FATAL_FAILURE(openNamed(deck));
    ASSERT_FALSE(QFileInfo::exists(working));
    dialogs->clear();
    dialogs->answerMsgBox(mb::Yes);  // the notes file doesn't exist: create it?
    antNotesButton();
    ASSERT_TRUE(QFileInfo::exists(working)) << dialogs->messages().join('|').toStdString();
    // Saved without a word typed: blanks and line ends at most.
    frmEditor* window = editorOf(working);
    ASSERT_NE(window, nullptr);
    window->scinWrap().SetText(QStringLiteral(" \t\r\n\r\n"));
    window->Save();
    ASSERT_TRUE(textOf(working).trimmed().isEmpty()) << textOf(working).data();
    expectNothingKeptAtTheSessionEnd();
}

// A request of another program leaves the deck and fails (an open of a file it cannot read, Trace
// View with a trace it cannot read, left again) while the deck's saved notes have no folder to go
// to: the deck stays, its notes are not told lost, and the next leave asks about them again and
// keeps them where a folder takes them by then.
TEST_F(AntNotesWiring, DeckNotesARequestsFailedOpenLeftAreAskedAboutAgain) {
    struct Row {
        const char* name;
        std::function<void(const QString& bad)> request;
        const char* badName;
    };
    const Row rows[] = {
        {"1, a description it cannot read",
         [](const QString& bad) {
             const BoxWait was = boxWait();
             boxWait() = BoxWait::Automation;
             int32_t status = 0;
             bool cancelled = false;
             bool reportFailure = false;
             OpenDescriptionFile(VVariant(bad), false, 0, status, cancelled, reportFailure);
             boxWait() = was;
             EXPECT_NE(status, 0);
         },
         "bad.QX"},
        {"7|2, a trace it cannot read",
         [](const QString& bad) {
             // As the link runs it: its questions wait for no user.
             const BoxWait was = boxWait();
             boxWait() = BoxWait::Automation;
             QString reply;
             HandleAutoRequest(QStringLiteral("7|2|") + bad, reply);
             boxWait() = was;
             EXPECT_NE(reply, QStringLiteral("0"));
             EXPECT_FALSE(shellState().TraceViewMode);
         },
         "bad.PF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString working;
        QString first;
        QString second;
        ASSERT_NO_FATAL_FAILURE(deckNotesSaved(working, first, second));
        KeptFolders kept(dir.path(), {QFileInfo(first).path()});
        const QString bad = dir.filePath(QLatin1String(row.badName));
        {
            QFile f(bad);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(900, '\x9c'));
        }
        if (!kept.refuse()) {
            GTEST_SKIP() << "folders cannot be made unwritable here";
        }
        dialogs->clear();
        row.request(bad);
        EXPECT_EQ(workFileNames().descFilePath, first);
        EXPECT_FALSE(SessionLostWork());
        for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
            EXPECT_NE(w.kind, keptkind::Lost) << w.what.toStdString();
        }
        kept.allow();
        dialogs->clear();
        dialogs->answerMsgBox(mb::No);  // not kept in the deck: aside, now that a folder takes them
        EXPECT_FALSE(openPicked(second)) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(dialogs->messages().join('|').contains(QStringLiteral("have changed")))
            << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(workFileNames().descFilePath, second);
    }
}

// A request enters Trace View with a trace it reads while no folder takes the deck's saved notes:
// they go along into LAST.txt with the description, and are not told lost.
TEST_F(AntNotesWiring, DeckNotesARequestTookIntoTraceViewAreNotLost) {
    setLibraryFolder(testsupport::buildDir());
    QString working;
    QString first;
    QString second;
    ASSERT_NO_FATAL_FAILURE(deckNotesSaved(working, first, second));
    KeptFolders kept(dir.path(), {QFileInfo(first).path()});
    const QString trace = dir.filePath(QStringLiteral("DIPOLE.F2"));
    {
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldFile{}.bytes());
    }
    if (!kept.refuse()) {
        GTEST_SKIP() << "folders cannot be made unwritable here";
    }
    const auto off = qScopeGuard([] { shellState().TraceViewMode = false; });
    const BoxWait was = boxWait();
    boxWait() = BoxWait::Automation;
    QString reply;
    HandleAutoRequest(QStringLiteral("7|2|") + trace, reply);
    boxWait() = was;
    ASSERT_EQ(reply, QStringLiteral("0")) << sessionLog().pendingLines.right(2000).toStdString();
    ASSERT_TRUE(shellState().TraceViewMode);
    EXPECT_TRUE(textOf(dir.filePath(QStringLiteral("LAST.txt"))).startsWith("typed for the first"))
        << textOf(dir.filePath(QStringLiteral("LAST.txt"))).data();
    EXPECT_FALSE(SessionLostWork());
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        EXPECT_NE(w.kind, keptkind::Lost) << w.what.toStdString();
    }
}

// No to keeping a deck's notes in the deck at an exit keeps them in a file of their own at once:
// the exit may then be called off (a read-only LAST.QX, Cancel), and the open that leaves the
// deck later loses nothing and keeps nothing twice. Where no folder took them and the user chose to
// leave them (Leave Them), that answer was for the exit that did not happen: the open asks again,
// and keeps them in a folder that takes files by then.
TEST_F(AntNotesWiring, AnExitCalledOffAfterNoLeavesTheDecksNotesKeptOnce) {
    for (const bool leftThem : {false, true}) {
        SCOPED_TRACE(leftThem ? "Leave Them, no folder taking them" : "No, kept at once");
        QString working;
        QString first;
        QString second;
        ASSERT_NO_FATAL_FAILURE(useTwoDecks(working, first, second));
        ASSERT_NE(openTypingNotes(first, working, QStringLiteral("typed for the first deck\r\n")),
                  nullptr);
        const QString last = dir.filePath(QStringLiteral("LAST.QX"));
        {
            QFile f(last);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
        }
        const auto keptCopies = [] {
            int n = 0;
            for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
                n += textOf(w.path).contains("typed for the first deck") ? 1 : 0;
            }
            return n;
        };
        KeptFolders kept(dir.path(), {QFileInfo(first).path()});
        if (leftThem && !kept.refuse()) {
            GTEST_SKIP() << "folders cannot be made unwritable here";
        }
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);  // the window: save?
        dialogs->answerMsgBox(mb::No);   // not kept in the deck
        if (leftThem) {
            dialogs->answerMsgBox(mb::OK);  // Leave Them
        }
        dialogs->answerMsgBox(mb::Cancel);  // LAST.QX is read-only
        EXPECT_FALSE(ExitFromWindows(120)) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(keptCopies(), leftThem ? 0 : 1) << dialogs->messages().join('|').toStdString();
        kept.allow();
        QFile::setPermissions(last, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(last);
        dialogs->clear();
        if (leftThem) {
            dialogs->answerMsgBox(mb::No);  // not kept in the deck, asked again
        }
        EXPECT_FALSE(openPicked(second)) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(workFileNames().descFilePath, second);
        EXPECT_EQ(keptCopies(), 1) << dialogs->messages().join('|').toStdString();
        for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
            QFile::remove(w.path);
        }
        ForgetKeptWork([] {
            QStringList ids;
            for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
                ids << w.id;
            }
            return ids;
        }());
    }
}

// A Save As to a deck that fails (a full disk) takes back the working notes its carry made for that
// deck: no deck was written to have them, and an abrupt end would keep them as its notes.
TEST_F(AntNotesWiring, AFailedSaveAsToADeckLeavesNoNotesForIt) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    writeDeck(deck, "CM First\r\nCM the deck's notes\r\n" + QByteArray(kBareDeck));
    frmEditor* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        window = openTypingNotes(deck, working, QStringLiteral("the deck's notes\r\ntyped\r\n")));
    const QString target = dir.filePath(QStringLiteral("b/out.nec"));
    QDir().mkpath(QFileInfo(target).path());
    QString targetNotes;
    QString targetName;
    GetNotesFileName(target, workFileNames().tempFilePath, targetNotes, targetName);
    ASSERT_TRUE(targetName.isEmpty()) << targetNotes.toStdString();
    setWriteFailurePrefix(target);
    const auto writable = qScopeGuard([] { setWriteFailurePrefix(QString()); });
    dialogs->clear();
    dialogs->answerFile({target});
    dialogs->answerMsgBox(mb::Yes);  // the window: save?
    dialogs->answerNotesAction(mb::Yes);
    bool cancelled = false;
    bool failed = false;
    SaveDescriptionFileAs(cancelled, failed);
    EXPECT_TRUE(failed) << dialogs->messages().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(targetNotes)) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(workFileNames().descFilePath, deck);
    EXPECT_TRUE(textOf(working).contains("typed"));
    window->setExitAnswered(true);
    window->close();
}

// A text kept at the session end is named after its file: after a file of a name as long as a
// folder takes, the kept name is cut to fit, and the text is kept, not lost for its name.
TEST_F(AntNotesWiring, ATextOfALongNamedFileIsKeptAtTheSessionEnd) {
    const QString name = dir.filePath(QString(240, QLatin1Char('n')) + QStringLiteral(".txt"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    // The second time the window's No to an open (which the end then cut off) stands: it chose
    // nothing for the end.
    for (const bool answeredNo : {false, true}) {
        SCOPED_TRACE(answeredNo ? "after a No to an open" : "asked nothing before");
        const QByteArray typed = answeredNo ? "typed after a No" : "typed as the session ended";
        dialogs->answerFile({name});
        ccMenuPort().OpenFileInEditor(QString(), true, true);
        frmEditor* window = editorOf(name);
        ASSERT_NE(window, nullptr) << dialogs->messages().join('|').toStdString();
        window->scinWrap().SetText(QString::fromLatin1(typed));
        window->setExitAnswered(answeredNo);
        const BoxWait was = std::exchange(boxWait(), BoxWait::SessionEnd);
        AskTextWindowsBeforeExit();
        boxWait() = was;
        QStringList kept;
        // Beside the session log, or without one beside its file.
        for (const QFileInfo& f :
             QDir(KeptWorkFolder().isEmpty() ? dir.path() : KeptWorkFolder())
                 .entryInfoList({QStringLiteral("UnsavedText_*")}, QDir::Files)) {
            QFile text(f.filePath());
            if (text.open(QIODevice::ReadOnly) && text.readAll().contains(typed)) {
                kept << f.fileName();
            }
        }
        ASSERT_EQ(kept.size(), 1) << sessionLog().pendingLines.right(2000).toStdString();
        EXPECT_LE(QFile::encodeName(kept[0]).size(), NAME_MAX);
        EXPECT_FALSE(SessionLostWork());
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old\n"));
        window->setExitAnswered(true);
        window->close();
        QApplication::processEvents();
    }
}

// Save As away from a deck asks its notes window first, as an open does: the text typed there goes
// along with the notes, and the window goes with the deck, whose working notes file goes with
// the instance folder; Cancel calls the Save As off.
TEST_F(AntNotesWiring, ASaveAsAwayFromADeckAsksItsNotesWindowFirst) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    writeDeck(deck, "CM First\r\nCM the deck's notes\r\n" + QByteArray(kBareDeck));
    struct Case {
        const char* what;
        int windowAnswer;
        int notesAction;  // to "the notes go along?"
        bool saved;
    };
    const Case cases[] = {
        {"Yes in the window", mb::Yes, mb::Yes, true},
        {"Cancel in the window", mb::Cancel, mb::Yes, false},
        // The window's No stood for the Save As only: its text is asked about again at the exit.
        {"No in the window, Cancel to the notes", mb::No, mb::Cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t status = 0;
        bool cancelled = false;
        bool reportFailure = false;
        dialogs->clear();
        dialogs->answerFile({deck});
        OpenDescriptionFile(VVariant::null(), false, 0, status, cancelled, reportFailure);
        ASSERT_FALSE(cancelled);
        dialogs->clear();
        antNotesButton();
        frmEditor* window = editorOf(working);
        ASSERT_NE(window, nullptr) << dialogs->messages().join('|').toStdString();
        window->scinWrap().SetText(QStringLiteral("the deck's notes\r\ntyped, not saved\r\n"));
        const QString saved =
            dir.filePath(c.saved ? QStringLiteral("b/mine.QX") : QStringLiteral("b/other.QX"));
        const QString savedNotes = QFileInfo(saved).path() + QLatin1Char('/') +
                                   QFileInfo(saved).completeBaseName() + QStringLiteral(".txt");
        QDir().mkpath(QFileInfo(saved).path());
        // Notes of the user's there, which the notes action is asked about.
        if (c.notesAction == mb::Cancel) {
            QFile theirs(savedNotes);
            ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
            theirs.write("the user's notes\r\n");
        }
        dialogs->clear();
        dialogs->answerFile({saved});
        dialogs->answerMsgBox(c.windowAnswer);
        // Not asked after a Cancel in the window (the script's answers outlive its clear()).
        if (c.windowAnswer != mb::Cancel) {
            dialogs->answerNotesAction(c.notesAction);
        }
        bool failed = false;
        SaveDescriptionFileAs(cancelled, failed);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages()[0],
                  QStringLiteral("Contents have changed. Do you want to save?"));
        EXPECT_EQ(cancelled, !c.saved);
        QFile f(savedNotes);
        if (!c.saved) {
            EXPECT_EQ(workFileNames().descFilePath, deck);
            EXPECT_EQ(c.notesAction == mb::Cancel, f.exists());
            EXPECT_EQ(editorOf(working), window);
            EXPECT_FALSE(window->exitAnswered());
            f.remove();
            window->setExitAnswered(true);
            window->close();
            continue;
        }
        EXPECT_EQ(workFileNames().descFilePath, saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(f.readAll().contains("typed, not saved"));
        QApplication::processEvents();
        EXPECT_EQ(editorOf(working), nullptr);
    }
}

// Save As into a deck takes the working notes file of the new name as its comments only where the
// program wrote it: a file of the user's by that name is not put into the deck, nor written over
// when the user asks for the notes typed for the first deck to replace it; those are then kept in
// a file of their own, as the first deck's working notes go when the deck is left.
TEST_F(AntNotesWiring, SavingAsADeckTakesNoUsersFileForItsComments) {
    QString working;
    QString first;
    ASSERT_NO_FATAL_FAILURE(useFirstDeck(working, first));
    const QString saved = dir.filePath(QStringLiteral("n/new.NEC"));
    QDir().mkpath(QFileInfo(saved).path());
    const QString theirs = QFileInfo(working).path() + QStringLiteral("/$NTEMP_new.txt");
    const QString outside = dir.filePath(QStringLiteral("outside"));
    using testsupport::UserKind;
    for (const UserKind kind : {UserKind::Regular, UserKind::ReadOnly, UserKind::Link}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(testsupport::userKindName(kind));
            SCOPED_TRACE(replace ? "typed notes to replace it" : "kept as it is");
            ASSERT_NO_FATAL_FAILURE(openNamed(first));
            QFile::remove(theirs);
            QDir(outside).removeRecursively();
            QDir(KeptWorkFolder()).removeRecursively();
            testsupport::plantUserEntry(theirs, kind, outside);
            const QString before = testsupport::lookAtEntry(theirs);
            QFile planted(theirs);
            ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
            const QByteArray text = planted.readAll().trimmed();
            planted.close();
            ASSERT_FALSE(text.isEmpty());
            if (replace) {
                writeDeck(working, "old note\r\ntyped for the first deck\r\n");
                RecordOwnFileInOwnFolder(working);
            }
            dialogs->clear();
            dialogs->answerFile({saved});
            dialogs->answerNotesAction(replace ? mb::Yes : mb::No);
            if (replace) {
                dialogs->answerMsgBox(mb::OK);  // not copied over theirs: kept aside
            }
            bool cancelled = false;
            bool failed = false;
            SaveDescriptionFileAs(cancelled, failed);
            ASSERT_FALSE(failed);
            ASSERT_FALSE(cancelled);
            QFile deck(saved);
            ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
            EXPECT_FALSE(deck.readAll().contains(text.left(20)));
            EXPECT_EQ(testsupport::lookAtEntry(theirs), before);
            if (replace) {
                // Where a kept text goes first is the log's folder, else the deck's own.
                const QString told = dialogs->messages().join('|');
                const qsizetype at = told.indexOf(QStringLiteral(" are kept in "));
                ASSERT_GE(at, 0) << told.toStdString();
                QString keptPath = told.mid(at + 13);
                keptPath.chop(1);
                QFile k(keptPath);
                ASSERT_TRUE(k.open(QIODevice::ReadOnly)) << keptPath.toStdString();
                EXPECT_EQ(k.readAll().toStdString(), "old note\r\ntyped for the first deck\r\n");
                k.close();
                QFile::remove(keptPath);
            }
            QFile(theirs).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(theirs);
            QFile::remove(saved);
        }
    }
}

// Notes typed for a deck that a Save As does not take along (the user keeps the notes the new
// name has, or saves none with it, or what is there by that name cannot be read) would stay only
// in the instance folder, which goes at the exit: they are kept in a file of their own, and the
// box says where. The deck's comments as read are in the deck already and are not kept again.
TEST_F(AntNotesWiring, NotesTypedForADeckThatASaveAsLeavesAreKept) {
    QString working;
    QString first;
    ASSERT_NO_FATAL_FAILURE(useFirstDeck(working, first));
    const QString to = dir.filePath(QStringLiteral("n/"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    using testsupport::UserKind;
    struct Row {
        const char* name;
        QString saved;
        std::optional<UserKind> notesThere;  // what stands at the notes name of the name saved as
        bool typed;
    };
    const Row rows[] = {
        {"the user's notes kept", to + QStringLiteral("regular.QX"), UserKind::Regular, true},
        {"read-only notes kept", to + QStringLiteral("readonly.QX"), UserKind::ReadOnly, true},
        {"notes through a link kept", to + QStringLiteral("link.QX"), UserKind::Link, true},
        {"a pipe by the notes name", to + QStringLiteral("pipe.QX"), UserKind::Fifo, true},
        {"a folder by the notes name", to + QStringLiteral("folder.QX"), UserKind::Folder, true},
        {"no notes saved with it", to + QStringLiteral("bare.QX"), std::nullopt, true},
        {"a deck saved with no notes", to + QStringLiteral("new.NEC"), std::nullopt, true},
        {"nothing typed", to + QStringLiteral("plain.QX"), std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(openNamed(first));
        QDir(KeptWorkFolder()).removeRecursively();
        const QString notesThere = to + QFileInfo(row.saved).completeBaseName() + ".txt";
        if (row.notesThere) {
            testsupport::plantUserEntry(notesThere, *row.notesThere, outside);
        }
        QDir().mkpath(to);
        const QString before = testsupport::lookAtEntry(notesThere);
        // Each row's own text, to be found in the file that keeps it.
        const QByteArray typed = "old note\r\ntyped, then " + QByteArray(row.name) + "\r\n";
        if (row.typed) {
            writeDeck(working, typed);
            RecordOwnFileInOwnFolder(working);
        }
        dialogs->clear();
        dialogs->answerFile({row.saved});
        dialogs->answerNotesAction(mb::No);
        dialogs->answerMsgBox(mb::OK);
        bool cancelled = false;
        bool failed = false;
        SaveDescriptionFileAs(cancelled, failed);
        ASSERT_FALSE(failed);
        ASSERT_FALSE(cancelled);
        ASSERT_EQ(workFileNames().descFilePath, row.saved);
        EXPECT_EQ(testsupport::lookAtEntry(notesThere), before);
        const QString told = dialogs->messages().join('|');
        const qsizetype at = told.indexOf(QStringLiteral(" are kept in "));
        if (!row.typed) {
            EXPECT_LT(at, 0) << told.toStdString();
            EXPECT_TRUE(QDir(KeptWorkFolder())
                            .entryList({QStringLiteral("UnsavedText_*")}, QDir::Files)
                            .isEmpty());
            continue;
        }
        if (at < 0) {
            ADD_FAILURE() << "not kept: " << told.toStdString();
            continue;
        }
        QString keptPath = told.mid(at + 13);
        keptPath.chop(1);
        QFile k(keptPath);
        ASSERT_TRUE(k.open(QIODevice::ReadOnly)) << keptPath.toStdString();
        EXPECT_EQ(k.readAll().toStdString(), typed.toStdString());
    }
}

// Choosing another description folder leaves the deck open: notes typed for it are still asked
// about when it is left, by another description or by the exit.
TEST_F(AntNotesWiring, NotesOfADeckAreAskedAboutAfterTheFolderChanged) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    const QString other = dir.filePath(QStringLiteral("b/other.NEC"));
    writeDeck(other, "CM Other\r\nCM other notes\r\n" + QByteArray(kBareDeck));
    for (const bool byOpen : {true, false}) {
        SCOPED_TRACE(byOpen ? "another description opened" : "the exit");
        writeDeck(deck, "CM Dipole\r\nCM old note\r\n" + QByteArray(kBareDeck));
        ASSERT_NO_FATAL_FAILURE(openNamed(deck));
        writeDeck(working, "old note\r\ntyped after the open\r\n");
        RecordOwnFileInOwnFolder(working);
        ASSERT_TRUE(ApplyChosenFolder(
            QStringLiteral("EN"), cfg().EN7Path,
            dir.filePath(byOpen ? QStringLiteral("b") : QStringLiteral("c")), cfg().EN7Path));
        // The notes stay within reach of the button.
        dialogs->clear();
        antNotesButton();
        ASSERT_NE(editorOf(working), nullptr) << dialogs->messages().join('|').toStdString();
        editorOf(working)->close();
        QApplication::processEvents();
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);
        bool cancelled = false;
        if (byOpen) {
            int32_t status = 0;
            bool reportFailure = false;
            dialogs->answerFile({other});
            OpenDescriptionFile(VVariant::null(), false, 0, status, cancelled, reportFailure);
            EXPECT_EQ(workFileNames().descFilePath, other);
        } else {
            KeepChangedNecNotes(true, cancelled);
        }
        EXPECT_FALSE(cancelled);
        EXPECT_TRUE(
            dialogs->messages().value(0).startsWith(QStringLiteral("The antenna notes of ")))
            << dialogs->messages().join('|').toStdString();
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("CM typed after the open\r\n"));
    }
}

// Open on a changed deck saves a copy first, under the copy's name for a moment: the notes typed
// for the deck are still asked about before it is left.
TEST_F(AntNotesWiring, NotesOfADeckAreAskedAboutAfterACopyWasSavedBeforeAnOpen) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    const QString other = dir.filePath(QStringLiteral("b/other.NEC"));
    const QString copy = dir.filePath(QStringLiteral("c/copy.QX"));
    writeDeck(other, "CM Other\r\nCM other notes\r\n" + QByteArray(kBareDeck));
    writeDeck(deck, "CM Dipole\r\nCM old note\r\n" + QByteArray(kBareDeck));
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_NO_FATAL_FAILURE(openNamed(deck));
    writeDeck(working, "old note\r\ntyped after the open\r\n");
    RecordOwnFileInOwnFolder(working);
    workFileNames().descModified = true;
    dialogs->clear();
    dialogs->answerMsgBox(mb::Yes);  // save the changed description
    dialogs->answerFile({copy});
    dialogs->answerNotesAction(mb::No);  // not beside the copy
    dialogs->answerMsgBox(mb::OK);       // saved, the open goes on
    dialogs->answerMsgBox(mb::Yes);      // keep the notes in the deck
    dialogs->answerFile({other});
    MMOut out;
    RunMM(101, 0, out, false, VVariant::null(), false, 0);
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(workFileNames().descFilePath, other);
    EXPECT_TRUE(dialogs->messages().join('|').contains(QStringLiteral("The antenna notes of ")))
        << dialogs->messages().join('|').toStdString();
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("CM typed after the open\r\n"));
}

// Another session with the deck open, or another program, may write the deck's comment cards
// after this one read them: Yes to keeping this session's notes in the deck then writes nothing
// over them, keeps the notes in a file of their own and says so. A change to the deck's other
// cards is none of the notes' business.
TEST_F(AntNotesWiring, NotesKeptInTheirDeckWriteOverNoCommentsWrittenSinceTheOpen) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    cfg().OF7Path = out + QLatin1Char('/');
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    const QByteArray bare(kBareDeck);
    const QByteArray opened = "CM Dipole\r\nCM old note\r\n" + bare;
    QByteArray otherFrequency = opened;
    otherFrequency.replace("FR 0 1 0 0 14.2 0", "FR 0 1 0 0 14.3 0");
    struct Row {
        const char* what;
        QByteArray since;
        bool atExit;
        bool written;
    };
    const Row rows[] = {
        {"another window's notes, at an open", "CM Dipole\r\nCM the other window's note\r\n" + bare,
         false, false},
        {"another window's notes, at the exit",
         "CM Dipole\r\nCM the other window's note\r\n" + bare, true, false},
        {"another program's title", "CM Folded dipole\r\nCM old note\r\n" + bare, false, false},
        {"the frequency changed, not the comments", otherFrequency, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeDeck(deck, opened);
        ASSERT_NO_FATAL_FAILURE(openNamed(deck));
        writeDeck(working, "old note\r\ntyped here\r\n");
        RecordOwnFileInOwnFolder(working);
        writeDeck(deck, row.since);
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);
        dialogs->answerMsgBox(mb::OK);
        bool cancelled = false;
        KeepChangedNecNotes(!row.atExit, cancelled);
        EXPECT_FALSE(cancelled);
        const QString told = dialogs->messages().join('|');
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        const QStringList kept =
            QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedText_rlc*")}, QDir::Files);
        if (row.written) {
            EXPECT_TRUE(now.contains("CM typed here\r\n")) << now.toStdString();
            EXPECT_TRUE(now.contains("FR 0 1 0 0 14.3 0")) << now.toStdString();
            EXPECT_TRUE(kept.isEmpty()) << kept.join(' ').toStdString();
        } else {
            EXPECT_EQ(now.toStdString(), row.since.toStdString());
            EXPECT_TRUE(told.contains(QStringLiteral("have changed since the deck was opened")))
                << told.toStdString();
            ASSERT_EQ(kept.size(), 1) << told.toStdString();
            QFile k(KeptWorkFolder() + QLatin1Char('/') + kept.front());
            ASSERT_TRUE(k.open(QIODevice::ReadOnly));
            EXPECT_TRUE(k.readAll().contains("typed here"));
            EXPECT_TRUE(told.contains(kept.front())) << told.toStdString();
            k.remove();
        }
    }
}

// The open that refused to write over the other's comments may still be given up in its dialog:
// notes typed after that and kept in the deck at the next open's Yes leave the other's comments
// as they are too, and are kept in a file of their own again.
TEST_F(AntNotesWiring, CommentsWrittenSinceTheOpenStayAfterTheRefusingOpenWasGivenUp) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    cfg().OF7Path = out + QLatin1Char('/');
    const QString deck = dir.filePath(QStringLiteral("a/rlc.NEC"));
    const QByteArray others = "CM Dipole\r\nCM the other window's note\r\n" + QByteArray(kBareDeck);
    writeDeck(deck, "CM Dipole\r\nCM old note\r\n" + QByteArray(kBareDeck));
    ASSERT_NO_FATAL_FAILURE(openNamed(deck));
    writeDeck(deck, others);
    const char* const typed[] = {"old note\r\ntyped here\r\n",
                                 "old note\r\ntyped here\r\ntyped after the open was given up\r\n"};
    for (const char* text : typed) {
        SCOPED_TRACE(text);
        writeDeck(working, text);
        RecordOwnFileInOwnFolder(working);
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);  // keep the notes in the deck
        dialogs->answerMsgBox(mb::OK);   // its comments changed: kept aside
        dialogs->cancelFile();
        int32_t status = 0;
        bool cancelled = false;
        bool reportFailure = false;
        OpenDescriptionFile(VVariant::null(), false, 0, status, cancelled, reportFailure);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(workFileNames().descFilePath, deck);
        const QString told = dialogs->messages().join('|');
        EXPECT_TRUE(told.contains(QStringLiteral("have changed since the deck was opened")))
            << told.toStdString();
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), others.toStdString());
    }
    QStringList keptTexts;
    for (const QString& name :
         QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedText_rlc*")}, QDir::Files)) {
        QFile k(KeptWorkFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(k.open(QIODevice::ReadOnly));
        keptTexts << QString::fromUtf8(k.readAll());
    }
    EXPECT_EQ(keptTexts.size(), 2) << keptTexts.join('|').toStdString();
    EXPECT_TRUE(keptTexts.join('|').contains(QStringLiteral("typed after the open was given up")))
        << keptTexts.join('|').toStdString();
}

// Notes that neither the deck nor a file of their own can take (a full disk) would go with the
// deck left: the open is called off, the deck keeps the other's comments and the notes stay.
TEST_F(AntNotesWiring, NotesNoFileCanTakeKeepTheirDeckAtHand) {
    QString working;
    ASSERT_NO_FATAL_FAILURE(useInstanceFolder(working));
    const QString other = dir.filePath(QStringLiteral("b/other.NEC"));
    writeDeck(other, "CM Other\r\nCM other notes\r\n" + QByteArray(kBareDeck));
    // Every folder a kept text may go to is the full one, the deck's own among them.
    const QString out = dir.filePath(QStringLiteral("out"));
    FullFolder disk(
        out, true,
        {{QStringLiteral("rlc.NEC"), "CM Dipole\r\nCM old note\r\n" + QByteArray(kBareDeck)}});
    if (!disk.ready()) {
        GTEST_SKIP() << "this machine mounts no file system for the test";
    }
    const QString deck = out + QStringLiteral("/rlc.NEC");
    cfg().OF7Path = out + QLatin1Char('/');
    const QString dataBefore = startValues().folders.appData;
    startValues().folders.appData = out + QLatin1Char('/');
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(out));
    const auto restore = qScopeGuard([&] {
        startValues().folders.appData = dataBefore;
        if (runtimeBefore.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        }
    });
    ASSERT_NO_FATAL_FAILURE(openNamed(deck));
    // Written in place: the same page of the full disk.
    const QByteArray others = "CM Dipole\r\nCM the other window's note\r\n" + QByteArray(kBareDeck);
    writeDeck(deck, others);
    writeDeck(working, "old note\r\ntyped here\r\n");
    RecordOwnFileInOwnFolder(working);
    dialogs->clear();
    dialogs->answerMsgBox(mb::Yes);  // keep the notes in the deck
    dialogs->answerMsgBox(mb::OK);
    dialogs->answerFile({other});
    int32_t status = 0;
    bool cancelled = false;
    bool reportFailure = false;
    OpenDescriptionFile(VVariant::null(), false, 0, status, cancelled, reportFailure);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(workFileNames().descFilePath.toStdString(), deck.toStdString());
    const QString told = dialogs->messages().join('|');
    EXPECT_TRUE(told.contains(QStringLiteral("could not be kept"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("the deck is not left"))) << told.toStdString();
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), others.toStdString());
    QFile notes(working);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notes.readAll().contains("typed here"));
    notes.close();

    // Nor is it left by a Save As that does not take them along (No: the user's notes stay at
    // the new name): the Save As is called off, where it went on and the notes went at the exit.
    const QString saved = dir.filePath(QStringLiteral("b/F.QX"));
    const QString usersNotes = dir.filePath(QStringLiteral("b/F.txt"));
    writeDeck(usersNotes, "the user's own notes\r\n");
    // The open, called off, left its file answer unasked.
    dialogs.reset();
    dialogs = std::make_unique<ScriptedDialogPort>();
    dialogs->answerFile({saved});
    dialogs->answerNotesAction(mb::No);
    dialogs->answerMsgBox(mb::OK);
    bool failed = false;
    cancelled = false;
    SaveDescriptionFileAs(cancelled, failed);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(failed);
    EXPECT_EQ(workFileNames().descFilePath.toStdString(), deck.toStdString());
    EXPECT_FALSE(QFileInfo::exists(saved));
    const QString saidThen = dialogs->messages().join('|');
    EXPECT_TRUE(saidThen.contains(QStringLiteral("is not saved as F.QX")))
        << saidThen.toStdString();
    QFile users(usersNotes);
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll().toStdString(), "the user's own notes\r\n");
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notes.readAll().contains("typed here"));
}
