#include "editors/tldialogs.h"
#include "editors/ui/frmtldialogs.h"
#include "itemwindowfixture.h"
#include "state/startoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(TLDialogValues, CablesParallelConductorsAndLengths) {
    setDecimalDelim(QLatin1Char('.'));
    makeWiresDesc(1);  // metres, millimetre diameters
    struct Cable {
        int index;
        float z0, vf;
    };
    // Index -1 is no row of the table, yet the call must still deliver a pair: 50 and 0.66, the
    // same as index 12.
    for (const Cable& c : {Cable{12, 50, 0.66f}, Cable{10, 93, 0.84f}, Cable{18, 450, 0.95f},
                           Cable{19, 50, 0.66f}, Cable{-1, 50, 0.66f}}) {
        float z0 = 0;
        float vf = 0;
        CableTypeZ0VF(c.index, z0, vf);
        EXPECT_EQ(z0, c.z0) << c.index;
        EXPECT_EQ(vf, c.vf) << c.index;
    }
    EXPECT_EQ(QLatin1String(CableTypeTable()[12].name), QLatin1String("RG-213"));

    struct Pair {
        const char *spacing, *dia, *vf;
        int error;
        float z0, vfOut;
        const char* prefix;
    };
    // The accepted results fit 120 * acosh(spacing / diameter) * velocity factor. For 6 and 1 at
    // 0.9 that is 120 * 2.4779 * 0.9 = 267.61. A spacing equal to the diameter is already refused.
    // Errors 1, 2 and 3 name the spacing, the diameter and the velocity factor, in step with the
    // message prefix.
    for (const Pair& p :
         {Pair{"20", "2", "", 0, 359.19f, 1.0f, ""}, Pair{"6", "1", "0.9", 0, 267.61f, 0.9f, ""},
          Pair{"2", "2", "", 1, 0, 0, "Spacing: "}, Pair{"20", "x", "", 2, 0, 0, "Diameter: "},
          Pair{"20", "2", "1.01", 3, 0, 0, "Vel. Factor: "},
          Pair{"20", "2", "0", 3, 0, 0, "Vel. Factor: "},
          // #14 is about 1.628 mm: the spacing is in millimetres too.
          Pair{"1.5", "#14", "", 1, 0, 0, "Spacing: "},
          Pair{"16.28", "#14", "", 0, 359.21f, 1.0f, ""}}) {
        SCOPED_TRACE(std::string(p.spacing) + " " + p.dia + " " + p.vf);
        // The outputs start at -1, a value no case expects, so the zeros wanted after a refusal
        // must have been written by the call itself.
        float z0 = -1;
        float vf = -1;
        int32_t error = -1;
        QString message;
        ParallelWireZ0(QLatin1String(p.spacing), QLatin1String(p.dia), QLatin1String(p.vf), z0, vf,
                       error, message);
        EXPECT_EQ(error, p.error);
        EXPECT_NEAR(z0, p.z0, 0.02);
        EXPECT_FLOAT_EQ(vf, p.vfOut);
        EXPECT_EQ(message.left(static_cast<int>(strlen(p.prefix))), QLatin1String(p.prefix))
            << message.toStdString();
        // A message and an error code go together: text must be present exactly when the code is
        // not 0.
        EXPECT_EQ(message.isEmpty(), p.error == 0);
    }

    struct Direct {
        const char *z0, *vf;
        bool ok;
        const char* prefix;
    };
    // A velocity factor of exactly 1 is accepted and 1.01 is not. In the second case both entries
    // are bad and the message names Z0, so Z0 is reported ahead of the velocity factor.
    for (const Direct& c :
         {Direct{"75", "1", true, ""}, Direct{"-5", "x", false, "Z0: "},
          Direct{"75", "1.01", false, "Vel. Factor: "}, Direct{"0", "0.6", false, "Z0: "}}) {
        float z0 = -1;
        float vf = -1;
        QString message;
        EXPECT_EQ(DirectZ0VF(QLatin1String(c.z0), QLatin1String(c.vf), z0, vf, message), c.ok);
        EXPECT_EQ(message.left(static_cast<int>(strlen(c.prefix))), QLatin1String(c.prefix))
            << message.toStdString();
        EXPECT_EQ(message.isEmpty(), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(z0 == 0 || vf == 0);  // the failing value shows 0
        }
    }

    struct Length {
        const char* text;
        bool degrees, actual, ok;
        float stored;
    };
    // The factors are set again after the unit letter changes, because the lengths below depend on
    // them: 10 typed in this unit is stored as 3.048 metres.
    curDesc().DescRecord.UnitsLetter = "F";
    SetUnitFactors(curDesc());
    // One stored number carries three meanings: positive is a length in metres, negative is a
    // length in degrees (180 becomes -180), and 0 is the actual distance between the ends. A typed
    // zero or negative number would collide with these, so it is refused in either unit.
    for (const Length& c :
         {Length{"10", false, false, true, 3.048f}, Length{"180", true, false, true, -180},
          Length{"", false, true, true, 0}, Length{"0", false, false, false, 0},
          Length{"-3", true, false, false, 0}, Length{"abc", false, false, false, 0}}) {
        float stored = 99;
        QString message;
        EXPECT_EQ(StoreTLLength(QLatin1String(c.text), c.degrees, c.actual, stored, message), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_NEAR(stored, c.stored, 1e-4) << c.text;
        } else {
            EXPECT_FALSE(message.isEmpty()) << c.text;
        }
    }
    // The way back for display: metres are divided into the current unit, and degrees lose the
    // minus sign they are stored with.
    EXPECT_NEAR(ShownTLLength(3.048f, false), 10.0f, 1e-4);
    EXPECT_EQ(ShownTLLength(-90, true), 90.0f);
}

// The Transmission Lines window's right button on Z0, VF and Length opens the dialogs; what they
// return enters the lines as one undo step.
class TLWindow : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        makeWiresDesc(3);
        Description& d = curDesc();
        // The arrays are sized for three lines before the loop writes to them, and the count in
        // the record is set to match.
        ResizeKindArrays(d, QStringLiteral("T"), 3, true);
        d.DescRecord.NTLines = 3;
        const float z0[3] = {-75, 50, 300};
        for (int t = 1; t <= 3; ++t) {
            d.TLData(1, t) = z0[t - 1];
            d.TLData(2, t) = 10;
            d.TLData(3, t) = 0.66f;
            for (int e = 1; e <= 2; ++e) {
                d.ObjPos(objtype::TLine, objfield::Wire, e, t) = static_cast<float>(e);
                d.ObjPos(objtype::TLine, objfield::PosPct, e, t) = 50;
            }
        }
        // Line 3 ends in a shorted stub.
        d.ObjPos(objtype::TLine, objfield::Wire, 2, 3) = 0;
        d.ObjPos(objtype::TLine, objfield::Stub, 2, 3) = kStubShorted;
        for (int t = 1; t <= 3; ++t) {
            bool error = false;
            PlaceObjectEnds(d, QStringLiteral("T"), t, error);
        }
        open(QStringLiteral("T"));
    }
};

TEST_F(TLWindow, Z0AndVFFromTheDialogKeepEachLinesOrientation) {
    const Description& d = curDesc();
    // The reversed line is offered its magnitude; a cable type gives both values.
    rightClick(0, 8, [](QDialog* dlg) {
        EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("txtZ0"))->text(),
                  QStringLiteral("75"));
        // The cable type way is chosen before the type itself. Index 10 is the entry that gives 93
        // and 0.84 in the conversion test above.
        dlg->findChild<QRadioButton*>(QStringLiteral("optType"))->click();
        dlg->findChild<QComboBox*>(QStringLiteral("cboTLType"))->setCurrentIndex(10);  // RG-62
        EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lblZ0"))->text(), QStringLiteral("93"));
        ok(dlg);
    });
    EXPECT_EQ(d.TLData(1, 1), -93.0f);
    EXPECT_EQ(d.TLData(3, 1), 0.84f);
    EXPECT_EQ(d.TLData(1, 2), 50.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("change trans. line VF/Z0"));

    // Cancel changes nothing and leaves no step.
    rightClick(1, 9, [](QDialog* dlg) { setText(dlg, "txtVF", QStringLiteral("0.5")); });
    EXPECT_EQ(d.TLData(3, 2), 0.66f);
    EXPECT_EQ(steps(), 1);

    // Over a group, each line keeps its own sign.
    win->SelectRows({0, 1});
    win->GroupModify(true);
    ASSERT_TRUE(win->pblnGroupModify());
    rightClick(1, 8, [](QDialog* dlg) {
        setText(dlg, "txtZ0", QStringLiteral("60"));
        setText(dlg, "txtVF", QStringLiteral("0.7"));
        ok(dlg);
    });
    EXPECT_EQ(d.TLData(1, 1), -60.0f);
    EXPECT_EQ(d.TLData(1, 2), 60.0f);
    EXPECT_EQ(d.TLData(1, 3), 300.0f);
    EXPECT_EQ(d.TLData(3, 1), 0.7f);
    EXPECT_EQ(d.TLData(3, 2), 0.7f);
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(lastCaption(), QStringLiteral("change trans. line VF/Z0 (group modify)"));
    // One undo takes back both lines at once, to the values left by the first edit (-93 and 50),
    // not to those of the fixture.
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(curDesc().TLData(1, 1), -93.0f);
    EXPECT_EQ(curDesc().TLData(1, 2), 50.0f);
}

TEST_F(TLWindow, BadDialogEntriesAreToldAndChangeNothing) {
    struct Case {
        const char* way;
        std::vector<std::pair<const char*, const char*>> entries;
        const char* prefix;
    };
    // The first case has two bad entries but expects a single message, about Z0, so checking stops
    // at the first failure.
    const std::vector<Case> cases{
        {"optDirect", {{"txtZ0", "-5"}, {"txtVF", "2"}}, "Z0: "},
        {"optDirect", {{"txtZ0", "75"}, {"txtVF", "0"}}, "Vel. Factor: "},
        {"optParallel", {{"txtDia", "2"}, {"txtSpacing", "2"}}, "Spacing: "},
        {"optParallel", {{"txtDia", "#200"}, {"txtSpacing", "9"}}, "Diameter: "},
        {"optParallel",
         {{"txtDia", "1"}, {"txtSpacing", "9"}, {"txtPVF", "1.5"}},
         "Vel. Factor: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        dialogs.clear();
        bool stayed = false;
        rightClick(0, 8, [&](QDialog* dlg) {
            dlg->findChild<QRadioButton*>(QLatin1String(c.way))->click();
            for (const auto& [name, text] : c.entries) {
                setText(dlg, name, QLatin1String(text));
            }
            ok(dlg);
            // Visibility has to be read inside the callback, while the dialog is open. Since the
            // flag starts false, a callback that never ran would fail the test too.
            stayed = dlg->isVisible();
        });
        EXPECT_TRUE(stayed);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QLatin1String(c.prefix)))
            << dialogs.messages()[0].toStdString();
    }
    // The length dialog refuses what is not a positive number.
    for (const char* bad : {"0", "-4", "x"}) {
        dialogs.clear();
        bool stayed = false;
        rightClick(0, 7, [&](QDialog* dlg) {
            setText(dlg, "txtLength", QLatin1String(bad));
            ok(dlg);
            stayed = dlg->isVisible();
        });
        EXPECT_TRUE(stayed) << bad;
        EXPECT_EQ(dialogs.messages().size(), 1) << bad;
    }
    // The fixture's values are still there and no step exists, so none of the refused entries
    // reached the line.
    EXPECT_EQ(curDesc().TLData(1, 1), -75.0f);
    EXPECT_EQ(curDesc().TLData(2, 1), 10.0f);
    EXPECT_EQ(steps(), 0);
}

TEST_F(TLWindow, LengthInUnitsDegreesOrTheActualDistance) {
    const Description& d = curDesc();
    // The same length accepted changes nothing.
    rightClick(0, 7, [](QDialog* dlg) {
        EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("txtLength"))->text(),
                  QStringLiteral("10"));
        EXPECT_TRUE(dlg->findChild<QRadioButton*>(QStringLiteral("optUnits"))->isChecked());
        EXPECT_EQ(dlg->findChild<QRadioButton*>(QStringLiteral("optUnits"))->text(),
                  curDesc().LenUnitText);
        ok(dlg);
    });
    EXPECT_EQ(steps(), 0);
    // The number typed is read in the unit chosen.
    rightClick(0, 7, [](QDialog* dlg) {
        setText(dlg, "txtLength", QStringLiteral("25"));
        dlg->findChild<QRadioButton*>(QStringLiteral("optDegrees"))->click();
        ok(dlg);
    });
    EXPECT_EQ(d.TLData(2, 1), -25.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("change trans. line length"));
    // Ticking the box disables the length text, and the line is stored with length 0, the mark for
    // the actual distance.
    rightClick(1, 7, [](QDialog* dlg) {
        dlg->findChild<QCheckBox*>(QStringLiteral("chkActual"))->click();
        EXPECT_FALSE(dlg->findChild<QLineEdit*>(QStringLiteral("txtLength"))->isEnabled());
        ok(dlg);
    });
    EXPECT_EQ(d.TLData(2, 2), 0.0f);
    EXPECT_EQ(steps(), 2);
    // Opened again it shows the actual distance, and OK changes nothing.
    rightClick(1, 7, [](QDialog* dlg) {
        EXPECT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("chkActual"))->isChecked());
        ok(dlg);
    });
    EXPECT_EQ(steps(), 2);
    // A line with a stub end cannot take the actual distance.
    rightClick(2, 7, [](QDialog* dlg) {
        auto* actual = dlg->findChild<QCheckBox*>(QStringLiteral("chkActual"));
        EXPECT_FALSE(actual->isEnabled());
        EXPECT_FALSE(actual->isChecked());
    });
    EXPECT_EQ(steps(), 2);
}

// The Media window's right button on the conductivity opens the Ground Characteristics dialog;
// its pair enters the row, which is stored as one step.
TEST_F(ItemWindowTest, GroundConstantsFromTheMediaWindow) {
    makeWiresDesc(1);
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    ResizeKindArrays(d, QStringLiteral("M"), 1, true);
    d.DescRecord.NMedia = 1;
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    open(QStringLiteral("M"));
    const GridLayout& l = win->editor().layout();
    // The columns come from the layout, not from fixed numbers. This click is on the conductivity
    // and the next on the dielectric constant.
    rightClick(0, l.CondCol, [](QDialog* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("frmMedSigEps"));
        EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("txtCond"))->text(),
                  QStringLiteral("0.005"));
    });
    EXPECT_EQ(steps(), 0);  // cancelled
    rightClick(0, l.DielCol, [](QDialog* dlg) {
        dlg->findChild<QRadioButton*>(QStringLiteral("optRow11"))->click();  // salt water
        ok(dlg);
    });
    // Both constants change although only the dielectric cell was clicked, and the row is already
    // stored, not left pending as a typed entry would be.
    EXPECT_EQ(d.MedCond(1), 5.0f);
    EXPECT_EQ(d.MedDielC(1), 81.0f);
    EXPECT_FALSE(win->fblnDataChanged());
    ASSERT_EQ(steps(), 1);
    EXPECT_TRUE(lastCaption().startsWith(QStringLiteral("edit ")));
}

// The Media window's NEC radials: a count and a gauge as one step, undone again.
TEST_F(ItemWindowTest, NECRadialsFromTheMediaWindow) {
    makeWiresDesc(1);
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    ResizeKindArrays(d, QStringLiteral("M"), 2, true);
    d.DescRecord.NMedia = 2;
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    // The option is on only while the window opens. The action is still found after it is switched
    // off, and the shared options are back to off for whatever test runs next.
    startOptions().NECRadials = true;
    open(QStringLiteral("M"));
    startOptions().NECRadials = false;
    QAction* radials = action("mnuMediaOtherRadials");
    ASSERT_NE(radials, nullptr);
    // Count and gauge answer one dialog together. Gauge 12 wire is about 2.05 mm thick, which the
    // record holds in metres as 0.00205.
    dialogs.answerInputs({QStringLiteral("16"), QStringLiteral("#12")});
    radials->trigger();
    EXPECT_EQ(d.DescRecord.NRadials, 16);
    EXPECT_EQ(d.DescRecord.RadialGauge, 12);
    EXPECT_NEAR(d.DescRecord.RadialDia, 0.00205f, 1e-5f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("change NEC radials"));
    // A count of 0 clears the diameter; Cancel changes nothing.
    dialogs.answerInputs({QStringLiteral("0"), QStringLiteral("2")});
    radials->trigger();
    EXPECT_EQ(curDesc().DescRecord.NRadials, 0);
    EXPECT_EQ(curDesc().DescRecord.RadialDia, 0.0f);
    // The 2 typed beside the count of 0 is not kept: the gauge becomes -1.
    EXPECT_EQ(curDesc().DescRecord.RadialGauge, -1);
    dialogs.cancelInput();
    radials->trigger();
    // The two accepted changes made one step each and the cancelled one none, so the single undo
    // below returns to 16 radials.
    EXPECT_EQ(steps(), 2);
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    EXPECT_EQ(curDesc().DescRecord.NRadials, 16);
}

}  // namespace
