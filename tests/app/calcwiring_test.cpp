// The calculation as the running program reaches it: the Control Center's commands through the
// program's own ports (installProgramPorts), the progress window and the own engine.
#include "apptestfixture.h"
#include "fullfolder.h"
#include "ownenginewiring.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calcrun/nec2cdirect.h"
#include "common/dialogport.h"
#include "common/filewrite.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/segtable.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <complex>

namespace {

class CalcWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        installOwnEngineWiring(dialogs, dir.path());
    }
    void TearDown() override {
        removeOwnEngineWiring(dialogs);
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

// "Src Dat" on the default description: the own engine runs through the progress window and
// the source data carry the dipole's impedance, not one divided by the square root of 2.
TEST_F(CalcWiring, SourceDataCommandRunsTheOwnEngine) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(reportkind::SourceData, 0, out, false, VVariant(), false, 0);
    EXPECT_EQ(dispatchState().CalcRunState, 0) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(calcResults().DataStatus, 0);
    EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('|').toStdString();
    PolarSng v;
    PolarSng c;
    float r = 0;
    float x = 0;
    double p = 0;
    GetSourceLoadData(1, reportkind::SourceData, v, c, r, x, p);
    // A half-wave dipole of 1 mm wire: about 82 + j46 ohms (nec2c's own figures are compared in
    // the run tests); 1 A RMS into it is R watts.
    EXPECT_GT(r, 75.0f);
    EXPECT_LT(r, 90.0f);
    EXPECT_NEAR(p, r, 1e-3 * r);
}

// A horizontal dipole over a radial ground screen (MININEC-type ground with the NEC radials
// of the Media window) runs through the own engine and gives nec2c's numbers for the screen on a
// hand-made deck: the reflection-coefficient ground with the radials, the soil beyond the screen
// as the second medium.
TEST_F(CalcWiring, RadialGroundScreenGivesNec2csNumbers) {
    if (!haveNec2c() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    startValues().IniFilePath = dir.filePath(QStringLiteral("TARVO.INI"));
    QFile ini(startValues().IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Special Options]\r\nNECRadials=ON\r\n");
    ini.close();
    makeStraightWire(21, 20.0f, 11, 7.1f);
    Description& d = curDesc();
    for (int e = 1; e <= 2; ++e) {
        d.WireEnds(1, e, 1) = e == 1 ? -10.0f : 10.0f;
        d.WireEnds(3, e, 1) = 5.0f;
    }
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50.0f;
    DescRec& rec = d.DescRecord;
    rec.GroundLetter = "R";
    rec.AnalysisLetter = "M";
    rec.BoundaryLetter = "R";
    rec.PlotAngle = 0.0f;
    DescArrayTools().ResizeMedia(d, 2, true);
    d.MedDielC(1) = 13.0f;
    d.MedCond(1) = 0.005f;
    d.MedDielC(2) = 5.0f;
    d.MedCond(2) = 0.001f;
    d.MedCoord(2) = 10.0f;
    d.MedHeight(2) = 0.0f;
    rec.NRadials = 16;
    rec.RadialDia = 0.002f;
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = 7.1f;
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(reportkind::FarFieldTable, 0, out, false, VVariant(), false, 0);
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();

    const CalcSettingsRecord& s = calcResults().CalcSettings;
    const auto n = [](double v) { return QByteArray::number(v, 'g', 9); };
    const QByteArray rp = "RP 6 " + QByteArray::number(s.ThetaCount) + ' ' +
                          QByteArray::number(s.PhiCount) + " 1000 " + n(s.PatternAngles[0]) + ' ' +
                          n(s.PatternAngles[1]) + ' ' + n(s.PatternAngles[2]) + ' ' +
                          n(s.PatternAngles[3]) + '\n';
    const Nec2cResult direct =
        runNec2c(dir.path(),
                 "CE\nGW 1 21 -10 0 5 10 0 5 0.001\nGE 1\nGN 0 16 0 0 13 0.005 10 0.001\n"
                 "GD 0 0 0 0 5 0.001 10 0\nFR 0 1 0 0 7.1 0\nEX 0 1 11 0 1 0\n" +
                     rp + "EN\n");
    ASSERT_TRUE(direct.ok);
    PolarSng v;
    PolarSng c;
    float r = 0;
    float x = 0;
    double p = 0;
    GetSourceLoadData(1, reportkind::SourceData, v, c, r, x, p);
    const std::complex<double> z(r, x);
    EXPECT_LT(std::abs(z - direct.z) / std::abs(direct.z), 1e-4)
        << r << " + j" << x << " against " << direct.z.real() << " + j" << direct.z.imag();
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    ASSERT_TRUE(ff.isAllocated());
    double best = -999;
    for (int k = ff.LBound(3); k <= ff.UBound(3); ++k) {
        for (int l = 1; l <= ff.UBound(1); ++l) {
            best = std::max(best, double(ff(l, 1, k)));
        }
    }
    EXPECT_NEAR(best, direct.maxGain, 0.01);
}

// A matrix larger than the memory an engine may take (here limited by MaxRamMB) is refused with
// the amounts before any engine starts, instead of an allocation error from the engine.
TEST_F(CalcWiring, AMatrixBeyondTheMemoryIsRefusedWithTheAmounts) {
    if (!QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "the own engine is missing";
    }
    testsupport::Watchdog dog(QStringLiteral("memory refusal"));
    startValues().IniFilePath = dir.filePath(QStringLiteral("TARVO.INI"));
    QFile ini(startValues().IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Special Options]\r\nMaxRamMB=100\r\n");
    ini.close();
    makeStraightWire(2000, 100.0f, 1001, 149.896f);
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = 149.896f;
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(reportkind::SourceData, 0, out, false, VVariant(), false, 0);
    // 2000 x 2000 complex doubles are 61 MB; three quarters of 100 MB less 75 MB are left.
    EXPECT_EQ(dialogs->messages(),
              QStringList({"Insufficient memory for the calculating engine. Required amount = "
                           "61MB. Available amount = 19MB. Reducing the number of segments will "
                           "reduce the required amount."}));
    EXPECT_EQ(calcResults().DataStatus, 4);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("QXCalcIN.dat"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("QXCalcOT.dat"))));
}

// A temporary folder on a disk without room for the run's files is refused with the amounts in
// units that show them: a few kilobytes were told as "0.0MB" needed and "0.0MB" free.
TEST_F(CalcWiring, AFullTemporaryDiskIsRefusedWithTrueAmounts) {
    const QString temp = dir.filePath(QStringLiteral("temp"));
    FullFolder full(temp, true, {});
    if (!full.ready()) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    cfg().TF7Path = temp + QLatin1Char('/');
    workFileNames().tempFilePath = cfg().TF7Path + QStringLiteral("$NTEMP");
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    runSourceDataAfresh();
    ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('\n').toStdString();
    const QRegularExpression amounts(
        QStringLiteral("Required amount = [1-9][0-9]* KB\\. Available amount = [0-9]+ KB\\."));
    EXPECT_TRUE(amounts.match(dialogs->messages()[0]).hasMatch())
        << dialogs->messages()[0].toStdString();
    EXPECT_EQ(calcResults().DataStatus, 4);
}

// A load of negative resistance at the feed makes the total power negative: the run's results
// are flagged not valid and "Load Dat" says why (message 162) instead of showing the report.
TEST_F(CalcWiring, NegativePowerStopsTheLoadReportWithMessage162) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    NewDescription(QString(), true);
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeLoads(d, 1, true);
    d.DescRecord.LoadTypeLetter = "Z";
    d.LoadZ(1) = ZVal{-500.0f, 0.0f};
    d.LoadConn(1) = QStringLiteral("S");
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1.0f;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50.0f;
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(reportkind::LoadData, 0, out, false, VVariant(), false, 0);
    EXPECT_EQ(calcResults().DataStatus, 1);
    EXPECT_EQ(dispatchState().CalcRunState, 1);
    const QStringList shown = dialogs->messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith(
        QStringLiteral("All calculated data invalid due to negative calculated total power.")))
        << shown.join('|').toStdString();
}

// Wires crossing at a segment junction: the run is refused, and the conversion the question
// offers splits them, as one step that can be undone.
TEST_F(CalcWiring, JunctionConversionSplitsTheCrossingWires) {
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 2, true);
    d.WireEnds(1, 1, 1) = -1.0f;
    d.WireEnds(1, 2, 1) = 1.0f;
    d.WireEnds(2, 1, 2) = -1.0f;
    d.WireEnds(2, 2, 2) = 1.0f;
    d.WireDia(1) = 0.002f;
    d.WireDia(2) = 0.002f;
    d.WireSegs(1) = 2;
    d.WireSegs(2) = 2;
    d.WireLength(1) = 2.0f;
    d.WireLength(2) = 2.0f;
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, d.WireSegRange);
    dispatchServices().RunWireOp(45);
    EXPECT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_TRUE(CanUndoRedo(false));
}

// A ground change asks only about what the description has: nothing for a plain description
// under an external NEC-4 with MININEC-type ground, the second medium when there is one.
TEST_F(CalcWiring, GroundChangeAsksOnlyAboutWhatTheDescriptionHas) {
    engineState().CurCEType = cetype::ExtNEC42;
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "M";
    DescArrayTools t;
    t.ResizeMedia(d, 1, true);
    EXPECT_FALSE(dispatchServices().ConfirmEngineRestrictions(3));
    EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('|').toStdString();

    t.ResizeMedia(d, 2, true);
    dialogs->answerMsgBox(mb::OK);
    dispatchServices().ConfirmEngineRestrictions(3);
    ASSERT_EQ(dialogs->asked().size(), 1);
    EXPECT_TRUE(dialogs->asked()[0].prompt.contains(
        QStringLiteral("Second ground medium will be deleted.")));
    EXPECT_FALSE(dialogs->asked()[0].prompt.contains(QStringLiteral("Ground wave")));
    EXPECT_FALSE(dialogs->asked()[0].prompt.contains(QStringLiteral("insulation")));
}

}  // namespace

namespace {

// A work file of the run that cannot be opened during a frequency sweep: the log reports the
// error with the sweep's step and closes its entry, the user gets a message, and the sweep ends
// as failed.
TEST_F(CalcWiring, AnUnopenableWorkFileIsReportedWithTheSweepStep) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    struct Case {
        const char* name;
        QString file;
        QString procedure;
        QString message;
        // The file cannot be written (a full disk), rather than found in the way.
        bool writeFails = false;
    };
    const Case cases[] = {
        {"engine input", calcInputPath(), QStringLiteral("RunQXCalc"),
         QStringLiteral("Unable to write the calculating engine input file "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSessionLog();
        installSessionLogSources();
        sessionLog().folder = dir.path() + QLatin1Char('/');
        OpenSessionLog(false);
        sessionLog().reopenPerLine = true;
        dialogs->clear();
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        workFileNames().lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
        workFileNames().lastZBase =
            dir.filePath(QStringLiteral("LastZ"));  // the sweep's .s1p files
        CalcState& cs = calcState();
        cs.SweepOptions = 1;
        cs.SweepStartMHz = 290.0f;
        cs.SweepStopMHz = 300.0f;
        cs.SweepStepMHz = 10.0f;
        cs.SweepStepCount = 2;
        // The exchange files' names are made free before a run: a folder by one of them is a
        // user's and stops the run before (the generated test of the roads that remove a file
        // tells that), so the input's write fails instead.
        if (c.writeFails) {
            setWriteFailurePrefix(c.file);
        } else {
            ASSERT_TRUE(QDir().mkpath(c.file));
        }
        MarkDescChanged(5, true);
        dispatchServices().RunCalculation(true);
        setWriteFailurePrefix(QString());
        QDir(c.file).removeRecursively();
        EXPECT_NE(dispatchState().CalcRunState, 0);
        EXPECT_TRUE(dialogs->messages().join('|').contains(c.message))
            << dialogs->messages().join('|').toStdString();

        QFile log(dir.filePath(QStringLiteral("LastRun.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
        const qsizetype at = lines.indexOf(QRegularExpression(
            QStringLiteral("^\\*\\*\\* Error \\d+ at ") + c.procedure + QStringLiteral(": .+")));
        ASSERT_GE(at, 0) << lines.join('|').toStdString();
        ASSERT_GT(lines.size(), at + 7);
        EXPECT_EQ(lines[at + 1], QStringLiteral("    File: ") + c.file);
        EXPECT_EQ(lines[at + 2], QStringLiteral("    Attempted operation: Open"));
        const qsizetype sweep = lines.indexOf(QStringLiteral("    Running frequency sweep"), at);
        ASSERT_GT(sweep, at) << lines.join('|').toStdString();
        EXPECT_EQ(lines[sweep + 1], QStringLiteral("      Frequency sweep step number = 1"));
        EXPECT_EQ(lines[sweep + 2], QStringLiteral("      Frequency sweep steps = 2"));
        EXPECT_EQ(lines[sweep + 3], QStringLiteral("Closing:"));
    }
}

// A frequency sweep as the SWR command runs it after its dialog: the own engine at each step,
// then LastZ and the Touchstone file of the source, one row a step.
TEST_F(CalcWiring, SweepWritesLastZAndTouchstoneRows) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    WorkFileNames& n = workFileNames();
    n.lastZPath = dir.filePath(QStringLiteral("LastZ.txt"));
    n.lastZSortedPath = dir.filePath(QStringLiteral("LastZ_sorted.txt"));
    n.lastZBase = dir.filePath(QStringLiteral("LastZ"));
    CalcState& cs = calcState();
    cs.SweepOptions = 1;
    cs.SweepStartMHz = 290.0f;
    cs.SweepStopMHz = 310.0f;
    cs.SweepStepMHz = 10.0f;
    cs.SweepStepCount = 3;
    MarkDescChanged(5, true);
    dispatchServices().RunCalculation(true);
    ASSERT_EQ(dispatchState().CalcRunState, 0) << dialogs->messages().join('|').toStdString();

    QFile lastZ(n.lastZPath);
    ASSERT_TRUE(lastZ.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(lastZ.readAll()).split(QStringLiteral("\r\n"));
    QStringList rows;
    for (const QString& line : lines) {
        if (!line.isEmpty() && line.at(0).isDigit()) {
            rows << line;
        }
    }
    ASSERT_EQ(rows.size(), 3) << lines.join('|').toStdString();
    // The middle step is the half-wave frequency: about 82 + j46 ohms.
    const QStringList mid = rows[1].split(QLatin1Char(','));
    ASSERT_GE(mid.size(), 4);
    EXPECT_NEAR(mid[0].toDouble(), 300.0, 1e-3);
    EXPECT_GT(mid[2].toDouble(), 75.0);
    EXPECT_LT(mid[2].toDouble(), 95.0);
    EXPECT_GT(mid[3].toDouble(), 30.0);
    // Resistance grows with frequency through the first resonance.
    EXPECT_LT(rows[0].split(QLatin1Char(','))[2].toDouble(), mid[2].toDouble());

    QFile s1p(n.lastZBase + QStringLiteral("_src1.s1p"));
    ASSERT_TRUE(s1p.open(QIODevice::ReadOnly));
    int dataLines = 0;
    for (const QString& line : QString::fromLatin1(s1p.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && t.at(0).isDigit()) {
            ++dataLines;
        }
    }
    EXPECT_EQ(dataLines, 3);
}

}  // namespace
