// The ground type row as the running program reaches it (installProgramPorts): a real ground
// changed to perfect and back gets its medium's constants back.
#include "app/apptestfixture.h"

#include "app/ccgrid.h"
#include "app/commanddispatch.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "editors/celltexts.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/runchecks.h"
#include "results/ui/frmshowlist.h"
#include "state/resultstate.h"

#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

class GroundWiring : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetUndoState();
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        QDir().mkpath(n.undoFolder);
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }
    // The ground type row with the choice: 1 free space, 2 perfect, 3 real.
    void chooseGround(int type) {
        dialogs->answerChoice(type, 1);
        MMOut out;
        RunMM(12, 0, out, false, VVariant::null(), false, 0);
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(GroundWiring, RealGroundGetsItsConstantsBack) {
    chooseGround(3);
    Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.GroundLetter.text().trimmed(), QStringLiteral("R"))
        << dialogs->messages().join('|').toStdString();
    ASSERT_EQ(d.DescRecord.NMedia, 1);
    EXPECT_FLOAT_EQ(d.MedCond(1), cfg().DGSig);
    d.MedCond(1) = 0.0123f;
    d.MedDielC(1) = 7.0f;
    chooseGround(2);
    EXPECT_EQ(d.DescRecord.GroundLetter.text().trimmed(), QStringLiteral("P"));
    EXPECT_EQ(d.DescRecord.NMedia, 0);
    // Through free space too: the constants are those of the last real ground.
    chooseGround(1);
    chooseGround(3);
    ASSERT_EQ(d.DescRecord.NMedia, 1);
    EXPECT_FLOAT_EQ(d.MedCond(1), 0.0123f);
    EXPECT_FLOAT_EQ(d.MedDielC(1), 7.0f);
}

// A description made in free space, its ground then made perfect or real: a wire lying on the
// ground is caught (its Conn cells, the box of the real ground's change and the check list that
// name it, and the refusal of a run with the message that says why), and a wire standing on the
// ground is grounded.
TEST_F(GroundWiring, WiresOnTheGroundAreCheckedWhenTheGroundComes) {
    struct Case {
        const char* name;
        float z1, z2;  // of the wire's two ends; x runs from -5 to 5 when they are equal
        int ground;    // choice: 2 perfect, 3 real
        QString conn;  // of end 1
        bool refused;
        QString said;  // the start of what the ground change's box and the check list say
    };
    const QString lies = QStringLiteral("Wire 1 lies on (or in) the ground.");
    const QString connected = QStringLiteral("One or more wires are connected to real");
    const Case cases[] = {
        {"lying, perfect", 0.0f, 0.0f, 2, QStringLiteral("In Gnd Pl"), true, QString()},
        {"lying, real", 0.0f, 0.0f, 3, QStringLiteral("In Gnd Pl"), true, lies},
        {"standing, perfect", 0.0f, 5.0f, 2, QStringLiteral("Ground"), false, QString()},
        {"standing, real", 0.0f, 5.0f, 3, QStringLiteral("Ground"), false, connected},
        {"above, perfect", 5.0f, 5.0f, 2, QString(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        NewDescription(QString(), true);
        Description& d = curDesc();
        const bool lying = c.z1 == c.z2;
        d.WireEnds(1, 1, 1) = lying ? -5.0f : 0.0f;
        d.WireEnds(1, 2, 1) = lying ? 5.0f : 0.0f;
        for (int e = 1; e <= 2; ++e) {
            d.WireEnds(2, e, 1) = 0.0f;
        }
        d.WireEnds(3, 1, 1) = c.z1;
        d.WireEnds(3, 2, 1) = c.z2;
        d.WireSegs(1) = 21;
        d.DescRecord.FreqMHz = 14.15f;
        NormalizeDescription(QString(), false, 0);
        ASSERT_EQ(d.DescRecord.GroundLetter.text().trimmed(), QStringLiteral("F"));
        ASSERT_EQ(WireConnText(d, 1, 1), QString());

        chooseGround(c.ground);
        ASSERT_NE(d.DescRecord.GroundLetter.text().trimmed(), QStringLiteral("F"));
        EXPECT_EQ(WireConnText(d, 1, 1), c.conn);
        EXPECT_EQ(WireConnText(d, 1, 2), lying ? c.conn : QString());
        const QString box = dialogs->messages().value(0);
        EXPECT_TRUE(c.said.isEmpty() ? box.isEmpty() : box.startsWith(c.said)) << box.toStdString();
        if (!c.said.isEmpty()) {
            // The segmentation check list says the same.
            dialogs->clear();
            MMOut out;
            RunMM(117, 1, out, false, VVariant::null(), false, 0);
            frmShowList* list = checkListWindow();
            ASSERT_NE(list, nullptr) << dialogs->messages().join('|').toStdString();
            QStringList lines;
            for (int r = 0; r < list->grid()->rowCount(); ++r) {
                lines << (list->grid()->item(r, 0) ? list->grid()->item(r, 0)->text() : QString());
            }
            const QString expected =
                c.said == lies ? lies : QStringLiteral("WARNING: Wire connected to");
            EXPECT_FALSE(lines.filter(expected).isEmpty()) << lines.join('|').toStdString();
            list->close();
        }
        if (c.refused) {
            dialogs->clear();
            MMOut out;
            RunMM(105, 0, out, false, VVariant::null(), false, 0);  // Src Dat
            const QString said = dialogs->messages().join('|');
            EXPECT_TRUE(said.contains(
                QStringLiteral("One or more wires extend into or are lying on the ground.")))
                << said.toStdString();
        }
    }
}

// A ground wave needs a real ground analysed by High Accuracy or Extended: choosing another ground
// turns it off and says so, the angle row is an elevation again, a distance over such a ground is
// refused, and a description that comes with one (from a file) is refused at the run.
TEST_F(GroundWiring, GroundWaveGoesWithTheGroundThatAllowsIt) {
    Description& d = curDesc();
    for (int e = 1; e <= 2; ++e) {
        d.WireEnds(3, e, 1) = 10.0f;  // the dipole high above any ground
    }
    NormalizeDescription(QString(), false, 0);
    InitCCGridTexts();
    const auto angleRow = [] {
        FillCCRowCaption(17);
        return CCGridText(2, 17).trimmed();
    };
    const auto setDistance = [this](const QString& metres) {
        dialogs->answerInputs({metres}, false);
        MMOut out;
        RunMM(22, 0, out, false, VVariant::null(), false, 0);
    };
    struct Case {
        const char* ground;
        int choice;
        int analysis;  // the secondary choice of the real ground
    };
    const Case cases[] = {{"perfect", 2, 1}, {"free space", 1, 1}, {"MININEC-type", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        chooseGround(3);
        ASSERT_EQ(d.DescRecord.AnalysisLetter.text().trimmed(), QStringLiteral("H"));
        setDistance(QStringLiteral("1000"));
        ASSERT_GT(d.DescRecord.GndWaveDist, 0.0f) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(angleRow(), QStringLiteral("Observation Ht"));
        dialogs->clear();
        dialogs->answerChoice(c.choice, c.analysis);
        MMOut out;
        RunMM(12, 0, out, false, VVariant::null(), false, 0);
        EXPECT_EQ(d.DescRecord.GndWaveDist, 0.0f);
        EXPECT_EQ(angleRow(), QStringLiteral("Elevation Angle"));
        EXPECT_TRUE(dialogs->messages().join('|').contains(
            QStringLiteral("The ground wave has been turned off")))
            << dialogs->messages().join('|').toStdString();
        // A distance over that ground is refused and nothing changes.
        dialogs->clear();
        setDistance(QStringLiteral("500"));
        EXPECT_EQ(d.DescRecord.GndWaveDist, 0.0f);
        EXPECT_TRUE(
            dialogs->messages().join('|').contains(QStringLiteral("Can't do ground wave analysis")))
            << dialogs->messages().join('|').toStdString();
        // A description that came with one over that ground.
        d.DescRecord.GndWaveDist = 1000.0f;
        EXPECT_EQ(angleRow(), QStringLiteral("Elevation Angle"));
        dialogs->clear();
        bool failed = false;
        bool tolerate = false;
        CheckDescBeforeRun(false, failed, false, tolerate);
        EXPECT_TRUE(failed);
        EXPECT_EQ(dialogs->messages().size(), 1);
        d.DescRecord.GndWaveDist = 0.0f;
    }
}

}  // namespace
