// The general input dialog: one to four checked values, its check box, maximum length and the
// gauge type; the window itself, the scripted answers the tests give it, and the program's own
// dialog port reached through the program's wiring.
#include "appmenus/wiredfixture.h"

#include "app/commanddispatch.h"
#include "app/inputdialog.h"
#include "app/ui/programccmenu.h"
#include "app/ui/programports.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/scripteddialogport.h"
#include "common/ui/frminput.h"
#include "files/undo.h"
#include "geometry/geomports.h"
#include "geometry/radials.h"
#include "model/descops.h"
#include "model/qualdescdata.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

InputItem item(const QString& label, const VVariant& value, int32_t type, int32_t rule = 0,
               const VVariant& l1 = VVariant(), const VVariant& l2 = VVariant()) {
    return {label, value, type, rule, l1, l2};
}

InputsSpec twoValues() {
    InputsSpec s;
    s.title = QStringLiteral("Stack");
    s.prompt = QStringLiteral("Enter the count and the spacing.");
    s.items = {item(QStringLiteral("Count"), int32_t(2), QualDataType::Int16,
                    QualBoundCode::OneToLimit, int32_t(10)),
               item(QStringLiteral("Spacing"), 1.5, QualDataType::Single, QualBoundCode::Positive)};
    return s;
}

TEST(InputDialogWindow, SizesItselfToItsValuesAndTypes) {
    InputsSpec one;
    one.items = {item(QStringLiteral("A"), int32_t(1), QualDataType::Byte)};
    InputsSpec four = one;
    four.items.assign(4, one.items[0]);
    frmInput small(InputsDialogFor(one));
    frmInput large(InputsDialogFor(four));
    EXPECT_LT(small.height(), large.height());
    EXPECT_TRUE(small.txtInput(1)->isVisibleTo(&small));
    EXPECT_FALSE(small.txtInput(2)->isVisibleTo(&small));
    EXPECT_FALSE(small.chkChk()->isVisibleTo(&small));
    // The client area ends just below the first row.
    EXPECT_LT(small.height() - small.txtInput(1)->geometry().bottom(), small.txtInput(1)->height());

    InputsSpec text = one;
    text.items[0].dataType = QualDataType::Text;
    frmInput wide(InputsDialogFor(text));
    EXPECT_GT(wide.txtInput(1)->width(), small.txtInput(1)->width());
    // An empty title gives the program's name.
    EXPECT_EQ(small.windowTitle(), QStringLiteral("Velmora"));
}

TEST(InputDialogWindow, CutsLongTextsAndKeepsEditsApartFromSetUp) {
    InputsSpec s;
    s.items = {item(QStringLiteral("Title"), QStringLiteral("Dipole"), QualDataType::Text)};
    s.maxLength = 30;
    frmInput w(InputsDialogFor(s));
    EXPECT_FALSE(w.changed());
    w.txtInput(1)->setText(QStringLiteral("Forty metre dipole with a very long name"));
    EXPECT_EQ(w.txtInput(1)->text(), QStringLiteral("Forty metre dipole with a very"));
    EXPECT_TRUE(w.changed());
    ASSERT_TRUE(w.acceptEntries());
    InputsDialogResult r;
    ASSERT_TRUE(w.finish(r));
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.values[0].toText(), QStringLiteral("Forty metre dipole with a very"));
}

TEST(InputDialogWindow, RefusedValueKeepsTheDialogOnItsBoxWithItsLabel) {
    ScriptedDialogPort dialogs;
    frmInput w(InputsDialogFor(twoValues()));
    w.show();
    w.txtInput(2)->setText(QStringLiteral("-3"));
    EXPECT_FALSE(w.acceptEntries());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("'Spacing': ")));
    EXPECT_EQ(dialogs.asked()[0].style & 0x70, mb::Exclamation);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.focusWidget(), w.txtInput(2));
    EXPECT_EQ(w.txtInput(2)->selectedText(), QStringLiteral("-3"));
    w.txtInput(2)->setText(QStringLiteral("2.5"));
    ASSERT_TRUE(w.acceptEntries());
    InputsDialogResult r;
    ASSERT_TRUE(w.finish(r));
    EXPECT_EQ(r.values[0].toDouble(), 2);
    EXPECT_FLOAT_EQ(float(r.values[1].toDouble()), 2.5f);
}

TEST(InputDialogWindow, CheckBoxThatDisablesSkipsTheChecks) {
    InputsSpec s;
    s.items = {
        item(QStringLiteral("Power"), QString(), QualDataType::Single, QualBoundCode::Positive)};
    s.checkCaption = QStringLiteral("Absolute V, I sources");
    s.checked = true;
    s.checkDisablesEntry = true;
    frmInput w(InputsDialogFor(s));
    EXPECT_TRUE(w.chkChk()->isVisibleTo(&w));
    EXPECT_FALSE(w.txtInput(1)->isEnabled());
    EXPECT_FALSE(w.lblInput(1)->isEnabled());
    // The empty (invalid) value is not checked while the box is ticked.
    ScriptedDialogPort dialogs;
    EXPECT_TRUE(w.acceptEntries());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    frmInput w2(InputsDialogFor(s));
    w2.chkChk()->click();
    EXPECT_TRUE(w2.txtInput(1)->isEnabled());
    EXPECT_TRUE(w2.changed());
    EXPECT_FALSE(w2.acceptEntries());  // now the empty value is checked
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST(InputDialogWindow, EscapeCancelsUntilSomethingChanged) {
    frmInput w(InputsDialogFor(twoValues()));
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    InputsDialogResult r;
    EXPECT_FALSE(w.finish(r));
    EXPECT_FALSE(w.isVisible());

    frmInput w2(InputsDialogFor(twoValues()));
    w2.show();
    w2.txtInput(1)->setText(QStringLiteral("3"));
    QTest::keyClick(&w2, Qt::Key_Escape);
    EXPECT_TRUE(w2.isVisible());
    EXPECT_EQ(w2.focusWidget(), w2.cmdCancel());
    // Escape again, on Cancel, cancels.
    QTest::keyClick(w2.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w2.isVisible());
    EXPECT_FALSE(w2.finish(r));
}

// The checks of the values, as the dialog and the scripted answers run them.
TEST(InputDialogChecks, EntriesTable) {
    struct Case {
        int32_t type;
        int32_t rule;
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {QualDataType::Byte, 0, "255", true, 255},
        {QualDataType::Byte, 0, "256", false, 0},
        {QualDataType::Int16, QualBoundCode::Positive, "0", false, 0},
        {QualDataType::Single, QualBoundCode::Positive, "abc", false, 0},
        {QualDataType::Single, QualBoundCode::Positive, "", false, 0},
        {QualDataType::Single, 0, "-2.5", true, -2.5},
        {DescFieldKind::WireDia, 0, "#14", true, -14},
        {DescFieldKind::WireDia, 0, "0.002", true, 0.002},
        {DescFieldKind::WireDia, 0, "#x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputsSpec s;
        s.items = {item(QStringLiteral("V"), VVariant(), c.type, c.rule)};
        const InputsCheck check = CheckInputs(s, {QString::fromLatin1(c.text)}, false);
        EXPECT_EQ(check.failed < 0, c.ok);
        if (c.ok) {
            EXPECT_NEAR(check.values[0].toDouble(), c.value, 1e-9);
        } else {
            // One value: the validator's reason without a label in front.
            EXPECT_FALSE(check.message.startsWith(QStringLiteral("'V': ")));
            EXPECT_FALSE(check.message.isEmpty());
        }
    }
}

TEST(InputDialogChecks, CancelOrUneditedOkLeavesTheValues) {
    ScriptedDialogPort dialogs;
    InputsSpec s = twoValues();
    bool changed = true;
    dialogs.cancelInput();
    EXPECT_FALSE(GetInputs(s, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(s.items[0].value.toDouble(), 2);

    dialogs.answerInputs({});
    ASSERT_TRUE(GetInputs(s, changed));
    EXPECT_FALSE(changed);
    EXPECT_FLOAT_EQ(float(s.items[1].value.toDouble()), 1.5f);

    // A refused try, then the user's correction: only the last one is taken.
    dialogs.clear();
    dialogs.answerInputs({QStringLiteral("11"), QStringLiteral("3")});
    dialogs.answerInputs({QStringLiteral("4"), QStringLiteral("3")});
    ASSERT_TRUE(GetInputs(s, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(s.items[0].value.toDouble(), 4);
    EXPECT_FLOAT_EQ(float(s.items[1].value.toDouble()), 3.0f);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("'Count': ")));
}

// Numbers handed in are shown with the local separator, so that Ok without an edit passes.
TEST(InputDialogChecks, NumbersShownWithTheLocalSeparator) {
    setDecimalDelim(QLatin1Char(','));
    const InputsSpec s = twoValues();
    const InputsDialogRequest r = InputsDialogFor(s);
    EXPECT_EQ(r.texts[1], QStringLiteral("1,5"));
    const InputsCheck check = r.check(r.texts, false);
    EXPECT_EQ(check.failed, -1) << check.message.toStdString();
    EXPECT_FLOAT_EQ(float(check.values[1].toDouble()), 1.5f);
    setDecimalDelim(QLatin1Char('.'));
}

class InputDialogWiring : public WiredDescriptionTest {
protected:
    // Types into the boxes of the input dialog when it shows, then clicks its Ok.
    static void typeAndOk(const QStringList& texts) {
        QTimer::singleShot(0, [texts] {
            auto* w = qobject_cast<frmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            for (int i = 0; i < texts.size(); ++i) {
                w->txtInput(i + 1)->setText(texts[i]);
            }
            w->cmdOk()->click();
        });
    }
};

// The wire tools' several values come from the one window of the program's own dialog port.
TEST_F(InputDialogWiring, WireToolsGetSeveralValuesFromTheWindow) {
    InputsRequest r;
    r.title = QStringLiteral("Test");
    InputField number;
    number.label = QStringLiteral("Wire");
    number.value = int32_t(1);
    number.dataType = QualDataType::Int32;
    number.rule = QualBoundCode::Positive;
    InputField dia;
    dia.label = QStringLiteral("Diameter");
    dia.value = 1.0;
    dia.dataType = DescFieldKind::WireDia;
    r.fields = {number, dia};
    typeAndOk({QStringLiteral("12"), QStringLiteral("#12")});
    ASSERT_TRUE(geomHost().GetInputs(r));
    EXPECT_EQ(r.fields[0].value.toDouble(), 12);
    EXPECT_EQ(r.fields[1].value.toDouble(), -12);
}

// The Title row opens the dialog, which keeps 30 characters.
TEST_F(InputDialogWiring, TitleRowKeepsThirtyCharacters) {
    typeAndOk({QStringLiteral("Forty metre dipole with a very long name")});
    MMOut out;
    RunMM(1, 0, out, false, VVariant::null(), false, 0);
    EXPECT_EQ(curDesc().DescRecord.Title.text(), QStringLiteral("Forty metre dipole with a very"));
}

// The keys of the Frequency row's dialog: an edit is applied by Enter; the first Escape only moves
// the focus to Cancel, and pressed again there it cancels.
TEST_F(InputDialogWiring, FrequencyDialogKeys) {
    struct Case {
        const char* name;
        QList<Qt::Key> keys;
        bool applied;
        bool closedByKeys;
    };
    const Case cases[] = {
        {"Enter in the box", {Qt::Key_Return}, true, true},
        // Escape showed the focus on Cancel: Enter presses it.
        {"Escape, then Enter on Cancel", {Qt::Key_Escape, Qt::Key_Return}, false, true},
        {"Escape twice", {Qt::Key_Escape, Qt::Key_Escape}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curDesc().DescRecord.FreqMHz = 14.15f;
        bool seen = false;
        bool closedByKeys = false;
        QTimer::singleShot(0, [&c, &seen, &closedByKeys] {
            auto* w = qobject_cast<frmInput*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            seen = true;
            w->txtInput(1)->setFocus();
            w->txtInput(1)->selectAll();
            QTest::keyClicks(w->txtInput(1), QStringLiteral("21.2"));
            for (Qt::Key k : c.keys) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, k);
            }
            closedByKeys = !w->isVisible();
            if (!closedByKeys) {
                w->cmdCancel()->click();
            }
        });
        MMOut out;
        RunMM(3, 0, out, false, VVariant::null(), false, 0);
        EXPECT_TRUE(seen);
        EXPECT_EQ(closedByKeys, c.closedByKeys);
        EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, c.applied ? 21.2f : 14.15f);
    }
}

// What the window shows of its texts: every label whole within its row, clear of the next one,
// and the prompt not empty.
void expectWholeTexts(frmInput* w, int count) {
    EXPECT_FALSE(w->lblPrompt()->text().trimmed().isEmpty()) << w->windowTitle().toStdString();
    for (int i = 1; i <= count; ++i) {
        QLabel* l = w->lblInput(i);
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_GE(l->height(), l->heightForWidth(l->width()));
        if (i < count) {
            EXPECT_LE(l->geometry().bottom(), w->lblInput(i + 1)->geometry().top());
            EXPECT_LE(w->txtInput(i)->geometry().bottom(), w->txtInput(i + 1)->geometry().top());
        }
        EXPECT_LE(l->geometry().bottom(), w->height());
    }
}

// Create Radials' labels of two lines show whole.
TEST_F(InputDialogWiring, RadialsLabelsShowWhole) {
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* w = qobject_cast<frmInput*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        seen = true;
        expectWholeTexts(w, 3);
        w->cmdCancel()->click();
    });
    int32_t newCount = 0;
    int32_t firstNew = 0;
    bool cancel = false;
    CreateRadials(VVariant(), newCount, firstNew, cancel);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(cancel);
}

// Power Level says what it asks, and once "Absolute V, I sources" is unticked Tab reaches the
// watts, which Ok then stores.
TEST_F(InputDialogWiring, PowerLevelPromptAndTabToTheWatts) {
    cfg().Pwr = 0.0f;
    bool reached = false;
    QTimer::singleShot(0, [&reached] {
        auto* w = qobject_cast<frmInput*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        QApplication::setActiveWindow(w);
        expectWholeTexts(w, 1);
        ASSERT_TRUE(w->chkChk()->isChecked());
        EXPECT_FALSE(w->txtInput(1)->isEnabled());
        w->chkChk()->setFocus();
        QTest::keyClick(w->chkChk(), Qt::Key_Space);
        ASSERT_FALSE(w->chkChk()->isChecked());
        w->chkChk()->setFocus();
        for (int i = 0; i < 4 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = QApplication::focusWidget() == w->txtInput(1);
        }
        if (reached) {
            w->txtInput(1)->setText(QStringLiteral("150"));
            w->cmdOk()->click();
        } else {
            w->cmdCancel()->click();
        }
    });
    EditPowerLevel();
    EXPECT_TRUE(reached);
    EXPECT_FLOAT_EQ(cfg().Pwr, reached ? 150.0f : 0.0f);
}

}  // namespace
