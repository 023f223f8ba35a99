// The Control Center's Edit menu through the program's own wiring: Undo and Redo from their keys.
#include "apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class EditMenu : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetUndoState();
        shell = &installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        LoadDefaultDesc();
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    AppShell* shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

QString title() {
    return curDesc().DescRecord.Title.text().trimmed();
}

// Redo has the platform's standard keys next to Undo's Ctrl+Z, shown in the menu, and both keys
// work right after a change.
TEST_F(EditMenu, UndoAndRedoFromTheirKeys) {
    shell->ShowControlCenter();
    QWidget* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    QApplication::setActiveWindow(cc);
    const QString before = title();
    // The Title row, answered here.
    dialogs->answerInputs({QStringLiteral("After the change")});
    MMOut out;
    RunMM(1, 0, out, false, VVariant::null(), false, 0);
    ASSERT_EQ(title(), QStringLiteral("After the change"));

    auto* redo = cc->findChild<QAction*>(QStringLiteral("mnuEditRedo"));
    ASSERT_NE(redo, nullptr);
    ASSERT_FALSE(redo->shortcut().isEmpty());
    EXPECT_EQ(redo->shortcut(), QKeySequence(QKeySequence::Redo));

    // The keys work without the Edit menu having been opened since the change.
    QTest::keySequence(cc, QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(title(), before);
    QTest::keySequence(cc, redo->shortcut());
    EXPECT_EQ(title(), QStringLiteral("After the change"));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
}

}  // namespace
