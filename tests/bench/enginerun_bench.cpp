// Whole calculations (progress window, input file, own engine with nec2c inside, result reading,
// pattern tables) of a straight wire of N segments, timed against nec2c run directly on the deck
// the engine gives it, and a 21-step frequency sweep of a 400-segment wire against one nec2c run
// with a 21-step FR card. Prints the medians and their ratios, side by side.
// Usage: bench_enginerun [repeats (default 5)] [further segment counts ...]
//        bench_enginerun --sweep [repeats]: only the sweep, against its 21 solves as bare nec2c
//        processes as many at a time as the program runs engines.
//        bench_enginerun --long-sweep [steps (default 1001)]: a sweep of many steps on a short
//        wire, timed per hundred steps: the time of a step stays flat as the sweep goes on.
// (bench_enginerun 1 9000 also runs a 9000-segment wire: nec2c alone needs minutes for it.)

#include "calc/enginechoice.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calc/sweepahead.h"
#include "calc/ui/frmcalcprogress.h"
#include "calcrun/nec2cdirect.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "model/description.h"
#include "platform/outsidelib.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A twentieth of a wavelength a segment.
void makeWire(int n) {
    resetCurDesc();
    resetCalcResults();
    makeStraightWire(n, 0.05f * static_cast<float>(n), n / 2 + 1, 149.896f);
    calcState().CurFreqMHz = 149.896f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QList<QByteArray> w = f.readAll().split(' ');
    return w.size() >= 3 ? QString::fromLatin1(w[0] + ' ' + w[1] + ' ' + w[2]) : QString();
}

// A fresh program state whose own engine works in `folder`.
void freshRunState(const QString& folder) {
    resetCalcState();
    resetEngineState();
    resetStartValues();
    resetPatternState();
    resetNearFieldState();
    resetRunDriverState();
    resetEngineChoiceState();
    resetProgramEndState();
    engineState().CurCEType = cetype::NEC2;
    startValues().engineFolder = QStringLiteral(TARVO_ENGINE_DIR) + QLatin1Char('/');
    startValues().engineWorkFolder = folder + QLatin1Char('/');
    startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
        VVariant(QStringLiteral("QXCalc_70_x64"));
    workFileNames().tempFilePath = folder + QStringLiteral("/$NTEMP");
    workFileNames().lastZPath = folder + QStringLiteral("/LastZ.txt");
    workFileNames().lastZSortedPath = folder + QStringLiteral("/LastZ_sorted.txt");
    workFileNames().lastZBase = folder + QStringLiteral("/LastZ");
    cfg().TF7Path = folder + QLatin1Char('/');
    cfg().GF7Path = folder + QLatin1Char('/');
    changeState().DescChangeLevel = 5;
    runDriverState().CurMMCode = 111;
}

QByteArray wireCards(int n) {
    const double half = 0.025 * n;
    return "CE\nGW 1 " + QByteArray::number(n) + " 0 0 " + QByteArray::number(-half) + " 0 0 " +
           QByteArray::number(half) + " 0.001\nGE 0\n";
}

QByteArray feedCard(int n) {
    return "EX 0 0 " + QByteArray::number(n / 2 + 1) + " 0 1.414214 0\n";
}

// The calculation through the progress window as ShowCalcProgress shows it; false when it failed.
bool runWindow(bool sweep, ScriptedDialogPort& port, std::vector<double>* toEngine,
               const QElapsedTimer& t) {
    {
        frmCalcProgress window;
        if (toEngine != nullptr) {
            window.progress().onEngineStarted = [&] {
                if (toEngine->empty() || !sweep) {
                    toEngine->push_back(msSince(t));
                }
            };
        }
        window.prepare(sweep, false);
        window.exec();
    }
    if (calcResults().DataStatus != 0) {
        std::fprintf(stderr, "run failed: %s\n",
                     port.messages().join(QLatin1Char('|')).toLocal8Bit().constData());
        return false;
    }
    return true;
}

// 21 steps of 1 MHz around 150 MHz on a wire of n segments: the program with `engines` engines
// at once (0: as many as it chooses) against one nec2c run with a 21-step FR card.
bool benchSweep(const QString& folder, int n, int repeats, int engines, ScriptedDialogPort& port,
                double& ours, double& direct) {
    std::vector<double> a;
    std::vector<double> b;
    setSweepEngineCountOverride(engines);
    for (int k = 0; k < repeats; ++k) {
        freshRunState(folder);
        makeWire(n);
        CalcState& cs = calcState();
        cs.SweepOptions = 1;
        cs.SweepStartMHz = 140.0f;
        cs.SweepStopMHz = 160.0f;
        cs.SweepStepMHz = 1.0f;
        cs.SweepStepCount = 21;
        SetRunFieldType();
        QElapsedTimer t;
        t.start();
        if (!runWindow(true, port, nullptr, t) || calcState().SweepStep != 22) {
            std::fprintf(stderr, "the sweep of %d segments did not end normally\n", n);
            return false;
        }
        a.push_back(msSince(t));
        if (!writeDirectDeck(folder,
                             wireCards(n) + "FR 0 21 0 0 140 1\n" + feedCard(n) + "XQ 0\nEN\n")) {
            return false;
        }
        t.restart();
        if (!runNec2cOnDirectDeck(folder, 600000)) {
            std::fprintf(stderr, "nec2c failed on the sweep of %d segments\n", n);
            return false;
        }
        b.push_back(msSince(t));
    }
    setSweepEngineCountOverride(0);
    ours = median(a);
    direct = median(b);
    return true;
}

// The 21 steps' solves as bare nec2c processes, `engines` at a time, each on a deck of one
// frequency in a folder of its own; false when one failed.
bool runBareSteps(const QString& folder, int n, int engines, double& ms) {
    std::vector<QByteArray> dirs;
    for (int k = 0; k < 21; ++k) {
        const QString dir = folder + QStringLiteral("/bare%1").arg(k);
        if (!QDir().mkpath(dir) ||
            !writeDirectDeck(dir, wireCards(n) + "FR 0 1 0 0 " + QByteArray::number(140 + k) +
                                      " 0\n" + feedCard(n) + "XQ 0\nEN\n")) {
            return false;
        }
        dirs.push_back(QFile::encodeName(dir));
    }
    const QByteArray exe = QFile::encodeName(nec2cProgram());
    QElapsedTimer t;
    t.start();
    std::vector<pid_t> running;
    bool ok = true;
    std::size_t next = 0;
    while (next < dirs.size() || !running.empty()) {
        while (next < dirs.size() && static_cast<int>(running.size()) < engines) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::chdir(dirs[next].constData()) != 0) {
                    ::_exit(126);
                }
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                char* const args[] = {const_cast<char*>("nec2c"), const_cast<char*>("-idirect.nec"),
                                      const_cast<char*>("-odirect.out"), nullptr};
                ::execv(exe.constData(), args);
                ::_exit(127);
            }
            if (pid < 0) {
                return false;
            }
            running.push_back(pid);
            ++next;
        }
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, 0);
        const auto it = std::find(running.begin(), running.end(), done);
        if (it != running.end()) {
            running.erase(it);
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    ms = msSince(t);
    return ok;
}

// The sweep through the program against its 21 solves as bare nec2c processes as many at a time
// as the program runs engines, repeated in turns so that both see the same load.
int benchSweepAgainstBareSolves(const QString& folder, int repeats, ScriptedDialogPort& port) {
    constexpr int kSegs = 400;
    freshRunState(folder);
    makeWire(kSegs);
    const int engines = SweepEngineCount(21);
    std::printf(
        "21-step frequency sweep, N = %d, %d engines at once, against the same 21 solves "
        "as bare nec2c processes, %d at a time (medians of %d)\n",
        kSegs, engines, engines, repeats);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<double> oneRun;
    for (int k = 0; k < repeats; ++k) {
        double a = 0;
        double fr = 0;
        if (!benchSweep(folder, kSegs, 1, 0, port, a, fr)) {
            return 1;
        }
        ours.push_back(a);
        oneRun.push_back(fr);
        double c = 0;
        if (!runBareSteps(folder, kSegs, engines, c)) {
            std::fprintf(stderr, "a bare nec2c run failed\n");
            return 1;
        }
        bare.push_back(c);
        std::printf(
            "  repeat %d: Velmora %.1f ms, bare nec2c %.1f ms (one nec2c, 21-step FR "
            "card: %.1f ms)\n",
            k + 1, a, c, fr);
        std::fflush(stdout);
    }
    const double a = median(ours);
    const double b = median(bare);
    std::printf("%-12s %12s %12s %8s %22s\n", "", "Velmora ms", "bare ms", "ratio",
                "one nec2c, FR 21 ms");
    std::printf("%-12s %12.1f %12.1f %8.3f %22.1f\n", "21 steps", a, b, a / b, median(oneRun));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}

// A sweep of `steps` steps on an 11-segment wire; prints the time of each hundred steps.
int benchLongSweep(const QString& folder, int steps, ScriptedDialogPort& port) {
    freshRunState(folder);
    makeWire(11);
    CalcState& cs = calcState();
    cs.SweepOptions = 1;
    cs.SweepStartMHz = 290.0f;
    cs.SweepStopMHz = 310.0f;
    cs.SweepStepMHz = 20.0f / static_cast<float>(steps - 1);
    cs.SweepStepCount = steps;
    SetRunFieldType();
    std::printf("%d-step frequency sweep, N = 11, %d engines at once\n", steps,
                SweepEngineCount(steps));
    QElapsedTimer t;
    t.start();
    double last = 0;
    int32_t reported = 0;
    frmCalcProgress window;
    window.progress().onEngineStarted = [&] {
        const int32_t done = calcState().SweepStep - 1;
        if (done >= reported + 100) {
            reported = done - done % 100;
            const double now = msSince(t);
            std::printf("  steps to %5d: %9.1f ms, %6.1f ms a step\n", reported, now,
                        (now - last) / 100.0);
            std::fflush(stdout);
            last = now;
        }
    };
    window.prepare(true, false);
    window.exec();
    if (calcResults().DataStatus != 0 || calcState().SweepStep != steps + 1) {
        std::fprintf(stderr, "the sweep did not end normally: %s\n",
                     port.messages().join(QLatin1Char('|')).toLocal8Bit().constData());
        return 1;
    }
    std::printf("whole sweep: %.1f ms, %.1f ms a step\n", msSince(t), msSince(t) / steps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool sweepOnly = argc > 1 && std::strcmp(argv[1], "--sweep") == 0;
    const bool longSweep = argc > 1 && std::strcmp(argv[1], "--long-sweep") == 0;
    if (sweepOnly || longSweep) {
        --argc;
        ++argv;
    }
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvo-bench-XXXXXX"));
    if (!dir.isValid()) {
        return 2;
    }
    setLibraryFolder(QStringLiteral(TARVO_BUILD_DIR));
    ScriptedDialogPort port;
    setDialogPort(&port);
    setOutputWaitSleeper([](int) {});
    if (longSweep) {
        const int result =
            benchLongSweep(dir.path(), argc > 1 ? std::max(2, atoi(argv[1])) : 1001, port);
        setDialogPort(nullptr);
        return result;
    }
    if (sweepOnly) {
        const int result = benchSweepAgainstBareSolves(dir.path(), repeats, port);
        setDialogPort(nullptr);
        return result;
    }

    std::printf("One run of a straight wire of N segments (medians of %d)\n", repeats);
    std::printf("%6s %12s %12s %8s %10s %14s\n", "N", "Velmora ms", "nec2c ms", "ratio", "over ms",
                "to engine ms");
    std::vector<int> sizes = {100, 1000, 3000};
    for (int i = 2; i < argc; ++i) {
        sizes.push_back(std::max(2, atoi(argv[i])));
    }
    for (int n : sizes) {
        std::vector<double> ours;
        std::vector<double> toEngine;
        std::vector<double> direct;
        for (int k = 0; k < repeats; ++k) {
            freshRunState(dir.path());
            makeWire(n);
            SetRunFieldType();
            QElapsedTimer t;
            t.start();
            if (!runWindow(false, port, &toEngine, t)) {
                return 1;
            }
            ours.push_back(msSince(t));

            // The same wire and pattern request as the engine's deck.
            const CalcSettingsRecord& s = calcResults().CalcSettings;
            const QByteArray deck = wireCards(n) + "FR 0 1 0 0 149.896 0\n" + feedCard(n) +
                                    "PQ 0\nRP 0 " + QByteArray::number(s.ThetaCount) + ' ' +
                                    QByteArray::number(s.PhiCount) + " 1000 " +
                                    QByteArray::number(s.PatternAngles[0]) + ' ' +
                                    QByteArray::number(s.PatternAngles[1]) + ' ' +
                                    QByteArray::number(s.PatternAngles[2]) + ' ' +
                                    QByteArray::number(s.PatternAngles[3]) + "\nEN\n";
            if (!writeDirectDeck(dir.path(), deck)) {
                return 2;
            }
            t.restart();
            if (!runNec2cOnDirectDeck(dir.path(), 600000)) {
                std::fprintf(stderr, "nec2c failed on %d segments\n", n);
                return 1;
            }
            direct.push_back(msSince(t));
        }
        const double a = median(ours);
        const double b = median(direct);
        std::printf("%6d %12.1f %12.1f %8.3f %10.1f %14.1f\n", n, a, b, a / b, a - b,
                    toEngine.empty() ? 0.0 : median(toEngine));
        std::fflush(stdout);
    }

    constexpr int kSweepSegs = 400;
    std::printf("\n21-step frequency sweep, N = %d, against one nec2c run with a 21-step FR card\n",
                kSweepSegs);
    std::printf("%-26s %12s %12s %8s\n", "", "Velmora ms", "nec2c ms", "ratio");
    freshRunState(dir.path());
    makeWire(kSweepSegs);
    const int chosen = SweepEngineCount(21);
    for (int engines : {0, 1}) {
        double a = 0;
        double b = 0;
        if (!benchSweep(dir.path(), kSweepSegs, repeats, engines, port, a, b)) {
            return 1;
        }
        const QString label = engines == 0 ? QStringLiteral("%1 engines at once").arg(chosen)
                                           : QStringLiteral("one step at a time");
        std::printf("%-26s %12.1f %12.1f %8.3f\n", qPrintable(label), a, b, a / b);
        std::fflush(stdout);
    }
    setDialogPort(nullptr);
    return 0;
}
