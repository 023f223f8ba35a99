#include "editorfixture.h"

#include "common/filehelpers.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "editors/editorstate.h"
#include "editors/itemwindowfixture.h"
#include "editors/rowcommands.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/blockfileport.h"
#include "files/recordfileport.h"
#include "files/undo.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The item list windows' add, delete, copy and move commands and their Edit menu, driven through
// the menus and keys of the window the program opens; undo steps go to the real undo store.
class RowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        settingsGlobals().Flags1 = 0;
        editorState().PresConnWires = false;
        makeWiresDesc(3);
        useUndoFolderIn(dir);
        setFilePort(&files);
        installEditorWindows();
        open(QStringLiteral("G"));
    }
    void TearDown() override {
        removeEditorWindows();
        setFilePort(nullptr);
        clearOwnFolders();
    }
    void open(const QString& letter) {
        editors().show(letter, WiresGridPos{});
        win = editorWindows()->window(letter);
        ASSERT_NE(win, nullptr);
        QApplication::setActiveWindow(win);
    }
    QAction* action(const char* name) { return win->findChild<QAction*>(QLatin1String(name)); }
    void openMenu(const char* name) {
        QMenu* m = win->findChild<QMenu*>(QLatin1String(name));
        ASSERT_NE(m, nullptr);
        emit m->aboutToShow();
    }
    void inputs(const QStringList& answers) {
        for (const QString& a : answers) {
            dialogs.answerInput(a);
        }
    }
    // x of end 1 of each wire: the fixture's wire w starts at 2w.
    std::vector<float> starts() const {
        std::vector<float> v;
        for (int w = 1; w <= curDesc().DescRecord.NWires; ++w) {
            v.push_back(curDesc().WireEnds(1, 1, w));
        }
        return v;
    }
    int steps() const { return static_cast<int>(undoState().UndoList.size()); }
    QString lastCaption() const { return undoState().UndoList.back().caption; }

    QTemporaryDir dir;
    DescFilePort files{&recordFilePort()};
    ScriptedDialogPort dialogs;
    frmMenus* win = nullptr;
};

TEST_F(RowCommands, AddDeleteAndMoveWiresFromTheMenusAndKeys) {
    struct Case {
        const char* menu;  // nullptr: the Delete key in the grid
        QStringList answers;
        int confirm;  // answer to the deletion question, 0 none asked
        std::vector<float> after;
        const char* caption;
    };
    const Case cases[] = {
        // Two new wires above wire 2: the old wire 2 becomes wire 4.
        {"mnuItemAdd", {"2", "2"}, 0, {2, 0, 0, 4, 6}, "add wire(s)"},
        // Wires 4..5 above wire 1.
        {"mnuItemMoveInList", {"4", "5", "1"}, 0, {4, 6, 2, 0, 0}, "move wire(s)"},
        // Delete key: wires 4..5 after the question.
        {nullptr, {"4", "5"}, mb::OK, {4, 6, 2}, "delete wire(s)"},
        // A place beyond the end appends.
        {"mnuItemAdd", {"1", "99"}, 0, {4, 6, 2, 0}, "add wire(s)"},
    };
    int expectedSteps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        dialogs.clear();
        inputs(c.answers);
        if (c.confirm != 0) {
            dialogs.answerMsgBox(c.confirm);
        }
        if (c.menu) {
            action(c.menu)->trigger();
        } else {
            win->grid().setCurrentIndex(win->model().indexOf(0, 1));
            win->grid().setFocus();
            QTest::keyClick(&win->grid(), Qt::Key_Delete);
        }
        EXPECT_EQ(starts(), c.after);
        // All of a command's values are asked in one dialog.
        ASSERT_FALSE(dialogs.asked().isEmpty());
        EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogPort::Kind::Inputs);
        EXPECT_EQ(dialogs.asked()[0].inputs.count, c.answers.size());
        ASSERT_EQ(steps(), ++expectedSteps);
        EXPECT_EQ(lastCaption(), QLatin1String(c.caption));
        // The grid shows the new list with its add-new row.
        EXPECT_EQ(win->model().rowCount(), static_cast<int>(c.after.size()) + 1);
    }
    // Edit menu: Undo goes back one step, Redo forward again.
    openMenu("mnuEdit");
    EXPECT_TRUE(action("mnuEditUndo")->isEnabled());
    action("mnuEditUndo")->trigger();
    EXPECT_EQ(starts(), (std::vector<float>{4, 6, 2}));
    openMenu("mnuEdit");
    action("mnuEditRedo")->trigger();
    EXPECT_EQ(starts(), (std::vector<float>{4, 6, 2, 0}));
}

TEST_F(RowCommands, ItemsOnWiresFollowTheirWires) {
    Description& d = curDesc();
    oneLoadAtCentreOf(3);
    // Wire 1 deleted: the load's wire 3 is now wire 2.
    inputs({"1", "1"});
    dialogs.answerMsgBox(mb::OK);
    action("mnuItemDelete")->trigger();
    EXPECT_EQ(d.DescRecord.NWires, 2);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), 2.0f);
    // Its wire moved to the top of the list: the load goes with it.
    inputs({"2", "2", "1"});
    action("mnuItemMoveInList")->trigger();
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), 1.0f);
    EXPECT_EQ(d.WireEnds(1, 1, 1), 6.0f);
}

TEST_F(RowCommands, BadEntriesAreAskedAgainAndCancelChangesNothing) {
    // Each bad entry is refused with a message naming its box and asked again; Cancel then ends
    // the command.
    for (const char* bad : {"0", "-2", "x", ""}) {
        SCOPED_TRACE(bad);
        dialogs.clear();
        dialogs.answerInputs({QLatin1String(bad), QStringLiteral("4")});
        dialogs.cancelInput();
        action("mnuItemAdd")->trigger();
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(
            dialogs.messages().value(0).startsWith(QStringLiteral("'Number of wires to add': ")));
        EXPECT_EQ(curDesc().DescRecord.NWires, 3);
        EXPECT_EQ(steps(), 0);
    }
    // A range beyond the list is refused and asked again.
    dialogs.clear();
    inputs({"5", "6", "2", "3"});
    dialogs.answerMsgBox(mb::OK);      // the range message
    dialogs.answerMsgBox(mb::Cancel);  // the deletion question
    action("mnuItemDelete")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages().at(1).contains(QStringLiteral("delete")));
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_EQ(steps(), 0);
}

TEST_F(RowCommands, OtherListsCopyAndTheLastWireStays) {
    // One wire: Delete is disabled in the Wires item menu.
    makeWiresDesc(1);
    win->RefreshListWindow(false);
    openMenu("mnuItem");
    EXPECT_FALSE(action("mnuItemDelete")->isEnabled());
    EXPECT_EQ(action("mnuItemCopy"), nullptr);  // the Wires window copies with its wire tools

    // Loads: copy load 1 to the end.
    makeWiresDesc(2);
    Description& d = curDesc();
    oneLoadAtCentreOf(2);
    open(QStringLiteral("L"));
    inputs({"1", "1", "2"});
    action("mnuItemCopy")->trigger();
    EXPECT_EQ(d.DescRecord.NLoads, 2);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 2), 2.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("copy load(s)"));
}

TEST_F(RowCommands, MediaBoundaryTypeIsOneUndoStep) {
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    ResizeKindArrays(d, QStringLiteral("M"), 2, true);
    d.DescRecord.NMedia = 2;
    d.DescRecord.BoundaryLetter = "R";
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    d.MedCond(2) = 0.001f;
    d.MedDielC(2) = 5.0f;
    open(QStringLiteral("M"));
    ASSERT_NE(action("mnuItemBoundaryTypeLinear"), nullptr);
    openMenu("mnuItem");
    EXPECT_TRUE(action("mnuItemBoundaryTypeRadial")->isChecked());
    // Radial while already radial: nothing.
    action("mnuItemBoundaryTypeRadial")->trigger();
    EXPECT_EQ(steps(), 0);
    action("mnuItemBoundaryTypeLinear")->trigger();
    EXPECT_EQ(d.DescRecord.BoundaryLetter.text(), QStringLiteral("X"));
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("change med. boundary type"));
    EXPECT_TRUE(action("mnuItemBoundaryTypeLinear")->isChecked());
    // The boundary-coordinate group is captioned by the new letter.
    QStringList captions;
    for (const GridGroup& g : win->editor().layout().groups) {
        captions << g.caption;
    }
    EXPECT_TRUE(captions.contains(QStringLiteral("X Coord."))) << captions.join('|').toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("R Coord.")));
}

TEST_F(RowCommands, AnInvalidRowBlocksTheCommandsAndBothUndoAndRedo) {
    inputs({"1", "4"});
    action("mnuItemAdd")->trigger();
    ASSERT_EQ(steps(), 1);
    action("mnuEditUndo")->trigger();
    ASSERT_EQ(curDesc().DescRecord.NWires, 3);
    // Zero segments is no valid row: no command runs while it is pending.
    const GridLayout& l = win->editor().layout();
    ASSERT_TRUE(win->editor().setCell(0, l.SegsCol, VVariant(int32_t(0))));
    dialogs.clear();
    openMenu("mnuEdit");
    EXPECT_EQ(dialogs.messages().size(), 1);  // the invalid-row message
    action("mnuEditRedo")->trigger();
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    action("mnuEditUndo")->trigger();
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    inputs({"1", "1"});
    action("mnuItemAdd")->trigger();
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_TRUE(win->fblnDataChanged());
}

// The keys undo and redo what the list holds when they are pressed: an invalid row the Edit menu
// once met, corrected since, no longer blocks them, however long ago the menu was opened.
TEST_F(RowCommands, TheUndoKeysFollowTheRowAsItIsWhenPressed) {
    const GridLayout& l = win->editor().layout();
    ASSERT_TRUE(win->editor().setCell(0, l.SegsCol, VVariant(int32_t(0))));
    openMenu("mnuEdit");
    ASSERT_EQ(dialogs.messages().size(), 1);  // the invalid-row message
    ASSERT_TRUE(win->editor().setCell(0, l.SegsCol, VVariant(int32_t(5))));
    inputs({"1", "4"});
    action("mnuItemAdd")->trigger();
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    dialogs.clear();
    QTest::keySequence(win, QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    // The undo shows the list in a window made anew.
    win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    QApplication::setActiveWindow(win);
    QTest::keySequence(win, QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();

    // A request of another program running, or waiting for the user's answer, lets no other
    // input reach the window, but a key reaches its item: refused as the Control Center's are.
    win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    QApplication::setActiveWindow(win);
    {
        const QScopedValueRollback<bool> request(shellState().AutomationBusy, true);
        QTest::keySequence(win, QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(
        QStringLiteral("\"Undo\" cannot be carried out while a command runs (a request of")))
        << dialogs.messages()[0].toStdString();
}

}  // namespace
