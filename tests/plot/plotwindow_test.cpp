/*
 * Tests the 2D pattern window from the outside: opening, closing, placement, colour and size
 * choices, clipboard copies and printing, plus the drawing primitives beneath them. A fixture
 * loads dipole data, and the tests then open the window through Show2DPlot and look at its
 * PlotView, whose images and table hold what was drawn. Dialogs are answered by a
 * ScriptedDialogPort, which has to exist before the call that asks. Plot tables, pattern layout
 * and cursor are program-wide state, so tests share them and some put them back.
 */
#include "plotfixture.h"

#include "common/plotport.h"
#include "common/scripteddialogport.h"
#include "common/ui/formposition.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/plotsurface.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {

// Teardown runs from the window inwards: the window closes and pending events run while the port
// and the loaded data are still there, and only then do these go. Unload2DPlot is also reached
// when a test has already closed the window, so it must accept that none is open.
class PlotWindowTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        loadDipole();
    }
    void TearDown() override {
        Unload2DPlot();
        QApplication::processEvents();
        setPlotPort(nullptr);
        PlotTest::TearDown();
    }
};

// Builds a table with bounds 1 to n, the indexing the plot tables use: table({3, 1, 2, 3}) gives
// t(1) = 3 and t(4) = 3.
VArray<int32_t, 1> table(std::initializer_list<int32_t> values) {
    VArray<int32_t, 1> t;
    t.ReDim(1, static_cast<int32_t>(values.size()));
    int32_t i = 1;
    for (int32_t v : values) {
        t(i++) = v;
    }
    return t;
}

TEST_F(PlotWindowTest, ColourAndSizeReceiversCopyTheTables) {
    installPlotPort();
    const VArray<int32_t, 1> colours = table({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const VArray<int32_t, 1> traces = table({11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    plots().Set2DPlotColors(colours, traces);
    plots().Set2DPlotSizes(table({3, 1, 2, 3}));
    plots().SetSWRPlotSizes(table({1, 1, 1}));
    EXPECT_EQ(plotTables().Plot2DColors(7), 7);
    EXPECT_EQ(plotTables().Plot2DTraceColors(10), 20);
    EXPECT_EQ(plotTables().Plot2DSizes(1), 3);
    EXPECT_EQ(plotTables().SWRSizes(3), 1);
    // The loader may hand over the program-wide tables themselves.
    plots().Set2DPlotColors(plotTables().Plot2DColors, plotTables().Plot2DTraceColors);
    // Source and destination were the same table here; a receiver that cleared its own table
    // before reading the argument would have lost the 10.
    EXPECT_EQ(plotTables().Plot2DColors(10), 10);
}

TEST_F(PlotWindowTest, ShowOpensTheWindowAndDrawsPlotAndPanel) {
    installPlotPort();
    EXPECT_FALSE(plots().isPlotShown("2"));
    Show2DPlot();
    ASSERT_TRUE(Plot2DOpen());
    EXPECT_TRUE(plots().isPlotShown("2"));
    FrmPlot* w = frm2DPlot();
    w->resize(500, 700);
    // The resize has to reach the child widgets before the redraw, because the images take their
    // size from picPlot.
    QApplication::processEvents();
    w->relayoutAndRedraw();
    const PlotView& v = w->view();
    ASSERT_FALSE(v.plotImage.isNull());
    ASSERT_FALSE(v.dataImage.isNull());
    EXPECT_EQ(v.plotImage.size(), w->picPlot()->size());
    // The panel holds its texts and shows some black text pixels.
    EXPECT_EQ(v.table.cellText(0, 0), "Azimuth Plot");
    EXPECT_EQ(v.table.cellShown(4, 1), "2.15 dBi");
    int dark = 0;
    for (int y = 0; y < v.dataImage.height(); ++y) {
        for (int x = 0; x < v.dataImage.width(); ++x) {
            dark += v.dataImage.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 50);
    // The cursor columns sit at the right edge of the panel (the flexible column takes the rest).
    EXPECT_GT(v.table.columnX(3), v.dataImage.width() / 2);
    plots().unloadPlot("2");
    QApplication::processEvents();
    EXPECT_FALSE(Plot2DOpen());
}

// The pattern window comes back where it was closed, with the program's placement keeper
// watching: the window keeps its view choices with its own placement text.
TEST_F(PlotWindowTest, ThePlotComesBackWhereItWasClosed) {
    FormPlacementKeeper keeper;
    qApp->installEventFilter(&keeper);
    installPlotPort();
    Show2DPlot();
    ASSERT_TRUE(Plot2DOpen());
    FrmPlot* w = frm2DPlot();
    // Waits until the window is really on screen, so that the move and resize act on a placed
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    w->move(110, 80);
    w->resize(520, 640);
    plots().unloadPlot("2");
    QApplication::processEvents();
    ASSERT_FALSE(Plot2DOpen());

    Show2DPlot();
    ASSERT_TRUE(Plot2DOpen());
    FrmPlot* again = frm2DPlot();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again, 30000));
    // pos() counts the window frame, as move() does, while size() leaves it out, so both compare
    // directly with the values set above.
    EXPECT_EQ(again->pos(), QPoint(110, 80));
    EXPECT_EQ(again->size(), QSize(520, 640));
    // If an ASSERT returns earlier, Qt drops the filter by itself when keeper is destroyed.
    qApp->removeEventFilter(&keeper);
}

TEST_F(PlotWindowTest, SizeChoiceAsksAndRedraws) {
    Show2DPlot();
    FrmPlot* w = frm2DPlot();
    ScriptedDialogPort port;
    port.answerChoice(3);
    ChoosePlotSize(*w, 1);
    ASSERT_EQ(port.asked().size(), 1);
    const auto& q = port.asked()[0];
    EXPECT_EQ(q.choice.title, "Size or Width Selection");
    EXPECT_EQ(q.choice.prompt, "Choose cursor size");
    EXPECT_EQ(q.choice.captions, (QStringList{"&Small", "&Medium", "&Large"}));
    // Choices count from 1, so the dialog opens on "&Medium", and the scripted answer 3 is stored
    // as size 3.
    EXPECT_EQ(q.choice.selected, 2);
    EXPECT_EQ(plotTables().Plot2DSizes(1), 3);
    // A cancel changes nothing.
    port.cancelChoice();
    ChoosePlotSize(*w, 2);
    EXPECT_EQ(plotTables().Plot2DSizes(2), 2);
    // Slot 2 is a line width and not a cursor size, hence captions that start with "&Narrow".
    EXPECT_EQ(port.asked()[1].choice.captions.at(0), "&Narrow");
}

TEST_F(PlotWindowTest, ColourChoiceKeepsTheSlotWhenCancelled) {
    Show2DPlot();
    FrmPlot* w = frm2DPlot();
    ScriptedDialogPort port;
    // Colour values keep red in the lowest byte: 255 is red, 65280 green and 16711680 blue.
    port.answerColor(255);
    ChoosePlotColor(plotTables().Plot2DColors(4), *w, true);
    EXPECT_EQ(plotTables().Plot2DColors(4), 255);
    // The background was repainted in the new colour.
    EXPECT_EQ(w->view().plotImage.pixel(1, w->view().plotImage.height() - 2), qRgb(255, 0, 0));
    ChoosePlotColor(plotTables().Plot2DColors(5), *w, false);  // no answer queued: cancel
    EXPECT_EQ(plotTables().Plot2DColors(5), 0);
    // Another colour redraws over the picture without repainting the background first.
    {
        PlotSurface s(&w->view().plotImage);
        // Leaves a green mark on row 1, x from 0 to 3. It survives the next colour choice only if
        // the background is not repainted, which the last argument of ChoosePlotColor decides.
        PlotLine(s, 0, 1, 3, 1, 65280, false, false, false, false);
    }
    port.answerColor(16711680);
    ChoosePlotColor(plotTables().Plot2DColors(1), *w, false);
    EXPECT_EQ(plotTables().Plot2DColors(1), 16711680);
    EXPECT_EQ(w->view().plotImage.pixel(2, 1), qRgb(0, 255, 0));
}

TEST_F(PlotWindowTest, CopyPutsPlotAndDataOnTheClipboard) {
    Show2DPlot();
    FrmPlot* w = frm2DPlot();
    w->resize(400, 600);
    QApplication::processEvents();
    w->relayoutAndRedraw();
    ScriptedDialogPort port;
    CopyPlotToClipboard(*w, true);
    // Kept in its own image, since the second copy below replaces the clipboard's content.
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.width(), w->view().plotImage.width());
    EXPECT_EQ(copied.height(), w->view().plotImage.height() + w->view().dataImage.height());
    CopyPlotToClipboard(*w, false);
    EXPECT_EQ(QGuiApplication::clipboard()->image().height(), w->view().plotImage.height());
    EXPECT_TRUE(port.asked().isEmpty());
}

TEST_F(PlotWindowTest, ClipboardErrorText) {
    ScriptedDialogPort port;
    // The reason is passed without a full stop; the message adds it.
    ShowClipboardError("SetData", 521, "Can't open Clipboard");
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_EQ(port.messages()[0],
              "Cannot complete the operation. Clipboard 'SetData' resulted in error 521: Can't "
              "open Clipboard.\r\n\r\nThis is a system problem and not internal to Tarvo.");
    EXPECT_EQ(port.asked()[0].style, mb::Information);
}

TEST_F(PlotWindowTest, PrimitivesOnASurface) {
    QImage image = makePlotImage(100, 100);
    PlotSurface s(&image);
    s.foreColor = 255;
    s.drawWidth = 1;
    // kForeColor makes the line take the surface's foreColor, here 255, instead of a colour of its
    // own.
    PlotLine(s, 10, 10, 90, 10, kForeColor, false, false, false, false);
    EXPECT_EQ(image.pixel(50, 10), qRgb(255, 0, 0));
    // A fill request without the box flag is a plain line.
    PlotLine(s, 10, 20, 90, 40, 65280, false, false, true, false);
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
    // With box and fill both set, the two points are opposite corners, so the middle (20, 60) is
    // filled.
    PlotLine(s, 10, 50, 30, 70, 65280, false, true, true, false);
    EXPECT_EQ(image.pixel(20, 60), qRgb(0, 255, 0));
    PlotCircle(s, 50, 50, 30, 16711680, false, 1.0f, false, kFullCircle, 0);
    // Radius 30 around (50, 50) puts the rightmost point at (80, 50) and the lowest at (50, 80).
    EXPECT_EQ(image.pixel(80, 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(50, 80), qRgb(0, 0, 255));
    // Arc from 0 to pi/2: the upper right quarter only.
    QImage arc = makePlotImage(100, 100);
    PlotSurface a(&arc);
    PlotCircle(a, 50, 50, 30, 0, false, 1.0f, false, 0.0f, 1.5707963f);
    // Angles run anticlockwise from the right while y grows downwards, so pi/2 is the top point
    // (50, 20).
    EXPECT_EQ(arc.pixel(50, 20), qRgb(0, 0, 0));
    EXPECT_EQ(arc.pixel(50, 80), qRgb(255, 255, 255));
    EXPECT_EQ(arc.pixel(20, 50), qRgb(255, 255, 255));
    // Text at the current position continues where the last text ended.
    PlotText("A", a, false, 5, 5, false, false, false, false);
    const double afterA = a.currentX;
    // The coordinate 1000000 stands for "current position": x moves on from the end of "A" and y
    // stays 5.
    PlotText("B", a, false, 1000000, 1000000, false, false, false, false);
    EXPECT_GT(a.currentX, afterA);
    EXPECT_EQ(a.currentY, 5);
}

}  // namespace

#include "state/patternlayout.h"
#include "state/plotcursor.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

TEST_F(PlotWindowTest, PortMapsBarValuesOfTheCurrentPattern) {
    installPlotPort();
    resetPatternState();
    PatternLayout& l = patternLayout();
    // A full circle in 5-degree steps: index 19 is 18 * 5 = 90 degrees, 37 is 180, and 73 is 360,
    // the same direction as index 1.
    l.CountA = 73;
    l.CountC = 73;
    l.UpTo90 = 19;
    l.UpTo180 = 37;
    plotCursor().DisplayedPlotType = "A";
    cfg().Bear = true;
    // Azimuth 0 is bearing 90, which lies at index 19.
    EXPECT_EQ(plots().AzIndexToBearingIndex(1), 19);
    // The circle has 72 distinct steps, so -1 becomes -1 + 72 = 71.
    EXPECT_EQ(plots().WrapAngleIndex(-1), 71);
    cfg().Bear = false;
    EXPECT_EQ(plots().AzIndexToBearingIndex(73), 1);
    resetPatternState();
    resetPlotCursorState();
}

TEST_F(PlotWindowTest, ThePlotPrintsThroughTheSamePrimitives) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("plot.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        PlotView view;
        view.pblnDataOn = true;
        // Declared after the printer and therefore destroyed before it; the block closes both, so
        // the PDF is complete when its size is read.
        PlotSurface page(&printer);
        Layout2DPlot(page, true, 0.7, 0);
        // The one page serves as plot surface and data surface, so the plot and its table land on
        // the same sheet.
        Redraw2DPlot(view, page, &page, false, false, true, false, false, true, false);
        EXPECT_FALSE(view.cursorDrawn);
        EXPECT_EQ(view.table.cellText(0, 0), "Azimuth Plot");
    }
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

}  // namespace
