#include "app/dispatcher.h"
#include "app/ui/programports.h"
#include "common/sessionlog.h"
#include "itemwindowfixture.h"
#include "model/runchecks.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

QAction* actionOf(frmMenus* win, const char* name) {
    return win->findChild<QAction*>(QLatin1String(name));
}

int steps() {
    return static_cast<int>(undoState().UndoList.size());
}

// Through the program's own wiring: Group Modify, the units commands and the boundary type with
// its undo, from the windows the Control Center opens.
TEST(ItemOpsWiring, GroupModifyUnitsAndBoundaryThroughTheProgramsPorts) {
    setDecimalDelim(QLatin1Char('.'));
    settingsGlobals().Flags1 = 2 | 4;  // the insulation and loss columns shown
    editorState().PresConnWires = false;
    makeWiresDesc(3);
    QTemporaryDir dir;
    useUndoFolderIn(dir);
    installProgramPorts();
    ScriptedDialogPort dialogs;

    MM(5);
    frmMenus* win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    const GridLayout l = win->editor().layout();  // a copy: the window may be shown anew
    win->SelectRows({0, 2});
    actionOf(win, "mnuItemGroupModify")->trigger();
    ASSERT_TRUE(win->pblnGroupModify());
    win->grid().setCurrentIndex(win->model().indexOf(2, l.SegsCol));
    typeAndEnter(win, QStringLiteral("12"));
    EXPECT_EQ(curDesc().WireSegs(1), 12);
    EXPECT_EQ(curDesc().WireSegs(2), 4);
    EXPECT_EQ(curDesc().WireSegs(3), 12);
    ASSERT_EQ(steps(), 1);
    actionOf(win, "mnuItemGroupModify")->trigger();
    EXPECT_FALSE(win->pblnGroupModify());

    // The End pop-up of a coordinate cell, by the right button or from the keyboard on the
    // current cell: on the add-new row only the connection is offered; Multiply Length by
    // doubles wire 1 from its end 1, as one step.
    struct Opening {
        const char* name;
        Qt::Key key;  // Qt::Key_unknown: the right button
        Qt::KeyboardModifiers modifiers;
    };
    const Opening openings[] = {{"right button", Qt::Key_unknown, Qt::NoModifier},
                                {"Menu key", Qt::Key_Menu, Qt::NoModifier},
                                {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    auto endMenuAt = [win](int row, int col, const Opening& how) {
        const QModelIndex i = win->model().indexOf(row, col);
        if (how.key == Qt::Key_unknown) {
            QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                              win->grid().visualRect(i).center());
        } else {
            win->grid().setCurrentIndex(i);
            QTest::keyClick(&win->grid(), how.key, how.modifiers);
        }
        QApplication::processEvents();
        QMenu* end = win->findChild<QMenu*>(QStringLiteral("mnuEnd"));
        EXPECT_TRUE(end && end->isVisible());
        if (end) {
            end->hide();
        }
    };
    for (const Opening& how : openings) {
        SCOPED_TRACE(how.name);
        endMenuAt(3, l.EndCol[1], how);
        EXPECT_FALSE(actionOf(win, "mnuEndMultLen")->isVisible());
        EXPECT_TRUE(actionOf(win, "mnuEndConnectEndTo")->isVisible());
        endMenuAt(0, l.EndCol[2], how);
        EXPECT_TRUE(actionOf(win, "mnuEndMultLen")->isVisible());
    }
    dialogs.answerInputs({QStringLiteral("2")});
    actionOf(win, "mnuEndMultLen")->trigger();
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 2, 1), 4.0f);
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 1), 2.0f);
    ASSERT_EQ(steps(), 2);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("multiply/divide wire length"));
    emit win->findChild<QMenu*>(QStringLiteral("mnuEdit"))->aboutToShow();
    actionOf(win, "mnuEditUndo")->trigger();
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 2, 1), 3.0f);

    // The right button on the insulation and loss columns asks for the wire's values: each
    // dialog opens and is cancelled; nothing changes. The undo above may have shown the window
    // anew.
    win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    const int before = steps();
    for (const bool insul : {true, false}) {
        // The column switches and the wire commands may show the window anew.
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        const int col = insul ? win->editor().layout().InsulCol : win->editor().layout().LossCol;
        ASSERT_GE(col, 0);
        dialogs.clear();
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* form = QApplication::activeModalWidget()) {
                opened = form->objectName();
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                                  Qt::LeftButton);
            }
        });
        const QModelIndex i = win->model().indexOf(0, col);
        win->grid().scrollTo(i);
        QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                          win->grid().visualRect(i).center());
        QApplication::processEvents();
        EXPECT_EQ(opened, insul ? QStringLiteral("frmInsul") : QStringLiteral("frmWireLoss"));
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    EXPECT_EQ(steps(), before);
    QApplication::processEvents();
    win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);

    // Feet keeping the numbers: the wire that started at x = 2 m starts at 2 ft.
    dialogs.answerMsgBox(mb::Yes);
    dialogs.answerChoice(3, 1);
    actionOf(win, "mnuOtherChangeUnitsSameNumbers")->trigger();
    EXPECT_EQ(curDesc().DescRecord.UnitsLetter.text(), QStringLiteral("F"));
    EXPECT_NEAR(curDesc().WireEnds(1, 1, 1), 0.6096f, 1e-5f);
    EXPECT_EQ(win->editor().text(0, l.EndCol[1]), QStringLiteral("2"));
    ASSERT_EQ(steps(), 2);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("change units/retain #"));
    QMenu* edit = win->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    emit edit->aboutToShow();
    actionOf(win, "mnuEditUndo")->trigger();
    EXPECT_EQ(curDesc().DescRecord.UnitsLetter.text(), QStringLiteral("M"));
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 1), 2.0f);

    // The boundary type undone: the Media window is re-captioned by the program's undo.
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    ResizeKindArrays(d, QStringLiteral("M"), 2, true);
    d.DescRecord.NMedia = 2;
    d.DescRecord.BoundaryLetter = "R";
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    d.MedCond(2) = 0.001f;
    d.MedDielC(2) = 5.0f;
    editors().show(QStringLiteral("M"), WiresGridPos{});
    frmMenus* media = editorWindows()->window(QStringLiteral("M"));
    ASSERT_NE(media, nullptr);
    auto groups = [media] {
        QStringList captions;
        for (const GridGroup& g : media->editor().layout().groups) {
            captions << g.caption;
        }
        return captions;
    };
    actionOf(media, "mnuItemBoundaryTypeLinear")->trigger();
    EXPECT_TRUE(groups().contains(QStringLiteral("X Coord.")));
    emit media->findChild<QMenu*>(QStringLiteral("mnuEdit"))->aboutToShow();
    actionOf(media, "mnuEditUndo")->trigger();
    EXPECT_EQ(curDesc().DescRecord.BoundaryLetter.text(), QStringLiteral("R"));
    EXPECT_TRUE(groups().contains(QStringLiteral("R Coord."))) << groups().join('|').toStdString();

    removeProgramPorts();
    clearOwnFolders();
}

// The Other menus of the Loads, L Networks and Sources windows switch the value form and the
// excitation through the program's own completion.
TEST(ItemOpsWiring, ValueFormsAndExcitationFromTheOtherMenus) {
    setDecimalDelim(QLatin1Char('.'));
    settingsGlobals().Flags1 = 0;
    makeWiresDesc(2);
    Description& d = curDesc();
    ResizeKindArrays(d, QStringLiteral("L"), 2, true);
    d.DescRecord.NLoads = 2;
    d.DescRecord.LoadTypeLetter = "R";
    for (int i = 1; i <= 2; ++i) {
        d.ObjPos(objtype::Load, objfield::Wire, 1, i) = static_cast<float>(i);
        d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = 50;
        d.LoadConn(i) = QStringLiteral("S");
    }
    QTemporaryDir dir;
    useUndoFolderIn(dir);
    installProgramPorts();
    ScriptedDialogPort dialogs;

    // RLC loads without values become R + jX without the warning.
    editors().show(QStringLiteral("L"), WiresGridPos{});
    frmMenus* loads = editorWindows()->window(QStringLiteral("L"));
    ASSERT_NE(loads, nullptr);
    dialogs.answerChoice(1);
    actionOf(loads, "mnuLoadsOtherLoadType")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(curDesc().DescRecord.LoadTypeLetter.text(), QStringLiteral("Z"));
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("change load type"));
    ASSERT_FALSE(dialogs.asked().isEmpty());
    EXPECT_EQ(dialogs.asked()[0].choice.selected, 1);  // R + jX offered for RLC
    EXPECT_EQ(dialogs.asked().size(), 1);

    // No L networks: the letter changes, no step.
    editors().show(QStringLiteral("LN"), WiresGridPos{});
    frmMenus* lnets = editorWindows()->window(QStringLiteral("LN"));
    ASSERT_NE(lnets, nullptr);
    dialogs.answerChoice(2);
    actionOf(lnets, "mnuLNetOtherChangeType")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(curDesc().DescRecord.LNetTypeLetter.text(), QStringLiteral("R"));
    EXPECT_EQ(steps(), 1);

    // Sources to the plane wave and back: two steps, the window shown anew each time.
    editors().show(QStringLiteral("S"), WiresGridPos{});
    for (int kind : {1, 0}) {
        frmMenus* sources = editorWindows()->window(QStringLiteral("S"));
        ASSERT_NE(sources, nullptr);
        actionOf(sources, "mnuSourcesOtherSourceType")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(curDesc().SourceKind, kind);
        ASSERT_NE(editorWindows()->window(QStringLiteral("S")), nullptr);
        EXPECT_EQ(editorWindows()
                          ->window(QStringLiteral("S"))
                          ->findChild<QMenu*>(QStringLiteral("mnuItem")) == nullptr,
                  kind == 1);
    }
    EXPECT_EQ(steps(), 3);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("change source type"));

    removeProgramPorts();
    clearOwnFolders();
}

// A segment count typed in the Wires window moves the loads on it: the Loads window, open beside,
// is shown anew, and the keyboard stays in the Wires window, where the user types on (the next
// entry went into the load's Wire # cell).
TEST(ItemOpsWiring, AWindowShownAnewLeavesTheKeyboardWhereTheUserTypes) {
    setDecimalDelim(QLatin1Char('.'));
    settingsGlobals().Flags1 = 0;
    editorState().PresConnWires = false;
    makeWiresDesc(2);
    oneLoadAtCentreOf(1);
    curDesc().LoadConn(1) = QStringLiteral("S");
    QTemporaryDir dir;
    useUndoFolderIn(dir);
    installProgramPorts();
    ScriptedDialogPort dialogs;

    editors().show(QStringLiteral("L"), WiresGridPos{});
    const QPointer<frmMenus> loads = editorWindows()->window(QStringLiteral("L"));
    ASSERT_FALSE(loads.isNull());
    MM(5);
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    // What the opening left queued runs before the window is made the active one.
    QApplication::processEvents();
    QApplication::setActiveWindow(wires);
    goToCell(wires, 0, wires->editor().layout().SegsCol);
    typeKeys(wires, QStringLiteral("7"));
    pressKey(wires, Qt::Key_Return);
    ASSERT_EQ(curDesc().WireSegs(1), 7);
    frmMenus* shownAnew = editorWindows()->window(QStringLiteral("L"));
    ASSERT_NE(shownAnew, nullptr);
    EXPECT_TRUE(loads.isNull() || loads.data() != shownAnew);  // the window was shown anew
    EXPECT_EQ(QApplication::activeWindow(), wires);

    removeProgramPorts();
    clearOwnFolders();
}

}  // namespace

// The zero-length wires found when the description is saved or the program ends, deleted through
// the open Wires window: a cancelled confirmation leaves the check failed and the wire there; a
// confirmed one deletes it as one undo step of the window's own delete.
TEST(ItemOpsWiring, BadWiresDeletedThroughTheWiresWindow) {
    struct Case {
        int confirm;
        bool failed;
        int32_t wires;
    };
    const Case cases[] = {{mb::Cancel, true, 3}, {mb::OK, false, 2}};
    for (const Case& c : cases) {
        makeWiresDesc(3);
        QTemporaryDir dir;
        useUndoFolderIn(dir);
        resetUndoState();
        resetSessionLog();
        installProgramPorts();
        {
            ScriptedDialogPort dialogs;
            Description& d = curDesc();
            for (int x = 1; x <= 3; ++x) {
                d.WireEnds(x, 2, 2) = d.WireEnds(x, 1, 2);
            }
            d.WireLength(2) = 0.0f;
            d.WireStatus(2) |= wirestatus::ZeroLength;
            MM(5);
            ASSERT_NE(editorWindows()->window(QStringLiteral("G")), nullptr);
            dialogs.answerMsgBox(mb::Yes);
            dialogs.answerMsgBox(c.confirm);
            bool failed = false;
            bool tolerate = true;
            // A description without sources passes the checks after the wires.
            CheckDescBeforeRun(true, failed, true, tolerate);
            EXPECT_EQ(failed, c.failed) << dialogs.messages().join("|").toStdString();
            EXPECT_EQ(curDesc().DescRecord.NWires, c.wires) << c.confirm;
            EXPECT_EQ(dialogs.messages().size(), 2) << dialogs.messages().join('|').toStdString();
            EXPECT_EQ(steps(), c.failed ? 0 : 1) << c.confirm;
            EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("TMP.TMP missing")))
                << c.confirm;
            editorWindows()->unload(QStringLiteral("G"));
        }
        removeProgramPorts();
        resetUndoState();
    }
}

// The small dialogs of the Wires window and the Title row, as the program opens them: each
// closes on Escape when nothing was edited, and Wire Insulation Characteristics opens on the
// wire's own row, so that OK without a change leaves the wire as it was.
TEST(ItemOpsWiring, SmallDialogsOpenOnTheWireAndCloseOnEscape) {
    testsupport::Watchdog watchdog(QStringLiteral("small dialogs"));
    settingsGlobals().Flags1 = 2 | 4;  // the insulation and loss columns shown
    editorState().PresConnWires = false;
    makeWiresDesc(3);
    Description& d = curDesc();
    const std::array<float, 3> pvc{3.5f, 0.0005f, 0.05f};
    const std::array<float, 3> odd{4.0f, 0.001f, 0.01f};
    for (int k = 1; k <= 3; ++k) {
        d.WireInsul(k, 2) = pvc[static_cast<size_t>(k - 1)];
        d.WireInsul(k, 3) = odd[static_cast<size_t>(k - 1)];
    }
    QTemporaryDir dir;
    useUndoFolderIn(dir);
    installProgramPorts();
    MM(5);
    frmMenus* win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);

    // Runs open and, inside the dialog it opened, inside; gives back the dialog's name.
    const auto inDialog = [](const std::function<void()>& open,
                             const std::function<void(QWidget*)>& inside) {
        QString name;
        QTimer::singleShot(0, [&] {
            if (QWidget* form = QApplication::activeModalWidget()) {
                name = form->objectName();
                inside(form);
            }
        });
        open();
        QApplication::processEvents();
        return name;
    };
    const auto closesOnEscape = [](QWidget* form, bool& closed) {
        QTest::keyClick(form, Qt::Key_Escape);
        QApplication::processEvents();
        closed = !form->isVisible();
        if (!closed) {
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        }
    };
    const struct {
        const char* dialog;
        std::function<void()> open;
    } escapes[] = {
        {"frmInput", [] { MM(1); }},  // the Title row
        {"frmScaleGeom", [win] { actionOf(win, "mnuItemScale")->trigger(); }},
        {"frmCreateWireGrid", [win] { actionOf(win, "mnuCreateWireGrid")->trigger(); }},
    };
    for (const auto& c : escapes) {
        SCOPED_TRACE(c.dialog);
        bool closed = false;
        EXPECT_EQ(inDialog(c.open, [&](QWidget* form) { closesOnEscape(form, closed); }),
                  QLatin1String(c.dialog));
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(steps(), 0);

    // The insulation dialog on each wire: the row it opens on, then OK.
    const struct {
        int wire;
        const char* chosen;  // nullptr: no row gives the wire's values
    } insulation[] = {{1, "optChoice3"}, {2, "optChoice0"}, {3, nullptr}};
    for (const auto& c : insulation) {
        SCOPED_TRACE(c.wire);
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        const std::array<float, 3> before{d.WireInsul(1, c.wire), d.WireInsul(2, c.wire),
                                          d.WireInsul(3, c.wire)};
        QString checked;
        const QModelIndex i = win->model().indexOf(c.wire - 1, win->editor().layout().InsulCol);
        win->grid().scrollTo(i);
        const QString name = inDialog(
            [&] {
                QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                                  win->grid().visualRect(i).center());
            },
            [&](QWidget* form) {
                for (QRadioButton* b : form->findChildren<QRadioButton*>()) {
                    if (b->isChecked()) {
                        checked = b->objectName();
                    }
                }
                QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdOk")),
                                  Qt::LeftButton);
            });
        EXPECT_EQ(name, QStringLiteral("frmInsul"));
        EXPECT_EQ(checked, c.chosen ? QLatin1String(c.chosen) : QString());
        for (int k = 1; k <= 3; ++k) {
            EXPECT_FLOAT_EQ(d.WireInsul(k, c.wire), before[static_cast<size_t>(k - 1)]) << k;
        }
    }
    EXPECT_EQ(steps(), 0);
    editorWindows()->unload(QStringLiteral("G"));
    removeProgramPorts();
    resetUndoState();
}
