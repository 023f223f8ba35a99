// A dialog given up in any way but its own Ok is a Cancel: the session end's close of the
// tool and set-up dialogs, each shown through the program's own road after a field was typed,
// applies nothing and records no undo step.
#include "wiredfixture.h"

#include "app/dispatchservices.h"
#include "app/ui/sessionend.h"
#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "common/ui/qtdialogport.h"
#include "files/qxblockfile.h"
#include "geometry/geomframe.h"
#include "geometry/movewires.h"
#include "geometry/rotatewires.h"
#include "geometry/scalewires.h"
#include "geometry/taperseg.h"
#include "geometry/wirecopies.h"
#include "model/descarraytools.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QByteArray descBytes() {
    return QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(),
                                             QStringLiteral("compare"));
}

TEST_F(WiredDescriptionTest, ADialogGivenUpAtTheSessionEndAppliesNothing) {
    // The description's bytes carry the time of writing.
    setProgInfoClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
    const auto tool = [](void (*run)(bool&)) {
        return [run] {
            bool cancel = true;
            run(cancel);
            return !cancel;
        };
    };
    const auto create = [](int code) {
        return [code] {
            bool cancel = true;
            RunCreateStructure(code, cancel);
            return !cancel;
        };
    };
    const struct {
        const char* name;
        std::function<bool()> run;  // true when the command says it applied
    } roads[] = {
        {"Taper Segs", tool(RunTaperSegs)},
        {"Rotate Wires", tool(RunRotateWires)},
        {"Scale Wires", tool(RunScaleWires)},
        {"Move Wires XYZ",
         [] {
             bool cancel = true;
             RunMoveWires(false, cancel);
             return !cancel;
         }},
        {"Copy Wires",
         [] {
             bool cancel = true;
             RunMoveWires(true, cancel);
             return !cancel;
         }},
        {"Make Multiple Copies",
         [] {
             bool cancel = true;
             RunReplicateOrReflect(1, cancel);
             return !cancel;
         }},
        {"Make Cylindrical Struct",
         [] {
             bool cancel = true;
             RunReplicateOrReflect(2, cancel);
             return !cancel;
         }},
        {"Reflect Wires",
         [] {
             bool cancel = true;
             RunReplicateOrReflect(3, cancel);
             return !cancel;
         }},
        {"Create Helix", create(structcode::Helix)},
        {"Create Loop", create(structcode::Loop)},
        {"Create Wire Grid", create(structcode::WireGrid)},
        {"Create Meander Line", create(structcode::Meander)},
        {"Frequency Sweep",
         [] {
             bool ok = false;
             bool cancelled = true;
             bool toggled = false;
             dispatchServices().ShowFrequencySweepDialog(false, ok, cancelled, toggled);
             return !cancelled;
         }},
        {"SWR Sweep Parameters",
         [] {
             bool ok = false;
             bool cancelled = true;
             bool toggled = false;
             dispatchServices().ShowFrequencySweepDialog(true, ok, cancelled, toggled);
             return !cancelled;
         }},
        {"Near Field",
         [] {
             bool cancelled = true;
             dispatchServices().EditNearFieldSetup(cancelled);
             return !cancelled;
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const QByteArray before = descBytes();
        const qsizetype logBefore = sessionLog().pendingLines.size();
        bool seen = false;
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            seen = true;
            for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
                if (e->isVisibleTo(dialog) && e->isEnabled() && !e->isReadOnly()) {
                    e->setFocus();
                    QTest::keyClicks(e, QStringLiteral("2"));
                    break;
                }
            }
            GiveUpOpenDialogs();
        });
        EXPECT_FALSE(road.run());
        EXPECT_TRUE(seen);
        EXPECT_EQ(descBytes(), before);
        EXPECT_FALSE(sessionLog().pendingLines.mid(logBefore).contains(QStringLiteral("AddUndo")))
            << sessionLog().pendingLines.mid(logBefore).toStdString();
    }
    setProgInfoClock(nullptr);
}

// File > Exit gives up the dialog a request waits on; a notice left on the screen, which nobody
// waits for, stays unread: counted as seen, it would no longer be told at the next start (where a
// changed description was kept, a gap in the session log).
TEST(GivenUpDialogs, AnExitGivesUpARequestsDialogButLeavesANoticeUnread) {
    bool seen = false;
    {
        const WhenBoxSeen told([&seen] { seen = true; });
        QtDialogPort().msgBox(QStringLiteral("Your changes are kept in\n/home/user/kept.QX"),
                              mb::OKOnly | mb::Information | mb::Notice,
                              QStringLiteral("Description Replaced"));
    }
    QDialog request;
    request.show();
    GiveUpOpenDialogs(false);
    EXPECT_FALSE(request.isVisible());
    EXPECT_EQ(request.result(), QDialog::Rejected);
    QApplication::processEvents();
    EXPECT_FALSE(seen);
    int notices = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        notices += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(notices, 1);
    CloseUnattendedBoxes();
    QApplication::processEvents();
    EXPECT_FALSE(seen);
}

}  // namespace
