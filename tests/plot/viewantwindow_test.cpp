// The antenna view as the running program reaches it: the program's own ports open it, the
// picture of a small description matches its reference, and the mouse, keys and the Wires
// window share one wire selection.
#include "plotfixture.h"

#include "app/ui/programports.h"
#include "common/plotport.h"
#include "common/scripteddialogport.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "plot/plotlayout.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmviewant.h"
#include "plot/ui/plotsurface.h"
#include "plot/viewantenna.h"
#include "state/editorport.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <numbers>

namespace {

// A square loop of four wires 1 m above the ground plane's origin, a dipole beside it with a
// source in its middle, and a load on the loop.
void makeLoopAndDipole() {
    resetCurDesc();
    Description& d = curDesc();
    d.DescRecord.Title = QStringLiteral("View test");
    d.DescRecord.UnitsLetter = "M";
    d.DescRecord.DiaUnitsLetter = "L";
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.FreqMHz = 14.0f;
    SetUnitFactors(d);
    const float w[5][7] = {{0, 0, 1, 1, 0, 1, 4},
                           {1, 0, 1, 1, 1, 1, 4},
                           {1, 1, 1, 0, 1, 1, 4},
                           {0, 1, 1, 0, 0, 1, 4},
                           {-1, -1, 0, -1, 1, 0, 5}};
    DescArrayTools tools;
    tools.ResizeWires(d, 5, true);
    for (int i = 1; i <= 5; ++i) {
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, i) = w[i - 1][(e - 1) * 3 + a - 1];
            }
        }
        d.WireSegs(i) = static_cast<int32_t>(w[i - 1][6]);
        d.WireDia(i) = 0.002f;
        d.WireGauge(i) = -1;
        d.WireInsul(1, i) = 1;
        d.WireLossData(2, i) = 1;
    }
    tools.ResizeSources(d, 1, false);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = SrcVal{1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 5;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50;
    tools.ResizeLoads(d, 1, false);
    d.LoadConn(1) = QStringLiteral("S");
    d.LoadZ(1) = ZVal{50.0f, 0.0f};
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50;
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
}

class ViewAntWindow : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        clearSettingsStore();
        SetDefaultPlotTables(plotTables());
        resetViewAntState();
        VAShowFlags() = (1 << 0) | (1 << 4);  // axes and segment dots: no font in the picture
        makeLoopAndDipole();
        installProgramPorts();
        port = std::make_unique<ScriptedDialogPort>();
    }
    void TearDown() override {
        UnloadPlotWindow("V");
        editors().unload(QStringLiteral("G"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        port.reset();
        removeProgramPorts();
        resetViewAntState();
        resetCurDesc();
        clearSettingsStore();
        PlotTest::TearDown();
    }
    // Opens the view as the Control Center's "View Ant" does, with a picture of fixed size.
    FrmViewAnt* open() {
        plots().ShowViewAntenna(false, true);
        FrmViewAnt* w = frmVAPlot();
        if (w) {
            w->picture().setFixedSize(240, 240);
            QApplication::processEvents();
            w->RedrawViewAntenna();
        }
        return w;
    }
    // The pixel of the middle of a wire as drawn now.
    QPoint middleOf(int wire) {
        const Description& d = curDesc();
        Point3 m;
        m.x = (d.WireEnds(1, 1, wire) + d.WireEnds(1, 2, wire)) / 2;
        m.y = (d.WireEnds(2, 1, wire) + d.WireEnds(2, 2, wire)) / 2;
        m.z = (d.WireEnds(3, 1, wire) + d.WireEnds(3, 2, wire)) / 2;
        const PixelPoint p = ProjectPoint(m, false);
        return QPoint(p.x, p.y);
    }
    std::unique_ptr<ScriptedDialogPort> port;
};

TEST_F(ViewAntWindow, OpensFromTheProgramPortsAndMatchesTheReference) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(plots().isPlotShown("V"));
    EXPECT_EQ(w->windowTitle(), "View Antenna: View test");
    EXPECT_TRUE(port->messages().isEmpty());
    const QImage& image = w->picture().image;
    ASSERT_EQ(image.size(), QSize(240, 240));
    const QString refPath = QStringLiteral(TARVO_TEST_DATA) + "/plot/viewant_loop.png";
    QImage ref(refPath);
    if (qEnvironmentVariableIsSet("TARVO_WRITE_REFERENCE")) {
        image.save(refPath);
        ref = image;
    }
    ASSERT_FALSE(ref.isNull()) << refPath.toStdString();
    ref = ref.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ref.size(), image.size());
    int differ = 0;
    int ink = 0;
    for (int y = 0; y < ref.height(); ++y) {
        for (int x = 0; x < ref.width(); ++x) {
            differ += ref.pixel(x, y) != image.pixel(x, y) ? 1 : 0;
            ink += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 300);
    EXPECT_LT(differ, ref.width() * ref.height() / 100);
    // A redraw request from the program reaches the open view; closing unloads it.
    plots().ShowViewAntenna(true, false);
    EXPECT_TRUE(w->isVisible());
    plots().unloadPlot("V");
    EXPECT_EQ(frmVAPlot(), nullptr);
}

TEST_F(ViewAntWindow, ClickSelectsTheWireAndItsRowsInTheWiresWindow) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(3));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({3}));
    auto rowsSelected = [&] {
        QSet<int32_t> rows;
        for (const QModelIndex& i : wires->grid().selectionModel()->selectedIndexes()) {
            rows.insert(wires->model().itemRow(i.row()) + 1);
        }
        return rows;
    };
    EXPECT_EQ(rowsSelected(), QSet<int32_t>({3}));
    // Ctrl adds a wire; an empty spot clears the selection.
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(5));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({3, 5}));
    EXPECT_EQ(rowsSelected(), QSet<int32_t>({3, 5}));
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 238));
    EXPECT_TRUE(w->selectedWires().isEmpty());
    EXPECT_TRUE(rowsSelected().isEmpty());
    // Back: rows chosen in the Wires window light their wires in the view.
    wires->grid().setCurrentIndex(wires->model().index(wires->model().levels(), 1));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({2}));
    const QRgb highlight = colorFromValue(plotTables().ViewAntennaColors(9)).rgb();
    const QPoint m = middleOf(2);
    bool lit = false;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            lit = lit || w->picture().image.pixel(m + QPoint(dx, dy)) == highlight;
        }
    }
    EXPECT_TRUE(lit);
}

TEST_F(ViewAntWindow, KeysZoomTurnAndTheWireInformation) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Plus);
    EXPECT_FLOAT_EQ(viewAntState().VAZoomIndex, 1.0f);
    QScrollBar* bar = w->findChild<QScrollBar*>(QStringLiteral("vsbVAZoom"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 1);
    bar->setValue(-3);
    EXPECT_FLOAT_EQ(viewAntState().VAZoomIndex, -3.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        float el, az;
    };
    const Case cases[] = {{Qt::Key_X, Qt::NoModifier, 0, 3 * pi / 2},
                          {Qt::Key_X, Qt::NoModifier, 0, 3 * pi / 2},
                          {Qt::Key_X, Qt::ShiftModifier, 0, pi / 2},
                          {Qt::Key_Y, Qt::NoModifier, 0, pi},
                          {Qt::Key_Z, Qt::ShiftModifier, 3 * pi / 2, 0},
                          {Qt::Key_Z, Qt::ControlModifier, 3 * pi / 2, 0}};
    for (const Case& c : cases) {
        QTest::keyClick(w, c.key, c.mods);
        EXPECT_FLOAT_EQ(viewAngles().ViewElevation, c.el);
        EXPECT_FLOAT_EQ(viewAngles().ViewAzimuth, c.az);
    }
    QTest::keyClick(w, Qt::Key_N);
    EXPECT_TRUE(w->option(6)->isChecked());
    QTest::keyClick(w, Qt::Key_N);
    EXPECT_FALSE(w->option(6)->isChecked());
    // Ctrl + right click on a wire shows its data; a click on the pop-up closes it.
    QTest::keyClick(w, Qt::Key_Z);
    w->drawPicture();
    QTest::mouseClick(&w->picture(), Qt::RightButton, Qt::ControlModifier, middleOf(4));
    ASSERT_NE(w->wireInfo(), nullptr);
    EXPECT_TRUE(w->wireInfo()->text().startsWith("Wire 4\nLength 1 m, 4 segments of 0.25 m"))
        << w->wireInfo()->text().toStdString();
    QTest::mouseClick(w->wireInfo(), Qt::LeftButton);
    EXPECT_EQ(w->wireInfo(), nullptr);
    // Reset All brings the angles and zoom back.
    w->findChild<QPushButton*>(QStringLiteral("cmdResetAll"))->click();
    EXPECT_FLOAT_EQ(viewAngles().ViewElevation, 0.5235988f);
    EXPECT_FLOAT_EQ(viewAntState().VADisplayZoom, 1.0f);
    EXPECT_EQ(bar->value(), 0);
}

}  // namespace
