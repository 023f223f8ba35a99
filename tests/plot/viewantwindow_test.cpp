// The antenna view as the running program reaches it: the program's own ports open it, the
// picture of a small description matches its reference, and the mouse, keys and the Wires
// window share one wire selection.
#include "plotfixture.h"

#include "app/dispatchservices.h"
#include "app/ui/programports.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "editors/itemwindowfixture.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "editors/ui/wireops.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/ui/frmwireinfo.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "plot/plot3d.h"
#include "plot/plotlayout.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmviewant.h"
#include "plot/ui/plotsurface.h"
#include "plot/viewantenna.h"
#include "results/ui/frmshowlist.h"
#include "state/editorport.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
        resetCalcResults();
        changeState().DescChangeLevel = 0;
        // A first view starts from the program's options: no wire numbers, so that the picture
        // holds no font.
        cfg().VAWireNumbersOn = false;
        // Edits through the Wires window write undo snapshots: keep them out of the working folder.
        useUndoFolderIn(undoDir);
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
        resetCalcResults();
        resetPatternState();
        resetPlot3DState();
        resetCurDesc();
        clearSettingsStore();
        PlotTest::TearDown();
    }
    // Opens the view as the Control Center's "View Ant" does, with a picture of fixed size.
    QTemporaryDir undoDir;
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
    // The view, and the Wires window beside it when asked for.
    void openView(bool wiresOpen, FrmViewAnt*& w, frmMenus*& wires) {
        w = open();
        ASSERT_NE(w, nullptr);
        wires = nullptr;
        if (wiresOpen) {
            editors().show(QStringLiteral("G"), WiresGridPos{});
            wires = editorWindows()->window(QStringLiteral("G"));
            ASSERT_NE(wires, nullptr);
        }
    }
    // The pick is on the wire of that number: in the view, its panel, and the Wires window's
    // cursor when that window is open.
    void expectPickOn(FrmViewAnt* w, frmMenus* wires, int wire) {
        EXPECT_EQ(w->selectedWireList(), std::vector<int>{wire});
        EXPECT_EQ(w->dataPanelText(0, 1), QString::number(wire));
        if (wires) {
            EXPECT_EQ(wires->model().itemRow(wires->grid().currentIndex().row()), wire - 1);
        }
    }
    // Delete pressed in the view, its question answered OK.
    void deleteInView(FrmViewAnt* w) {
        port->clear();
        port->answerMsgBox(mb::OK);
        w->picture().setFocus();
        QTest::keyClick(&w->picture(), Qt::Key_Delete);
        QApplication::processEvents();
    }
    // The Wires window and the view closed, before the next case.
    void closeViewAndWires() {
        editors().unload(QStringLiteral("G"));
        UnloadPlotWindow("V");
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    expectMatchesReference(image, "viewant_loop.png");
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 300);
    // A redraw request from the program reaches the open view; closing unloads it.
    plots().ShowViewAntenna(true, false);
    EXPECT_TRUE(w->isVisible());
    plots().unloadPlot("V");
    EXPECT_EQ(frmVAPlot(), nullptr);
}

TEST_F(ViewAntWindow, WiresAllInOnePointAreRefusedWithAMessage) {
    // Centred on the wires, a description whose wires all sit at one point off the origin has
    // no extent either.
    viewAntState().VACentreImage = true;
    viewAntState().VAViewInitialised = true;
    Description& d = curDesc();
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        for (int e = 1; e <= 2; ++e) {
            d.WireEnds(1, e, w) = 2;
            d.WireEnds(2, e, w) = 3;
            d.WireEnds(3, e, w) = 4;
        }
    }
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(port->asked().size(), 1);
    EXPECT_EQ(port->asked()[0].title, "View Antenna");
    EXPECT_TRUE(port->asked()[0].prompt.startsWith("Unable to show View Antenna display."));
    EXPECT_FALSE(plots().isPlotShown("V"));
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
    // Ctrl + right click on a wire shows its data with the end nearer the pointer; a click on
    // the pop-up closes it.
    QTest::keyClick(w, Qt::Key_Z);
    w->drawPicture();
    const QPoint a = middleOf(4);
    const PixelPoint end2 = ProjectPoint(Point3{0, 0, 1}, false);
    QTest::mouseClick(&w->picture(), Qt::RightButton, Qt::ControlModifier,
                      (a + QPoint(end2.x, end2.y)) / 2);
    ASSERT_NE(shownWireInfo(), nullptr);
    EXPECT_EQ(shownWireInfo()->lines().value(0), " Wire 4 End 2");
    EXPECT_EQ(shownWireInfo()->lines().value(1), " Length = 1 m ");
    // Its keys turn the view as the window's own do.
    QTest::keyClick(shownWireInfo(), Qt::Key_X, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(viewAngles().ViewElevation, 0);
    EXPECT_FLOAT_EQ(viewAngles().ViewAzimuth, pi / 2);
    QTest::keyClick(shownWireInfo(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(viewAngles().ViewAzimuth, pi / 2);
    QPointer<frmWireInfo> info = shownWireInfo();
    QTest::mouseClick(info, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shownWireInfo(), nullptr);
    // The move bars move the image along the axes; their Reset brings it back.
    QScrollBar* moveX = w->findChild<QScrollBar*>(QStringLiteral("hsbVAMove1"));
    ASSERT_NE(moveX, nullptr);
    moveX->setValue(1280);
    EXPECT_FLOAT_EQ(viewAntState().VAOffset.x, 2 * viewAntState().VAMoveUnit);
    w->findChild<QPushButton*>(QStringLiteral("cmdVAMoveZero"))->click();
    EXPECT_FLOAT_EQ(viewAntState().VAOffset.x, 0);
    EXPECT_EQ(moveX->value(), 0);
    // Reset All brings the angles and zoom back.
    w->findChild<QPushButton*>(QStringLiteral("cmdResetAll"))->click();
    EXPECT_FLOAT_EQ(viewAngles().ViewElevation, 0.5235988f);
    EXPECT_FLOAT_EQ(viewAntState().VADisplayZoom, 1.0f);
    EXPECT_EQ(bar->value(), 0);
}

// Currents of the loop and dipole as a run leaves them: a half sine along each wire.
void fillCurrents() {
    const Description& d = curDesc();
    const int total = d.WireSegRange(2, d.DescRecord.NWires);
    VArray<CplxSng, 1>& c = calcResults().SegmentCurrents;
    c.ReDim(1, total);
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        const int n = d.WireSegs(w);
        for (int k = 1; k <= n; ++k) {
            const float s = std::sin(std::numbers::pi_v<float> * (k - 0.5f) / n);
            c(d.WireSegRange(1, w) + k - 1) = CplxSng{s * (w == 5 ? 1.0f : 0.3f), 0.1f * s};
        }
    }
}

// A cardioid azimuth cut in the result table.
void fillAzimuthPattern() {
    const int n = 73;
    VArray<float, 3>& ff = calcResults().FarFieldPattern;
    ff.ReDim(0, n, 0, 20, 1, 1);
    for (int l = 1; l <= n; ++l) {
        const float az = 5.0f * static_cast<float>(l - 1);
        const float g = 1.0f + std::cos(az * std::numbers::pi_v<float> / 180);
        for (int col = 1; col <= 20; ++col) {
            ff(l, col, 1) = 10 * std::log10(std::max(g, 0.01f));
        }
        ff(l, 0, 1) = az;
    }
    for (int col = 0; col <= 20; ++col) {
        ff(0, col, 1) = 1;
    }
    DescRec& r = curDesc().DescRecord;
    r.PlotTypeLetter = QStringLiteral("A");
    r.RangeLetter = QStringLiteral("F");
    r.FieldsToPlot = 1;
    r.Step2D = 5;
    patternView().ActiveStep = 5;
    patternView().Is3D = false;
    patternView().PlotStart = 0;
    patternView().PlotStop = 360;
    BuildFieldTypeTable(0);
}

// Pixels in the colour of slot of the view's colour table.
int countSlot(const QImage& image, int slot) {
    return countColour(image, colorFromValue(plotTables().ViewAntennaColors(slot)).rgb());
}

TEST_F(ViewAntWindow, CurrentsMatchTheReferenceAndFollowTheirOptions) {
    // A transmission line from the dipole to the loop, and a network between the loop and a
    // virtual segment: their letters and connectors are in the picture too.
    Description& d = curDesc();
    DescArrayTools tools;
    tools.ResizeTLines(d, 1, false);
    tools.ResizeNets(d, 1, false);
    const auto place = [&](int type, int port, float wire, float pct) {
        d.ObjPos(type, objfield::Wire, port, 1) = wire;
        d.ObjPos(type, objfield::PosPct, port, 1) = pct;
    };
    place(objtype::TLine, 1, 5, 50);
    place(objtype::TLine, 2, 3, 50);
    place(objtype::Net, 1, 1, 50);
    place(objtype::Net, 2, -1, 0);
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
    fillCurrents();
    plotTables().ViewAntennaColors(12) = 65535;  // the markers in a colour of their own
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->currentsShown());
    const QImage& image = w->picture().image;
    expectMatchesReference(image, "viewant_currents.png");
    const int traced = countSlot(image, 4);
    EXPECT_GT(traced, 100);
    // A larger current scale draws the traces further out; the bar is enabled with currents.
    QScrollBar* bar = w->findChild<QScrollBar*>(QStringLiteral("vsbVAIZoom"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isEnabled());
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_NEAR(viewAntState().VACurrentZoom, 1.1f, 1e-6);
    // The phase markers come with the phasor only.
    w->option(2)->setChecked(true);
    EXPECT_EQ(countSlot(image, 12), 0);
    w->option(3)->setChecked(true);
    EXPECT_GT(countSlot(image, 12), 10);
    // Unchecking the currents takes the phase boxes' use away but keeps their bits.
    w->option(1)->setChecked(false);
    EXPECT_FALSE(w->currentsShown());
    EXPECT_EQ(countSlot(image, 4), 0);
    EXPECT_FALSE(w->option(2)->isEnabled());
    EXPECT_TRUE(VAShowFlags() & (1 << 2));
    EXPECT_FALSE(bar->isEnabled());
    // Stale results draw no currents, whatever the option.
    w->option(1)->setChecked(true);
    EXPECT_TRUE(w->currentsShown());
    changeState().DescChangeLevel = 3;
    w->drawPicture();
    EXPECT_FALSE(w->currentsShown());
    EXPECT_EQ(countSlot(image, 4), 0);
}

TEST_F(ViewAntWindow, PatternOverlayFromTheOptionsDialog) {
    fillAzimuthPattern();
    plotTables().ViewAntennaColors(7) = 8388736;  // the overlay in a colour of its own
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->patternShown());
    w->showObjectsDialog(false);
    frmVAView* dlg = w->optionsDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().left(12), "View Antenna");
    EXPECT_FALSE(dlg->optPatType(1)->isEnabled());
    dlg->chkShow(7)->click();
    EXPECT_TRUE(VAShowFlags() & (1 << 7));
    EXPECT_TRUE(w->patternShown());
    EXPECT_TRUE(w->option(7)->isChecked()) << "the window's own box follows";
    EXPECT_TRUE(dlg->optPatType(1)->isEnabled());
    const int outline = countSlot(w->picture().image, 7);
    EXPECT_GT(outline, 100);
    dlg->optPatType(1)->click();
    EXPECT_TRUE(viewAntState().VAPatternSemiSolid);
    EXPECT_GT(countSlot(w->picture().image, 7), outline + 100) << "spokes";
    // The overlay is drawn about the picture's centre at a fixed size: zooming leaves it.
    const int solid = countSlot(w->picture().image, 7);
    QTest::keyClick(w, Qt::Key_Plus);
    EXPECT_NEAR(countSlot(w->picture().image, 7), solid, solid / 10);
    // A 3-D result shows an overlay only with a highlighted slice.
    patternView().Is3D = true;
    plot3DState().HighlightOn = false;
    w->drawPicture();
    EXPECT_FALSE(w->patternShown());
    // Unchecking the currents in the dialog disables the phase boxes there at once.
    dlg->chkShow(1)->click();
    EXPECT_FALSE(dlg->chkShow(2)->isEnabled());
    EXPECT_FALSE(dlg->chkShow(3)->isEnabled());
    QTest::keyClick(dlg, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ViewAntWindow, SelectionAndDataPanelThroughTheProgramsGeometryHost) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dataPanelText(0, 0), "No wires selected");
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    EXPECT_EQ(w->dataPanelText(0, 1), "5");
    EXPECT_EQ(w->dataPanelText(1, 0), "Length");
    EXPECT_EQ(w->dataPanelText(1, 1), "2 m");
    // Ctrl + click on the only selected wire keeps it while the Wires window is open.
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(5));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({5}));
    // The current row follows the last wire picked.
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(2));
    const int levels = wires->model().levels();
    EXPECT_EQ(wires->model().itemRow(wires->grid().currentIndex().row()), 1);
    EXPECT_EQ(w->dataPanelText(0, 1), "2");
    // The geometry tools tell the view to take the grid's selection after an edit.
    wires->grid().selectionModel()->select(
        QItemSelection(wires->model().index(3 * levels, 0),
                       wires->model().index(3 * levels + levels - 1, 0)),
        QItemSelectionModel::ClearAndSelect);
    geomHost().SelectWiresByMouseFromGrid();
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({4}));
    curDesc().WireEnds(3, 2, 4) = 2;
    curDesc().WireLength(4) = std::sqrt(2.0f);
    geomHost().UpdateViewDataPanel(1);
    EXPECT_EQ(w->dataPanelText(1, 1), "1.41421 m");
}

TEST_F(ViewAntWindow, APickStoresTheWiresRowUnderEditBeforeMovingToItsWire) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    wires->grid().setCurrentIndex(wires->model().index(0, 1));
    ASSERT_TRUE(wires->model().setData(wires->model().index(0, 1), "0.5", Qt::EditRole));
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 1), 0.5f);
    EXPECT_EQ(wires->model().itemRow(wires->grid().currentIndex().row()), 4);
}

// Typing in the Wires window on the locked number cell edits the wire the cursor shows: the
// digit does not send the cursor, the view's pick and the next entries to another wire.
TEST_F(ViewAntWindow, ADigitTypedOnTheNumberCellKeepsTheWireAndThePick) {
    for (const Qt::Key way : {Qt::Key_Left, Qt::Key_Home}) {
        SCOPED_TRACE(way == Qt::Key_Left ? "Left" : "Home");
        makeLoopAndDipole();
        resetUndoState();
        FrmViewAnt* w = nullptr;
        frmMenus* wires = nullptr;
        ASSERT_NO_FATAL_FAILURE(openView(true, w, wires));
        QApplication::setActiveWindow(wires);
        ItemGridView& grid = wires->grid();
        const QModelIndex x = wires->model().indexOf(1, 1);  // wire 2, end 1 X
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(x).center());
        expectPickOn(w, wires, 2);
        pressKey(wires, way);
        typeKeys(wires, QStringLiteral("4"));
        pressKey(wires, Qt::Key_Tab);
        typeKeys(wires, QStringLiteral("7"));
        pressKey(wires, Qt::Key_Return);
        expectPickOn(w, wires, 2);
        EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 2), 4.0f);
        EXPECT_FLOAT_EQ(curDesc().WireEnds(2, 1, 2), 7.0f);
        EXPECT_FLOAT_EQ(curDesc().WireEnds(1, 1, 4), 0.0f);
        EXPECT_FLOAT_EQ(curDesc().WireEnds(2, 1, 4), 1.0f);
        EXPECT_EQ(undoState().UndoList.size(), 1U);
        closeViewAndWires();
    }
}

TEST_F(ViewAntWindow, GroupModifyHoldsTheSelection) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(4));
    // The Wires window opened after the view takes the view's selection.
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    EXPECT_EQ(wires->selectedRows(), std::vector<int>{3});
    wires->SelectRows({1, 2});
    wires->GroupModify(true);
    ASSERT_TRUE(wires->pblnGroupModify());
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({2, 3}));
    // A pick in the view is refused with the message; the group stays selected.
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    ASSERT_EQ(port->messages().size(), 1);
    EXPECT_EQ(port->messages()[0],
              "Can't change wire selection while Wires Window is in Group Modify mode.");
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({2, 3}));
    wires->GroupModify(false);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({5}));
}

TEST_F(ViewAntWindow, RestingPointerShowsTheWireAndThePopUpDeletesTheSelection) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Z);
    // The move straight to the picture: the offscreen pointer may sit over another window.
    const QPoint at = middleOf(2);
    QMouseEvent move(QEvent::MouseMove, at, w->picture().mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w->picture(), &move);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWireInfo() != nullptr; }, 30000));
    EXPECT_TRUE(shownWireInfo()->lines().value(0).startsWith(" Wire 2 End "));
    // Selected wires go with Delete in the pop-up, after the question; Ctrl + Delete does
    // nothing.
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownWireInfo(), nullptr);
    QTest::mouseClick(&w->picture(), Qt::RightButton, Qt::ControlModifier, middleOf(5));
    ASSERT_NE(shownWireInfo(), nullptr);
    QTest::keyClick(shownWireInfo(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(curDesc().DescRecord.NWires, 5);
    EXPECT_TRUE(port->asked().isEmpty());
    port->answerMsgBox(mb::OK);
    resetUndoState();
    resetSessionLog();
    QTest::keyClick(shownWireInfo(), Qt::Key_Delete);
    ASSERT_EQ(port->asked().size(), 1);
    EXPECT_EQ(port->asked()[0].title, "Delete Wires");
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_TRUE(w->selectedWires().isEmpty());
    // One undo step, made from the snapshot taken before the deletion, brings the wire back.
    ASSERT_EQ(undoState().UndoList.size(), 1);
    EXPECT_EQ(undoState().UndoList.back().caption, QStringLiteral("VA delete wires"));
    EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("TMP.TMP missing")));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(curDesc().DescRecord.NWires, 5);
}

// Counts the times a window is raised over the others.
class RaiseCounter : public QObject {
public:
    explicit RaiseCounter(QWidget* w) { w->installEventFilter(this); }
    int raised = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) {
            ++raised;
        }
        return false;
    }
};

// A refresh never raises the view over the window being typed in: each row committed in the
// Wires window redraws the view where it lies; the View Ant command still brings it forward.
TEST_F(ViewAntWindow, ARowCommittedInTheWiresWindowLeavesTheViewBehindIt) {
    FrmViewAnt* w = nullptr;
    frmMenus* wires = nullptr;
    ASSERT_NO_FATAL_FAILURE(openView(true, w, wires));
    RaiseCounter counter(w);
    for (const int row : {0, 2}) {
        SCOPED_TRACE(row);
        ASSERT_NO_FATAL_FAILURE(goToCell(wires, row, wires->editor().layout().EndCol[2] + 1));
        ASSERT_NO_FATAL_FAILURE(typeAndEnter(wires, QStringLiteral("2.5")));
        EXPECT_EQ(curDesc().WireEnds(2, 2, row + 1), 2.5f);
    }
    EXPECT_EQ(counter.raised, 0);
    plots().ShowViewAntenna(false, true);
    EXPECT_GT(counter.raised, 0);
}

// The Wires window's menus follow the selection the view makes and takes away: after the view's
// Delete the Other menu, greyed while the wire was selected, is offered again.
TEST_F(ViewAntWindow, AfterTheViewsDeleteTheWiresWindowOffersItsOtherMenuAgain) {
    FrmViewAnt* w = nullptr;
    frmMenus* wires = nullptr;
    ASSERT_NO_FATAL_FAILURE(openView(true, w, wires));
    auto* other = wires->findChild<QMenu*>(QStringLiteral("mnuOther"));
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(3));
    QApplication::processEvents();
    ASSERT_EQ(w->selectedWireList(), std::vector<int>{3});
    EXPECT_FALSE(other->menuAction()->isEnabled());
    deleteInView(w);
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_TRUE(other->menuAction()->isEnabled());
}

TEST_F(ViewAntWindow, RightPressOnAWiresRowSelectorShowsItsBriefData) {
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    const int levels = wires->model().levels();
    QHeaderView* selectors = wires->grid().verticalHeader();
    ASSERT_TRUE(selectors->isVisible());
    const int y = selectors->sectionViewportPosition(2 * levels) + 2;
    QTest::mousePress(selectors->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(3, y));
    ASSERT_NE(shownWireInfo(), nullptr);
    EXPECT_TRUE(shownWireInfo()->brief());
    EXPECT_EQ(shownWireInfo()->lines().value(0), " Wire 3 End 1");
    // The release anywhere closes it.
    QTest::mouseRelease(shownWireInfo(), Qt::RightButton, Qt::NoModifier, QPoint(-50, -50));
    QApplication::processEvents();
    EXPECT_EQ(shownWireInfo(), nullptr);
}

TEST_F(ViewAntWindow, VirtualSegmentListFromTheViewMenu) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(geomHost().VirtSegListOpen());
    QAction* item = w->findChild<QAction*>(QStringLiteral("mnuVAViewVirtSeg"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    frmShowList* list = virtSegListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(geomHost().VirtSegListOpen());
    EXPECT_EQ(list->objectName(), "frmVirtSegInfo");
    EXPECT_TRUE(list->windowTitle().startsWith("Virtual Segment Connections"));
    EXPECT_EQ(list->grid()->item(0, 0)->text(), "No virtual segments defined.");
    // The load moved onto virtual segment 2 beside the source: an edit refreshes the list.
    Description& d = curDesc();
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = -2;
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = -2;
    geomHost().reshowVirtSegList();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmShowList* again = virtSegListWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->grid()->item(0, 0)->text(), "V2:");
    EXPECT_EQ(again->grid()->item(0, 1)->text(), "Src1");
    EXPECT_EQ(again->grid()->item(0, 2)->text(), "Load1");
    // The change step of the dispatcher redraws the view and shows the list anew.
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = -3;
    CloseStalePlots(viewaction::Redraw, false, true);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    again = virtSegListWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->grid()->item(1, 0)->text(), "V3:");
    again->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(geomHost().VirtSegListOpen());
}

// The printed page holds the whole picture whatever its shape: the view narrowed beside the
// Control Center's buttons is taller than a page, and printed at the page's width it left the
// antenna, in the picture's middle, below the page's bottom.
TEST_F(ViewAntWindow, ThePrintedPageHoldsTheWholePicture) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    w->picture().setFixedSize(150, 600);
    QApplication::processEvents();
    w->RedrawViewAntenna();
    const int wires = countSlot(w->picture().image, 2);
    ASSERT_GT(wires, 0);
    // A page twice as wide as the picture and as tall: the picture fits it at its own size.
    QImage page(300, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        w->paintPrintPage(p, false);
    }
    EXPECT_EQ(countSlot(page, 2), wires);
}

// The view's menus as the user meets them: Printer Setup picks the PDF file a print then goes to
// (the data item stays hidden), Edit undoes a wire deletion and copies the picture, Options
// change a colour and a size that the picture shows, restore them and save them, and View hides
// the controls and the data panel.
TEST_F(ViewAntWindow, FileEditOptionsAndViewMenus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    const auto item = [w](const char* name) {
        return w->findChild<QAction*>(QString::fromLatin1(name));
    };
    for (const char* name :
         {"mnuVAFilePrinterSetup", "mnuEditUndo", "mnuEditRedo", "mnuEditCopyPlot",
          "mnuVAViewControls", "mnuVAViewData", "mnuVAOptionsColorsWires",
          "mnuVAOptionsColorsRestore", "mnuVAOptionsSizesSel3", "mnuVAOptionsSizesRestore",
          "mnuVAOptionsSaveDefault"}) {
        ASSERT_NE(item(name), nullptr) << name;
    }
    EXPECT_FALSE(item("mnuVAFilePrintData")->isVisible());
    EXPECT_FALSE(item("mnuEditCopyPlotAndData")->isVisible());

    PrinterChoice pdf;
    pdf.outputFile = dir.filePath("chosen.pdf");
    port->answerPrinter(pdf);
    item("mnuVAFilePrinterSetup")->trigger();
    item("mnuVAFilePrint")->trigger();
    plotPrinter() = PrinterChoice{};
    // The only word is which file the print went to.
    EXPECT_EQ(port->messages(), QStringList{QStringLiteral("The plot was printed to the file ") +
                                            dir.filePath("chosen.pdf") + QLatin1Char('.')});
    EXPECT_TRUE(QFileInfo(dir.filePath("chosen.pdf")).size() > 1000);

    // The wires in a colour of their own, then wide; Restore brings the factory values back.
    const int32_t factoryWires = plotTables().ViewAntennaColors(2);
    port->answerColor(0x00FF8000);
    item("mnuVAOptionsColorsWires")->trigger();
    EXPECT_EQ(plotTables().ViewAntennaColors(2), 0x00FF8000);
    const int thin = countSlot(w->picture().image, 2);
    EXPECT_GT(thin, 0);
    port->answerChoice(3);
    item("mnuVAOptionsSizesSel3")->trigger();
    EXPECT_EQ(plotTables().ViewAntennaSizes(3), 3);
    EXPECT_GT(countSlot(w->picture().image, 2), 2 * thin);
    item("mnuVAOptionsColorsRestore")->trigger();
    item("mnuVAOptionsSizesRestore")->trigger();
    EXPECT_EQ(plotTables().ViewAntennaColors(2), factoryWires);
    EXPECT_EQ(plotTables().ViewAntennaSizes(3), 1);
    // Saved as default, a changed colour is what Restore gives back.
    port->answerColor(0x00FF8000);
    item("mnuVAOptionsColorsWires")->trigger();
    item("mnuVAOptionsSaveDefault")->trigger();
    plotTables().ViewAntennaColors(2) = factoryWires;
    item("mnuVAOptionsColorsRestore")->trigger();
    EXPECT_EQ(plotTables().ViewAntennaColors(2), 0x00FF8000);

    item("mnuVAViewControls")->trigger();
    EXPECT_FALSE(w->fraControlsVA()->isVisible());
    item("mnuVAViewData")->trigger();
    EXPECT_FALSE(w->picData()->isVisible());
    item("mnuVAViewControls")->trigger();
    item("mnuVAViewData")->trigger();
    EXPECT_TRUE(w->fraControlsVA()->isVisible());
    EXPECT_TRUE(w->picData()->isVisible());

    item("mnuEditCopyPlot")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), w->picture().image.size());
}

// Delete acts on the wires selected in the view whichever control has the focus, a new-wire
// entry included, and Undo in the view's Edit menu brings them back; "c" switches the centring.
TEST_F(ViewAntWindow, DeleteAndCentreKeysAndUndo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Z);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    ASSERT_EQ(w->selectedWires(), QSet<int32_t>({5}));
    port->answerMsgBox(mb::OK);
    QTest::keyClick(&w->picture(), Qt::Key_Delete);
    EXPECT_EQ(curDesc().DescRecord.NWires, 4) << port->messages().join("|").toStdString();
    auto* undo = w->findChild<QAction*>(QStringLiteral("mnuEditUndo"));
    ASSERT_NE(undo, nullptr);
    emit w->findChild<QMenu*>(QStringLiteral("mnuEdit"))->aboutToShow();
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(curDesc().DescRecord.NWires, 5);
    // The keys of Undo and Redo act here as in the other windows, with the menu closed.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QTest::keySequence(&w->picture(), QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    QTest::keySequence(&w->picture(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(curDesc().DescRecord.NWires, 5);
    // While a request of another program runs or waits for the user's answer, its dialog keeps
    // every other input from the view, but the keys reach the items: they are refused and told.
    port->clear();
    {
        const QScopedValueRollback<bool> request(shellState().AutomationBusy, true);
        QTest::keySequence(&w->picture(), QKeySequence(QKeySequence::Redo));
    }
    EXPECT_EQ(curDesc().DescRecord.NWires, 5);
    ASSERT_EQ(port->messages().size(), 1);
    EXPECT_TRUE(port->messages()[0].startsWith(QStringLiteral("\"Redo\" cannot be carried out")))
        << port->messages()[0].toStdString();

    // In the new-wire segment entry: the view's selection goes all the same.
    w->setMouseOp(1);
    w->RedrawViewAntenna();
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(5));
    ASSERT_EQ(w->selectedWires(), QSet<int32_t>({5}));
    w->findChild<QCheckBox*>(QStringLiteral("chkCopyConnWire"))->setChecked(false);
    auto* segs = w->findChild<QLineEdit*>(QStringLiteral("txtNewWiresSegs"));
    ASSERT_NE(segs, nullptr);
    w->activateWindow();
    segs->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([segs] { return segs->hasFocus(); }, 30000));
    port->answerMsgBox(mb::OK);
    QTest::keyClick(segs, Qt::Key_Delete);
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);

    const bool centred = w->chkCenter()->isChecked();
    w->picture().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->picture().hasFocus(); }, 30000));
    QTest::keyClick(&w->picture(), Qt::Key_C);
    EXPECT_EQ(w->chkCenter()->isChecked(), !centred);
    EXPECT_EQ(viewAntState().VACentreImage, !centred);
    QTest::keyClick(&w->picture(), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(w->chkCenter()->isChecked(), centred);
}

// The wire-information pop-up takes the keyboard when it shows, so its keys reach it.
TEST_F(ViewAntWindow, TheWireInformationPopUpTakesTheKeyboard) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QTest::mouseClick(&w->picture(), Qt::RightButton, Qt::ControlModifier, middleOf(2));
    frmWireInfo* info = shownWireInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([info] { return QApplication::focusWidget() == info; }, 30000));
}

TEST_F(ViewAntWindow, PrintsThePictureAndItsData) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    plotPrinter().outputFile = dir.filePath("view.pdf");
    w->findChild<QAction*>(QStringLiteral("mnuVAFilePrintData"))->trigger();
    plotPrinter().outputFile.clear();
    EXPECT_EQ(port->messages(), QStringList{QStringLiteral("The plot was printed to the file ") +
                                            dir.filePath("view.pdf") + QLatin1Char('.')});
    QFile pdf(dir.filePath("view.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 1000);
    EXPECT_EQ(w->picture().image.size(), QSize(240, 240));
}

}  // namespace

namespace {

// The view's panel and the dialogs of its menus, with the program's own dialogs, show every
// caption whole, no control on another.
TEST_F(ViewAntWindow, PanelAndMenuDialogsShowTheirTextsWhole) {
    port.reset();
    plots().ShowViewAntenna(false, true);
    FrmViewAnt* w = frmVAPlot();
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    QStringList faults = testsupport::layoutFaults(w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    int opened = 0;
    for (QAction* a : w->findChildren<QAction*>()) {
        // (The printer set-up is the system's print dialog.)
        if (!a->text().endsWith(QLatin1String(". . .")) || !a->isEnabled() ||
            a->text().contains(QLatin1String("Printer"))) {
            continue;
        }
        SCOPED_TRACE(a->text().toStdString());
        faults = testsupport::layoutFaultsOfWindowsFrom([a] { a->trigger(); });
        opened += faults.removeAll(QStringLiteral("no window opened")) == 0 ? 1 : 0;
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GE(opened, 10);
}

}  // namespace

namespace {

// Answers every message box of the program's own dialog port as a user does, with one button,
// and keeps the boxes' texts.
class BoxAnswers {
public:
    explicit BoxAnswers(QMessageBox::StandardButton answer) {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box->button(answer)) {
                texts << box->text();
                box->button(answer)->click();
            }
        });
        m_poll.start();
    }
    QStringList texts;

private:
    QTimer m_poll;
};

// One Delete press deletes the wire picked and asks once, whether it is the first, a middle or
// the last wire and whether the picture or a new-wire entry has the focus; Cancel keeps them all.
TEST_F(ViewAntWindow, OneDeletePressAsksOnceAndDeletesOnlyThePickedWire) {
    port.reset();
    struct Case {
        int wire;
        bool inEntry;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {{1, false, QMessageBox::Ok},     {3, false, QMessageBox::Ok},
                          {5, false, QMessageBox::Ok},     {1, true, QMessageBox::Ok},
                          {3, true, QMessageBox::Ok},      {5, true, QMessageBox::Ok},
                          {1, false, QMessageBox::Cancel}, {3, true, QMessageBox::Cancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wire " << c.wire << (c.inEntry ? " entry" : " picture")
                                        << (c.answer == QMessageBox::Ok ? " OK" : " Cancel"));
        makeLoopAndDipole();
        const Description before = curDesc();
        FrmViewAnt* w = open();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
        QWidget* target = &w->picture();
        auto* segs = w->findChild<QLineEdit*>(QStringLiteral("txtNewWiresSegs"));
        ASSERT_NE(segs, nullptr);
        if (c.inEntry) {
            w->setMouseOp(1);
            w->findChild<QCheckBox*>(QStringLiteral("chkCopyConnWire"))->setChecked(false);
            segs->setText(QStringLiteral("12"));
            target = segs;
        }
        QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(c.wire));
        ASSERT_EQ(w->selectedWires(), QSet<int32_t>({c.wire}));
        target->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([target] { return target->hasFocus(); }, 30000));
        // The entry selects its text when it takes the focus; the key goes in before it here.
        QApplication::processEvents();
        segs->setCursorPosition(0);
        {
            BoxAnswers answers(c.answer);
            QTest::keyClick(target, Qt::Key_Delete);
            QApplication::processEvents();
            EXPECT_EQ(answers.texts.size(), 1) << answers.texts.join("|").toStdString();
        }
        const Description& d = curDesc();
        if (c.answer == QMessageBox::Ok) {
            ASSERT_EQ(d.DescRecord.NWires, 4);
            for (int k = 1; k <= 4; ++k) {
                const int old = k < c.wire ? k : k + 1;
                for (int e = 1; e <= 2; ++e) {
                    for (int a = 1; a <= 3; ++a) {
                        EXPECT_EQ(d.WireEnds(a, e, k), before.WireEnds(a, e, old)) << "wire " << k;
                    }
                }
            }
            // The deleted wire leaves the selection; no other takes its number's place.
            EXPECT_TRUE(w->selectedWires().isEmpty());
            EXPECT_EQ(w->dataPanelText(0, 0), "No wires selected");
        } else {
            EXPECT_EQ(d.DescRecord.NWires, 5);
            EXPECT_EQ(w->selectedWires(), QSet<int32_t>({c.wire}));
        }
        // The entry took the key once as well.
        if (c.inEntry) {
            EXPECT_EQ(segs->text(), "2");
        }
        UnloadPlotWindow("V");
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The selection follows its wires through the changes of the wire list made outside the view,
// and a list read anew (Undo) clears it: the next Delete acts on no wire the user did not pick.
TEST_F(ViewAntWindow, TheSelectionFollowsItsWiresThroughChangesOfTheList) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    const QRgb highlight = colorFromValue(plotTables().ViewAntennaColors(9)).rgb();
    // Between the segment dots of the second segment.
    const auto lit = [&](int wire) {
        w->drawPicture();
        const PixelPoint p = ProjectPoint(PointAlongWire(curDesc(), wire, 0.375), false);
        const QPoint m(p.x, p.y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (w->picture().image.pixel(m + QPoint(dx, dy)) == highlight) {
                    return true;
                }
            }
        }
        return false;
    };
    // From above, where no wire covers another.
    QTest::keyClick(w, Qt::Key_Z);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(4));
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(2));
    ASSERT_EQ(w->selectedWireList(), (std::vector<int>{4, 2}));
    EXPECT_TRUE(lit(4));
    EXPECT_TRUE(lit(2));
    // Wire 1 goes (a wire command on a list of its own): 4 and 2 are now 3 and 1.
    port->answerMsgBox(mb::OK);
    std::vector<int> first{1};
    RunWireDelete(first);
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_EQ(w->selectedWireList(), (std::vector<int>{3, 1}));
    EXPECT_EQ(w->dataPanelText(0, 1), "1");
    EXPECT_TRUE(lit(1));
    EXPECT_TRUE(lit(3));
    EXPECT_FALSE(lit(2));
    // A selected wire deleted so leaves the selection, the other one follows.
    port->answerMsgBox(mb::OK);
    std::vector<int> selectedOne{1};
    RunWireDelete(selectedOne);
    EXPECT_EQ(w->selectedWireList(), (std::vector<int>{2}));
    // Undo reads a description anew: nothing stays selected.
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    QApplication::processEvents();
    ASSERT_EQ(frmVAPlot(), w);
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_TRUE(w->selectedWires().isEmpty());
}

// Import Wires with Replace puts new wires in the place of all the old ones: the wire picked in
// the view is gone, so no wire stays picked, whether the import comes from the Control Center's
// menu or from the open Wires window's, and Delete in the view then asks nothing and deletes
// nothing.
TEST_F(ViewAntWindow, WiresReplacedByAnImportLeaveNoWirePicked) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("wires.txt"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "0,0,3, 2,0,3, 0.002, 5\r\n"
            "0,1,3, 2,1,3, 0.002, 5\r\n"
            "0,2,3, 2,2,3, 0.002, 5\r\n"
            "0,3,3, 2,3,3, 0.002, 5\r\n");
    }
    for (const bool wiresOpen : {false, true}) {
        SCOPED_TRACE(wiresOpen ? "from the Wires window" : "from the Control Center");
        makeLoopAndDipole();
        resetUndoState();
        port->clear();
        FrmViewAnt* w = nullptr;
        frmMenus* wires = nullptr;
        ASSERT_NO_FATAL_FAILURE(openView(wiresOpen, w, wires));
        QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(3));
        ASSERT_EQ(w->selectedWireList(), std::vector<int>{3});
        port->answerFile({list});
        if (wiresOpen) {
            QAction* replace = wires->findChild<QAction*>(QStringLiteral("mnuOtherImportReplace"));
            ASSERT_NE(replace, nullptr);
            replace->trigger();
        } else {
            ASSERT_TRUE(RunWireOp(30, true));
        }
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(curDesc().DescRecord.NWires, 4);
        ASSERT_EQ(curDesc().WireEnds(2, 1, 3), 2.0f) << "wire 3 is an imported wire";
        EXPECT_TRUE(w->selectedWires().isEmpty());
        EXPECT_NE(w->dataPanelText(0, 1), QStringLiteral("3"));
        port->clear();
        w->picture().setFocus();
        QTest::keyClick(&w->picture(), Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_TRUE(port->asked().isEmpty());
        EXPECT_EQ(curDesc().DescRecord.NWires, 4);
        closeViewAndWires();
    }
}

// A run that finds wires meeting at segment junctions offers to split them (Yes to the convert
// question): the wires after a split one take new numbers. The wire picked in the view keeps its
// pick, and the open Wires window's cursor its wire, so Delete in the view deletes that wire.
TEST_F(ViewAntWindow, ConvertingSegmentJunctionsKeepsThePickOnItsWire) {
    for (const bool wiresOpen : {false, true}) {
        SCOPED_TRACE(wiresOpen ? "with the Wires window open" : "without the Wires window");
        makeLoopAndDipole();
        {
            // A wire from the middle junction of wire 1's four segments: wire 1 is split.
            Description& d = curDesc();
            DescArrayTools tools;
            tools.InsertDefaultWires(d, 5, 1, 6);
            const float ends[6] = {0.5f, 0, 1, 0.5f, -1, 1};
            for (int e = 1; e <= 2; ++e) {
                for (int a = 1; a <= 3; ++a) {
                    d.WireEnds(a, e, 6) = ends[(e - 1) * 3 + a - 1];
                }
            }
            d.WireSegs(6) = 3;
            d.WireDia(6) = 0.002f;
            d.WireGauge(6) = -1;
            d.WireInsul(1, 6) = 1;
            d.WireLossData(2, 6) = 1;
            int32_t unmatched = 0;
            WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
        }
        resetUndoState();
        port->clear();
        FrmViewAnt* w = nullptr;
        frmMenus* wires = nullptr;
        ASSERT_NO_FATAL_FAILURE(openView(wiresOpen, w, wires));
        // From above, where no wire covers another.
        QTest::keyClick(w, Qt::Key_Z);
        QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
        ASSERT_EQ(w->selectedWireList(), std::vector<int>{5});
        const Description before = curDesc();
        dispatchServices().RunWireOp(45);
        QApplication::processEvents();
        QApplication::processEvents();
        const Description changed = curDesc();
        ASSERT_GT(changed.DescRecord.NWires, 6) << "wire 1 is split";
        int dipole = 0;
        for (int k = 1; k <= changed.DescRecord.NWires; ++k) {
            bool same = true;
            for (int e = 1; e <= 2; ++e) {
                for (int a = 1; a <= 3; ++a) {
                    same = same && changed.WireEnds(a, e, k) == before.WireEnds(a, e, 5);
                }
            }
            dipole = same ? k : dipole;
        }
        ASSERT_GT(dipole, 5);
        expectPickOn(w, wires, dipole);
        deleteInView(w);
        EXPECT_EQ(curDesc().DescRecord.NWires, changed.DescRecord.NWires - 1);
        EXPECT_EQ(curDesc().DescRecord.NSources, 0) << "the dipole with its source went";
        closeViewAndWires();
    }
}

// Create Catenary in the place of a wire puts its wires where that wire was: the wires after it
// take new numbers, and the wire picked in the view keeps its pick, from the Wires window's
// Create menu or through the wire commands without that window, so Delete in the view deletes
// that wire.
TEST_F(ViewAntWindow, ACatenaryInThePlaceOfAWireKeepsThePickOnItsWire) {
    for (const bool wiresOpen : {false, true}) {
        SCOPED_TRACE(wiresOpen ? "from the Wires window" : "without the Wires window");
        makeLoopAndDipole();
        resetUndoState();
        port->clear();
        FrmViewAnt* w = nullptr;
        frmMenus* wires = nullptr;
        ASSERT_NO_FATAL_FAILURE(openView(wiresOpen, w, wires));
        QTest::keyClick(w, Qt::Key_Z);
        QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
        ASSERT_EQ(w->selectedWireList(), std::vector<int>{5});
        const Description before = curDesc();
        // Wire 1, 1 m long, becomes 1.2 m of wire in four wires.
        QTimer::singleShot(0, [] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            form->findChild<QAbstractButton*>(QStringLiteral("chkReplace"))->setChecked(true);
            for (const auto& [name, text] : {std::pair{"txtWireNr", "1"}, {"txtTotSegs", "4"}}) {
                auto* e = form->findChild<QLineEdit*>(QLatin1String(name));
                ASSERT_NE(e, nullptr) << name;
                e->setText(QLatin1String(text));
            }
            form->findChild<QAbstractButton*>(QStringLiteral("optCase3"))->setChecked(true);
            form->findChild<QLineEdit*>(QStringLiteral("txtP1"))->setText(QStringLiteral("1.2"));
            form->findChild<QAbstractButton*>(QStringLiteral("cmdOk"))->click();
        });
        if (wiresOpen) {
            QAction* create = wires->findChild<QAction*>(QStringLiteral("mnuCreateCatenary"));
            ASSERT_NE(create, nullptr);
            create->trigger();
        } else {
            ASSERT_TRUE(RunWireOp(structcode::Catenary, false));
        }
        QApplication::processEvents();
        QApplication::processEvents();
        const Description changed = curDesc();
        ASSERT_EQ(changed.DescRecord.NWires, 8) << "wire 1 became four wires";
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                ASSERT_EQ(changed.WireEnds(a, e, 8), before.WireEnds(a, e, 5));
            }
        }
        expectPickOn(w, wires, 8);
        deleteInView(w);
        EXPECT_EQ(curDesc().DescRecord.NWires, 7);
        EXPECT_EQ(curDesc().DescRecord.NSources, 0) << "the dipole with its source went";
        closeViewAndWires();
    }
}

// Ctrl + click picks the nearest wire however far, and taking the last pick away shows the one
// With the Wires window open beside the view, its Item commands renumber the wire picked in the
// view: the pick stays on that wire (the window's cursor row does not take its place), and
// Delete in the view then deletes that wire and no other.
TEST_F(ViewAntWindow, AWireCommandInTheWiresWindowKeepsThePickOnItsWire) {
    struct Case {
        const char* menu;
        int picked;
        QStringList answers;  // the picked row is selected: move asks only the place
        int after;            // the picked wire's number after the command
    };
    const Case cases[] = {
        {"mnuItemAdd", 1, {"2", "1"}, 3},   {"mnuItemAdd", 3, {"2", "1"}, 5},
        {"mnuItemAdd", 5, {"2", "1"}, 7},   {"mnuItemCopyWires", 1, {}, 2},
        {"mnuItemCopyWires", 3, {}, 4},     {"mnuItemCopyWires", 5, {}, 6},
        {"mnuItemMoveInList", 1, {"6"}, 5}, {"mnuItemMoveInList", 3, {"1"}, 1},
        {"mnuItemMoveInList", 5, {"1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menu << " with wire " << c.picked << " picked");
        makeLoopAndDipole();
        resetUndoState();
        port->clear();
        FrmViewAnt* w = open();
        ASSERT_NE(w, nullptr);
        editors().show(QStringLiteral("G"), WiresGridPos{});
        frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(wires, nullptr);
        QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(c.picked));
        ASSERT_EQ(w->selectedWireList(), std::vector<int>{c.picked});
        const QLatin1String menu(c.menu);
        if (menu != QLatin1String("mnuItemMoveInList")) {
            // Add needs a grid without selected rows; the cursor stays on the picked wire.
            wires->grid().clearSelection();
            ASSERT_EQ(w->selectedWireList(), std::vector<int>{c.picked});
        }
        const Description before = curDesc();
        for (const QString& a : c.answers) {
            port->answerInput(a);
        }
        if (menu == QLatin1String("mnuItemCopyWires")) {
            // The picked wire copied 2 m up, the copy placed above wire 1.
            QTimer::singleShot(0, [&c] {
                QWidget* form = QApplication::activeModalWidget();
                ASSERT_NE(form, nullptr);
                const QString first = QString::number(c.picked);
                for (const auto& [name, text] : {std::pair{"txtInput1", first},
                                                 {"txtInput2", first},
                                                 {"txtInput5", QStringLiteral("2")},
                                                 {"txtInput6", QStringLiteral("1")}}) {
                    auto* e = form->findChild<QLineEdit*>(QLatin1String(name));
                    ASSERT_NE(e, nullptr) << name;
                    e->setText(text);
                }
                form->findChild<QAbstractButton*>(QStringLiteral("cmdOk"))->click();
            });
        }
        emit wires->findChild<QMenu*>(QStringLiteral("mnuItem"))->aboutToShow();
        QAction* command = wires->findChild<QAction*>(QLatin1String(c.menu));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        QApplication::processEvents();
        const Description changed = curDesc();
        ASSERT_EQ(changed.DescRecord.NWires, menu == QLatin1String("mnuItemAdd")         ? 7
                                             : menu == QLatin1String("mnuItemCopyWires") ? 6
                                                                                         : 5);
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                ASSERT_EQ(changed.WireEnds(a, e, c.after), before.WireEnds(a, e, c.picked));
            }
        }
        // The Wires window shows the pick on its row.
        expectPickOn(w, wires, c.after);
        // Delete in the view asks once and deletes the picked wire only.
        deleteInView(w);
        EXPECT_EQ(port->asked().size(), 1);
        const Description& d = curDesc();
        ASSERT_EQ(d.DescRecord.NWires, changed.DescRecord.NWires - 1);
        for (int k = 1; k <= d.DescRecord.NWires; ++k) {
            const int old = k < c.after ? k : k + 1;
            for (int e = 1; e <= 2; ++e) {
                for (int a = 1; a <= 3; ++a) {
                    EXPECT_EQ(d.WireEnds(a, e, k), changed.WireEnds(a, e, old)) << "wire " << k;
                }
            }
        }
        EXPECT_TRUE(w->selectedWires().isEmpty());
        closeViewAndWires();
    }
}

// picked before it in the panel.
TEST_F(ViewAntWindow, CtrlClickPicksTheNearestWireAndUnpickingShowsThePreviousPick) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(1));
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(3));
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(2));
    EXPECT_EQ(w->dataPanelText(0, 1), "2");
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, middleOf(2));
    EXPECT_EQ(w->selectedWires(), QSet<int32_t>({1, 3}));
    EXPECT_EQ(w->dataPanelText(0, 1), "3");
    // A corner far from every wire: the nearest one joins all the same.
    w->selectWires({});
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(2, 2));
    EXPECT_EQ(w->selectedWires().size(), 1);
}

// The arrow keys turn the view about 5 degrees each (the 3-D plot shares the angles).
TEST_F(ViewAntWindow, ArrowKeysTurnTheView) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    w->picture().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->picture().hasFocus(); }, 30000));
    const int h = w->picture().screen()->geometry().height();
    const float step = static_cast<float>(std::lround(5.0 * h / 720.0) / (h / 720.0)) *
                       std::numbers::pi_v<float> / 180;
    struct Case {
        Qt::Key key;
        float dEl, dAz;
    };
    const Case cases[] = {{Qt::Key_Up, -step, 0},
                          {Qt::Key_Down, step, 0},
                          {Qt::Key_Left, 0, step},
                          {Qt::Key_Right, 0, -step},
                          {Qt::Key_PageUp, 0, 0}};
    for (const Case& c : cases) {
        const float el = viewAngles().ViewElevation, az = viewAngles().ViewAzimuth;
        const QImage was = w->picture().image;
        QTest::keyClick(&w->picture(), c.key);
        EXPECT_NEAR(viewAngles().ViewElevation, el + c.dEl, 1e-5) << c.key;
        EXPECT_NEAR(viewAngles().ViewAzimuth, az + c.dAz, 1e-5) << c.key;
        EXPECT_EQ(w->picture().image == was, c.dEl == 0 && c.dAz == 0) << c.key;
    }
}

// The panel and the picture follow the description: its units, a description opened anew, its
// title.
TEST_F(ViewAntWindow, PanelAndPictureFollowTheDescription) {
    FrmViewAnt* w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(&w->picture(), Qt::LeftButton, Qt::NoModifier, middleOf(5));
    ASSERT_EQ(w->dataPanelText(1, 1), "2 m");
    // Units: the panel shows the new ones at once.
    curDesc().DescRecord.UnitsLetter = "F";
    ApplyUnitsChange(false, true);
    EXPECT_EQ(w->dataPanelText(1, 1), "6.56168 ft");
    // A description read anew starts from the whole picture, not the old zoom, move and angles.
    QTest::keyClick(w, Qt::Key_Plus);
    QTest::keyClick(w, Qt::Key_Plus);
    w->findChild<QScrollBar*>(QStringLiteral("hsbVAMove1"))->setValue(1280);
    QTest::keyClick(w, Qt::Key_X);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("again.QX1"));
    ASSERT_TRUE(SaveDescBlockFile(path, 0, std::nullopt, QString()));
    int32_t status = -1;
    bool failed = true;
    OpenDescBlockFile(path, false, 0, status, 0, failed, 0, 0, QString());
    ASSERT_FALSE(failed);
    ASSERT_EQ(frmVAPlot(), w);
    EXPECT_FLOAT_EQ(viewAntState().VAZoomIndex, 0);
    EXPECT_EQ(w->findChild<QScrollBar*>(QStringLiteral("vsbVAZoom"))->value(), 0);
    EXPECT_FLOAT_EQ(viewAntState().VAOffset.x, 0);
    EXPECT_FLOAT_EQ(viewAngles().ViewElevation, 0.5235988f);
    EXPECT_FLOAT_EQ(viewAngles().ViewAzimuth, 0.5235988f);
    // A title typed with leading blanks.
    curDesc().DescRecord.Title = QStringLiteral("   Beam");
    plots().ShowViewAntenna(true, false);
    EXPECT_EQ(w->windowTitle(), "View Antenna: Beam");
}

}  // namespace
