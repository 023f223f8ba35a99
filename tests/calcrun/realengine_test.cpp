// Whole runs through the progress window and the program's own engine (nec2c inside), with the
// numbers compared against nec2c run directly on an equivalent hand-written deck.

#include "calc/calcprogress.h"
#include "calc/enginechoice.h"
#include "calc/memoryplan.h"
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
#include "files/fileservices.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/segtable.h"
#include "model/upkeep.h"
#include "model/wireloss.h"
#include "nec/necimport.h"
#include "platform/outsidelib.h"
#include "results/sourceloadreport.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>

namespace {

QByteArray num(double v) {
    return QByteArray::number(v, 'g', 9);
}

class RealEngineRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveNec2c()) {
            GTEST_SKIP() << "/usr/bin/nec2c is not installed";
        }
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
        setOutputWaitSleeper([](int) {});
        engineState().CurCEType = cetype::NEC2;
        startValues().engineFolder = QStringLiteral(TARVO_ENGINE_DIR) + QLatin1Char('/');
        // As deep as a work folder under a user's data folder: nec2c, which refuses input file
        // names of more than 75 characters, must still get its deck.
        const QString work =
            m_dir.path() + QStringLiteral(
                               "/Tarvo 7.0/Instances/Instance_1/Work folder of the "
                               "calculating engine/");
        ASSERT_TRUE(QDir().mkpath(work));
        ASSERT_GT(work.size(), 75);
        startValues().engineWorkFolder = work;
        startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
            VVariant(QStringLiteral("QXCalc_70_x64"));
        startValues().EngineTable(cetype::NEC2D, enginecol::ProgramFile) =
            VVariant(QStringLiteral("QXCalcD_70_x64"));
        workFileNames().tempFilePath = m_dir.path() + QStringLiteral("/$NTEMP");
        cfg().TF7Path = m_dir.path() + QLatin1Char('/');
        cfg().GF7Path = m_dir.path() + QLatin1Char('/');
        changeState().DescChangeLevel = 5;
        runDriverState().CurMMCode = 111;
    }
    void TearDown() override {
        setDialogPort(nullptr);
        setOutputWaitSleeper({});
    }

    // One calculation the way FF Plot starts it; false when the window did not end in time.
    bool run(int ms = 120000, const std::function<void(frmCalcProgress&)>& started = {}) {
        SetRunFieldType();
        frmCalcProgress w;
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &w, [&] {
            timedOut = true;
            w.closeWindow();
        });
        guard.start(ms);
        if (started) {
            w.progress().onEngineStarted = [&] { started(w); };
        }
        w.prepare(false, false);
        w.exec();
        return !timedOut;
    }

    // The RP card of the pattern the run asked for.
    static QByteArray patternCard(int groundMode) {
        const CalcSettingsRecord& s = calcResults().CalcSettings;
        return "RP " + QByteArray::number(groundMode) + ' ' + QByteArray::number(s.ThetaCount) +
               ' ' + QByteArray::number(s.PhiCount) + (s.Run3D ? " 1001 " : " 1000 ") +
               num(s.PatternAngles[0]) + ' ' + num(s.PatternAngles[1]) + ' ' +
               num(s.PatternAngles[2]) + ' ' + num(s.PatternAngles[3]) + '\n';
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarvo-realrun-XXXXXX")};
    ScriptedDialogPort m_port;
};

void expectClose(std::complex<double> got, std::complex<double> want) {
    EXPECT_LT(std::abs(got - want) / std::abs(want), 1e-4)
        << "got " << got.real() << " + j" << got.imag() << ", nec2c " << want.real() << " + j"
        << want.imag();
}

// nec2c prints an impedance to five digits: the program shows that very number, held in a float.
void expectPrinted(std::complex<double> got, std::complex<double> want) {
    const double tolerance = 1e-6 * std::abs(want);
    EXPECT_NEAR(got.real(), want.real(), tolerance)
        << "got " << got.real() << " + j" << got.imag() << ", nec2c " << want.real() << " + j"
        << want.imag();
    EXPECT_NEAR(got.imag(), want.imag(), tolerance)
        << "got " << got.real() << " + j" << got.imag() << ", nec2c " << want.real() << " + j"
        << want.imag();
}

}  // namespace

// The program's own default description (a half-wave dipole along y fed by a 1 A current
// source at the free-space wavelength of 1 m) against nec2c's voltage-fed dipole: the same
// impedance, the same gain.
TEST_F(RealEngineRun, DefaultDipoleHasNec2csImpedanceAndGain) {
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    ASSERT_TRUE(run());
    ASSERT_EQ(calcResults().DataStatus, 0) << m_port.messages().join('|').toStdString();
    EXPECT_TRUE(m_port.asked().isEmpty()) << m_port.messages().join('|').toStdString();

    const Nec2cResult direct =
        runNec2c(m_dir.path(), "CE\nGW 1 11 0 -0.25 0 0 0.25 0 0.0005\nGE 0\nFR 0 1 0 0 " +
                                   num(curDesc().DescRecord.FreqMHz) + " 0\nEX 0 1 6 0 1 0\n" +
                                   patternCard(0) + "EN\n");
    ASSERT_TRUE(direct.ok);
    expectPrinted(programImpedance(), direct.z);
    // nec2c prints gains to 0.01 dB; the program takes them from its five-figure fields.
    EXPECT_NEAR(programMaxGain(), direct.maxGain, 0.005 + 1e-4 * std::fabs(direct.maxGain));
}

// A vertical dipole over Sommerfeld ground with a series R + jX load, fed by 1 V, in an elevation
// cut: what the deck writer makes of ground and load is what nec2c computes from GN 2 and LD 4.
TEST_F(RealEngineRun, DipoleOverRealGroundWithALoad) {
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 1, true);
    d.WireEnds(3, 1, 1) = 2.0f;
    d.WireEnds(3, 2, 1) = 3.0f;
    d.WireDia(1) = 0.002f;
    d.WireSegs(1) = 21;
    d.WireLength(1) = 1.0f;
    t.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = {1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = 11;
    t.ResizeLoads(d, 1, true);
    d.DescRecord.LoadTypeLetter = "Z";
    d.LoadZ(1) = ZVal{25.0f, -30.0f};
    d.LoadConn(1) = QStringLiteral("S");
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1) = 6;
    t.ResizeMedia(d, 1, true);
    d.MedDielC(1) = 13.0f;
    d.MedCond(1) = 0.005f;
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "H";
    d.DescRecord.BoundaryLetter = "L";
    d.DescRecord.PlotTypeLetter = "E";
    d.DescRecord.FreqMHz = 149.896f;
    d.DescRecord.RangeLetter = "F";
    d.DescRecord.Step2D = 1.0f;
    d.DescRecord.Step3D = 5.0f;
    d.DescRecord.EndAngle = 180.0f;
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, d.WireSegRange);
    calcState().CurFreqMHz = 149.896f;
    ASSERT_TRUE(run());
    ASSERT_EQ(calcResults().DataStatus, 0) << m_port.messages().join('|').toStdString();

    const Nec2cResult direct =
        runNec2c(m_dir.path(),
                 "CE\nGW 1 21 0 0 2 0 0 3 0.001\nGE 1\nFR 0 1 0 0 149.896 0\nGN 2 0 0 0 13 "
                 "0.005\nLD 4 0 6 6 25 -30\nEX 0 0 11 0 1 0\n" +
                     patternCard(0) + "EN\n");
    ASSERT_TRUE(direct.ok);
    expectClose(programImpedance(), direct.z);
    // nec2c prints gains to 0.01 dB; the program takes them from its five-figure fields.
    EXPECT_NEAR(programMaxGain(), direct.maxGain, 0.005 + 1e-4 * std::fabs(direct.maxGain));
}

// The reference decks imported through the NEC import and run as FF Plot runs them: the feed
// impedance is the one nec2c prints for the deck itself, to its last digit.
TEST_F(RealEngineRun, ImportedDecksGiveNec2csFeedImpedance) {
    class Report : public FileServicesPort {
    public:
        void ShowList(const QStringList& lines, const QString&) override { shown = lines; }
        QStringList MakeListHeading() override { return StandardListHeading(); }
        QStringList shown;
    } report;
    setFileServicesPort(&report);
    setLibraryFolder(testsupport::buildDir());
    // Each deck comes back as a description whose own deck is the same model, except for the
    // reflection-coefficient ground, which the program's deck asks of nec2c in another way: that
    // deck agrees to four digits, not to the last one printed.
    const std::pair<const char*, bool> decks[] = {{"a2_dipole_fs_halfwave", true},
                                                  {"b_perfect", true},
                                                  {"b_somm", true},
                                                  {"b_refl", false},
                                                  {"c_gp_noload", true},
                                                  {"c_gp_loads", true},
                                                  {"d_yagi_plain", true},
                                                  {"d_yagi_tl_only", true},
                                                  {"d_yagi_tl_nt", true},
                                                  {"a1_dipole_fs", true},
                                                  {"f_groundwave", true},
                                                  {"g_current_source_nt", true}};
    for (const auto& [name, sameDeck] : decks) {
        SCOPED_TRACE(name);
        m_port.clear();
        resetCurDesc();
        resetCalcResults();
        resetCalcState();
        resetWireLossState();
        resetNearFieldState();
        resetPatternState();
        changeState().DescChangeLevel = 5;
        const QString deck =
            testsupport::dataFile(QStringLiteral("nec/decks/") + QLatin1String(name) + ".nec");
        bool failed = true;
        int32_t refresh = 0;
        int32_t prepare = 0;
        ImportNecFile(deck, failed, refresh, prepare);
        ASSERT_FALSE(failed) << report.shown.join('\n').toStdString();
        calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
        ASSERT_TRUE(run());
        ASSERT_EQ(calcResults().DataStatus, 0)
            << m_port.messages().join('|').toStdString() << report.shown.join('\n').toStdString();
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const Nec2cResult direct = runNec2c(m_dir.path(), f.readAll());
        ASSERT_TRUE(direct.ok);
        sameDeck ? expectPrinted(programImpedance(), direct.z)
                 : expectClose(programImpedance(), direct.z);
    }
    setFileServicesPort(nullptr);
}

// Cancel while nec2c works on a long wire: the engine and its solver are gone afterwards, the
// run counts as failed and the description is the one the user had.
TEST_F(RealEngineRun, CancelEndsTheEngineAndItsSolverAndKeepsTheDescription) {
    makeStraightWire(3000, 300.0f, 1500, 149.896f);
    calcState().CurFreqMHz = 149.896f;
    const Description before = curDesc();

    // nec2c processes working in this run's folder.
    const QString work = QDir(m_dir.path()).canonicalPath();
    auto solvers = [&] {
        int n = 0;
        QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString proc = it.next();
            if (QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget() == nec2cProgram() &&
                QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget().startsWith(work)) {
                ++n;
            }
        }
        return n;
    };
    // Cancel as soon as nec2c is at work, however long a busy machine takes to get it there.
    int solversWhileRunning = 0;
    QTimer poll;
    poll.setInterval(20);
    ASSERT_TRUE(run(300000, [&](frmCalcProgress& w) {
        QObject::connect(&poll, &QTimer::timeout, &w, [&] {
            solversWhileRunning = solvers();
            if (solversWhileRunning > 0) {
                poll.stop();
                QTest::mouseClick(w.cmdCancel(), Qt::LeftButton);
            }
        });
        poll.start();
    }));
    EXPECT_EQ(solversWhileRunning, 1);
    EXPECT_EQ(solvers(), 0);
    EXPECT_EQ(calcResults().DataStatus, 2);
    EXPECT_GE(changeState().DescChangeLevel, 4);
    EXPECT_EQ(curDesc().DescRecord.NWires, before.DescRecord.NWires);
    EXPECT_EQ(curDesc().WireSegs(1), 3000);
    EXPECT_EQ(curDesc().WireEnds(3, 2, 1), before.WireEnds(3, 2, 1));
}

// A straight wire of 9000 segments with the double-precision engine: its matrix is more than the
// 1024 MB the program decides alone, so the engine is asked, and the whole wire stays in memory
// (no "Allocation error 2").
TEST_F(RealEngineRun, NineThousandSegmentsArePlannedInMemory) {
    engineState().CurCEType = cetype::NEC2D;
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 1, true);
    d.WireEnds(3, 1, 1) = -450.0f;
    d.WireEnds(3, 2, 1) = 450.0f;
    d.WireDia(1) = 0.002f;
    d.WireSegs(1) = 9000;
    d.WireLength(1) = 900.0f;
    t.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = {1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = 4500;
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, d.WireSegRange);
    bool asked = false;
    const int32_t inCore = PlanRunMemory(asked);
    EXPECT_TRUE(asked);
    EXPECT_EQ(inCore, 9000);
    EXPECT_FALSE(runDriverState().OutOfCore);
    EXPECT_EQ(CalcIRNGF(), 9000);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("QXCalcIO.dat"))));
}

// With the memory an engine may take held at three quarters of 100 MB less 75 MB (MaxRamMB), a
// wire whose matrix of complex doubles fits still goes to the engine's probe and stays in
// memory; a larger one is neither probed nor planned on disk, for nec2c cannot solve it so.
TEST_F(RealEngineRun, AMatrixBeyondTheMemoryIsNotPlanned) {
    startValues().IniFilePath = m_dir.filePath(QStringLiteral("TARVO.INI"));
    QFile ini(startValues().IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Special Options]\r\nMaxRamMB=100\r\n");
    ini.close();
    struct Case {
        int segments;
        bool fits;
        int32_t neededMB;
    };
    const Case cases[] = {{1100, true, 18}, {1200, false, 22}, {45000, false, 30899}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        makeStraightWire(c.segments, 0.05f * c.segments, c.segments / 2, 149.896f);
        int32_t needed = 0;
        int32_t available = 0;
        EXPECT_EQ(EngineMatrixFits(needed, available), c.fits);
        EXPECT_EQ(needed, c.neededMB);
        EXPECT_EQ(available, 19);
        bool asked = false;
        EXPECT_EQ(PlanRunMemory(asked), c.segments);
        EXPECT_EQ(asked, c.fits);
        EXPECT_FALSE(runDriverState().OutOfCore);
    }
}
