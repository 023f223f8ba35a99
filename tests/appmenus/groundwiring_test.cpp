// The ground type row as the running program reaches it (installProgramPorts): a real ground
// changed to perfect and back gets its medium's constants back.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/descops.h"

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

}  // namespace
