// The Control Center's dialogs as a user opens them from its menus: every caption, title and
// prompt shows whole, no control sits on a frame's title line or on another control.
#include "appmenus/wiredfixture.h"

#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/ui/frmmainmenu.h"
#include "common/scripteddialogport.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

class DialogLayout : public WiredDescriptionTest {
protected:
    void SetUp() override {
        WiredDescriptionTest::SetUp();
        resetDispatchState();
        resetCCMenuState();
        cc = std::make_unique<frmMainMenu>();
    }
    void TearDown() override {
        cc.reset();
        WiredDescriptionTest::TearDown();
    }

    // Triggers the menu item and returns the faults of each window it opens (title first).
    QStringList faultsOfWindowsFrom(const char* item) {
        QAction* action = cc->menuItem(QString::fromLatin1(item));
        if (action == nullptr) {
            return {QStringLiteral("no menu item")};
        }
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                before.insert(w);
            }
        }
        QStringList faults;
        int opened = 0;
        const auto look = [&faults, &opened](QWidget* w) {
            ++opened;
            for (const QString& f : testsupport::layoutFaults(w)) {
                faults << w->windowTitle() + QStringLiteral(": ") + f;
            }
        };
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&look] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                look(d);
                d->reject();
            }
        });
        timer.start();
        action->trigger();
        timer.stop();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !before.contains(w)) {
                look(w);
                w->close();
            }
        }
        if (opened == 0) {
            faults << QStringLiteral("no window opened");
        }
        return faults;
    }

    ScriptedDialogPort dialogs;
    std::unique_ptr<frmMainMenu> cc;
};

TEST_F(DialogLayout, MenuDialogsShowTheirTextsWhole) {
    for (const char* item :
         {"mnuSetupsFreqSwp", "mnuSetupsNearField", "mnuOptionsAutoCS", "mnuOptionsDefGndConst",
          "mnuOptionsGndFileTol", "mnuOptionsPowerLevel", "mnuOptionsSDC", "mnuOptionsTableUnits",
          "mnuOptionsDef3DStep", "mnuOptionsFoldersDescription", "mnuOptionsFoldersOutput",
          "mnuOptionsFoldersIONCAP", "mnuOptionsPlotPrintingLineWidth"}) {
        SCOPED_TRACE(item);
        const QStringList faults = faultsOfWindowsFrom(item);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
