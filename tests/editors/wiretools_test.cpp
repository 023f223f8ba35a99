#include "editorfixture.h"

#include "app/dispatcher.h"
#include "app/ui/programports.h"
#include "common/filehelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/undo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// The Wires window's wire tools through the program's own wiring: its menus open the program's
// dialogs, and each tool leaves its wires and one undo step.
class WireTools : public ::testing::Test {
protected:
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        settingsGlobals().Flags1 = 0;
        makeWiresDesc(3);
        resetUndoState();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        n.clusterSize = 4096;
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        MM(5);
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        clearOwnFolders();
    }
    // Triggers a menu item; fill answers the modal dialog it opens.
    void run(const char* item, std::function<void(QWidget&)> fill = {}) {
        if (fill) {
            QTimer::singleShot(0, [fill] {
                QWidget* form = QApplication::activeModalWidget();
                ASSERT_NE(form, nullptr);
                fill(*form);
            });
        }
        QAction* a = win->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    static void set(QWidget& form, const char* name, const QString& text) {
        QLineEdit* e = form.findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    }
    static void click(QWidget& form, const char* name) {
        QPushButton* b = form.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    int steps() const { return static_cast<int>(undoState().UndoList.size()); }
    QString lastCaption() const { return undoState().UndoList.back().caption; }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    frmMenus* win = nullptr;
};

TEST_F(WireTools, RotateAndStackFromTheItemMenu) {
    const Description& d = curDesc();
    // Wire 1, (2, 0, 1)-(3, 0, 1), a quarter turn counter-clockwise about Z.
    run("mnuItemRotateWires", [](QWidget& f) {
        set(f, "txtInput1", QStringLiteral("1"));
        set(f, "txtInput2", QStringLiteral("1"));
        set(f, "txtRotDeg", QStringLiteral("90"));
        click(f, "cmdOk");
    });
    EXPECT_NEAR(d.WireEnds(1, 1, 1), 0.0f, 1e-6);
    EXPECT_NEAR(d.WireEnds(2, 1, 1), 2.0f, 1e-6);
    EXPECT_NEAR(d.WireEnds(2, 2, 1), 3.0f, 1e-6);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("rotate wires"));

    // An angle of a hundred million billion degrees comes back at once, on the circle.
    run("mnuItemRotateWires", [](QWidget& f) {
        set(f, "txtInput1", QStringLiteral("2"));
        set(f, "txtInput2", QStringLiteral("2"));
        set(f, "txtRotDeg", QStringLiteral("1e17"));
        click(f, "cmdOk");
    });
    ASSERT_EQ(steps(), 2);
    EXPECT_NEAR(std::hypot(d.WireEnds(1, 1, 2), d.WireEnds(2, 1, 2)), 4.0, 1e-4);

    // Stack wire 3 at the end of the list, 5 m higher.
    dialogs->answerInput(QStringLiteral("3"));
    dialogs->answerInput(QStringLiteral("3"));
    dialogs->answerInput(QStringLiteral("4"));
    dialogs->answerInput(QStringLiteral("5"));
    run("mnuItemStack");
    ASSERT_EQ(d.DescRecord.NWires, 4);
    EXPECT_EQ(d.WireEnds(1, 1, 4), 6.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 4), 6.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 3), 1.0f);
    ASSERT_EQ(steps(), 3);
    EXPECT_EQ(lastCaption(), QStringLiteral("stack wires"));
    EXPECT_EQ(win->model().rowCount(), 5);
    // The stacking distance is asked in the user's units and offered as one wavelength.
    EXPECT_TRUE(dialogs->asked().back().prompt.startsWith(QStringLiteral("Stacking distance (")));
    EXPECT_FALSE(dialogs->asked().back().defaultText.isEmpty());

    // Cancel leaves no step.
    dialogs->cancelInput();
    run("mnuItemChangeHeightBy");
    EXPECT_EQ(steps(), 3);
}

TEST_F(WireTools, ToolsWithoutTheirDialogSaySo) {
    for (const char* item :
         {"mnuItemSplitWires", "mnuItemTaperSegs", "mnuCreateCatenary", "mnuCreateWireGrid"}) {
        SCOPED_TRACE(item);
        dialogs->clear();
        run(item);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(
            dialogs->messages()[0].endsWith(QStringLiteral("is not available in this version.")));
        EXPECT_EQ(steps(), 0);
        EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    }
}

TEST_F(WireTools, CopyAndMoveWiresXYZ) {
    const Description& d = curDesc();
    // Copies of wires 1..2 go in at the top, 2 m higher; the originals become wires 3..4.
    run("mnuItemCopyWires", [](QWidget& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Copy Wires"));
        set(f, "txtInput1", QStringLiteral("1"));
        set(f, "txtInput2", QStringLiteral("2"));
        set(f, "txtInput5", QStringLiteral("2"));
        set(f, "txtInput6", QStringLiteral("1"));
        click(f, "cmdOk");
    });
    ASSERT_EQ(d.DescRecord.NWires, 5);
    EXPECT_EQ(d.WireEnds(1, 1, 1), 2.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 1), 3.0f);
    EXPECT_EQ(d.WireEnds(1, 1, 2), 4.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 3), 1.0f);
    EXPECT_EQ(d.WireEnds(1, 1, 3), 2.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("copy wires"));

    // Bad entries keep the dialog open with a message naming the row; nothing is moved.
    struct Bad {
        const char* field;
        const char* text;
        const char* start;
    };
    const Bad bad[] = {{"txtInput1", "0", "'First wire to move': "},
                       {"txtInput3", "x", "'Move X by ': "},
                       {"txtInput3", "0", "X, Y, and Z values are all zero."}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        dialogs->clear();
        run("mnuItemMoveWiresXYZ", [b](QWidget& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Move Wires XYZ"));
            set(f, "txtInput3", QStringLiteral("1"));
            set(f, b.field, QLatin1String(b.text));
            click(f, "cmdOk");
            EXPECT_TRUE(f.isVisible());
            click(f, "cmdCancel");
        });
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].startsWith(QLatin1String(b.start)))
            << dialogs->messages()[0].toStdString();
        EXPECT_EQ(steps(), 1);
        EXPECT_EQ(d.WireEnds(1, 1, 5), 6.0f);
    }
    // Move wire 5 by 1 m in X.
    run("mnuItemMoveWiresXYZ", [](QWidget& f) {
        set(f, "txtInput1", QStringLiteral("5"));
        set(f, "txtInput2", QStringLiteral("5"));
        set(f, "txtInput3", QStringLiteral("1"));
        click(f, "cmdOk");
    });
    EXPECT_EQ(d.WireEnds(1, 1, 5), 7.0f);
    ASSERT_EQ(steps(), 2);
    EXPECT_EQ(lastCaption(), QStringLiteral("move wires XYZ"));
}

TEST_F(WireTools, ReflectWires) {
    const Description& d = curDesc();
    // Refused entries: the dialog stays open and says why.
    struct Bad {
        bool plane;
        const char* place;
        const char* start;
    };
    const Bad bad[] = {{false, "4", "At least one reflection plane must be selected."},
                       {true, "0", "Place in list above: "},
                       {true, "5", "Place in list above: "},
                       {true, "x", "Place in list above: "}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.place);
        dialogs->clear();
        run("mnuItemReflect", [b](QWidget& f) {
            if (b.plane) {
                f.findChild<QCheckBox*>(QStringLiteral("chkPlane1"))->setChecked(true);
            }
            set(f, "txtInput3", QLatin1String(b.place));
            click(f, "cmdOk");
            EXPECT_TRUE(f.isVisible());
            click(f, "cmdCancel");
        });
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].startsWith(QLatin1String(b.start)));
        EXPECT_EQ(d.DescRecord.NWires, 3);
        EXPECT_EQ(steps(), 0);
    }
    // Wire 1 reflected in the YZ plane, the copy at the end of the list.
    run("mnuItemReflect", [](QWidget& f) {
        set(f, "txtInput1", QStringLiteral("1"));
        set(f, "txtInput2", QStringLiteral("1"));
        f.findChild<QCheckBox*>(QStringLiteral("chkPlane1"))->setChecked(true);
        click(f, "cmdOk");
    });
    ASSERT_EQ(d.DescRecord.NWires, 4);
    EXPECT_EQ(d.WireEnds(1, 1, 4), -2.0f);
    EXPECT_EQ(d.WireEnds(1, 2, 4), -3.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 4), 1.0f);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(win->model().rowCount(), 5);
}

TEST_F(WireTools, MakeMultipleCopiesAndCylindricalStructure) {
    const Description& d = curDesc();
    struct Bad {
        const char* item;
        const char* field;
        const char* text;
        const char* start;
    };
    const Bad bad[] = {
        {"mnuItemMakeMultCopies", "txtInput3", "-1", "Number of copies: "},
        {"mnuItemMakeMultCopies", "txtInput6", "x", "Specified offset: "},
        {"mnuItemMakeMultCopies", "txtInput9", "x", "Rotation angle: "},
        {"mnuItemMakeMultCopies", "txtInput10", "0", "Place in list above: "},
        {"mnuItemMakeMultCopies", "txtInput3", "100000", "Too many copies."},
        {"mnuItemMakeCyl", "txtInput3", "0", "Number of copies: "},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        dialogs->clear();
        run(b.item, [b](QWidget& f) {
            set(f, b.field, QLatin1String(b.text));
            click(f, "cmdOk");
            EXPECT_TRUE(f.isVisible());
            click(f, "cmdCancel");
        });
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].startsWith(QLatin1String(b.start)))
            << dialogs->messages()[0].toStdString();
        EXPECT_EQ(d.DescRecord.NWires, 3);
        EXPECT_EQ(steps(), 0);
    }
    // Two copies of wire 1, each 1 m above the one before, at the end of the list.
    run("mnuItemMakeMultCopies", [](QWidget& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Make Multiple Copies"));
        set(f, "txtInput1", QStringLiteral("1"));
        set(f, "txtInput2", QStringLiteral("1"));
        set(f, "txtInput3", QStringLiteral("2"));
        set(f, "txtInput6", QStringLiteral("1"));
        click(f, "cmdOk");
    });
    ASSERT_EQ(d.DescRecord.NWires, 5);
    EXPECT_EQ(d.WireEnds(3, 1, 4), 2.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 5), 3.0f);
    EXPECT_EQ(d.WireEnds(1, 1, 5), 2.0f);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(win->model().rowCount(), 6);
}

TEST_F(WireTools, AutoSegFromTheItemMenu) {
    // Wires of 1 m at 14 MHz with four segments each: the conservative rule asks for more.
    run("mnuItemAutoSegConservative");
    EXPECT_TRUE(dialogs->messages().filter(QStringLiteral("not available")).isEmpty());
    ASSERT_NE(curDesc().WireSegs(1), 4) << "nothing to segment";
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("auto seg"));
    EXPECT_EQ(win->model()
                  .data(win->model().indexOf(0, win->editor().layout().SegsCol), Qt::DisplayRole)
                  .toString(),
              QString::number(curDesc().WireSegs(1)));
}

TEST_F(WireTools, HelixFromTheCreateMenu) {
    QString shown;
    run("mnuCreateHelix", [&shown](QWidget& f) {
        QLabel* count = f.findChild<QLabel*>(QStringLiteral("lblNrNewWires"));
        ASSERT_NE(count, nullptr);
        shown = count->text();
        click(f, "cmdOk");
    });
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("create helix"));
    const int added = curDesc().DescRecord.NWires - 3;
    EXPECT_GT(added, 0);
    EXPECT_TRUE(shown.contains(QString::number(added))) << shown.toStdString();
    EXPECT_EQ(win->model().rowCount(), curDesc().DescRecord.NWires + 1);
}

}  // namespace
