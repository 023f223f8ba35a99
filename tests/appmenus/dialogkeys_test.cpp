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
// change Enter applies it; Escape moves to Cancel (or cancels, where nothing counts as pending),
// and Enter then cancels instead of applying; a second Escape cancels.
TEST_F(WiredDescriptionTest, SmallDialogsShareTheirEnterAndEscapeKeys) {
    struct Dialog {
        const char* name;
        std::function<void(QWidget&)> edit;
        std::function<bool()> run;  // shows the dialog; true when the change was applied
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
         }},
        {"far-field table units",
         [](QWidget& w) { pickAnotherOption(w, QStringLiteral("optChoice")); },
         [] {
             bool changed = false;
             ChooseTableUnits(changed, true);
             return changed;
         }},
        {"far-field table range", [](QWidget& w) { pickAnotherOption(w, QString()); },
         [] {
             QString slice;
             bool cancelled = true;
             float lo = 0;
             float hi = 0;
             GetTableRange(slice, cancelled, lo, hi, true);
             return !cancelled;
         }},
        {"slice chooser", [](QWidget& w) { pickAnotherOption(w, QStringLiteral("opt")); },
         [] {
             SliceChoice choice;
             return ChooseSlice(5.0f, false, choice);
         }},
        {"wire loss", [](QWidget& w) { pickAnotherOption(w, QStringLiteral("OptWL_")); },
         [] {
             bool ok = false;
             ShowWireLossDialog(ok);
             return ok;
         }},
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
         }},
    };
    struct Keys {
        const char* name;
        QList<Qt::Key> keys;
        bool applied;
    };
    const Keys sequences[] = {
        {"Enter", {Qt::Key_Return}, true},
        {"Escape, then Enter", {Qt::Key_Escape, Qt::Key_Return}, false},
        {"Escape twice", {Qt::Key_Escape, Qt::Key_Escape}, false},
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
                    if (auto* cancel =
                            w->findChild<QAbstractButton*>(QStringLiteral("cmdCancel"))) {
                        cancel->click();
                    }
                }
            });
            const bool applied = d.run();
            EXPECT_TRUE(seen);
            EXPECT_TRUE(closedByKeys);
            EXPECT_EQ(applied, k.applied);
        }
    }
}

}  // namespace
