// Ground Characteristics: the typical grounds, the checks of Ok, and the window's choices.
#include "editors/groundconsts.h"
#include "common/numformat.h"
#include "common/scripteddialogport.h"
#include "editors/ui/frmmedsigeps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Rows of typical grounds count from 1, and 0 means that no row has the pair. Both values must
// agree: conductivity 0.001 selects row 1 with dielectric 3 but row 10 with 80.
TEST(GroundConstants, PassedPairSelectsItsRowUnderEitherSeparator) {
    struct Case {
        float cond;
        float diel;
        int row;
    };
    const Case cases[] = {{0.005f, 13, 5}, {0.001f, 80, 10}, {0.004f, 13, 0},
                          {5, 81, 11},     {0.0303f, 20, 9}, {0.001f, 3, 1}};
    // The table's texts carry the current separator, so they must be written and parsed back alike
    // under the point and the comma.
    for (QChar delim : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(delim);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.cond << " " << c.diel << " " << char(delim.unicode()));
            EXPECT_EQ(MatchTypicalGround(c.cond, c.diel), c.row);
        }
        EXPECT_EQ(TypicalGround(7).conductivity,
                  QStringLiteral("0") + delim + QStringLiteral("0075"));
        // With a row chosen, the result comes from the table and not from the boxes: both hold
        // "1", yet row 11 returns 5 and 81.
        const GroundChoice salt = AcceptGroundDialog(11, QStringLiteral("1"), QStringLiteral("1"));
        EXPECT_FLOAT_EQ(salt.conductivity, 5.0f);
        EXPECT_FLOAT_EQ(salt.dielectric, 81.0f);
        const GroundChoice flat = AcceptGroundDialog(7, QStringLiteral("1"), QStringLiteral("1"));
        EXPECT_FLOAT_EQ(flat.conductivity, 0.0075f);
    }
    // The separator is shared by the whole process and no fixture resets it here, so the comma
    // must not be left behind for later tests.
    setDecimalDelim(QLatin1Char('.'));
}

TEST(GroundConstants, OkChecksBothBoxesInOrder) {
    struct Case {
        int row;
        const char* cond;
        const char* diel;
        const char* refusal;  // "" accepted
    };
    // Conductivity must be above 0 and the dielectric constant at least 1, so 0.99 is refused and
    // 1 passes. The message begins with the name of the first box that fails.
    const Case cases[] = {
        {0, "0", "13", "Conductivity: "},
        {0, "-1", "13", "Conductivity: "},
        {0, "abc", "0.5", "Conductivity: "},  // the dielectric constant is not reached
        {0, "0.01", "0.99", "Dielectric Constant: "},
        {0, "0.01", "", "Dielectric Constant: "},
        {5, "0", "13", "Conductivity: "},  // a row chosen still has the boxes checked
        {0, "0.01", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cond) + " " + c.diel);
        const GroundChoice g =
            AcceptGroundDialog(c.row, QString::fromLatin1(c.cond), QString::fromLatin1(c.diel));
        const QString refusal = QString::fromLatin1(c.refusal);
        EXPECT_EQ(g.ok, refusal.isEmpty());
        if (!g.ok) {
            EXPECT_TRUE(g.message.startsWith(refusal)) << g.message.toStdString();
        }
    }
    // Row 0 stands for typed values, so here the boxes do supply the result.
    const GroundChoice typed = AcceptGroundDialog(0, QStringLiteral("0.01"), QStringLiteral("1"));
    EXPECT_FLOAT_EQ(typed.conductivity, 0.01f);
    EXPECT_FLOAT_EQ(typed.dielectric, 1.0f);
}

TEST(GroundWindow, OpensOnTheMatchingRowAndReturnsTheChoice) {
    {
        frmMedSigEps w(0.005f, 13, true);
        // A matching pair preselects its row and disables both boxes; merely opening the window is
        // not a change.
        EXPECT_TRUE(w.optRow(5)->isChecked());
        EXPECT_TRUE(w.optRow(5)->font().bold());
        EXPECT_FALSE(w.txtCond()->isEnabled());
        EXPECT_FALSE(w.txtDiel()->isEnabled());
        EXPECT_FALSE(w.changed());
        w.optRow(11)->click();  // Salt water
        ASSERT_TRUE(w.AcceptGroundDialog());
        EXPECT_TRUE(w.changed());
        EXPECT_FLOAT_EQ(w.newConductivity(), 5.0f);
        EXPECT_FLOAT_EQ(w.newDielectric(), 81.0f);
    }
    {
        // Choosing the row it opened on again is no change.
        frmMedSigEps w(0.001f, 80, true);
        EXPECT_TRUE(w.optRow(10)->isChecked());
        w.optRow(3)->click();
        w.optRow(10)->click();
        ASSERT_TRUE(w.AcceptGroundDialog());
        // changed() goes by the final choice against the opening one, so a detour through row 3
        // leaves it false.
        EXPECT_FALSE(w.changed());
    }
    {
        // No row matches this pair, so the window opens on row 0 with the boxes enabled.
        // Conductivity is not retyped and keeps the passed 0.004.
        frmMedSigEps w(0.004f, 13, false);
        EXPECT_TRUE(w.optRow(0)->isChecked());
        EXPECT_TRUE(w.txtCond()->isEnabled());
        w.txtDiel()->setText(QStringLiteral("15"));
        ASSERT_TRUE(w.AcceptGroundDialog());
        EXPECT_TRUE(w.changed());
        EXPECT_FLOAT_EQ(w.newConductivity(), 0.004f);
        EXPECT_FLOAT_EQ(w.newDielectric(), 15.0f);
    }
    {
        // A refused entry keeps the window open with its message.
        ScriptedDialogPort dialogs;
        // The dialog port above is not passed to the window, so it has to exist before the refusal
        // is raised for the message to be recorded.
        frmMedSigEps w(0, 13, true);
        EXPECT_TRUE(w.optRow(0)->isChecked());
        EXPECT_FALSE(w.AcceptGroundDialog());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Conductivity: ")));
    }
}

TEST(GroundWindow, EscapeCancelsUntilSomethingChanged) {
    frmMedSigEps w(0.005f, 13, true);
    // The window must really be shown, otherwise the later visibility checks would prove nothing.
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.cancelled());
    EXPECT_FALSE(w.isVisible());

    frmMedSigEps w2(0.005f, 13, true);
    w2.show();
    w2.optRow(0)->click();
    // After the click on another row, Escape no longer closes the window; it only moves the focus
    // to the Cancel button, so the choice is not lost by one key.
    QTest::keyClick(&w2, Qt::Key_Escape);
    EXPECT_FALSE(w2.cancelled());
    EXPECT_TRUE(w2.isVisible());
    EXPECT_EQ(w2.focusWidget(), w2.cmdCancel());
}

}  // namespace
