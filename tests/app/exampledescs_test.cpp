// The example descriptions as the program ships them: "Desc1.zip" made at build time beside the
// program, unpacked on the first start, each example opening and running.
#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/exampledescs.h"
#include "app/shellglobals.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calcrun/nec2cdirect.h"
#include "common/mathhelpers.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "nec/necdeckwriter.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

namespace {

const QStringList kExamples = {QStringLiteral("Dipole.QX"), QStringLiteral("Dipole over ground.QX"),
                               QStringLiteral("Vertical.QX"), QStringLiteral("Yagi 3 el.QX"),
                               QStringLiteral("Quad loop.QX")};

void closePlotWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->close();
        }
    }
    QApplication::processEvents();
}

class ExampleDescs : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        descFolder = dir.filePath(QStringLiteral("Ant")) + QLatin1Char('/');
        dataFolder = dir.filePath(QStringLiteral("Data")) + QLatin1Char('/');
        QDir().mkpath(descFolder);
        QDir().mkpath(dataFolder);
        SetCfgValue(QStringLiteral("EN7Path"), VVariant(descFolder), settype::Text);
        SetCfgValue(QStringLiteral("AD7Path"), VVariant(dataFolder), settype::Text);
        appGlobals().ProgramDataFolder = testsupport::buildDir() + QLatin1Char('/');
    }
    QString desc(const QString& name) const { return descFolder + name; }

    QTemporaryDir dir;
    QString descFolder;
    QString dataFolder;
};

TEST_F(ExampleDescs, UnpackedOnceAndNeverOverTheUsersFiles) {
    ASSERT_TRUE(QFileInfo::exists(testsupport::buildDir() + QStringLiteral("/Desc1.zip")));
    // The user already has a file of one example's name (in other letter case): it stays.
    {
        QFile mine(desc(QStringLiteral("YAGI 3 EL.qx")));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    EXPECT_EQ(UnzipExampleDescs(), 0);
    for (const QString& name : kExamples) {
        if (!name.startsWith(QLatin1String("Yagi"))) {
            EXPECT_TRUE(QFileInfo::exists(desc(name))) << name.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(desc(QStringLiteral("Yagi 3 el.QX"))));
    EXPECT_TRUE(QFileInfo::exists(desc(QStringLiteral("Examples.txt"))));
    EXPECT_TRUE(QFileInfo::exists(desc(QStringLiteral("Legacy/Inverted V.QX"))));
    EXPECT_FALSE(QFileInfo::exists(desc(QStringLiteral("Legacy.zip"))));
    EXPECT_FALSE(QDir(dataFolder + QStringLiteral("$$TEMP$$")).exists()) << "scratch removed";

    // The same archive again: a deleted example does not come back.
    QFile::remove(desc(QStringLiteral("Dipole.QX")));
    EXPECT_EQ(UnzipExampleDescs(), 0);
    EXPECT_FALSE(QFileInfo::exists(desc(QStringLiteral("Dipole.QX"))));
    // A newer archive (as far as the stored time says) brings it back, never over the user's.
    SetStatusValue(QStringLiteral("HDesc"), VVariant(int32_t(0)), settype::Long);
    SetStatusValue(QStringLiteral("LDesc"), VVariant(int32_t(1)), settype::Long);
    EXPECT_EQ(UnzipExampleDescs(), 0);
    EXPECT_TRUE(QFileInfo::exists(desc(QStringLiteral("Dipole.QX"))));
    QFile mine(desc(QStringLiteral("YAGI 3 EL.qx")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
}

TEST_F(ExampleDescs, AMissingArchiveIsOnlyLogged) {
    appGlobals().ProgramDataFolder = dataFolder;
    EXPECT_EQ(UnzipExampleDescs(), -1);
    EXPECT_TRUE(sessionLog().pendingLines.contains(QStringLiteral("Failed to unzip ") + dataFolder +
                                                   QStringLiteral("Desc1.zip. Error code = -1.")))
        << sessionLog().pendingLines.toStdString();
    EXPECT_TRUE(QDir(descFolder).entryList(QDir::Files).isEmpty());
}

// Every example opens and, run by the program's own engine, gives the impedance that nec2c gives
// for the deck the program exports from the same description.
TEST_F(ExampleDescs, EachOpensAndRunsAsNec2cDoes) {
    ASSERT_EQ(UnzipExampleDescs(), 0);
    // The program's own ports, with its message boxes answered here; undone in reverse order.
    struct Wiring {
        Wiring() {
            installProgramPorts();
            dialogs = std::make_unique<ScriptedDialogPort>();
            setOutputWaitSleeper([](int) {});
        }
        ~Wiring() {
            setOutputWaitSleeper({});
            dialogs.reset();
            removeProgramPorts();
            resetUndoState();
        }
        std::unique_ptr<ScriptedDialogPort> dialogs;
    } wiring;
    ScriptedDialogPort& dialogs = *wiring.dialogs;
    resetDispatchState();
    resetUndoState();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    testsupport::runOwnEngineIn(work.path());
    const bool canRun =
        haveNec2c() &&
        QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable();
    QStringList all = kExamples;
    all << QStringLiteral("Legacy/Inverted V.QX");
    for (const QString& name : all) {
        SCOPED_TRACE(name.toStdString());
        int32_t status = -1;
        bool failed = true;
        OpenDescRecordFile(desc(name), status, false, 0, failed, 0);
        ASSERT_FALSE(failed);
        ASSERT_EQ(status, 0);
        EXPECT_GT(curDesc().DescRecord.NWires, 0);
        EXPECT_EQ(curDesc().DescRecord.NSources, 1);
        EXPECT_FALSE(curDesc().DescRecord.Title.text().trimmed().isEmpty());
        if (!canRun) {
            continue;
        }
        int32_t written = -1;
        WriteNecFile(work.filePath(QStringLiteral("direct.nec")), deckmode::ExportFar, false,
                     QString(), false, written);
        ASSERT_EQ(written, 0);
        {
            // Over ground the pattern asks for no direction below the horizon, whatever pattern
            // the example before it left on the screen.
            QFile deck(work.filePath(QStringLiteral("direct.nec")));
            ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
            const QStringList rp = QString::fromLatin1(deck.readAll())
                                       .split(QLatin1Char('\n'))
                                       .filter(QRegularExpression(QStringLiteral("^RP ")));
            ASSERT_EQ(rp.size(), 1);
            const QStringList f = rp[0].mid(3).split(QLatin1Char(','));
            ASSERT_GE(f.size(), 8) << rp[0].toStdString();
            const int thetaCount = f[1].toInt();
            const double first = f[4].toDouble();
            const double last = first + (thetaCount - 1) * f[6].toDouble();
            if (curDesc().DescRecord.GroundLetter != QStringLiteral("F") && f[0].toInt() != 1) {
                EXPECT_LE(std::max(std::fabs(first), std::fabs(last)), 90.0) << rp[0].toStdString();
            }
        }
        std::complex<double> direct;
        ASSERT_TRUE(runNec2cOnDirectDeck(work.path(), 120000));
        ASSERT_TRUE(readDirectImpedance(work.path(), direct));

        runSourceDataAfresh();
        ASSERT_EQ(calcResults().DataStatus, 0) << dialogs.messages().join('|').toStdString();
        PolarSng v;
        PolarSng c;
        float r = 0;
        float x = 0;
        double p = 0;
        GetSourceLoadData(1, reportkind::SourceData, v, c, r, x, p);
        EXPECT_NEAR(r, direct.real(), 1e-3 * std::abs(direct) + 0.01);
        EXPECT_NEAR(x, direct.imag(), 1e-3 * std::abs(direct) + 0.01);
        // The second SWR reference suits an antenna fed far from 50 ohms: against it the SWR is
        // near 1.
        if (r > 100.0f) {
            EXPECT_LT(SwrFromZ(r, x, curDesc().DescRecord.AltZ0), 1.2f)
                << "R " << r << " X " << x << " Alt SWR Z0 " << curDesc().DescRecord.AltZ0;
        }

        // The Control Center's far-field plot runs as shipped (over real ground an azimuth cut
        // at zero elevation would be refused).
        dialogs.clear();
        MMOut plot;
        RunMM(111, 0, plot, false, VVariant(), false, 0);
        EXPECT_EQ(plot.status, mmstatus::Ok);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dispatchState().PlotShown);
        closePlotWindows();
    }
}

}  // namespace
