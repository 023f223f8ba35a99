// The program's file dialog: the extension rule, the remembered filter, the retries and the
// error log of a dialog that cannot be shown, and the working folder, answered by a scripted
// port; and the program's own port refusing a name no file system takes, and saying in its own
// box what the dialog says of a typed name.
#include "settingsfixture.h"

#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/scripteddialogport.h"
#include "common/ui/qtdialogport.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class GetFileSpecTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        workingFolder = QDir::currentPath();
        sessionLog().folder = root();
    }
    void TearDown() override {
        QDir::setCurrent(workingFolder);
        SettingsFixture::TearDown();
    }
    QString readLog() {
        QFile f(root() + "ErrorLog.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString workingFolder;
};

TEST_F(GetFileSpecTest, ExtensionRuleRefusesAndTheDialogComesBack) {
    const QString traces = QStringLiteral("PF,PF3,ENT,P#,F#");
    const QString many = QStringLiteral(
        "File extension must be one of the following: PF, PF3, "
        "ENT, P#, F#.");
    struct Case {
        const char* name;
        QString allowed;
        QString allowed2;
        int filterChosen;
        QString refusal;  // empty: accepted
    };
    const Case cases[] = {
        {"x.P3", traces, {}, 1, {}},
        {"x.F12", traces, {}, 1, {}},
        {"x.pf3", traces, {}, 1, {}},
        {"x.P12a", traces, {}, 1, {}},
        {"x.P0", traces, {}, 1, many},
        {"x.PX", traces, {}, 1, many},
        {"x.P", traces, {}, 1, many},
        {"x", traces, {}, 1, many},
        {"notes.doc", "TXT", {}, 1, "File extension must be TXT"},
        {"notes.txt", "txt", {}, 1, {}},
        {"anything.xyz", {}, {}, 1, {}},
        // The second filter entry checks against its own list only.
        {"old.EN", "QX,NEC", "EN", 2, {}},
        {"d.QX", "QX,NEC", "EN", 2, "File extension must be EN"},
        {"old.EN", "QX,NEC", "EN", 1, "File extension must be one of the following: QX, NEC."},
        {"d.QX", "QX,NEC", {}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogPort port;
        const QString chosen = root() + c.name;
        port.answerFile({chosen}, c.filterChosen);
        FileSpecArgs args;
        args.defaultFolder = root();
        args.filter = QStringLiteral("One (*.*)|*.*|Two (*.*)|*.*");
        args.allowedExts = c.allowed;
        args.allowedExts2 = c.allowed2;
        QString spec = QStringLiteral("start.txt");
        const bool picked = GetFileSpec(spec, args);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(picked);
            EXPECT_EQ(spec, chosen);
            EXPECT_EQ(args.fileTitle, QString::fromLatin1(c.name));
            EXPECT_EQ(args.filterIndex, c.filterChosen);
            EXPECT_TRUE(port.messages().isEmpty());
            continue;
        }
        // Refused, shown again with the refused name and filter, then cancelled there.
        EXPECT_FALSE(picked);
        EXPECT_TRUE(args.cancelled);
        EXPECT_EQ(spec, "start.txt");
        ASSERT_EQ(port.asked().size(), 3);
        EXPECT_EQ(port.asked()[1].title, "Extension Not Allowed");
        EXPECT_EQ(port.asked()[1].prompt, c.refusal);
        EXPECT_EQ(port.asked()[1].style, mb::OKOnly | mb::Exclamation);
        EXPECT_EQ(port.asked()[2].file.fileName, chosen);
        EXPECT_EQ(port.asked()[2].file.filterIndex, c.filterChosen);
    }
}

// A name saved without an extension takes the one the file must have, as the dialog offers it,
// rather than being refused; a file of that name already there is not replaced unasked.
TEST_F(GetFileSpecTest, SavedNameWithoutExtensionTakesTheRequiredOne) {
    struct Case {
        const char* allowed;
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {
        {"PF3", "plot", "plot.PF3"},
        {"PF, PF3", "trace", "trace.PF"},
        {"QX,NEC", "antenna", "antenna.QX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptedDialogPort port;
        port.answerFile({root() + c.typed}, 1);
        FileSpecArgs args;
        args.save = true;
        args.defaultFolder = root();
        args.filter = QStringLiteral("One (*.*)|*.*");
        args.allowedExts = QString::fromLatin1(c.allowed);
        QString spec;
        EXPECT_TRUE(GetFileSpec(spec, args));
        EXPECT_EQ(spec, root() + c.saved);
        EXPECT_TRUE(port.messages().isEmpty()) << port.messages().join('|').toStdString();
        ASSERT_FALSE(port.asked().isEmpty());
        EXPECT_EQ(port.asked()[0].file.defaultExt,
                  QString::fromLatin1(c.saved).section(QLatin1Char('.'), 1));
    }
    writeFile(root() + "plot.PF3", "kept");
    ScriptedDialogPort port;
    port.answerFile({root() + "plot"}, 1);
    port.answerMsgBox(mb::No);
    FileSpecArgs args;
    args.save = true;
    args.defaultFolder = root();
    args.filter = QStringLiteral("One (*.*)|*.*");
    args.allowedExts = QStringLiteral("PF3");
    QString spec;
    EXPECT_FALSE(GetFileSpec(spec, args));
    ASSERT_GE(port.asked().size(), 3);
    EXPECT_TRUE(port.asked()[1].prompt.contains("plot.PF3 already exists"));
    EXPECT_EQ(port.asked()[2].file.fileName, root() + "plot.PF3");
}

// With the default filter the entry last chosen is preselected (at first "All files"); a
// caller's own filter preselects its own index and leaves the remembered one alone.
TEST_F(GetFileSpecTest, DefaultFilterRemembersTheEntryChosen) {
    ScriptedDialogPort port;
    const QString file = root() + "a.txt";
    FileSpecArgs args;
    QString spec;
    port.answerFile({file}, 1);
    ASSERT_TRUE(GetFileSpec(spec, args));
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].file.filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(port.asked()[0].file.filterIndex, 2);
    EXPECT_EQ(GetSettingsValue("GetFileSpec_FilterIndex"), "1");

    port.answerFile({file}, 2);
    FileSpecArgs again;
    again.filterIndex = 1;  // not used with the default filter
    ASSERT_TRUE(GetFileSpec(spec, again));
    EXPECT_EQ(port.asked()[1].file.filterIndex, 1);
    EXPECT_EQ(again.filterIndex, 2);
    EXPECT_EQ(GetSettingsValue("GetFileSpec_FilterIndex"), "2");

    port.answerFile({file}, 1);
    FileSpecArgs own;
    own.filter = QStringLiteral("Data (*.dat)|*.dat|All files (*.*)|*.*");
    own.filterIndex = 2;
    ASSERT_TRUE(GetFileSpec(spec, own));
    EXPECT_EQ(port.asked()[2].file.filterIndex, 2);
    EXPECT_EQ(own.filterIndex, 1);
    EXPECT_EQ(GetSettingsValue("GetFileSpec_FilterIndex"), "2");

    // A cancel stores nothing either.
    port.cancelFile();
    FileSpecArgs cancelled;
    EXPECT_FALSE(GetFileSpec(spec, cancelled));
    EXPECT_EQ(cancelled.errorNumber, kFileDialogCancelled);
    EXPECT_TRUE(port.messages().isEmpty());
    EXPECT_EQ(GetSettingsValue("GetFileSpec_FilterIndex"), "2");
}

// Where the dialog starts, what comes back without extension, and the flags of each mode.
TEST_F(GetFileSpecTest, StartingFolderAndReturnedName) {
    struct Case {
        const char* what;
        QString spec;
        QString defaultFolder;
        QString wantFolder;
    };
    const Case cases[] = {
        {"a name with a folder opens there", "/elsewhere/x.P1", root(), "/elsewhere"},
        {"a bare name opens in the default folder", "x.P1", root(), root()},
        {"no default folder is the program folder", "", "", programFolder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogPort port;
        port.answerFile({root() + "yswp.p1"});
        FileSpecArgs args;
        args.save = true;
        args.defaultFolder = c.defaultFolder;
        args.withoutExtension = true;
        QString spec = c.spec;
        ASSERT_TRUE(GetFileSpec(spec, args));
        EXPECT_EQ(port.asked()[0].file.folder, c.wantFolder);
        EXPECT_EQ(port.asked()[0].file.fileName, c.spec);
        EXPECT_TRUE(port.asked()[0].file.save);
        EXPECT_TRUE(port.asked()[0].file.overwritePrompt);
        EXPECT_EQ(spec, root() + "yswp");
        EXPECT_EQ(args.fileTitle, "yswp");
    }
    ScriptedDialogPort port;
    port.cancelFile();
    port.cancelFile();
    QString spec;
    FileSpecArgs mustExist;
    mustExist.mustExist = true;
    GetFileSpec(spec, mustExist);
    FileSpecArgs mayCreate;
    GetFileSpec(spec, mayCreate);
    EXPECT_TRUE(port.asked()[0].file.mustExist);
    EXPECT_FALSE(port.asked()[0].file.createPrompt);
    EXPECT_FALSE(port.asked()[1].file.mustExist);
    EXPECT_TRUE(port.asked()[1].file.createPrompt);
}

// A read-only file chosen to save over is refused by its mode, even for root, whose rights
// would let the save replace it; a caller with a message of its own gets the name back.
TEST_F(GetFileSpecTest, SavingOverAReadOnlyFileIsRefused) {
    const QString path = root() + "kept.txt";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    for (const bool callerRefuses : {false, true}) {
        SCOPED_TRACE(callerRefuses ? "caller refuses" : "dialog refuses");
        ScriptedDialogPort port;
        port.answerFile({path});
        FileSpecArgs args;
        args.save = true;
        args.callerRefusesReadOnly = callerRefuses;
        QString spec;
        EXPECT_EQ(GetFileSpec(spec, args), callerRefuses);
        EXPECT_EQ(port.messages(),
                  callerRefuses ? QStringList() : QStringList{"Specified file is read-only"});
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A dialog that cannot be shown is tried four times, first without the name, then without the
// folder, then without either; then a warning and one entry in ErrorLog.txt.
TEST_F(GetFileSpecTest, DialogThatCannotBeShownIsTriedFourTimesThenReportedAndLogged) {
    ScriptedDialogPort port;
    for (int i = 0; i < 4; ++i) {
        port.failFile(20477, QStringLiteral("Invalid file name"));
    }
    FileSpecArgs args;
    args.save = true;
    args.defaultFolder = root() + "Out";
    QString spec = QStringLiteral("bad.txt");
    EXPECT_FALSE(GetFileSpec(spec, args));
    EXPECT_TRUE(args.cancelled);
    EXPECT_EQ(args.errorNumber, 20477);
    EXPECT_EQ(spec, "bad.txt");
    ASSERT_EQ(port.asked().size(), 5);
    const QString out = root() + "Out";
    const std::pair<QString, QString> tried[] = {
        {"bad.txt", out}, {"", out}, {"bad.txt", ""}, {"", ""}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(port.asked()[i].kind, ScriptedDialogPort::Kind::FileDialog) << i;
        EXPECT_EQ(port.asked()[i].file.fileName, tried[i].first) << i;
        EXPECT_EQ(port.asked()[i].file.folder, tried[i].second) << i;
    }
    EXPECT_EQ(port.asked()[4].prompt,
              "Unexpected error while opening file selection box. Reported error is 'Invalid "
              "file name'. Please report this to the developer.");
    EXPECT_EQ(port.asked()[4].style, mb::OKOnly | mb::Exclamation);
    const QRegularExpression entry(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4}   \\d\\d:\\d\\d:\\d\\d\\r\\n"
                       "   GetFileSpec\\r\\n"
                       "   Filespec = bad\\.txt\\r\\n"
                       "   Default Dir = %1\\r\\n"
                       "   Error number = 20477\\r\\n"
                       "   Error message = Invalid file name\\r\\n"
                       "   \\.FileName = \\r\\n"
                       "   \\.InitDir = \\r\\n"
                       "\\r\\n$")
            .arg(QRegularExpression::escape(out)));
    const QString log = readLog();
    EXPECT_TRUE(entry.match(log).hasMatch()) << log.toStdString();
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(log.startsWith(today.toString("MM-dd-yyyy")) ||
                log.startsWith(today.addDays(-1).toString("MM-dd-yyyy")));

    // An empty message is reported by its number; the log only grows.
    port.clear();
    for (int i = 0; i < 4; ++i) {
        port.failFile(-32768, QString());
    }
    FileSpecArgs again;
    GetFileSpec(spec, again);
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_TRUE(port.messages()[0].contains("Reported error is '-32768'."));
    EXPECT_TRUE(readLog().startsWith(log));
    EXPECT_EQ(readLog().count("GetFileSpec\r\n"), 2);

    // Shown at the second attempt: no warning, no entry, the name left out of that attempt.
    port.clear();
    port.failFile(20477, QStringLiteral("Invalid file name"));
    port.answerFile({root() + "good.txt"});
    FileSpecArgs second;
    QString name = QStringLiteral("bad.txt");
    EXPECT_TRUE(GetFileSpec(name, second));
    EXPECT_EQ(name, root() + "good.txt");
    EXPECT_EQ(second.errorNumber, 0);
    ASSERT_EQ(port.asked().size(), 2);
    EXPECT_EQ(port.asked()[1].file.fileName, "");
    EXPECT_EQ(readLog().count("GetFileSpec\r\n"), 2);
}

// The log that cannot be written does not keep the dialog from returning.
TEST_F(GetFileSpecTest, UnwritableErrorLogStillEndsTheCall) {
    sessionLog().folder = root() + "no/such/folder/";
    ScriptedDialogPort port;
    for (int i = 0; i < 4; ++i) {
        port.failFile(20477, QStringLiteral("Invalid file name"));
    }
    FileSpecArgs args;
    QString spec;
    EXPECT_FALSE(GetFileSpec(spec, args));
    EXPECT_EQ(port.messages().size(), 1);
    EXPECT_FALSE(QFile::exists(root() + "no/such/folder/ErrorLog.txt"));
}

// Whatever folder the dialog leaves the process in, the call ends where it began.
TEST_F(GetFileSpecTest, WorkingFolderIsTheSameAfterTheCall) {
    QDir().mkpath(root() + "browsed");
    QDir().mkpath(root() + "start");
    enum Outcome { Chosen, Cancelled, Failed, Refused };
    for (Outcome o : {Chosen, Cancelled, Failed, Refused}) {
        SCOPED_TRACE(o);
        ASSERT_TRUE(QDir::setCurrent(root() + "start"));
        const QString before = QDir::currentPath();
        ScriptedDialogPort port;
        port.browseWorkingFolderTo(root() + "browsed");
        switch (o) {
            case Chosen:
                port.answerFile({root() + "browsed/saved.txt"});
                break;
            case Cancelled:
                port.cancelFile();
                break;
            case Failed:
                for (int i = 0; i < 4; ++i) {
                    port.failFile(20477, QStringLiteral("x"));
                }
                break;
            case Refused:
                port.answerFile({root() + "browsed/saved.doc"});
                port.cancelFile();
                break;
        }
        FileSpecArgs args;
        args.save = true;
        args.allowedExts = QStringLiteral("TXT");
        QString spec;
        GetFileSpec(spec, args);
        EXPECT_EQ(QDir::currentPath(), before);
    }
}

// The program's own port: a proposed name that no file system takes is reported as a dialog that
// cannot be shown, so the next attempt comes up without it.
TEST_F(GetFileSpecTest, ProgramPortReportsANameItCannotTake) {
    QtDialogPort qt;
    FileDialogRequest request;
    request.fileName = root() + QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
    FileDialogResult result;
    EXPECT_FALSE(qt.fileDialog(request, result));
    EXPECT_EQ(result.errorNumber, 20477);
    EXPECT_FALSE(result.errorMessage.isEmpty());

    setDialogPort(&qt);
    QStringList shownNames;
    QString shownFilter;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shownNames << dlg->windowTitle();
            if (auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                shownFilter = types->currentText();
            }
            dlg->reject();
        }
    });
    closer.start(20);
    FileSpecArgs args;
    args.title = QStringLiteral("Pick");
    args.defaultFolder = root();
    QString spec = request.fileName;
    EXPECT_FALSE(GetFileSpec(spec, args));
    setDialogPort(nullptr);
    EXPECT_EQ(args.errorNumber, kFileDialogCancelled);
    EXPECT_EQ(shownNames, QStringList{"Pick"});
    // The entry as the caller describes it, its patterns not repeated.
    EXPECT_EQ(shownFilter, "All files (*.*)");
    EXPECT_FALSE(QFile::exists(root() + "ErrorLog.txt"));
}

namespace {

// A file dialog "Pick" in folder, cancelled by the user, then a colour dialog.
void pickThenChooseAColour(QtDialogPort& qt, const QString& folder) {
    FileSpecArgs args;
    args.title = QStringLiteral("Pick");
    args.defaultFolder = folder;
    QString spec;
    EXPECT_FALSE(GetFileSpec(spec, args));
    uint32_t color = 0x00ff00;
    qt.chooseColor(color);
}

}  // namespace

// Qt's dialogs read the user's QtProject.conf as they open and write it as they go: a FIFO there
// (or a link to one), also one put there while a dialog is up, would hold the program for ever.
// The user is told once, the dialogs open and keep nothing, and the FIFO stays as it is.
TEST_F(GetFileSpecTest, ADialogSettingsFileThatIsNoFileHoldsNoDialog) {
    testsupport::Watchdog guard(QStringLiteral("dialogs with QtProject.conf a FIFO"), 120000);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString fifo = root() + QStringLiteral("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString conf = config + QStringLiteral("/QtProject.conf");
    QFile::remove(conf);
    writeFile(conf, "[FileDialog]\n");
    const auto removeLink = qScopeGuard([&] { QFile::remove(conf); });
    const auto unchanged = [&] {
        struct stat st {};
        return QFileInfo(conf).symLinkTarget() == fifo &&
               ::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    };

    QtDialogPort qt;
    setDialogPort(&qt);
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            QString text;
            for (const QLabel* label : dlg->findChildren<QLabel*>()) {
                text += label->text();
            }
            shown << dlg->windowTitle() + QStringLiteral(": ") + text;
            // The FIFO comes while the first dialog is up.
            if (!QFileInfo(conf).isSymLink()) {
                QFile::remove(conf);
                QFile::link(fifo, conf);
            }
            dlg->reject();
        }
    });
    closer.start(20);
    pickThenChooseAColour(qt, root());
    FileSpecArgs args;
    args.title = QStringLiteral("Pick");
    args.defaultFolder = root();
    QString spec;
    EXPECT_FALSE(GetFileSpec(spec, args));
    setDialogPort(nullptr);
    const QString all = shown.join('|');
    EXPECT_EQ(all.count(QStringLiteral("could not be read from")), 1) << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("Pick: ")), 2) << all.toStdString();
    EXPECT_EQ(shown.size(), 4) << all.toStdString();
    EXPECT_TRUE(unchanged());
}

// What Qt's dialogs read besides QtProject.conf: their lock beside it and the lock Qt takes to
// remove a stale one (a FIFO, a folder or a link to nothing there held the program as a file or
// colour dialog went), and Qt's own file dialog behind the print dialog's "...", which this
// program never opens itself (a FIFO made while the print dialog was up held it for ever), and a
// file of the user's at a lock's name, which Qt took away. None holds a dialog; what is there
// stays as it is, the user is told once.
TEST_F(GetFileSpecTest, WhatQtsDialogsReadBesideTheirSettingsHoldsNoDialog) {
    testsupport::Watchdog guard(QStringLiteral("dialogs beside a FIFO"), 120000);
    static const QByteArray kUsersText = "the user's notes, not a lock\n";
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString conf = config + QStringLiteral("/QtProject.conf");
    // What stands beside the settings file, and whether it comes while the print dialog is up.
    // A lock another holder keeps fresh: Qt waits for it until it has gone unrefreshed for 30 s.
    // A file of the user's there, which does not read as a lock: Qt takes it away for its age.
    // A lock of a live holder, or another computer's, old enough that Qt would take it away.
    enum class Put { Fifo, Folder, DanglingLink, HeldLock, LargeFile, UsersFile, OldLock };
    struct Case {
        const char* name;
        const char* at;  // beside QtProject.conf
        Put put;
        bool underThePrintDialog;
    };
    for (const Case& c :
         {Case{"the lock a FIFO", ".lock", Put::Fifo, false},
          Case{"the lock a folder", ".lock", Put::Folder, false},
          Case{"the lock a link to nothing", ".lock", Put::DanglingLink, false},
          Case{"the lock's own lock a FIFO", ".lock.rmlock", Put::Fifo, false},
          Case{"a FIFO made under the print dialog, then its ...", "", Put::Fifo, true},
          Case{"the lock held by a live holder", ".lock", Put::HeldLock, false},
          Case{"a FIFO two locks deep beside dead locks", ".lock.rmlock.rmlock", Put::Fifo, false},
          Case{"the settings far larger than Qt writes them", "", Put::LargeFile, false},
          Case{"the lock a file of the user's", ".lock", Put::UsersFile, false},
          Case{"the lock's own lock a file of the user's", ".lock.rmlock", Put::UsersFile, false},
          Case{"an old lock of a live holder", ".lock", Put::OldLock, false},
          Case{"an old lock of another computer", ".lock", Put::OldLock, false}}) {
        SCOPED_TRACE(c.name);
        resetSettingsGlobals();
        const QString fifo = conf + QLatin1String(c.at);
        const auto clear = [&] {
            for (const char* beside : {".lock.rmlock.rmlock", ".lock.rmlock", ".lock", ""}) {
                const QString path = conf + QLatin1String(beside);
                QDir(path).removeRecursively();
                QFile::remove(path);
            }
        };
        clear();
        writeFile(conf, "[FileDialog]\n");
        const auto removeAll = qScopeGuard(clear);
        std::unique_ptr<QLockFile> holder;
        std::atomic<bool> holding{false};
        std::thread refresh;
        const auto stopHolding = qScopeGuard([&] {
            holding = false;
            if (refresh.joinable()) {
                refresh.join();
            }
            holder.reset();
        });
        // This process on this computer, or another computer's.
        const auto oldLock = [&] {
            return !QByteArray(c.name).contains("another computer")
                       ? QByteArray::number(::getpid()) + "\nVelmora\n" +
                             QSysInfo::machineHostName().toUtf8() + '\n'
                       : QByteArray("4242\nVelmora\nfarhost.example\n");
        };
        const auto makeFifo = [&] {
            QFile::remove(fifo);
            switch (c.put) {
                case Put::HeldLock:
                    holder = std::make_unique<QLockFile>(fifo);
                    if (!holder->tryLock(0)) {
                        return false;
                    }
                    holding = true;
                    refresh = std::thread([&] {
                        while (holding) {
                            ::utimensat(AT_FDCWD, QFile::encodeName(fifo).constData(), nullptr, 0);
                            std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        }
                    });
                    return true;
                case Put::LargeFile: {
                    QByteArray big = "[FileDialog]\n";
                    while (big.size() <= UserFileLimit(UserFileKind::Settings)) {
                        big += "history=" + QByteArray(200, 'h') + '\n';
                    }
                    writeFile(fifo, big);
                    return QFileInfo(fifo).size() == big.size();
                }
                case Put::OldLock:
                case Put::UsersFile: {
                    writeFile(fifo, c.put == Put::UsersFile ? kUsersText : oldLock());
                    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
                    return ::utimensat(AT_FDCWD, QFile::encodeName(fifo).constData(), times, 0) ==
                           0;
                }
                case Put::Fifo:
                    return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
                case Put::Folder:
                    return QDir().mkpath(fifo);
                case Put::DanglingLink:
                    return QFile::link(root() + QStringLiteral("nothing"), fifo);
            }
            return false;
        };
        if (QLatin1String(c.at).startsWith(QLatin1String(".lock.rmlock"))) {
            // Crashed holders' locks, long stale, before it.
            for (const char* dead : {".lock", ".lock.rmlock"}) {
                const QString name = conf + QLatin1String(dead);
                if (name != fifo) {
                    writeFile(name, "2147483646\nVelmora\n" + QSysInfo::machineHostName().toUtf8() +
                                        '\n');
                    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 7200, 0}};
                    ::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0);
                }
            }
        }
        if (!c.underThePrintDialog) {
            ASSERT_TRUE(makeFifo());
        }
        QtDialogPort qt;
        setDialogPort(&qt);
        QStringList shown;
        bool browsed = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dlg == nullptr) {
                return;
            }
            if (auto* print = qobject_cast<QPrintDialog*>(dlg); print != nullptr && !browsed) {
                auto* browse = print->findChild<QToolButton*>(QStringLiteral("fileBrowser"));
                ASSERT_NE(browse, nullptr);
                ASSERT_TRUE(makeFifo());
                browsed = true;
                // Qt's own file dialog, up until this timer answers it below.
                QMetaObject::invokeMethod(browse, &QToolButton::click, Qt::QueuedConnection);
                return;
            }
            QString text;
            for (const QLabel* label : dlg->findChildren<QLabel*>()) {
                text += label->text();
            }
            shown << dlg->windowTitle() + QStringLiteral(": ") + text;
            dlg->reject();
        });
        user.start(20);
        if (!c.underThePrintDialog) {
            pickThenChooseAColour(qt, root());
        } else {
            PrinterChoice printer;
            printer.suggestedFile = root() + QStringLiteral("pages.pdf");
            qt.choosePrinter(printer);
            EXPECT_TRUE(browsed);
        }
        user.stop();
        setDialogPort(nullptr);
        const QString all = shown.join('|');
        // A held lock is let go in a moment: the log has it, no box.
        EXPECT_EQ(all.count(QStringLiteral("could not be read from")),
                  c.put == Put::HeldLock || c.put == Put::OldLock ? 0 : 1)
            << all.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(c.put == Put::Fifo           ? S_ISFIFO(st.st_mode)
                    : c.put == Put::Folder       ? S_ISDIR(st.st_mode)
                    : c.put == Put::DanglingLink ? S_ISLNK(st.st_mode)
                                                 : S_ISREG(st.st_mode));
        if (c.put == Put::UsersFile || c.put == Put::OldLock) {
            QFile f(fifo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.put == Put::UsersFile ? kUsersText : oldLock());
        }
    }
}

// A dialog that opened with its settings put aside read nothing: what it holds as it goes is not
// written over the user's settings, also where the cause is gone by then. The look made as the
// program ends tells nobody: no dialog comes any more.
TEST_F(GetFileSpecTest, WhatADialogReadAsNothingIsNotWrittenAsItGoes) {
    testsupport::Watchdog guard(QStringLiteral("a dialog whose settings came back"), 120000);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString conf = config + QStringLiteral("/QtProject.conf");
    const QString lock = conf + QStringLiteral(".lock");
    const QByteArray users = "[FileDialog]\nhistory=file:///my/antennas\nviewMode=List\n";
    writeFile(conf, users);
    const auto removeAll = qScopeGuard([&] {
        QDir(lock).removeRecursively();
        QFile::remove(conf);
    });
    ASSERT_TRUE(QDir().mkpath(lock));
    resetSettingsGlobals();
    QtDialogPort qt;
    setDialogPort(&qt);
    QStringList boxes;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->reject();
        } else if (auto* dlg = qobject_cast<QFileDialog*>(modal)) {
            // The user takes the folder away, as the box told him.
            QDir(lock).removeRecursively();
            dlg->reject();
        }
    });
    user.start(20);
    FileSpecArgs args;
    args.title = QStringLiteral("Pick");
    args.defaultFolder = root();
    QString spec;
    EXPECT_FALSE(GetFileSpec(spec, args));
    user.stop();
    EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    QFile after(conf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), users);
    setDialogPort(nullptr);
    // At the end: logged, no box.
    ASSERT_TRUE(QFile::remove(conf));
    ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0);
    resetSettingsGlobals();
    ScriptedDialogPort scripted;
    KeepQtDialogsOffUnreadableSettings(QtDialogLook::ProgramEnd);
    EXPECT_TRUE(scripted.messages().isEmpty()) << scripted.messages().join('|').toStdString();
}

// The program's own dialog learns the file type the user picks: the next dialog of the default
// filter preselects it, and the second entry's extensions are the ones allowed then.
TEST_F(GetFileSpecTest, ProgramPortReportsTheFileTypeChosen) {
    QtDialogPort qt;
    setDialogPort(&qt);
    for (const char* name : {"a.txt", "k.EN"}) {
        QFile f(root() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The user: picks entry `pick` (0-based, or -1 to leave it) and the file `name`, or cancels
    // when no name is given; notes the entry shown first and any other window.
    int pick = -1;
    QString name;
    QString shownFirst;
    QStringList others;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dlg = qobject_cast<QFileDialog*>(modal)) {
            auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            shownFirst = types->currentText();
            if (pick >= 0) {
                types->setCurrentIndex(pick);
                emit types->activated(pick);
            }
            if (name.isEmpty()) {
                dlg->reject();
            } else {
                dlg->selectFile(root() + name);
                static_cast<QDialog*>(dlg)->accept();  // as the Open button does
            }
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            if (auto* box = qobject_cast<QMessageBox*>(other)) {
                others << box->text();
            }
            other->reject();
        }
    });
    user.start(20);

    // View File: "All files" preselected, "Text files" chosen.
    pick = 0;
    name = QStringLiteral("a.txt");
    FileSpecArgs args;
    args.defaultFolder = root();
    QString spec;
    EXPECT_TRUE(GetFileSpec(spec, args));
    EXPECT_EQ(shownFirst, "All files (*.*)");
    EXPECT_EQ(args.filterIndex, 1);
    EXPECT_EQ(GetSettingsValue("GetFileSpec_FilterIndex"), "1");
    // The next one starts on it.
    pick = -1;
    name.clear();
    FileSpecArgs again;
    again.defaultFolder = root();
    EXPECT_FALSE(GetFileSpec(spec, again));
    EXPECT_EQ(shownFirst, "Text files (*.txt)");

    // A caller's own filter whose second entry allows other extensions (the Kesta files).
    pick = 1;
    name = QStringLiteral("k.EN");
    FileSpecArgs own;
    own.defaultFolder = root();
    own.mustExist = true;
    own.filter = QStringLiteral("Descriptions (*.QX)|*.QX|Kesta (*.EN)|*.EN");
    own.allowedExts = QStringLiteral("QX");
    own.allowedExts2 = QStringLiteral("EN");
    spec.clear();
    EXPECT_TRUE(GetFileSpec(spec, own));
    EXPECT_EQ(spec, root() + "k.EN");
    EXPECT_EQ(own.filterIndex, 2);
    user.stop();
    setDialogPort(nullptr);
    EXPECT_TRUE(others.isEmpty()) << others.join('|').toStdString();
}

}  // namespace

namespace {

// In the program's file dialog a typed name is not lost by one Escape: the first moves the focus
// to Cancel, the second cancels. Untouched, one Escape cancels, as the desktop's dialogs do.
TEST_F(GetFileSpecTest, OneEscapeDoesNotDropATypedName) {
    QtDialogPort qt;
    struct Case {
        const char* typed;
        int escapesToClose;
    };
    for (const Case& c : {Case{"", 1}, Case{"mydipole", 2}}) {
        SCOPED_TRACE(c.typed);
        FileDialogRequest request;
        request.title = QStringLiteral("Save As");
        request.folder = root();
        request.save = true;
        FileDialogResult result;
        int escapes = 0;
        bool cancelFocused = false;
        QTimer keys;
        QObject::connect(&keys, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dlg == nullptr || escapes >= 3) {
                return;
            }
            QApplication::setActiveWindow(dlg);
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            if (escapes == 0 && *c.typed != '\0') {
                name->setFocus();
                QTest::keyClicks(name, QString::fromLatin1(c.typed));
            }
            ++escapes;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (dlg->isVisible()) {
                auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
                cancelFocused =
                    focus && focus->text().remove(QLatin1Char('&')) == QLatin1String("Cancel");
                EXPECT_EQ(name->text(), QString::fromLatin1(c.typed));
            }
        });
        keys.start(20);
        EXPECT_FALSE(qt.fileDialog(request, result));
        keys.stop();
        EXPECT_EQ(escapes, c.escapesToClose);
        if (c.escapesToClose > 1) {
            EXPECT_TRUE(cancelFocused);
        }
    }
}

}  // namespace

namespace {

// What the dialog itself says of a typed name (a file to open that is not there, a file to save
// over) comes in the program's own box, which a session end closes and a test answers, where the
// toolkit showed a box of its own past them. The dialog comes back unless the answer lets it go.
TEST_F(GetFileSpecTest, TheDialogsOwnQuestionsComeInTheProgramsBox) {
    {
        QFile f(root() + "a.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The program's port, its boxes answered here.
    struct Answering : QtDialogPort {
        int msgBox(const QString& prompt, int style, const QString& title) override {
            static_cast<void>(style);
            asked << title + QLatin1Char('|') + prompt;
            return answer;
        }
        QStringList asked;
        int answer = mb::OK;
    };
    struct Case {
        const char* what;
        bool save;
        int answer;
        const char* typed;
        const char* title;  // the dialog's, given by the caller
        const char* asked;  // the box's title and how its text begins
        bool chosen;
    };
    const Case cases[] = {
        {"a name to open that is not there", false, mb::OK, "nosuch.QX", "Pick",
         "Pick|nosuch.QX\nFile not found.", false},
        {"a file to save over, kept", true, mb::No, "a.txt", "Pick",
         "Pick|a.txt already exists.\nDo you want to replace it?", false},
        {"a file to save over, replaced", true, mb::Yes, "a.txt", "Pick",
         "Pick|a.txt already exists.", true},
        // The box bears the title the dialog shows, not the program's name.
        {"no title, open", false, mb::OK, "nosuch.QX", "", "Open|nosuch.QX\nFile not found.",
         false},
        {"no title, save over", true, mb::No, "a.txt", "", "Save As|a.txt already exists.", false},
    };
    testsupport::Watchdog guard(QStringLiteral("the file dialog's questions"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answering port;
        port.answer = c.answer;
        setDialogPort(&port);
        FileDialogRequest request;
        request.title = QString::fromLatin1(c.title);
        request.folder = root();
        request.save = c.save;
        request.mustExist = !c.save;
        request.overwritePrompt = c.save;
        FileDialogResult result;
        // The user types the name and presses Open or Save once; back in the dialog, he cancels.
        int accepted = 0;
        QStringList toolkitBoxes;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                toolkitBoxes << box->text();
                box->reject();
            } else if (auto* dlg = qobject_cast<QFileDialog*>(modal); dlg && accepted == 0) {
                ++accepted;
                dlg->selectFile(root() + c.typed);
                // As the button does, from the event loop: a box it shows runs its own loop,
                // which this timer must reach.
                QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
            } else if (dlg) {
                dlg->reject();
            }
        });
        user.start(20);
        const bool chosen = port.fileDialog(request, result);
        user.stop();
        setDialogPort(nullptr);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_TRUE(toolkitBoxes.isEmpty()) << toolkitBoxes.join('|').toStdString();
        EXPECT_EQ(port.asked.size(), 1) << port.asked.join('|').toStdString();
        EXPECT_TRUE(port.asked.value(0).startsWith(QString::fromLatin1(c.asked)))
            << port.asked.value(0).toStdString();
        if (c.chosen) {
            EXPECT_EQ(result.files, QStringList{root() + "a.txt"});
        }
    }
}

}  // namespace
