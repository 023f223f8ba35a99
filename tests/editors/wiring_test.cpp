#include "editorfixture.h"

#include "app/dispatcher.h"
#include "app/ui/programports.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/undo.h"
#include "model/wirerefs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Through the program's own wiring: the Control Center's Wires row command opens the Wires
// window, and a typed edit reaches the description as one undo step.
TEST(EditorWiring, WiresRowCommandOpensTheWindowAndAnEditIsOneUndoStep) {
    setDecimalDelim(QLatin1Char('.'));
    settingsGlobals().Flags1 = 0;
    makeWiresDesc(2);
    resetUndoState();
    QTemporaryDir dir;
    WorkFileNames& n = workFileNames();
    n.undoFolder = dir.filePath(QStringLiteral("Undo"));
    n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
    n.clusterSize = 4096;
    installProgramPorts();
    ScriptedDialogPort dialogs;  // answers in place of the program's message boxes

    MM(5);
    ASSERT_TRUE(editors().isShown(QStringLiteral("G")));
    frmMenus* win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(static_cast<int>(undoState().UndoList.size()), 0);

    const GridLayout& l = win->editor().layout();
    win->grid().setCurrentIndex(win->model().indexOf(1, l.SegsCol));
    win->grid().setFocus();
    QTest::keyClicks(&win->grid(), QStringLiteral("1"));
    QApplication::processEvents();
    QWidget* editor = win->grid().delegate().openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();

    EXPECT_EQ(curDesc().WireSegs(2), 11);
    ASSERT_EQ(static_cast<int>(undoState().UndoList.size()), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("edit wire(s)"));
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // A second press of the row brings the same window forward.
    MM(5);
    EXPECT_EQ(editorWindows()->window(QStringLiteral("G")), win);
    removeProgramPorts();
    EXPECT_FALSE(editors().isShown(QStringLiteral("G")));
    clearOwnFolders();
}

// The Wires grid's insulation columns follow the engine in use: the external NEC-5 engine takes
// no insulated wires.
TEST(EditorWiring, WireGridFlagsAskTheEngineInUse) {
    installProgramPorts();
    settingsGlobals().Flags1 = 2 | 4;  // insulation and loss columns switched on
    EngineState& e = engineState();
    const int saved = e.CurCEType;
    for (int engine : {cetype::NEC2, cetype::ExtNEC5}) {
        e.CurCEType = engine;
        bool first = false;
        bool insul = false;
        bool loss = false;
        EXPECT_TRUE(GetWireGridFlags(first, insul, loss));
        EXPECT_EQ(insul, engine != cetype::ExtNEC5) << engine;
    }
    e.CurCEType = saved;
    settingsGlobals().Flags1 = 0;
    removeProgramPorts();
}

}  // namespace
