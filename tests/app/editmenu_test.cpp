// The Control Center's Edit menu through the program's own wiring: Undo and Redo from their keys.
#include "apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "results/ui/frmshowlist.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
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
// work right after a change, in the Control Center and in the check list beside it, whose Edit
// menu undoes and redoes the description too.
TEST_F(EditMenu, UndoAndRedoFromTheirKeys) {
    shell->ShowControlCenter();
    QWidget* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    ListShow checks;
    checks.rows = {{QStringLiteral("SEGMENTATION CHECK")}};
    checks.mode = 5;
    checks.formId = QStringLiteral("G");
    const std::function<QWidget*()> windows[] = {[cc] { return cc; },
                                                 [&checks] { return ShowList(checks); }};
    for (const auto& window : windows) {
        QWidget* w = window();
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->objectName().toStdString());
        QApplication::setActiveWindow(w);
        const QString before = title();
        const QString after = QStringLiteral("Changed from ") + w->objectName();
        // The Title row, answered here.
        dialogs->answerInputs({after});
        MMOut out;
        RunMM(1, 0, out, false, VVariant::null(), false, 0);
        ASSERT_EQ(title(), after);

        QAction* redo = nullptr;
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("&Redo")) {
                redo = a;
            }
        }
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(redo->shortcut(), QKeySequence(QKeySequence::Redo));

        // The keys work without the Edit menu having been opened since the change.
        QTest::keySequence(w, QKeySequence(Qt::CTRL | Qt::Key_Z));
        EXPECT_EQ(title(), before);
        QTest::keySequence(w, QKeySequence(QKeySequence::Redo));
        EXPECT_EQ(title(), after);
        EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
    }
}

}  // namespace
