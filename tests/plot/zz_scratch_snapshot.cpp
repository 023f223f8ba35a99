/*
 * Draws a synthetic 3-D lobe and its 2-D slice in the program's plot windows and saves each as a
 * PNG; with no expectations, it checks nothing about the images.
 */
#include "pattern3dfixture.h"
#include "plotfixture.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "plot/plot3d.h"
#include "plot/plotfeed.h"
#include "plot/ui/frmplot.h"
#include <QApplication>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>
TEST(ZZScratch, Snapshot) {
    // Being set is enough, even to an empty value; otherwise ordinary runs skip before touching
    // any shared state.
    if (!qEnvironmentVariableIsSet("TARVO_SNAPSHOT")) GTEST_SKIP();
    resetSettingsGlobals();
    SetDefaultPlotTables(plotTables());
    installProgramPorts();
    fill3DPattern(5, false, lobe(200, 30));
    curDesc().DescRecord.Title = QStringLiteral("Snapshot lobe");
    curDesc().DescRecord.FieldsToPlot = 2;
    BuildFieldTypeTable(0);
    fprintf(stderr, "FREQ %d %f\n", cfg().FreqOn2DPlot, plot2DData().CurFreqMHz);
    ShowPlotWindow("3", true);
    FrmPlot* w3 = frm3DPlot();
    w3->resize(700, 600);
    // Delivers pending resize events before the explicit relayout.
    QApplication::processEvents();
    w3->relayoutAndRedraw();
    w3->optHLAz()->click();
    // A click toggles the box, so the outcome depends on its starting state; the 2-D window is
    // fetched only afterwards.
    w3->chkShow2D()->click();
    FrmPlot* w2 = frm2DPlot();
    w2->resize(600, 760);
    QApplication::processEvents();
    w2->relayoutAndRedraw();
    QApplication::processEvents();
    w3->grab().save("/tmp/snap3d.png");
    w2->grab().save("/tmp/snap2d.png");
    removeProgramPorts();
}
