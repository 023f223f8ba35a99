#include "wiredfixture.h"

#include "app/ui/frmwireloss.h"
#include "common/dialogport.h"
#include "common/settingsstore.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "plot/ui/frm3dslice.h"
#include "results/ui/frm3dtablerange.h"
#include "results/ui/frmtableunits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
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
// change Enter applies it, also once Escape has moved the focus to Cancel; Escape only moves the
// focus to Cancel, however often it is pressed. Where nothing counts as a change, Escape cancels.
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
         false},
        {"rotate wires",
         [](QWidget& w) {
             auto* e = w.findChild<QLineEdit*>(QStringLiteral("txtRotDeg"));
             ASSERT_NE(e, nullptr);
             e->setFocus();
             e->setText(QStringLiteral("30"));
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
        {"Escape, then Enter", {Qt::Key_Escape, Qt::Key_Return}, true, true},
        {"Escape twice", {Qt::Key_Escape, Qt::Key_Escape}, false, false},
        {"Escape three times, then Enter",
         {Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Return},
         true,
         true},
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

}  // namespace
