/*
 * Runs whole calculations through the progress window with a scripted engine program, and checks
 * the steps around them: progress codes, checks before the run, engine restrictions and ground
 * file names. A run test writes the engine's commands with script(), opens a frmCalcProgress, and
 * lets onEngineStarted call writeResult(), which makes the engine's answer out of the input file
 * the program has just written. The script waits for that answer and copies it to the name the
 * program reads. The outcome is then read from the global results, the change level and the boxes
 * recorded by the dialog port. Nearly everything is global, so the fixture resets it before each
 * test.
 */
#include "calc/calcexchange.h"
#include "calc/calcprogress.h"
#include "calc/enginechoice.h"
#include "calc/groundfiles.h"
#include "calc/outputreader.h"
#include "calc/prerunchecks.h"
#include "calc/rundriver.h"
#include "calc/ui/frmcalcprogress.h"
#include "calcrun/nec2cdirect.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/segtable.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

#include <signal.h>
#include <sys/stat.h>

namespace {

// A result file carries the id of the run it belongs to. A known id lets the tests write a
// matching result, or one that is wrong by one.
constexpr int32_t kRunId = 424242;

int32_t fixedRunId() {
    return kRunId;
}

// One wire of 3 segments along z with a voltage source on segment 2, in free space.
void makeDipole() {
    makeStraightWire(3, 2.0f, 2, 14.2f);
}

// Gives each test its own work folder, a scripted engine in place of a real one, and a dipole that
// is ready to calculate.
class CalcRunTest : public ::testing::Test {
protected:
    // The resets come first and the settings of the test after them, as the other order would lose
    // the settings. One test calls this again for every row of its table, so it has to stay
    // repeatable.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        resetCurDesc();
        resetCalcResults();
        resetCalcState();
        resetEngineState();
        resetStartValues();
        resetPatternState();
        resetNearFieldState();
        resetRunDriverState();
        resetEngineChoiceState();
        resetProgramEndState();
        setDialogPort(&m_port);
        setRunIdSource(&fixedRunId);
        // Waiting for the output file costs no real time with a sleeper that does nothing.
        setOutputWaitSleeper([](int) {});
        engineState().CurCEType = cetype::NEC2D;
        // Needs the closing slash, because the program name is appended to it directly.
        startValues().engineFolder = testsupport::buildDir() + QStringLiteral("/tests/");
        startValues().engineWorkFolder = m_dir.path() + QLatin1Char('/');
        startValues().EngineTable(cetype::NEC2D, enginecol::ProgramFile) =
            VVariant(QStringLiteral("fakeengine"));
        workFileNames().tempFilePath = m_dir.path() + QStringLiteral("/$NTEMP");
        cfg().TF7Path = m_dir.path() + QLatin1Char('/');
        cfg().GF7Path = m_dir.path() + QLatin1Char('/');
        calcState().CurFreqMHz = 14.2f;
        // A starting level that tells the outcomes apart: a good run brings it down to the 2 in
        // the engine's output, while a failed or cancelled run leaves it at 4 or more.
        changeState().DescChangeLevel = 5;
        makeDipole();
    }
    // The dialog port is a member of the fixture and must not stay registered after it is gone.
    void TearDown() override {
        setDialogPort(nullptr);
        setRunIdSource(nullptr);
        setOutputWaitSleeper({});
    }

    // Writes one command per line. Truncating lets a test replace the script between two runs, and
    // the file is closed on return, so the engine finds it complete. A failed assertion in here
    // ends this helper only and not the test that called it.
    void script(const QStringList& lines) {
        QFile f(m_dir.filePath(QStringLiteral("FakeEngine.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    // The engine's output for the input the program wrote: the returned settings with the
    // completion code, the run's id and currents 1, 2, 3 A. Written whole before it appears.
    void writeResult(const QString& name, int32_t engineStatus, int32_t runId = kRunId) {
        // This file exists only once the program has prepared a run, which is why the tests call
        // this function from onEngineStarted and not before the window opens.
        QFile in(m_dir.filePath(QStringLiteral("QXCalcIN.dat")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        CalcInputData input;
        QString error;
        ASSERT_TRUE(decodeCalcInput(in.readAll(), input, error)) << error.toStdString();
        CalcOutputData out;
        // The settings go back as they came, apart from the status and the change level. A level
        // of 2 in the program afterwards therefore proves that it was taken from this output.
        out.Settings = input.Settings;
        out.Settings.EngineStatus = engineStatus;
        out.Settings.DescChangeLevel = 2;
        out.RunRecord = input.RunRecord;
        // Copied for its bounds. The loop then overwrites each value with its own index, so
        // segment 3 carries 3 A.
        out.SegmentCurrents = input.SegmentCurrents;
        for (int i = 1; i <= out.SegmentCurrents.UBound(1); ++i) {
            out.SegmentCurrents(i) = CplxSng{static_cast<float>(i), 0.0f};
        }
        out.SourceResults = input.SourceResults;
        out.SourceResults(1) = Cplx{0.01, 0.0};
        out.RawFarField = input.RawFarField;
        out.NearFieldData = input.NearFieldData;
        out.RunCheck = input.RunCheck;
        // Replaces the id the program sent. With kRunId it is the same value again, with another
        // one the output looks like that of a different run.
        out.RunCheck[3] = runId;
        out.RawChargeDensities = input.SegmentCurrents;
        QByteArray bytes;
        ASSERT_TRUE(encodeCalcOutput(out, bytes, error)) << error.toStdString();
        // The script waits for the final name to appear. Writing under another name first keeps
        // the engine from copying half a file.
        QFile tmp(m_dir.filePath(name + QStringLiteral(".part")));
        ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
        tmp.write(bytes);
        tmp.close();
        // QFile::rename does not replace an existing file, so a test that runs twice has to remove
        // the earlier result first.
        ASSERT_TRUE(QFile::rename(tmp.fileName(), m_dir.filePath(name)));
    }

    // Runs the window to its end; false when it did not end in time.
    bool runWindow(frmCalcProgress& w, int ms = 120000) {
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &w, [&] {
            timedOut = true;
            w.closeWindow();
        });
        // Started before exec, since that call returns only when the run is over. The timer can
        // fire because exec processes events.
        guard.start(ms);
        w.prepare(false, false);
        w.exec();
        return !timedOut;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarvo-calcrun-XXXXXX")};
    ScriptedDialogPort m_port;
};

TEST_F(CalcRunTest, RunReportsStagesAndResultsReachTheTables) {
    // The commands cover what the engine can report: stage changes by negative codes, percentages,
    // one of them above 100, and data lines. Lines count only between MEMINFO1 and ENDDATA, and
    // they arrive trimmed and in capitals, so "line a" becomes "LINE A" and "ignored" is dropped.
    script({"progress -2", "progress 40", "progress -3", "progress 250", "data MEMINFO1",
            "data  line a ", "data ENDDATA", "data ignored", "wait-file result.bin 60000",
            "copy result.bin QXCalcOT.dat"});
    frmCalcProgress w;
    w.progress().onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
    ASSERT_TRUE(runWindow(w));

    const CalcResults& r = calcResults();
    EXPECT_EQ(r.DataStatus, 0);
    // The messages are added to the failure text, since an unexpected box usually says why the run
    // went wrong.
    EXPECT_TRUE(m_port.asked().isEmpty()) << m_port.messages().join('|').toStdString();
    ASSERT_TRUE(r.SegmentCurrents.isAllocated());
    EXPECT_EQ(r.SegmentCurrents(3).re, 3.0f);
    EXPECT_EQ(r.CalcSettings.DescChangeLevel, 2);
    // The level was 5 at the start, so the 2 can only have come out of the engine's output.
    EXPECT_EQ(changeState().DescChangeLevel, 2);
    EXPECT_EQ(runDriverState().CalcDataLines, QStringList{QStringLiteral("LINE A")});
    EXPECT_EQ(w.lblOperation(2)->text(), QStringLiteral("Impedance calculations complete"));
    EXPECT_EQ(w.lblOperation(3)->text(), QStringLiteral("Calculating currents. . ."));
    // The engine reported 250, and the bar stops at its upper end.
    EXPECT_EQ(w.prgProgress(3)->value(), 100);
    EXPECT_EQ(w.lblFreq()->text(), QStringLiteral("Frequency = 14.2 MHz"));
    EXPECT_FALSE(w.progress().cancelled());
    // The output file is gone once it has been read, so the next run cannot mistake it for its
    // own.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("QXCalcOT.dat"))));
}

// A ground data file the run would reuse that is a link to a FIFO is passed over: its open would
// hold the run before the engine starts. The run writes a new file and the link stays.
TEST_F(CalcRunTest, AGroundFileThatIsNoFileIsPassedOver) {
    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = "R";
    r.AnalysisLetter = "H";
    r.PlotTypeLetter = "E";
    Description& d = curDesc();
    d.MedCond.ReDim(0, 2);
    d.MedDielC.ReDim(0, 2);
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    float pct = 0;
    // Called only to learn the name the run will look for. It depends on the ground values set
    // above, so they have to be in place first.
    FindGroundFile(pct);
    const QString name = calcResults().CalcSettings.GroundFileName;
    // Eight characters, a dot and three more, as in 12345P01.EG1. An empty name would make the
    // link below meaningless.
    ASSERT_EQ(name.size(), 12) << name.toStdString();
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    // Opening a FIFO for reading blocks until something opens it for writing, which nothing does
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, m_dir.filePath(name)));
    script({"wait-file result.bin 60000", "copy result.bin QXCalcOT.dat"});
    frmCalcProgress w;
    w.progress().onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
    {
        // A blocked open would hold the thread that runs the event loop, so the timer in runWindow
        // could not fire. This guard is there for that case, and the braces end it together with
        // the run.
        testsupport::Watchdog guard(QStringLiteral("the run with a ground file linked to a FIFO"),
                                    120000);
        ASSERT_TRUE(runWindow(w));
    }
    // The run settled on writing a ground file, although an entry of the right name was there.
    EXPECT_EQ(calcResults().CalcSettings.GroundFileMode, QStringLiteral("W"));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(name)).isSymLink());
}

TEST_F(CalcRunTest, UserCancelByMouseStopsTheEngineWithoutAQuestion) {
    // The engine goes on only when it is asked to stop, and then still delivers an output, as an
    // engine that obeys the request does.
    script({"progress -2", "wait-stop 60000", "wait-file stopped.bin 60000",
            "copy stopped.bin QXCalcOT.dat"});
    frmCalcProgress w;
    w.progress().onEngineStarted = [&] {
        writeResult(QStringLiteral("stopped.bin"), 1);
        // The click comes from the event loop a little later, when the callback has returned and
        // the window is running normally.
        QTimer::singleShot(50, &w, [&] { QTest::mouseClick(w.cmdCancel(), Qt::LeftButton); });
    };
    ASSERT_TRUE(runWindow(w));
    EXPECT_TRUE(w.progress().cancelled());
    EXPECT_EQ(calcResults().DataStatus, 2);
    // A click on the button counts as deliberate. The Escape key in the next test brings up a
    // question instead.
    EXPECT_TRUE(m_port.asked().isEmpty()) << m_port.messages().join('|').toStdString();
    EXPECT_GE(changeState().DescChangeLevel, 4);
}

TEST_F(CalcRunTest, KeyboardCancelAsksAndNoKeepsTheRunGoing) {
    // go.txt holds the engine until the question has been answered, so the run cannot end before
    // the key is pressed.
    script({"progress -2", "wait-file go.txt 60000", "wait-file result.bin 60000",
            "copy result.bin QXCalcOT.dat"});
    // The answer has to be queued before the run, because the question is asked while the window
    // is executing.
    m_port.answerMsgBox(mb::No);
    frmCalcProgress w;
    w.progress().onEngineStarted = [&] {
        writeResult(QStringLiteral("result.bin"), 2);
        QTimer::singleShot(50, &w, [&] {
            // The key is handled within this call, including the question and its answer, so
            // go.txt appears only after that.
            QTest::keyClick(&w, Qt::Key_Escape);
            QFile go(m_dir.filePath(QStringLiteral("go.txt")));
            ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        });
    };
    ASSERT_TRUE(runWindow(w));
    ASSERT_EQ(m_port.asked().size(), 1);
    EXPECT_EQ(m_port.asked()[0].prompt,
              QStringLiteral("Do you really want to abort the calculations?"));
    EXPECT_EQ(m_port.asked()[0].title, QStringLiteral("Cancel"));
    EXPECT_EQ(m_port.asked()[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_FALSE(w.progress().cancelled());
    EXPECT_EQ(calcResults().DataStatus, 0);
}

// An engine that crashes, or that something outside the program ends, is a failure that keeps
// the old run state; the one box names the signal that ended it.
TEST_F(CalcRunTest, CrashedEngineIsAFailureAndKeepsTheOldRunState) {
    // Two ways to lose the engine: it aborts by itself, or the test kills it. Signal and name in
    // the message must match the way it ended.
    const struct {
        const char* name;
        QStringList script;
        bool killedHere;
        const char* told;
    } rows[] = {
        {"crashed", {"progress -2", "crash"}, false, "ended by signal 6 (Aborted)"},
        {"killed from outside",
         {"progress -2", "pid engine.pid", "hang"},
         true,
         "ended by signal 9 (Killed)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_port.clear();
        resetCalcResults();
        changeState().DescChangeLevel = 5;
        // Planted after the reset, which would wipe it. Finding 1.5 again after the run shows that
        // the old settings were not replaced.
        calcResults().CalcSettings.AvgGain = 1.5f;
        script(row.script);
        frmCalcProgress w;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &w, [&] {
            QFile pid(m_dir.filePath(QStringLiteral("engine.pid")));
            if (pid.open(QIODevice::ReadOnly)) {
                poll.stop();
                ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
            }
        });
        if (row.killedHere) {
            // Polling is needed only in the row where the test does the killing. The other engine
            // writes no pid file and ends without help.
            w.progress().onEngineStarted = [&] { poll.start(20); };
        }
        ASSERT_TRUE(runWindow(w));
        // A pid left from this row would be taken for that of the next engine.
        QFile::remove(m_dir.filePath(QStringLiteral("engine.pid")));
        EXPECT_EQ(calcResults().DataStatus, 2);
        ASSERT_EQ(m_port.asked().size(), 1) << m_port.messages().join('|').toStdString();
        EXPECT_EQ(
            m_port.asked()[0].prompt.toStdString(),
            "The calculating engine was " + std::string(row.told) + " before it gave its results.");
        EXPECT_EQ(calcResults().CalcSettings.AvgGain, 1.5f);
        EXPECT_GE(changeState().DescChangeLevel, 4);
    }
}

TEST_F(CalcRunTest, EngineThatIgnoresTheStopRequestIsEnded) {
    script({"progress -2", "pid engine.pid", "hang"});
    frmCalcProgress w;
    // The stop request is never answered here, so a short wait before the engine is ended keeps
    // the test quick.
    w.progress().setStopGraceMs(200);
    // Cancel once the engine has reached the point where it no longer listens, however long a
    // busy machine takes to get it there.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (QFile::exists(m_dir.filePath(QStringLiteral("engine.pid")))) {
            poll.stop();
            QTest::mouseClick(w.cmdCancel(), Qt::LeftButton);
        }
    });
    w.progress().onEngineStarted = [&] { poll.start(); };
    ASSERT_TRUE(runWindow(w));
    EXPECT_TRUE(w.progress().engineTerminated());
    EXPECT_EQ(calcResults().DataStatus, 2);
    EXPECT_TRUE(m_port.asked().isEmpty()) << m_port.messages().join('|').toStdString();
    QFile pidFile(m_dir.filePath(QStringLiteral("engine.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const int pid = pidFile.readAll().trimmed().toInt();
    // Signal 0 sends nothing and only asks whether the process exists. A process that has ended
    // but has not been waited for would still count as existing, so this also shows that the
    // engine was collected.
    EXPECT_NE(::kill(pid, 0), 0);
}

// Failures that must never leave results behind as if the run had succeeded.
TEST_F(CalcRunTest, FailedRunsAreReported) {
    struct Case {
        const char* name;
        QStringList script;
        int32_t runId;
        QString message;
    };
    // In the first row everything fits except the run id. In the second the result is complete and
    // has the right id, but the unreadable progress text has already made the run a failure, and a
    // good output afterwards must not turn it into a success.
    const QList<Case> cases = {
        {"output of another run",
         {"wait-file result.bin 60000", "copy result.bin QXCalcOT.dat"},
         kRunId + 1,
         QStringLiteral("Unknown error occurred in the calculating engine. \r\nCannot proceed.")},
        {"corrupt progress text",
         {"progress 12abc", "wait-stop 60000", "wait-file result.bin 60000",
          "copy result.bin QXCalcOT.dat"},
         kRunId,
         QStringLiteral("The following error occurred in the calculating engine: \r\n'Type "
                        "mismatch'. Cannot proceed.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_port.clear();
        resetCalcResults();
        changeState().DescChangeLevel = 5;
        script(c.script);
        // Otherwise the second row would find the result of the first, its engine would copy that
        // at once, and the rename in writeResult would fail.
        QFile::remove(m_dir.filePath(QStringLiteral("result.bin")));
        frmCalcProgress w;
        w.progress().onEngineStarted = [&] {
            writeResult(QStringLiteral("result.bin"), 2, c.runId);
        };
        ASSERT_TRUE(runWindow(w));
        EXPECT_EQ(calcResults().DataStatus, 2);
        ASSERT_FALSE(m_port.asked().isEmpty());
        // Only the first box is compared, so further ones may follow it.
        EXPECT_EQ(m_port.asked()[0].prompt, c.message);
        EXPECT_GE(changeState().DescChangeLevel, 4);
    }
}

// What the engine is given: the run's frequency and kernel choice in the run settings, the one
// loss material of all wires in the file's loss fields.
TEST_F(CalcRunTest, TheEngineIsGivenTheFrequencyKernelAndWireLoss) {
    calcState().ExtKernelFlag = -1;  // as an EK card or the QXETWK option leave it
    curDesc().DescRecord.LossRho = 1.7241e-8f;
    curDesc().DescRecord.LossPerm = 1.0f;
    // Takes a copy of the input first, so the test can still decode what the engine was given when
    // the run is over.
    script({"copy QXCalcIN.dat given.bin", "wait-file result.bin 60000",
            "copy result.bin QXCalcOT.dat"});
    frmCalcProgress w;
    w.progress().onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
    ASSERT_TRUE(runWindow(w));
    ASSERT_EQ(calcResults().DataStatus, 0) << m_port.messages().join('|').toStdString();
    QFile f(m_dir.filePath(QStringLiteral("given.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    CalcInputData in;
    QString error;
    ASSERT_TRUE(decodeCalcInput(f.readAll(), in, error)) << error.toStdString();
    EXPECT_EQ(in.Settings.CurFreqMHz, 14.2f);
    // The kernel choice set above reaches the engine under this name with its value unchanged.
    EXPECT_EQ(in.Settings.ShortSegFlag, -1);
    EXPECT_EQ(in.LossRho, 1.7241e-8f);
    EXPECT_EQ(in.LossPerm, 1.0f);
}

// The test engine refuses what the real engine refuses: a source on no segment never gets a
// result, and the engine's reason is in the session log that the message points to.
TEST_F(CalcRunTest, InputTheEngineRefusesIsReportedWithItsReasonInTheLog) {
    // The segments of the dipole are numbered from 1 to 3, so 0 places the source on none of them.
    curDesc().ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = 0;
    script({"wait-file never.bin 60000"});  // not reached: the input check ends the run first
    frmCalcProgress w;
    ASSERT_TRUE(runWindow(w));
    EXPECT_EQ(calcResults().DataStatus, 2);
    ASSERT_EQ(m_port.asked().size(), 1);
    EXPECT_TRUE(m_port.asked()[0].prompt.contains(QStringLiteral("no length, no segments")))
        << m_port.asked()[0].prompt.toStdString();
    // What the engine says is logged with a prefix of its own, while the box shows a general text.
    // The last 2000 characters of the log are printed if the line is not found.
    EXPECT_TRUE(sessionLog().pendingLines.contains(
        QStringLiteral("  Engine: source 1 is not on a segment")))
        << sessionLog().pendingLines.right(2000).toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("QXCalcMS.txt"))));
}

TEST_F(CalcRunTest, EngineThatCannotStartIsReported) {
    startValues().EngineTable(cetype::NEC2D, enginecol::ProgramFile) =
        VVariant(QStringLiteral("no-such-engine"));
    frmCalcProgress w;
    ASSERT_TRUE(runWindow(w));
    EXPECT_EQ(calcResults().DataStatus, 2);
    ASSERT_EQ(m_port.asked().size(), 1);
    // The system's own wording is used for the expected reason, so the test does not depend on the
    // language of the machine.
    EXPECT_EQ(m_port.asked()[0].prompt,
              QStringLiteral("Unable to run calculating engine ") + startValues().engineFolder +
                  QStringLiteral("no-such-engine due to '") +
                  QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral("'."));
}

TEST_F(CalcRunTest, ZeroSourcesAreRefusedBeforeAnyEngineStarts) {
    curDesc().SrcValue(1) = {0.0f, 0.0f};
    frmCalcProgress w;
    ASSERT_TRUE(runWindow(w));
    // A refusal before the start has a status of its own, different from the 2 of a run that
    // failed or was cancelled.
    EXPECT_EQ(calcResults().DataStatus, 4);
    ASSERT_EQ(m_port.asked().size(), 1);
    EXPECT_EQ(
        m_port.asked()[0].prompt,
        QStringLiteral("All sources have zero amplitude. At least one source must be non-zero."));
    // The check comes before the input is written, so a refused run leaves no file behind.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("QXCalcIN.dat"))));
}

// A view that only records, for the progress logic alone.
class RecordingView : public CalcProgressView {
public:
    // Lines are counted from 1 to 5. Six places let the line number serve as the index, with place
    // 0 unused.
    std::array<QString, 6> text;
    std::array<int, 6> value{};
    bool timer = false;
    void setOperation(int line, const QString& t, bool, bool) override {
        text[static_cast<std::size_t>(line)] = t;
    }
    void setProgress(int line, int v, bool) override { value[static_cast<std::size_t>(line)] = v; }
    void setFrequencyText(const QString&) override {}
    void setSDCVisible(bool) override {}
    void setOOCVisible(bool) override {}
    // Only notes that a timer was asked for. Nothing ticks, so progress made with this view comes
    // from direct calls or from the engine's events.
    void startPollTimer(int) override { timer = true; }
    void stopPollTimer() override { timer = false; }
    bool pollTimerActive() const override { return timer; }
    void closeWindow() override {}
};

TEST_F(CalcRunTest, ProgressCodesSelectStagesAndIgnoreTheRest) {
    RecordingView view;
    CalcProgress p(view);
    p.prepare(false, false);
    p.progressText(QStringLiteral("30"));  // before any stage: ignored
    EXPECT_EQ(p.currentLine(), 0);
    p.progressText(QStringLiteral("-21"));
    EXPECT_EQ(view.text[1], QStringLiteral("Checking geometry. . ."));
    p.progressText(QStringLiteral("-2"));
    EXPECT_EQ(view.text[1], QStringLiteral("Geometry check complete"));
    p.progressText(QStringLiteral("60"));
    EXPECT_EQ(view.value[2], 60);
    p.progressText(QStringLiteral("-200"));
    EXPECT_EQ(view.text[2], QStringLiteral("Calculating impedances. . ."));
    // Empties the current line and its bar but stays on it, as the line number below confirms.
    p.progressText(QStringLiteral("-5"));
    EXPECT_EQ(view.text[2], QString());
    EXPECT_EQ(view.value[2], 0);
    EXPECT_EQ(p.currentLine(), 2);
    p.progressText(QStringLiteral("-4"));
    EXPECT_EQ(view.text[4], QStringLiteral("Calculating far field pattern. . ."));
    EXPECT_EQ(view.text[3], QStringLiteral("Current calculations complete"));
    EXPECT_TRUE(m_port.asked().isEmpty());
}

// The engine's lines and its end are events: a run is taken in as soon as the engine ends,
// with a poll timer that never fires.
TEST_F(CalcRunTest, TheRunEndsWithTheEngineNotWithThePollTimer) {
    // Adds a flag for the closing, which is how CalcProgress shows that a run is over when there
    // is no real window.
    struct View : RecordingView {
        bool closed = false;
        void closeWindow() override { closed = true; }
    } view;
    script({"progress -2", "data MEMINFO1", "data segs", "data ENDDATA",
            "wait-file result.bin 60000", "copy result.bin QXCalcOT.dat"});
    CalcProgress p(view);
    p.onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
    p.prepare(false, false);
    p.activate();
    ASSERT_TRUE(view.timer);  // asked for, but it never ticks here
    // Keeps processing events while it waits. As the timer does not tick, the window can be closed
    // only through the events of the engine process.
    QTRY_VERIFY_WITH_TIMEOUT(view.closed, 60000);
    EXPECT_EQ(calcResults().DataStatus, 0);
    EXPECT_EQ(calcResults().SegmentCurrents(3).re, 3.0f);
    EXPECT_EQ(runDriverState().CalcDataLines, QStringList{QStringLiteral("SEGS")});
    EXPECT_EQ(view.text[2], QStringLiteral("Calculating impedances. . ."));
}

// The program's side of the run below, in a process of its own that the test kills while the
// engine works. Skipped when run by itself.
TEST_F(CalcRunTest, ProgramKilledInARun) {
    // Set only by the test below when it starts this one as a separate program, and it names the
    // folder the two share.
    const QString folder = qEnvironmentVariable("TARVO_KILLED_RUN_FOLDER");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "the killed program of EngineOutputAfterTheProgramWasKilledIsNotInTheWay";
    }
    // Its own temporary folder would outlive the kill.
    m_dir.remove();
    // SetUp pointed these paths at the folder just removed, so all of them have to be moved to the
    // shared one.
    startValues().engineWorkFolder = folder + QLatin1Char('/');
    workFileNames().tempFilePath = folder + QStringLiteral("/$NTEMP");
    cfg().TF7Path = folder + QLatin1Char('/');
    cfg().GF7Path = folder + QLatin1Char('/');
    // The record is kept in the shared folder, where the next session can read what the killed
    // program noted about its files.
    setOwnFileRecord(folder + QStringLiteral("/OwnFiles.lst"));
    frmCalcProgress w;
    // The result does not matter, since the process is meant to be killed while this call is
    // running.
    runWindow(w);
}

// An engine that keeps no record of what it writes (another maker's) goes on after the program
// was killed and writes its output then: that output is the program's, and the next run clears
// it instead of stopping with "Move it away".
TEST_F(CalcRunTest, EngineOutputAfterTheProgramWasKilledIsNotInTheWay) {
    testsupport::Watchdog guard(QStringLiteral("the killed program's run"), 240000);
    const QString pid = m_dir.filePath(QStringLiteral("engine.pid"));
    // The pid file tells the test that the engine is at work, and go releases it after the kill.
    // "done" is written last, so once it exists both output files do too.
    script({"progress -2", "pid engine.pid", "wait-file go 120000", "write QXCalcMS.txt late",
            "write QXCalcOT.dat late", "write done late"});
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_KILLED_RUN_FOLDER"), m_dir.path());
    program.setProcessEnvironment(env);
    // Starts this same test program again, limited to the one test that plays the killed session.
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=CalcRunTest.ProgramKilledInARun")});
    ASSERT_TRUE(program.waitForStarted(30000));
    QDeadlineTimer started(120000);
    // Ends when the engine has reported, when time is up, or when the program has stopped by
    // itself, so an early failure does not cost the full two minutes. The short waitForFinished
    // serves as the pause between two looks.
    while (!QFileInfo::exists(pid) && !started.hasExpired() &&
           program.state() == QProcess::Running) {
        program.waitForFinished(50);
    }
    ASSERT_TRUE(QFileInfo::exists(pid)) << program.readAllStandardError().toStdString();
    // On Unix this sends SIGKILL, so the program gets no chance to tidy up or to stop its engine.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(30000));

    // The temporary object creates an empty file and closes it at the end of the statement. The
    // script looks only for the name.
    QFile(m_dir.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir.filePath(QStringLiteral("done"))), 120000);
    // Makes sure that the leftover really is there. Without it the run below would pass without
    // having had anything to clear.
    ASSERT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("QXCalcOT.dat"))));

    // The next session's run.
    setOwnFileRecord(m_dir.filePath(QStringLiteral("OwnFiles.lst")));
    // Replaces the script of the killed session, whose engine is through with it by now.
    script({"wait-file result.bin 60000", "copy result.bin QXCalcOT.dat"});
    frmCalcProgress w;
    w.progress().onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
    ASSERT_TRUE(runWindow(w));
    // The record is a global setting that points into this test's folder, so it is taken back
    // before the checks.
    setOwnFileRecord(QString());
    EXPECT_TRUE(m_port.asked().isEmpty()) << m_port.messages().join('|').toStdString();
    EXPECT_EQ(calcResults().DataStatus, 0);
    EXPECT_EQ(calcResults().SegmentCurrents(3).re, 3.0f);
}

// The names a run hands to the engine are the program's only for that run: a file of the user's
// put under the name of one the engine did not write (its message file) stops the next run and
// stays, however long after the first run it came.
TEST_F(CalcRunTest, ANameTheEngineLeftEmptyIsNotTheProgramsAfterTheRun) {
    testsupport::Watchdog guard(QStringLiteral("the two runs"));
    setOwnFileRecord(m_dir.filePath(QStringLiteral("OwnFiles.lst")));
    script({"wait-file result.bin 60000", "copy result.bin QXCalcOT.dat"});
    {
        // The inner block destroys the first window before the user's file is created, so nothing
        // of the first run is still active.
        frmCalcProgress w;
        w.progress().onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
        ASSERT_TRUE(runWindow(w));
    }
    ASSERT_EQ(calcResults().DataStatus, 0);
    const QString users = m_dir.filePath(QStringLiteral("QXCalcMS.txt"));
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's notes");
    }
    // writeResult cannot rename onto an existing file, and the old result would release the engine
    // too early.
    QFile::remove(m_dir.filePath(QStringLiteral("result.bin")));
    {
        frmCalcProgress w;
        w.progress().onEngineStarted = [&] { writeResult(QStringLiteral("result.bin"), 2); };
        ASSERT_TRUE(runWindow(w));
    }
    setOwnFileRecord(QString());
    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared and not just the presence of the file, as a file deleted and written
    // anew would also exist.
    EXPECT_EQ(f.readAll(), QByteArray("the user's notes"));
    EXPECT_TRUE(m_port.messages().join('|').contains(QStringLiteral("is in the way of its files")))
        << m_port.messages().join('|').toStdString();
}

// Without the flag the values fit n * n / 1000 held at 1000: 100 segments give 10, 500 give 250,
// and 1000 and 5000 both give 1000. The flag lengthens the interval for 500 segments from 250 to
// 490.
TEST(CalcProgressInterval, FollowsTheSegmentCount) {
    EXPECT_EQ(CalcProgress::pollIntervalFor(100, false), 10);
    EXPECT_EQ(CalcProgress::pollIntervalFor(500, false), 250);
    EXPECT_EQ(CalcProgress::pollIntervalFor(1000, false), 1000);
    EXPECT_EQ(CalcProgress::pollIntervalFor(5000, false), 1000);
    EXPECT_EQ(CalcProgress::pollIntervalFor(500, true), 490);
}

// Each row changes the fresh state in one way and names the kind of run to check. An empty message
// means that the run has to be allowed, and such rows stand next to a refused one to mark where
// the rule ends.
TEST_F(CalcRunTest, PreRunChecksRefuseWithTheirMessages) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int32_t kind;
        QString message;
    };
    const QList<Case> cases = {
        {"azimuth at zero elevation over real ground",
         [] {
             DescRec& r = curDesc().DescRecord;
             r.PlotTypeLetter = "A";
             r.GroundLetter = "R";
         },
         1,
         QStringLiteral("There is no sky wave far field at zero elevation angle over real ground. "
                        "Increase elevation angle, change ground type, or change to elevation "
                        "plot. See manual for more information.")},
        {"ground wave set: no refusal",
         [] {
             DescRec& r = curDesc().DescRecord;
             r.PlotTypeLetter = "A";
             r.GroundLetter = "R";
             // The only difference from the row before. The distance makes the same plot
             // acceptable at zero elevation.
             r.GndWaveDist = 1000.0f;
         },
         1, QString()},
        {"load data without loads", [] { runDriverState().CurMMCode = 106; }, 0,
         QStringLiteral("No loads have been specified.")},
        {"too many near-field steps",
         [] {
             runDriverState().MaxNFSteps = 100;
             NearFieldState& nf = nearFieldState();
             nf.setup.GridCoordLetter = "C";
             for (int c = 1; c <= 3; ++c) {
                 // The three columns are start, stop and step. With start equal to stop a
                 // direction has one point, so the grid is a single point until one of the rows is
                 // widened.
                 nf.NFRange(c, 1) = 0;
                 nf.NFRange(c, 2) = 0;
                 nf.NFRange(c, 3) = 1;
             }
             // From 0 to 100 in steps of 1 there are 101 points, and the other two directions have
             // one each. The product of 101 is just over the limit of 100 set above.
             nf.NFRange(1, 2) = 100;  // 101 points
             curDesc().DescRecord.GroundLetter = "F";
         },
         2, QStringLiteral("Number of near field steps is 101. Maximum permitted is 100.")},
        {"near field below ground",
         [] {
             NearFieldState& nf = nearFieldState();
             nf.setup.GridCoordLetter = "C";
             for (int c = 1; c <= 3; ++c) {
                 nf.NFRange(c, 1) = 0;
                 nf.NFRange(c, 2) = 0;
                 nf.NFRange(c, 3) = 1;
             }
             // Together with the -0.000009 in the next row this pins down the tolerance: a depth
             // of 0.00001 already counts as below ground, slightly less does not.
             nf.NFRange(3, 2) = -0.00001f;
             curDesc().DescRecord.GroundLetter = "P";
         },
         2,
         QStringLiteral("One or more near field steps are below ground. This is permitted only "
                        "with an NEC-4 or NEC-5 calculating engine and Real, High or Extended "
                        "Accuracy ground.")},
        {"near field just above the tolerance",
         [] {
             NearFieldState& nf = nearFieldState();
             nf.setup.GridCoordLetter = "C";
             for (int c = 1; c <= 3; ++c) {
                 nf.NFRange(c, 1) = 0;
                 nf.NFRange(c, 2) = 0;
                 nf.NFRange(c, 3) = 1;
             }
             nf.NFRange(3, 2) = -0.000009f;
             curDesc().DescRecord.GroundLetter = "P";
         },
         2, QString()},
        {"external engine missing",
         [] {
             engineState().CurCEType = cetype::ExtNEC5;
             cfg().ExtNEC5FileSpec = QStringLiteral("/opt/nec5/nec5.bin");
             // The message takes the file name from the configured path but the directory from
             // here, without its closing slash. The folder /opt/nec5 does not matter.
             startValues().engineFolder = QStringLiteral("/nonexistent-tarvo/");
         },
         0,
         QStringLiteral("Cannot locate nec5.bin in directory /nonexistent-tarvo. nec5.bin must be "
                        "present in this directory for program to operate with the selected "
                        "calculating engine.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows change global state, so each one needs the full setup again. SetUp does not
        // empty the record of the dialog port, which is why that is cleared separately.
        SetUp();
        m_port.clear();
        c.setUp();
        // Neither of the two possible answers, so a check that left the result untouched would be
        // noticed.
        int16_t result = 7;
        CheckBeforeRun(c.kind, result);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(m_port.asked().isEmpty());
        } else {
            EXPECT_EQ(result, -1);
            ASSERT_EQ(m_port.asked().size(), 1);
            EXPECT_EQ(m_port.asked()[0].prompt, c.message);
        }
    }
}

TEST_F(CalcRunTest, EngineRestrictionsAreConfirmedAndApplied) {
    // The description is given two features the external NEC-5 engine does not allow, a second
    // ground medium and wire insulation, so that the question has both to list.
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeMedia(d, 2, true);
    d.DescRecord.GroundLetter = "R";
    d.WireInsul.ReDim(1, 3, 1, 1);
    d.WireInsul(1, 1) = 3.0f;
    d.WireInsul(2, 1) = 0.001f;

    bool gw = false;
    bool medium = false;
    bool insul = false;
    // Cancel makes the function return true, which tells the caller to give up the change of
    // engine.
    m_port.answerMsgBox(mb::Cancel);
    EXPECT_TRUE(
        ConfirmEngineRestrictions(2, -1, cetype::ExtNEC5, QString(), QString(), gw, medium, insul));
    ASSERT_EQ(m_port.asked().size(), 1);
    const QString asked = m_port.asked()[0].prompt;
    EXPECT_TRUE(asked.startsWith(QStringLiteral(
        "The current description contains values which aren't allowed with the external NEC-5 "
        "calculating engine.\r\nUnless you click Cancel, the values will be changed as "
        "follows:\r\n\r\nSecond ground medium will be deleted.\r\nWire insulation will be set to "
        "zero for all wires.\r\n\r\nClick Yes")))
        << asked.toStdString();
    EXPECT_TRUE(asked.endsWith(
        QStringLiteral("Click Cancel to cancel the calculating engine change.\r\n")));

    m_port.clear();
    // OK makes it return false, so the change goes ahead. This call passes two bits, and two
    // restrictions are listed, ground wave and second medium.
    m_port.answerMsgBox(mb::OK);
    EXPECT_FALSE(ConfirmEngineRestrictions(1, (1 << 3) | (1 << 1), cetype::ExtNEC42, QString(),
                                           QString(), gw, medium, insul));
    ASSERT_EQ(m_port.asked().size(), 1);
    EXPECT_EQ(m_port.asked()[0].style, mb::OKCancel | mb::Exclamation);
    EXPECT_TRUE(m_port.asked()[0].prompt.endsWith(
        QStringLiteral("loaded into the program:\r\n\r\nGround wave will be turned off.\r\nSecond "
                       "ground medium will be deleted.\r\n")));

    // The call below names no engine, so the new one has to be the current engine before the
    // restrictions are applied.
    engineState().CurCEType = cetype::ExtNEC5;
    ApplyEngineRestrictions(2);
    EXPECT_EQ(d.DescRecord.NMedia, 1);
    EXPECT_EQ(d.WireInsul(2, 1), 0.0f);
    // Taking the insulation away sets its thickness to 0 and its other value from 3 back to 1, not
    // to 0 as well.
    EXPECT_EQ(d.WireInsul(1, 1), 1.0f);
    EXPECT_EQ(MininecGroundMode(), 0);
}

// The name holds five digits with the decimal point after the first, then the sign and two digits
// of the power of ten. 12.345 is 1.2345 times 10 to the power 1 and becomes 12345P01, and 12345N01
// reads back as 0.12345. With only four digits the name is refused.
TEST(GroundFileNames, EncodeAndDecodeThePermittivity) {
    EXPECT_EQ(MakeGroundFileName(12.345f, QStringLiteral(".EG1")), QStringLiteral("12345P01.EG1"));
    double v = 0;
    ASSERT_TRUE(GroundFileNameValue(QStringLiteral("12345N01.EG1"), v));
    EXPECT_NEAR(v, 0.12345, 1e-12);
    EXPECT_FALSE(GroundFileNameValue(QStringLiteral("1234P01.EG1"), v));
}

}  // namespace

namespace {

// The run window shows its notices and every stage of a run whole, in bold, on any line.
TEST(CalcProgressWindow, NoticesAndStagesShowWhole) {
    resetEngineState();  // the built-in engine's window, with all five lines
    frmCalcProgress w;
    // Both notices are switched on because they share the window with the five lines, and the
    // layout has to hold with everything showing.
    w.setSDCVisible(true);
    w.setOOCVisible(true);
    w.setFrequencyText(QStringLiteral("Frequency = 299.7925 MHz"));
    // Taking the texts from the program means that a new stage text is tested without a change
    // here. Each one is put on all five lines, also on those where it does not appear in a run, so
    // the longest text has to fit everywhere.
    for (const QString& text : CalcProgress::stageTexts()) {
        for (int line = 1; line <= 5; ++line) {
            w.setOperation(line, text, true, true);
            w.setProgress(line, 50, true);
        }
        const QStringList faults = testsupport::layoutFaults(&w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
