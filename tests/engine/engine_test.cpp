#include "calc/calcengines.h"
#include "calc/calcinput.h"
#include "calc/enginechannels.h"
#include "calc/outputreader.h"
#include "calc/processrunner.h"
#include "calcrun/nec2cdirect.h"
#include "common/binaryio.h"
#include "common/enginecaps.h"
#include "common/ownfiles.h"
#include "common/startvalues.h"
#include "common/versions.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "nec/resulttables.h"
#include "platform/childprocess.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <string>

namespace {

const QString kEngineDir = QStringLiteral(TARVO_ENGINE_DIR);

QString enginePath(bool dbl) {
    return kEngineDir +
           (dbl ? QStringLiteral("/QXCalcD_70_x64") : QStringLiteral("/QXCalc_70_x64"));
}

struct Dipole {
    float length = 1.0f;
    int segs = 21;
    float centreZ = 0.0f;
    QString ground = QStringLiteral("F");
    float freqMHz = 149.896f;
};

// A centre-fed dipole along z, 1 V RMS on its middle segment.
void makeDipole(const Dipole& p) {
    resetCurDesc();
    resetCalcResults();
    resetEngineState();
    resetStartValues();
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 1, true);
    d.WireEnds(3, 1, 1) = p.centreZ - p.length / 2;
    d.WireEnds(3, 2, 1) = p.centreZ + p.length / 2;
    d.WireDia(1) = 0.002f;
    d.WireSegs(1) = p.segs;
    t.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = {1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = static_cast<float>((p.segs + 1) / 2);
    d.DescRecord.BoundaryLetter = "L";
    d.DescRecord.GroundLetter = p.ground;
    d.DescRecord.PlotTypeLetter = "E";
    d.DescRecord.AnalysisLetter = "H";

    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.EngineInterfaceCode = 6012;
    s.CurFreqMHz = p.freqMHz;
    s.RunSourceCount = 1;
    s.RunItemCount = 1;
    s.RunSegmentCount = p.segs;
    s.FFCutCount = 1;
    s.DescChangeLevel = 5;
}

// An elevation cut from the horizon to the zenith in 5 degree steps.
void askElevationPattern() {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.PatternRequest = 1;
    s.ThetaCount = 19;
    s.PhiCount = 1;
    s.PatternAngles = {90.0f, 0.0f, -5.0f, 0.0f};
    s.FFPointsPerCut = 19;
    s.FFColumnCount = 20;
    s.FFCutCount = 1;
}

struct RunOutcome {
    QString blocked;  // the exchange file of someone else's that the program would not touch
    bool started = false;
    bool ended = false;
    int32_t errNumber = 0;
    std::vector<QString> progress;
    std::vector<QString> data;
};

// Runs go to a solver that never ends (until TARVO_NEC2C is unset again).
bool useSolverThatNeverEnds(const QString& folder) {
    const QString solver = folder + QStringLiteral("/nec2c");
    QFile f(solver);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\nexec sleep 100000\n") < 0) {
        return false;
    }
    f.close();
    qputenv("TARVO_NEC2C", solver.toLocal8Bit());
    return QFile::setPermissions(solver, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool solverAtWork(const QString& work) {
    const QStringList folders =
        QDir(work).entryList({QStringLiteral("QXCalc-nec2c-*")}, QDir::Dirs);
    return std::any_of(folders.begin(), folders.end(), [&](const QString& name) {
        return QFileInfo::exists(work + QLatin1Char('/') + name + QStringLiteral("/run.nec"));
    });
}

// One run the way the program makes it: input file, channels, abort pipe, poll, output reader.
// stopAfterStage: write the stop request once this stage code has arrived. killAtWork: kill the
// engine, as a user or a crash would, once its solver folder holds the deck.
RunOutcome runEngine(const QString& work, const QString& stopAfterStage = QString(),
                     bool dbl = false, bool killAtWork = false,
                     platform::ChildLauncher* launcher = nullptr,
                     const std::function<void()>& justBeforeStart = {}) {
    RunOutcome o;
    startValues().engineWorkFolder = work + QLatin1Char('/');
    calcResults().RunId = 0x5EED1234;
    CalcRunCounts(0, 0);
    DimensionResultTables(true, false, 0);
    EngineChannels channels;
    int err = 0;
    EXPECT_TRUE(channels.open(err));
    int32_t abortRead = 0;
    int32_t abortWrite = 0;
    AbortPipe::OpenPipe(abortRead, abortWrite, 0);
    CalcInputData in;
    BuildCalcInputData(curDesc(), RunChannels{ProgressChannelFd, AbortPipeFd, DataChannelFd},
                       MatrixAllocRecord{}, 0, in);
    QString error;
    // Where a file of the user's stands in the way of the output the program would not start
    // the engine; here it runs all the same, to show what the engine does with such files.
    ClearEngineExchangeFiles(o.blocked, error);
    EXPECT_TRUE(WriteCalcInputFile(calcInputPath(), in, error)) << error.toStdString();
    RecordOwnFile(calcInputPath());
    channels.setProgressHandler([&](const QString& line) { o.progress.push_back(line); });
    channels.setDataHandler([&](const QString& line) { o.data.push_back(line); });
    int32_t h = 0;
    int32_t lastError = 0;
    int32_t timeoutCode = 0;
    if (justBeforeStart) {
        justBeforeStart();
    }
    if (launcher != nullptr) {
        const ChildChannels c = channels.childChannels(abortRead);
        int error = 0;
        h = launcher->launch(
            QFile::encodeName(work).toStdString(),
            {{c.progress, ProgressChannelFd}, {c.data, DataChannelFd}, {c.abortRead, AbortPipeFd}},
            error);
    } else {
        ProcessRunner::StartProcess(enginePath(dbl), ownEngineRunArgs(), h, false, false, work, -1,
                                    -1, 0, lastError, timeoutCode, false,
                                    channels.childChannels(abortRead));
    }
    channels.releaseWriteEnds();
    AbortPipe::ClosePipeHandle(abortRead);
    o.started = h != 0;
    if (!o.started) {
        return o;
    }
    bool stopSent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        channels.drain();
        if (killAtWork && solverAtWork(work)) {
            int32_t r = 0;
            ProcessRunner::TerminateChild(h, r);
            AbortPipe::ClosePipeHandle(abortWrite);
            return o;
        }
        if (!stopAfterStage.isEmpty() && !stopSent &&
            std::find(o.progress.begin(), o.progress.end(), stopAfterStage) != o.progress.end()) {
            int32_t written = 0;
            AbortPipe::WriteStop(StopRequest, abortWrite, written);
            stopSent = written == 4;
        }
        bool failed = false;
        ProcessRunner::PollProcess(h, o.ended, 20, failed);
        if (o.ended) {
            break;
        }
    }
    if (!o.ended) {
        int32_t r = 0;
        ProcessRunner::TerminateChild(h, r);
        return o;
    }
    channels.drain();
    AbortPipe::ClosePipeHandle(abortWrite);
    int32_t warn = 0;
    int32_t portRows = 0;
    bool parallel = false;
    VArray<float, 2> portData;
    int32_t unused = 0;
    ReadOutputFile(warn, portRows, parallel, portData, unused, o.errNumber);
    return o;
}

std::complex<double> feedImpedance() {
    const Cplx i = calcResults().SourceResults(1);
    // Source results are effective values, like the 1 V source value.
    return 1.0 / std::complex<double>(i.re, i.im);
}

bool contains(const std::vector<QString>& lines, const QString& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveNec2c()) {
            GTEST_SKIP() << "/usr/bin/nec2c is not installed";
        }
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(EngineRun, HalfWaveDipoleInFreeSpaceHasTheReferenceFeedImpedance) {
    makeDipole(Dipole{});
    const RunOutcome o = runEngine(dir.path());
    ASSERT_TRUE(o.ended);
    ASSERT_EQ(o.errNumber, 0);
    const CalcSettingsRecord& s = calcResults().CalcSettingsExchange;
    EXPECT_EQ(s.EngineStatus, 2);
    EXPECT_EQ(s.EngineVersionText, QStringLiteral("7.0.0"));
    const std::complex<double> z = feedImpedance();
    EXPECT_NEAR(z.real(), 82.558, 0.01);
    EXPECT_NEAR(z.imag(), 46.755, 0.01);
    // Currents are RMS (1 V RMS drives what 1 V peak drives in the reference deck) and
    // symmetric about the feed.
    const CplxSng i1 = calcResults().SegmentCurrents(1);
    const CplxSng i21 = calcResults().SegmentCurrents(21);
    EXPECT_NEAR(i1.re, 9.0280e-4, 1e-7);
    EXPECT_NEAR(i1.im, -6.5987e-4, 1e-7);
    EXPECT_NEAR(i1.re, i21.re, 1e-7);
    EXPECT_TRUE(contains(o.progress, QStringLiteral("-2")));
    EXPECT_TRUE(contains(o.progress, QStringLiteral("-3")));
    EXPECT_TRUE(contains(o.data, QStringLiteral("MEMINFO1")));
    EXPECT_GT(calcResults().RawChargeDensities(5).re, 0.0f);
    // Nothing of the run is left in the work folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
}

// The engine writes its output and the reason it stopped only under names free for them or
// holding what it wrote itself in this run: a user's file of any kind under either name stays as
// it was, whatever the program did before.
TEST_F(EngineRun, EngineLeavesAUsersFileUnderItsNamesAlone) {
    makeDipole(Dipole{});
    // A solver that is not there: the engine ends with a reason to tell.
    qputenv("TARVO_NEC2C", QFile::encodeName(dir.filePath(QStringLiteral("no-nec2c"))));
    const QString work = dir.path() + QLatin1Char('/');
    const QStringList names{work + QLatin1String(CalcOutputFileName),
                            work + QLatin1String(EngineMessageFileName)};
    int round = 0;
    for (const testsupport::UserKind kind : testsupport::kUserKinds) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        QStringList before;
        const QString outside = dir.filePath(QStringLiteral("outside%1").arg(++round));
        for (const QString& name : names) {
            testsupport::plantUserEntry(name, kind, outside);
            before << testsupport::lookAtEntry(name);
        }
        const RunOutcome o = runEngine(dir.path());
        EXPECT_TRUE(o.ended);
        EXPECT_FALSE(o.blocked.isEmpty());
        for (qsizetype i = 0; i < names.size(); ++i) {
            EXPECT_EQ(testsupport::lookAtEntry(names[i]).toStdString(), before[i].toStdString())
                << names[i].toStdString();
        }
        for (const QString& name : names) {
            QFileInfo info(name);
            if (info.isDir() && !info.isSymLink()) {
                QDir(name).removeRecursively();
            } else {
                QFile::remove(name);
            }
        }
    }
    qunsetenv("TARVO_NEC2C");
}

TEST_F(EngineRun, DoublePrecisionEngineGivesTheSameImpedance) {
    makeDipole(Dipole{});
    calcResults().CalcSettings.EngineInterfaceCode = 16012;
    calcResults().CalcSettings.RunOptions = 1 << 10;
    const RunOutcome o = runEngine(dir.path(), QString(), true);
    ASSERT_TRUE(o.ended);
    ASSERT_EQ(o.errNumber, 0);
    const std::complex<double> z = feedImpedance();
    EXPECT_NEAR(z.real(), 82.558, 0.01);
    EXPECT_NEAR(z.imag(), 46.755, 0.01);
}

TEST_F(EngineRun, VerticalDipoleOverPerfectGroundAndItsElevationPattern) {
    Dipole p;
    p.centreZ = 10.0f;
    p.ground = QStringLiteral("P");
    makeDipole(p);
    askElevationPattern();
    const RunOutcome o = runEngine(dir.path());
    ASSERT_TRUE(o.ended);
    ASSERT_EQ(o.errNumber, 0);
    const CalcSettingsRecord& s = calcResults().CalcSettingsExchange;
    EXPECT_EQ(s.EngineStatus, 2);
    EXPECT_TRUE(s.FFResultsValid);
    const std::complex<double> z = feedImpedance();
    EXPECT_NEAR(z.real(), 82.517, 0.01);
    EXPECT_NEAR(z.imag(), 46.758, 0.01);
    const VArray<float, 3>& ff = calcResults().RawFarField;
    // Point 1 is the horizon (elevation 0), point 19 the zenith.
    EXPECT_FLOAT_EQ(ff(1, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(ff(19, 0, 1), 90.0f);
    EXPECT_NEAR(ff(1, 1, 1), 8.19, 0.01);  // total gain on the horizon
    EXPECT_NEAR(ff(1, 3, 1), 8.19, 0.01);  // all of it vertical
    EXPECT_FLOAT_EQ(ff(1, 2, 1), -99.99f);
    EXPECT_FLOAT_EQ(ff(19, 1, 1), -99.99f);        // nothing straight up
    EXPECT_NEAR(ff(1, 8, 1), 8.19, 0.01);          // linear: the major axis carries everything
    EXPECT_NEAR(ff(1, 17, 1), 8.19 - 3.01, 0.02);  // half in each circular sense
    EXPECT_FLOAT_EQ(ff(1, 11, 1), 1.0f);           // linear sense
    EXPECT_TRUE(contains(o.progress, QStringLiteral("-4")));
}

// A solver that never ends: only the stop request can end the run, so no clock decides whether
// the stop was obeyed.
TEST_F(EngineRun, StopRequestEndsTheEngineAndNec2c) {
    makeDipole(Dipole{});
    ASSERT_TRUE(useSolverThatNeverEnds(dir.path()));
    const RunOutcome o = runEngine(dir.path(), QStringLiteral("-2"));
    qunsetenv("TARVO_NEC2C");
    ASSERT_TRUE(o.ended);
    ASSERT_EQ(o.errNumber, 0);
    EXPECT_EQ(calcResults().CalcSettingsExchange.EngineStatus, 1);
    // No solver is left working in the run's folder (it runs inside it, on relative names).
    EXPECT_TRUE(testsupport::noProcessWorkingIn(dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// A killed engine leaves its solver folder behind; the next run removes it, and no folder of an
// engine still at work (its lock held) nor one just being made (no deck yet), nor a copy a user
// made of the killed engine's folder (its mark came along with it).
TEST_F(EngineRun, NextRunRemovesTheFoldersOfKilledEngines) {
    makeDipole(Dipole{});
    // The program always gives its engines a record; what a killed one claimed is on it.
    setOwnFileRecord(dir.filePath(QStringLiteral("OwnFiles.lst")));
    const auto reset = qScopeGuard([] { setOwnFileRecord(QString()); });
    ASSERT_TRUE(useSolverThatNeverEnds(dir.path()));
    const RunOutcome killed = runEngine(dir.path(), QString(), false, true);
    qunsetenv("TARVO_NEC2C");
    ASSERT_TRUE(killed.started);
    const QStringList solverFolders{QStringLiteral("QXCalc-nec2c-*")};
    ASSERT_TRUE(testsupport::noProcessWorkingIn(dir.path(), 120000));
    const QStringList left = QDir(dir.path()).entryList(solverFolders, QDir::Dirs);
    ASSERT_EQ(left.size(), 1);

    // Another engine at work, and a folder an engine has only just made.
    const QString live = dir.filePath(QStringLiteral("QXCalc-nec2c-live01"));
    const QString fresh = dir.filePath(QStringLiteral("QXCalc-nec2c-new001"));
    const QString copy = dir.filePath(QStringLiteral("QXCalc-nec2c-copy01"));
    ASSERT_TRUE(QDir().mkpath(live));
    ASSERT_TRUE(QDir().mkpath(fresh));
    ASSERT_TRUE(QDir().mkpath(copy));
    for (const QFileInfo& file : QDir(dir.filePath(left.first()))
                                     .entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        ASSERT_TRUE(QFile::copy(file.absoluteFilePath(), copy + u'/' + file.fileName()));
    }
    ASSERT_TRUE(QFileInfo::exists(copy + u'/' + QLatin1String(kOwnFolderMark)));
    {
        QFile deck(live + QStringLiteral("/run.nec"));
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
    }
    const int lockFd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);

    const RunOutcome o = runEngine(dir.path());
    ::close(lockFd);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.errNumber, 0);
    const QStringList expected{QStringLiteral("QXCalc-nec2c-copy01"),
                               QStringLiteral("QXCalc-nec2c-live01"),
                               QStringLiteral("QXCalc-nec2c-new001")};
    EXPECT_EQ(QDir(dir.path()).entryList(solverFolders, QDir::Dirs).join(u' ').toStdString(),
              expected.join(u' ').toStdString());
}

// An engine killed while it writes its output (here by the file size limit) leaves the part it
// was writing in: the part is on the record as the program's, so the instance folder it lies in
// goes at the program's end or next start instead of staying for good.
TEST_F(EngineRun, ThePartOfAnOutputAKillCutShortIsTheProgramsToRemove) {
    makeDipole(Dipole{});
    // An azimuth cut of 361 points: some 30 KB of output.
    CalcSettingsRecord& pattern = calcResults().CalcSettings;
    pattern.PatternRequest = 1;
    pattern.ThetaCount = 1;
    pattern.PhiCount = 361;
    pattern.PatternAngles = {90.0f, 0.0f, 0.0f, 1.0f};
    pattern.FFPointsPerCut = 361;
    pattern.FFColumnCount = 20;
    pattern.FFCutCount = 1;
    setOwnFileRecord(dir.filePath(QStringLiteral("OwnFiles.lst")));
    const auto reset = qScopeGuard([] {
        setOwnFileRecord(QString());
        qunsetenv("TARVO_NEC2C");
    });
    // nec2c writes its listing whole; only the engine's output meets the limit.
    const QString solver = dir.filePath(QStringLiteral("nec2c"));
    {
        QFile f(solver);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nulimit -S -f unlimited\nexec /usr/bin/nec2c \"$@\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(solver, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("TARVO_NEC2C", QFile::encodeName(solver));
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Set once the engine's input is written, for the engine the test starts.
    const RunOutcome o = runEngine(work, QString(), false, false, nullptr, [before] {
        struct rlimit small = before;
        small.rlim_cur = 16 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    ASSERT_TRUE(o.ended);
    // What the engine wrote its output in, beside the output's name.
    QStringList parts = QDir(work).entryList({QStringLiteral("*QXCalcOT.dat*")},
                                             QDir::Files | QDir::Hidden | QDir::System);
    parts.removeAll(QStringLiteral("QXCalcOT.dat"));
    ASSERT_FALSE(parts.isEmpty())
        << "the engine was not cut short in its output: "
        << QDir(work).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    for (const QString& part : parts) {
        SCOPED_TRACE(part.toStdString());
        QString why;
        EXPECT_TRUE(RemoveOwnFile(OwnRoad::EngineExchange, work + u'/' + part, &why))
            << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work + u'/' + part));
    }
}

// Starts the launcher of a sweep's step runs: the engine program with its launcher arguments.
bool startLauncher(platform::ChildLauncher& launcher, const QString& program,
                   const QString& folder) {
    platform::ChildSpec child;
    child.program = QFile::encodeName(program).toStdString();
    child.argv = {child.program, "/31", "/L"};
    child.folder = QFile::encodeName(folder).toStdString();
    child.quiet = true;
    int error = 0;
    return launcher.start(child, LauncherSocketFd, error) && launcher.ready(kLauncherHello, 60000);
}

// The launcher a sweep keeps for its steps: a run it starts is a run of the engine (the same
// results, its stages on the channels) that the program ends like any other; a program that is
// no launcher is found out at once.
TEST_F(EngineRun, RunsOfTheSweepLauncherAreRunsOfTheEngine) {
    makeDipole(Dipole{});
    const RunOutcome plain = runEngine(dir.path());
    ASSERT_TRUE(plain.ended);
    ASSERT_EQ(plain.errNumber, 0);
    const std::complex<double> z = feedImpedance();
    {
        platform::ChildLauncher launcher;
        ASSERT_TRUE(startLauncher(launcher, enginePath(false), dir.path()));
        calcResults().SourceResults(1) = Cplx{0, 0};
        const RunOutcome launched = runEngine(dir.path(), QString(), false, false, &launcher);
        ASSERT_TRUE(launched.started);
        ASSERT_TRUE(launched.ended);
        ASSERT_EQ(launched.errNumber, 0);
        EXPECT_EQ(feedImpedance(), z);
        for (const char* stage : {"-21", "-2", "-3"}) {
            EXPECT_TRUE(contains(launched.progress, QString::fromLatin1(stage))) << stage;
        }
    }
    {
        // Ended while its solver works: nothing of it stays at work.
        ASSERT_TRUE(useSolverThatNeverEnds(dir.path()));
        platform::ChildLauncher launcher;
        const bool ready = startLauncher(launcher, enginePath(false), dir.path());
        qunsetenv("TARVO_NEC2C");
        ASSERT_TRUE(ready);
        const RunOutcome killed = runEngine(dir.path(), QString(), false, true, &launcher);
        ASSERT_TRUE(killed.started);
    }
    EXPECT_TRUE(testsupport::noProcessWorkingIn(dir.path(), 120000));

    platform::ChildLauncher notOne;
    EXPECT_FALSE(startLauncher(notOne, QStringLiteral("/bin/true"), dir.path()));
    int error = 0;
    EXPECT_EQ(notOne.launch(QFile::encodeName(dir.path()).toStdString(), {}, error), 0);
}

// The feed impedance nec2c prints for a deck run directly in dir.
std::complex<double> nec2cImpedance(const QString& dir, const QByteArray& deck) {
    const Nec2cResult r = runNec2c(dir, deck, 60000);
    EXPECT_TRUE(r.ok);
    return r.z;
}

// The extended thin-wire kernel (chosen by the segment lengths or forced on) and one loss
// material on all wires reach nec2c: a thick dipole gives what nec2c gives for EK and LD 5.
TEST_F(EngineRun, KernelChoiceAndWireLossReachTheSolver) {
    struct Case {
        const char* name;
        int16_t kernelFlag;
        float lossRho;
        const char* cards;
    };
    const Case cases[] = {
        {"thin-wire kernel", 0, 0.0f, ""},
        {"extended kernel by the segment lengths", 1, 0.0f, "EK 0\n"},
        {"extended kernel forced on", -1, 0.0f, "EK 0\n"},
        {"extended kernel forced off", -2, 0.0f, ""},
        {"a poor conductor on all wires", 0, 1e-4f, "LD 5 0 0 0 10000\n"},
    };
    std::complex<double> plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDipole(Dipole{});
        curDesc().WireDia(1) = 0.02f;  // 1 cm radius: segments shorter than the diameter
        curDesc().DescRecord.LossRho = c.lossRho;
        curDesc().DescRecord.LossPerm = 1.0f;
        calcResults().CalcSettings.ShortSegFlag = c.kernelFlag;
        const RunOutcome o = runEngine(dir.path());
        ASSERT_TRUE(o.ended);
        ASSERT_EQ(o.errNumber, 0);
        ASSERT_EQ(calcResults().CalcSettingsExchange.EngineStatus, 2);
        const std::complex<double> z = feedImpedance();
        const std::complex<double> want = nec2cImpedance(
            dir.path(),
            QByteArray("CE\nGW 1 21 0 0 -0.5 0 0 0.5 0.01\nGE 0\nFR 0 1 0 0 149.896 0\n") +
                c.cards + "EX 0 1 11 0 1 0\nXQ 0\nEN\n");
        QFile::remove(dir.filePath(QStringLiteral("direct.nec")));
        QFile::remove(dir.filePath(QStringLiteral("direct.out")));
        EXPECT_LT(std::abs(z - want) / std::abs(want), 1e-4)
            << z.real() << " + j" << z.imag() << " against " << want.real() << " + j"
            << want.imag();
        if (c.kernelFlag == 0 && c.lossRho == 0.0f) {
            plain = z;
        } else if (std::string(c.cards).size() > 0) {
            EXPECT_GT(std::abs(z - plain), 0.5);  // the card changes the answer
        }
    }
}

TEST_F(EngineRun, MissingSolverIsReportedInTheStatus) {
    makeDipole(Dipole{});
    qputenv("TARVO_NEC2C", dir.path().toLocal8Bit() + "/no-such-nec2c");
    const RunOutcome o = runEngine(dir.path());
    qunsetenv("TARVO_NEC2C");
    ASSERT_TRUE(o.ended);
    ASSERT_EQ(o.errNumber, 0);
    EXPECT_EQ(calcResults().CalcSettingsExchange.EngineStatus, -201);
}

TEST(EngineQuery, VersionAnswerIsAcceptedForItsEngine) {
    for (const bool dbl : {false, true}) {
        QTemporaryDir dir;
        int32_t h = 0;
        int32_t lastError = 0;
        int32_t timeoutCode = 0;
        ProcessRunner::StartProcess(enginePath(dbl), engineVersionQueryArgs(), h, true, true,
                                    dir.path(), 60000, 60000, 0, lastError, timeoutCode, false);
        ASSERT_NE(h, 0) << lastError;
        VersionAnswer answer;
        int32_t errNo = 0;
        QString errText;
        ASSERT_TRUE(
            ReadVersionAnswer(dir.path() + QStringLiteral("/QXCalcIO.dat"), answer, errNo, errText))
            << errText.toStdString();
        EXPECT_TRUE(EngineAccepts(RequiredEngineCode(dbl ? 2 : 1), answer));
        EXPECT_FALSE(EngineAccepts(RequiredEngineCode(dbl ? 1 : 2), answer));
        int32_t platform = 0;
        EXPECT_EQ(VersionTextOfAnswer(answer.rawText, platform), QStringLiteral("7.0.0 (x64)"));
        EXPECT_EQ(platform, 1);
    }
}

TEST(EngineQuery, MatrixProbeReturnsTheSegmentsItCanHold) {
    QTemporaryDir dir;
    BinaryWriter w;
    for (int32_t v : {400, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) {
        w.putInt32(v);
    }
    MatrixAllocRecord rec;
    rec.MatrixFlags = 0x13;
    rec.WSPad = 7;
    putMatrixAllocRecord(w, rec);
    QFile f(dir.path() + QStringLiteral("/QXCalcIO.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(w.bytes());
    f.close();
    int32_t h = 0;
    int32_t lastError = 0;
    int32_t timeoutCode = 0;
    ProcessRunner::StartProcess(enginePath(false), matrixProbeArgs(), h, true, true, dir.path(),
                                60000, 60000, 0, lastError, timeoutCode, false);
    ASSERT_NE(h, 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray back = f.readAll();
    ASSERT_EQ(back.size(), 48);
    BinaryReader r(back);
    const MatrixAllocRecord got = getMatrixAllocRecord(r);
    EXPECT_EQ(got.AllocResult, 300);  // a 300-segment matrix fits on any machine that runs this
    EXPECT_EQ(got.AllocErrType, 0);
    EXPECT_EQ(got.WSPad, 7);
}

TEST_F(EngineRun, CurrentSourceDrivesItsSegmentThroughTheGyrator) {
    makeDipole(Dipole{});
    curDesc().SrcType(1) = QStringLiteral("I");
    const RunOutcome o = runEngine(dir.path());
    ASSERT_TRUE(o.ended);
    ASSERT_EQ(o.errNumber, 0);
    EXPECT_EQ(calcResults().CalcSettingsExchange.EngineStatus, 2);
    // 1 A RMS on the feed segment; the source result is the voltage across it (RMS).
    const CplxSng feed = calcResults().SegmentCurrents(11);
    EXPECT_NEAR(feed.re, 1.0, 1e-4);
    EXPECT_NEAR(feed.im, 0.0, 1e-4);
    const Cplx v = calcResults().SourceResults(1);
    const std::complex<double> z = std::complex<double>(v.re, v.im);
    EXPECT_NEAR(z.real(), 82.558, 0.05);
    EXPECT_NEAR(z.imag(), 46.755, 0.05);
}
