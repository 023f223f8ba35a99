#include "app/dispatcher.h"
#include "app/ui/programports.h"
#include "itemwindowfixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Five items of every list (two media), wires 1 to 5 carrying them.
void makeFullDesc() {
    makeWiresDesc(5);
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    for (const char* kind : {"S", "L", "T", "X", "LN", "N"}) {
        ResizeKindArrays(d, QLatin1String(kind), 5, true);
    }
    ResizeKindArrays(d, QStringLiteral("M"), 2, true);
    d.DescRecord.NSources = 5;
    d.DescRecord.NLoads = 5;
    d.DescRecord.NTLines = 5;
    d.DescRecord.NXfmrs = 5;
    d.DescRecord.NLNets = 5;
    d.DescRecord.NNets = 5;
    d.DescRecord.NMedia = 2;
}

// The first cell of an item row that can be edited.
QModelIndex firstEditable(frmMenus* w, int row) {
    ItemGridModel& m = w->model();
    for (int line = 0; line < m.levels(); ++line) {
        for (int c = 0; c < m.columnCount(); ++c) {
            const QModelIndex i = m.index(row * m.levels() + line, c);
            if (m.flags(i) & Qt::ItemIsEditable) {
                return i;
            }
        }
    }
    return {};
}

int itemRowOf(frmMenus* w) {
    return w->model().itemRow(w->grid().currentIndex().row());
}

enum class Road { Left, Home, ClickNumber, RowSelector, DownToAddRowThenHome };

struct RoadCase {
    const char* name;
    Road road;
};

// The cursor never rests on a locked cell, however it came there, and a digit typed then edits
// the row the cursor shows: it does not jump to the item whose number starts with it.
class LockedCells : public ProgramItemWindowTest {
protected:
    LockedCells() : ProgramItemWindowTest({"G", "C", "S", "L", "M", "T", "X", "LN", "N"}) {}
};

TEST_F(LockedCells, ADigitTypedAfterReachingTheNumberCellEditsTheRowShown) {
    makeFullDesc();
    const RoadCase roads[] = {
        {"Left from the first cell", Road::Left},
        {"Home", Road::Home},
        {"click on the number cell", Road::ClickNumber},
        {"row selector", Road::RowSelector},
        {"Down to the add-new row, then Home", Road::DownToAddRowThenHome},
    };
    for (const char* letter : {"G", "S", "L", "M", "T", "X", "LN", "N"}) {
        const QString m = QLatin1String(letter);
        if (m == QLatin1String("G")) {
            MM(5);  // the Control Center's Wires row
        } else {
            editors().show(m, WiresGridPos{});
        }
        frmMenus* w = editorWindows()->window(m);
        ASSERT_NE(w, nullptr) << letter;
        QApplication::processEvents();
        QApplication::setActiveWindow(w);
        const int items = w->editor().itemCount();
        for (const RoadCase& r : roads) {
            SCOPED_TRACE(std::string(letter) + ": " + r.name);
            if (r.road == Road::DownToAddRowThenHome &&
                w->model().rowCount() == items * w->model().levels()) {
                continue;  // a list that takes no more items (two media) has no add-new row
            }
            const int row = r.road == Road::DownToAddRowThenHome ? items : 1;
            // A number another item's number cell starts with.
            const QString digit = QString::number(items >= 4 ? 4 : 1);
            // A record of two lines is left downwards from its second line: there the road
            // starts on the add-new row itself.
            const bool down = r.road == Road::DownToAddRowThenHome && w->model().levels() == 1;
            const QModelIndex start = firstEditable(w, down ? items - 1 : row);
            ASSERT_TRUE(start.isValid());
            w->grid().setCurrentIndex(start);
            w->grid().setFocus();
            ItemGridView& g = w->grid();
            switch (r.road) {
                case Road::Left:
                    pressKey(w, Qt::Key_Left);
                    break;
                case Road::Home:
                    pressKey(w, Qt::Key_Home);
                    break;
                case Road::ClickNumber:
                    QTest::mouseClick(
                        g.viewport(), Qt::LeftButton, {},
                        g.visualRect(w->model().index(row * w->model().levels(), 0)).center());
                    break;
                case Road::RowSelector: {
                    QHeaderView* v = g.verticalHeader();
                    const int y = v->sectionViewportPosition(row * w->model().levels()) +
                                  v->sectionSize(0) / 2;
                    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(4, y));
                    break;
                }
                case Road::DownToAddRowThenHome:
                    if (down) {
                        pressKey(w, Qt::Key_Down);
                    }
                    pressKey(w, Qt::Key_Home);
                    break;
            }
            EXPECT_EQ(itemRowOf(w), row);
            EXPECT_TRUE(w->model().flags(g.currentIndex()) & Qt::ItemIsEditable);
            EXPECT_EQ(g.currentIndex(), firstEditable(w, row));
            typeKeys(w, digit);
            EXPECT_EQ(itemRowOf(w), row);
            auto* editor = qobject_cast<QLineEdit*>(g.delegate().openEditor());
            if (!editor) {
                if (auto* box = qobject_cast<QComboBox*>(g.delegate().openEditor())) {
                    editor = box->lineEdit();
                }
            }
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), digit);
            // Dropped again: the cell, then the row.
            pressKey(w, Qt::Key_Escape);
            pressKey(w, Qt::Key_Escape);
            EXPECT_FALSE(w->fblnDataChanged());
        }
        EXPECT_TRUE(undoState().UndoList.empty());
        editors().unload(m);
        QApplication::processEvents();
    }
}

// Where nothing can be edited (the stepped-diameter view), a typed digit moves nothing.
TEST_F(LockedCells, ADigitInAViewWithoutEditableCellsMovesNothing) {
    makeWiresDesc(5);
    editors().show(QStringLiteral("C"), WiresGridPos{});
    frmMenus* w = editorWindows()->window(QStringLiteral("C"));
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    w->grid().setCurrentIndex(w->model().index(1, 2));
    w->grid().setFocus();
    pressKey(w, Qt::Key_Home);
    const QModelIndex at = w->grid().currentIndex();
    EXPECT_EQ(itemRowOf(w), 1);
    typeKeys(w, QStringLiteral("4"));
    EXPECT_EQ(w->grid().currentIndex(), at);
    EXPECT_EQ(w->grid().delegate().openEditor(), nullptr);
}

}  // namespace
