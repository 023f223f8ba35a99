// Damaged description files met through the program's own wiring: File > Open of a damaged file,
// the Edit menu's Undo over a snapshot damaged on disk, and a damaged file named at start.
#include "apptestfixture.h"

#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "files/qxblockfile.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "testsupport.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Serialises the current description with the same arguments on every call, so two results can be
// compared byte for byte to show whether an action changed it.
QByteArray descBytes() {
    return QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(),
                                             QStringLiteral("compare"));
}

// EXPECT is used because ASSERT needs a function that returns void. If the file can't be opened
// the test is marked failed but goes on, with empty bytes.
QByteArray fixture(const QString& name) {
    QFile f(testsupport::dataFile(QStringLiteral("damaged/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// A failed ASSERT here leaves only this helper, and the calling test runs on. The destructor
// closes the file, so the bytes are on disk before the caller's next step. The folder must already
// exist, as QFile doesn't create it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class DamagedOpen : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetUndoState();
        resetBlockFileState();
        // A fixed clock keeps the time of day from making two serialisations within one test
        // differ.
        setProgInfoClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0)); });
        shell = &installProgramPorts();
        // Installed after the program's ports: answers the program's message boxes.
        dialogs = std::make_unique<ScriptedDialogPort>();
        WorkFileNames& n = workFileNames();
        // Both spellings of the undo folder must name the same place. Pointing them into the
        // temporary folder keeps snapshots out of any real one.
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        n.clusterSize = 4096;
        LoadDefaultDesc();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the scripted dialogs go before the program's
        // ports they were laid over.
        dialogs.reset();
        removeProgramPorts();
        setProgInfoClock({});
        resetUndoState();
        ShellTest::TearDown();
    }

    // Removed with its contents when the fixture object is destroyed, which is after TearDown has
    // run.
    QTemporaryDir dir;
    AppShell* shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(DamagedOpen, UndoFromTheEditMenuOverADamagedSnapshotSaysSoAndKeepsTheDescription) {
    shell->ShowControlCenter();
    ASSERT_NE(shell->controlCenter(), nullptr);

    // One change with its snapshot, as an edit window makes it.
    SnapshotTag tag{1, 'G', 0, 2, 0, 0};
    // The snapshot has to be written before the two edits below, and AddUndo called after them, so
    // that it holds the state Undo would return to.
    WriteUndoTmp(tag);
    curDesc().DescRecord.Title = QStringLiteral("After the change");
    curDesc().WireEnds(3, 2, 1) = 2.5f;
    AddUndo(QStringLiteral("change title"), true, 0, 0, QStringLiteral("test"));
    ASSERT_TRUE(CanUndoRedo(false));
    // The snapshot of the state before the change is damaged on disk.
    writeFile(UndoFolderPath() + QStringLiteral("1.TMP"),
              fixture(QStringLiteral("undo/nan-plot-step.TMP")));
    // Taken after the edits, so the comparison at the end demands the edited state and not the one
    // before the change.
    const QByteArray before = descBytes();

    // The user opens the Edit menu and chooses Undo.
    auto* edit = shell->controlCenter()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    auto* undo = shell->controlCenter()->findChild<QAction*>(QStringLiteral("mnuEditUndo"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(undo, nullptr);
    // The menu is never really opened, so its signal is sent by hand before the item's state is
    // checked. The check matters because trigger() does nothing on a disabled action.
    emit edit->aboutToShow();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();

    EXPECT_TRUE(
        dialogs->messages().contains(QStringLiteral("Sorry, can't undo. Undo file is defective.")))
        << dialogs->messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(descBytes(), before);
    EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("After the change"));
}

TEST_F(DamagedOpen, OpeningADamagedBlockFileFromTheFileMenuSaysSoAndKeepsTheDescription) {
    shell->ShowControlCenter();
    ASSERT_NE(shell->controlCenter(), nullptr);
    // Block files are offered with the RWQX1 switch of TARVO.INI, as the start-up sets it.
    fileState().SpecialSwitches[2] = true;
    for (const char* name : {"qxblock/nan-plot-step.QX1", "qxblock/huge-segment-counts.QX1",
                             "qxrecord/nan-end-angle.QX"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QFileInfo(QString::fromLatin1(name)).fileName());
        const QByteArray bytes = fixture(QString::fromLatin1(name));
        // The program is given a copy in the temporary folder, so "qxblock/nan-plot-step.QX1" is
        // opened as "nan-plot-step.QX1" there and the test data stays untouched.
        writeFile(path, bytes);
        curDesc().DescRecord.Title = QStringLiteral("The description before");
        const QByteArray before = descBytes();
        const QString nameBefore = workFileNames().descFilePath;
        // Without this the second round would still hold the first round's message, and the
        // comparison of the joined text would fail.
        dialogs->clear();
        dialogs->answerFile({path});

        auto* open = shell->controlCenter()->findChild<QAction*>(QStringLiteral("mnuFileOpen"));
        ASSERT_NE(open, nullptr);
        open->trigger();

        // Comparing the whole joined list, not searching it, also fails on a second message.
        EXPECT_EQ(dialogs->messages().join(QLatin1Char('|')).toStdString(),
                  (QStringLiteral("Unable to read description file ") + path +
                   QStringLiteral(". File is apparently defective."))
                      .toStdString());
        EXPECT_EQ(descBytes(), before);
        EXPECT_EQ(workFileNames().descFilePath, nameBefore);
        // The refused file must still hold the bytes written above: a failed open may not rewrite
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

TEST_F(DamagedOpen, ADamagedFileNamedAtStartIsReportedAndTheDefaultDescriptionLoaded) {
    const QString path = dir.filePath(QStringLiteral("Damaged.QX1"));
    const QByteArray bytes = fixture(QStringLiteral("qxblock/nan-plot-step.QX1"));
    writeFile(path, bytes);
    // A marker title: if it is still there after the call, the default description did not replace
    // the old one.
    curDesc().DescRecord.Title = QStringLiteral("Not the default");

    EXPECT_FALSE(LoadStartDescription(path));

    // The user is told which file failed, under "File Error".
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("Command line specified file ") + path +
                          QStringLiteral(" defective or not found. Internal default description "
                                         "will be loaded instead.")});
    // value(0) yields a default-constructed entry when nothing was asked, so the check fails
    // without reading past the end of the list.
    EXPECT_EQ(dialogs->asked().value(0).title, QStringLiteral("File Error"));
    EXPECT_NE(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("Not the default"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

}  // namespace
