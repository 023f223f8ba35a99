#include "editorfixture.h"

#include "common/filehelpers.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/ui/formposition.h"
#include "editors/editorstate.h"
#include "editors/itemwindowfixture.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/blockfileport.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "model/descops.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The Wires window as the program opens it, driven by keys and the mouse on the offscreen
// platform; undo steps go to the real undo store.
class WiresWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        settingsGlobals().Flags1 = 0;
        editorState().PresConnWires = false;
        makeWiresDesc(3);
        useUndoFolderIn(dir);
        setFilePort(&files);
        // A place and size stored by an earlier test would decide the rows shown.
        SaveSettingText(section::Settings, QStringLiteral("frmWiresMenu_Pos"), QStringLiteral("-"));
        installEditorWindows();
        editors().show(QStringLiteral("G"), WiresGridPos{});
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        QApplication::setActiveWindow(win);
    }
    void TearDown() override {
        removeEditorWindows();
        setFilePort(nullptr);
        clearOwnFolders();
    }

    void go(int row, int col) { goToCell(win, row, col); }
    void type(const QString& text) { typeKeys(win, text); }
    void key(Qt::Key k) { pressKey(win, k); }
    int steps() const { return static_cast<int>(undoState().UndoList.size()); }

    QTemporaryDir dir;
    DescFilePort files{&recordFilePort()};
    ScriptedDialogPort dialogs;
    frmMenus* win = nullptr;
};

TEST_F(WiresWindow, TypingAndEnterStoresTheRowAsOneUndoStep) {
    const GridLayout& l = win->editor().layout();
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Wires"));
    EXPECT_EQ(win->model().rowCount(), 4);  // three wires and the add-new row
    EXPECT_EQ(win->shownRows(), 4);
    go(1, l.EndCol[1]);
    type(QStringLiteral("3"));
    EXPECT_EQ(curDesc().WireEnds(1, 1, 2), 4.0f);  // pending only
    key(Qt::Key_Return);
    EXPECT_EQ(curDesc().WireEnds(1, 1, 2), 3.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("edit wire(s)"));
    EXPECT_FALSE(win->fblnDataChanged());
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // Two cells, then another row: one commit, one step.
    go(2, l.DiaCol);
    type(QStringLiteral("#14"));
    key(Qt::Key_Tab);
    type(QStringLiteral("9"));
    EXPECT_TRUE(win->fblnDataChanged());
    const QModelIndex other = win->model().indexOf(0, l.SegsCol);
    QTest::mouseClick(win->grid().viewport(), Qt::LeftButton, {},
                      win->grid().visualRect(other).center());
    EXPECT_EQ(curDesc().WireGauge(3), 14);
    EXPECT_EQ(curDesc().WireSegs(3), 9);
    EXPECT_EQ(steps(), 2);
}

TEST_F(WiresWindow, EscDropsTheCellThenTheRowAndStoresNothing) {
    const GridLayout& l = win->editor().layout();
    go(0, l.EndCol[1]);
    type(QStringLiteral("7"));
    key(Qt::Key_Escape);  // leaves the cell editor unstored
    EXPECT_FALSE(win->fblnDataChanged());
    type(QStringLiteral("7"));
    key(Qt::Key_Tab);
    type(QStringLiteral("2"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(win->editor().isEdited(0, l.EndCol[1]));
    EXPECT_TRUE(win->editor().isEdited(0, l.EndCol[1] + 1));
    key(Qt::Key_Tab);  // over the locked connection cell
    EXPECT_EQ(win->model().absColumn(win->grid().currentIndex()), l.EndCol[2]);
    key(Qt::Key_Escape);  // closes the editor of the end-2 X cell, which has no edit
    EXPECT_TRUE(win->fblnDataChanged());
    key(Qt::Key_Escape);  // the row goes
    EXPECT_FALSE(win->fblnDataChanged());
    go(1, l.SegsCol);
    EXPECT_EQ(curDesc().WireEnds(1, 1, 1), 2.0f);
    EXPECT_EQ(steps(), 0);
}

TEST_F(WiresWindow, AnInvalidCellKeepsTheCursorAndSaysWhy) {
    const GridLayout& l = win->editor().layout();
    go(0, l.SegsCol);
    type(QStringLiteral("0"));
    key(Qt::Key_Down);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Invalid data in edited row. ")));
    EXPECT_TRUE(dialogs.messages()[0].endsWith(
        QStringLiteral(" Correct the entry, or press <Esc> to undo.")));
    EXPECT_EQ(win->model().itemRow(win->grid().currentIndex().row()), 0);
    EXPECT_TRUE(win->fblnDataChanged());
    // Closing is refused while the row is invalid.
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(editors().isShown(QStringLiteral("G")));
    EXPECT_EQ(curDesc().WireSegs(1), 4);
    EXPECT_EQ(steps(), 0);
}

TEST_F(WiresWindow, TheAddNewRowMakesAWireAndTheWindowGrows) {
    const GridLayout& l = win->editor().layout();
    const int height = win->height();
    const QModelIndex add = win->model().indexOf(3, l.EndCol[2]);
    QTest::mouseClick(win->grid().viewport(), Qt::LeftButton, {},
                      win->grid().visualRect(add).center());
    key(Qt::Key_Down);  // nothing below the add-new row
    EXPECT_EQ(win->model().itemRow(win->grid().currentIndex().row()), 3);
    type(QStringLiteral("12"));
    key(Qt::Key_Return);
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_EQ(curDesc().WireEnds(1, 2, 4), 12.0f);
    EXPECT_EQ(win->model().rowCount(), 5);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("add wire"));
    EXPECT_GT(win->height(), height);
    // Leaving an untouched add-new row needs nothing.
    go(4, l.EndCol[1]);
    key(Qt::Key_Up);
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(WiresWindow, ColumnSwitchesRebuildInPlaceAndCoordModeLocks) {
    ASSERT_NE(win->chkWireLoss(), nullptr);
    const int width = win->width();
    const int columns = win->model().columnCount();
    win->chkWireLoss()->click();
    EXPECT_EQ(editorWindows()->window(QStringLiteral("G")), win);  // the same window
    EXPECT_EQ(win->model().columnCount(), columns + 3);
    // Wider, within 98 % of the screen (the offscreen screen is narrow: fonts scale down).
    EXPECT_GE(win->width(),
              std::min(width + 1, int(win->screen()->availableGeometry().width() * 0.98)));
    EXPECT_LE(win->width(), int(win->screen()->availableGeometry().width() * 0.98) + 1);
    EXPECT_TRUE(BitIsSet(settingsGlobals().Flags1, 2));
    const GridLayout& l = win->editor().layout();
    win->chkCoordEntryMode()->click();
    EXPECT_TRUE(win->editor().isLocked(l.SegsCol));
    EXPECT_TRUE(win->editor().isLocked(l.LossCol));
    EXPECT_FALSE(win->editor().isLocked(l.EndCol[2]));
    win->chkCoordEntryMode()->click();
    EXPECT_FALSE(win->editor().isLocked(l.LossCol));
    EXPECT_TRUE(win->editor().isLocked(l.LossCol + 2));
    // An invalid pending row keeps the switch as it was.
    go(0, l.SegsCol);
    type(QStringLiteral("0"));
    win->chkWireLoss()->click();
    EXPECT_TRUE(win->chkWireLoss()->isChecked());
    EXPECT_EQ(win->model().columnCount(), columns + 3);
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(WiresWindow, PreserveConnectionsEndsWithTheWindowAndItsPlaceIsKept) {
    win->move(40, 30);
    const QPoint inside = win->geometry().topLeft();
    win->chkPresCon()->click();
    EXPECT_TRUE(editorState().PresConnWires);
    editors().unload(QStringLiteral("G"));
    EXPECT_FALSE(editors().isShown(QStringLiteral("G")));
    EXPECT_FALSE(editorState().PresConnWires);
    editors().show(QStringLiteral("G"), WiresGridPos{});
    EXPECT_FALSE(editorWindows()->window(QStringLiteral("G"))->chkPresCon()->isChecked());
    // The program's placement text: state, height, left, top, width in twips.
    const QList<int32_t> stored =
        UnpackLongs(ReadSettingText(section::Settings, QStringLiteral("frmWiresMenu_Pos")));
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[2], inside.x() * 15);
    EXPECT_EQ(stored[3], inside.y() * 15);
    frmMenus* again = editorWindows()->window(QStringLiteral("G"));
    EXPECT_EQ(again->geometry().topLeft(), inside);
}

// A window whose height only followed a longer list opens with the rows of the shorter one,
// and grows no taller than that list.
TEST_F(WiresWindow, OpensWithTheRowsOfItsOwnList) {
    editors().unload(QStringLiteral("G"));
    makeWiresDesc(8);
    editors().show(QStringLiteral("G"), WiresGridPos{});
    win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(win->shownRows(), 9);
    editors().unload(QStringLiteral("G"));
    makeWiresDesc(3);
    editors().show(QStringLiteral("G"), WiresGridPos{});
    win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->shownRows(), 4);
    EXPECT_EQ(win->rowsForHeight(win->maximumHeight()), 4);
}

// With no stored place the window opens at the program's default place, a quarter of the screen
// height down (give or take a tenth), never at the screen's bottom edge.
TEST_F(WiresWindow, FirstOpeningIsAtTheDefaultPlace) {
    editors().unload(QStringLiteral("G"));
    // A place the window never stored (or one no longer readable).
    SaveSettingText(section::Settings, QStringLiteral("frmWiresMenu_Pos"), QStringLiteral("-"));
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* w = editorWindows()->window(QStringLiteral("G"));
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_GE(w->pos().y(), int(0.15 * screenHeight) - 1);
    EXPECT_LE(w->pos().y(), int(0.35 * screenHeight) + 1);
}

// After File > Open the window comes back with the rows the user gave it, also when the new
// list is shorter, and never with a row cut off; the size stored at its closing is the user's.
TEST_F(WiresWindow, KeepsTheUsersSizeWhenAnotherDescriptionOpens) {
    struct Case {
        int userRows;
        int nextWires;
    };
    const Case cases[] = {{3, 1}, {2, 5}, {4, 6}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.userRows << " rows, then " << c.nextWires << " wires");
        // The user drags the window's edge; it settles on whole rows.
        const int step = win->model().levels() * win->grid().rowHeightPixels();
        win->resize(win->width(), win->height() + (c.userRows - win->shownRows()) * step);
        ASSERT_TRUE(QTest::qWaitFor([&] { return win->shownRows() == c.userRows; }, 30000));
        const int height = win->height();

        makeWiresDesc(c.nextWires);
        bool failed = false;
        FinishDescLoad(false, 0, failed);
        ASSERT_FALSE(failed);
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        ASSERT_EQ(win->model().rowCount(), (c.nextWires + 1) * win->model().levels());
        QApplication::processEvents();
        EXPECT_EQ(win->shownRows(), c.userRows);
        EXPECT_EQ(win->height(), height);
        EXPECT_EQ(win->rowsForHeight(win->height()), c.userRows);
    }
}

TEST_F(WiresWindow, TwoLineRecordsAreStoredWhenTheRecordIsLeft) {
    Description& d = curDesc();
    ResizeKindArrays(d, QStringLiteral("LN"), 1, true);
    d.DescRecord.NLNets = 1;
    editors().show(QStringLiteral("LN"), WiresGridPos{});
    win = editorWindows()->window(QStringLiteral("LN"));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->model().rowCount(), 4);  // one network and the add-new row, two lines each
    const QModelIndex port2 = win->model().indexOf(0, 3);
    EXPECT_EQ(port2.row(), 1);
    win->grid().setCurrentIndex(port2);
    win->grid().setFocus();
    type(QStringLiteral("2"));
    key(Qt::Key_Tab);
    const QModelIndex seriesR = win->model().indexOf(0, 9);
    QTest::mouseClick(win->grid().viewport(), Qt::LeftButton, {},
                      win->grid().visualRect(seriesR).center());
    EXPECT_TRUE(win->fblnDataChanged());  // the same record: nothing stored yet
    type(QStringLiteral("50"));
    const QModelIndex add = win->model().indexOf(1, 1);
    QTest::mouseClick(win->grid().viewport(), Qt::LeftButton, {},
                      win->grid().visualRect(add).center());
    EXPECT_FALSE(win->fblnDataChanged());
    EXPECT_EQ(d.ObjPos(objtype::LNet, objfield::Wire, 2, 1), 2.0f);
    EXPECT_EQ(d.LNetZ(1, 1).R, 50.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("edit L ntwk(s)"));
}

TEST_F(WiresWindow, TabStaysPutWhereNothingCanBeEdited) {
    // The stepped-diameter view: the Wires window's other view, every cell locked.
    editors().show(QStringLiteral("C"), WiresGridPos{});
    win = editorWindows()->window(QStringLiteral("C"));
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(editors().isShown(QStringLiteral("G")));  // one window, two views
    win->grid().setCurrentIndex(win->model().index(0, 2));
    key(Qt::Key_Tab);
    EXPECT_EQ(win->grid().currentIndex(), win->model().index(0, 2));
    EXPECT_EQ(win->model().rowCount(), 3);  // no add-new row
    // Its one menu item leads back to the Wires view.
    QAction* back = nullptr;
    for (QAction* a : win->findChildren<QAction*>()) {
        if (a->text() == QLatin1String("Show Stepped Dia &Correction")) {
            back = a;
        }
    }
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isChecked());
    back->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(editors().isShown(QStringLiteral("C")));
    EXPECT_TRUE(editors().isShown(QStringLiteral("G")));
}

TEST_F(WiresWindow, ItemWindowsOpenWithTheirColumnSets) {
    Description& d = curDesc();
    d.DescRecord.LNetTypeLetter = "R";
    for (const char* letter : {"S", "L", "T", "X", "LN", "N"}) {
        const QString m = QLatin1String(letter);
        editors().show(m, WiresGridPos{});
        frmMenus* w = editorWindows()->window(m);
        ASSERT_NE(w, nullptr) << letter;
        EXPECT_EQ(w->model().rowCount(), w->model().levels());  // the add-new row alone
        EXPECT_GT(w->width(), 100);
    }
    EXPECT_EQ(editorWindows()->window(QStringLiteral("LN"))->windowTitle(),
              QStringLiteral("L Networks (RLC)"));
    // Their item commands work: a line added from the Add command's prompts.
    frmMenus* t = editorWindows()->window(QStringLiteral("T"));
    QAction* add = t->findChild<QAction*>(QStringLiteral("mnuItemAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("&Add. . ."));
    dialogs.answerInput(QStringLiteral("1"));
    dialogs.answerInput(QStringLiteral("1"));
    add->trigger();
    EXPECT_EQ(curDesc().DescRecord.NTLines, 1);
    EXPECT_EQ(t->model().rowCount(), 2 * t->model().levels());
}

}  // namespace
