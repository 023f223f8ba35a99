// The description the program starts with: a named file, LAST.QX, or the internal default, with
// what the user is told when a file cannot be read.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "app/keptwork.h"
#include "app/startdesc.h"
#include "app/ui/programports.h"
#include "common/boxbuttons.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "files/descfilekinds.h"
#include "model/descops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

namespace {

class StartDescription : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        installProgramPorts();
        dialogsPort = std::make_unique<ScriptedDialogPort>();
        cfg().EN7Path = dir.path() + QLatin1Char('/');
        workFileNames().tempFilePath = dir.filePath(QStringLiteral("$NTEMP"));
    }
    // A description file written by the program's own writer.
    QString writeDescription(const QString& name, float freq) {
        NewDescription(QStringLiteral("written"), true);
        curDesc().DescRecord.FreqMHz = freq;
        NormalizeDescription(QString(), false, 0);
        const QString path = dir.filePath(name);
        int32_t result = -1;
        SaveDescRecordFile(path, 0, result, QString(), QString());
        EXPECT_EQ(result, 0);
        resetCurDesc();
        return path;
    }
    void writeJunk(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no description");
    }

    void TearDown() override {
        dialogsPort.reset();
        removeProgramPorts();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogsPort;
    ScriptedDialogPort& dialogs() { return *dialogsPort; }
};

TEST_F(StartDescription, ReadableFilesBecomeTheCurrentFile) {
    const QString last = writeDescription(QStringLiteral("LAST.QX"), 21.2f);
    EXPECT_TRUE(LoadStartDescription(QString()));
    EXPECT_EQ(workFileNames().descFilePath, last);
    EXPECT_EQ(DescFileKind(QString()), descfilekind::Record);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 21.2f);
    const QString named = writeDescription(QStringLiteral("named.QX"), 7.1f);
    EXPECT_TRUE(LoadStartDescription(named));
    EXPECT_EQ(workFileNames().descFilePath, named);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 7.1f);
    EXPECT_TRUE(dialogs().asked().isEmpty()) << dialogs().messages().join('|').toStdString();
    EXPECT_EQ(fileState().StartupReportKind, 0);
}

// Unreadable files: the internal default "Default" is loaded as "Internal default", and the
// message says which file failed (a named one under the title "File Error"). What is there but no
// description (a FIFO, a link to nothing) is told as it is, and stays.
TEST_F(StartDescription, UnreadableFilesFallBackToTheDefault) {
    struct Case {
        const char* file;  // "" LAST.QX
        enum { Missing, Junk, Fifo, LinkToNothing } what;
        const char* message;  // @ the file, # where the link leads
        const char* title;
    };
    const Case cases[] = {
        {"", Case::Missing,
         "LAST file was missing or defective. The internal default antenna was loaded instead.",
         ""},
        {"", Case::Junk,
         "LAST file was missing or defective. The internal default antenna was loaded instead.",
         ""},
        // Read, a FIFO would hold the start; it is neither missing nor defective.
        {"", Case::Fifo,
         "LAST file @ is not a regular file. It is left as it is. The internal default antenna "
         "was loaded instead.",
         ""},
        {"", Case::LinkToNothing,
         "LAST file @ is a symbolic link to #, which does not exist. It is left as it is. The "
         "internal default antenna was loaded instead.",
         ""},
        {"gone.QX", Case::Missing, "Command line specified file @ defective or not found.",
         "File Error"},
        {"junk.QX", Case::Junk, "Command line specified file @ defective or not found.",
         "File Error"},
        {"junk.NEC", Case::Junk, "Command line specified file @ defective or not found.",
         "File Error"},
        {"linked.QX", Case::LinkToNothing,
         "Command line specified file @ defective or not found. Internal default description "
         "will be loaded instead.\n\n@ is a symbolic link to #, which does not exist.",
         "File Error"},
    };
    const QString target = dir.filePath(QStringLiteral("moved away/Mine.QX"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(c.what);
        dialogs().clear();
        const QString name = QString::fromLatin1(c.file);
        const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("LAST.QX") : name);
        QFile::remove(path);
        if (c.what == Case::Junk) {
            writeJunk(path);
        } else if (c.what == Case::Fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else if (c.what == Case::LinkToNothing) {
            ASSERT_TRUE(QFile::link(target, path));
        }
        EXPECT_FALSE(LoadStartDescription(name.isEmpty() ? QString() : path));
        if (c.what == Case::LinkToNothing) {
            EXPECT_EQ(QFile::symLinkTarget(path), target);
        }
        EXPECT_EQ(workFileNames().descFilePath, QStringLiteral("Internal default"));
        EXPECT_EQ(DescFileKind(QString()), descfilekind::None);
        EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Default"));
        EXPECT_GT(curDesc().DescRecord.NWires, 0);
        ASSERT_EQ(dialogs().messages().size(), 1);
        QString expected = QString::fromLatin1(c.message);
        expected.replace(QLatin1Char('@'), path).replace(QLatin1Char('#'), target);
        EXPECT_TRUE(dialogs().messages()[0].startsWith(expected))
            << dialogs().messages()[0].toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(fileState().StartupReportKind, 0);
    }
}

// The internal default loaded in place of a LAST.QX that is a link to nothing holds nothing of the
// session: the exit leaves the link and keeps nothing aside. A description changed since is kept.
TEST_F(StartDescription, TheDefaultInPlaceOfALinkToNothingIsNotKeptAside) {
    // Kept beside the output, in a folder of the test's.
    cfg().OF7Path = dir.filePath(QStringLiteral("out/"));
    ASSERT_TRUE(QDir().mkpath(cfg().OF7Path));
    SetOutputFolder(false);
    ASSERT_EQ(KeptWorkFolder(), dir.filePath(QStringLiteral("out")));
    const QString last = dir.filePath(QStringLiteral("LAST.QX"));
    const QString target = dir.filePath(QStringLiteral("moved away/Mine.QX"));
    ASSERT_TRUE(QFile::link(target, last));
    EXPECT_FALSE(LoadStartDescription(QString()));
    const auto keptFiles = [] {
        return QDir(KeptWorkFolder())
            .entryList({QStringLiteral("UnsavedDescription_*")}, QDir::Files);
    };
    ASSERT_TRUE(keptFiles().isEmpty());
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "as loaded");
        dialogs().clear();
        if (changed) {
            curDesc().DescRecord.FreqMHz = 7.1f;
        }
        bool failed = true;
        dispatchServices().SaveLastDescription(failed, false);
        EXPECT_FALSE(failed);
        EXPECT_EQ(QFile::symLinkTarget(last), target);
        const QStringList kept = keptFiles();
        EXPECT_EQ(kept.size(), changed ? 1 : 0) << dialogs().messages().join('|').toStdString();
        EXPECT_EQ(dialogs().messages().size(), changed ? 1 : 0)
            << dialogs().messages().join('|').toStdString();
    }
}

// The exit's box for a LAST.QX it cannot write (its folder gone) names what its two buttons do and
// does it: Go Back, also Enter's and Escape's answer, calls the exit off with the description at
// hand; Exit Without Saving lets the exit go on, which takes the undo files away too, so the box
// says so where they hold changes no file holds.
TEST_F(StartDescription, TheExitsUnwritableLastFileBoxDoesWhatItsButtonsSay) {
    // Notes the texts the program's box gives its buttons.
    class ButtonNotingPort : public ScriptedDialogPort {
    public:
        int msgBox(const QString& prompt, int style, const QString& title) override {
            buttonTexts << currentBoxButtonTexts();
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }
        QList<QMap<int, QString>> buttonTexts;
    };
    dialogsPort.reset();
    auto noting = std::make_unique<ButtonNotingPort>();
    ButtonNotingPort& port = *noting;
    dialogsPort = std::move(noting);
    NewDescription(QStringLiteral("mine"), true);
    NormalizeDescription(QString(), false, 0);
    cfg().EN7Path = dir.filePath(QStringLiteral("gone/"));
    struct Case {
        int answer;
        int32_t exitOk;
        bool changed;  // since the description was opened or saved
    };
    const Case cases[] = {
        {mb::Cancel, 0, false}, {mb::OK, 1, false}, {mb::Cancel, 0, true}, {mb::OK, 1, true}};
    for (const auto& [answer, exitOk, changed] : cases) {
        SCOPED_TRACE(std::to_string(answer) + (changed ? ", changed" : ""));
        workFileNames().descModified = changed;
        port.clear();
        port.buttonTexts.clear();
        port.answerMsgBox(answer);
        EXPECT_EQ(MM(120).exitOk, exitOk);
        ASSERT_EQ(port.asked().size(), 1) << port.messages().join('|').toStdString();
        const ScriptedDialogPort::Request& box = port.asked()[0];
        EXPECT_TRUE(box.prompt.startsWith(QLatin1String("Unable to save Last.qx file.")))
            << box.prompt.toStdString();
        EXPECT_EQ(box.prompt.contains(QLatin1String("Exit Without Saving loses them")), changed)
            << box.prompt.toStdString();
        EXPECT_EQ(port.buttonTexts.value(0),
                  (QMap<int, QString>{{mb::OK, QStringLiteral("Exit Without Saving")},
                                      {mb::Cancel, QStringLiteral("Go Back")}}));
        EXPECT_EQ(mb::defaultAnswerOf(box.style), mb::Cancel);
        EXPECT_EQ(mb::unattendedAnswerOf(box.style), mb::Cancel);
        EXPECT_FALSE(dispatchState().LastDescWritten);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    }
}

// The exit's box for a description that fails its check (LAST.QX keeps the one before): Enter goes
// back, as a box nobody waits for does, and the program stays as it was; Ok ends the program with
// the description kept in a file of its own, told at the next start, and where nothing can keep
// it the program does not end.
TEST_F(StartDescription, TheExitWithADescriptionThatFailsItsCheckLosesNothing) {
    // Answers the exit's box as a key or click of the case, the check's own box with Enter.
    class ExitBoxPort : public ScriptedDialogPort {
    public:
        int msgBox(const QString& prompt, int style, const QString& title) override {
            ScriptedDialogPort::msgBox(prompt, style, title);
            return title == QLatin1String("Unable To Save Description") && !answered++
                       ? (exitAnswer ? exitAnswer : mb::defaultAnswerOf(style))
                       : mb::defaultAnswerOf(style);
        }
        int exitAnswer = 0;  // 0: Enter
        int answered = 0;
    };
    dialogsPort.reset();
    auto owned = std::make_unique<ExitBoxPort>();
    ExitBoxPort& port = *owned;
    dialogsPort = std::move(owned);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    struct Case {
        const char* what;
        int answer;
        bool keptFolderThere;
        int32_t exitOk;
    };
    const Case cases[] = {{"Enter", 0, true, 0},
                          {"Cancel", mb::Cancel, true, 0},
                          {"Ok", mb::OK, true, 1},
                          {"Ok, nothing can keep it", mb::OK, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cfg().OF7Path =
            (c.keptFolderThere ? out : dir.filePath(QStringLiteral("gone"))) + QLatin1Char('/');
        SetOutputFolder(false);
        LoadDefaultDesc();
        curDesc().DescRecord.FreqMHz = 7.1f;
        for (int x = 1; x <= 3; ++x) {
            curDesc().WireEnds(x, 2, 1) = curDesc().WireEnds(x, 1, 1);
        }
        NormalizeDescription(QString(), false, 0);
        port.clear();
        port.exitAnswer = c.answer;
        port.answered = 0;
        EXPECT_EQ(MM(120).exitOk, c.exitOk);
        QStringList titles;
        for (const ScriptedDialogPort::Request& r : port.asked()) {
            titles << r.title;
        }
        ASSERT_TRUE(titles.contains(QStringLiteral("Unable To Save Description")))
            << port.messages().join('|').toStdString();
        const QStringList kept =
            QDir(out).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
        QStringList told;
        for (const KeptWork& k : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
            told << QFileInfo(k.path).fileName();
        }
        if (c.exitOk) {
            ASSERT_EQ(kept.size(), 1) << port.messages().join('|').toStdString();
            EXPECT_EQ(told, kept);
            // What the user had: the changed frequency and the failing wire.
            NewDescription(QStringLiteral("other"), true);
            ASSERT_TRUE(LoadStartDescription(out + QLatin1Char('/') + kept.first()));
            EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 7.1f);
            EXPECT_EQ(curDesc().WireEnds(1, 2, 1), curDesc().WireEnds(1, 1, 1));
            QFile::remove(out + QLatin1Char('/') + kept.first());
        } else {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
            EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 7.1f);
        }
        // Where Ok went on and nothing could keep the description, a box says so.
        EXPECT_EQ(
            port.asked().size() - titles.indexOf(QStringLiteral("Unable To Save Description")),
            c.answer == mb::OK && !c.keptFolderThere ? 2 : 1)
            << port.messages().join('|').toStdString();
        ForgetKeptWork([] {
            QStringList ids;
            for (const KeptWork& k : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
                ids << k.id;
            }
            return ids;
        }());
    }
}

// The command line: switches are "-X" or a "/" word without a further "/"; anything else,
// absolute paths included, is the file.
TEST(CommandLine, FileNameIsNotTakenForASwitch) {
    EXPECT_EQ(CommandLineFileName(QStringLiteral("/TV")), QString());
    EXPECT_EQ(CommandLineFileName(QStringLiteral("-TV /home/u/ant.QX")),
              QStringLiteral("/home/u/ant.QX"));
    EXPECT_EQ(CommandLineFileName(QStringLiteral("/home/u/ant.QX")),
              QStringLiteral("/home/u/ant.QX"));
    EXPECT_EQ(CommandLineFileName(QStringLiteral("\"/home/u/my ant.QX\" /TV")),
              QStringLiteral("/home/u/my ant.QX"));
    EXPECT_EQ(CommandLineFileName(QStringLiteral("ant.QX")), QStringLiteral("ant.QX"));
}

}  // namespace
