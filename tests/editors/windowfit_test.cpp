#include "app/dispatcher.h"
#include "app/ui/programports.h"
#include "editors/ui/wireops.h"
#include "itemwindowfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Writes an ASCII wire list of n wires in a row along x.
QString wireList(const QTemporaryDir& dir, int n) {
    const QString path = dir.filePath(QStringLiteral("wires%1.txt").arg(n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return {};
    }
    for (int w = 0; w < n; ++w) {
        f.write(QStringLiteral("0,%1,3, 2,%1,3, 0.002, 5\r\n").arg(w).toLatin1());
    }
    return path;
}

// Whatever changes the number of wires, the Wires window as the Control Center opens it shows
// the new list and its add-new row, no empty grid below it and no row cut off.
class WiresWindowFit : public ProgramItemWindowTest {
protected:
    WiresWindowFit() : ProgramItemWindowTest({"G"}) {}
};

TEST_F(WiresWindowFit, TheWindowFitsTheListOnEveryRoadThatChangesIt) {
    ScriptedDialogPort& dialogs = *this->dialogs;
    // The place and size stored by an earlier window would decide the rows shown.
    SaveSettingText(section::Settings, QStringLiteral("frmWiresMenu_Pos"), QStringLiteral("-"));
    const QString two = wireList(dir, 2);
    const QString seven = wireList(dir, 7);
    struct Road {
        const char* name;
        std::function<void(frmMenus*)> run;
        int wires;  // after the road
    };
    auto menu = [](frmMenus* w, const char* name) {
        QAction* a = w->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };
    const Road roads[] = {
        {"Import Wires > Replace with fewer wires",
         [&](frmMenus* w) {
             dialogs.answerFile({two});
             menu(w, "mnuOtherImportReplace");
         },
         2},
        {"Undo of the import", [&](frmMenus* w) { menu(w, "mnuEditUndo"); }, 5},
        {"Import Wires > Add from the Control Center's wire command",
         [&](frmMenus*) {
             dialogs.answerFile({two});
             RunWireOp(30, false);
         },
         7},
        {"Import Wires > Replace from the Control Center's wire command",
         [&](frmMenus*) {
             dialogs.answerFile({two});
             RunWireOp(30, true);
         },
         2},
        {"Import Wires > Replace with more wires",
         [&](frmMenus* w) {
             dialogs.answerFile({seven});
             menu(w, "mnuOtherImportReplace");
         },
         7},
        {"Delete of a wire",
         [&](frmMenus* w) {
             w->grid().setCurrentIndex(w->model().indexOf(0, 1));
             dialogs.answerInputs({QStringLiteral("1"), QStringLiteral("1")});
             menu(w, "mnuItemDelete");
         },
         6},
    };
    makeWiresDesc(5);
    MM(5);  // the Control Center's Wires row
    frmMenus* w = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(w->shownRows(), 6);
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        // The last road from a window narrower than its list and flush with the screen's right
        // edge: grown back to the list's width, it stays whole on the screen.
        const QRect screen = w->screen()->availableGeometry();
        const bool atEdge = &r == &roads[std::size(roads) - 1];
        if (atEdge) {
            w->setFixedWidth(w->width() - 20);
            w->move(screen.right() + 1 - w->frameGeometry().width(), screen.top() + 40);
            QApplication::processEvents();
        }
        r.run(w);
        QApplication::processEvents();
        w = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(curDesc().DescRecord.NWires, r.wires);
        EXPECT_EQ(w->shownRows(), r.wires + 1);
        EXPECT_EQ(w->rowsForHeight(w->height()), r.wires + 1);
        if (atEdge) {
            EXPECT_TRUE(screen.contains(w->frameGeometry()))
                << w->frameGeometry().right() << " past " << screen.right();
        }
    }
}

// A Wires window the user maximised stays maximised through whatever sizes it anew: a new size
// dropped it to normal after a wire tool's Ok, a column group shown or rows added. Restored, it
// shows the rows of the list as it is now.
TEST_F(WiresWindowFit, AMaximisedWindowStaysMaximisedWhenTheListChangesIt) {
    SaveSettingText(section::Settings, QStringLiteral("frmWiresMenu_Pos"), QStringLiteral("-"));
    // Answers the tool dialog the menu item opens: first and last wire, then the other fields.
    const auto tool = [](frmMenus* w, const char* item,
                         std::vector<std::pair<const char*, const char*>> fields) {
        QTimer::singleShot(0, [fields] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            for (const auto& [name, text] : fields) {
                auto* e = form->findChild<QLineEdit*>(QLatin1String(name));
                ASSERT_NE(e, nullptr) << name;
                e->setText(QLatin1String(text));
            }
            form->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        });
        QAction* a = w->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    };
    struct Road {
        const char* name;
        std::function<void(frmMenus*)> run;
        int wires;  // after the road
    };
    const Road roads[] = {
        {"Scale Wires' Ok",
         [&](frmMenus* w) {
             tool(w, "mnuItemScale", {{"txtInput1", "1"}, {"txtInput2", "3"}, {"txtInput3", "30"}});
         },
         3},
        {"Show Wire Insulation", [](frmMenus* w) { w->chkWireInsul()->toggle(); }, 3},
        {"Copy Wires' Ok",
         [&](frmMenus* w) {
             tool(w, "mnuItemCopyWires",
                  {{"txtInput1", "1"}, {"txtInput2", "3"}, {"txtInput5", "2"}, {"txtInput6", "1"}});
         },
         6},
    };
    // The window system tells the window its maximised size only after its state.
    const auto maximisedSize = [](const QWidget* w) {
        return w->frameGeometry() == w->screen()->availableGeometry();
    };
    makeWiresDesc(3);
    MM(5);
    frmMenus* w = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        w->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized() && maximisedSize(w); }, 30000));
        r.run(w);
        QApplication::processEvents();
        ASSERT_EQ(editorWindows()->window(QStringLiteral("G")), w);
        ASSERT_EQ(curDesc().DescRecord.NWires, r.wires);
        EXPECT_TRUE(w->isMaximized());
        w->showNormal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isMaximized() && !maximisedSize(w); }, 30000));
        QApplication::processEvents();
        EXPECT_EQ(w->rowsForHeight(w->height()), r.wires + 1);
    }
}

}  // namespace
