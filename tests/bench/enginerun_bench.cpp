// Whole calculations (progress window, input file, own engine with nec2c inside, result reading,
// pattern tables) of a straight wire of N segments, timed against nec2c run directly on the deck
// the engine gives it. Prints the median times and their ratio for N = 100, 1000 and 2000.
// Usage: bench_enginerun [repeats (default 5)] [further segment counts ...]
// (bench_enginerun 1 9000 also runs a 9000-segment wire: nec2c alone needs minutes for it.)

#include "calc/enginechoice.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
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

    std::printf("%6s %12s %12s %8s %10s %14s\n", "N", "Velmora ms", "nec2c ms", "ratio", "over ms",
                "to engine ms");
    std::vector<int> sizes = {100, 1000, 2000};
    for (int i = 2; i < argc; ++i) {
        sizes.push_back(std::max(2, atoi(argv[i])));
    }
    for (int n : sizes) {
        std::vector<double> ours;
        std::vector<double> toEngine;
        std::vector<double> direct;
        for (int k = 0; k < repeats; ++k) {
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
            startValues().engineWorkFolder = dir.path() + QLatin1Char('/');
            startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
                VVariant(QStringLiteral("QXCalc_70_x64"));
            workFileNames().tempFilePath = dir.path() + QStringLiteral("/$NTEMP");
            cfg().TF7Path = dir.path() + QLatin1Char('/');
            cfg().GF7Path = dir.path() + QLatin1Char('/');
            changeState().DescChangeLevel = 5;
            runDriverState().CurMMCode = 111;
            makeWire(n);
            SetRunFieldType();

            // The window as ShowCalcProgress shows it, with the moment the engine starts noted.
            QElapsedTimer t;
            t.start();
            {
                frmCalcProgress window;
                window.progress().onEngineStarted = [&] {
                    toEngine.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                };
                window.prepare(false, false);
                window.exec();
            }
            ours.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            if (calcResults().DataStatus != 0) {
                std::fprintf(stderr, "run of %d segments failed: %s\n", n,
                             port.messages().join(QLatin1Char('|')).toLocal8Bit().constData());
                return 1;
            }

            // The same wire and pattern request as the engine's deck.
            const CalcSettingsRecord& s = calcResults().CalcSettings;
            const double half = 0.025 * n;
            QByteArray deck =
                "CE\nGW 1 " + QByteArray::number(n) + " 0 0 " + QByteArray::number(-half) +
                " 0 0 " + QByteArray::number(half) + " 0.001\nGE 0\nFR 0 1 0 0 149.896 0\nEX 0 0 " +
                QByteArray::number(n / 2 + 1) + " 0 1.414214 0\nPQ 0\nRP 0 " +
                QByteArray::number(s.ThetaCount) + ' ' + QByteArray::number(s.PhiCount) + " 1000 " +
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
            direct.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        const double a = median(ours);
        const double b = median(direct);
        std::printf("%6d %12.1f %12.1f %8.3f %10.1f %14.1f\n", n, a, b, a / b, a - b,
                    toEngine.empty() ? 0.0 : median(toEngine));
        std::fflush(stdout);
    }
    setDialogPort(nullptr);
    return 0;
}
