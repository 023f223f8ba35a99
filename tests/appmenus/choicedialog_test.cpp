// The choice window the program shows for every one-of-N question: access letters, disabled
// options, the second group's rule and the keys.
#include "common/ui/frmchoice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

ChoiceRequest units() {
    ChoiceRequest r;
    r.title = QStringLiteral("Units");
    r.prompt = QStringLiteral("Select Units");
    r.captions = {QStringLiteral("&Meters"), QStringLiteral("Mi&llimeters"),
                  QStringLiteral("&Feet"), QStringLiteral("&Inches"),
                  QStringLiteral("&Wavelengths")};
    r.selected = 1;
    return r;
}

ChoiceRequest ground(int selected) {
    ChoiceRequest r;
    r.title = QStringLiteral("Ground Type");
    r.captions = {QStringLiteral("&Free Space"), QStringLiteral("&Perfect"),
                  QStringLiteral("&Real")};
    r.selected = selected;
    r.secondaryCaption = QStringLiteral("Real Ground Types");
    r.secondaryCaptions = {QStringLiteral("&High Accuracy"), QStringLiteral("~E&xtended Acc"),
                           QStringLiteral("&MININEC")};
    r.secondarySelected = 0;
    return r;
}

TEST(ChoiceWindow, PlainLettersPickTheirOptions) {
    struct Case {
        Qt::Key key;
        int selected;
    };
    for (const Case& c : {Case{Qt::Key_L, 2}, Case{Qt::Key_W, 5}, Case{Qt::Key_F, 3}}) {
        frmChoice w(units());
        QTest::keyClick(&w, c.key);
        QTest::keyClick(&w, Qt::Key_Return);
        ChoiceResult r;
        ASSERT_TRUE(w.finish(r));
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(r.selected, c.selected) << c.key;
        EXPECT_TRUE(w.optChoice(c.selected)->isChecked());
    }
    // Ok without touching anything: no change, the caller's choice stands.
    frmChoice w(units());
    QTest::keyClick(&w, Qt::Key_Return);
    ChoiceResult r;
    r.selected = 1;
    ASSERT_TRUE(w.finish(r));
    EXPECT_FALSE(r.changed);
}

TEST(ChoiceWindow, SecondGroupFollowsTheLastFirstOption) {
    frmChoice w(ground(3));
    ASSERT_NE(w.fraSecChoices(), nullptr);
    EXPECT_TRUE(w.fraSecChoices()->isEnabled());
    EXPECT_TRUE(w.optSecChoice(1)->isChecked());  // 0 on entry counts as 1
    EXPECT_FALSE(w.optSecChoice(2)->isEnabled());
    EXPECT_EQ(w.optSecChoice(2)->text(), QStringLiteral("E&xtended Acc"));
    // The disabled option cannot be picked by its letter.
    QTest::keyClick(&w, Qt::Key_X);
    EXPECT_FALSE(w.optSecChoice(2)->isChecked());
    EXPECT_FALSE(w.changed());
    // A second-group pick alone is a change and comes back.
    QTest::keyClick(&w, Qt::Key_M);
    EXPECT_TRUE(w.optSecChoice(3)->isChecked());
    ChoiceResult r;
    ASSERT_TRUE(w.finish(r));
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.selected, 3);
    EXPECT_EQ(r.secondarySelected, 3);

    frmChoice other(ground(3));
    QTest::keyClick(&other, Qt::Key_P);
    EXPECT_FALSE(other.fraSecChoices()->isEnabled());
    QTest::keyClick(&other, Qt::Key_M);
    EXPECT_FALSE(other.optSecChoice(3)->isChecked());

    // Preset on another option: the frame starts disabled.
    frmChoice perfect(ground(2));
    EXPECT_FALSE(perfect.fraSecChoices()->isEnabled());
}

TEST(ChoiceWindow, EscapeKeys) {
    // Without a change Esc cancels.
    {
        frmChoice w(units());
        QTest::keyClick(&w, Qt::Key_Escape);
        ChoiceResult r;
        EXPECT_FALSE(w.finish(r));
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    // After a change the first Esc only moves the focus to Cancel; Enter then presses the Cancel
    // it shows, and so does a second Esc.
    for (const Qt::Key second : {Qt::Key_Return, Qt::Key_Escape}) {
        frmChoice w(units());
        w.show();
        QApplication::setActiveWindow(&w);
        QTest::keyClick(&w, Qt::Key_I);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), w.cmdCancel());
        QTest::keyClick(QApplication::focusWidget(), second);
        EXPECT_FALSE(w.isVisible());
        ChoiceResult r;
        EXPECT_FALSE(w.finish(r));
    }
    // Without Cancel, Esc does nothing and no Cancel button shows.
    {
        ChoiceRequest req = units();
        req.hideCancel = true;
        frmChoice w(req);
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.cmdCancel()->isVisible());
        w.close();
    }
}

// The stepped-diameter option's prompt of two sentences shows whole above its options, and the
// window leaves room for its title.
TEST(ChoiceWindow, PromptShowsWhole) {
    ChoiceRequest r;
    r.title = QStringLiteral("Stepped Diameter Correction");
    r.prompt = QStringLiteral(
        "Choose operation of stepped diameter correction. The first Choice "
        "is recommended.");
    r.captions = {QStringLiteral("NEC-2: On, NEC-4, -5: Off (rec.)"), QStringLiteral("Always off"),
                  QStringLiteral("Always on")};
    frmChoice w(r);
    w.show();
    QApplication::processEvents();
    auto* prompt = w.findChild<QLabel*>(QStringLiteral("lblPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
    auto* first = w.findChildren<QRadioButton*>().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_LE(prompt->geometry().bottom(), first->geometry().top());
    EXPECT_GE(w.width(), w.fontMetrics().horizontalAdvance(r.title) + 100);
}

}  // namespace
