// The Control Center's dialogs as a user opens them from its menus, with the program's own
// message boxes and value dialogs: every caption, title and prompt shows whole, no control sits
// on a frame's title line or on another control.
#include "appmenus/wiredfixture.h"

#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/ui/frmmainmenu.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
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

    // The faults of each window the menu item opens.
    QStringList faultsOfWindowsFrom(const char* item) {
        QAction* action = cc->menuItem(QString::fromLatin1(item));
        if (action == nullptr) {
            return {QStringLiteral("no menu item")};
        }
        // A window an earlier item left open (the check list) is brought up to date in place,
        // not opened anew: close it, so that the item opens its own.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != cc.get()) {
                w->close();
            }
        }
        return testsupport::layoutFaultsOfWindowsFrom([action] { action->trigger(); });
    }

    std::unique_ptr<frmMainMenu> cc;
};

TEST_F(DialogLayout, MenuDialogsShowTheirTextsWhole) {
    for (const char* item : {"mnuSetupsFreqSwp",
                             "mnuSetupsNearField",
                             "mnuOptionsAutoCS",
                             "mnuOptionsDefGndConst",
                             "mnuOptionsGndFileTol",
                             "mnuOptionsPowerLevel",
                             "mnuOptionsSDC",
                             "mnuOptionsTableUnits",
                             "mnuOptionsDef3DStep",
                             "mnuOptionsFoldersDescription",
                             "mnuOptionsFoldersOutput",
                             "mnuOptionsFoldersIONCAP",
                             "mnuOptionsPlotPrintingLineWidth",
                             "mnuOutputsGeomAndSegCk",
                             "mnuOutputsShowDescrip",
                             "mnuUtilCalcTime",
                             "mnuUtilGroundInfo",
                             "mnuUtilMemoryInfo",
                             "mnuUtilCompVer",
                             "mnuUtilShowFolders",
                             "mnuUtilInstances",
                             "mnuUtilQXFileInfo",
                             "mnuFileEditCurrentAntNotes",
                             "mnuHelpAbout"}) {
        SCOPED_TRACE(item);
        const QStringList faults = faultsOfWindowsFrom(item);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace

namespace {

// The Control Center's rows open their value and choice windows as whole as its menus do.
TEST_F(DialogLayout, RowDialogsShowTheirTextsWhole) {
    for (int32_t row : {3, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
        SCOPED_TRACE(row);
        const QStringList faults = testsupport::layoutFaultsOfWindowsFrom([row] {
            MMOut out;
            RunMM(row, 0, out, false, VVariant::null(), false, 0);
        });
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace

namespace {

// A choice window opens at the size of its own content, not at the size a larger choice window
// (Units, with its diameter frame) had when it was closed.
TEST_F(DialogLayout, ChoiceWindowsOpenAtTheirOwnSize) {
    QList<QSize> seen;
    QList<QSize> wanted;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&seen, &wanted] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen << d->size();
            wanted << d->sizeHint().expandedTo(d->minimumSizeHint());
            d->close();
        }
    });
    timer.start();
    for (int32_t row : {15, 16, 15}) {
        MMOut out;
        RunMM(row, 0, out, false, VVariant::null(), false, 0);
    }
    timer.stop();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_GT(seen[0].height(), wanted[1].height()) << "Units is the taller window";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i], wanted[i]) << i;
    }
}

}  // namespace
