// The Wire Loss dialog: a material for every wire, User Defined values checked, Mixed refused,
// and the Control Center's wire-loss row reaching the dialog through the program's wiring.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/ui/frmwireloss.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/wireloss.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

class WireLossDialog : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetUndoState();
        resetWireLossState();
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
        resetWireLossState();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(WireLossDialog, MaterialsAndTheirChecks) {
    {
        frmWireLoss w;
        EXPECT_TRUE(w.OptWL(1)->isChecked());  // Zero
        EXPECT_FALSE(w.txtRho()->isEnabled());
        QTest::keyClick(&w, Qt::Key_C);
        EXPECT_TRUE(w.OptWL(2)->isChecked());
        ASSERT_TRUE(w.apply());
        EXPECT_TRUE(w.changed());
    }
    EXPECT_EQ(wireLossState().CurWireLossRow, 2);
    EXPECT_FLOAT_EQ(curDesc().WireLossData(1, 1), 1.74e-8f);
    // User Defined: values are checked; a refused entry keeps the dialog and changes nothing.
    struct Case {
        const char* rho;
        const char* mu;
        const char* message;  // "" accepted
    };
    const Case cases[] = {{"-1", "1", "Resistivity: "},
                          {"abc", "1", "Resistivity: "},
                          {"2e-8", "0.5", "Rel. Permeability: "},
                          {"2e-8", "3", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rho) + " " + c.mu);
        dialogs->clear();
        frmWireLoss w;
        QTest::keyClick(&w, Qt::Key_U);
        ASSERT_TRUE(w.OptWL(6)->isChecked());
        EXPECT_TRUE(w.txtRho()->isEnabled());
        w.txtRho()->setText(QString::fromLatin1(c.rho));
        w.txtMu()->setText(QString::fromLatin1(c.mu));
        const bool accepted = w.apply();
        EXPECT_EQ(accepted, QString::fromLatin1(c.message).isEmpty());
        if (!accepted) {
            ASSERT_EQ(dialogs->messages().size(), 1);
            EXPECT_TRUE(dialogs->messages()[0].startsWith(QString::fromLatin1(c.message)));
            EXPECT_EQ(wireLossState().CurWireLossRow, 2);
        }
    }
    EXPECT_EQ(wireLossState().CurWireLossRow, 6);
    EXPECT_FLOAT_EQ(curDesc().WireLossData(2, 1), 3.0f);
}

// The Wire Loss row of the Control Center opens the dialog; Ok applies the material.
// Once User Defined lets the two values take input, Tab goes from the materials to them and
// then to Ok and Cancel, as they lie on the screen.
TEST_F(WireLossDialog, TabReachesTheValuesBeforeOkAndCancel) {
    frmWireLoss w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.OptWL(6)->click();
    ASSERT_TRUE(w.txtRho()->isEnabled());
    w.OptWL(6)->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"txtRho", "txtMu", "cmdOk", "cmdCancel"}));
    w.reject();
}

TEST_F(WireLossDialog, ControlCenterRowAppliesTheMaterial) {
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<frmWireLoss*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->OptWL(4)->click();  // Tin
        w->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    });
    MMOut out;
    RunMM(14, 0, out, false, VVariant::null(), false, 0);
    EXPECT_EQ(wireLossState().CurWireLossRow, 4);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.LossRho, 1.14e-7f);
    for (int i = 1; i <= curDesc().DescRecord.NWires; ++i) {
        EXPECT_FLOAT_EQ(curDesc().WireLossData(1, i), 1.14e-7f) << i;
    }
}

}  // namespace
