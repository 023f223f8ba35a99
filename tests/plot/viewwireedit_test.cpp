// The antenna view's mouse wire edits as the running program reaches them: "View Ant" opened
// through the program's own ports, the edit chosen with its option button, the ends picked with
// the mouse, and the change made as one undo step of the description.
#include "plotfixture.h"

#include "app/ui/programports.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "editors/itemwindowfixture.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmviewant.h"
#include "plot/viewantenna.h"
#include "state/editorport.h"
#include "state/resultstate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two parallel wires of 1 m and 10 segments, 1 m apart, with nothing joined.
void makeTwoWires() {
    resetCurDesc();
    Description& d = curDesc();
    d.DescRecord.Title = QStringLiteral("Two wires");
    d.DescRecord.UnitsLetter = "M";
    d.DescRecord.DiaUnitsLetter = "L";
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.FreqMHz = 14.0f;
    SetUnitFactors(d);
    DescArrayTools().ResizeWires(d, 2, true);
    for (int w = 1; w <= 2; ++w) {
        d.WireEnds(1, 1, w) = 0;
        d.WireEnds(1, 2, w) = 1;
        d.WireEnds(3, 1, w) = static_cast<float>(w - 1);
        d.WireEnds(3, 2, w) = static_cast<float>(w - 1);
        d.WireSegs(w) = 10;
        d.WireDia(w) = 0.002f;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1;
        d.WireLossData(2, w) = 1;
    }
    CalcWireLengths(2, d.WireEnds, d.WireLength, 0, 0);
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
}

class ViewWireEdit : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        clearSettingsStore();
        resetViewAntState();
        resetCalcResults();
        useUndoFolderIn(dir);
        changeState().DescChangeLevel = 0;
        cfg().VAWireNumbersOn = false;
        makeTwoWires();
        installProgramPorts();
        port = std::make_unique<ScriptedDialogPort>();
        plots().ShowViewAntenna(false, true);
        w = frmVAPlot();
        ASSERT_NE(w, nullptr);
        w->picture().setFixedSize(300, 300);
        QApplication::processEvents();
        w->RedrawViewAntenna();
    }
    void TearDown() override {
        UnloadPlotWindow("V");
        editors().unload(QStringLiteral("G"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        port.reset();
        removeProgramPorts();
        resetViewAntState();
        resetUndoState();
        resetCurDesc();
        clearSettingsStore();
        PlotTest::TearDown();
    }
    // The pixel of end e of wire n as drawn now, a little off it.
    QPoint near(int e, int n) const {
        const PixelPoint p = ProjectPoint(WireEndPoint(curDesc(), e, n), false);
        return QPoint(p.x + 2, p.y + 1);
    }
    void press(Qt::MouseButton b, const QPoint& at) {
        QTest::mousePress(&w->picture(), b, Qt::NoModifier, at);
        QTest::mouseRelease(&w->picture(), b, Qt::NoModifier, at);
    }
    void moveTo(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, w->picture().mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w->picture(), &move);
    }
    void choose(int op) {
        auto* b = w->findChild<QRadioButton*>(QStringLiteral("optMouseOp%1").arg(op));
        ASSERT_NE(b, nullptr);
        b->click();
    }
    float end(int a, int e, int n) const { return curDesc().WireEnds(a, e, n); }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> port;
    FrmViewAnt* w = nullptr;
};

TEST_F(ViewWireEdit, MoveWireEndsPutsTheFirstEndOnTheSecondAsOneUndoStep) {
    choose(2);
    EXPECT_EQ(w->mouseOp(), 2);
    EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("chkPresCon"))->isVisibleTo(w));
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("fraNewWires"))->isVisibleTo(w));
    const QPoint target = near(2, 2);
    press(Qt::LeftButton, near(2, 1));
    EXPECT_EQ(w->wireOpState()[1], 1);
    EXPECT_EQ(w->wireOpState()[2], 2);
    // The pointer over the target previews it; the own wire's other end is no target.
    moveTo(target);
    EXPECT_EQ(w->wireOpState()[0], 2);
    EXPECT_EQ(w->wireOpState()[3], 2);
    EXPECT_EQ(w->wireOpState()[4], 2);
    moveTo(near(1, 1));
    EXPECT_NE(w->wireOpState()[3], 1);
    // Escape drops the pick; a new one is made.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->wireEditPending());
    press(Qt::LeftButton, near(2, 1));
    press(Qt::RightButton, target);
    EXPECT_FALSE(w->wireEditPending());
    EXPECT_EQ(end(1, 2, 1), 1.0f);
    EXPECT_EQ(end(3, 2, 1), 1.0f);
    EXPECT_EQ(end(3, 1, 1), 0.0f);  // the other end stays
    EXPECT_FLOAT_EQ(curDesc().WireLength(1), std::sqrt(2.0f));
    ASSERT_EQ(undoState().UndoList.size(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("VA move wire end"));
    EXPECT_TRUE(port->asked().isEmpty());
    // A right click with nothing picked changes nothing; Ctrl + click still selects.
    press(Qt::RightButton, near(1, 2));
    EXPECT_EQ(undoState().UndoList.size(), 1);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, near(1, 2));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({2}));
    EXPECT_FALSE(w->wireEditPending());
}

TEST_F(ViewWireEdit, WithTheWiresWindowOpenItsGridShowsTheMovedEnd) {
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    choose(2);
    press(Qt::LeftButton, near(1, 1));
    press(Qt::RightButton, near(1, 2));
    EXPECT_EQ(end(3, 1, 1), 1.0f);
    ASSERT_EQ(undoState().UndoList.size(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("VA move wire end"));
    const GridLayout& l = wires->editor().layout();
    const QModelIndex z1 = wires->model().indexOf(0, l.EndCol[1] + 2);
    EXPECT_EQ(wires->model().data(z1, Qt::DisplayRole).toString().toFloat(), 1.0f);
}

TEST_F(ViewWireEdit, AddConnWiresJoinsTwoEndsWithANewWire) {
    choose(1);
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("fraNewWires"))->isVisibleTo(w));
    EXPECT_FALSE(w->findChild<QCheckBox*>(QStringLiteral("chkPresCon"))->isVisibleTo(w));
    auto* segs = w->findChild<QLineEdit*>(QStringLiteral("txtNewWiresSegs"));
    auto* dia = w->findChild<QLineEdit*>(QStringLiteral("txtNewWiresDiaOrGa"));
    ASSERT_TRUE(segs && dia);
    EXPECT_FALSE(segs->isEnabled());
    press(Qt::LeftButton, near(1, 1));
    EXPECT_EQ(dia->text(), QStringLiteral("2"));  // copied, in millimetres
    moveTo(near(1, 2));
    EXPECT_EQ(segs->text(), QStringLiteral("10"));  // 1 m at the density of 10 per metre
    press(Qt::RightButton, near(1, 2));
    ASSERT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_EQ(end(3, 1, 3), 0.0f);
    EXPECT_EQ(end(3, 2, 3), 1.0f);
    EXPECT_EQ(end(1, 2, 3), 0.0f);
    EXPECT_EQ(curDesc().WireSegs(3), 10);
    EXPECT_EQ(curDesc().WireDia(3), 0.002f);
    ASSERT_EQ(undoState().UndoList.size(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("VA add wire"));

    // Typed values: an empty diameter is refused with a message and adds nothing.
    w->findChild<QCheckBox*>(QStringLiteral("chkCopyConnWire"))->setChecked(false);
    EXPECT_TRUE(segs->isEnabled());
    segs->setText(QStringLiteral("3"));
    dia->clear();
    press(Qt::LeftButton, near(2, 1));
    press(Qt::RightButton, near(2, 2));
    ASSERT_EQ(port->asked().size(), 1);
    EXPECT_EQ(port->asked()[0].prompt,
              QStringLiteral("New wire text boxes must contain valid values."));
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_FALSE(w->wireEditPending());
    dia->setText(QStringLiteral("#14"));
    press(Qt::LeftButton, near(2, 1));
    press(Qt::RightButton, near(2, 2));
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_EQ(curDesc().WireSegs(4), 3);
    EXPECT_EQ(curDesc().WireGauge(4), 14);
    EXPECT_EQ(undoState().UndoList.size(), 2);
    // Back to normal viewing drops a pick.
    press(Qt::LeftButton, near(1, 1));
    choose(0);
    EXPECT_FALSE(w->wireEditPending());
}

// Reset Position and Reset All return the mouse to Normal Viewing with a dropped pick and the
// new-wire entries emptied.
TEST_F(ViewWireEdit, AResetReturnsToNormalViewingWithEmptyEntries) {
    for (const char* reset : {"mnuVAResetPosition", "mnuVAResetAll"}) {
        choose(1);
        auto* copy = w->findChild<QCheckBox*>(QStringLiteral("chkCopyConnWire"));
        auto* segs = w->findChild<QLineEdit*>(QStringLiteral("txtNewWiresSegs"));
        ASSERT_TRUE(copy && segs);
        copy->setChecked(false);
        segs->setText(QStringLiteral("7"));
        press(Qt::LeftButton, near(2, 1));
        ASSERT_TRUE(w->wireEditPending());
        QAction* a = w->findChild<QAction*>(QLatin1String(reset));
        ASSERT_NE(a, nullptr) << reset;
        a->trigger();
        EXPECT_EQ(w->mouseOp(), 0) << reset;
        EXPECT_FALSE(w->wireEditPending()) << reset;
        EXPECT_TRUE(copy->isChecked()) << reset;
        EXPECT_TRUE(segs->text().isEmpty()) << reset;
    }
}

// A diameter typed for a new wire keeps its size when the description units change: the entry
// shows it again in the new units under the new caption.
TEST_F(ViewWireEdit, ATypedDiameterKeepsItsSizeAcrossAUnitsChange) {
    choose(1);
    auto* copy = w->findChild<QCheckBox*>(QStringLiteral("chkCopyConnWire"));
    auto* dia = w->findChild<QLineEdit*>(QStringLiteral("txtNewWiresDiaOrGa"));
    auto* caption = w->findChild<QLabel*>(QStringLiteral("lblNewWiresDia"));
    ASSERT_TRUE(copy && dia && caption);
    copy->setChecked(false);
    QTest::keyClicks(dia, QStringLiteral("2.54"));
    EXPECT_EQ(caption->text(), QStringLiteral("Dia (mm)"));
    curDesc().DescRecord.UnitsLetter = "F";
    ApplyUnitsChange(false, true);
    EXPECT_EQ(caption->text(), QStringLiteral("Dia (%1)").arg(curDesc().DiaUnitText));
    EXPECT_NE(curDesc().DiaUnitText, QStringLiteral("mm"));
    EXPECT_NEAR(dia->text().toDouble() / curDesc().DiaFactor, 0.00254, 1e-7);
}

}  // namespace
