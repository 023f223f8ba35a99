// The SWR graph after a real SWR sweep: the Control Center's SWR command through the program's
// own ports, its sweep dialog answered as a user would, the own engine (nec2c inside) at every
// step, and the graph's SWR against nec2c run directly on the same dipole.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calc/ui/frmfm.h"
#include "calcrun/nec2cdirect.h"
#include "common/mathhelpers.h"
#include "common/plotsettings.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/upkeep.h"
#include "plot/swrgraph.h"
#include "plot/ui/frmswrplot.h"
#include "state/plotstate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <complex>

namespace {

class SWRRun : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetCalcResults();
        resetRunDriverState();
        resetDispatchState();
        resetUndoState();
        resetPlotState();
        resetSWRGraph();
        SetDefaultPlotTables(plotTables());
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        testsupport::runOwnEngineIn(dir.path());
    }
    void TearDown() override {
        UnloadSWRPlot();
        QApplication::processEvents();
        dialogs.reset();
        removeProgramPorts();
        setOutputWaitSleeper({});
        resetUndoState();
        resetSWRGraph();
        resetCalcResults();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(SWRRun, SweepOpensTheGraphWithNec2csSWR) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    WorkFileNames& n = workFileNames();
    n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    n.lastZBase = dir.filePath(QStringLiteral("LastZ"));

    // The sweep dialog is answered as a user fills it: 290 to 310 MHz in steps of 10.
    bool answered = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<frmFM*>(QApplication::activeModalWidget());
        if (!dlg || answered) {
            return;
        }
        answered = true;
        dlg->findChild<QLineEdit*>(QStringLiteral("txtFStart"))->setText(QStringLiteral("290"));
        dlg->findChild<QLineEdit*>(QStringLiteral("txtFStop"))->setText(QStringLiteral("310"));
        dlg->findChild<QLineEdit*>(QStringLiteral("txtFStep"))->setText(QStringLiteral("10"));
        dlg->tryOk();
    });
    timer.start();
    MMOut out;
    RunMM(109, 0, out, false, VVariant(), false, 0);
    timer.stop();
    ASSERT_TRUE(answered);
    ASSERT_EQ(dispatchState().CalcRunState, 0) << dialogs->messages().join('|').toStdString();

    FrmSWRPlot* w = frmSWRPlot();
    ASSERT_NE(w, nullptr) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(w->isVisible());
    const SWRGraph& g = swrGraph();
    ASSERT_EQ(g.n, 3);
    EXPECT_NEAR(g.SWRFreqMin, 290.0f, 1e-3);
    EXPECT_NEAR(g.SWRFreqMax, 310.0f, 1e-3);
    EXPECT_NEAR(g.SWRData(2, 1, swrq::Freq), 300.0f, 1e-3);

    // The same dipole (half a metre long, fed at its middle segment) straight through nec2c.
    ASSERT_TRUE(writeDirectDeck(dir.path(),
                                "CE\nGW 1 11 0 -0.25 0 0 0.25 0 0.0005\nGE 0\nFR 0 1 0 0 300 0\n"
                                "EX 0 1 6 0 1 0\nXQ\nEN\n"));
    ASSERT_TRUE(runNec2cOnDirectDeck(dir.path(), 120000));
    std::complex<double> z;
    ASSERT_TRUE(readDirectImpedance(dir.path(), z));
    ASSERT_GT(z.real(), 1.0);
    const float want = SwrFromZ(static_cast<float>(z.real()), static_cast<float>(z.imag()), 50);
    EXPECT_NEAR(g.SWRData(2, 1, swrq::Swr50), want, 2e-3 * want);
    const float wantAlt = SwrFromZ(static_cast<float>(z.real()), static_cast<float>(z.imag()), 75);
    EXPECT_NEAR(g.SWRData(2, 1, swrq::SwrAlt), wantAlt, 2e-3 * wantAlt);

    // The window's panel shows it when the cursor is on 300 MHz.
    QTest::keyClick(w->picPlot(), Qt::Key_Right);
    EXPECT_EQ(w->view().table.cellText(1, 0), "300 MHz");
    EXPECT_EQ(w->view().table.cellText(1, 1), SWRValueText(want));

    // Closed and asked for again: the user chooses to view the last sweep, nothing runs again.
    UnloadSWRPlot();
    QApplication::processEvents();
    ASSERT_FALSE(SWRPlotOpen());
    answered = false;
    timer.start();
    dialogs->answerMsgBox(mb::Yes);
    RunMM(109, 0, out, false, VVariant(), false, 0);
    timer.stop();
    EXPECT_FALSE(answered);  // no sweep dialog
    EXPECT_TRUE(dialogs->messages().join('|').contains("Valid data exist from the last"))
        << dialogs->messages().join('|').toStdString();
    ASSERT_TRUE(SWRPlotOpen());
    EXPECT_EQ(swrGraph().n, 3);
    EXPECT_NEAR(swrGraph().SWRData(2, 1, swrq::Swr50), want, 2e-3 * want);
}

}  // namespace
