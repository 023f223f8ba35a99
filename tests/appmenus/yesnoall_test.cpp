// The Yes/No-to-all box: its two modes, and the program's own dialog port showing it.
#include "appmenus/wiredfixture.h"

#include "common/dialogport.h"
#include "common/ui/frmmsgboxsub1.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Each row gets a fresh box, so no answer or tick carries over; the member pointer picks which
// button is clicked.
TEST(YesNoAllBox, ModesShowTheirButtonsAndEachButtonItsAnswer) {
    struct Case {
        int mode;
        QPushButton* (frmMsgBoxSub1::*button)() const;
        const char* answer;
    };
    // Mode 1 has no to-all rows because the checks below expect those two buttons hidden there.
    const Case cases[] = {
        {0, &frmMsgBoxSub1::cmdYes, "Y"},       {0, &frmMsgBoxSub1::cmdNo, "N"},
        {0, &frmMsgBoxSub1::cmdYesToAll, "YA"}, {0, &frmMsgBoxSub1::cmdNoToAll, "NA"},
        {1, &frmMsgBoxSub1::cmdYes, "Y"},       {1, &frmMsgBoxSub1::cmdNo, "N"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        frmMsgBoxSub1 box(QStringLiteral("Copy it?"), QStringLiteral("New Example Files"), c.mode);
        // The box is never shown here, so isVisible() would be false for every button; isHidden()
        // still tells which ones were hidden explicitly.
        EXPECT_EQ(box.cmdYesToAll()->isHidden(), c.mode == 1);
        EXPECT_EQ(box.cmdNoToAll()->isHidden(), c.mode == 1);
        EXPECT_EQ(box.chkDontShowAgain()->isHidden(), c.mode != 1);
        // Ticked in mode 1 alone, so dontShow must come back true there and false in mode 0.
        if (c.mode == 1) {
            box.chkDontShowAgain()->click();
        }
        (box.*c.button)()->click();
        EXPECT_EQ(box.answer().answer, QString::fromLatin1(c.answer));
        EXPECT_EQ(box.answer().dontShow, c.mode == 1);
    }
}

using YesNoAllWiring = WiredDescriptionTest;

// The program's own port shows the box and returns the button and the check box.
TEST_F(YesNoAllWiring, ProgramPortShowsTheYesNoAllBox) {
    // Queued before AskYesNoAll blocks; the zero timer fires inside the modal event loop, when the
    // box is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<frmMsgBoxSub1*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Notice"));
        // Tick first, since the No click answers the box.
        box->chkDontShowAgain()->click();
        box->cmdNo()->click();
    });
    QString answer;
    // Starts false, so the true expected below must come from the call.
    bool dontShow = false;
    AskYesNoAll(QStringLiteral("Change it now?"), QStringLiteral("Notice"), answer, 1, dontShow);
    EXPECT_EQ(answer, QStringLiteral("N"));
    EXPECT_TRUE(dontShow);
}

}  // namespace
