// The external NEC-4.2 engine as a user reaches it: Options > Calculating Engine, the Control
// Center's buttons and the program's own ports (installProgramPorts), with tests/extengine's
// stand-in program, which has nec2c compute the deck the program writes. Its numbers must be
// nec2c's own on the same antenna.
#include "apptestfixture.h"

#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calcrun/nec2cdirect.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/upkeep.h"
#include "results/sourceloadreport.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <complex>
#include <memory>

namespace {

QByteArray num(double v) {
    return QByteArray::number(v, 'g', 9);
}

class ExternalEngine : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        if (!haveNec2c()) {
            GTEST_SKIP() << "/usr/bin/nec2c is not installed";
        }
        resetCalcResults();
        resetRunDriverState();
        resetDispatchState();
        resetUndoState();
        shell = &installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        testsupport::runOwnEngineIn(dir.path());
        cfg().AD7Path = dir.path() + QLatin1Char('/');
        // The program writes its deck beside the external program, so the stand-in gets a
        // folder of its own.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("ext"))));
        program = dir.filePath(QStringLiteral("ext/nec42-by-nec2c"));
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(TARVO_TEST_DATA) + QStringLiteral("/../extengine/nec42-by-nec2c"),
            program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        cfg().ExtNEC4FileSpec = program;
        LoadDefaultDesc();
        shell->ShowControlCenter();
        cc = shell->controlCenter();
        ASSERT_NE(cc, nullptr);
        // A run that never ends fails the test instead of hanging it.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            hung = true;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->isVisible()) {
                    d->reject();
                }
            }
        });
    }
    void TearDown() override {
        watchdog.stop();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != cc && w->isVisible()) {
                w->close();
            }
        }
        dialogs.reset();
        removeProgramPorts();
        setOutputWaitSleeper({});
        resetUndoState();
        ShellTest::TearDown();
    }

    void chooseEngine(int32_t engine) {
        QAction* a =
            cc->menuItem(QStringLiteral("mnuOptionsCalcEng_%1").arg(flngCETypeEnumToIndex(engine)));
        ASSERT_NE(a, nullptr);
        a->trigger();
    }
    void press(int button) {
        hung = false;
        watchdog.start(240000);
        cc->cmdMMAction(button)->click();
        watchdog.stop();
        EXPECT_FALSE(hung) << "the run did not end";
    }

    // The RP card of the pattern the last run asked for.
    static QByteArray patternCard() {
        const CalcSettingsRecord& s = calcResults().CalcSettings;
        return "RP 0 " + QByteArray::number(s.ThetaCount) + ' ' + QByteArray::number(s.PhiCount) +
               (s.Run3D ? " 1001 " : " 1000 ") + num(s.PatternAngles[0]) + ' ' +
               num(s.PatternAngles[1]) + ' ' + num(s.PatternAngles[2]) + ' ' +
               num(s.PatternAngles[3]) + '\n';
    }
    static std::complex<double> programImpedance() {
        PolarSng v;
        PolarSng c;
        float r = 0;
        float x = 0;
        double p = 0;
        GetSourceLoadData(1, reportkind::SourceData, v, c, r, x, p);
        return {r, x};
    }
    static double programMaxGain() {
        const VArray<float, 3>& ff = calcResults().FarFieldPattern;
        double best = -999;
        if (!ff.isAllocated()) {
            return best;
        }
        for (int k = ff.LBound(3); k <= ff.UBound(3); ++k) {
            for (int l = 1; l <= ff.UBound(1); ++l) {
                best = std::max(best, double(ff(l, 1, k)));
            }
        }
        return best;
    }

    QTemporaryDir dir;
    QString program;
    AppShell* shell = nullptr;
    frmMainMenu* cc = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    QTimer watchdog;
    bool hung = false;
};

// FF Plot with External NEC-4.2 chosen: the deck goes to the stand-in program, whose printed
// output is read back, and the impedance and gain are nec2c's on a hand-made deck.
TEST_F(ExternalEngine, FFPlotGivesNec2csImpedanceAndGain) {
    makeStraightWire(21, 0.5f, 11, 299.7925f);
    MarkDescChanged(5, true);
    chooseEngine(cetype::ExtNEC42);
    ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC42);
    press(11);
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ext/QX.NEC"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ext/NEC.OUT"))));

    const Nec2cResult direct =
        runNec2c(dir.path(),
                 "CE\nGW 1 21 0 0 -0.25 0 0 0.25 0.001\nGE 0\nFR 0 1 0 0 299.7925 0\n"
                 "EX 0 1 11 0 1 0\n" +
                     patternCard() + "EN\n");
    ASSERT_TRUE(direct.ok);
    const std::complex<double> z = programImpedance();
    EXPECT_LT(std::abs(z - direct.z) / std::abs(direct.z), 1e-4)
        << z.real() << " + j" << z.imag() << " against " << direct.z.real() << " + j"
        << direct.z.imag();
    EXPECT_TRUE(calcResults().CalcSettings.FFResultsValid);
    EXPECT_NEAR(programMaxGain(), direct.maxGain, 0.01);
}

}  // namespace
