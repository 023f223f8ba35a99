// Whole calculations (progress window, input file, own engine with nec2c inside, result reading,
// pattern tables) of a straight wire of N segments, timed against nec2c run directly on the deck
// the engine gives it, and a 21-step frequency sweep of a 400-segment wire against one nec2c run
// with a 21-step FR card. Prints the medians and their ratios, side by side.
// Usage: bench_enginerun [repeats (default 5)] [further segment counts ...]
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

#include <algorithm>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvo-bench-XXXXXX"));
    if (!dir.isValid()) {
        return 2;
    }
    setLibraryFolder(QStringLiteral(TARVO_BUILD_DIR));
    ScriptedDialogPort port;
    setDialogPort(&port);
    setOutputWaitSleeper([](int) {});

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
