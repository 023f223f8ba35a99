// The SWR graph after a real SWR sweep: the Control Center's SWR command through the program's
// own ports, its sweep dialog answered as a user would, the own engine (nec2c inside) at every
// step, and the graph's SWR against nec2c run directly on the same dipole.
#include "app/apptestfixture.h"

#include "app/ccgrid.h"
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "calc/sweepahead.h"
#include "calc/ui/frmcalcprogress.h"
#include "calc/ui/frmfm.h"
#include "calcrun/nec2cdirect.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/plotsettings.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/upkeep.h"
#include "plot/swrgraph.h"
#include "plot/ui/frmswrplot.h"
#include "state/plotstate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <complex>
#include <memory>

namespace {

// The SWR sweep's dialog filled in and run as a user does.
void runSweepDialog(frmFM* dlg, const char* start, const char* stop, const char* step) {
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFStart"))->setText(QString::fromLatin1(start));
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFStop"))->setText(QString::fromLatin1(stop));
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFStep"))->setText(QString::fromLatin1(step));
    dlg->tryOk();
}

// Runs the SWR sweep as the Control Center's button does, its dialog filled in when it shows;
// says whether it showed.
bool runSweep(const char* start, const char* stop, const char* step) {
    bool answered = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<frmFM*>(QApplication::activeModalWidget());
        if (dlg && !answered) {
            answered = true;
            runSweepDialog(dlg, start, stop, step);
        }
    });
    timer.start();
    MMOut out;
    RunMM(109, 0, out, false, VVariant(), false, 0);
    timer.stop();
    return answered;
}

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
        appShell = &installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        testsupport::runOwnEngineIn(dir.path());
        // Shared with the engines, as the program's is: what they make goes by it.
        setOwnFileRecord(dir.filePath(QStringLiteral("OwnFiles.lst")));
        WorkFileNames& n = workFileNames();
        n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
        n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
        n.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    }
    void TearDown() override {
        UnloadSWRPlot();
        QApplication::processEvents();
        dialogs.reset();
        removeProgramPorts();
        setOutputWaitSleeper({});
        setSweepEngineCountOverride(0);
        resetUndoState();
        resetSWRGraph();
        resetCalcResults();
        setOwnFileRecord(QString());
        ShellTest::TearDown();
    }
    // A sweep needs nec2c and the own engine; without them the test is skipped (the caller ends
    // where IsSkipped() says so).
    void skipWithoutEngines() {
        if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
            !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64"))
                 .isExecutable()) {
            GTEST_SKIP() << "nec2c or the own engine is missing";
        }
    }
    // Runs go to the stand-in for nec2c that hangs or fails at a chosen step; the caller ends
    // where IsSkipped() or HasFatalFailure() says so.
    void useStepSolverOrSkip() {
        skipWithoutEngines();
        if (IsSkipped()) {
            return;
        }
        const QString solver = testsupport::writeStepSolver(dir.path());
        ASSERT_FALSE(solver.isEmpty());
        qputenv("TARVO_NEC2C", solver.toLocal8Bit());
    }

    QTemporaryDir dir;
    AppShell* appShell = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(SWRRun, SweepOpensTheGraphWithNec2csSWR) {
    skipWithoutEngines();
    if (IsSkipped()) {
        return;
    }
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);

    // The sweep dialog is answered as a user fills it: 290 to 310 MHz in steps of 10.
    ASSERT_TRUE(runSweep("290", "310", "10"));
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
    dialogs->answerMsgBox(mb::Yes);
    EXPECT_FALSE(runSweep("290", "310", "10"));  // no sweep dialog
    EXPECT_TRUE(dialogs->messages().join('|').contains("Valid data exist from the last"))
        << dialogs->messages().join('|').toStdString();
    ASSERT_TRUE(SWRPlotOpen());
    EXPECT_EQ(swrGraph().n, 3);
    EXPECT_NEAR(swrGraph().SWRData(2, 1, swrq::Swr50), want, 2e-3 * want);
}

// The questions of the keyboard's Cancel are answered once the step's engine has finished its
// work: the cancel then meets a step that ended well.
class AnswerWhenEngineDone : public ScriptedDialogPort {
public:
    int msgBox(const QString& prompt, int style, const QString& title) override {
        if (auto* w = qobject_cast<frmCalcProgress*>(QApplication::activeModalWidget())) {
            // No events meanwhile: the window must not see the engine end before the answer.
            const int32_t pid = w->progress().engineHandle();
            QDeadlineTimer deadline(120000);
            while (!deadline.hasExpired()) {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (!stat.open(QIODevice::ReadOnly) ||
                    stat.readAll().split(')').last().trimmed().startsWith('Z')) {
                    break;
                }
                QThread::msleep(10);
            }
        }
        return ScriptedDialogPort::msgBox(prompt, style, title);
    }
};

// An SWR sweep cancelled in its course shows and writes only the steps it calculated, says so
// in the log and the graph's caption, and leaves no engine folder behind, whether the cancel
// stopped the step (a solver that hangs at that frequency) or met it already done.
TEST_F(SWRRun, ACancelledSweepShowsOnlyTheStepsItCalculated) {
    useStepSolverOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    struct Case {
        const char* name;
        bool stopsTheStep;  // the step at 283 MHz hangs until the cancel stops it
        int32_t engines;    // steps run at a time; 0 for as many as the machine offers
    };
    const Case cases[] = {{"cancel stops the running step", true, 0},
                          {"cancel meets the step done", false, 0},
                          {"one engine at a time, cancel stops the running step", true, 1},
                          {"one engine at a time, cancel meets the step done", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.stopsTheStep ? qputenv("SWEEP_SLOW_MHZ", "283") : qunsetenv("SWEEP_SLOW_MHZ");
        setSweepEngineCountOverride(c.engines);
        testsupport::Watchdog watchdog(QString::fromLatin1(c.name));
        UnloadSWRPlot();
        QApplication::processEvents();
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        const WorkFileNames& n = workFileNames();
        sessionLog().pendingLines.clear();
        dialogs.reset();
        dialogs = std::make_unique<AnswerWhenEngineDone>();
        if (!c.stopsTheStep) {
            dialogs->answerMsgBox(mb::Yes);
        }

        // 280 to 340 MHz in steps of 1: 61 steps, the cancel at the fourth or soon after.
        bool answered = false;
        bool cancelSent = false;
        int32_t cancelAt = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = qobject_cast<frmFM*>(modal); dlg && !answered) {
                answered = true;
                runSweepDialog(dlg, "280", "340", "1");
            }
            auto* w = qobject_cast<frmCalcProgress*>(modal);
            if (w && !cancelSent && calcState().SweepStep >= 4 &&
                w->progress().engineHandle() != 0) {
                cancelSent = true;
                cancelAt = calcState().SweepStep;
                if (c.stopsTheStep) {
                    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
                } else {
                    QTest::keyClick(w, Qt::Key_Escape);
                }
            }
        });
        timer.start();
        MMOut out;
        RunMM(109, 0, out, false, VVariant(), false, 0);
        timer.stop();
        ASSERT_TRUE(cancelSent);
        // The step the cancel stopped is not among those done; one it met done is.
        const int32_t stepsDone = c.stopsTheStep ? cancelAt - 1 : cancelAt;
        ASSERT_LT(stepsDone, 61);

        EXPECT_TRUE(sessionLog().pendingLines.contains(
            QStringLiteral("SWR sweep cancelled at step %1 of 61").arg(stepsDone)))
            << sessionLog().pendingLines.toStdString();
        FrmSWRPlot* w = frmSWRPlot();
        ASSERT_NE(w, nullptr) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(w->windowTitle().contains(
            QStringLiteral("(sweep cancelled at step %1 of 61)").arg(stepsDone)))
            << w->windowTitle().toStdString();
        const SWRGraph& g = swrGraph();
        ASSERT_EQ(g.n, stepsDone);
        EXPECT_NEAR(g.SWRFreqMin, 280.0f, 1e-3);
        EXPECT_NEAR(g.SWRFreqMax, 280.0f + float(stepsDone - 1), 1e-3);
        // Stepping through the points never meets one that was not calculated.
        for (int k = 0; k < stepsDone + 1; ++k) {
            QTest::keyClick(w->picPlot(), Qt::Key_Right);
            EXPECT_NE(w->view().table.cellText(1, 0), "0 MHz") << k;
        }
        auto dataLines = [](const QString& path, QChar sep) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            int lines = 0;
            for (const QString& line : QString::fromLatin1(f.readAll()).split(sep)) {
                const QString t = line.trimmed();
                lines += !t.isEmpty() && t.at(0).isDigit() ? 1 : 0;
            }
            return lines;
        };
        EXPECT_EQ(dataLines(n.lastZPath, QLatin1Char('\n')), stepsDone);
        EXPECT_EQ(dataLines(n.lastZSortedPath, QLatin1Char('\n')), stepsDone);
        EXPECT_EQ(dataLines(n.lastZBase + QStringLiteral("_src1.s1p"), QLatin1Char('\n')),
                  stepsDone);
        // The engines are gone, and so are the folders they worked in.
        EXPECT_TRUE(testsupport::noProcessWorkingIn(dir.path()));
        QStringList left;
        for (QDirIterator it(dir.path(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/Step engine")) ||
                path.contains(QStringLiteral("/QXCalc-nec2c-"))) {
                left << path;
            }
        }
        EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString() << "\n"
                                    << sessionLog().pendingLines.toStdString();
    }
    qunsetenv("SWEEP_SLOW_MHZ");
    qunsetenv("TARVO_NEC2C");
}

// An SWR sweep that a failed step stops shows the steps it calculated before it: the graph opens
// with them, its caption says where the sweep stopped, and the files hold no row of zeros. The
// frequency sweep the user had on is off then, and the Control Center says so.
TEST_F(SWRRun, AStoppedSweepShowsTheStepsItCalculated) {
    useStepSolverOrSkip();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    qputenv("SWEEP_FAIL_MHZ", "290");
    testsupport::Watchdog watchdog(QStringLiteral("stopped SWR sweep"));
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    appShell->ShowControlCenter();
    frmMainMenu* cc = appShell->controlCenter();
    ASSERT_NE(cc, nullptr);
    // The frequency sweep turned on as the sweep set-up does it.
    calcState().SweepOptions |= sweepbit::On;
    dispatchServices().SetPlotButton(115);
    appShell->UpdateCCRow(3);
    ASSERT_EQ(cc->cmdMMAction(11)->text(), QStringLiteral("Freq Swp"));
    ASSERT_EQ(CCGridText(3, 3), QStringLiteral("(Sweep On)"));
    const bool answered = runSweep("280", "340", "1");
    EXPECT_EQ(calcState().SweepOptions & sweepbit::On, 0);
    EXPECT_EQ(cc->cmdMMAction(11)->text(), QStringLiteral("FF Plot"));
    EXPECT_EQ(CCGridText(3, 3),
              FormatSigDigits(curDesc().DescRecord.FreqMHz, 6) + QStringLiteral(" MHz"));
    qunsetenv("SWEEP_FAIL_MHZ");
    qunsetenv("TARVO_NEC2C");
    ASSERT_TRUE(answered);
    // 280 .. 289 MHz were calculated; nec2c failed at 290.
    EXPECT_TRUE(dialogs->messages().join('|').contains(
        QStringLiteral("The SWR sweep was stopped at step 11 of 61")))
        << dialogs->messages().join('|').toStdString();
    FrmSWRPlot* w = frmSWRPlot();
    ASSERT_NE(w, nullptr) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("(sweep stopped at step 11 of 61)")))
        << w->windowTitle().toStdString();
    const SWRGraph& g = swrGraph();
    ASSERT_EQ(g.n, 10);
    EXPECT_NEAR(g.SWRFreqMin, 280.0f, 1e-3);
    EXPECT_NEAR(g.SWRFreqMax, 289.0f, 1e-3);
    QFile lastZ(workFileNames().lastZPath);
    ASSERT_TRUE(lastZ.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromLatin1(lastZ.readAll()).contains(QStringLiteral("\n0,1,0,0,")));
}

}  // namespace
