#include "app/dispatcher.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/helpcaller.h"
#include "itemwindowfixture.h"

#include <QPointer>
#include <QTableWidget>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Answers as the scripted port does, but a box first takes the focus from the window in front,
// as a real message box does, and gives it back once answered.
class FocusTakingDialogPort : public ScriptedDialogPort {
public:
    int msgBox(const QString& prompt, int style, const QString& title) override {
        const QPointer<QWidget> active = QApplication::activeWindow();
        QApplication::setActiveWindow(nullptr);
        const VVariant topic = currentBoxHelpTopic();
        topics << (topic.isText() ? topic.toText() : QString());
        const int answer = ScriptedDialogPort::msgBox(prompt, style, title);
        if (active) {
            QApplication::setActiveWindow(active);
        }
        return answer;
    }
    // The place in the manual each box offered to F1, in the order asked.
    QStringList topics;
};

// Each wire's ends and segment count.
using Ends = std::vector<std::array<float, 7>>;

Ends wireEnds() {
    const Description& d = curDesc();
    Ends ends;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        ends.push_back({d.WireEnds(1, 1, w), d.WireEnds(2, 1, w), d.WireEnds(3, 1, w),
                        d.WireEnds(1, 2, w), d.WireEnds(2, 2, w), d.WireEnds(3, 2, w),
                        static_cast<float>(d.WireSegs(w))});
    }
    return ends;
}

constexpr int kSegs = -1;

struct Refusal {
    const char* name;
    bool group;          // wires 1 and 2 in Group Modify
    int row;             // item row typed into
    int axis;            // 0 X, 1 Y, 2 Z of end 1; kSegs the segment count
    const char* before;  // typed into end 1's X cell first and left with Tab ("" none)
    const char* entry;
    Qt::Key key;
    const char* message;  // how the refusal's message begins
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

// A refused entry in the Wires window, as the Control Center opens it: the wire stays as it was
// even though the message box takes the focus from the window, and the entry waits in its cell.
class RefusedEntry : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        settingsGlobals().Flags1 = 0;
        editorState().PresConnWires = false;
        makeWiresDesc(3);
        Description& d = curDesc();
        d.WireEnds(2, 1, 2) = 0.5f;
        d.WireEnds(2, 2, 2) = 0.5f;
        useUndoFolderIn(dir);
        app = &installProgramPorts();
        dialogs = std::make_unique<FocusTakingDialogPort>();
        MM(5);
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        // What the opening left queued runs before the window is made the active one.
        QApplication::processEvents();
        QApplication::setActiveWindow(win);
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        clearOwnFolders();
    }
    void go(int row, int col) { goToCell(win, row, col); }
    void type(const QString& text) { typeKeys(win, text); }
    void key(Qt::Key k) { pressKey(win, k); }
    int steps() const { return static_cast<int>(undoState().UndoList.size()); }

    QTemporaryDir dir;
    std::unique_ptr<FocusTakingDialogPort> dialogs;
    frmMenus* win = nullptr;
    AppShell* app = nullptr;
};

// A Control Center row clicked (or chosen with Enter) while a refused entry waits in a Wires
// cell tells the refusal again, and its own window does not open meanwhile.
using RefusedEntryAndControlCenter = RefusedEntry;
TEST_F(RefusedEntryAndControlCenter, RowSaysTheRefusalAgain) {
    go(0, win->editor().layout().SegsCol);
    type(QStringLiteral("0"));
    key(Qt::Key_Return);
    ASSERT_EQ(dialogs->messages().size(), 1);
    const QString refusal = dialogs->messages()[0];
    app->ShowControlCenter();
    frmMainMenu* cc = app->controlCenter();
    ASSERT_NE(cc, nullptr);
    QTableWidget* grid = cc->Grid1();
    const int sources = 4;  // the row of command 6
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        dialogs->clear();
        const QRect cell = grid->visualRect(grid->model()->index(sources, 1));
        if (byKey) {
            grid->setCurrentCell(sources, 1);
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        EXPECT_EQ(dialogs->messages(), QStringList{refusal});
        EXPECT_FALSE(editors().isShown(QStringLiteral("S")));
    }
    cc->hide();
}

TEST_P(RefusedEntry, LeavesTheWireAsItWas) {
    const Refusal& c = GetParam();
    const int x = win->editor().layout().EndCol[1];
    // Wire 2's end 1 onto its end 2: a wire of zero length at y = 0.5.
    go(1, x);
    type(QStringLiteral("W2E2"));
    key(Qt::Key_Return);
    ASSERT_EQ(steps(), 1);
    ASSERT_EQ(curDesc().WireEnds(1, 1, 2), 5.0f);
    if (c.group) {
        win->SelectRows({0, 1});
        win->findChild<QAction*>(QStringLiteral("mnuItemGroupModify"))->trigger();
        ASSERT_TRUE(win->pblnGroupModify());
    }
    const Ends ends = wireEnds();
    dialogs->clear();

    go(c.row, x);
    if (*c.before != '\0') {
        type(QLatin1String(c.before));
        key(Qt::Key_Tab);
    }
    const int col = c.axis == kSegs ? win->editor().layout().SegsCol : x + c.axis;
    go(c.row, col);
    type(QLatin1String(c.entry));
    key(c.key);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QLatin1String(c.message)))
        << dialogs->messages()[0].toStdString();
    // F1 in the box that refuses the row explains the rows.
    if (dialogs->messages()[0].startsWith(QLatin1String("Invalid data in edited row."))) {
        EXPECT_EQ(dialogs->topics.value(dialogs->topics.size() - 1).toStdString(),
                  "editing.html#rows");
    }
    EXPECT_EQ(wireEnds(), ends);
    EXPECT_EQ(steps(), 1);
    EXPECT_TRUE(win->fblnDataChanged());
    EXPECT_TRUE(win->editor().isEdited(c.row, col));
    EXPECT_EQ(win->model().itemRow(win->grid().currentIndex().row()), c.row);

    // A command stores the pending row first: the entry is refused again and nothing is stored.
    dialogs->clear();
    EXPECT_FALSE(win->UpdateEditedData());
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(wireEnds(), ends);
    EXPECT_EQ(steps(), 1);
}

const Refusal kRefusals[] = {
    {"LengthOfZeroLengthWireByEnter", false, 1, 1, "", "L2", Qt::Key_Return,
     "Can't change the length of a zero-length wire"},
    {"LengthOfZeroLengthWireByTab", false, 1, 1, "", "L2", Qt::Key_Tab,
     "Can't change the length of a zero-length wire"},
    {"ElevationOfVerticalWireByTab", false, 1, 2, "", "RE40", Qt::Key_Tab,
     "Can't rotate wire beyond +/- 89 deg. elevation."},
    {"ElevationOfVerticalWireByEnter", false, 1, 2, "", "RE40", Qt::Key_Return,
     "Can't rotate wire beyond +/- 89 deg. elevation."},
    {"ConnectionToAGroupWire", true, 0, 0, "", "W2E1", Qt::Key_Return,
     "Can't connect to wire selected for Group Edit."},
    {"LengthWithAnotherCoordinateEdited", false, 2, 1, "7", "L2", Qt::Key_Return,
     "Can't apply this shortcut to wire having edited coordinate."},
    {"LengthThroughZero", false, 2, 0, "", "L-100", Qt::Key_Return,
     "Can't change the wire length to -99 m. The length must be greater than 0."},
    {"LengthTimesNegative", false, 0, 2, "", "L*-2", Qt::Key_Tab,
     "Can't change the wire length to -2 m."},
    {"NotANumber", false, 2, 1, "", "abc", Qt::Key_Return, "Invalid data in edited row. "},
    {"SegmentCountWithAFraction", false, 0, kSegs, "", "2.5", Qt::Key_Return,
     "Invalid data in edited row. Value must be a whole number between 1 and 45000 inclusive."},
};

INSTANTIATE_TEST_SUITE_P(WiresWindow, RefusedEntry, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
