// Where the program's own file dialogs open: on the window that asked, also before the window
// system has made any window of the program active (then a dialog without a parent is placed by
// the window system alone, at the screen's edge).
#include "apptestfixture.h"

#include "app/startdesc.h"
#include "app/traceviewcmds.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/formplacement.h"
#include "files/undo.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

class DialogPlace : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetUndoState();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        shell = &installProgramPorts();
        LoadDefaultDesc();
    }
    void showControlCenter() {
        shell->ShowControlCenter();
        cc = shell->controlCenter();
        ASSERT_NE(cc, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cc, 30000));
    }
    void TearDown() override {
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    AppShell* shell = nullptr;
    QWidget* cc = nullptr;
};

TEST_F(DialogPlace, FileDialogsBelongToTheControlCenterWithOrWithoutAnActiveWindow) {
    ASSERT_NO_FATAL_FAILURE(showControlCenter());
    struct Case {
        const char* button;
        int index;
        bool active;
    };
    const Case cases[] = {
        {"Save As", 2, false},
        {"Open", 1, false},
        {"Save As", 2, true},
    };
    auto* main = static_cast<frmMainMenu*>(cc);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.active ? ", active" : ", nothing active"));
        ASSERT_EQ(main->cmdMMAction(c.index)->text(), QString::fromLatin1(c.button));
        QApplication::setActiveWindow(c.active ? cc : nullptr);
        ASSERT_EQ(QApplication::activeWindow(), c.active ? cc : nullptr);
        QPointer<QWidget> parent;
        QWindow* transientParent = nullptr;
        bool seen = false;
        // The dialog is looked at while it shows, then cancelled; anything else is closed too.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<QFileDialog*>(modal)) {
                seen = true;
                parent = d->parentWidget();
                transientParent =
                    d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
                d->reject();
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                other->reject();
            }
        });
        watch.start();
        QTest::mouseClick(main->cmdMMAction(c.index), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, 30000));
        watch.stop();
        EXPECT_EQ(parent.data(), cc);
        EXPECT_EQ(transientParent, cc->windowHandle());
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 30000));
    }
}

// Trace View asked for on the command line of a later instance: the primary trace is chosen
// at once, before the window system has shown the Control Center. With no place stored, the
// Control Center takes the program's default place (shifted for the instance), so that the
// dialog centred on it opens over it, not where the window system would later put it.
TEST_F(DialogPlace, PrimaryTraceDialogAtStartOpensOverTheControlCenter) {
    startValues().instanceNumber = 2;
    shellState().TraceViewMode = true;
    ASSERT_TRUE(UnpackLongs(GetSettingsValue(QStringLiteral("frmMainMenu_Pos"))).empty());
    QRect dialog;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QFileDialog*>(modal);
            d && d->windowTitle().startsWith(QStringLiteral("Select Primary Trace"))) {
            dialog = d->frameGeometry();
        }
        if (auto* d = qobject_cast<QDialog*>(modal)) {
            d->reject();
        }
    });
    watch.start();
    shell->ShowControlCenter();
    cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    // A window system places on its own only a window the program has not put anywhere.
    const bool put = cc->testAttribute(Qt::WA_Moved);
    const QRect owner = cc->frameGeometry();
    BeginTraceViewAtStartup();
    watch.stop();
    ASSERT_TRUE(dialog.isValid());
    EXPECT_TRUE(put);
    // The default place: in the upper quarter, shifted by 3% of the screen for instance 2, and
    // raised as far as the Control Center needs to lie whole on the screen.
    const QRect screen = cc->screen()->geometry();
    const QRect avail = cc->screen()->availableGeometry();
    const double wanted = screen.top() + 0.28 * screen.height();
    const int whole = avail.bottom() + 1 - owner.height();
    EXPECT_NEAR(owner.top(), std::min<double>(wanted, whole), 0.1 * screen.height() + 2);
    EXPECT_TRUE(avail.contains(owner)) << owner.y() << " " << owner.height();
    EXPECT_TRUE(owner.contains(dialog.center()))
        << "dialog " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
        << dialog.height() << ", owner " << owner.x() << "," << owner.y() << " " << owner.width()
        << "x" << owner.height();
}

}  // namespace
