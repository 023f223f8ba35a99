// Description Options and the default ground constants as the running program reaches them:
// the Control Center's row and the Options menu, through the program's own wiring.
#include "appmenus/wiredfixture.h"

#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/ui/frmdescoptions.h"
#include "app/ui/frmmainmenu.h"
#include "common/scripteddialogport.h"
#include "editors/ui/frmmedsigeps.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class DialogWiring : public WiredDescriptionTest {
protected:
    void SetUp() override {
        WiredDescriptionTest::SetUp();
        resetDispatchState();
        resetCCMenuState();
        cc = std::make_unique<frmMainMenu>();
    }
    void TearDown() override {
        cc.reset();
        WiredDescriptionTest::TearDown();
    }
    // Runs the step on the modal window of type W when it shows.
    template <typename W>
    static void onDialog(std::function<void(W*)> step) {
        QTimer::singleShot(0, [step] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            step(w);
        });
    }

    std::unique_ptr<frmMainMenu> cc;
};

// The Control Center's Desc Options row opens the window; Ok stores, Cancel after a refused
// entry leaves the description as it was.
TEST_F(DialogWiring, ControlCenterRowStoresOnOkOnly) {
    ScriptedDialogPort dialogs;  // answers the refusal's message box
    const DescRec before = curDesc().DescRecord;
    onDialog<frmDescOptions>([](frmDescOptions* w) {
        w->chkAllowCalc()->click();
        w->txtLinScale()->setText(QStringLiteral("101"));
        w->cmdOk()->click();  // refused: the window stays
        ASSERT_TRUE(w->isVisible());
        w->cmdCancel()->click();
    });
    MMOut out;
    RunMM(21, 0, out, false, VVariant::null(), false, 0);
    {
        // (The snapshot taken before the command stamps the writer's version.)
        const DescRec& r = curDesc().DescRecord;
        EXPECT_EQ(r.OptionBits, before.OptionBits);
        EXPECT_FLOAT_EQ(r.LinScaleRange, before.LinScaleRange);
        EXPECT_EQ(r.FieldsToPlot, before.FieldsToPlot);
        EXPECT_FLOAT_EQ(r.OuterRing, before.OuterRing);
        EXPECT_EQ(r.RangeLetter.text(), before.RangeLetter.text());
        EXPECT_FLOAT_EQ(r.StartAngle, before.StartAngle);
        EXPECT_FLOAT_EQ(r.EndAngle, before.EndAngle);
        EXPECT_FLOAT_EQ(r.PlotAngle, before.PlotAngle);
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Data Error"));

    onDialog<frmDescOptions>([](frmDescOptions* w) {
        w->optFFPol(2)->click();
        w->txtLinScale()->setText(QStringLiteral("60"));
        w->cmdOk()->click();
    });
    RunMM(21, 0, out, false, VVariant::null(), false, 0);
    EXPECT_EQ(curDesc().DescRecord.FieldsToPlot, 2);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.LinScaleRange, 60.0f);
}

// Options > Default Ground Const. opens Ground Characteristics on the default pair; Ok stores
// the choice, Cancel and a refused entry keep the defaults.
TEST_F(DialogWiring, OptionsMenuEditsTheDefaultConstants) {
    QAction* item = cc->menuItem(QStringLiteral("mnuOptionsDefGndConst"));
    ASSERT_NE(item, nullptr);
    cfg().DGSig = 0.005f;
    cfg().DGEps = 13;
    onDialog<frmMedSigEps>([](frmMedSigEps* w) {
        EXPECT_TRUE(w->optRow(5)->isChecked());
        w->optRow(11)->click();
        w->cmdCancel()->click();
    });
    item->trigger();
    EXPECT_FLOAT_EQ(cfg().DGSig, 0.005f);
    EXPECT_FLOAT_EQ(cfg().DGEps, 13.0f);

    ScriptedDialogPort dialogs;  // answers the refusal's message box
    onDialog<frmMedSigEps>([](frmMedSigEps* w) {
        w->optRow(0)->click();
        w->txtDiel()->setText(QStringLiteral("0.5"));
        w->cmdOk()->click();  // refused
        ASSERT_TRUE(w->isVisible());
        w->txtDiel()->setText(QStringLiteral("7"));
        w->cmdOk()->click();
    });
    item->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Dielectric Constant: ")));
    EXPECT_FLOAT_EQ(cfg().DGSig, 0.005f);
    EXPECT_FLOAT_EQ(cfg().DGEps, 7.0f);
}

}  // namespace
