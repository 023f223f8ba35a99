#include "itemwindowfixture.h"

#include "model/ui/frmwireinfo.h"

#include <QMenu>

namespace {

// Group Modify, shortcuts over the group and the row commands on chosen rows, driven through the
// windows the program opens; undo steps go to the real undo store.
class GroupModify : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        makeWiresDesc(4);
        open(QStringLiteral("G"));
    }
    void openItemMenu() {
        QMenu* m = win->findChild<QMenu*>(QStringLiteral("mnuItem"));
        ASSERT_NE(m, nullptr);
        emit m->aboutToShow();
    }
    void toggleGroup() {
        QAction* g = action("mnuItemGroupModify");
        ASSERT_NE(g, nullptr);
        g->trigger();
    }
    void enter(const QString& text) { typeAndEnter(win, text); }
    void clickSelector(int row, Qt::KeyboardModifiers mods = {}) {
        QHeaderView* h = win->grid().verticalHeader();
        const int y =
            h->sectionViewportPosition(row * win->model().levels()) + h->sectionSize(0) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, QPoint(h->width() / 2, y));
        QApplication::processEvents();
    }
};

TEST_F(GroupModify, AnEditGoesIntoEveryRowOfTheSelectedGroup) {
    const GridLayout& l = win->editor().layout();
    clickSelector(0);
    clickSelector(2, Qt::ControlModifier);
    EXPECT_EQ(win->selectedRows(), (std::vector<int>{0, 2}));
    openItemMenu();
    EXPECT_EQ(action("mnuItemGroupModify")->text(), QStringLiteral("Group M&odify"));
    EXPECT_FALSE(action("mnuItemAdd")->isEnabled());  // rows are selected

    toggleGroup();
    ASSERT_TRUE(win->pblnGroupModify());
    EXPECT_TRUE(action("mnuItemGroupModify")->isChecked());
    EXPECT_TRUE(win->grid().verticalHeader()->isHidden());
    EXPECT_TRUE(dialogs.asked().isEmpty());  // the selection made the group: nothing asked
    openItemMenu();
    for (const char* name : {"mnuItemAdd", "mnuItemMoveInList", "mnuItemTaperSegs"}) {
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    }

    go(0, l.SegsCol);
    enter(QStringLiteral("7"));
    const Description& d = curDesc();
    EXPECT_EQ(d.WireSegs(1), 7);
    EXPECT_EQ(d.WireSegs(2), 4);
    EXPECT_EQ(d.WireSegs(3), 7);
    EXPECT_EQ(d.WireSegs(4), 4);
    ASSERT_EQ(steps(), 1);
    EXPECT_TRUE(dialogs.asked().isEmpty());

    // Typing in a row outside the group asks at once: Cancel drops the typing and leaves the
    // row alone, OK takes the row into the group and the typing goes on.
    dialogs.answerMsgBox(mb::Cancel);
    go(1, l.SegsCol);
    typeKeys(win, QStringLiteral("9"));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Edit Not Allowed"));
    EXPECT_EQ(win->grid().delegate().openEditor(), nullptr);
    EXPECT_FALSE(win->fblnDataChanged());
    pressKey(win, Qt::Key_Return);
    EXPECT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(d.WireSegs(2), 4);
    EXPECT_EQ(steps(), 1);
    dialogs.answerMsgBox(mb::OK);
    go(1, l.SegsCol);
    typeKeys(win, QStringLiteral("9"));
    ASSERT_EQ(dialogs.asked().size(), 2);
    EXPECT_NE(win->grid().delegate().openEditor(), nullptr);
    pressKey(win, Qt::Key_Return);
    EXPECT_EQ(dialogs.asked().size(), 2);
    for (int w : {1, 2, 3}) {
        EXPECT_EQ(d.WireSegs(w), 9) << w;
    }
    EXPECT_EQ(d.WireSegs(4), 4);
    EXPECT_EQ(steps(), 2);

    // Undo takes back the whole group edit.
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(curDesc().WireSegs(1), 7);
    EXPECT_EQ(curDesc().WireSegs(2), 4);

    toggleGroup();
    EXPECT_FALSE(win->pblnGroupModify());
    EXPECT_FALSE(action("mnuItemGroupModify")->isChecked());
    EXPECT_FALSE(win->grid().verticalHeader()->isHidden());
}

TEST_F(GroupModify, TheRangeIsAskedWhenNothingIsSelectedAndCancelLeavesTheModeOff) {
    const GridLayout& l = win->editor().layout();
    openItemMenu();
    EXPECT_EQ(action("mnuItemGroupModify")->text(), QStringLiteral("Group M&odify. . ."));
    dialogs.cancelInput();
    toggleGroup();
    EXPECT_FALSE(win->pblnGroupModify());
    EXPECT_FALSE(action("mnuItemGroupModify")->isChecked());
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Group Modify Wires"));
    EXPECT_TRUE(dialogs.asked()[0].prompt.contains(
        QStringLiteral("first make selection with buttons at left of grid")));
    // First and Last in one dialog, offered as the whole list, with the manual's page on the range.
    const InputsDialogRequest& range = dialogs.asked()[0].inputs;
    ASSERT_EQ(dialogs.asked()[0].kind, ScriptedDialogPort::Kind::Inputs);
    ASSERT_EQ(range.count, 2);
    EXPECT_EQ(range.labels[0], QStringLiteral("First wire to modify"));
    EXPECT_EQ(range.labels[1], QStringLiteral("Last wire to modify"));
    EXPECT_EQ(range.texts[0], QStringLiteral("1"));
    EXPECT_EQ(range.texts[1], QStringLiteral("4"));
    EXPECT_EQ(range.helpContext, 67);

    // Last beyond the list is clamped by the range check.
    dialogs.clear();
    dialogs.answerInput(QStringLiteral("3"));
    dialogs.answerInput(QStringLiteral("9"));
    toggleGroup();
    ASSERT_TRUE(win->pblnGroupModify());
    EXPECT_EQ(win->selectedRows(), (std::vector<int>{2, 3}));
    EXPECT_EQ(win->SelectedRowCount(), 2);

    // A pending row that cannot be stored: switching on is refused and the mode stays off.
    toggleGroup();
    go(0, l.SegsCol);
    QTest::keyClicks(&win->grid(), QStringLiteral("x"));
    QApplication::processEvents();
    win->grid().commitOpenEditor();
    dialogs.clear();
    toggleGroup();
    EXPECT_FALSE(win->pblnGroupModify());
    EXPECT_FALSE(action("mnuItemGroupModify")->isChecked());
    EXPECT_FALSE(dialogs.messages().isEmpty());  // the invalid row was told
}

TEST_F(GroupModify, ShortcutsApplyToEachGroupWireAndRefuseJoiningTheGroup) {
    const GridLayout& l = win->editor().layout();
    win->SelectRows({0, 1});
    toggleGroup();
    ASSERT_TRUE(win->pblnGroupModify());
    // Wire w runs from (2w, 0, 1) to (2w + 1, 0, 1): doubling moves each end 2 by its own wire.
    go(0, l.EndCol[2]);
    enter(QStringLiteral("L*2"));
    const Description& d = curDesc();
    EXPECT_FLOAT_EQ(d.WireEnds(1, 2, 1), 4.0f);
    EXPECT_FLOAT_EQ(d.WireEnds(1, 2, 2), 6.0f);
    EXPECT_FLOAT_EQ(d.WireEnds(1, 2, 3), 7.0f);
    EXPECT_FLOAT_EQ(d.WireLength(2), 2.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("multiply/divide wire length (group modify)"));

    // Onto a wire of the group: refused with the reason, nothing stored.
    go(0, l.EndCol[1]);
    enter(QStringLiteral("W2E2"));
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().back(),
              QStringLiteral("Can't connect to wire selected for Group Edit."));
    win->grid().dropOpenEditor();
    win->editor().cancelRow();
    EXPECT_FLOAT_EQ(d.WireEnds(1, 1, 1), 2.0f);
    EXPECT_EQ(steps(), 1);

    // Onto a wire outside it: both group wires' end 1 go there.
    go(0, l.EndCol[1]);
    enter(QStringLiteral("W4E1"));
    EXPECT_FLOAT_EQ(d.WireEnds(1, 1, 1), 8.0f);
    EXPECT_FLOAT_EQ(d.WireEnds(1, 1, 2), 8.0f);
    EXPECT_EQ(lastCaption(), QStringLiteral("connect wire end (group modify)"));
}

TEST_F(GroupModify, TheRightButtonOnARowSelectorShowsTheWiresData) {
    QHeaderView* h = win->grid().verticalHeader();
    const int y = h->sectionViewportPosition(1) + h->sectionSize(1) / 2;
    QTest::mousePress(h->viewport(), Qt::RightButton, {}, QPoint(h->width() / 2, y));
    QApplication::processEvents();
    ASSERT_NE(shownWireInfo(), nullptr);
    EXPECT_TRUE(shownWireInfo()->text().contains(QStringLiteral("2")));
    EXPECT_TRUE(win->selectedRows().empty());  // the selection is left alone
    shownWireInfo()->close();
}

TEST_F(GroupModify, RowCommandsWorkOnTheGroupAndEndIt) {
    win->SelectRows({1, 3});
    toggleGroup();
    ASSERT_TRUE(win->pblnGroupModify());
    dialogs.answerMsgBox(mb::OK);  // the deletion confirmation
    action("mnuItemDelete")->trigger();
    const Description& d = curDesc();
    EXPECT_EQ(d.DescRecord.NWires, 2);
    EXPECT_FLOAT_EQ(d.WireEnds(1, 1, 2), 6.0f);  // wire 3 moved up
    for (const auto& r : dialogs.asked()) {
        EXPECT_NE(r.kind, ScriptedDialogPort::Kind::InputBox);  // no range was asked
    }
    EXPECT_FALSE(win->pblnGroupModify());
    EXPECT_FALSE(action("mnuItemGroupModify")->isChecked());
    EXPECT_EQ(lastCaption(), QStringLiteral("delete wire(s)"));
}

// A placement shortcut and a stub typed into a line of the group reach every line of it.
TEST_F(ItemWindowTest, PlacementShortcutsOverAGroupOfLines) {
    makeWiresDesc(4);
    Description& d = curDesc();
    ResizeKindArrays(d, QStringLiteral("T"), 3, true);
    d.DescRecord.NTLines = 3;
    for (int t = 1; t <= 3; ++t) {
        d.TLData(1, t) = 50;
        d.TLData(3, t) = 1;
        for (int e = 1; e <= 2; ++e) {
            d.ObjPos(objtype::TLine, objfield::Wire, e, t) = static_cast<float>(e);
            d.ObjPos(objtype::TLine, objfield::PosPct, e, t) = 50;
        }
        bool error = false;
        PlaceObjectEnds(d, QStringLiteral("T"), t, error);
    }
    open(QStringLiteral("T"));
    win->SelectRows({0, 2});
    win->GroupModify(true);
    ASSERT_TRUE(win->pblnGroupModify());
    go(2, 1);
    typeAndEnter(win, QStringLiteral("W3C"));
    for (int t : {1, 3}) {
        EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 1, t), 3.0f) << t;
        EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::PosPct, 1, t), 50.0f) << t;
    }
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 1, 2), 1.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_TRUE(lastCaption().endsWith(QStringLiteral(" location (group modify)")))
        << lastCaption().toStdString();

    go(0, 4);
    typeAndEnter(win, QStringLiteral("S"));
    for (int t : {1, 3}) {
        EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Stub, 2, t), float(kStubShorted)) << t;
        EXPECT_EQ(win->editor().text(t - 1, 4), QStringLiteral("Short ckt")) << t;
    }
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Stub, 2, 2), 0.0f);
    EXPECT_EQ(steps(), 2);
}

}  // namespace
