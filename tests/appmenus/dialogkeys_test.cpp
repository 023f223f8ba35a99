#include "wiredfixture.h"

#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/frmwireloss.h"
#include "common/dialogport.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "geometry/taperseg.h"
#include "model/description.h"
#include "plot/ui/frm3dslice.h"
#include "results/ui/frm3dtablerange.h"
#include "results/ui/frmtableunits.h"
#include "state/calcstate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Picks an option of the window other than the one it shows, and gives it the focus.
void pickAnotherOption(QWidget& w, const QString& namePrefix) {
    for (QRadioButton* b : w.findChildren<QRadioButton*>()) {
        if (b->objectName().startsWith(namePrefix) && !b->isChecked() && b->isVisibleTo(&w) &&
            b->isEnabled()) {
            b->setFocus();
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no other option in " << w.objectName().toStdString();
}

// Enter and Escape in the small dialogs, each through the entry the program calls: after a
// change Enter applies it; the first Escape only moves the focus to Cancel, and Enter or a
// second Escape then presses Cancel. Where nothing counts as a change, Escape cancels.
TEST_F(WiredDescriptionTest, SmallDialogsShareTheirEnterAndEscapeKeys) {
    struct Dialog {
        const char* name;
        std::function<void(QWidget&)> edit;
        std::function<bool()> run;  // shows the dialog; true when the change was applied
        bool countsChange;          // false: Escape always cancels
    };
    const Dialog windows[] = {
        {"choice window", [](QWidget& w) { pickAnotherOption(w, QString()); },
         [] {
             ChoiceRequest r;
             r.title = QStringLiteral("Pick");
             r.prompt = QStringLiteral("Which one?");
             r.captions = {QStringLiteral("&One"), QStringLiteral("&Two"),
                           QStringLiteral("T&hree")};
             ChoiceResult result;
             return dialogs().getChoice(r, result) && result.selected != 1;
         },
         true},
        {"far-field table units",
         [](QWidget& w) { pickAnotherOption(w, QStringLiteral("optChoice")); },
         [] {
             bool changed = false;
             ChooseTableUnits(changed, true);
             return changed;
         },
         true},
        {"far-field table range", [](QWidget& w) { pickAnotherOption(w, QString()); },
         [] {
             QString slice;
             bool cancelled = true;
             float lo = 0;
             float hi = 0;
             GetTableRange(slice, cancelled, lo, hi, true);
             return !cancelled;
         },
         true},
        {"slice chooser", [](QWidget& w) { pickAnotherOption(w, QStringLiteral("opt")); },
         [] {
             SliceChoice choice;
             return ChooseSlice(5.0f, false, choice);
         },
         true},
        {"wire loss", [](QWidget& w) { pickAnotherOption(w, QStringLiteral("OptWL_")); },
         [] {
             bool ok = false;
             ShowWireLossDialog(ok);
             return ok;
         },
         true},
        {"rotate wires",
         [](QWidget& w) {
             auto* e = w.findChild<QLineEdit*>(QStringLiteral("txtRotDeg"));
             ASSERT_NE(e, nullptr);
             e->setFocus();
             e->selectAll();
             QTest::keyClicks(e, QStringLiteral("30"));
         },
         [] {
             RotateDialogValues v;
             bool ok = false;
             bool cancel = true;
             geomDialogs().ShowRotateDialog(true, ok, cancel, v);
             return ok && !cancel;
         },
         true},
    };
    struct Keys {
        const char* name;
        QList<Qt::Key> keys;
        bool closes;  // the keys alone close a dialog that counts the change
        bool applied;
    };
    const Keys sequences[] = {
        {"Enter", {Qt::Key_Return}, true, true},
        // Escape has put the focus on Cancel: Enter presses the button it shows.
        {"Escape, then Enter", {Qt::Key_Escape, Qt::Key_Return}, true, false},
        // Pressed again on Cancel, Escape is the user's second word: it cancels.
        {"Escape twice", {Qt::Key_Escape, Qt::Key_Escape}, true, false},
    };
    for (const Dialog& d : windows) {
        for (const Keys& k : sequences) {
            SCOPED_TRACE(std::string(d.name) + ": " + k.name);
            bool seen = false;
            bool closedByKeys = false;
            QTimer::singleShot(0, [&d, &k, &seen, &closedByKeys] {
                QWidget* w = QApplication::activeModalWidget();
                ASSERT_NE(w, nullptr);
                seen = true;
                d.edit(*w);
                for (Qt::Key key : k.keys) {
                    if (!w->isVisible()) {
                        break;
                    }
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keyClick(focus && focus->window() == w ? focus : w, key);
                }
                closedByKeys = !w->isVisible();
                if (!closedByKeys) {
                    auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("cmdCancel"));
                    if (cancel && cancel->isVisible()) {
                        cancel->click();
                    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                        dialog->reject();
                    }
                }
            });
            const bool applied = d.run();
            EXPECT_TRUE(seen);
            EXPECT_EQ(closedByKeys, !d.countsChange || k.closes);
            EXPECT_EQ(applied, d.countsChange ? k.applied : k.keys.first() == Qt::Key_Return);
        }
    }
}

// The fields of a dialog that Enter may be pressed in: its line edits, the line edit of an
// editable combo box among them, and its plain combo boxes.
QList<QWidget*> fieldsOf(QWidget& w) {
    QList<QWidget*> fields;
    for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
        if (e->isVisibleTo(&w) && e->isEnabled() && !e->isReadOnly()) {
            fields << e;
        }
    }
    for (QComboBox* b : w.findChildren<QComboBox*>()) {
        if (!b->isEditable() && b->isVisibleTo(&w) && b->isEnabled()) {
            fields << b;
        }
    }
    return fields;
}

// The button has the focus and the style draws its focus frame.
bool focusShownOn(QWidget* button) {
    QStyleOption o;
    o.initFrom(button);
    return button->hasFocus() && (o.state & QStyle::State_HasFocus) &&
           (o.state & QStyle::State_KeyboardFocusChange);
}

void pressIn(QWidget& w, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == &w ? focus : &w, key);
}

void typeInto(QWidget& w, const char* name, const QString& text) {
    auto* e = w.findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

struct KeyDialog {
    const char* name;
    const char* field;          // the entry typed into
    const char* valid;          // a text Ok takes there
    const char* invalid;        // a text Ok refuses with a message ("" where none can be typed)
    std::function<bool()> run;  // shows the dialog as the program does; true when applied
};

struct Outcome {
    bool seen = false;
    bool closed = false;  // by the keys
    bool applied = false;
};

// Shows the dialog, works on it while it is up and cancels it when the work left it open.
Outcome drive(const KeyDialog& d, const std::function<void(QWidget&)>& work) {
    Outcome o;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            return;
        }
        o.seen = true;
        QApplication::setActiveWindow(w);
        work(*w);
        o.closed = !w->isVisible();
        if (!o.closed) {
            if (auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("cmdCancel"))) {
                cancel->click();
            }
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
                dialog->reject();
            }
        }
    });
    o.applied = d.run();
    return o;
}

// One rule for Enter and Escape in every dialog, each shown through the program's own road:
// Escape before typing closes; after typing, and after an Ok refused by a check, Escape moves
// the focus visibly to Cancel and Enter then presses Cancel; Enter in any field answers Ok.
TEST_F(WiredDescriptionTest, EveryDialogKeepsOneRuleForEnterAndEscape) {
    const KeyDialog dialogs[] = {
        {"Title", "txtInput1", "Keys", "",
         [] {
             const QString before = curDesc().DescRecord.Title.trimmed();
             MM(1);  // the Control Center's Title row
             return curDesc().DescRecord.Title.trimmed() != before;
         }},
        {"SWR Sweep Parameters", "txtFStart", "14.1", "",
         [] {
             CalcState& c = calcState();
             c.SweepStartMHz = 14.0f;
             c.SweepStopMHz = 14.4f;
             c.SweepStepMHz = 0.1f;
             bool ok = false;
             bool cancelled = true;
             bool toggled = false;
             dispatchServices().ShowFrequencySweepDialog(true, ok, cancelled, toggled);
             return ok;
         }},
        {"Rotate Wires", "txtRotDeg", "30", "x",
         [] {
             RotateDialogValues v;
             bool ok = false;
             bool cancel = true;
             geomDialogs().ShowRotateDialog(true, ok, cancel, v);
             return ok && !cancel;
         }},
        {"Create Helix", "txtPos3", "3", "x",
         [] {
             bool cancel = true;
             RunCreateStructure(structcode::Helix, cancel);
             return !cancel;
         }},
        {"Create Loop", "txtSides", "5", "2",
         [] {
             bool cancel = true;
             RunCreateStructure(structcode::Loop, cancel);
             return !cancel;
         }},
        {"Create Catenary", "txtTotSegs", "11", "x",
         [] {
             bool cancel = true;
             RunCreateStructure(structcode::Catenary, cancel);
             return !cancel;
         }},
        {"Create Meander", "txtCycles", "3", "0",
         [] {
             bool cancel = true;
             RunCreateStructure(structcode::Meander, cancel);
             return !cancel;
         }},
        {"Taper Segs", "txtWireNr", "1", "",
         [] {
             bool cancel = true;
             RunTaperSegs(cancel);
             return !cancel;
         }},
    };
    for (const KeyDialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        {
            SCOPED_TRACE("Escape before typing");
            const Outcome o = drive(d, [](QWidget& w) { pressIn(w, Qt::Key_Escape); });
            ASSERT_TRUE(o.seen);
            EXPECT_TRUE(o.closed);
            EXPECT_FALSE(o.applied);
        }
        {
            SCOPED_TRACE("Escape after typing, then Enter");
            const Outcome o = drive(d, [&d](QWidget& w) {
                typeInto(w, d.field, QLatin1String(d.valid));
                pressIn(w, Qt::Key_Escape);
                ASSERT_TRUE(w.isVisible());
                EXPECT_TRUE(focusShownOn(w.findChild<QWidget*>(QStringLiteral("cmdCancel"))));
                pressIn(w, Qt::Key_Return);
            });
            EXPECT_TRUE(o.closed);
            EXPECT_FALSE(o.applied);
        }
        if (*d.invalid) {
            SCOPED_TRACE("Escape after an Ok refused by a check");
            const Outcome o = drive(d, [&d](QWidget& w) {
                typeInto(w, d.field, QLatin1String(d.invalid));
                {
                    // The check's message answered.
                    ScriptedDialogPort port;
                    w.findChild<QAbstractButton*>(QStringLiteral("cmdOk"))->click();
                    EXPECT_EQ(port.messages().size(), 1);
                }
                ASSERT_TRUE(w.isVisible());
                pressIn(w, Qt::Key_Escape);
                ASSERT_TRUE(w.isVisible());
                EXPECT_TRUE(focusShownOn(w.findChild<QWidget*>(QStringLiteral("cmdCancel"))));
            });
            EXPECT_FALSE(o.closed);
            EXPECT_FALSE(o.applied);
        }
        int fields = 0;
        drive(d, [&fields](QWidget& w) { fields = static_cast<int>(fieldsOf(w).size()); });
        ASSERT_GT(fields, 0);
        // Enter runs the Ok processing: the change is applied, or the check tells what it
        // refuses (entries other than the one typed may not suit a new description).
        for (int i = 0; i < fields; ++i) {
            QString name;
            bool refused = false;
            const Outcome o = drive(d, [&d, &name, &refused, i](QWidget& w) {
                typeInto(w, d.field, QLatin1String(d.valid));
                const QList<QWidget*> all = fieldsOf(w);
                ASSERT_LT(i, all.size());
                QWidget* field = all[i];
                name = field->objectName().isEmpty() ? field->parentWidget()->objectName()
                                                     : field->objectName();
                field->setFocus();
                ScriptedDialogPort port;
                QTest::keyClick(field, Qt::Key_Return);
                refused = !port.messages().isEmpty();
            });
            SCOPED_TRACE(("Enter in " + name).toStdString());
            EXPECT_TRUE((o.closed && o.applied) || refused);
        }
    }
}

// In the Control Center, Escape moves the focus visibly to the first action button, and Enter
// presses the button that has the focus, as Space does.
TEST_F(WiredDescriptionTest, ControlCenterEnterPressesTheFocusedButton) {
    AppShell& app = installProgramPorts();
    ScriptedDialogPort port;
    app.ShowControlCenter();
    frmMainMenu* cc = app.controlCenter();
    ASSERT_NE(cc, nullptr);
    QApplication::setActiveWindow(cc);
    cc->Grid1()->setFocus();
    QTest::keyClick(cc->Grid1(), Qt::Key_Escape);
    EXPECT_TRUE(focusShownOn(cc->cmdMMAction(1)));
    // "Open" asks for a file.
    QTest::keyClick(cc->cmdMMAction(1), Qt::Key_Return);
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].kind, ScriptedDialogPort::Kind::FileDialog);
}

}  // namespace
