// Runs as the user starts them from the Control Center, through the program's own ports: each
// ends (a watchdog fails the test on a hang), and gives nec2c's numbers or a message.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/exampledescs.h"
#include "app/mmwork.h"
#include "app/shellglobals.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calcrun/nec2cdirect.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/vberror.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/segtable.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "model/wireloss.h"
#include "nec/necdeckwriter.h"
#include "plot/ui/frmplot.h"
#include "state/patternbuildport.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/mount.h>

namespace {

class RunRoad : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        if (!haveNec2c()) {
            GTEST_SKIP() << "nec2c is missing";
        }
        descFolder = dir.filePath(QStringLiteral("Ant")) + QLatin1Char('/');
        QDir().mkpath(descFolder);
        SetCfgValue(QStringLiteral("EN7Path"), VVariant(descFolder), settype::Text);
        appGlobals().ProgramDataFolder = testsupport::buildDir() + QLatin1Char('/');
        resetCalcResults();
        resetRunDriverState();
        resetDispatchState();
        resetUndoState();
        resetWireLossState();
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        testsupport::runOwnEngineIn(dir.filePath(QStringLiteral("work")));
        QDir().mkpath(dir.filePath(QStringLiteral("work")));
        QDir().mkpath(dir.filePath(QStringLiteral("direct")));
        ASSERT_TRUE(
            QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable());
    }
    void TearDown() override {
        UnloadAllForms(0);
        QApplication::processEvents();
        setOutputWaitSleeper({});
        dialogs.reset();
        removeProgramPorts();
        resetUndoState();
        resetWireLossState();
        ShellTest::TearDown();
    }

    // A Control Center command as its button sends it; a hang fails the test.
    // The far-field table's own range windows are accepted as shown.
    void press(int32_t code) {
        testsupport::Watchdog guard(QStringLiteral("command %1").arg(code));
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && (w->objectName() == QLatin1String("frm3DTableRange") ||
                                       w->objectName() == QLatin1String("frmTableUnits1"))) {
                    QTest::keyClick(w, Qt::Key_Return);
                }
            }
        });
        answer.start(50);
        MMOut out;
        RunMM(code, 0, out, false, VVariant::null(), false, 0);
    }
    // File > Open of a file, answered in the open dialog.
    void open(const QString& path) {
        if (DescHasUnsavedChanges()) {
            dialogs->answerMsgBox(mb::No);  // not saved
        }
        dialogs->answerFile({path});
        press(101);
        ASSERT_EQ(workFileNames().descFilePath, path)
            << dialogs->messages().join('|').toStdString();
    }
    QString writeDeck(const QString& name, const QByteArray& text) {
        const QString path = descFolder + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    // nec2c on the deck the program exports from the description as it stands now.
    Nec2cResult nec2cOnExportedDeck() {
        const QString deck = dir.filePath(QStringLiteral("direct/direct.nec"));
        int32_t written = -1;
        WriteNecFile(deck, deckmode::ExportFar, false, QString(), false, written);
        EXPECT_EQ(written, 0);
        QFile f(deck);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return runNec2c(dir.filePath(QStringLiteral("direct")), f.readAll());
    }
    static void expectClose(std::complex<double> got, std::complex<double> want) {
        EXPECT_LT(std::abs(got - want) / std::abs(want), 1e-4)
            << "got " << got.real() << " + j" << got.imag() << ", nec2c " << want.real() << " + j"
            << want.imag();
    }

    QTemporaryDir dir;
    QString descFolder;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

// A pattern run arranges the table the engine filled for this run, whatever the plot settings
// kept from before: a shipped example turned to 3-D from the Plot Type row (its layout letter
// still says azimuth), and NEC decks asking for an elevation cut or a part of a circle.
TEST_F(RunRoad, PatternRunsArrangeWhatTheEngineComputed) {
    ASSERT_EQ(UnzipExampleDescs(), 0);
    const QString elevation = writeDeck(QStringLiteral("elevation.NEC"),
                                        "CM dipole over ground, elevation cut\n"
                                        "CE\n"
                                        "GW 1 21 0 -2.5 10 0 2.5 10 0.001\n"
                                        "GE 1\n"
                                        "GN 1\n"
                                        "FR 0 1 0 0 28.5 0\n"
                                        "EX 0 1 11 0 1 0\n"
                                        "RP 0,37,1,1000,0,0,5,0\n"
                                        "EN\n");
    const QString partial = writeDeck(QStringLiteral("partial.NEC"),
                                      "CM dipole, a quarter of the circle\n"
                                      "CE\n"
                                      "GW 1 21 0 -2.5 0 0 2.5 0 0.001\n"
                                      "GE 0\n"
                                      "FR 0 1 0 0 28.5 0\n"
                                      "EX 0 1 11 0 1 0\n"
                                      "RP 0 46 1 1000 0 0 2 1\n"
                                      "EN\n");
    struct Case {
        QString file;
        bool to3D;
        int32_t command;
    };
    const Case cases[] = {{descFolder + QStringLiteral("Dipole over ground.QX"), true, 111},
                          {descFolder + QStringLiteral("Dipole over ground.QX"), true, 107},
                          {elevation, false, 111},
                          {partial, false, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, command %2").arg(c.file).arg(c.command).toStdString());
        dialogs->clear();
        open(c.file);
        if (c.to3D) {
            dialogs->answerChoice(3);
            press(16);
            ASSERT_TRUE(patternView().Is3D);
        }
        resetCalcResults();
        MarkDescChanged(5, false);
        press(c.command);
        EXPECT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
        const Nec2cResult direct = nec2cOnExportedDeck();
        ASSERT_TRUE(direct.ok);
        expectClose(programImpedance(), direct.z);
        EXPECT_NEAR(programMaxGain(), direct.maxGain, 0.01);
        UnloadPlotWindow("2");
        UnloadPlotWindow("3");
    }

    // A frequency sweep with its pattern plots, on the deck of the part range: every step runs.
    SCOPED_TRACE("sweep");
    dialogs->clear();
    open(partial);
    CalcState& cs = calcState();
    cs.SweepOptions = 1;
    cs.SweepStartMHz = 27.5f;
    cs.SweepStopMHz = 29.5f;
    cs.SweepStepMHz = 1.0f;
    cs.SweepStepCount = 3;
    press(111);
    EXPECT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    for (const QString& m : dialogs->messages()) {
        EXPECT_FALSE(m.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << m.toStdString();
    }
    cs.SweepOptions = 0;
}

// An error while the results are arranged ends the run: the progress window goes, the user is
// told, the description stays and the results count as stale; the next run works.
TEST_F(RunRoad, AnErrorWhileArrangingResultsEndsTheRunWithAMessage) {
    class Failing : public PatternBuildPort {
    public:
        void FindPatternMaxima(int32_t, int32_t, int32_t, const QString&) override {
            raiseError(vberr::SubscriptOutOfRange);
        }
        void BuildCurrentTrace() override {}
    } failing;
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    const Description before = curDesc();
    MarkDescChanged(5, false);
    PatternBuildPort* const program = &patternBuilder();
    setPatternBuildPort(&failing);
    press(111);
    EXPECT_EQ(calcResults().DataStatus, 2);
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().startsWith(
        QStringLiteral("The calculation was stopped by an error: Subscript out of range")))
        << dialogs->messages().join('|').toStdString();
    EXPECT_GE(changeState().DescChangeLevel, 3);
    EXPECT_EQ(curDesc().DescRecord.NWires, before.DescRecord.NWires);
    EXPECT_EQ(curDesc().WireEnds.size(), before.WireEnds.size());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible() && w->objectName() == QLatin1String("frmCalcProgress"));
    }
    EXPECT_TRUE(
        sessionLog().pendingLines.contains(QStringLiteral("*** Error 9 at frmCalcProgress")))
        << sessionLog().pendingLines.toStdString();

    setPatternBuildPort(program);
    dialogs->clear();
    press(111);
    EXPECT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
}

// The run adds load rows of its own (a load on every virtual segment, a loss load on every
// segment of a wire with its own loss): Src Dat, Currents and FF Plot run on such descriptions
// and give nec2c's numbers.
TEST_F(RunRoad, RunsWithVirtualSegmentsAndOwnWireLossGiveNec2csNumbers) {
    ASSERT_EQ(UnzipExampleDescs(), 0);
    // A dipole fed at its centre, with a 10 m line of 50 ohms from the feed to virtual segment
    // 1, where two parallel loads of 100 and 200 ohms sit. The virtual segment becomes a far
    // segment whose own load leaves it open: the line ends in the two loads, 66.7 ohms.
    auto virtualSegment = [this] {
        NewDescription(QString(), true);
        makeStraightWire(21, 5.0f, 11, 28.5f);
        Description& d = curDesc();
        d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50.0f;
        DescArrayTools t;
        t.ResizeTLines(d, 1, true);
        d.TLData(1, 1) = 50.0f;
        d.TLData(2, 1) = 10.0f;
        d.TLData(3, 1) = 1.0f;
        d.ObjPos(objtype::TLine, objfield::Wire, 1, 1) = 1.0f;
        d.ObjPos(objtype::TLine, objfield::PosPct, 1, 1) = 50.0f;
        d.ObjPos(objtype::TLine, objfield::Wire, 2, 1) = -1.0f;
        t.ResizeLoads(d, 2, true);
        d.DescRecord.LoadTypeLetter = "Z";
        d.LoadZ(1) = ZVal{100.0f, 0.0f};
        d.LoadConn(1) = QStringLiteral("P");
        d.LoadZ(2) = ZVal{200.0f, 0.0f};
        d.LoadConn(2) = QStringLiteral("P");
        for (int i = 1; i <= 2; ++i) {
            d.ObjPos(objtype::Load, objfield::Wire, 1, i) = -1.0f;
        }
        NormalizeDescription(QString(), false, 0);
        return QByteArray(
            "CM the same by hand: the line ends on a far open segment in 66.7 ohms\n"
            "CE\n"
            "GW 1 21 0 0 -2.5 0 0 2.5 0.001\n"
            "GW 2 1 500 500 500 500 500.1 500 0.0001\n"
            "GE 0\n"
            "LD 0 2 1 1 1E10 0 0\n"
            "FR 0 1 0 0 28.5 0\n"
            "TL 1 11 2 1 50 10 0 0 0.015 0\n"
            "EX 0 1 11 0 1 0\n"
            "RP 0 1 361 1000 90 0 0 1\n"
            "EN\n");
    };
    // The shipped Yagi with its first wire set to copper from its loss cell, the others lossless.
    auto mixedLoss = [this] {
        open(descFolder + QStringLiteral("Yagi 3 el.QX"));
        Description& d = curDesc();
        const WireLossMaterial& cu = wireLossState().WireLossMaterials[2];
        d.WireLossData(1, 1) = cu.resistivity;
        d.WireLossData(2, 1) = cu.permeability;
        FindWireLossMaterial(d, false);
        EXPECT_EQ(wireLossState().CurWireLossRow, 0);
        EXPECT_EQ(wireLossState().OwnLossWires, std::vector<int>{1});
        const QString deck = dir.filePath(QStringLiteral("direct/direct.nec"));
        int32_t written = -1;
        WriteNecFile(deck, deckmode::ExportFar, false, QString(), false, written);
        EXPECT_EQ(written, 0);
        QFile f(deck);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The deck carries the copper as the wire's material, which holds at any frequency; for a
        // good conductor nec2c's loss and the run's agree.
        EXPECT_EQ(text.count("LD 5,0,1,"), 1) << text.toStdString();
        EXPECT_FALSE(text.contains("LD 4,0,")) << text.toStdString();
        return text;
    };
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
    };
    const Case cases[] = {{"virtual segment", virtualSegment}, {"own wire loss", mixedLoss}};
    for (const Case& c : cases) {
        for (int32_t command : {reportkind::SourceData, reportkind::Currents, int32_t(111)}) {
            SCOPED_TRACE(QStringLiteral("%1, command %2").arg(c.name).arg(command).toStdString());
            dialogs->clear();
            const QByteArray deck = c.make();
            calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
            resetCalcResults();
            MarkDescChanged(5, false);
            press(command);
            ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
            const Nec2cResult direct = runNec2c(dir.filePath(QStringLiteral("direct")), deck);
            ASSERT_TRUE(direct.ok);
            expectClose(programImpedance(), direct.z);
            if (command == 111) {
                EXPECT_NEAR(programMaxGain(), direct.maxGain, 0.01);
            }
            UnloadAllForms(0);
        }
    }
}

// An L network given as RLC circuits whose resistances have an R frequency: every run takes each
// branch's resistance at the run frequency (a series one grows with the square root of the
// frequency, a parallel one falls in inverse proportion), and so does the exported deck. Runs at
// two frequencies, neither the R frequency, are held against nec2c on a deck made by hand.
TEST_F(RunRoad, LNetworkResistanceFollowsTheRunFrequency) {
    NewDescription(QString(), true);
    makeStraightWire(21, 5.0f, 11, 28.5f);
    Description& d = curDesc();
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50.0f;
    DescArrayTools t;
    t.ResizeLNets(d, 1, true);
    d.DescRecord.LNetTypeLetter = "R";
    const float rf = 10.0f;
    // Series branch: 100 ohms at 10 MHz and 1 uH; shunt branch: 1000 ohms at 10 MHz parallel
    // with 2 uH.
    d.LNetRLCType(1, 1) = QStringLiteral("S");
    d.LNetRLC(1, 1, 1) = 100.0f;
    d.LNetRLC(1, 2, 1) = 1e-6f;
    d.LNetRLC(1, 4, 1) = rf;
    d.LNetRLCType(2, 1) = QStringLiteral("P");
    d.LNetRLC(2, 1, 1) = 1000.0f;
    d.LNetRLC(2, 2, 1) = 2e-6f;
    d.LNetRLC(2, 4, 1) = rf;
    const int segs[] = {6, 16};
    for (int end = 1; end <= 2; ++end) {
        d.ObjPos(objtype::LNet, objfield::Wire, end, 1) = 1.0f;
        d.ObjPos(objtype::LNet, objfield::PosPct, end, 1) = (segs[end - 1] - 0.5f) / 21 * 100;
        d.ObjPos(objtype::LNet, objfield::AbsSeg, end, 1) = static_cast<float>(segs[end - 1]);
    }
    NormalizeDescription(QString(), false, 0);

    for (float f : {28.5f, 14.0f}) {
        SCOPED_TRACE(QStringLiteral("%1 MHz").arg(f).toStdString());
        dialogs->clear();
        curDesc().DescRecord.FreqMHz = f;
        calcState().CurFreqMHz = f;
        resetCalcResults();
        MarkDescChanged(5, false);
        press(reportkind::SourceData);
        ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();

        const double w = 2 * M_PI * f * 1e6;
        const std::complex<double> z1(100.0 * std::sqrt(f / rf), w * 1e-6);
        const std::complex<double> z2 =
            1.0 / std::complex<double>(1.0 / (1000.0 * rf / f), -1.0 / (w * 2e-6));
        const std::complex<double> y11 = 1.0 / z1;
        const std::complex<double> y22 = y11 + 1.0 / z2;
        const QByteArray deck = QStringLiteral(
                                    "CM dipole with an L network between segments 6 and 16\n"
                                    "CE\n"
                                    "GW 1 21 0 0 -2.5 0 0 2.5 0.001\n"
                                    "GE 0\n"
                                    "FR 0 1 0 0 %1 0\n"
                                    "NT 1 6 1 16 %2 %3 %4 %5 %6 %7\n"
                                    "EX 0 1 11 0 1 0\n"
                                    "RP 0 1 361 1000 90 0 0 1\n"
                                    "EN\n")
                                    .arg(double(f))
                                    .arg(y11.real(), 0, 'E', 9)
                                    .arg(y11.imag(), 0, 'E', 9)
                                    .arg(-y11.real(), 0, 'E', 9)
                                    .arg(-y11.imag(), 0, 'E', 9)
                                    .arg(y22.real(), 0, 'E', 9)
                                    .arg(y22.imag(), 0, 'E', 9)
                                    .toLatin1();
        const Nec2cResult direct = runNec2c(dir.filePath(QStringLiteral("direct")), deck);
        ASSERT_TRUE(direct.ok) << deck.toStdString();
        expectClose(programImpedance(), direct.z);
        const Nec2cResult exported = nec2cOnExportedDeck();
        ASSERT_TRUE(exported.ok);
        expectClose(exported.z, direct.z);
        UnloadAllForms(0);
    }
}

}  // namespace

namespace {

// An engine whose working folder's disk fills while it solves leaves no results: the user is told
// that the disk of that folder is full, by its name, not of an unknown error; with room again the
// same run works.
TEST_F(RunRoad, AFullDiskInTheEnginesFolderIsToldAsOne) {
    const QString work = dir.filePath(QStringLiteral("work"));
    const QByteArray where = QFile::encodeName(work);
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=96k") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    }
    struct Unmount {
        QByteArray where;
        ~Unmount() { ::umount2(where.constData(), MNT_DETACH); }
    } unmount{where};
    makeStraightWire(2000, 200.0f, 1000, 14.2f);
    calcState().CurFreqMHz = 14.2f;
    MarkDescChanged(5, false);
    press(105);
    EXPECT_NE(calcResults().DataStatus, 0);
    const QString said = dialogs->messages().join('|');
    EXPECT_FALSE(said.contains(QStringLiteral("Unknown error"))) << said.toStdString();
    EXPECT_TRUE(said.contains(work + QStringLiteral(" is full"))) << said.toStdString();
}

}  // namespace
