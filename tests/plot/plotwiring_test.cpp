// The plot windows as the running program reaches them: the program's own ports
// (installProgramPorts), the dispatcher's entry points, and the windows' menus, keys, mouse,
// printing and recalled traces driven through QTest on a result table filled by a fixture.
#include "pattern3dfixture.h"
#include "plotfixture.h"

#include "app/shellglobals.h"
#include "app/ui/programports.h"
#include "common/fonttext.h"
#include "common/plotport.h"
#include "common/plotsettings.h"
#include "common/scripteddialogport.h"
#include "common/startvalues.h"
#include "common/ui/qtdialogport.h"
#include "common/ui/textprint.h"
#include "common/vbconv.h"
#include "files/tracefile.h"
#include "fullfolder.h"
#include "model/description.h"
#include "plot/plot2dpanel.h"
#include "plot/plot3d.h"
#include "plot/plotfeed.h"
#include "plot/plotlayout.h"
#include "plot/recalledtraces.h"
#include "plot/ui/frm3dslice.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/plot3ddraw.h"
#include "plot/ui/plotsurface.h"
#include "state/calcstate.h"
#include "testsupport.h"

#include "app/dialogroads.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// A 2D azimuth result of the dipole in the result table, as a run leaves it.
void fill2DDipole(float scaleDb = 0) {
    const int n = 73;
    VArray<float, 3>& ff = calcResults().FarFieldPattern;
    ff.ReDim(0, n, 0, 20, 1, 1);
    for (int l = 1; l <= n; ++l) {
        const float az = 5.0f * static_cast<float>(l - 1);
        ff(l, 0, 1) = az;
        for (int c = 1; c <= 20; ++c) {
            ff(l, c, 1) = dipoleGain(az) + scaleDb - (c == 1 ? 0.0f : 10.0f);
        }
    }
    for (int c = 0; c <= 20; ++c) {
        ff(0, c, 1) = 1;
    }
    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = QStringLiteral("F");
    r.PlotTypeLetter = QStringLiteral("A");
    r.RangeLetter = QStringLiteral("F");
    r.FieldsToPlot = 1;
    r.OuterRing = 1304.0f;
    r.Step2D = 5;
    r.Title = QStringLiteral("Plot wiring dipole");
    patternView().ActiveStep = 5;
    patternView().Is3D = false;
    patternView().PlotStart = 0;
    patternView().PlotStop = 360;
    BuildFieldTypeTable(0);
}

class PlotWiring : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetCurDesc();
        resetCalcResults();
        resetPatternState();
        resetPlot3DState();
        viewAngles() = ViewAngles{};
        UpdateViewTrig();
        clearSettingsStore();
        plotPrinter() = PrinterChoice{};
        installProgramPorts();
        port = std::make_unique<ScriptedDialogPort>();
    }
    void TearDown() override {
        UnloadPlotWindow("2");
        UnloadPlotWindow("3");
        QApplication::processEvents();
        port.reset();
        removeProgramPorts();
        resetCalcResults();
        resetPatternState();
        resetPlot3DState();
        resetCurDesc();
        clearSettingsStore();
        PlotTest::TearDown();
    }

    FrmPlot* open2D() {
        fill2DDipole();
        ShowPlotWindow("2");
        FrmPlot* w = frm2DPlot();
        if (w) {
            w->resize(520, 720);
            QApplication::processEvents();
            w->relayoutAndRedraw();
        }
        return w;
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> port;
};

TEST_F(PlotWiring, DispatcherEntryPointsOpenTheRolesAndRefuseTheUnbuiltOnes) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(plots().isPlotShown("2"));
    EXPECT_TRUE(PlotWindowShown("2"));
    EXPECT_EQ(w->windowTitle(), "2D Plot: Plot wiring dipole");
    // The cursor starts on the pattern maximum (azimuth 0 or 180 of the dipole).
    const int32_t i = plot2DData().CursorIndex;
    EXPECT_TRUE(i == 1 || i == 37) << i;
    EXPECT_GT(countColour(w->view().plotImage, qRgb(0, 0, 0)), 200);
    ShowPlotWindow("S");
    EXPECT_TRUE(port->messages().isEmpty());
    EXPECT_TRUE(PlotWindowShown("S"));
    UnloadPlotWindow("S");
    plots().unloadPlot("2");
    EXPECT_FALSE(Plot2DOpen());
}

// Every View, Options and Reset command changes what the window shows or keeps.
TEST_F(PlotWiring, TwoDMenuCommands) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    PlotView& v = w->view();
    w->action("mnu2DViewData")->trigger();
    EXPECT_FALSE(v.pblnDataOn);
    EXPECT_FALSE(w->picData()->isVisible());
    EXPECT_FALSE(w->action("mnu2DViewDataLines")->isEnabled());
    w->action("mnu2DViewData")->trigger();
    EXPECT_TRUE(v.pblnDataOn);
    EXPECT_TRUE(w->action("mnu2DViewDataLines")->isEnabled());
    w->action("mnu2DViewDataLines")->trigger();
    EXPECT_TRUE(v.pblnDataLinesOn);
    EXPECT_TRUE(w->action("mnu2DViewDataLines")->isChecked());
    // The controls only exist for a 3D pattern.
    EXPECT_FALSE(w->action("mnu2DViewControls")->isEnabled());
    EXPECT_FALSE(w->fraControls2D3D()->isVisible());

    // Colours: chosen, restored to the saved ones, saved as defaults.
    port->answerColor(255);
    w->action("mnu2DOptionsColorsGrid")->trigger();
    EXPECT_EQ(plotTables().Plot2DColors(5), 255);
    EXPECT_GT(countColour(v.plotImage, qRgb(255, 0, 0)), 100);
    w->action("mnu2DOptionsColorsRestore")->trigger();
    EXPECT_EQ(plotTables().Plot2DColors(5), 0);
    port->answerColor(255);
    w->action("mnu2DOptionsColorsGrid")->trigger();
    w->action("mnu2DOptionsSaveDefault")->trigger();
    port->answerColor(65535);
    w->action("mnu2DOptionsColorsGrid")->trigger();
    w->action("mnu2DOptionsColorsRestore")->trigger();
    EXPECT_EQ(plotTables().Plot2DColors(5), 255);
    port->answerColor(16711680);
    w->action("mnu2DOptionsColorsBackground")->trigger();
    EXPECT_EQ(v.plotImage.pixel(2, v.plotImage.height() - 2), qRgb(0, 0, 255));

    // Sizes.
    port->answerChoice(3);
    w->action("mnu2DOptionsSizesSel1")->trigger();
    EXPECT_EQ(plotTables().Plot2DSizes(1), 3);
    ASSERT_FALSE(port->asked().isEmpty());
    EXPECT_EQ(port->asked().back().choice.prompt, "Choose cursor size");
    w->action("mnu2DOptionsSizesRestore")->trigger();
    EXPECT_EQ(plotTables().Plot2DSizes(1), 2);

    // Reset the cursor to the maximum after a key moved it.
    const int32_t max = plot2DData().CursorIndex;
    w->picPlot()->setFocus();
    QTest::keyClick(w->picPlot(), Qt::Key_Up);
    EXPECT_EQ(plot2DData().CursorIndex, max + 1);
    w->action("mnu2DResetCursor")->trigger();
    EXPECT_EQ(plot2DData().CursorIndex, max);

    // The File menu offers removing traces only when there are some.
    emit w->menu("mnu2DFile")->aboutToShow();
    EXPECT_FALSE(w->action("mnu2DFileRemoveTrc")->isEnabled());
    EXPECT_FALSE(w->action("mnu2DFileShowTrcInfo")->isEnabled());
    EXPECT_FALSE(w->menu("mnu2DViewField")->isEnabled());

    // The window is never narrower than its data table.
    EXPECT_GE(w->minimumSizeHint().width(), v.table.tableWidth());

    // Copy to the clipboard.
    w->action("mnuEditCopyPlot")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), v.plotImage.size());
}

TEST_F(PlotWiring, KeysAndMouseMoveTheCursorAndTheLegendPicksAComponent) {
    fill2DDipole();
    curDesc().DescRecord.FieldsToPlot = 2;  // total, vertical and horizontal
    ShowPlotWindow("2");
    FrmPlot* w = frm2DPlot();
    ASSERT_NE(w, nullptr);
    w->resize(520, 720);
    QApplication::processEvents();
    w->relayoutAndRedraw();
    ASSERT_EQ(plot2DData().components.size(), 3u);
    Plot2DData& d = plot2DData();
    d.CursorIndex = 72;
    w->picPlot()->setFocus();
    QTest::keyClick(w->picPlot(), Qt::Key_Up);
    EXPECT_EQ(d.CursorIndex, 1);  // the full circle wraps past 360
    QTest::keyClick(w->picPlot(), Qt::Key_PageDown);
    EXPECT_EQ(d.CursorIndex, 68);
    QTest::keyClick(w->picPlot(), Qt::Key_Left);
    EXPECT_EQ(d.CursorIndex, 68);
    // A click straight above the centre points the cursor at azimuth 90.
    const Plot2DGeometry& g = plot2DGeometry();
    QTest::mouseClick(w->picPlot(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(g.PlotCentreX, g.PlotCentreY - 60));
    EXPECT_EQ(d.CursorIndex, 19);
    // With Ctrl held the click does nothing.
    QTest::mouseClick(w->picPlot(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(g.PlotCentreX + 60, g.PlotCentreY));
    EXPECT_EQ(d.CursorIndex, 19);
    // The legend's second row selects the second component.
    const LegendLayout& l = legendLayout();
    ASSERT_EQ(l.kind, 1);
    ASSERT_EQ(l.widths.size(), 3u);
    const int y = static_cast<int>(l.top + 1.5 * l.textHeight + l.textHeight / 2);
    QTest::mouseClick(w->picPlot(), Qt::LeftButton, Qt::NoModifier, QPoint(l.left + 2, y));
    EXPECT_EQ(d.SelectedComponent, 2);
    EXPECT_EQ(d.CursorIndex, 19);  // a legend pick does not move the cursor
}

// On a small plot the ring labels crowd towards the centre: none runs into the one above it,
// whatever the size.
TEST_F(PlotWiring, RingLabelsOfASmallPlotKeepClearOfEachOther) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    for (int side = 250; side <= 600; side += 25) {
        SCOPED_TRACE(side);
        w->picPlot()->setFixedSize(side, side);
        QApplication::processEvents();
        w->relayoutAndRedraw();
        const Plot2DGeometry& g = plot2DGeometry();
        const double textHeight = g.PlotTextHeight * g.PlotRadiusY;
        ASSERT_GT(textHeight, 5.0);
        const std::vector<RingLabel> labels = RingLabels(BuildPolarRings(), CurrentGainUnitText());
        ASSERT_GE(labels.size(), 3u);
        for (size_t i = 1; i < labels.size(); ++i) {
            const double gap = (labels[i - 1].radius - labels[i].radius) * g.PlotRadiusY;
            EXPECT_GE(gap, textHeight)
                << labels[i - 1].text.toStdString() << " and " << labels[i].text.toStdString();
        }
    }
    w->picPlot()->setMinimumSize(0, 0);
    w->picPlot()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// A plot window closed maximised comes back maximised, with its normal size kept for when the
// user restores it.
TEST_F(PlotWiring, MaximisedPlotComesBackMaximised) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QSize normal = w->size();
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isMaximized(); }, 30000));
    plots().unloadPlot("2");
    QApplication::processEvents();
    ASSERT_EQ(frm2DPlot(), nullptr);
    ShowPlotWindow("2");
    w = frm2DPlot();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->isMaximized(); }, 30000));
    EXPECT_EQ(w->normalGeometry().size(), normal);
}

TEST_F(PlotWiring, RecalledTraceAppearsInItsColourAndCanBeRemoved) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString path = dir.filePath("dipole.PF");
    port->answerFile({path});
    w->action("mnu2DFileSaveTrc")->trigger();
    ASSERT_TRUE(QFile::exists(path));
    // A new result 6 dB weaker; the recalled trace is the old one.
    fill2DDipole(-6);
    RedrawPlotWindow("2");
    port->answerFile({path});
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(RecalledTraceCount(), 1);
    EXPECT_EQ(plot2DData().traces[1].info.FileName, "dipole.PF");
    // The recalled trace in its slot colour (blue), the outer ring on its maximum.
    const QImage& image = w->view().plotImage;
    EXPECT_GT(countColour(image, qRgb(0, 0, 255)), 100);
    EXPECT_NEAR(plot2DGeometry().OuterRingInUse, 2.15f, 0.01f);
    emit w->menu("mnu2DFile")->aboutToShow();
    EXPECT_TRUE(w->action("mnu2DFileRemoveTrc")->isEnabled());
    EXPECT_TRUE(w->menu("mnu2DViewField")->isEnabled());
    EXPECT_TRUE(w->action("mnu2DViewFieldSel1")->isChecked());
    EXPECT_FALSE(w->action("mnu2DViewFieldSel2")->isEnabled());
    // With "Vert, Horiz, Total" the multi-trace field may be the horizontal one.
    curDesc().DescRecord.FieldsToPlot = 2;
    RedrawPlotWindow("2");
    EXPECT_TRUE(w->action("mnu2DViewFieldSel3")->isEnabled());
    EXPECT_FALSE(w->action("mnu2DViewFieldSel4")->isEnabled());
    w->action("mnu2DViewFieldSel3")->trigger();
    EXPECT_TRUE(w->action("mnu2DViewFieldSel3")->isChecked());
    EXPECT_EQ(plot2DData().MultTraceColumn, 2);
    EXPECT_EQ(BuildLegendModel().heading, "Horizontal Pol");
    w->action("mnu2DViewFieldSel1")->trigger();
    EXPECT_EQ(plot2DData().MultTraceColumn, 1);

    // A click on the trace's legend row makes it the active trace, which the cursor follows.
    {
        const LegendLayout& l = legendLayout();
        ASSERT_EQ(l.kind, 2);
        ASSERT_EQ(l.rowTrace.size(), 2u);
        const int row = l.rowTrace[0] == 1 ? 0 : 1;
        const int y = l.top + row * l.textHeight + l.textHeight / 2;
        QTest::mouseClick(w->picPlot(), Qt::LeftButton, Qt::NoModifier, QPoint(l.left + 2, y));
        EXPECT_EQ(plot2DData().ActiveTrace, 1);
        EXPECT_EQ(ActiveTraceData(), &plot2DData().traces[1].data);
    }

    // The colour list redraws the trace in the slot's new colour.
    ShowRecalledTraceColors();
    auto* colours = w->findChild<QListWidget*>("lstItems");
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->count(), 10);
    port->answerColor(65280);
    emit colours->itemActivated(colours->item(0));
    EXPECT_EQ(plotTables().Plot2DTraceColors(1), 65280);
    EXPECT_EQ(countColour(w->view().plotImage, qRgb(0, 0, 255)), 0);
    EXPECT_GT(countColour(w->view().plotImage, qRgb(0, 255, 0)), 100);
    colours->window()->close();
    QApplication::processEvents();

    w->action("mnu2DFileRemoveTrc")->trigger();
    QListWidget* list = nullptr;
    for (QListWidget* l : w->findChildren<QListWidget*>("lstItems")) {
        if (l->window()->isVisible()) {
            list = l;
        }
    }
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(2)->text().startsWith("1\t"));
    emit list->itemActivated(list->item(2));
    EXPECT_EQ(RecalledTraceCount(), 0);
    EXPECT_FALSE(w->menu("mnu2DViewField")->isEnabled());
    EXPECT_NEAR(plot2DGeometry().OuterRingInUse, 2.15f - 6, 0.01f);
}

// Save Trace As is the trace file dialog in save mode: trace names only, starting where the last
// trace file was chosen (the description folder at first). Add Trace then starts in the folder
// the trace went to, offers both filters with the one last chosen, and reads the trace back. The
// working folder stays where it was, wherever the dialog browsed.
TEST_F(PlotWiring, SaveTraceAsAndAddTraceShareTheTraceDialog) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    cfg().EN7Path = dir.filePath("Ant/");
    appGlobals().TraceFolder.clear();
    QDir().mkpath(dir.filePath("traces"));
    QDir().mkpath(dir.filePath("browsed"));
    const QString workingFolder = QDir::currentPath();
    port->browseWorkingFolderTo(dir.filePath("browsed"));
    const QString refused = dir.filePath("traces/dipole.txt");
    const QString saved = dir.filePath("traces/dipole.PF");
    port->answerFile({refused});
    port->answerFile({saved});
    w->action("mnu2DFileSaveTrc")->trigger();
    ASSERT_EQ(port->asked().size(), 3);
    const FileDialogRequest save = port->asked()[0].file;
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.title, "Save Trace");
    EXPECT_EQ(save.filter, "Trace files (*.PF, *.PF3)|*.PF;*.PF3");
    EXPECT_EQ(save.folder, cfg().EN7Path);
    EXPECT_EQ(port->asked()[1].title, "Extension Not Allowed");
    EXPECT_EQ(port->asked()[1].prompt, "File extension must be one of the following: PF, PF3.");
    EXPECT_EQ(port->asked()[2].file.fileName, refused);
    EXPECT_FALSE(QFile::exists(refused));
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(QDir::currentPath(), workingFolder);

    // A result 6 dB weaker; the trace read back is the saved one.
    fill2DDipole(-6);
    RedrawPlotWindow("2");
    port->clear();
    port->answerFile({saved}, 2);
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(port->asked().size(), 1);
    const FileDialogRequest add = port->asked()[0].file;
    EXPECT_FALSE(add.save);
    EXPECT_EQ(add.title, "Add Trace");
    EXPECT_EQ(add.folder, dir.filePath("traces/"));
    EXPECT_TRUE(add.filter.startsWith("V. 2+ trace files (*.PF, *.PF3, *.P#)|*.PF;*.PF3;*.P1*;"));
    EXPECT_TRUE(
        add.filter.contains("|V. 1+ trace files (*.PF,.PF3,.ENT,.F#,.P#)|*.PF;*.PF3;*.ENT;"));
    EXPECT_EQ(add.filterIndex, 1);
    ASSERT_EQ(RecalledTraceCount(), 1);
    EXPECT_NEAR(plot2DData().traces[1].data(0, 1), 2.15f, 0.01f);
    EXPECT_EQ(GetSettingsValue("DefTrcFilesToShow"), "2");
    EXPECT_EQ(QDir::currentPath(), workingFolder);

    // Restore Default Folder: the next trace dialog starts in the description folder again.
    w->action("mnu2DFileRestoreFolder")->trigger();
    port->clear();
    port->cancelFile();
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(port->asked().size(), 1);
    EXPECT_EQ(port->asked()[0].file.filterIndex, 2);
    EXPECT_EQ(port->asked()[0].file.folder, cfg().EN7Path);
    EXPECT_EQ(RecalledTraceCount(), 1);
    appGlobals().TraceFolder.clear();
}

// Shrunk as far as the user can, the 2-D window keeps a plot as wide as its controls frame and a
// data panel as wide as its table, drawn to the panel's own width.
TEST_F(PlotWiring, TwoDWindowKeepsItsPlotAndPanelWhenShrunk) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    w->show();
    w->resize(401, 166);
    QApplication::processEvents();
    const int smallest = w->fraControls2D3D()->sizeHint().width();
    EXPECT_GE(w->picPlot()->width(), smallest);
    EXPECT_GE(w->picPlot()->height(), smallest);
    ASSERT_TRUE(w->picData()->isVisible());
    EXPECT_GE(w->picData()->width(), w->view().table.tableWidth());
    EXPECT_EQ(w->view().dataImage.width(), w->picData()->width());
    EXPECT_EQ(w->view().plotImage.size(), w->picPlot()->size());
}

// The data panel is tall enough for every line its table draws: the azimuth cut's last line
// ("Front/Sidelobe") was cut off because the panel was measured in the window's face while the
// table is drawn in the plots' face.
TEST_F(PlotWiring, TwoDDataPanelShowsItsLastLineWhole) {
    const QString before = plotOptions().FontName;
    for (const char* face : {"Arial", "DejaVu Serif", "Nimbus Mono PS", "URW Bookman"}) {
        SCOPED_TRACE(face);
        plotOptions().FontName = QString::fromLatin1(face);
        FrmPlot* w = open2D();
        ASSERT_NE(w, nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_TRUE(w->picData()->isVisible());
        ASSERT_EQ(dataPanelCells()(9, 1), QStringLiteral("Front/Sidelobe"));
        // The same table drawn on a picture with room to spare shows where its last line ends.
        QImage tall = makePlotImage(w->picData()->width(), 4 * w->picData()->height());
        {
            PlotSurface s(&tall);
            s.backColor = qRgb(255, 255, 255);
            Draw2DDataPanel(w->view(), 0, &s, false, false);
        }
        const int needed = lowestDarkRow(tall);
        ASSERT_GT(needed, 0);
        EXPECT_GT(w->picData()->height(), needed);
        w->relayoutAndRedraw();
        EXPECT_EQ(lowestDarkRow(w->view().dataImage), needed);
        UnloadPlotWindow("2");
        QApplication::processEvents();
    }
    plotOptions().FontName = before;
}

// A recalled copy of the primary trace, made the active trace by its legend row, gets the same
// analysis in the data panel as the primary trace: its own angles bound the analysis.
TEST_F(PlotWiring, RecalledTraceMadeActiveIsAnalysedOverItsAngles) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString path = dir.filePath("same.PF");
    port->answerFile({path});
    w->action("mnu2DFileSaveTrc")->trigger();
    ASSERT_TRUE(QFile::exists(path));
    const auto analysisRows = [w] {
        QStringList rows;
        for (int r = 4; r <= 9; ++r) {
            rows << w->view().table.cellText(0, r) + QLatin1Char('=') +
                        w->view().table.cellText(1, r);
        }
        return rows;
    };
    const QStringList primary = analysisRows();
    ASSERT_TRUE(primary.join('|').contains("Beamwidth=")) << primary.join('|').toStdString();
    port->answerFile({path});
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(RecalledTraceCount(), 1);
    const LegendLayout& l = legendLayout();
    ASSERT_EQ(l.rowTrace.size(), 2u);
    const int row = l.rowTrace[0] == 1 ? 0 : 1;
    const int y = l.top + row * l.textHeight + l.textHeight / 2;
    QTest::mouseClick(w->picPlot(), Qt::LeftButton, Qt::NoModifier, QPoint(l.left + 2, y));
    ASSERT_EQ(plot2DData().ActiveTrace, 1);
    const QStringList recalled = analysisRows();
    // The primary trace's own figures: nothing is missing.
    EXPECT_FALSE(recalled.join('|').contains("?")) << recalled.join('|').toStdString();
    EXPECT_FALSE(recalled.join('|').contains("-100")) << recalled.join('|').toStdString();
    EXPECT_EQ(recalled.join(QLatin1Char('|')).toStdString(),
              primary.join(QLatin1Char('|')).toStdString());
}

// After a frequency sweep the 2D plot shows the earlier steps' pattern files beside the last
// step, once per set of results; new results take the recalled traces away.
TEST_F(PlotWiring, SweepStepsAppearAsTracesOncePerResults) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString base = dir.filePath("sweep");
    for (int i = 1; i <= 2; ++i) {
        fill2DDipole(-3.0f * static_cast<float>(3 - i));
        calcState().CurFreqMHz = 290.0f + 5.0f * static_cast<float>(i);
        // Written as the sweep writes its steps (the plot's own save takes trace names only).
        WriteTraceFile(base + QStringLiteral(".P%1").arg(i), plot2DData().CutLetter,
                       plot2DData().PlotIs3D, false);
    }
    fill2DDipole();
    calcState().CurFreqMHz = 305.0f;
    CalcState& c = calcState();
    c.SweepOptions = 3;
    c.SweepStepCount = 3;
    c.SweepStep = 3;
    c.SweepPlotFileName = base;
    ShowPlotWindow("2");
    ASSERT_EQ(RecalledTraceCount(), 2);
    EXPECT_TRUE(plot2DData().traces[1].info.SweepMark);
    EXPECT_FLOAT_EQ(plot2DData().traces[2].info.Frequency, 300.0f);
    EXPECT_NEAR(plot2DData().traces[1].data(0, 1), 2.15f - 6, 0.01f);
    EXPECT_EQ(BuildLegendModel().kind, 3);
    ShowPlotWindow("2");
    EXPECT_EQ(RecalledTraceCount(), 2);
    // New results (the cursor reset after a run) and stale plots let the files be read again.
    plots().SyncDisplayedPatternLayout();
    EXPECT_EQ(RecalledTraceCount(), 0);
    plots().clearSweepTraceBlock();
    ShowPlotWindow("2");
    EXPECT_EQ(RecalledTraceCount(), 2);
    resetCalcState();
}

TEST_F(PlotWiring, PrintingGivesOnePageWithTheTitle) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString pdf = dir.filePath("plot.pdf");
    PrinterChoice c;
    c.outputFile = pdf;
    port->answerPrinter(c);
    w->action("mnu2DFilePrinterSetup")->trigger();
    w->action("mnu2DFilePrintData")->trigger();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page[^s]")), 1);
    // The screen layout is back after printing.
    EXPECT_EQ(w->view().plotImage.size(), w->picPlot()->size());

    // The same page drawn on an image: the title sits centred below the plot.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    PrintPlotPage(*w, page, false);
    const int bottom = static_cast<int>(PlotToPixelY(-1.0f));
    int titleDark = 0;
    for (int y = bottom + 3; y < std::min(page.height(), bottom + 140); ++y) {
        for (int x = 300; x < 550; ++x) {
            titleDark += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(titleDark, 40);
    // Without a title nothing is written there.
    curDesc().DescRecord.Title = QString();
    LoadPlotDataFromResults();
    page.fill(Qt::white);
    PrintPlotPage(*w, page, false);
    int blank = 0;
    for (int y = bottom + 3; y < std::min(page.height(), bottom + 140); ++y) {
        for (int x = 300; x < 550; ++x) {
            blank += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_EQ(blank, 0);

    // Printer Setup offers a PDF file in the output folder, named by the window. A print goes
    // to the file chosen there or, with none chosen and no printer set up, to that offered one;
    // either way the user is told which file.
    cfg().OF7Path = dir.path() + QLatin1Char('/');
    plotPrinter() = PrinterChoice{};
    port->clear();
    w->action("mnu2DFilePrinterSetup")->trigger();
    ASSERT_EQ(port->printerRequests().size(), 1);
    const QString offered = port->printerRequests()[0].suggestedFile;
    EXPECT_EQ(QFileInfo(offered).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(offered.endsWith(QStringLiteral(".pdf"))) << offered.toStdString();
    const struct {
        QString chosen;  // empty: none chosen in Printer Setup
        QString file;
    } prints[] = {
        {dir.filePath(QStringLiteral("mine.pdf")), dir.filePath(QStringLiteral("mine.pdf"))},
        {QString(), offered}};
    for (const auto& c : prints) {
        SCOPED_TRACE(c.file.toStdString());
        if (!c.chosen.isEmpty() || QPrinterInfo::availablePrinterNames().isEmpty()) {
            plotPrinter() = PrinterChoice{};
            plotPrinter().outputFile = c.chosen;
            port->clear();
            w->action("mnu2DFilePrint")->trigger();
            EXPECT_TRUE(QFileInfo::exists(c.file));
            ASSERT_EQ(port->messages().size(), 1);
            EXPECT_TRUE(port->messages()[0].endsWith(QStringLiteral(" was printed to the file ") +
                                                     c.file + QLatin1Char('.')))
                << port->messages()[0].toStdString();
        }
    }
    plotPrinter() = PrinterChoice{};
}

// With no printer set up a plot prints to a file named after its window. A file of the user's by
// that name is replaced only when he answers Yes; No prints beside it under a new name, told in
// the message, and what cannot be replaced (read-only, a FIFO, a link) gets a new name without a
// question. The file the program printed is printed over again without one.
TEST_F(PlotWiring, APrintToAFileReplacesAUsersFileOnlyWhenHeSaysSo) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "a printer is set up here";
    }
    testsupport::Watchdog guard(QStringLiteral("the prints to a file"));
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    cfg().OF7Path = dir.path() + QLatin1Char('/');
    const QString pdf = TextPrintFileName(w->windowTitle());
    const QString beside = pdf.chopped(4) + QStringLiteral("_2.pdf");
    const QString outside = dir.filePath(QStringLiteral("outside"));
    struct Case {
        testsupport::UserKind kind;
        int answer;  // 0: no question
        bool replaced;
    };
    const Case cases[] = {
        {testsupport::UserKind::Regular, mb::No, false},
        {testsupport::UserKind::Regular, mb::Cancel, false},
        {testsupport::UserKind::Regular, mb::Yes, true},
        {testsupport::UserKind::ReadOnly, 0, false},
        {testsupport::UserKind::Fifo, 0, false},
        {testsupport::UserKind::Link, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::userKindName(c.kind));
        SCOPED_TRACE(c.answer);
        ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(pdf, c.kind, outside));
        const QString before = testsupport::lookAtEntry(pdf);
        port->clear();
        if (c.answer != 0) {
            port->answerMsgBox(c.answer);
        }
        w->action("mnu2DFilePrint")->trigger();
        const QStringList said = port->messages();
        ASSERT_EQ(said.size(), c.answer == mb::Cancel ? 1
                               : c.answer != 0        ? 2
                                                      : 1)
            << said.join('|').toStdString();
        if (c.answer != 0) {
            EXPECT_TRUE(said[0].contains(QStringLiteral("was not written by this program")))
                << said[0].toStdString();
        }
        if (c.replaced) {
            EXPECT_TRUE(said.back().endsWith(QStringLiteral(" was printed to the file ") + pdf +
                                             QLatin1Char('.')))
                << said.back().toStdString();
            // Now the program's own: the next print goes over it without a question.
            port->clear();
            w->action("mnu2DFilePrint")->trigger();
            ASSERT_EQ(port->messages().size(), 1) << port->messages().join('|').toStdString();
            EXPECT_TRUE(port->messages()[0].endsWith(pdf + QLatin1Char('.')));
        } else {
            EXPECT_EQ(testsupport::lookAtEntry(pdf).toStdString(), before.toStdString());
            if (c.answer != mb::Cancel) {
                EXPECT_TRUE(said.back().endsWith(QStringLiteral(" was printed to the file ") +
                                                 beside + QLatin1Char('.')))
                    << said.back().toStdString();
                EXPECT_TRUE(QFileInfo(beside).isFile());
            }
        }
        ::unlink(QFile::encodeName(pdf).constData());
        QFile::remove(beside);
        QDir(outside).removeRecursively();
        QFile::remove(outside);
    }
    plotPrinter() = PrinterChoice{};
}

// A file of the user's picked in Printer Setup, whose dialog had him agree to replacing it, is
// printed over at the next print without a second question; one changed since the setup is
// asked about again.
TEST_F(PlotWiring, PrinterSetupsAnswerAboutAFileHoldsForThePrint) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "a printer is set up here";
    }
    testsupport::Watchdog guard(QStringLiteral("the prints to a file set up"));
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    cfg().OF7Path = dir.path() + QLatin1Char('/');
    const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    const QString beside = dir.filePath(QStringLiteral("chosen_2.pdf"));
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "changed since the setup" : "as it was at the setup");
        {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's");
        }
        plotPrinter() = PrinterChoice{};
        PrinterChoice picked;
        picked.outputFile = pdf;
        port->answerPrinter(picked);
        w->action("mnu2DFilePrinterSetup")->trigger();
        ASSERT_EQ(plotPrinter().outputFile, pdf);
        if (changedSince) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(", changed");
            port->answerMsgBox(mb::No);
        }
        port->clear();
        w->action("mnu2DFilePrint")->trigger();
        const QStringList said = port->messages();
        QFile printed(pdf);
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        if (!changedSince) {
            ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
            EXPECT_TRUE(said[0].endsWith(QStringLiteral(" was printed to the file ") + pdf +
                                         QLatin1Char('.')))
                << said[0].toStdString();
            EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
        } else {
            ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
            EXPECT_TRUE(said[0].contains(QStringLiteral("was not written by this program")))
                << said[0].toStdString();
            EXPECT_EQ(printed.readAll(), QByteArray("the user's, changed"));
            EXPECT_TRUE(QFileInfo(beside).isFile());
        }
        QFile::remove(pdf);
        QFile::remove(beside);
    }
    plotPrinter() = PrinterChoice{};
}

// Printer Setup's question about what is already at the name typed in its dialog is the
// program's own box, which tests and a session's end answer, never Qt's: No keeps the dialog
// open, Yes takes the name. Either way the file, or a link leading nowhere, stays as it was.
TEST_F(PlotWiring, PrinterSetupAsksAboutANameInUseInTheProgramsOwnBox) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "a printer is set up here";
    }
    testsupport::Watchdog guard(QStringLiteral("Printer Setup with a name in use"));
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    // The program's own print dialog, with every box it asks answered by the script.
    class RealPrintDialog : public ScriptedDialogPort {
    public:
        bool choosePrinter(PrinterChoice& printer) override {
            return QtDialogPort().choosePrinter(printer);
        }
    };
    const QString pdf = dir.filePath(QStringLiteral("mine.pdf"));
    const QString nowhere = dir.filePath(QStringLiteral("gone.pdf"));
    const struct {
        const char* what;
        bool link;
        int answer;
    } cases[] = {{"a file, No", false, mb::No},
                 {"a file, Yes", false, mb::Yes},
                 {"a link leading nowhere, No", true, mb::No},
                 {"a link leading nowhere, Yes", true, mb::Yes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pdf);
        if (c.link) {
            ASSERT_TRUE(QFile::link(nowhere, pdf));
        } else {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's");
        }
        plotPrinter() = PrinterChoice{};
        RealPrintDialog answers;
        answers.answerMsgBox(c.answer);
        // The user types the name and presses OK once; a box of Qt's own is noted and answered
        // No; the dialog still up once a box was answered is cancelled.
        QStringList qtAsked;
        bool typed = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                qtAsked << box->text();
                box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click()
                                             : box->reject();
                return;
            }
            auto* dlg = qobject_cast<QPrintDialog*>(modal);
            auto* name = dlg ? dlg->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
            auto* buttons = dlg ? dlg->findChild<QDialogButtonBox*>() : nullptr;
            if (!name || !buttons || !name->isEnabled()) {
                return;
            }
            if (!typed) {
                typed = true;
                name->setText(pdf);
                QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok),
                                   &QAbstractButton::click);
            } else if (!answers.asked().isEmpty() || !qtAsked.isEmpty()) {
                dlg->reject();
            }
        });
        user.start(20);
        w->action("mnu2DFilePrinterSetup")->trigger();
        user.stop();
        EXPECT_EQ(qtAsked.join('|').toStdString(), std::string());
        const QStringList said = answers.messages();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].startsWith(pdf + QStringLiteral(" already exists")))
            << said[0].toStdString();
        EXPECT_EQ(plotPrinter().outputFile, c.answer == mb::Yes ? pdf : QString());
        if (c.link) {
            EXPECT_EQ(QFileInfo(pdf).symLinkTarget(), nowhere);
            EXPECT_FALSE(QFileInfo::exists(nowhere));
        } else {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("the user's"));
        }
    }
    QFile::remove(pdf);
    plotPrinter() = PrinterChoice{};
}

// A print to a file on a full disk leaves the file it was for as it was, whether the user let it
// be replaced or chose the name beside it, leaves nothing behind and says the disk is full.
TEST_F(PlotWiring, APrintThatDoesNotFitLeavesTheUsersFileWhole) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "a printer is set up here";
    }
    testsupport::Watchdog guard(QStringLiteral("the prints to a full disk"));
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString full = dir.filePath(QStringLiteral("fullfs"));
    const QString name = QFileInfo(TextPrintFileName(w->windowTitle())).fileName();
    const QByteArray users(4096, 'u');
    for (const int answer : {mb::Yes, mb::No}) {
        SCOPED_TRACE(answer == mb::Yes ? "Yes" : "No");
        FullFolder disk(full, true, {{name, users}}, "size=400k");
        if (!disk.ready()) {
            GTEST_SKIP() << "this machine mounts no file system for the test";
        }
        cfg().OF7Path = full + QLatin1Char('/');
        plotPrinter() = PrinterChoice{};
        port->clear();
        port->answerMsgBox(answer);
        w->action("mnu2DFilePrint")->trigger();
        const QStringList said = port->messages();
        ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
        EXPECT_TRUE(said[1].startsWith(QStringLiteral("Unable to print to the file ")))
            << said[1].toStdString();
        EXPECT_TRUE(said[1].contains(QStringLiteral("The disk is full (No space left on device)")))
            << said[1].toStdString();
        EXPECT_EQ(disk.read(name), users);
        const QStringList there = QDir(full).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(there.join('|').toStdString(), (name + QStringLiteral("|filler")).toStdString());
    }
    plotPrinter() = PrinterChoice{};
}

// The pages go to a new file beside the chosen one first: in a folder that takes no new file a
// print cannot replace even a writable file there. Printer Setup refuses the name and a print is
// given up before any question, each naming the folder; the user's file stays as it was.
TEST_F(PlotWiring, AFolderThatTakesNoNewFileIsNamedWhenAPrintCannotGoThere) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        GTEST_SKIP() << "a printer is set up here";
    }
    testsupport::Watchdog guard(QStringLiteral("prints into a folder that takes no new file"));
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString folder = dir.filePath(QStringLiteral("imm"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString chosen = folder + QStringLiteral("/keep.pdf");
    const QString byTitle =
        folder + QLatin1Char('/') + QFileInfo(TextPrintFileName(w->windowTitle())).fileName();
    for (const QString& file : {chosen, byTitle}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's");
    }
    if (!testsupport::setUnwritable(folder, true)) {
        GTEST_SKIP() << "no folder can be made unwritable here";
    }
    auto writable = qScopeGuard([&folder] { testsupport::setUnwritable(folder, false); });
    cfg().OF7Path = folder + QLatin1Char('/');
    class RealPrintDialog : public ScriptedDialogPort {
    public:
        bool choosePrinter(PrinterChoice& printer) override {
            return QtDialogPort().choosePrinter(printer);
        }
    };
    enum class Road { PrinterSetup, PrintAfterSetup, PrintWithNoneChosen };
    const struct {
        const char* what;
        Road road;
        QString file;
    } cases[] = {{"Printer Setup, a file there", Road::PrinterSetup, chosen},
                 {"Print to the file the setup took", Road::PrintAfterSetup, chosen},
                 {"Print with no file chosen", Road::PrintWithNoneChosen, byTitle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = testsupport::lookAtEntry(c.file);
        plotPrinter() = PrinterChoice{};
        QStringList said;
        if (c.road == Road::PrinterSetup) {
            RealPrintDialog answers;
            answers.answerMsgBox(mb::Yes);
            bool typed = false;
            QTimer user;
            QObject::connect(&user, &QTimer::timeout, [&] {
                auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                auto* name = dlg ? dlg->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
                auto* buttons = dlg ? dlg->findChild<QDialogButtonBox*>() : nullptr;
                if (!name || !buttons || !name->isEnabled()) {
                    return;
                }
                if (!typed) {
                    typed = true;
                    name->setText(c.file);
                    QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok),
                                       &QAbstractButton::click);
                } else if (!answers.asked().isEmpty()) {
                    dlg->reject();
                }
            });
            user.start(20);
            w->action("mnu2DFilePrinterSetup")->trigger();
            user.stop();
            said = answers.messages();
            EXPECT_EQ(plotPrinter().outputFile.toStdString(), std::string());
        } else {
            if (c.road == Road::PrintAfterSetup) {
                PrinterChoice picked;
                picked.outputFile = c.file;
                port->answerPrinter(picked);
                w->action("mnu2DFilePrinterSetup")->trigger();
                ASSERT_EQ(plotPrinter().outputFile, c.file);
            }
            port->clear();
            port->answerMsgBox(mb::Yes);
            w->action("mnu2DFilePrint")->trigger();
            said = port->messages();
        }
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Unable to print to the file ") + c.file))
            << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("The folder ") + folder +
                                     QStringLiteral(" takes no new file")))
            << said[0].toStdString();
        EXPECT_EQ(testsupport::lookAtEntry(c.file).toStdString(), before.toStdString());
        EXPECT_EQ(QDir(folder)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot)
                      .size(),
                  2);
    }
    plotPrinter() = PrinterChoice{};
}

// The pen widths ("<width> w") a PDF's pages set.
QList<double> pdfPenWidths(const QByteArray& pdf) {
    QList<double> widths;
    const QRegularExpression pen(QStringLiteral("(?:^|\\s)(\\d+(?:\\.\\d+)?) w(?:\\s|$)"));
    const QString content = QString::fromLatin1(testsupport::pdfPageStreams(pdf));
    for (auto w = pen.globalMatch(content); w.hasNext();) {
        widths << w.next().captured(1).toDouble();
    }
    return widths;
}

// Printed Plot Line Width is the pen of the printed traces: the PDF of the same 2-D plot
// carries the width chosen, one setting from the dialog to the printer.
TEST_F(PlotWiring, PrintedPlotLineWidthReachesThePdf) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    QMap<int, double> widest;
    for (const int width : {1, 4, 10}) {
        cfg().PrinterLineWidth = width;
        const QString pdf = dir.filePath(QStringLiteral("width%1.pdf").arg(width));
        plotPrinter() = PrinterChoice{};
        plotPrinter().outputFile = pdf;
        w->action("mnu2DFilePrint")->trigger();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << width;
        const QList<double> widths = pdfPenWidths(f.readAll());
        ASSERT_FALSE(widths.isEmpty()) << width;
        widest[width] = *std::max_element(widths.begin(), widths.end());
    }
    plotPrinter() = PrinterChoice{};
    EXPECT_NEAR(widest[4] / widest[1], 4.0, 0.5) << widest[1] << " " << widest[4];
    EXPECT_NEAR(widest[10] / widest[1], 10.0, 1.0) << widest[1] << " " << widest[10];
}

// The 3D plot of a result: the highlighted slice's cursor sits on the far-field table's
// maximum; the 2D window shows that slice and follows the slice type and the bars.
TEST_F(PlotWiring, ThreeDPlotHighlightsTheMaximumAndDrivesTheTwoDPlot) {
    fill3DPattern(5, true, lobe(200, 30));
    ShowPlotWindow("3", true);
    FrmPlot* w3 = frm3DPlot();
    ASSERT_NE(w3, nullptr);
    w3->resize(600, 560);
    QApplication::processEvents();
    w3->relayoutAndRedraw();
    EXPECT_TRUE(plots().isPlotShown("3"));
    EXPECT_TRUE(plot3DState().AxesShown);
    EXPECT_FALSE(w3->hsbHLH()->isEnabled());

    QTest::mouseClick(w3->optHLAz(), Qt::LeftButton);
    ASSERT_TRUE(plot3DState().HighlightOn);
    EXPECT_EQ(plot3DState().SliceLetter, "A");
    EXPECT_EQ(plot3DState().SliceIndex, 7);
    EXPECT_EQ(plot3DState().CursorIndex, 41);
    EXPECT_TRUE(w3->hsbHLH()->isEnabled());
    // Where the maximum direction projects.
    const double d = 3.14159265358979 / 180;
    const Point3 top{static_cast<float>(1.035 * std::cos(30 * d) * std::cos(200 * d)),
                     static_cast<float>(1.035 * std::cos(30 * d) * std::sin(200 * d)),
                     static_cast<float>(1.035 * std::sin(30 * d))};
    Point2 q;
    ProjectPoint3D(top, q, true, Point3{}, 1.0f);
    int32_t cx = 0;
    int32_t cy = 0;
    Get3DCursorPixel(cx, cy);
    EXPECT_NEAR(cx, Plot3DX(q.x), 1.0);
    EXPECT_NEAR(cy, Plot3DY(q.y), 1.0);
    EXPECT_NE(w3->view().plotImage.pixel(cx, cy), qRgb(255, 255, 255));

    // "Show 2D Plot" opens the 2D window on the highlighted slice, cursor on the maximum.
    QTest::mouseClick(w3->chkShow2D(), Qt::LeftButton);
    FrmPlot* w2 = frm2DPlot();
    ASSERT_NE(w2, nullptr);
    EXPECT_TRUE(w3->action("mnu3DViewShow2D")->isChecked());
    Plot2DData& d2 = plot2DData();
    EXPECT_EQ(d2.CutLetter, "A");
    EXPECT_EQ(d2.CursorIndex, 41);
    EXPECT_FLOAT_EQ(d2.traces[0].data(41, 1), 10.0f);
    EXPECT_TRUE(w2->optHLAz()->isChecked());

    // The 2D cursor keys move the 3D cursor and the cursor bar of both windows.
    w2->picPlot()->setFocus();
    QTest::keyClick(w2->picPlot(), Qt::Key_Up);
    EXPECT_EQ(plot3DState().CursorIndex, 42);
    EXPECT_EQ(w3->hsbHLH()->value(), 42);
    QTest::keyClick(w2->picPlot(), Qt::Key_Down);
    EXPECT_EQ(plot3DState().CursorIndex, 41);

    // Elevation slice through the same point.
    QTest::mouseClick(w3->optHLElev(), Qt::LeftButton);
    EXPECT_EQ(d2.CutLetter, "E");
    EXPECT_TRUE(w2->optHLElev()->isChecked());
    EXPECT_FLOAT_EQ(d2.traces[0].data(d2.CursorIndex, 1), 10.0f);
    // The horizontal bar moves an elevation slice: azimuth 40.
    w3->hsbHLH()->setValue(9);
    EXPECT_EQ(plot3DState().SliceIndex, 9);
    EXPECT_FLOAT_EQ(d2.traces[0].info.FixedAngle, 40.0f);
    EXPECT_EQ(w2->hsbHLH()->value(), 9);

    // The printed 3D page carries the title below the pattern.
    curDesc().DescRecord.Title = QStringLiteral("Lobe");
    LoadPlotDataFromResults();
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    PrintPlotPage(*w3, page, false);
    const int bottom = static_cast<int>(Plot3DY(-1.0f));
    int title = 0;
    for (int y = bottom + 3; y < std::min(page.height(), bottom + 140); ++y) {
        for (int x = 350; x < 500; ++x) {
            title += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(title, 20);
    curDesc().DescRecord.Title = QString();
    LoadPlotDataFromResults();
    page.fill(Qt::white);
    PrintPlotPage(*w3, page, false);
    int untitled = 0;
    for (int y = bottom + 3; y < std::min(page.height(), bottom + 140); ++y) {
        for (int x = 350; x < 500; ++x) {
            untitled += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_EQ(untitled, 0);

    // Printed, the pattern's lines take the printer's pen width and the highlighted slice lies
    // over the dim frame, as on screen.
    const QColor dim = colorFromValue(plotTables().Plot3DColors(3));
    const QColor slice = colorFromValue(plotTables().Plot3DColors(4));
    const auto printedWith = [&](int32_t penWidth) {
        cfg().PrinterLineWidth = penWidth;
        page.fill(Qt::white);
        PrintPlotPage(*w3, page, false);
        std::pair<int, int> count{0, 0};
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QRgb c = page.pixel(x, y);
                count.first += c == dim.rgb() ? 1 : 0;
                count.second += c == slice.rgb() ? 1 : 0;
            }
        }
        return count;
    };
    const int32_t savedPen = cfg().PrinterLineWidth;
    const auto thin = printedWith(1);
    const auto wide = printedWith(6);
    EXPECT_GT(wide.first, thin.first * 3 / 2);
    EXPECT_GT(wide.second, thin.second * 3 / 2);
    int onTop = 0;
    const std::vector<Point2>& along = plot3DGeometry().highlight;
    for (const Point2& q : along) {
        const QPoint px(CLng(Plot3DX(q.x)), CLng(Plot3DY(q.y)));
        onTop += page.rect().contains(px) && page.pixel(px) == slice.rgb() ? 1 : 0;
    }
    EXPECT_GE(onTop, static_cast<int>(along.size()) * 9 / 10);
    cfg().PrinterLineWidth = savedPen;
    w3->relayoutAndRedraw();

    // Off closes the 2D window.
    // On the short caption, not the middle of the stretched button.
    QTest::mouseClick(w3->optHLOff(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, w3->optHLOff()->height() / 2));
    QApplication::processEvents();
    EXPECT_FALSE(plot3DState().HighlightOn);
    EXPECT_FALSE(Plot2DOpen());
    EXPECT_FALSE(w3->chkShow2D()->isChecked());

    // "Show 2D Plot" without a highlight highlights a slice of the current kind first.
    w3->action("mnu3DViewShow2D")->trigger();
    EXPECT_TRUE(Plot2DOpen());
    EXPECT_TRUE(plot3DState().HighlightOn);
    EXPECT_EQ(plot3DState().SliceLetter, "E");
    EXPECT_TRUE(w3->optHLElev()->isChecked());
    EXPECT_TRUE(w3->action("mnu3DViewShow2D")->isChecked());
    // Closing the 2D window unchecks it and leaves the highlight on.
    frm2DPlot()->close();
    QApplication::processEvents();
    EXPECT_FALSE(w3->chkShow2D()->isChecked());
    EXPECT_TRUE(plot3DState().HighlightOn);
}

// With no stored place the 2-D and 3-D windows open at the program's default place, a square of
// half the screen height centred across and a quarter of the screen down (give or take a tenth of
// the height), not wherever the window system puts a window it knows nothing of.
TEST_F(PlotWiring, FirstOpeningIsAtTheDefaultPlace) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int tenth = screen.height() / 10 + 1;
    const auto expectDefaultPlace = [&](FrmPlot* w) {
        ASSERT_NE(w, nullptr);
        const QRect g = w->geometry();
        EXPECT_NEAR(g.height(), screen.height() / 2, 2);
        EXPECT_NEAR(g.width(), g.height(), 2);
        EXPECT_NEAR(g.center().x(), screen.center().x(), tenth);
        EXPECT_NEAR(g.top(), screen.height() / 4, tenth);
    };
    fill2DDipole();
    ShowPlotWindow("2");
    {
        SCOPED_TRACE("2-D");
        expectDefaultPlace(frm2DPlot());
    }
    UnloadPlotWindow("2");
    clearSettingsStore();
    fill3DPattern(5, false, lobe(45, 20));
    ShowPlotWindow("3", true);
    SCOPED_TRACE("3-D");
    expectDefaultPlace(frm3DPlot());
}

// Each access key of the 3-D window and of the 2-D window of its slice, controls shown, opens
// one thing: Alt+O opens the Options menu and never the "Off" highlight button beside it.
TEST_F(PlotWiring, PatternWindowsKeepTheirAccessKeysApart) {
    fill3DPattern(5, false, lobe(45, 20));
    ShowPlotWindow("3", true);
    FrmPlot* w3 = frm3DPlot();
    ASSERT_NE(w3, nullptr);
    QTest::mouseClick(w3->optHLAz(), Qt::LeftButton);
    ASSERT_TRUE(plot3DState().HighlightOn);
    w3->chkShow2D()->setChecked(true);
    QApplication::processEvents();
    FrmPlot* w2 = frm2DPlot();
    ASSERT_NE(w2, nullptr);
    for (FrmPlot* w : {w3, w2}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        ASSERT_TRUE(w->optHLOff()->isVisibleTo(w));
        const QStringList clashes = dialogroads::clashingAccessKeys(*w);
        EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QLatin1Char('\n')).toStdString();
    }
    // Alt+O twice in the 3-D window never lands on a highlight button.
    w3->activateWindow();
    QApplication::setActiveWindow(w3);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(w3, Qt::Key_O, Qt::AltModifier);
        EXPECT_EQ(qobject_cast<QRadioButton*>(QApplication::focusWidget()), nullptr) << i;
        while (QApplication::activePopupWidget() != nullptr) {
            QApplication::activePopupWidget()->close();
        }
    }
    EXPECT_TRUE(plot3DState().HighlightOn);
    EXPECT_TRUE(w3->optHLAz()->isChecked());
}

TEST_F(PlotWiring, ThreeDKeysDragAndResets) {
    fill3DPattern(5, false, lobe(45, 20));
    ShowPlotWindow("3", true);
    FrmPlot* w = frm3DPlot();
    ASSERT_NE(w, nullptr);
    w->resize(500, 500);
    QApplication::processEvents();
    w->relayoutAndRedraw();
    plot3DState().ScreenHeightPx = 720;
    const float az0 = viewAngles().ViewAzimuth;
    w->picPlot()->setFocus();
    QTest::keyClick(w->picPlot(), Qt::Key_Left);
    EXPECT_NEAR((viewAngles().ViewAzimuth - az0) / 0.017453292f, 5.0f, 0.01f);
    const float el0 = viewAngles().ViewElevation;
    QTest::keyClick(w->picPlot(), Qt::Key_Up);
    EXPECT_NEAR((viewAngles().ViewElevation - el0) / 0.017453292f, -5.0f, 0.01f);
    const QImage before = w->view().plotImage.copy();
    QTest::mousePress(w->picPlot(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 140),
                     w->picPlot()->mapToGlobal(QPointF(100, 140)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w->picPlot(), &move);
    QTest::mouseRelease(w->picPlot(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 140));
    EXPECT_NEAR((viewAngles().ViewElevation - el0) / 0.017453292f, 35.0f, 0.01f);
    EXPECT_NE(w->view().plotImage, before);

    w->action("mnu3DResetPosition")->trigger();
    EXPECT_FLOAT_EQ(viewAngles().ViewElevation, 0.5235988f);
    EXPECT_FLOAT_EQ(viewAngles().ViewAzimuth, 0.5235988f);

    // Colours and sizes of the 3D role, and Reset All bringing back the saved colours.
    port->answerColor(16711680);
    w->action("mnu3DOptionsColorsBackground")->trigger();
    EXPECT_EQ(w->view().plotImage.pixel(1, 1), qRgb(0, 0, 255));
    port->answerChoice(3);
    w->action("mnu3DOptionsSizesSel3")->trigger();
    EXPECT_EQ(plotTables().Plot3DSizes(3), 3);
    w->action("mnu3DResetAll")->trigger();
    EXPECT_EQ(plotTables().Plot3DColors(1), 16777215);
    EXPECT_EQ(w->view().plotImage.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(plot3DState().SliceLetter, "E");
    EXPECT_FALSE(plot3DState().HighlightOn);

    // The IONCAP file needs a 1-degree pattern: this 5-degree one is refused with a message.
    w->action("mnu3DFileWriteIONCAP")->trigger();
    ASSERT_FALSE(port->messages().isEmpty());
    EXPECT_TRUE(port->messages().back().contains("one degree"));
}

// "Save 3D Plot" writes the whole pattern; added to a 2D plot it asks which slice to show.
TEST_F(PlotWiring, ThreeDTraceFileAddedAsTheChosenSlice) {
    fill3DPattern(5, true, lobe(200, 30));
    ShowPlotWindow("3", true);
    ASSERT_NE(frm3DPlot(), nullptr);
    const QString pf3 = dir.filePath("lobe.PF3");
    port->answerFile({pf3});
    frm3DPlot()->action("mnu3DFileSave")->trigger();
    ASSERT_TRUE(QFile::exists(pf3));
    UnloadPlotWindow("3");
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        auto* dlg = qobject_cast<Frm3DSlice*>(QApplication::activeModalWidget());
        if (!dlg) {
            return;
        }
        asked = true;
        EXPECT_EQ(dlg->windowTitle(), "3D Slice Selection");
        dlg->optAz()->click();
        dlg->hsbAngle()->setValue(7);  // 30 degrees elevation
        dlg->findChild<QPushButton*>("cmdOk")->click();
    });
    port->answerFile({pf3});
    w->action("mnu2DFileAddTrc")->trigger();
    EXPECT_TRUE(asked);
    ASSERT_EQ(RecalledTraceCount(), 1);
    const PlotTrace& t = plot2DData().traces[1];
    EXPECT_TRUE(t.info.SliceMark);
    EXPECT_EQ(t.info.CutLetter, "A");
    EXPECT_FLOAT_EQ(t.info.FixedAngle, 30.0f);
    EXPECT_NEAR(t.data(41, 1), 10.0f, 1e-3);  // the lobe at azimuth 200
    EXPECT_NEAR(t.data(0, 1), 10.0f, 1e-3);

    // Cancelling the chooser adds nothing.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<Frm3DSlice*>(QApplication::activeModalWidget())) {
            dlg->findChild<QPushButton*>("cmdCancel")->click();
        }
    });
    port->answerFile({pf3});
    w->action("mnu2DFileAddTrc")->trigger();
    EXPECT_EQ(RecalledTraceCount(), 1);

    // An azimuth slice below the horizon: 30 degrees down, 60 degrees from the lobe.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<Frm3DSlice*>(QApplication::activeModalWidget())) {
            dlg->optAz()->click();
            dlg->hsbAngle()->setValue(-5);
            dlg->findChild<QPushButton*>("cmdOk")->click();
        }
    });
    port->answerFile({pf3});
    w->action("mnu2DFileAddTrc")->trigger();
    ASSERT_EQ(RecalledTraceCount(), 2);
    EXPECT_FLOAT_EQ(plot2DData().traces[2].info.FixedAngle, -30.0f);
    EXPECT_NEAR(plot2DData().traces[2].data(41, 1), -10.0f, 1e-3);
}

TEST_F(PlotWiring, SliceChooserClampsAndStoresBearingsAsAzimuths) {
    Frm3DSlice dlg(5, true);
    EXPECT_TRUE(dlg.optEl()->isChecked());
    EXPECT_EQ(dlg.hsbAngle()->minimum(), 1);
    EXPECT_EQ(dlg.hsbAngle()->maximum(), 72);
    dlg.hsbAngle()->setValue(41);
    EXPECT_EQ(dlg.lblAzElBearAng()->text(), "200");
    dlg.optAz()->click();
    EXPECT_EQ(dlg.hsbAngle()->minimum(), -17);
    EXPECT_EQ(dlg.hsbAngle()->value(), 19);
    EXPECT_EQ(dlg.lblAzElBearAng()->text(), "90");
    EXPECT_EQ(dlg.choice().letter, "A");
    EXPECT_FLOAT_EQ(dlg.choice().fixedAngle, 90.0f);
    cfg().Bear = true;
    dlg.optEl()->click();
    dlg.hsbAngle()->setValue(1);
    EXPECT_EQ(dlg.choice().letter, "E");
    EXPECT_FLOAT_EQ(dlg.choice().fixedAngle, 90.0f);  // bearing 0 is azimuth 90
    cfg().Bear = false;
}

// The picture of a lobe at the default view against a stored one (a few pixels may differ).
TEST_F(PlotWiring, ThreeDPictureMatchesTheReference) {
    fill3DPattern(10, false, lobe(0, 30));
    plot3DState().AxesShown = true;
    plot2DData().FFResultsPresent = true;
    PlotView view;
    view.strTag = "3";
    view.windowFontSize = 8;
    view.plotImage = makePlotImage(160, 160);
    {
        PlotSurface s(&view.plotImage);
        Layout3DPlot(s, false, 0, 8);
    }
    cfg().FreqOn2DPlot = false;
    Redraw3DView(view, false);
    expectMatchesReference(view.plotImage, QStringLiteral("pattern3d_lobe.png"));
}

}  // namespace

namespace {

// The printed data block sits below the title, with the line spacing of the INI file (limited
// to 1 .. 2); the window keeps its view flags from one opening to the next.
TEST_F(PlotWiring, PrintedDataBlockAndStoredViewFlags) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    PrintPlotPage(*w, page, true);
    const int top = static_cast<int>(w->view().printDataTop * page.height());
    int below = 0;
    for (int y = top; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            below += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(below, 200);  // the data rows below the title
    EXPECT_GT(w->view().printDataTop, w->view().printPlotFrac);
    EXPECT_EQ(w->view().table.cellText(0, 0), "Azimuth Plot");

    w->action("mnu2DViewDataLines")->trigger();
    w->action("mnu2DViewData")->trigger();
    UnloadPlotWindow("2");
    QApplication::processEvents();
    ShowPlotWindow("2");
    ASSERT_NE(frm2DPlot(), nullptr);
    EXPECT_FALSE(frm2DPlot()->view().pblnDataOn);
    EXPECT_TRUE(frm2DPlot()->view().pblnDataLinesOn);
    EXPECT_FALSE(frm2DPlot()->action("mnu2DViewData")->isChecked());
}

// The printed data take the font chosen under "Printed Plot Data Font", not the window's: a
// larger one leaves less of the page to the plot and reaches further down.
TEST_F(PlotWiring, PrintedDataTakeTheChosenFont) {
    FrmPlot* w = open2D();
    ASSERT_NE(w, nullptr);
    const QString saved = cfg().PrinterDataFont;
    struct Printed {
        double plotFrac = 0;
        int dataInk = 0;
    };
    auto print = [&](double points) {
        FontChoice f;
        f.name = QStringLiteral("Arial");
        f.size = points;
        cfg().PrinterDataFont = FontToText(f);
        QImage page(850, 1100, QImage::Format_RGB32);
        page.fill(Qt::white);
        PrintPlotPage(*w, page, true);
        Printed p;
        p.plotFrac = w->view().printPlotFrac;
        const int top = static_cast<int>(w->view().printDataTop * page.height());
        for (int y = top; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                p.dataInk += qGray(page.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        return p;
    };
    const Printed small = print(8);
    const Printed large = print(16);
    cfg().PrinterDataFont = saved;
    EXPECT_LT(large.plotFrac, small.plotFrac);
    EXPECT_GT(large.dataInk, small.dataInk * 3 / 2);  // glyphs twice the size
}

TEST(PlotPrinting, DataLineSpacingIsLimited) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("TARVO.INI");
    struct Case {
        const char* value;
        double spacing;
    };
    for (const Case& c : {Case{"3", 2.0}, Case{"0.5", 1.0}, Case{"1,4", 1.4}, Case{"x", 1.1}}) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Special Options]\r\nPrDataLineSp=") + c.value + "\r\n");
        f.close();
        startValues().IniFilePath = ini;
        EXPECT_DOUBLE_EQ(PrintDataLineSpacing(), c.spacing) << c.value;
    }
    startValues().IniFilePath.clear();
}

}  // namespace

namespace {

// The 2-D and 3-D plot windows and the dialogs of their menus, with the program's own dialogs,
// show every caption and title whole, no control on another.
TEST_F(PlotWiring, WindowsAndMenuDialogsShowTheirTextsWhole) {
    port.reset();
    FrmPlot* w2 = open2D();
    ASSERT_NE(w2, nullptr);
    fill3DPattern(5, true, lobe(200, 30));
    ShowPlotWindow("3", true);
    FrmPlot* w3 = frm3DPlot();
    ASSERT_NE(w3, nullptr);
    int opened = 0;
    for (FrmPlot* w : {w2, w3}) {
        QApplication::processEvents();
        SCOPED_TRACE(w->windowTitle().toStdString());
        QStringList faults = testsupport::layoutFaults(w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        for (QAction* a : w->findChildren<QAction*>()) {
            // (The trace and printer dialogs are the file and print dialogs of the system.)
            const QString text = a->text();
            if (!text.endsWith(QLatin1String(". . .")) || !a->isEnabled() ||
                text.contains(QLatin1String("Trace")) || text.contains(QLatin1String("Save")) ||
                text.contains(QLatin1String("Printer")) || text.contains(QLatin1String("IONCAP"))) {
                continue;
            }
            SCOPED_TRACE(text.toStdString());
            faults = testsupport::layoutFaultsOfWindowsFrom([a] { a->trigger(); });
            opened += faults.removeAll(QStringLiteral("no window opened")) == 0 ? 1 : 0;
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
    EXPECT_GE(opened, 10);
}

}  // namespace
