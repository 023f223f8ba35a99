// Sweeps whose steps run side by side, through the program's own ports, the progress window and
// the own engine with nec2c: every output is the one a sweep run one step at a time gives.
#include "apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/ui/programports.h"
#include "calc/calcengines.h"
#include "calc/calcprogress.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "calc/sweepahead.h"
#include "calc/ui/frmcalcprogress.h"
#include "common/dialogport.h"
#include "common/ownfiles.h"
#include "common/scripteddialogport.h"
#include "common/startvalues.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/upkeep.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

frmCalcProgress* visibleProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<frmCalcProgress*>(w); p != nullptr && p->isVisible()) {
            return p;
        }
    }
    return nullptr;
}

// Texts with the date and time of the run, which two runs cannot share.
QByteArray withoutClock(QByteArray text) {
    static const QRegularExpression clock(QStringLiteral(
        R"(\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4}|\d{1,2}:\d{2}(:\d{2})?(\s?[AaPp][Mm])?)"));
    return QString::fromUtf8(text).replace(clock, QStringLiteral("<clock>")).toUtf8();
}

struct SweepOutcome {
    std::map<QString, QByteArray> files;  // by name, from the output folder
    std::vector<float> sweepResults;
    QStringList messages;
    int32_t dataStatus = -1;
    int32_t sweepOptions = 0;
    bool finished = false;
    QString log;
    int sweepBarMost = 0;  // the most the sweep's bar showed
    QStringList linesCut;  // sweep lines the window could not show whole
    // Steps done and the value the sweep's bar was last painted with, as the line showed them.
    std::vector<std::pair<int, int>> barShown;
    int stepCount = 0;
    bool questionShown = false;     // the keyboard's question whether to stop came up
    bool questionOutlived = false;  // it was still up after the sweep had ended
    // The step under way when the question came and when it was answered, once that step's
    // engine had ended under it.
    int32_t stepAsked = 0;
    int32_t stepAnswered = 0;
    int32_t status = -1;  // the command's, when run as the Freq Swp button runs it
};

// The value a bar was last painted with: what the user sees of it.
class PaintedValue : public QObject {
public:
    explicit PaintedValue(QProgressBar* bar) : m_bar(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_bar && event->type() == QEvent::Paint) {
            value = m_bar->value();
        }
        return false;
    }
    int value = -1;

private:
    QProgressBar* m_bar;
};

// How the sweep is set up and what happens during it.
struct SweepCase {
    const char* name;
    bool swr;
    int32_t options;
    float slowMHz;  // the step at this frequency hangs until it is stopped (0: none)
    float failMHz;  // nec2c fails at this frequency (0: none)
    int32_t cancelAtStep;
    bool nearField;     // a near-field grid at every step
    bool threeD;        // a 3-D pattern at every step
    int32_t steps = 7;  // from 280 to 340 MHz
    // The cancel comes from the keyboard and the program's own message box asks; it is answered
    // No once the engine of the step under way has ended under it.
    bool keyboardCancel = false;
    int32_t sources = 1;  // the dipole's own source and voltage sources along it
};

class ParallelSweep : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
            !QFileInfo(testsupport::buildDir() + QStringLiteral("/x64/QXCalc_70_x64"))
                 .isExecutable()) {
            GTEST_SKIP() << "nec2c or the own engine is missing";
        }
        ASSERT_TRUE(m_dir.isValid());
        // The solver the engine starts: nec2c itself, except at the frequencies a case names.
        m_solver = testsupport::writeStepSolver(m_dir.path());
        ASSERT_FALSE(m_solver.isEmpty());
        qputenv("TARVO_NEC2C", m_solver.toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("TARVO_NEC2C");
        qunsetenv("SWEEP_SLOW_MHZ");
        qunsetenv("SWEEP_FAIL_MHZ");
        setSweepEngineCountOverride(0);
        setOutputWaitSleeper({});
        ShellTest::TearDown();
    }

    // One whole sweep from a fresh program state with `engines` engines at once; byButton: as
    // the Freq Swp button runs it, with all the command does before and after the run.
    SweepOutcome runSweep(const SweepCase& c, int32_t engines, bool byButton = false) {
        SweepOutcome out;
        ShellTest::resetAll();
        resetCalcResults();
        resetRunDriverState();
        resetDispatchState();
        resetUndoState();
        resetSweepResults();
        resetNearFieldState();
        installProgramPorts();
        auto dialogs = c.keyboardCancel ? nullptr : std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        const QString folder = m_sameFolder.isEmpty()
                                   ? m_dir.filePath(QStringLiteral("run%1").arg(++m_runs))
                                   : m_sameFolder;
        QDir().mkpath(folder);
        testsupport::runOwnEngineIn(folder);
        const QString outFolder =
            m_outFolder.isEmpty() ? folder + QStringLiteral("/out/") : m_outFolder;
        QDir().mkpath(outFolder);
        WorkFileNames& n = workFileNames();
        n.lastZPath = outFolder + QStringLiteral("LastZ.txt");
        n.lastZSortedPath = outFolder + QStringLiteral("LastZ_sorted.txt");
        n.lastZBase = outFolder + QStringLiteral("LastZ");
        setSweepEngineCountOverride(engines);
        c.slowMHz > 0 ? qputenv("SWEEP_SLOW_MHZ", QByteArray::number(c.slowMHz))
                      : qunsetenv("SWEEP_SLOW_MHZ");
        c.failMHz > 0 ? qputenv("SWEEP_FAIL_MHZ", QByteArray::number(c.failMHz))
                      : qunsetenv("SWEEP_FAIL_MHZ");

        // A dipole with a load whose reactance follows the frequency.
        NewDescription(QString(), true);
        Description& d = curDesc();
        DescArrayTools t;
        t.ResizeLoads(d, 1, true);
        d.DescRecord.LoadTypeLetter = "L";
        d.LoadZ(1) = ZVal{5.0f, 2.0e-8f};
        d.LoadConn(1) = QStringLiteral("S");
        d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1.0f;
        d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 25.0f;
        if (c.sources > 1) {
            t.ResizeSources(d, c.sources, true);
            for (int32_t k = 2; k <= c.sources; ++k) {
                d.SrcType(k) = QStringLiteral("V");
                d.SrcValue(k) = {1.0f, 0.0f};
                d.ObjPos(objtype::Source, objfield::Wire, 1, k) = 1.0f;
                d.ObjPos(objtype::Source, objfield::PosPct, 1, k) = 60.0f + 15.0f * float(k - 2);
            }
        }
        NormalizeDescription(QString(), false, 0);
        if (c.nearField) {
            testsupport::smallNearFieldGrid();
        }
        patternView().Is3D = c.threeD;
        // Coarse patterns: the steps' outputs are compared, not the pattern's detail.
        patternView().ActiveStep = 10.0f;
        CalcState& cs = calcState();
        cs.SweepOptions = c.options;
        cs.SweepStartMHz = 280.0f;
        cs.SweepStopMHz = 340.0f;
        cs.SweepStepMHz = 60.0f / float(c.steps - 1);
        cs.SweepStepCount = c.steps;
        cs.SweepPlotFileName = outFolder + m_plotName;
        cs.SweepDataFileName = outFolder + m_dataName;
        MarkDescChanged(5, true);
        RunDriverState& run = runDriverState();
        if (c.swr) {
            run.CurMMCode = 109;
            changeState().SweepFlags |= 2;
        } else {
            run.CurMMCode = 111;
        }
        SetRunFieldType();

        // The watchdog ends a sweep that hangs; the cancel comes when the step it names is the
        // current one, with its engine at work.
        QTimer watch;
        QElapsedTimer since;
        since.start();
        bool cancelSent = false;
        bool timedOut = false;
        std::unique_ptr<PaintedValue> painted;
        static const QRegularExpression stepOf(QStringLiteral("step (\\d+) of (\\d+)"));
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (!out.questionShown) {
                    out.questionShown = true;
                    out.stepAsked = cs.SweepStep;
                }
                // Left up by a sweep that has ended, or up for too long: closed unanswered.
                const bool ended =
                    cs.SweepStep > cs.SweepStepCount && visibleProgressWindow() == nullptr;
                frmCalcProgress* run = visibleProgressWindow();
                const int32_t engine = run != nullptr ? run->progress().engineHandle() : 0;
                if (ended || since.elapsed() > 180000) {
                    out.questionOutlived = out.questionOutlived || ended;
                    timedOut = timedOut || !ended;
                    box->reject();
                } else if (engine != 0 && testsupport::processEnded(engine)) {
                    out.stepAnswered = cs.SweepStep;
                    for (QAbstractButton* b : box->buttons()) {
                        if (b->text().remove(QLatin1Char('&')) == QStringLiteral("No")) {
                            b->click();
                        }
                    }
                }
                return;
            }
            auto* w = qobject_cast<frmCalcProgress*>(QApplication::activeModalWidget());
            if (w == nullptr) {
                return;
            }
            if (!painted) {
                painted = std::make_unique<PaintedValue>(w->prgProgress(1));
            }
            const QLabel* line = w->lblOperation(1);
            if (line->isVisible() && line->text().contains(QStringLiteral("Sweep Progress"))) {
                out.sweepBarMost = std::max(out.sweepBarMost, w->prgProgress(1)->value());
                const QRegularExpressionMatch m = stepOf.match(line->text());
                if (m.hasMatch() && w->prgProgress(1)->isVisible()) {
                    out.barShown.emplace_back(m.captured(1).toInt(), painted->value);
                    out.stepCount = m.captured(2).toInt();
                }
                const QRect shown = line->geometry().intersected(w->rect());
                if (line->fontMetrics().horizontalAdvance(line->text()) > shown.width() &&
                    !out.linesCut.contains(line->text())) {
                    out.linesCut.append(line->text());
                }
            }
            if (since.elapsed() > 180000) {
                timedOut = true;
                w->closeWindow();
                return;
            }
            const bool cancelNow = c.cancelAtStep > 0 ? cs.SweepStep == c.cancelAtStep
                                                      : !m_cancelWhenThere.isEmpty() &&
                                                            QFileInfo::exists(m_cancelWhenThere);
            if (cancelNow && !cancelSent && w->progress().engineHandle() != 0) {
                cancelSent = true;
                if (c.keyboardCancel) {
                    // From outside this timer, which does not fire again while the question
                    // holds its slot.
                    QTimer::singleShot(0, w, [w] { QTest::keyClick(w, Qt::Key_Escape); });
                } else {
                    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
                }
            }
        });
        watch.start(20);
        if (byButton) {
            MMOut button;
            RunMM(111, 0, button, false, VVariant(), false, 0);
            out.status = button.status;
        } else {
            dispatchServices().RunCalculation(true);
        }
        watch.stop();
        out.finished = !timedOut;
        if (c.swr) {
            changeState().SweepFlags &= ~int32_t(2);
        }

        QDirIterator it(outFolder, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                out.files[QFileInfo(path).fileName()] = withoutClock(f.readAll());
            }
        }
        const VArray<float, 3>& sr = SweepResults();
        if (sr.isAllocated()) {
            for (int k = sr.LBound(1); k <= sr.UBound(1); ++k) {
                for (int s = sr.LBound(2); s <= sr.UBound(2); ++s) {
                    for (int v = 1; v <= 3; ++v) {
                        out.sweepResults.push_back(sr(k, s, v));
                    }
                }
            }
        }
        out.messages = dialogs ? dialogs->messages() : QStringList();
        out.dataStatus = calcResults().DataStatus;
        out.sweepOptions = cs.SweepOptions;
        out.log = sessionLog().pendingLines;
        dialogs.reset();
        removeProgramPorts();
        return out;
    }

    // Engine processes still at work in this test's folders.
    int enginesLeft() const {
        const QString root = QDir(m_dir.path()).canonicalPath();
        int n = 0;
        QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString proc = it.next();
            if (QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget().startsWith(root)) {
                ++n;
            }
        }
        return n;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarvo-parsweep-XXXXXX")};
    QString m_solver;
    int m_runs = 0;
    QString m_sameFolder;       // runs go to this folder when it is set
    QString m_outFolder;        // the sweep's files go to this folder when it is set
    QString m_cancelWhenThere;  // the sweep is cancelled once this file is there
    QString m_plotName = QStringLiteral("yswp");  // the pattern files' base, in the output folder
    QString m_dataName = QStringLiteral("sweep.txt");  // the data file, in the output folder
};

constexpr int32_t kAllOutputs = sweepbit::On | sweepbit::PatternPlots | sweepbit::SourceData |
                                sweepbit::LoadData | sweepbit::Currents |
                                sweepbit::PatternAnalysis | sweepbit::DataFile;

}  // namespace

TEST_F(ParallelSweep, StepsSideBySideGiveTheOutputsOfOneStepAtATime) {
    const SweepCase cases[] = {
        {"frequency sweep with every output", false, kAllOutputs, 0, 0, 0, false, false},
        {"SWR sweep", true, sweepbit::On, 0, 0, 0, false, false},
        {"cancelled at step 4", false, kAllOutputs, 310.0f, 0, 4, false, false},
        {"nec2c failing at step 5", false, kAllOutputs, 0, 320.0f, 0, false, false},
        {"SWR sweep failing at step 3", true, sweepbit::On, 0, 300.0f, 0, false, false},
        {"near-field table at every step", false,
         sweepbit::On | sweepbit::FieldTable | sweepbit::NearField | sweepbit::SourceData |
             sweepbit::DataFile,
         0, 0, 0, true, false},
        {"3-D pattern files", false,
         sweepbit::On | sweepbit::PatternPlots | sweepbit::DataFile | sweepbit::SourceData, 0, 0, 0,
         false, true},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepOutcome one = runSweep(c, 1);
        const SweepOutcome four = runSweep(c, 4);
        ASSERT_TRUE(one.finished);
        ASSERT_TRUE(four.finished);
        // Killed engines and solvers may take a moment to be gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return enginesLeft() == 0; }, 30000));
        EXPECT_TRUE(four.log.contains(QStringLiteral("Sweep steps run 4 at a time")))
            << four.log.toStdString();
        // Every step taken from an engine that ran ahead, none run again.
        EXPECT_FALSE(four.log.contains(QStringLiteral("was started with another input")))
            << four.log.toStdString();
        EXPECT_EQ(four.dataStatus, one.dataStatus);
        EXPECT_EQ(four.sweepOptions, one.sweepOptions);
        EXPECT_EQ(four.messages, one.messages) << four.messages.join('|').toStdString();
        EXPECT_EQ(four.sweepResults, one.sweepResults);
        ASSERT_FALSE(one.files.empty());
        EXPECT_EQ(four.files.size(), one.files.size());
        for (const auto& [name, bytes] : one.files) {
            const auto it = four.files.find(name);
            ASSERT_NE(it, four.files.end()) << name.toStdString();
            EXPECT_EQ(it->second, bytes) << name.toStdString();
        }
        const bool whole = c.cancelAtStep == 0 && c.failMHz == 0;
        // The steps done show whole on the sweep's line, and its bar advances with them.
        EXPECT_TRUE(four.linesCut.isEmpty()) << four.linesCut.join('|').toStdString();
        if (whole) {
            EXPECT_GT(four.sweepBarMost, 0);
        }
        EXPECT_EQ(one.dataStatus == 0, whole) << one.messages.join('|').toStdString();
        if (!c.swr && !c.nearField) {
            // A pattern file per step done, the last steps' none when the sweep stopped early.
            const int stepsDone = c.cancelAtStep > 0 ? c.cancelAtStep - 1
                                  : c.failMHz > 0    ? int((c.failMHz - 280.0f) / 10.0f)
                                                     : 7;
            for (int k = 1; k <= 7; ++k) {
                EXPECT_EQ(one.files.count(QStringLiteral("yswp.P%1").arg(k)),
                          k <= stepsDone ? 1u : 0u)
                    << k;
            }
        }
    }
}

// A sweep that ends early, stopped by a failed step or cancelled, leaves no file of an older,
// longer sweep of more sources among those it writes: every file the program says such a sweep
// writes is this sweep's or gone, and the box names the files it left. One that did no step (a
// full disk, the engine failing at once) writes and removes nothing: the older sweep's files,
// its result files too, stay whole, and the box says so.
TEST_F(ParallelSweep, ASweepThatEndsEarlyLeavesNoFileOfAnOlderSweep) {
    struct Case {
        const char* name;
        float slowMHz;
        float failMHz;
        int32_t cancelAtStep;
        int32_t stepsDone;
    };
    // 280 to 340 MHz in 11 steps of 6 MHz.
    const Case cases[] = {
        {"nec2c failing at step 1", 0, 280.0f, 0, 0},
        {"nec2c failing at step 6", 0, 310.0f, 0, 5},
        {"cancelled at step 4", 298.0f, 0, 4, 3},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sameFolder = m_dir.filePath(QStringLiteral("older%1").arg(++round));
        SweepCase older{"older sweep", false, kAllOutputs, 0, 0, 0, false, false, 11};
        older.sources = 3;
        const SweepOutcome first = runSweep(older, 1);
        ASSERT_TRUE(first.finished);
        ASSERT_EQ(first.dataStatus, 0) << first.messages.join('|').toStdString();
        const QStringList olderFiles = SweepOutputFiles(11);
        std::map<QString, QByteArray> olderBytes;
        for (const QString& path : olderFiles) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            olderBytes[path] = f.readAll();
        }

        const SweepCase now{c.name,         false, kAllOutputs, c.slowMHz, c.failMHz,
                            c.cancelAtStep, false, false,       11};
        const SweepOutcome second = runSweep(now, 1);
        ASSERT_TRUE(second.finished);
        ASSERT_EQ(lastSweepEnd().stepsDone, c.stepsDone);
        const QStringList files = SweepOutputFiles(c.stepsDone);
        QStringList all = olderFiles + files;
        all.removeDuplicates();
        for (const QString& path : all) {
            SCOPED_TRACE(path.toStdString());
            if (c.stepsDone == 0) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll() == olderBytes[path]) << "not the older sweep's";
                continue;
            }
            EXPECT_EQ(QFileInfo::exists(path), files.contains(path));
            QFile f(path);
            if (olderBytes.count(path) != 0 && f.open(QIODevice::ReadOnly)) {
                EXPECT_TRUE(f.readAll() != olderBytes[path]) << "still the older sweep's";
            }
        }
        if (c.failMHz > 0 && c.stepsDone == 0) {
            const QString said = second.messages.join('|');
            EXPECT_TRUE(said.contains(QStringLiteral("the result files are left as they were")))
                << said.toStdString();
        } else if (c.failMHz > 0) {
            const QString said = second.messages.join('|');
            for (const QString& path : files) {
                const QString name = QFileInfo(path).fileName();
                if (!name.contains(QStringLiteral(".P")) || name.endsWith(QStringLiteral(".P1")) ||
                    name.endsWith(QStringLiteral(".P%1").arg(c.stepsDone))) {
                    EXPECT_TRUE(said.contains(name))
                        << name.toStdString() << ": " << said.toStdString();
                }
            }
        }
    }
    m_sameFolder.clear();
}

// A result file the sweep cannot write (a folder stands in its place) is named in the box, whole
// sweep or stopped one, and a stopped sweep's box does not say that it holds the steps. The files
// are those the program lists for the sweep.
TEST_F(ParallelSweep, AResultFileThatCannotBeWrittenIsNamed) {
    struct Case {
        const char* name;
        float failMHz;
        int32_t stepsDone;
    };
    const Case cases[] = {{"whole sweep", 0, 11}, {"nec2c failing at step 6", 310.0f, 5}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sameFolder = m_dir.filePath(QStringLiteral("blocked%1").arg(++round));
        SweepCase first{"first", false, kAllOutputs, 0, 0, 0, false, false, 11};
        first.sources = 2;
        ASSERT_TRUE(runSweep(first, 1).finished);
        QStringList results;
        for (const QString& path : SweepOutputFiles(11)) {
            if (QFileInfo(path).fileName().startsWith(QStringLiteral("LastZ"))) {
                results << path;
            }
        }
        ASSERT_EQ(results.size(), 4);
        for (const QString& blocked : results) {
            SCOPED_TRACE(blocked.toStdString());
            for (const QString& path : results) {
                QFile::remove(path);
                QDir().rmdir(path);
            }
            ASSERT_TRUE(QDir().mkpath(blocked));
            SweepCase now{c.name, false, kAllOutputs, 0, c.failMHz, 0, false, false, 11};
            now.sources = 2;
            const SweepOutcome out = runSweep(now, 1);
            ASSERT_TRUE(out.finished);
            ASSERT_EQ(lastSweepEnd().stepsDone, c.stepsDone);
            const QString said = out.messages.join('|');
            const QString name = QFileInfo(blocked).fileName();
            EXPECT_TRUE(
                said.contains(QStringLiteral("Not written: ") + name + QStringLiteral(" (")))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QRegularExpression(QRegularExpression::escape(name) +
                                                          QStringLiteral("[^(]* hold the"))))
                << said.toStdString();
            for (const QString& path : results) {
                EXPECT_EQ(QFileInfo(path).isFile(), path != blocked) << path.toStdString();
            }
            QDir().rmdir(blocked);
        }
    }
    m_sameFolder.clear();
}

// The sweep's bar follows the steps done to the end, as the user sees it painted, in sweeps of
// many steps whose every step is a small part of the bar.
TEST_F(ParallelSweep, TheBarShowsTheStepsDoneAllTheWay) {
    struct BarCase {
        SweepCase sweep;
        int32_t engines;
    };
    const BarCase cases[] = {
        {{"frequency sweep", false, sweepbit::On, 0, 0, 0, false, false, 61}, 4},
        {{"SWR sweep", true, sweepbit::On, 0, 0, 0, false, false, 61}, 4},
        // A large model or a memory limit leaves one engine: its steps count all the same.
        {{"one engine at a time", false, sweepbit::On, 0, 0, 0, false, false, 13}, 1},
    };
    for (const BarCase& bc : cases) {
        const SweepCase& c = bc.sweep;
        SCOPED_TRACE(c.name);
        const SweepOutcome out = runSweep(c, bc.engines);
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.dataStatus, 0) << out.messages.join('|').toStdString();
        EXPECT_EQ(out.stepCount, c.steps);
        // Samples from all along the sweep.
        ASSERT_FALSE(out.barShown.empty());
        EXPECT_LT(out.barShown.front().first, c.steps / 3);
        EXPECT_GT(out.barShown.back().first, c.steps * 2 / 3);
        int wrong = 0;
        for (const auto& [done, shown] : out.barShown) {
            if (shown >= 0 && shown != done * 100 / c.steps) {  // -1: not painted yet
                ++wrong;
                ADD_FAILURE() << "step " << done << " of " << c.steps << " shows " << shown << " %";
            }
            if (wrong > 5) {
                break;
            }
        }
    }
}

// An engine that is done frees its slot for a later step at once, while an earlier step still
// works: one slow step does not hold the engines that finished after it. A step folder's name
// taken by the user (a folder of his, whatever it holds or whatever mark was copied into it, a
// link to one, a file) is passed over for another name, not tried again at every step, and
// nothing of the sweep's goes into what he put there, not even while it runs.
TEST_F(ParallelSweep, AStepThatHangsDoesNotHoldTheEnginesOfTheStepsAfterIt) {
    const SweepCase c{"first step hangs", false, kAllOutputs, 280.0f, 0, 0, false, false};
    enum class InTheWay {
        Nothing,
        FolderWithReadOnlyInput,
        File,
        Folder,
        CopiedMark,
        LinkToFolder
    };
    const struct {
        const char* name;
        InTheWay inTheWay;
    } rows[] = {
        {"no name taken", InTheWay::Nothing},
        {"the user's folder with a read-only QXCalcIN.dat", InTheWay::FolderWithReadOnlyInput},
        {"the user's file by the name", InTheWay::File},
        {"the user's folder a step could start in", InTheWay::Folder},
        {"a folder holding a mark copied from one the program made", InTheWay::CopiedMark},
        {"a link to a folder of the user's elsewhere", InTheWay::LinkToFolder}};
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_sameFolder = m_dir.filePath(QStringLiteral("hang%1").arg(++round));
        const QString slot = m_sameFolder + QStringLiteral("/Step engine 1");
        const QString outside = m_dir.filePath(QStringLiteral("outside%1").arg(round));
        if (row.inTheWay == InTheWay::FolderWithReadOnlyInput) {
            ASSERT_TRUE(QDir().mkpath(slot));
            testsupport::plantUserEntry(slot + QStringLiteral("/QXCalcIN.dat"),
                                        testsupport::UserKind::ReadOnly, outside);
            testsupport::plantUserEntry(slot + QStringLiteral("/mine.txt"),
                                        testsupport::UserKind::Regular, outside);
        } else if (row.inTheWay == InTheWay::File) {
            ASSERT_TRUE(QDir().mkpath(m_sameFolder));
            testsupport::plantUserEntry(slot, testsupport::UserKind::Regular, outside);
        } else if (row.inTheWay == InTheWay::Folder) {
            testsupport::plantUserEntry(slot, testsupport::UserKind::Folder, outside);
        } else if (row.inTheWay == InTheWay::CopiedMark) {
            testsupport::plantUserEntry(slot, testsupport::UserKind::CopiedMark, outside);
        } else if (row.inTheWay == InTheWay::LinkToFolder) {
            testsupport::plantUserEntry(outside + QStringLiteral("/folder"),
                                        testsupport::UserKind::Folder, outside);
            ASSERT_TRUE(QDir().mkpath(m_sameFolder));
            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/folder"), slot));
        }
        const QString before = testsupport::lookAtEntry(slot);
        // Nothing of the sweep's goes into the user's folder, even while it runs.
        const auto inside = [&slot] {
            return QDir(slot).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
        };
        const QStringList his = inside();
        QStringList seenInside = his;
        // Steps 2..7 each leave their output in a step folder of their own; the sweep is
        // cancelled once all of them are done, or after a long wait without it.
        bool allAhead = false;
        int mostDone = 0;
        QElapsedTimer since;
        since.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = qobject_cast<frmCalcProgress*>(QApplication::activeModalWidget());
            if (w == nullptr || allAhead) {
                return;
            }
            if (const QStringList now = inside(); now != his) {
                seenInside = now;
            }
            int done = 0;
            QDirIterator it(startValues().engineWorkFolder,
                            {QString::fromLatin1(CalcOutputFileName)}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                done += it.next().contains(QStringLiteral("/Step engine ")) ? 1 : 0;
            }
            mostDone = std::max(mostDone, done);
            if (calcState().SweepStep == 1 && done == 6) {
                allAhead = true;
                QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
            } else if (since.elapsed() > 90000) {
                w->closeWindow();
            }
        });
        poll.start(50);
        const SweepOutcome out = runSweep(c, 2);
        poll.stop();
        EXPECT_TRUE(allAhead) << "steps done ahead of the hanging one: " << mostDone;
        EXPECT_TRUE(out.finished);
        EXPECT_NE(out.dataStatus, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return enginesLeft() == 0; }, 30000));
        // The steps' folders go with the sweep, however many there were; the user's entry stays.
        QStringList left = QDir(startValues().engineWorkFolder)
                               .entryList({QStringLiteral("Step engine *")},
                                          QDir::Dirs | QDir::Files | QDir::System);
        if (row.inTheWay != InTheWay::Nothing) {
            EXPECT_EQ(left.removeAll(QStringLiteral("Step engine 1")), 1);
        }
        EXPECT_TRUE(left.isEmpty()) << left.join('|').toStdString();
        EXPECT_EQ(testsupport::lookAtEntry(slot), before);
        if (row.inTheWay != InTheWay::Nothing) {
            EXPECT_EQ(seenInside.join('|').toStdString(), his.join('|').toStdString());
            // Its clean-up says once per sweep that it leaves his entry.
            EXPECT_EQ(out.log.count(slot + QStringLiteral(" not removed")), 1)
                << out.log.toStdString();
        }
    }
    m_sameFolder.clear();
}

// A step's engine ended from outside (a kill): the one box that says where the sweep stopped
// says why, and no box before it calls it an unknown error.
TEST_F(ParallelSweep, AStepsEngineKilledFromOutsideIsToldInOneBox) {
    const SweepCase c{"first step hangs", false, kAllOutputs, 280.0f, 0, 0, false, false};
    bool killed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<frmCalcProgress*>(QApplication::activeModalWidget());
        if (w != nullptr && !killed && w->progress().engineHandle() != 0) {
            killed = ::kill(w->progress().engineHandle(), SIGKILL) == 0;
        }
    });
    poll.start(50);
    const SweepOutcome out = runSweep(c, 1);
    poll.stop();
    ASSERT_TRUE(killed);
    EXPECT_TRUE(out.finished);
    ASSERT_EQ(out.messages.size(), 1) << out.messages.join('|').toStdString();
    EXPECT_TRUE(out.messages[0].startsWith(
        QStringLiteral("The frequency sweep was stopped at step 1 of 7: the calculating engine "
                       "was ended by signal 9 (Killed) before it gave its results.")))
        << out.messages[0].toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return enginesLeft() == 0; }, 30000));
}

// The keyboard's cancel asks first, in the program's own box, and the sweep waits for the answer:
// the step whose engine ends meanwhile is not taken, no question outlives the sweep, and after
// No the sweep goes on to its end with its results.
TEST_F(ParallelSweep, TheSweepWaitsForTheQuestionWhetherToStop) {
    SweepCase c{"question answered No", false, sweepbit::On, 0, 0, 2, false, false, 21};
    c.keyboardCancel = true;
    const SweepOutcome out = runSweep(c, 1);
    EXPECT_TRUE(out.finished);
    EXPECT_TRUE(out.questionShown);
    EXPECT_FALSE(out.questionOutlived);
    EXPECT_EQ(out.stepAsked, 2);
    EXPECT_EQ(out.stepAnswered, out.stepAsked);
    EXPECT_EQ(out.dataStatus, 0);
    EXPECT_TRUE(out.log.contains(QStringLiteral("Frequency sweep calculations complete")))
        << out.log.toStdString();
}

// Another session's sweep into the same pattern files and data file (a process of its own, with
// the record of the program's files that two sessions share) keeps them while it runs: a sweep
// into those names is not run and says why, where it removed the other's files as an older
// sweep's and wrote its own among them, for the other to plot as its own. Once the other sweep has
// ended, it runs.
TEST_F(ParallelSweep, ASweepIntoTheFilesAnotherSessionsSweepWritesWaitsForIt) {
    testsupport::Watchdog guard(QStringLiteral("two sessions' sweeps"), 300000);
    const QString out = m_dir.filePath(QStringLiteral("shared/"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString record = m_dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString release = m_dir.filePath(QStringLiteral("release"));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_OTHER_SWEEP_OUT"), out);
    env.insert(QStringLiteral("TARVO_OTHER_SWEEP_RECORD"), record);
    env.insert(QStringLiteral("TARVO_OTHER_SWEEP_RELEASE"), release);
    // A shard of this run would leave the other session out of its filter.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ParallelSweep.AnotherSessionsSweep")});
    ASSERT_TRUE(other.waitForStarted(30000));
    // Its fourth step waits until it is cancelled: the first three are written by then.
    const QString third = out + QStringLiteral("yswp.P3");
    while (!QFileInfo::exists(third) && other.state() == QProcess::Running) {
        other.waitForFinished(50);
    }
    ASSERT_TRUE(QFileInfo::exists(third)) << other.readAllStandardOutput().toStdString();
    const QStringList its = {out + QStringLiteral("yswp.P1"), out + QStringLiteral("yswp.P2")};
    std::map<QString, QByteArray> before;
    for (const QString& path : its) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        before[path] = f.readAll();
    }

    setOwnFileRecord(record);
    m_outFolder = out;
    // Two steps, 280 and 340 MHz: its second pattern is not the other's.
    const SweepCase mine{"this session's sweep", false, kAllOutputs, 0, 0, 0, false, false, 2};
    struct Names {
        const char* plot;
        const char* data;
        const char* told;
    };
    const Names refusedNames[] = {
        {"yswp", "sweep.txt", "the pattern files yswp.P# and sweep.txt"},
        // A data file by the name of one of the other's pattern files.
        {"mine", "yswp.P2", "yswp.P2"},
    };
    for (const Names& n : refusedNames) {
        SCOPED_TRACE(n.data);
        m_plotName = QString::fromLatin1(n.plot);
        m_dataName = QString::fromLatin1(n.data);
        const SweepOutcome refused = runSweep(mine, 1, true);
        EXPECT_EQ(refused.status, mmstatus::PreRunStopped);
        const QString said = refused.messages.join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("Another Tarvo session is running a frequency "
                                                 "sweep that writes ") +
                                  QString::fromLatin1(n.told) + QLatin1Char('.')))
            << said.toStdString();
        for (const QString& path : its) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_TRUE(f.readAll() == before[path]) << path.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(third));
    }
    // A data file numbered with a leading zero is no step's pattern file: it is written beside
    // them, and neither the other's end nor a later sweep into those pattern files removes it as
    // an older sweep's, above their steps.
    m_plotName = QStringLiteral("mine");
    m_dataName = QStringLiteral("yswp.P09");
    const SweepOutcome beside = runSweep(mine, 1, true);
    EXPECT_EQ(beside.status, mmstatus::Ok) << beside.messages.join('|').toStdString();
    const QString besideData = out + m_dataName;
    ASSERT_TRUE(QFileInfo::exists(besideData));
    m_plotName = QStringLiteral("yswp");
    m_dataName = QStringLiteral("sweep.txt");

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(other.waitForFinished(120000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardOutput().toStdString();
    EXPECT_TRUE(QFileInfo::exists(besideData));
    const SweepOutcome ran = runSweep(mine, 1, true);
    EXPECT_EQ(ran.status, mmstatus::Ok) << ran.messages.join('|').toStdString();
    EXPECT_EQ(ran.dataStatus, 0);
    EXPECT_FALSE(QFileInfo::exists(third));
    EXPECT_TRUE(QFileInfo::exists(besideData));
    // A data file held under the same name as the sweep's own pattern files is no other session.
    m_plotName = QStringLiteral("mine");
    m_dataName = QStringLiteral("mine.P");
    const SweepOutcome own = runSweep(mine, 1, true);
    EXPECT_EQ(own.status, mmstatus::Ok) << own.messages.join('|').toStdString();
    m_plotName = QStringLiteral("yswp");
    m_dataName = QStringLiteral("sweep.txt");
    setOwnFileRecord(QString());
    m_outFolder.clear();
}

// The other session of the test above, run by it in a process of its own.
TEST_F(ParallelSweep, AnotherSessionsSweep) {
    const QString out = qEnvironmentVariable("TARVO_OTHER_SWEEP_OUT");
    if (out.isEmpty()) {
        GTEST_SKIP()
            << "the other session of ASweepIntoTheFilesAnotherSessionsSweepWritesWaitsForIt";
    }
    setOwnFileRecord(qEnvironmentVariable("TARVO_OTHER_SWEEP_RECORD"));
    m_outFolder = out;
    m_cancelWhenThere = qEnvironmentVariable("TARVO_OTHER_SWEEP_RELEASE");
    const SweepCase c{"another session's sweep", false, kAllOutputs, 310.0f, 0, 0, false, false, 7};
    const SweepOutcome o = runSweep(c, 1, true);
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(lastSweepEnd().stepsDone, 3);
    setOwnFileRecord(QString());
}
