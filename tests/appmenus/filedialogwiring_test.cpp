// The program's file dialog as its windows reach it through the program's own ports
// (installProgramPorts): the text window of File > Edit File and the Frequency Sweep window's
// file choices, the dialogs answered by a scripted port.
#include "appmenus/wiredfixture.h"

#include "app/commanddispatch.h"
#include "app/ui/frmmainmenu.h"
#include "calc/ui/frmfm.h"
#include "common/scripteddialogport.h"
#include "results/ui/frmeditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kWarning = QStringLiteral(
    "Unexpected error while opening file selection box. Reported error is 'Invalid file name'. "
    "Please report this to the developer.");

class FileDialogWiring : public WiredDescriptionTest {
protected:
    void SetUp() override {
        WiredDescriptionTest::SetUp();
        dialogs = std::make_unique<ScriptedDialogPort>();
        for (const char* sub : {"Ant", "Out", "a", "b", "browsed"}) {
            QDir().mkpath(dir.filePath(QString::fromLatin1(sub)));
        }
        cfg().EN7Path = dir.filePath(QStringLiteral("Ant/"));
        cfg().OF7Path = dir.filePath(QStringLiteral("Out/"));
        workFileNames().outputFolder = cfg().OF7Path;
        sessionLog().folder = cfg().OF7Path;
        workingFolder = QDir::currentPath();
        // As a platform dialog may, every dialog leaves the process in another folder.
        dialogs->browseWorkingFolderTo(dir.filePath(QStringLiteral("browsed")));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmEditor*>(w)) {
                w->hide();
                w->deleteLater();
            }
        }
        QApplication::processEvents();
        QDir::setCurrent(workingFolder);
        dialogs.reset();
        WiredDescriptionTest::TearDown();
    }
    static frmEditor* editorOf(const QString& path) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* e = qobject_cast<frmEditor*>(w); e && e->fileSpec() == path) {
                return e;
            }
        }
        return nullptr;
    }
    QList<FileDialogRequest> fileRequests() const {
        QList<FileDialogRequest> out;
        for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
            if (r.kind == ScriptedDialogPort::Kind::FileDialog) {
                out << r.file;
            }
        }
        return out;
    }
    QString errorLog() const {
        QFile f(cfg().OF7Path + QStringLiteral("ErrorLog.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<ScriptedDialogPort> dialogs;
    QString workingFolder;
};

// File > Edit File: the open dialog offers text or all files with the entry last chosen
// preselected; the window's Save As proposes its file in its own folder, then the file saved
// in the folder it went to; a dialog that cannot be shown is tried four times, reported and
// logged; the working folder is never left elsewhere.
TEST_F(FileDialogWiring, EditFileWindowOpensAndSavesThroughTheFileDialog) {
    const QString first = dir.filePath(QStringLiteral("a/notes.txt"));
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
    }
    frmMainMenu cc;
    dialogs->answerFile({first}, 1);
    cc.menuItem(QStringLiteral("mnuFileEdit"))->trigger();
    ASSERT_EQ(fileRequests().size(), 1);
    const FileDialogRequest open = fileRequests()[0];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(open.filterIndex, 2);
    EXPECT_EQ(open.folder, dir.filePath(QStringLiteral("Out")));
    EXPECT_TRUE(open.createPrompt);
    EXPECT_EQ(QDir::currentPath(), workingFolder);
    frmEditor* win = editorOf(first);
    ASSERT_NE(win, nullptr);

    const QString saved = dir.filePath(QStringLiteral("b/copy.txt"));
    dialogs->clear();
    dialogs->answerFile({saved});
    EXPECT_TRUE(win->SaveAs());
    ASSERT_EQ(fileRequests().size(), 1);
    const FileDialogRequest save = fileRequests()[0];
    EXPECT_TRUE(save.save);
    EXPECT_TRUE(save.title.startsWith("Save As"));
    EXPECT_EQ(save.filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(save.filterIndex, 1);
    EXPECT_EQ(save.fileName, first);
    EXPECT_EQ(save.folder, dir.filePath(QStringLiteral("a")));
    {
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("hello\r\n"));
    }
    EXPECT_EQ(QDir::currentPath(), workingFolder);

    // The next Save As starts where the file went; Open preselects the filter chosen last.
    dialogs->clear();
    dialogs->cancelFile();
    EXPECT_FALSE(win->SaveAs());
    dialogs->cancelFile();
    win->Open();
    ASSERT_EQ(fileRequests().size(), 2);
    EXPECT_EQ(fileRequests()[0].fileName, saved);
    EXPECT_EQ(fileRequests()[0].folder, dir.filePath(QStringLiteral("b")));
    EXPECT_EQ(fileRequests()[1].filterIndex, 1);
    EXPECT_EQ(fileRequests()[1].folder, dir.filePath(QStringLiteral("b")));
    EXPECT_TRUE(dialogs->messages().isEmpty());

    dialogs->clear();
    for (int i = 0; i < 4; ++i) {
        dialogs->failFile(20477, QStringLiteral("Invalid file name"));
    }
    EXPECT_FALSE(win->SaveAs());
    EXPECT_EQ(fileRequests().size(), 4);
    EXPECT_EQ(dialogs->messages(), QStringList{kWarning});
    EXPECT_TRUE(errorLog().contains(QStringLiteral("   GetFileSpec\r\n   Filespec = ") + saved +
                                    QStringLiteral("\r\n")));
    EXPECT_EQ(win->fileSpec(), saved);
    EXPECT_EQ(QDir::currentPath(), workingFolder);
}

// Setups > Frequency Sweep: the pattern file is named without its extension, the data file is
// chosen with the text-file filter and its remembered entry, and a frequency-file dialog that
// cannot be shown is reported and leaves the row unticked.
TEST_F(FileDialogWiring, SweepFilesAreChosenThroughTheFileDialog) {
    const QString plot = dir.filePath(QStringLiteral("Ant/yswp.p1"));
    const QString data = dir.filePath(QStringLiteral("Out/sweep.txt"));
    dialogs->answerFile({plot});
    dialogs->answerFile({data}, 1);
    for (int i = 0; i < 4; ++i) {
        dialogs->failFile(20477, QStringLiteral("Invalid file name"));
    }
    bool answered = false;
    SweepSetupEntries entries;
    bool readFromFileTicked = true;
    QString plotShown;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<frmFM*>(QApplication::activeModalWidget());
        if (!dlg || answered) {
            return;
        }
        answered = true;
        dlg->findChild<QRadioButton*>(QStringLiteral("optFSOn"))->setChecked(true);
        for (const char* button : {"cmdPlotFileSelect", "cmdDataFileSelect", "cmdFreqFileSelect"}) {
            auto* b = dlg->findChild<QPushButton*>(QString::fromLatin1(button));
            EXPECT_TRUE(b->isEnabled()) << button;
            QTest::mousePress(b, Qt::LeftButton);
            QTest::mouseRelease(b, Qt::LeftButton);
        }
        entries = dlg->entries();
        readFromFileTicked =
            dlg->findChild<QCheckBox*>(QStringLiteral("chkReadFromFile"))->isChecked();
        plotShown = dlg->findChild<QLabel*>(QStringLiteral("lblPatternPlotFileName"))->text();
        dlg->cancel();
    });
    timer.start();
    MMOut out;
    RunMM(115, 0, out, false, VVariant(), false, 0);
    timer.stop();
    ASSERT_TRUE(answered);

    const QList<FileDialogRequest> asked = fileRequests();
    ASSERT_EQ(asked.size(), 6);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].filter, "Freq swp plot files (*.P#)|*.p1");
    EXPECT_EQ(asked[0].folder, cfg().EN7Path);
    EXPECT_EQ(entries.plotFileName, dir.filePath(QStringLiteral("Ant/yswp")));
    EXPECT_EQ(plotShown, "yswp");

    EXPECT_TRUE(asked[1].save);
    EXPECT_EQ(asked[1].filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(asked[1].filterIndex, 2);
    EXPECT_EQ(asked[1].folder, cfg().OF7Path);
    EXPECT_EQ(entries.dataFileName, data);

    EXPECT_FALSE(asked[2].save);
    EXPECT_TRUE(asked[2].createPrompt);
    EXPECT_EQ(asked[2].filterIndex, 1);  // the data file's choice
    EXPECT_EQ(asked[2].folder, workFileNames().outputFolder);
    EXPECT_EQ(dialogs->messages(), QStringList{kWarning});
    EXPECT_TRUE(errorLog().contains(QStringLiteral("   GetFileSpec\r\n")));
    EXPECT_FALSE(readFromFileTicked);
    EXPECT_TRUE(entries.freqFileName.isEmpty());
    EXPECT_EQ(QDir::currentPath(), workingFolder);
}

}  // namespace
