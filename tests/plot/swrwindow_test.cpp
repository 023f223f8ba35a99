// The SWR graph window as the program opens it (the dispatcher's entry point, the program's own
// ports): drawings of a small sweep against reference pictures, the menus, keys, mouse, Z0 and
// source controls, and the view choices kept from one opening to the next.
#include "plotfixture.h"

#include "app/ui/programports.h"
#include "calc/sweep.h"
#include "common/scripteddialogport.h"
#include "model/description.h"
#include "plot/swrgraph.h"
#include "plot/ui/frmswrplot.h"
#include "plot/ui/plotsurface.h"
#include "plot/ui/swrplotdraw.h"
#include "state/plotstate.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Five steps around a resonance at 14.2 MHz, stored out of order, two sources (the second at
// twice the impedance).
void fillSweep() {
    struct P {
        float f, r, x;
    };
    const P points[] = {
        {14.2f, 48, 2}, {14.0f, 30, -40}, {14.1f, 40, -15}, {14.4f, 75, 55}, {14.3f, 60, 25}};
    VArray<float, 3>& res = SweepResults();
    res.ReDim(1, 6, 1, 2, 1, 3);
    for (int i = 0; i < 5; ++i) {
        for (int s = 1; s <= 2; ++s) {
            res(i + 1, s, 1) = points[i].f;
            res(i + 1, s, 2) = points[i].r * static_cast<float>(s);
            res(i + 1, s, 3) = points[i].x * static_cast<float>(s);
        }
    }
}

class SWRWindow : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        resetCurDesc();
        resetPlotState();
        resetSWRGraph();
        resetSweepResults();
        clearSettingsStore();
        curDesc().DescRecord.AltZ0 = 75.0f;
        curDesc().DescRecord.Title = QStringLiteral("SWR test");
        installProgramPorts();
        port = std::make_unique<ScriptedDialogPort>();
        fillSweep();
    }
    void TearDown() override {
        UnloadSWRPlot();
        QApplication::processEvents();
        port.reset();
        removeProgramPorts();
        resetSweepResults();
        resetSWRGraph();
        resetPlotState();
        resetCurDesc();
        clearSettingsStore();
        PlotTest::TearDown();
    }

    FrmSWRPlot* open() {
        ShowPlotWindow("S");
        FrmSWRPlot* w = frmSWRPlot();
        if (w) {
            w->resize(700, 560);
            QApplication::processEvents();
            w->relayoutAndRedraw();
        }
        return w;
    }

    // The drawing of the sweep on a 320 x 240 picture against the stored one.
    void expectReference(int32_t type, const char* name) {
        PrepareSWRData(SweepResults(), 75.0f);
        SWRGraph& g = swrGraph();
        g.SWRDisplayType = type;
        g.SWRDataMarkers = 2;
        g.cursorShown = true;
        g.SWRCursor = 2;
        PlotView view;
        view.strTag = "S";
        view.windowFontSize = 8;
        view.plotImage = makePlotImage(320, 240);
        {
            PlotSurface s(&view.plotImage);
            LayoutSWRPlot(s, false, 1.0, 8);
            RedrawSWRPlot(view, s, nullptr, true, false, false, false, false, false);
        }
        expectMatchesReference(view.plotImage, QString::fromLatin1(name));
    }

    std::unique_ptr<ScriptedDialogPort> port;
};

TEST_F(SWRWindow, DrawingsMatchTheReferences) {
    expectReference(swrtype::SWR, "swr_sweep.png");
    expectReference(swrtype::Smith, "swr_smith.png");
}

// The SWR scale labels left of the graph: each stands clear of the others, however low the
// graph; with room, every one of them shows.
TEST_F(SWRWindow, ScaleLabelsStandClearOfEachOther) {
    PrepareSWRData(SweepResults(), 75.0f);
    swrGraph().SWRDisplayType = swrtype::SWR;
    for (const int height : {480, 200, 160}) {
        SCOPED_TRACE(height);
        PlotView view;
        view.strTag = "S";
        view.windowFontSize = 8;
        view.plotImage = makePlotImage(320, height);
        {
            PlotSurface s(&view.plotImage);
            LayoutSWRPlot(s, false, 1.0, 8);
            RedrawSWRPlot(view, s, nullptr, true, false, false, false, false, false);
        }
        // Bands of inked rows in the label column, above the frequency labels.
        const QImage& im = view.plotImage;
        const int right = swrGraph().t.x0r - 3;
        const int bottom = SWRPlotY(0) + 2;
        std::vector<int> bands;
        int run = 0;
        for (int y = 0; y <= bottom + 1; ++y) {
            bool ink = false;
            for (int x = 0; x < right && y <= bottom && !ink; ++x) {
                ink = qGray(im.pixel(x, y)) < 128;
            }
            if (ink) {
                ++run;
            } else if (run > 0) {
                bands.push_back(run);
                run = 0;
            }
        }
        ASSERT_FALSE(bands.empty());
        // The first band is "INF" alone; two labels run together make a taller one.
        for (const int b : bands) {
            EXPECT_LE(b, bands.front() + 2);
        }
        if (height == 480) {
            EXPECT_EQ(bands.size(), 9u);  // INF, 10, 5, SWR, 3, 2, 1.5, 1.1, 1
        }
    }
}

TEST_F(SWRWindow, OpensWithTheSweepAndItsPanel) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(port->messages().isEmpty()) << port->messages().join('|').toStdString();
    EXPECT_TRUE(PlotWindowShown("S"));
    EXPECT_EQ(w->windowTitle(), "SWR Plot: SWR test");
    EXPECT_EQ(swrGraph().n, 5);
    const PlotView& v = w->view();
    // The cursor on the lowest frequency; the panel shows it, SWR in bold for the SWR graph.
    EXPECT_EQ(swrGraph().SWRCursor, 1);
    EXPECT_EQ(v.table.cellText(1, 0), "14 MHz");
    EXPECT_EQ(v.table.cellText(1, 3), "= 30 - j 40 ohms");
    EXPECT_EQ(v.table.cellText(3, 0), "Source #");
    EXPECT_EQ(v.table.cellText(4, 1), "50 ohms");
    EXPECT_EQ(w->optZ0(2)->text(), "Alt (75 ohms)");
    EXPECT_EQ(w->updSource()->maximum(), 2);
    EXPECT_GT(countColour(v.plotImage, qRgb(0, 0, 0)), 300);
    EXPECT_GT(countColour(v.dataImage, qRgb(0, 0, 0)), 100);
    EXPECT_FALSE(w->menu("mnuSWRViewDataMarkers")->isEnabled());
    EXPECT_TRUE(w->action("mnuSWRViewDisplayTypeChoice0")->isChecked());
    // The arrow keys go to the graph, not to the source number.
    EXPECT_EQ(w->focusWidget(), w->picPlot());
}

// With no stored place the window opens at the program's default place: a square of half the
// screen height, centred across and a quarter of the screen down, each give or take a tenth of
// the height; not where the window system puts a window it knows nothing of.
TEST_F(SWRWindow, FirstOpeningIsAtTheDefaultPlace) {
    ShowPlotWindow("S");
    FrmSWRPlot* w = frmSWRPlot();
    ASSERT_NE(w, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect g = w->geometry();
    const int tenth = screen.height() / 10 + 1;
    EXPECT_NEAR(g.height(), screen.height() / 2, 2);
    EXPECT_NEAR(g.width(), g.height(), 2);
    EXPECT_NEAR(g.center().x(), screen.center().x(), tenth);
    EXPECT_NEAR(g.top(), screen.height() / 4, tenth);
}

TEST_F(SWRWindow, KeysMouseZ0AndSource) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    const PlotView& v = w->view();
    // Right steps on, Left from the first goes to the last.
    QTest::keyClick(w->picPlot(), Qt::Key_Right);
    EXPECT_EQ(swrGraph().SWRCursor, 2);
    EXPECT_EQ(v.table.cellText(1, 0), "14.1 MHz");
    QTest::keyClick(w->picPlot(), Qt::Key_Down);
    QTest::keyClick(w->picPlot(), Qt::Key_Left);
    EXPECT_EQ(swrGraph().SWRCursor, 5);
    EXPECT_EQ(v.table.cellText(1, 0), "14.4 MHz");
    QTest::keyClick(w->picPlot(), Qt::Key_Up);
    EXPECT_EQ(swrGraph().SWRCursor, 1);
    // A click near the third frequency puts the cursor there.
    int32_t x = 0;
    int32_t y = 0;
    SWRPointPixel(3, x, y);
    QTest::mouseClick(w->picPlot(), Qt::LeftButton, {}, QPoint(x + 2, 10));
    EXPECT_EQ(swrGraph().SWRCursor, 3);
    EXPECT_EQ(v.table.cellText(1, 0), "14.2 MHz");
    // The resonance on 50 ohms, then on 75.
    EXPECT_EQ(v.table.cellText(1, 1), "1.059");
    w->optZ0(2)->click();
    EXPECT_EQ(plotState().SWRZ0Choice, 2);
    EXPECT_EQ(v.table.cellText(4, 1), "75 ohms");
    EXPECT_EQ(v.table.cellText(1, 1), "1.56");
    // The second source: twice the impedance.
    w->updSource()->setValue(2);
    EXPECT_EQ(plotState().SWRSource, 2);
    EXPECT_EQ(v.table.cellText(4, 0), "2");
    EXPECT_EQ(v.table.cellText(1, 3), "= 96 + j 4 ohms");
    EXPECT_EQ(swrGraph().SWRCursor, 3);
}

// Shrunk as far as the user can, the SWR window keeps a graph as wide as its controls frame and
// its data panel drawn to the panel's own width.
TEST_F(SWRWindow, KeepsItsGraphAndPanelWhenShrunk) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    w->show();
    w->resize(401, 166);
    QApplication::processEvents();
    EXPECT_GE(w->picPlot()->height(), 100);
    EXPECT_GE(w->picPlot()->width(), 100);
    EXPECT_EQ(w->view().dataImage.width(), w->picData()->width());
    EXPECT_EQ(w->view().plotImage.size(), w->picPlot()->size());
}

// At its smallest, with its controls shown, the window shows both Z0 choices whole, also an
// alternative Z0 with six digits.
TEST_F(SWRWindow, ShrunkItShowsTheZ0ChoicesWhole) {
    for (const float z0 : {75.0f, 123.456f}) {
        SCOPED_TRACE(z0);
        curDesc().DescRecord.AltZ0 = z0;
        FrmSWRPlot* w = open();
        ASSERT_NE(w, nullptr);
        w->show();
        if (!w->action("mnuSWRViewControls")->isChecked()) {
            w->action("mnuSWRViewControls")->trigger();
        }
        w->resize(1, 1);
        QApplication::processEvents();
        for (int i = 1; i <= 2; ++i) {
            const QRadioButton* b = w->optZ0(i);
            ASSERT_TRUE(b->isVisible());
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            const QRect shown = QRect(b->mapTo(w, QPoint(0, 0)), b->size());
            EXPECT_TRUE(w->rect().contains(shown)) << b->text().toStdString();
            EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry()))
                << b->text().toStdString();
        }
        UnloadSWRPlot();
        QApplication::processEvents();
    }
}

// Display types and markers from the menu; both kept through a close and the next opening.
// The data panel holds every line its table draws, whatever face the plots use.
TEST_F(SWRWindow, DataPanelShowsItsLastLineWhole) {
    const QString before = plotOptions().FontName;
    for (const char* face : {"Arial", "DejaVu Serif", "Nimbus Mono PS", "URW Bookman"}) {
        SCOPED_TRACE(face);
        plotOptions().FontName = QString::fromLatin1(face);
        FrmSWRPlot* w = open();
        ASSERT_NE(w, nullptr);
        w->show();
        QApplication::processEvents();
        ASSERT_TRUE(w->picData()->isVisible());
        // The same table drawn on a picture with room to spare shows where its last line ends.
        QImage tall = makePlotImage(w->picData()->width(), 4 * w->picData()->height());
        {
            PlotSurface s(&tall);
            s.backColor = qRgb(255, 255, 255);
            DrawSWRData(w->view(), 0, &s, false, false);
        }
        const int needed = lowestDarkRow(tall);
        ASSERT_GT(needed, 0);
        EXPECT_GT(w->picData()->height(), needed);
        w->relayoutAndRedraw();
        EXPECT_EQ(lowestDarkRow(w->view().dataImage), needed);
        UnloadSWRPlot();
        QApplication::processEvents();
    }
    plotOptions().FontName = before;
}

TEST_F(SWRWindow, DisplayTypesAndMarkersAreKept) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    const QImage swr = w->view().plotImage;
    w->action("mnuSWRViewDisplayTypeChoice2")->trigger();
    EXPECT_EQ(swrGraph().SWRDisplayType, swrtype::ReturnLoss);
    EXPECT_TRUE(w->action("mnuSWRViewDisplayTypeChoice2")->isChecked());
    EXPECT_FALSE(w->action("mnuSWRViewDisplayTypeChoice0")->isChecked());
    EXPECT_NE(w->view().plotImage, swr);  // other grid labels
    w->action("mnuSWRViewDisplayTypeChoice3")->trigger();
    EXPECT_TRUE(w->menu("mnuSWRViewDataMarkers")->isEnabled());
    EXPECT_EQ(w->view().PlotShape, 0);
    // On the Smith chart a click picks the nearest point.
    int32_t x = 0;
    int32_t y = 0;
    SmithPointPixel(4, x, y);
    QTest::mouseClick(w->picPlot(), Qt::LeftButton, {}, QPoint(x + 1, y - 1));
    EXPECT_EQ(swrGraph().SWRCursor, 4);
    w->action("mnuSWRViewDataMarkersChoice2")->trigger();
    EXPECT_EQ(swrGraph().SWRDataMarkers, 2);
    w->action("mnuSWRViewData")->trigger();
    EXPECT_FALSE(w->view().pblnDataOn);
    EXPECT_FALSE(w->picData()->isVisible());
    UnloadSWRPlot();
    QApplication::processEvents();
    ASSERT_FALSE(SWRPlotOpen());
    swrGraph().SWRDisplayType = 0;
    swrGraph().SWRDataMarkers = 0;
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(swrGraph().SWRDisplayType, swrtype::Smith);
    EXPECT_EQ(swrGraph().SWRDataMarkers, 2);
    EXPECT_TRUE(w->action("mnuSWRViewDataMarkersChoice2")->isChecked());
    EXPECT_TRUE(w->menu("mnuSWRViewDataMarkers")->isEnabled());
    EXPECT_FALSE(w->view().pblnDataOn);
}

TEST_F(SWRWindow, ColoursAndSizesFromTheOptionsMenu) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    port->answerColor(255);
    w->action("mnuSWROptionsColorsSel2")->trigger();
    EXPECT_EQ(plotTables().SWRColors(2), 255);
    EXPECT_GT(countColour(w->view().plotImage, qRgb(255, 0, 0)), 50);
    w->action("mnuSWROptionsColorsRestore")->trigger();
    EXPECT_EQ(plotTables().SWRColors(2), 0);
    EXPECT_EQ(countColour(w->view().plotImage, qRgb(255, 0, 0)), 0);
    port->answerChoice(3);
    w->action("mnuSWROptionsSizesSel2")->trigger();
    EXPECT_EQ(plotTables().SWRSizes(2), 3);
}

// A new alternative Z0 in the description: the program's redraw recomputes the curve and the
// option's caption.
TEST_F(SWRWindow, RedrawFollowsANewAlternativeZ0) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    w->optZ0(2)->click();
    QTest::keyClick(w->picPlot(), Qt::Key_Right);
    QTest::keyClick(w->picPlot(), Qt::Key_Right);
    EXPECT_EQ(w->view().table.cellText(1, 1), "1.56");  // 48 + j2 on 75 ohms
    curDesc().DescRecord.AltZ0 = 48.0f;
    RedrawPlotWindow("S");
    EXPECT_EQ(w->optZ0(2)->text(), "Alt (48 ohms)");
    EXPECT_TRUE(w->optZ0(2)->isChecked());
    EXPECT_EQ(w->view().table.cellText(4, 1), "48 ohms");
    EXPECT_EQ(w->view().table.cellText(1, 1), "1.043");
    EXPECT_EQ(swrGraph().SWRCursor, 3);
}

// Copy with the data panel stacks both pictures; printing writes the chosen file.
TEST_F(SWRWindow, CopyAndPrint) {
    FrmSWRPlot* w = open();
    ASSERT_NE(w, nullptr);
    w->action("mnuEditCopyPlotAndData")->trigger();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.height(), w->view().plotImage.height() + w->view().dataImage.height());
    QTemporaryDir dir;
    PrinterChoice c;
    c.outputFile = dir.filePath("swr.pdf");
    plotPrinter() = c;
    w->action("mnuSWRFilePrintData")->trigger();
    EXPECT_EQ(port->messages(), QStringList{QStringLiteral("The plot was printed to the file ") +
                                            c.outputFile + QLatin1Char('.')});
    EXPECT_GT(QFileInfo(c.outputFile).size(), 1000);
    // The window's own layout is back afterwards.
    EXPECT_EQ(w->view().plotImage.width(), w->picPlot()->width());
    plotPrinter() = PrinterChoice{};
}

}  // namespace
