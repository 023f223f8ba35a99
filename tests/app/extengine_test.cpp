// The external NEC-4.2 engine as a user reaches it: Options > Calculating Engine, the Control
// Center's buttons and the program's own ports (installProgramPorts), with tests/extengine's
// stand-in program, which has nec2c compute the deck the program writes. Its numbers must be
// nec2c's own on the same antenna.
#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/enginetable.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "app/ui/sessionend.h"
#include "calc/enginechoice.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "calcrun/nec2cdirect.h"
#include "common/ownfiles.h"
#include "common/plotport.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "files/ui/undomenus.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "results/sourceloadreport.h"
#include "state/editorport.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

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
        shell = &installOwnEngineWiring(dialogs, dir.path());
        // As the program's start sets them, so choosing the own engine again finds its folders.
        appGlobals().EngineBaseFolder = testsupport::buildDir();
        startValues().folders.appData = dir.path() + QLatin1Char('/');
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
        // As at a start with the own engine and the two external ones: the Control Center
        // names the engine in use.
        startWithEveryEngine(*shell);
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
        removeOwnEngineWiring(dialogs);
        ShellTest::TearDown();
    }

    // A half-wave dipole of 21 segments along z, fed by 1 V at its centre, in free space, placed
    // as the program places it.
    static void dipole() {
        makeStraightWire(21, 0.5f, 11, 299.7925f);
        curDesc().ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50.0f;
        NormalizeDescription(QString(), false, 0);
        calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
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

    QTemporaryDir dir;
    QString program;
    AppShell* shell = nullptr;
    frmMainMenu* cc = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    QTimer watchdog;
    bool hung = false;
};

// FF Plot with External NEC-4.2 chosen: the deck goes to the stand-in program, whose printed
// output is read back, and the impedance and gain are nec2c's on a hand-made deck, in free space,
// over perfect and over Sommerfeld ground, as a cut and as a whole 3-D pattern.
TEST_F(ExternalEngine, FFPlotGivesNec2csImpedanceAndGain) {
    struct Case {
        const char* ground;
        bool threeD;
        QByteArray groundCards;  // of the hand-made deck
    };
    const Case cases[] = {
        {"F", false, "GE 0\n"},
        {"F", true, "GE 0\n"},
        {"P", false, "GE 1\nGN 1\n"},
        {"R", false, "GE 1\nGN 2 0 0 0 13 0.005\n"},
        {"R", true, "GE 1\nGN 2 0 0 0 13 0.005\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ground) + (c.threeD ? " 3-D" : " cut"));
        dialogs->clear();
        dipole();
        Description& d = curDesc();
        const float lift = c.ground[0] == 'F' ? 0.0f : 1.0f;
        d.WireEnds(3, 1, 1) += lift;
        d.WireEnds(3, 2, 1) += lift;
        d.DescRecord.GroundLetter = c.ground;
        DescArrayTools().ResizeMedia(d, 1, true);
        d.MedDielC(1) = 13.0f;
        d.MedCond(1) = 0.005f;
        d.DescRecord.PlotTypeLetter = c.threeD ? "3" : "E";
        patternView().Is3D = c.threeD;
        patternView().ActiveStep = c.threeD ? 10.0f : 1.0f;
        NormalizeDescription(QString(), false, 0);
        MarkDescChanged(5, true);
        if (engineState().CurCEType != cetype::ExtNEC42) {
            chooseEngine(cetype::ExtNEC42);
        }
        ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC42);
        press(11);
        ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('|').toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ext/QX.NEC"))));
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ext/NEC.OUT"))));

        const QByteArray z1 = num(-0.25 + lift);
        const QByteArray z2 = num(0.25 + lift);
        const Nec2cResult direct = runNec2c(
            dir.path(), "CE\nGW 1 21 0 0 " + z1 + " 0 0 " + z2 + " 0.001\n" + c.groundCards +
                            "FR 0 1 0 0 299.7925 0\nEX 0 1 11 0 1 0\n" + patternCard() + "EN\n");
        ASSERT_TRUE(direct.ok);
        const std::complex<double> z = programImpedance();
        EXPECT_LT(std::abs(z - direct.z) / std::abs(direct.z), 1e-4)
            << z.real() << " + j" << z.imag() << " against " << direct.z.real() << " + j"
            << direct.z.imag();
        EXPECT_TRUE(calcResults().CalcSettings.FFResultsValid);
        EXPECT_EQ(calcResults().CalcSettings.Run3D, c.threeD);
        EXPECT_NEAR(programMaxGain(), direct.maxGain, 0.01);
    }
}

// What a run left that the outputs show, to hold one engine's run against another's.
struct RunNumbers {
    int32_t dataStatus = -1;
    std::complex<double> z;
    double maxGain = -999;
    std::vector<std::complex<double>> currents;
    std::vector<double> nearField;
    std::vector<std::complex<double>> loadCurrents;  // as Load Dat shows them
};

RunNumbers runNumbers() {
    const CalcResults& r = calcResults();
    RunNumbers n;
    n.dataStatus = r.DataStatus;
    if (n.dataStatus != 0) {
        return n;
    }
    n.z = programImpedance();
    n.maxGain = programMaxGain();
    for (int i = 1; i <= curDesc().DescRecord.NLoads; ++i) {
        PolarSng v;
        PolarSng c;
        float rr = 0;
        float xx = 0;
        double power = 0;
        GetSourceLoadData(i, reportkind::LoadData, v, c, rr, xx, power);
        n.loadCurrents.push_back(std::polar<double>(c.mag, c.ang * 3.14159265358979323846 / 180));
    }
    if (r.SegmentCurrents.isAllocated()) {
        for (int i = r.SegmentCurrents.LBound(1); i <= r.SegmentCurrents.UBound(1); ++i) {
            n.currents.emplace_back(r.SegmentCurrents(i).re, r.SegmentCurrents(i).im);
        }
    }
    if (r.CalcSettings.NFResultsValid && r.NearFieldData.isAllocated()) {
        for (int p = r.NearFieldData.LBound(2); p <= r.NearFieldData.UBound(2); ++p) {
            for (int k = r.NearFieldData.LBound(1); k <= r.NearFieldData.UBound(1); ++k) {
                n.nearField.push_back(r.NearFieldData(k, p));
            }
        }
    }
    return n;
}

template <typename T>
void expectClose(const std::vector<T>& own, const std::vector<T>& ext, const char* what) {
    ASSERT_EQ(own.size(), ext.size()) << what;
    double scale = 0;
    for (const T& v : own) {
        scale = std::max(scale, double(std::abs(v)));
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_LE(std::abs(own[i] - ext[i]), 1e-3 * scale + 1e-9) << what << " " << i;
    }
}

// The last output-request card of the deck the program handed to the external program.
QByteArray lastRequestCard(const QString& deckPath) {
    QFile f(deckPath);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray card;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith("XQ") || t.startsWith("RP") || t.startsWith("NE") || t.startsWith("NH")) {
            card = t.left(2);
        }
    }
    return card;
}

// Every output of the Control Center, alone and in a sweep, through the external engine gives
// the numbers the own engine gives, and its deck asks nec2c for what the output shows.
TEST_F(ExternalEngine, EveryOutputGivesTheOwnEnginesNumbers) {
    struct Case {
        const char* name;
        int button;  // of the Control Center
        int32_t sweep;
        bool threeD;
        QByteArray card;  // the deck's output request
    };
    const Case cases[] = {
        {"Currents", 4, 0, false, "XQ"},
        {"Src Dat", 5, 0, false, "XQ"},
        {"Load Dat", 6, 0, false, "XQ"},
        {"FF Tab", 7, 0, false, "RP"},
        {"NF Tab", 8, 0, false, "NE"},
        {"FF Plot", 11, 0, false, "RP"},
        {"3-D", 11, 0, true, "RP"},
        {"sweep of patterns", 11, sweepbit::On | sweepbit::PatternPlots | sweepbit::DataFile, false,
         "RP"},
        {"sweep of near fields", 11,
         sweepbit::On | sweepbit::FieldTable | sweepbit::NearField | sweepbit::DataFile, false,
         "NE"},
        {"sweep of source data", 11, sweepbit::On | sweepbit::SourceData | sweepbit::DataFile,
         false, "XQ"},
    };
    WorkFileNames& names = workFileNames();
    names.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    names.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    names.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    const QString deck = dir.filePath(QStringLiteral("ext/QX.NEC"));
    constexpr std::size_t n = std::size(cases);
    RunNumbers numbers[2][n];
    QByteArray cards[n];
    // Each output with one engine, then the other, so the own engine also runs after a switch
    // back from the external one.
    for (std::size_t i = 0; i < n; ++i) {
        for (int engine : {cetype::NEC2, cetype::ExtNEC42}) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + (engine == cetype::NEC2 ? " own" : " external"));
            dialogs->clear();
            QFile::remove(deck);
            dipole();
            Description& d = curDesc();
            DescArrayTools().ResizeLoads(d, 1, true);
            d.DescRecord.LoadTypeLetter = "Z";
            d.LoadZ(1) = ZVal{10.0f, 20.0f};
            d.LoadConn(1) = QStringLiteral("S");
            d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1.0f;
            d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 25.0f;
            d.DescRecord.PlotTypeLetter = c.threeD ? "3" : "E";
            NormalizeDescription(QString(), false, 0);
            testsupport::smallNearFieldGrid();
            patternView().Is3D = c.threeD;
            patternView().ActiveStep = c.threeD ? 10.0f : 1.0f;
            CalcState& cs = calcState();
            cs.SweepOptions = c.sweep;
            cs.SweepStartMHz = 280.0f;
            cs.SweepStopMHz = 300.0f;
            cs.SweepStepMHz = 20.0f;
            cs.SweepStepCount = 2;
            cs.SweepPlotFileName = dir.filePath(QStringLiteral("yswp"));
            cs.SweepDataFileName = dir.filePath(QStringLiteral("sweep.txt"));
            if (engineState().CurCEType != engine) {
                chooseEngine(engine);
            }
            ASSERT_EQ(engineState().CurCEType, engine);
            MarkDescChanged(5, true);
            press(c.button);
            numbers[engine == cetype::NEC2 ? 0 : 1][i] = runNumbers();
            EXPECT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
            if (engine == cetype::ExtNEC42) {
                cards[i] = lastRequestCard(deck);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cards[i], c.card);
        const RunNumbers& own = numbers[0][i];
        const RunNumbers& ext = numbers[1][i];
        if (own.dataStatus != 0 || ext.dataStatus != 0) {
            continue;
        }
        EXPECT_LT(std::abs(own.z - ext.z) / std::abs(own.z), 1e-4)
            << own.z.real() << " + j" << own.z.imag() << " against " << ext.z.real() << " + j"
            << ext.z.imag();
        EXPECT_NEAR(own.maxGain, ext.maxGain, 0.01);
        expectClose(own.currents, ext.currents, "currents");
        expectClose(own.nearField, ext.nearField, "near field");
        expectClose(own.loadCurrents, ext.loadCurrents, "load currents");
    }
}

// A frequency sweep with the external engine: a deck and a run for every step, and LastZ
// holds nec2c's impedance of each step's frequency.
TEST_F(ExternalEngine, SweepRunsTheExternalEngineAtEveryStep) {
    dipole();
    chooseEngine(cetype::ExtNEC42);
    WorkFileNames& n = workFileNames();
    n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    n.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    CalcState& cs = calcState();
    cs.SweepOptions = 1;
    cs.SweepStartMHz = 280.0f;
    cs.SweepStopMHz = 320.0f;
    cs.SweepStepMHz = 20.0f;
    cs.SweepStepCount = 3;
    MarkDescChanged(5, true);
    hung = false;
    watchdog.start(240000);
    dispatchServices().RunCalculation(true);
    watchdog.stop();
    ASSERT_FALSE(hung);
    ASSERT_EQ(dispatchState().CalcRunState, 0) << dialogs->messages().join('|').toStdString();

    QFile lastZ(n.lastZPath);
    ASSERT_TRUE(lastZ.open(QIODevice::ReadOnly));
    QStringList rows;
    for (const QString& line : QString::fromLatin1(lastZ.readAll()).split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty() && line.at(0).isDigit()) {
            rows << line;
        }
    }
    ASSERT_EQ(rows.size(), 3) << rows.join('|').toStdString();
    for (int i = 0; i < 3; ++i) {
        const QStringList f = rows[i].split(QLatin1Char(','));
        ASSERT_GE(f.size(), 4);
        const double mhz = 280.0 + 20.0 * i;
        const Nec2cResult direct =
            runNec2c(dir.path(), "CE\nGW 1 21 0 0 -0.25 0 0 0.25 0.001\nGE 0\nFR 0 1 0 0 " +
                                     num(mhz) + " 0\nEX 0 1 11 0 1 0\nXQ\nEN\n");
        ASSERT_TRUE(direct.ok);
        EXPECT_NEAR(f[0].toDouble(), mhz, 1e-3);
        const std::complex<double> z(f[2].toDouble(), f[3].toDouble());
        EXPECT_LT(std::abs(z - direct.z) / std::abs(direct.z), 1e-4)
            << mhz << " MHz: " << rows[i].toStdString() << " against " << direct.z.real() << " + j"
            << direct.z.imag();
    }
}

// Another engine's results are not this engine's: after a change the results are stale, the
// plot of the old ones closes and the Control Center names the new engine.
TEST_F(ExternalEngine, EngineChangeLeavesNoResultOfTheOldEngine) {
    dipole();
    MarkDescChanged(5, true);
    press(11);
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    ASSERT_LE(changeState().DescChangeLevel, 2);
    ASSERT_TRUE(plots().isPlotShown(QStringLiteral("2")));
    auto* label = cc->findChild<QLabel*>(QStringLiteral("lblCalcEng"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("NEC-2"));

    chooseEngine(cetype::ExtNEC42);
    EXPECT_GE(changeState().DescChangeLevel, 5);
    EXPECT_FALSE(plots().isPlotShown(QStringLiteral("2")));
    EXPECT_EQ(label->text(), QStringLiteral("Ext NEC-4"));
    EXPECT_EQ(calcResults().CalcSettings.DeckFileName.trimmed(), QStringLiteral("QX.NEC"));
}

// Two collinear wires of one diameter and segment length with a source at their junction: a
// NEC-5 kind engine takes it as a conventional source, the others as a split one, and each
// change says so.
TEST_F(ExternalEngine, SplitSourcesFollowTheEngineKindBothWays) {
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 2, true);
    for (int w = 1; w <= 2; ++w) {
        d.WireEnds(3, 1, w) = w == 1 ? -0.25f : 0.0f;
        d.WireEnds(3, 2, w) = w == 1 ? 0.0f : 0.25f;
        d.WireDia(w) = 0.002f;
        d.WireSegs(w) = 10;
    }
    t.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("W");
    d.SrcValue(1) = {1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 100;
    NormalizeDescription(QString(), false, 0);
    ASSERT_EQ(curDesc().SrcType(1), QStringLiteral("W"));
    cfg().ExtNEC5FileSpec = program;

    chooseEngine(cetype::ExtNEC5);
    ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC5);
    EXPECT_EQ(curDesc().SrcType(1), QStringLiteral("V"));
    EXPECT_TRUE(dialogs->messages().join('|').contains(
        QStringLiteral("The following source number will be changed from split to "
                       "conventional type: 1.")))
        << dialogs->messages().join('|').toStdString();

    dialogs->clear();
    chooseEngine(cetype::NEC2);
    ASSERT_EQ(engineState().CurCEType, cetype::NEC2);
    EXPECT_EQ(curDesc().SrcType(1), QStringLiteral("W"));
    EXPECT_TRUE(dialogs->messages().join('|').contains(
        QStringLiteral("The following source number will be changed from conventional to "
                       "split type: 1.")))
        << dialogs->messages().join('|').toStdString();
}

// A dipole and, away from it, a free one-segment wire with a source of its own; External NEC-5
// is the stand-in program, undo snapshots go to the test's folder.
void dipoleAndLoneFedSegment(const QTemporaryDir& dir, const QString& program) {
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 2, true);
    const float ends[2][2] = {{-0.25f, 0.25f}, {1.0f, 1.01f}};
    for (int w = 1; w <= 2; ++w) {
        d.WireEnds(3, 1, w) = ends[w - 1][0];
        d.WireEnds(3, 2, w) = ends[w - 1][1];
        d.WireDia(w) = 0.002f;
        d.WireSegs(w) = w == 1 ? 21 : 1;
    }
    t.ResizeSources(d, 2, true);
    for (int i = 1; i <= 2; ++i) {
        d.SrcType(i) = QStringLiteral("V");
        d.SrcValue(i) = {1.0f, 0.0f};
        d.ObjPos(objtype::Source, objfield::Wire, 1, i) = static_cast<float>(i);
        d.ObjPos(objtype::Source, objfield::PosPct, 1, i) = 50;
    }
    NormalizeDescription(QString(), false, 0);
    cfg().ExtNEC5FileSpec = program;
    WorkFileNames& names = workFileNames();
    names.undoFolder = dir.filePath(QStringLiteral("Undo"));
    names.undoFolderSlash = names.undoFolder + QLatin1Char('/');
}

// A NEC-5 kind engine takes a free one-segment wire's source as a virtual segment and deletes the
// wire. That is part of the engine change: its one undo step gives back the wire and the engine,
// and Redo the change, without a deletion step of its own looking for a snapshot that is gone.
TEST_F(ExternalEngine, EngineChangeDeletingAWireIsUndoneWithIt) {
    dipoleAndLoneFedSegment(dir, program);
    ASSERT_EQ(curDesc().DescRecord.NWires, 2);
    sessionLog().pendingLines.clear();

    chooseEngine(cetype::ExtNEC5);
    ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC5);
    const auto sourceWire = [] { return curDesc().ObjPos(objtype::Source, objfield::Wire, 1, 2); };
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_LT(sourceWire(), 0.0f) << "source 2 on a virtual segment";
    EXPECT_TRUE(dialogs->messages().join('|').contains(
        QStringLiteral("Wire 2 converted to virtual segment")))
        << dialogs->messages().join('|').toStdString();
    EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("TMP.TMP missing")))
        << sessionLog().pendingLines.toStdString();

    dialogs->clear();
    SetUndoMenus(cc);  // as the Edit menu does when it opens
    cc->menuItem(QStringLiteral("mnuEditUndo"))->trigger();
    EXPECT_EQ(engineState().CurCEType, cetype::NEC2);
    EXPECT_EQ(curDesc().DescRecord.NWires, 2);
    EXPECT_EQ(sourceWire(), 2.0f);

    SetUndoMenus(cc);
    cc->menuItem(QStringLiteral("mnuEditRedo"))->trigger();
    EXPECT_EQ(engineState().CurCEType, cetype::ExtNEC5);
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_LT(sourceWire(), 0.0f);
    EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("TMP.TMP missing")))
        << sessionLog().pendingLines.toStdString();
}

// With the Wires window open the deletion goes through the window, still without a question:
// the user chose an engine, not the deletion of a wire (a Cancel here kept the wire while its
// source had already gone to the virtual segment, and the report said it was converted).
TEST_F(ExternalEngine, EngineChangeWithTheWiresWindowOpenAsksNothing) {
    dipoleAndLoneFedSegment(dir, program);
    ASSERT_EQ(curDesc().DescRecord.NWires, 2);
    editors().show(QStringLiteral("G"), WiresGridPos());
    ASSERT_TRUE(editors().WiresWinOpen());
    dialogs->answerMsgBox(mb::Cancel);  // what a user would answer a question never expected

    chooseEngine(cetype::ExtNEC5);
    ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC5);
    for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
        EXPECT_FALSE((r.style & 0xF) == mb::OKCancel) << r.prompt.toStdString();
    }
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_LT(curDesc().ObjPos(objtype::Source, objfield::Wire, 1, 2), 0.0f);
    EXPECT_TRUE(dialogs->messages().join('|').contains(
        QStringLiteral("Wire 2 converted to virtual segment")))
        << dialogs->messages().join('|').toStdString();
    editors().unload(QStringLiteral("G"));
}

}  // namespace

namespace {

// The questions about the description's values that the engine cannot take.
int restrictionQuestions(const ScriptedDialogPort& dialogs) {
    int n = 0;
    for (const ScriptedDialogPort::Request& r : dialogs.asked()) {
        n += r.prompt.contains(QStringLiteral("Second ground medium will be deleted.")) ? 1 : 0;
    }
    return n;
}

// Over real MININEC-type ground with two media: what no external engine takes.
void twoMediaOverMininecGround() {
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "M";
    DescArrayTools().ResizeMedia(d, 2, true);
    for (int m = 1; m <= 2; ++m) {
        d.MedDielC(m) = 13.0f;
        d.MedCond(m) = 0.005f;
    }
    d.MedCoord(2) = 10.0f;
}

}  // namespace

// Choosing an external engine whose program is not set asks for the program and then once
// about the values the engine cannot take; choosing only the program of an engine not in use
// changes no engine and asks nothing about the description.
TEST_F(ExternalEngine, EngineChoiceAsksAboutTheDescriptionOnlyForAnEngineChange) {
    dipole();
    twoMediaOverMininecGround();
    NormalizeDescription(QString(), false, 0);
    cfg().ExtNEC5FileSpec.clear();
    dialogs->answerFile({program});
    for (int i = 0; i < 3; ++i) {
        dialogs->answerMsgBox(mb::No);  // no save first, no default
    }
    chooseEngine(cetype::ExtNEC5);
    EXPECT_EQ(engineState().CurCEType, cetype::ExtNEC5);
    EXPECT_EQ(restrictionQuestions(*dialogs), 1) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(curDesc().DescRecord.NMedia, 1);

    dialogs->clear();
    chooseEngine(cetype::NEC2D);
    ASSERT_EQ(engineState().CurCEType, cetype::NEC2D);
    twoMediaOverMininecGround();
    cfg().ExtNEC4FileSpec.clear();
    dialogs->answerFile({program});
    for (int i = 0; i < 2; ++i) {
        dialogs->answerMsgBox(mb::No);  // no save first, no default
    }
    QAction* file = cc->menuItem(QStringLiteral("mnuOptionsCalcEngFile4"));
    ASSERT_NE(file, nullptr);
    file->trigger();
    EXPECT_EQ(restrictionQuestions(*dialogs), 0) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(engineState().CurCEType, cetype::NEC2D);
    EXPECT_EQ(curDesc().DescRecord.NMedia, 2);
    EXPECT_EQ(cfg().ExtNEC4FileSpec, program);
}

// A deck nec2c refuses (here a wire lying in the perfect ground's plane, run without the
// program's own checks before it): the user reads nec2c's reason, through the own engine and
// through the external program alike.
TEST_F(ExternalEngine, Nec2csReasonForRefusingADeckReachesTheUser) {
    for (int engine : {cetype::NEC2, cetype::ExtNEC42}) {
        SCOPED_TRACE(engine);
        dialogs->clear();
        dipole();
        Description& d = curDesc();
        d.WireEnds(3, 1, 1) = 0.0f;
        d.WireEnds(3, 2, 1) = 0.0f;
        d.WireEnds(1, 1, 1) = -0.25f;
        d.WireEnds(1, 2, 1) = 0.25f;
        d.DescRecord.GroundLetter = "P";
        NormalizeDescription(QString(), false, 0);
        if (engineState().CurCEType != engine) {
            chooseEngine(engine);
        }
        ASSERT_EQ(engineState().CurCEType, engine);
        MarkDescChanged(5, true);
        runDriverState().CurMMCode = 105;
        SetRunFieldType();
        hung = false;
        sessionLog().pendingLines.clear();
        watchdog.start(240000);
        dispatchServices().RunCalculation(false);
        watchdog.stop();
        ASSERT_FALSE(hung);
        EXPECT_NE(calcResults().DataStatus, 0);
        EXPECT_TRUE(dialogs->messages().join('|').contains(
            QStringLiteral("SEGMENT 1 LIES IN GROUND PLANE")))
            << dialogs->messages().join('|').toStdString();
        // An output that holds no result is no complete calculation.
        const QString log = sessionLog().pendingLines;
        EXPECT_FALSE(log.contains(QStringLiteral("Calculations complete"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Calculations ended without results")))
            << log.toStdString();
    }
}

// A listing that ends in the middle of its currents table (the NEC program stopped early, or the
// disk filled) is said to be cut short; its last row of numbers is no NEC program error.
TEST_F(ExternalEngine, AListingCutShortIsSaidToBeCutShort) {
    const QString cutter = dir.filePath(QStringLiteral("nec2c-cut"));
    {
        QFile f(cutter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "#!/bin/sh\n"
            "/usr/bin/nec2c \"$@\" || exit $?\n"
            "out=; prev=\n"
            "for a; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
            "n=$(grep -n 'CURRENTS AND LOCATION' \"$out\" | head -1 | cut -d: -f1)\n"
            "head -n $((n + 8)) \"$out\" > \"$out.cut\" && mv \"$out.cut\" \"$out\"\n");
    }
    QFile::setPermissions(cutter, QFile::permissions(cutter) | QFile::ExeOwner);
    qputenv("NEC2C", QFile::encodeName(cutter));
    dipole();
    chooseEngine(cetype::ExtNEC42);
    ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC42);
    MarkDescChanged(5, true);
    press(11);
    qunsetenv("NEC2C");
    EXPECT_NE(calcResults().DataStatus, 0);
    const QString said = dialogs->messages().join('|');
    EXPECT_TRUE(said.contains(QStringLiteral("NEC.OUT: it ends before its results are complete")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("program error"))) << said.toStdString();
}

namespace {

// The deck and the listing beside the user's NEC program are the program's while they are as it
// wrote them: each run replaces them without a word. A file of the user's by either name, also a
// listing he edited since, stops the run before anything is written, is told and stays.
TEST_F(ExternalEngine, ItsDeckAndListingGiveWayOnlyAsTheProgramWroteThem) {
    dipole();
    chooseEngine(cetype::ExtNEC42);
    ASSERT_EQ(engineState().CurCEType, cetype::ExtNEC42);
    const QString deck = dir.filePath(QStringLiteral("ext/QX.NEC"));
    const QString listing = dir.filePath(QStringLiteral("ext/NEC.OUT"));
    const auto add = [](const QString& path, QIODevice::OpenMode mode, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(mode));
        f.write(bytes);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        QString inTheWay;  // empty: the run goes ahead
    };
    const Case cases[] = {
        {"a deck of the user's",
         [&] { add(deck, QIODevice::WriteOnly, "CM the user's own deck\r\nCE\r\nEN\r\n"); }, deck},
        {"nothing there", [&] { QFile::remove(deck); }, QString()},
        {"the program's own from the run before", [] {}, QString()},
        {"the listing edited by the user",
         [&] { add(listing, QIODevice::Append, "my remarks on this run\n"); }, listing},
        // The name a NEC program left empty is free again: a listing the user keeps there
        // later is his, however soon after.
        {"the user's listing where the NEC program wrote none",
         [&] {
             QFile::remove(listing);
             qputenv("NEC2C", "/bin/false");
             MarkDescChanged(5, true);
             press(5);
             qunsetenv("NEC2C");
             ASSERT_FALSE(QFileInfo::exists(listing));
             add(listing, QIODevice::WriteOnly, "the user's own listing\n");
         },
         listing},
        // The same where the session ended during the run, before the NEC program wrote.
        {"the user's listing where the session ended before the NEC program wrote",
         [&] {
             QFile::remove(listing);
             const QString started = dir.filePath(QStringLiteral("nec-started"));
             const QString sleeper = dir.filePath(QStringLiteral("nec-sleeps"));
             add(sleeper, QIODevice::WriteOnly,
                 "#!/bin/sh\ntouch '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
             QFile::setPermissions(sleeper, QFile::permissions(sleeper) | QFile::ExeOwner);
             qputenv("NEC2C", QFile::encodeName(sleeper));
             QTimer endSession;
             QObject::connect(&endSession, &QTimer::timeout, [&] {
                 if (QFileInfo::exists(started)) {
                     endSession.stop();
                     GiveUpOpenDialogs();
                 }
             });
             endSession.start(20);
             MarkDescChanged(5, true);
             press(5);
             qunsetenv("NEC2C");
             ASSERT_TRUE(QFileInfo::exists(started));
             ASSERT_FALSE(QFileInfo::exists(listing));
             add(listing, QIODevice::WriteOnly, "the user's own listing\n");
         },
         listing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const QString before =
            c.inTheWay.isEmpty() ? QString() : testsupport::lookAtEntry(c.inTheWay);
        dialogs->clear();
        MarkDescChanged(5, true);
        press(5);
        const QString said = dialogs->messages().join('|');
        if (c.inTheWay.isEmpty()) {
            EXPECT_EQ(calcResults().DataStatus, 0) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("in the way"))) << said.toStdString();
            EXPECT_TRUE(IsOwnFile(deck));
            EXPECT_TRUE(IsOwnFile(listing));
        } else {
            EXPECT_NE(calcResults().DataStatus, 0);
            EXPECT_TRUE(said.contains(c.inTheWay + QStringLiteral(" is in the way of its files")))
                << said.toStdString();
            EXPECT_EQ(testsupport::lookAtEntry(c.inTheWay).toStdString(), before.toStdString());
        }
    }
}

}  // namespace
