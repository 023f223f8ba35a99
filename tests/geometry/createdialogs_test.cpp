/*
 * Drives the helix and loop creation forms through their widgets and checks what the user sees and
 * what values() hands back. A test fills a form, edits fields or clicks buttons found by object
 * name, presses cmdOk, then reads the scripted message port for refused input or the form's result
 * for accepted input. The settings store and the current description are global, so the fixture
 * resets both around each test. Accepted entries carry over to the next form, and the tests rely
 * on that by opening a second one.
 */
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "geometry/ui/frmcreatehelix.h"
#include "geometry/ui/frmcreateloop.h"
#include "model/descarraytools.h"
#include "model/description.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The expectation is non-fatal and the pointer is returned either way, so the object name is
// streamed into the failure to show which lookup went wrong.
template <typename T>
T* child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class CreateDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        clearSettingsStore();
        resetCurDesc();
        // The forms take defaults from the current description. With two wires and wire 2 set to
        // 0.002, the helix test expects wireDia to be 0.002 without typing a diameter.
        DescArrayTools().ResizeWires(curDesc(), 2, false);
        curDesc().WireDia(2) = 0.002f;
        curDesc().WireGauge(2) = -1;
    }
    void TearDown() override {
        clearSettingsStore();
        resetCurDesc();
    }
    // Messages accumulate here across clicks, so a test calls clear() before it checks the next
    // refusal.
    ScriptedDialogPort messages;
};

TEST_F(CreateDialogs, HelixDialogChecksAndRemembers) {
    {
        // The inner scope destroys this form before the second is built, so the second can only
        // show remembered values, not shared widgets.
        frmCreateHelix form;
        form.fill();
        EXPECT_EQ(child<QLabel>(form, "lblNrNewWires")->text(), QStringLiteral("40"));
        EXPECT_FALSE(child<QLineEdit>(form, "txtTSL2")->isEnabled());
        // Two boxes are already checked at this point, so the click on a third must be undone by
        // the form and answered with one message.
        QTest::mouseClick(child<QCheckBox>(form, "chkTSL2"), Qt::LeftButton);
        EXPECT_FALSE(child<QCheckBox>(form, "chkTSL2")->isChecked());
        EXPECT_EQ(messages.messages(),
                  QStringList{QStringLiteral("A maximum of two boxes can be checked. If you want "
                                             "to select this box, first uncheck another.")});
        // Two segments per turn is under the minimum of 3, so the live wire count shows a question
        // mark. The message itself appears only on OK.
        child<QLineEdit>(form, "txtSegsPerTurn")->setText(QStringLiteral("2"));
        EXPECT_EQ(child<QLabel>(form, "lblNrNewWires")->text(), QStringLiteral("?"));
        messages.clear();
        QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
        EXPECT_EQ(messages.messages(),
                  QStringList{QStringLiteral("There must be at least 3 segments per turn.")});
        EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Create Helix Error"));
        child<QLineEdit>(form, "txtSegsPerTurn")->setText(QStringLiteral("5"));
        child<QLineEdit>(form, "txtTSL0")->setText(QStringLiteral("2.5"));
        // 2.5 turns of 5 segments give 12.5, which is shown as 12 whole wires. TSL2, the unchecked
        // box, is derived again from the others; its 0.5 is what values() later returns as length.
        EXPECT_EQ(child<QLabel>(form, "lblNrNewWires")->text(), QStringLiteral("12"));
        EXPECT_EQ(child<QLineEdit>(form, "txtTSL2")->text(), QStringLiteral("0.5"));
        child<QLineEdit>(form, "txtPos3")->setText(QStringLiteral("x"));
        messages.clear();
        QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
        // Fatal, because the next check indexes the first message.
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_TRUE(
            messages.messages()[0].startsWith(QStringLiteral("Z position coordinate box: ")));
        child<QLineEdit>(form, "txtPos3")->setText(QStringLiteral("3"));
        QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FLOAT_EQ(form.values().turns, 2.5f);
        EXPECT_FLOAT_EQ(form.values().length, 0.5f);
        EXPECT_FLOAT_EQ(form.values().position[2], 3.0f);
        EXPECT_FLOAT_EQ(form.values().wireDia, 0.002f);
        EXPECT_EQ(form.values().wireCount, 12);
    }
    frmCreateHelix again;
    again.fill();
    EXPECT_EQ(child<QLineEdit>(again, "txtTSL0")->text(), QStringLiteral("2.5"));
    EXPECT_EQ(child<QLineEdit>(again, "txtSegsPerTurn")->text(), QStringLiteral("5"));
    // Escape with nothing changed cancels.
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_TRUE(again.cancelled());
}

TEST_F(CreateDialogs, HelixSpiralNeedsDifferentEnds) {
    frmCreateHelix form;
    form.fill();
    // With an empty settings store the box starts unchecked, so one click turns the spiral on. The
    // end diameters are still equal then, which is why OK is refused.
    QTest::mouseClick(child<QCheckBox>(form, "chkSpiral"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("End diameters must be different when creating a "
                                         "spiral.")});
    child<QLineEdit>(form, "txtHelixDia2")->setText(QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(form.values().diameters[1], 3.0f);
    // Turning the spiral off copies end 1 into end 2.
    frmCreateHelix plain;
    // The first form is still alive here, so its entries must have been remembered on OK rather
    // than on destruction.
    plain.fill();
    // The click below toggles, so it only turns the spiral off if the remembered state was
    // checked.
    EXPECT_TRUE(child<QCheckBox>(plain, "chkSpiral")->isChecked());
    QTest::mouseClick(child<QCheckBox>(plain, "chkSpiral"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(plain, "txtHelixDia2")->text(),
              child<QLineEdit>(plain, "txtHelixDia1")->text());
}

TEST_F(CreateDialogs, LoopDialogDerivesSizesAndChecks) {
    frmCreateLoop form;
    form.fill();
    // A circumference of 4 over the default four sides gives a side of 1 and a circumscribed
    // diameter of 1.41421, the square's diagonal. Only the size picked by its radio button can be
    // edited.
    child<QLineEdit>(form, "txtLoopSize0")->setText(QStringLiteral("4"));
    EXPECT_EQ(child<QLineEdit>(form, "txtLoopSize1")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>(form, "txtLoopSize2")->text(), QStringLiteral("1.41421"));
    EXPECT_FALSE(child<QLineEdit>(form, "txtLoopSize1")->isEnabled());
    // Two sides enclose no polygon, so the derived sizes become question marks until the count is
    // valid again.
    child<QLineEdit>(form, "txtSides")->setText(QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(form, "txtLoopSize1")->text(), QStringLiteral("?"));
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("Loop must have at least three sides.")});
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Create Loop Error"));
    child<QLineEdit>(form, "txtSides")->setText(QStringLiteral("4"));
    // Picking the side length as the given size reverses the derivation: a side of 2 on four sides
    // now yields a circumference of 8.
    child<QRadioButton>(form, "optLoopSize1")->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>(form, "txtLoopSize1")->isEnabled());
    child<QLineEdit>(form, "txtLoopSize1")->setText(QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(form, "txtLoopSize0")->text(), QStringLiteral("8"));
    // A gauge entry is returned as a negative diameter, so #12 arrives as -12.
    child<QLineEdit>(form, "txtWireDiaGa")->setText(QStringLiteral("#12"));
    child<QLineEdit>(form, "txtPos3")->setText(QStringLiteral("z"));
    messages.clear();
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].startsWith(QStringLiteral("Z position coordinate box: ")));
    child<QLineEdit>(form, "txtPos3")->setText(QStringLiteral("1"));
    // Changing the axis also relabels the orientation buttons, since the directions a side can
    // face depend on it.
    child<QRadioButton>(form, "optAxis3")->setChecked(true);
    EXPECT_EQ(child<QRadioButton>(form, "optOrientation0")->text(),
              QStringLiteral("Side Toward +X"));
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.values().wireDia, -12.0f);
    EXPECT_EQ(form.values().axis, 3);
    EXPECT_FLOAT_EQ(form.values().circumference, 8.0f);
    EXPECT_NEAR(form.values().circumDia, 2 * std::sqrt(2.0), 1e-6);
    frmCreateLoop again;
    again.fill();
    EXPECT_EQ(child<QLineEdit>(again, "txtLoopSize1")->text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QRadioButton>(again, "optAxis3")->isChecked());
}

}  // namespace
