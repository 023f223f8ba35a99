#include "editorfixture.h"

#include "app/ccgrid.h"
#include "app/ccmenus.h"
#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/filehelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/ui/formhelpers.h"
#include "editors/editorstate.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/wireops.h"
#include "files/undo.h"
#include "geometry/loops.h"
#include "geometry/rotatewires.h"
#include "geometry/wirecopies.h"
#include "model/descops.h"
#include "model/itemtexts.h"
#include "model/upkeep.h"
#include "model/wireloss.h"
#include "results/ui/frmshowlist.h"
#include "state/editorport.h"
#include "state/startoptions.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
        // What a tool offers again lives as long as the program; each test starts afresh.
        ForgetRotateParams();
        ForgetReplicateParams();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        n.clusterSize = 4096;
        // Work files, and the notes of an opened deck, stay in the test's folder.
        n.tempFilePath = dir.filePath(QStringLiteral("$NTEMP"));
        shell = &installProgramPorts();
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
    static void check(QWidget& form, const char* name, bool on) {
        QAbstractButton* b = form.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        b->setChecked(on);
    }
    static void setAll(QWidget& form, const std::vector<std::pair<const char*, const char*>>& e) {
        for (const auto& [name, text] : e) {
            set(form, name, QLatin1String(text));
        }
    }
    // A level span of 10 m at 10 m height, 12 m of wire in four straight wires.
    static void fillSpan(QWidget& f) {
        check(f, "chkReplace", false);
        setAll(f, {{"txtE1_1", "0"},
                   {"txtE1_2", "0"},
                   {"txtE1_3", "10"},
                   {"txtE2_1", "10"},
                   {"txtE2_2", "0"},
                   {"txtE2_3", "10"},
                   {"txtTotSegs", "4"},
                   {"txtWireDiaGa", "1"}});
        check(f, "optCase3", true);
        set(f, "txtP1", QStringLiteral("12"));
    }
    // One cycle, 1 m wide and 2 m long from the origin along +x, 3 segments on the side wires and
    // 5 across.
    static void fillMeander(QWidget& f) {
        setAll(f, {{"txtWireDiaGa", "1"},
                   {"txtSegsPerWire0", "3"},
                   {"txtSegsPerWire1", "5"},
                   {"txtCycles", "1"},
                   {"txtWidth", "1"},
                   {"txtTotLen", "2"},
                   {"txtPos1", "0"},
                   {"txtPos2", "0"},
                   {"txtPos3", "0"}});
        for (const char* option :
             {"optCoord1", "optOrientationSign0", "optOrientationDir1", "optPlane0"}) {
            check(f, option, true);
        }
    }
    // A grid from the common corner at the origin, side A along +x, side B along -y.
    static void fillGrid(QWidget& f, const char* side) {
        check(f, "chkCreateBox", false);
        check(f, "chkDefaultDia", true);
        for (int i = 0; i < 4; ++i) {
            check(f, qPrintable(QStringLiteral("chkInclEdgeWires%1").arg(i)), true);
        }
        const QString minus = QLatin1Char('-') + QLatin1String(side);
        setAll(f, {{"txtX1", "0"},
                   {"txtY1", "0"},
                   {"txtZ1", "0"},
                   {"txtX2", side},
                   {"txtY2", "0"},
                   {"txtZ2", "0"},
                   {"txtX3", "0"},
                   {"txtZ3", "0"}});
        set(f, "txtY3", minus);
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
    AppShell* shell = nullptr;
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
    EXPECT_TRUE(
        dialogs->asked().back().inputs.labels[3].startsWith(QStringLiteral("Stacking distance (")));
    EXPECT_FALSE(dialogs->asked().back().inputs.texts[3].isEmpty());

    // Cancel leaves no step.
    dialogs->cancelInput();
    run("mnuItemChangeHeightBy");
    EXPECT_EQ(steps(), 3);
}

// Stack, Split and Change Height each ask their range and values in one dialog, with the count
// of pieces offered as 1, and the wires come out as asked; chosen rows leave only the values.
TEST_F(WireTools, RowToolsAskEverythingInOneDialog) {
    const Description& d0 = curDesc();
    const QString len = QStringLiteral(" (") + d0.LenUnitText + QLatin1Char(')');
    const QString wavelength = FormatSigDigits(d0.Wavelength * d0.LenFactor, 6);
    struct Case {
        const char* item;
        std::vector<int> chosen;
        QStringList answers;
        QStringList labels;
        QStringList offered;
        int focus;
        int wires;
        // wire, end, axis (1..3), coordinate after the tool
        std::vector<std::tuple<int, int, int, float>> ends;
    };
    const Case cases[] = {
        {"mnuItemStack",
         {},
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("2.5")},
         {QStringLiteral("First wire to stack"), QStringLiteral("Last wire to stack"),
          QStringLiteral("Place in list above wire"), QStringLiteral("Stacking distance") + len},
         {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), wavelength},
         0,
         5,
         {{4, 1, 1, 4.0f}, {4, 1, 3, 3.5f}, {5, 2, 1, 7.0f}, {5, 2, 3, 3.5f}, {3, 1, 3, 1.0f}}},
        {"mnuItemSplitWires",
         {},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")},
         {QStringLiteral("First wire to split"), QStringLiteral("Last wire to split"),
          QStringLiteral("*Number to split each into")},
         {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")},
         2,
         5,
         {{1, 2, 1, 2.5f}, {2, 1, 1, 2.5f}, {3, 2, 1, 4.5f}, {4, 2, 1, 5.0f}, {5, 1, 1, 6.0f}}},
        {"mnuItemChangeHeightBy",
         {},
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("-0.75")},
         {QStringLiteral("First wire to raise/lower"), QStringLiteral("Last wire to raise/lower"),
          QStringLiteral("Height change") + len},
         {QStringLiteral("1"), QStringLiteral("3"), QString()},
         2,
         3,
         {{1, 1, 3, 1.0f}, {2, 1, 3, 0.25f}, {3, 2, 3, 0.25f}}},
        {"mnuItemSplitWires",
         {2},
         {QStringLiteral("1")},
         {QStringLiteral("*Number to split each into")},
         {QStringLiteral("1")},
         0,
         6,
         {{3, 2, 1, 6.25f}, {6, 1, 1, 6.75f}, {6, 2, 1, 7.0f}}},
        {"mnuItemStack",
         {0},
         {QStringLiteral("1"), QStringLiteral("-1")},
         {QStringLiteral("Place in list above wire"), QStringLiteral("Stacking distance") + len},
         {QStringLiteral("4"), wavelength},
         0,
         4,
         {{1, 1, 3, 0.0f}, {2, 1, 3, 1.0f}, {2, 1, 1, 2.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        editors().unload(QStringLiteral("G"));
        makeWiresDesc(3);
        MM(5);
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        if (!c.chosen.empty()) {
            win->SelectRows(c.chosen);
        }
        dialogs->clear();
        dialogs->answerInputs(c.answers);
        run(c.item);
        ASSERT_EQ(dialogs->asked().size(), 1);
        const ScriptedDialogPort::Request& r = dialogs->asked()[0];
        ASSERT_EQ(r.kind, ScriptedDialogPort::Kind::Inputs);
        ASSERT_EQ(r.inputs.count, c.labels.size());
        for (int i = 0; i < r.inputs.count; ++i) {
            EXPECT_EQ(r.inputs.labels[size_t(i)], c.labels[i]) << i;
            EXPECT_EQ(r.inputs.texts[size_t(i)], c.offered[i]) << i;
        }
        EXPECT_EQ(r.inputs.focusIndex, c.focus);
        EXPECT_EQ(r.inputs.helpContext, 182);
        const Description& d = curDesc();
        ASSERT_EQ(d.DescRecord.NWires, c.wires);
        for (const auto& [w, e, axis, v] : c.ends) {
            EXPECT_NEAR(d.WireEnds(axis, e, w), v, 1e-5) << "wire " << w << " end " << e;
        }
    }
}

// a of the level catenary of span s and length L: 2a sinh(s / 2a) = L.
double levelParameter(double s, double L) {
    double lo = 0.01;
    double hi = 1e6;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (2 * mid * std::sinh(s / (2 * mid)) > L ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

std::array<float, 3> wireEnd(int w, int e) {
    const Description& d = curDesc();
    return {d.WireEnds(1, e, w), d.WireEnds(2, e, w), d.WireEnds(3, e, w)};
}

TEST_F(WireTools, CreateMenuGivesTheGeneratorsWires) {
    const Description& d = curDesc();
    // The dialog's own defaults: five turns of eight wires, 1 m across and 1 m long about the
    // origin, after the three wires.
    run("mnuCreateHelix", [](QWidget& f) { click(f, "cmdOk"); });
    ASSERT_EQ(d.DescRecord.NWires, 43);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("create helix"));
    EXPECT_EQ(wireEnd(4, 1), (std::array<float, 3>{0.5f, 0.0f, -0.5f}));
    EXPECT_EQ(wireEnd(5, 2)[0], 0.0f);
    EXPECT_FLOAT_EQ(wireEnd(5, 2)[1], 0.5f);
    for (int turn = 1; turn <= 5; ++turn) {
        const auto p = wireEnd(3 + 8 * turn, 2);
        EXPECT_NEAR(p[1], 0.0f, 1e-6) << turn;
        EXPECT_NEAR(p[2], -0.5f + 0.2f * turn, 1e-6) << turn;
    }

    // A level span of 10 m at 10 m height, 12 m of wire in four straight wires.
    run("mnuCreateCatenary", [](QWidget& f) {
        fillSpan(f);
        click(f, "cmdOk");
    });
    ASSERT_EQ(d.DescRecord.NWires, 47);
    ASSERT_EQ(steps(), 2);
    EXPECT_EQ(lastCaption(), QStringLiteral("create catenary"));
    const double a = levelParameter(10, 12);
    EXPECT_NEAR(d.WireEnds(3, 2, 45), 10 - a * (std::cosh(5 / a) - 1), 1e-4);
    EXPECT_NEAR(d.WireEnds(1, 2, 45), 5, 1e-4);
    EXPECT_EQ(wireEnd(44, 1), (std::array<float, 3>{0, 0, 10}));
    EXPECT_EQ(wireEnd(47, 2), (std::array<float, 3>{10, 0, 10}));

    // A 1 m square of 0.1 m meshes with all edges: 220 one-segment wires of 0.1 m.
    QString shown;
    run("mnuCreateWireGrid", [&shown](QWidget& f) {
        fillGrid(f, "1");
        check(f, "chkDefaultSp", false);
        check(f, "optSpacingUnits1", true);
        set(f, "txtSpacing1", QStringLiteral("0.1"));
        set(f, "txtSpacing2", QStringLiteral("0.1"));
        shown = f.findChild<QLabel*>(QStringLiteral("lblNrWires"))->text();
        click(f, "cmdOk");
    });
    EXPECT_EQ(shown, QStringLiteral("Number of new wires: 220"));
    ASSERT_EQ(d.DescRecord.NWires, 267);
    ASSERT_EQ(steps(), 3);
    EXPECT_EQ(lastCaption(), QStringLiteral("create wire grid"));
    for (int w = 48; w <= 267; ++w) {
        ASSERT_NEAR(d.WireLength(w), 0.1f, 1e-5) << w;
        ASSERT_EQ(d.WireSegs(w), 1) << w;
    }
    EXPECT_EQ(win->model().rowCount(), 268);
}

TEST_F(WireTools, TaperSplitAndRadialsFromTheWindow) {
    const Description& d = curDesc();
    // Wire 1 is 1 m long: pieces of 0.1, 0.2 and 0.7 m from end 1, with 1, 1 and 2 segments.
    QString preview;
    run("mnuItemTaperSegs", [&preview](QWidget& f) {
        set(f, "txtWireNr", QStringLiteral("1"));
        check(f, "optMinUnits", true);
        check(f, "optMaxUnits", true);
        set(f, "txtMinLen", QStringLiteral("0.1"));
        set(f, "txtMaxLen", QStringLiteral("1"));
        preview = f.findChild<QLabel*>(QStringLiteral("lblNewNrWires"))->text() + QLatin1Char('/') +
                  f.findChild<QLabel*>(QStringLiteral("lblNewNrSegs"))->text();
        click(f, "cmdOk");
    });
    EXPECT_EQ(preview, QStringLiteral("3/4"));
    ASSERT_EQ(d.DescRecord.NWires, 5);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("taper segs"));
    const float lengths[3] = {0.1f, 0.2f, 0.7f};
    const int segs[3] = {1, 1, 2};
    for (int w = 1; w <= 3; ++w) {
        EXPECT_NEAR(d.WireLength(w), lengths[w - 1], 1e-6) << w;
        EXPECT_EQ(d.WireSegs(w), segs[w - 1]) << w;
        EXPECT_EQ(d.WireStatus(w) & 1, 1) << w;
    }
    EXPECT_EQ(wireEnd(3, 2), (std::array<float, 3>{3, 0, 1}));
    // The cursor goes to the wire after the new ones.
    EXPECT_EQ(win->model().itemRow(win->grid().currentIndex().row()), 3);

    // One piece per segment of a one-segment wire is refused and asked again.
    for (const char* answer : {"1", "1", "1"}) {
        dialogs->answerInput(QLatin1String(answer));
    }
    dialogs->cancelInput();
    run("mnuItemSplitWires");
    EXPECT_TRUE(dialogs->messages().contains(
        QStringLiteral("All selected wires have only one segment. Unable to split as requested.")));
    EXPECT_EQ(steps(), 1);
    // Wire 4 (4 segments, 2..3 m along x) in two.
    for (const char* answer : {"4", "4", "2"}) {
        dialogs->answerInput(QLatin1String(answer));
    }
    run("mnuItemSplitWires");
    ASSERT_EQ(d.DescRecord.NWires, 6);
    ASSERT_EQ(steps(), 2);
    EXPECT_EQ(lastCaption(), QStringLiteral("split wires"));
    EXPECT_EQ(wireEnd(4, 2), (std::array<float, 3>{4.5f, 0, 1}));
    EXPECT_EQ(d.WireSegs(4), 2);
    EXPECT_EQ(d.WireSegs(5), 2);

    // Four radials of wire 6 (6..7 m along x) about its end 1, inserted after it.
    dialogs->answerInputs({QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("4")});
    run("mnuCreateRadials");
    ASSERT_EQ(d.DescRecord.NWires, 9);
    ASSERT_EQ(steps(), 3);
    EXPECT_EQ(lastCaption(), QStringLiteral("create radials"));
    EXPECT_EQ(wireEnd(7, 2), (std::array<float, 3>{6, 1, 1}));
    EXPECT_EQ(wireEnd(8, 2), (std::array<float, 3>{5, 0, 1}));
    EXPECT_EQ(wireEnd(9, 1), (std::array<float, 3>{6, 0, 1}));
    EXPECT_EQ(win->model().rowCount(), 10);
}

// Bad taper entries are listed in the list window: the line that introduces the errors in red,
// the others black, and the whole window on the screen.
TEST_F(WireTools, TaperErrorListMarksItsHeadingAndShowsWhole) {
    frmShowList* list = nullptr;
    run("mnuItemTaperSegs", [&list](QWidget& f) {
        set(f, "txtWireNr", QStringLiteral("1"));
        set(f, "txtMinLen", QStringLiteral("x"));
        click(f, "cmdOk");
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* l = qobject_cast<frmShowList*>(w);
                l && l->isVisible() && l->windowTitle().startsWith(QLatin1String("Segment"))) {
                list = l;
            }
        }
        click(f, "cmdCancel");
    });
    ASSERT_NE(list, nullptr);
    QTableWidget* grid = list->grid();
    ASSERT_GE(grid->rowCount(), 5);
    const auto colour = [grid](int row) { return grid->item(row, 0)->foreground().color(); };
    EXPECT_EQ(colour(2), QColor(255, 0, 0)) << grid->item(2, 0)->text().toStdString();
    EXPECT_EQ(colour(0), QColor(0, 0, 0));
    EXPECT_EQ(colour(4), QColor(0, 0, 0));
    const QRect screen = list->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(list->frameGeometry()))
        << list->frameGeometry().y() << "+" << list->frameGeometry().height() << " of "
        << screen.height();
    list->close();
}

TEST_F(WireTools, MeanderAndLoopSizeFromTheWindow) {
    const Description& d = curDesc();
    run("mnuCreateMeander", [](QWidget& f) {
        fillMeander(f);
        click(f, "cmdOk");
    });
    ASSERT_EQ(d.DescRecord.NWires, 8);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("create meander line"));
    const std::array<float, 3> points[6] = {{0, 0, 0},     {0, 0.5f, 0},  {1, 0.5f, 0},
                                            {1, -0.5f, 0}, {2, -0.5f, 0}, {2, 0, 0}};
    const int segs[5] = {2, 3, 5, 3, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(wireEnd(4 + i, 1), points[i]) << i;
        EXPECT_EQ(wireEnd(4 + i, 2), points[i + 1]) << i;
        EXPECT_EQ(d.WireSegs(4 + i), segs[i]) << i;
    }

    // A square loop of the Create Loop dialog, then twice its size about its centre.
    run("mnuCreateLoop", [](QWidget& f) { click(f, "cmdOk"); });
    ASSERT_EQ(d.DescRecord.NWires, 12);
    const auto before = CalcCurrentLoopSize({9, 10, 11, 12});
    // No rows picked in the grid: the wires are asked for.
    win->grid().clearSelection();
    dialogs->answerInputs({QStringLiteral("9"), QStringLiteral("12")});
    QString newSide;
    run("mnuItemChangeLoopSize", [&newSide](QWidget& f) {
        check(f, "optOperation0", true);
        set(f, "txtChangeFactor", QStringLiteral("2"));
        newSide = f.findChild<QLabel*>(QStringLiteral("lblNewSize1"))->text();
        click(f, "cmdOk");
    });
    ASSERT_EQ(steps(), 3);
    EXPECT_EQ(lastCaption(), QStringLiteral("change loop size"));
    const auto after = CalcCurrentLoopSize({9, 10, 11, 12});
    EXPECT_NEAR(after[0], 2 * before[0], 1e-5);
    EXPECT_EQ(newSide, FormatLength(static_cast<float>(2 * before[1])));
}

// Each dialog keeps a bad entry open with its message; Cancel afterwards changes nothing.
TEST_F(WireTools, BadEntriesLeaveTheWiresAlone) {
    struct Bad {
        const char* item;
        const char* field;
        const char* text;
        const char* message;
    };
    const auto grid = [](QWidget& f) {
        fillGrid(f, "10");
        check(f, "chkDefaultSp", true);
    };
    std::map<std::string, std::function<void(QWidget&)>> valid{{"mnuCreateCatenary", fillSpan},
                                                               {"mnuCreateMeander", fillMeander},
                                                               {"mnuCreateWireGrid", grid}};
    const Bad bad[] = {
        {"mnuCreateCatenary", "txtE2_1", "x", "End 2 X coordinate: "},
        {"mnuCreateCatenary", "txtE2_1", "0.000001", "Ends too close horizontally."},
        {"mnuCreateCatenary", "txtWireDiaGa", "#", "Wire dia/gauge: '#' must be followed by"},
        {"mnuCreateCatenary", "txtTotSegs", "-3", "Total segments: "},
        {"mnuCreateCatenary", "txtP1", "10", "Wire length must be greater than 10"},
        {"mnuCreateMeander", "txtWireDiaGa", "", "Wire dia/gauge box: "},
        {"mnuCreateMeander", "txtSegsPerWire0", "0.2",
         "Segs/side wire: Value must be greater than or equal to one."},
        {"mnuCreateMeander", "txtCycles", "", "No. of Cycles: "},
        {"mnuCreateMeander", "txtCycles", "99999", "No. of Cycles: Value must be between 1 and "},
        {"mnuCreateMeander", "txtWidth", "0", "Width: "},
        {"mnuCreateMeander", "txtPos3", "z", "Z position coordinate box: "},
        {"mnuCreateWireGrid", "txtY2", "",
         "One or more entries are invalid. First error is: "
         "Invalid side A corner Y."},
        {"mnuCreateWireGrid", "txtY3", "0",
         "One or more entries are invalid. First error is: Side B has zero or near-zero length."},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(std::string(b.field) + " " + b.text);
        dialogs->clear();
        bool stayed = false;
        const auto fill = valid.at(b.item);
        run(b.item, [&, b](QWidget& f) {
            fill(f);
            set(f, b.field, QLatin1String(b.text));
            click(f, "cmdOk");
            stayed = f.isVisible();
            click(f, "cmdCancel");
        });
        EXPECT_TRUE(stayed);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].startsWith(QLatin1String(b.message)))
            << dialogs->messages()[0].toStdString();
        EXPECT_EQ(steps(), 0);
        EXPECT_EQ(curDesc().DescRecord.NWires, 3);
    }
}

// The Control Center's import and the other windows' wire commands take the same paths, each
// with the snapshot its undo step goes back to.
TEST_F(WireTools, OtherWindowsReachTheWireTools) {
    const Description& d = curDesc();
    // With the Wires window open a creation command runs through it.
    QTimer::singleShot(0, [] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), QStringLiteral("frmCreateMeander"));
        click(*form, "cmdCancel");
    });
    dispatchServices().RunWireOp(39);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(steps(), 0);

    // Stack wire 3 (a step of its own), then, with the window closed, the import adds the file's
    // wires, and undo goes back to the four wires.
    for (const char* answer : {"3", "3", "4", "5"}) {
        dialogs->answerInput(QLatin1String(answer));
    }
    run("mnuItemStack");
    ASSERT_EQ(d.DescRecord.NWires, 4);
    editors().unload(QStringLiteral("G"));
    const QString path = dir.filePath(QStringLiteral("wires.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0,0,10, 0,0,20, 0.1, 7\r\n");
    f.close();
    dialogs->answerFile({path});
    ccMenuPort().RunWireOp(30, false);
    ASSERT_EQ(d.DescRecord.NWires, 5);
    ASSERT_EQ(steps(), 2);
    EXPECT_EQ(lastCaption(), QStringLiteral("import wires"));
    UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_EQ(curDesc().WireEnds(3, 1, 4), 6.0f);
}

// The right button on the insulation columns opens the insulation dialog; a preset keeps the
// wire's thickness.
TEST_F(WireTools, InsulationFromTheWiresGrid) {
    win->chkWireInsul()->setChecked(true);
    curDesc().WireInsul(2, 1) = 0.0005f;
    const int col = win->editor().layout().InsulCol;
    ASSERT_GE(col, 0);
    QString opened;
    QTimer::singleShot(0, [&opened] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        opened = form->windowTitle();
        check(*form, "optChoice1", true);
        click(*form, "cmdOk");
    });
    const QModelIndex cell = win->model().indexOf(0, col);
    win->grid().setCurrentIndex(cell);
    win->grid().scrollTo(cell);
    QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                      win->grid().visualRect(cell).center());
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringLiteral("Wire Insulation Characteristics"));
    const Description& d = curDesc();
    EXPECT_FLOAT_EQ(d.WireInsul(1, 1), 2.1f);
    EXPECT_FLOAT_EQ(d.WireInsul(2, 1), 0.0005f);
    EXPECT_FLOAT_EQ(d.WireInsul(3, 1), 0.0002f);
    EXPECT_EQ(d.WireInsul(1, 2), 1.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("change wire insulation"));
}

// The right button on the wire-loss columns opens the Wire Loss dialog for the wire: Mixed is
// not offered, and a material reaches the wire as one undo step and the Control Center's Wire
// Loss row.
TEST_F(WireTools, WireLossFromTheWiresGrid) {
    shell->ShowControlCenter();
    frmMainMenu* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    const QTableWidgetItem* lossRow = cc->Grid1()->item(14 - 2, 2);
    const QString lossBefore = lossRow->text();
    win->chkWireLoss()->setChecked(true);
    win = editorWindows()->window(QStringLiteral("G"));
    const int col = win->editor().layout().LossCol;
    ASSERT_GE(col, 0);
    bool mixedShown = true;
    QTimer::singleShot(0, [&mixedShown] {
        QWidget* form = QApplication::activeModalWidget();
        ASSERT_NE(form, nullptr);
        mixedShown = !form->findChild<QWidget*>(QStringLiteral("OptWL_0"))->isHidden();
        QTest::keyClick(form, Qt::Key_C);
        click(*form, "cmdOk");
    });
    const QModelIndex cell = win->model().indexOf(1, col);
    win->grid().setCurrentIndex(cell);
    win->grid().scrollTo(cell);
    QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                      win->grid().visualRect(cell).center());
    QApplication::processEvents();
    EXPECT_FALSE(mixedShown);
    const Description& d = curDesc();
    EXPECT_FLOAT_EQ(d.WireLossData(1, 2), wireLossState().WireLossMaterials[2].resistivity);
    EXPECT_GT(d.WireLossData(1, 2), 0.0f);
    EXPECT_EQ(d.WireLossData(1, 1), 0.0f);
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(lastCaption(), QStringLiteral("change wire loss"));
    EXPECT_NE(lossRow->text(), lossBefore);
    EXPECT_EQ(lossRow->text(), CCGridText(3, 14));
    EXPECT_EQ(wireLossState().CurWireLossRow, 0);
    cc->hide();
}

// Wires made by tapering keep their colour until the item menu's "Reset Tapered Color" clears
// their marks; the item is offered only while marks exist.
TEST_F(WireTools, ResetTaperedColorClearsTheMarks) {
    QAction* reset = win->findChild<QAction*>(QStringLiteral("mnuItemResetTaperedColor"));
    ASSERT_NE(reset, nullptr);
    win->grid().setCurrentIndex(win->model().indexOf(0, 1));
    QMenu* menu = qobject_cast<QMenu*>(reset->parent());
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    EXPECT_FALSE(reset->isEnabled());
    run("mnuItemTaperSegs", [](QWidget& f) {
        set(f, "txtWireNr", QStringLiteral("1"));
        check(f, "optMinUnits", true);
        check(f, "optMaxUnits", true);
        set(f, "txtMinLen", QStringLiteral("0.1"));
        set(f, "txtMaxLen", QStringLiteral("1"));
        click(f, "cmdOk");
    });
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, 5);
    ASSERT_EQ(d.WireStatus(1) & 1, 1);
    win->grid().setCurrentIndex(win->model().indexOf(0, 1));
    emit menu->aboutToShow();
    ASSERT_TRUE(reset->isEnabled());
    reset->trigger();
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        EXPECT_EQ(d.WireStatus(w) & 1, 0) << w;
    }
    EXPECT_FALSE(win->model().data(win->model().indexOf(0, 1), Qt::BackgroundRole).isValid());
    emit menu->aboutToShow();
    EXPECT_FALSE(reset->isEnabled());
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

// Copies grow the window with the list, as far as the row limit, so the add-new row stays in view.
TEST_F(WireTools, CopyWiresGrowsTheWindowUpToTheRowLimit) {
    ASSERT_LT(win->shownRows(), 7);
    const int height = win->height();
    const auto copyAll = [this] {
        run("mnuItemCopyWires", [](QWidget& f) {
            set(f, "txtInput1", QStringLiteral("1"));
            set(f, "txtInput2", QStringLiteral("3"));
            set(f, "txtInput5", QStringLiteral("2"));
            set(f, "txtInput6", QStringLiteral("1"));
            click(f, "cmdOk");
        });
    };
    copyAll();
    ASSERT_EQ(curDesc().DescRecord.NWires, 6);
    EXPECT_EQ(win->shownRows(), 7);
    EXPECT_GT(win->height(), height);
    struct KeepLimit {
        int rows = startOptions().MaxSLTRows;
        ~KeepLimit() { startOptions().MaxSLTRows = rows; }
    } keep;
    startOptions().MaxSLTRows = 8;
    copyAll();
    ASSERT_EQ(curDesc().DescRecord.NWires, 9);
    EXPECT_EQ(win->shownRows(), 8);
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

// What each wire tool offers when it opens again: the rotation and the multiple copies the
// entries of their last Ok in this session, until a wire is added to, deleted from, copied or
// moved in the list (their wire numbers then name other wires); the insulation its custom sets,
// stored, also after that; every other tool its defaults. A cancelled dialog keeps nothing.
TEST_F(WireTools, EachToolOffersAgainWhatItKeeps) {
    enum class Keeps { Nothing, UntilTheListChanges, Stored };
    using Fill = std::function<void(QWidget&)>;
    struct Tool {
        const char* name;
        std::function<void(const Fill&)> open;
        const char* field;  // a text box, or a check box ("on" when ticked)
        const char* typed;
        Fill complete;  // what else Ok needs
        Keeps keeps;
    };
    const auto item = [this](const char* name) {
        return [this, name](const Fill& fill) {
            win = editorWindows()->window(QStringLiteral("G"));
            ASSERT_NE(win, nullptr);
            run(name, fill);
        };
    };
    const auto insulation = [this](const Fill& fill) {
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        const QModelIndex cell = win->model().indexOf(0, win->editor().layout().InsulCol);
        bool opened = false;
        QTimer::singleShot(0, [fill, &opened] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            opened = true;
            fill(*form);
        });
        win->grid().setCurrentIndex(cell);
        win->grid().scrollTo(cell);
        QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                          win->grid().visualRect(cell).center());
        QApplication::processEvents();
        ASSERT_TRUE(opened);
    };
    const auto valueOf = [](QWidget& f, const char* name) {
        if (auto* e = f.findChild<QLineEdit*>(QLatin1String(name))) {
            return e->text();
        }
        auto* b = f.findChild<QAbstractButton*>(QLatin1String(name));
        return b ? QLatin1String(b->isChecked() ? "on" : "off") : QStringLiteral("(none)");
    };
    const auto enter = [](QWidget& f, const char* name, const char* typed) {
        if (QLatin1String(typed) == QLatin1String("on")) {
            check(f, name, true);
        } else {
            set(f, name, QLatin1String(typed));
        }
    };
    const auto wholeList = [](QWidget& f) {
        set(f, "txtInput1", QStringLiteral("1"));
        set(f, "txtInput2", QStringLiteral("1"));
    };
    // Reflection first: the wires added along the way lie on every plane.
    const Tool tools[] = {
        {"Reflect", item("mnuItemReflect"), "chkPlane1", "on", wholeList, Keeps::Nothing},
        {"Rotate", item("mnuItemRotateWires"), "txtRotDeg", "30", wholeList,
         Keeps::UntilTheListChanges},
        {"Make Multiple Copies", item("mnuItemMakeMultCopies"), "txtInput6", "1", wholeList,
         Keeps::UntilTheListChanges},
        {"Make Cylindrical Structure", item("mnuItemMakeCyl"), "txtInput3", "2", wholeList,
         Keeps::Nothing},
        {"Copy Wires", item("mnuItemCopyWires"), "txtInput5", "1", wholeList, Keeps::Nothing},
        {"Move Wires XYZ", item("mnuItemMoveWiresXYZ"), "txtInput5", "1", wholeList,
         Keeps::Nothing},
        {"Scale Wires", item("mnuItemScale"), "txtInput3", "2", wholeList, Keeps::Nothing},
        {"Taper Segs", item("mnuItemTaperSegs"), "txtMinLen", "0.005",
         [](QWidget& f) { set(f, "txtWireNr", QStringLiteral("1")); }, Keeps::Nothing},
        {"Insulation", insulation, "txtEps1", "2.5",
         [](QWidget& f) { check(f, "optChoice4", true); }, Keeps::Stored},
    };
    win->chkWireInsul()->setChecked(true);
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        QString initial;
        t.open([&](QWidget& f) {
            initial = valueOf(f, t.field);
            enter(f, t.field, t.typed);
            click(f, "cmdCancel");
        });
        ASSERT_NE(initial, QLatin1String(t.typed));
        const int before = steps();
        t.open([&](QWidget& f) {
            EXPECT_EQ(valueOf(f, t.field), initial) << "after a cancel";
            enter(f, t.field, t.typed);
            t.complete(f);
            click(f, "cmdOk");
            EXPECT_FALSE(f.isVisible()) << dialogs->messages().join('\n').toStdString();
        });
        ASSERT_EQ(steps(), before + 1);
        t.open([&](QWidget& f) {
            EXPECT_EQ(valueOf(f, t.field), t.keeps == Keeps::Nothing ? initial : t.typed)
                << "opened again";
            click(f, "cmdCancel");
        });
        // One wire added at the end of the list.
        dialogs->answerInputs({QStringLiteral("1"), QStringLiteral("999")});
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        run("mnuItemAdd");
        ASSERT_EQ(steps(), before + 2);
        t.open([&](QWidget& f) {
            EXPECT_EQ(valueOf(f, t.field), t.keeps == Keeps::Stored ? t.typed : initial)
                << "after a wire was added";
            click(f, "cmdCancel");
        });
    }
}

// The tools that offer again the wire numbers and values last typed: a value each one keeps and
// what it offers for it on its defaults.
struct OfferingTool {
    const char* name;
    const char* item;
    const char* field;
    const char* typed;
    const char* initial;
};
const OfferingTool kOfferingTools[] = {
    {"Rotate", "mnuItemRotateWires", "txtRotDeg", "30", "0"},
    {"Make Multiple Copies", "mnuItemMakeMultCopies", "txtInput6", "1", "0"},
};

// An undo or redo of an add, delete, copy or move in the wire list renumbers the wires as that
// step did: the rotation and the multiple copies open on their defaults again, whose last wire is
// the list's end, instead of wire numbers the list no longer has (refused on Ok) or that name
// other wires. Undoing the tool's own change keeps what it offers.
TEST_F(WireTools, UndoAndRedoOfAListChangeForgetTheOfferedWireNumbers) {
    const auto& tools = kOfferingTools;
    const auto edit = [this](const char* action) {
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        emit win->findChild<QMenu*>(QStringLiteral("mnuEdit"))->aboutToShow();
        win->findChild<QAction*>(QLatin1String(action))->trigger();
        QApplication::processEvents();
    };
    const auto open = [this](const char* item, const std::function<void(QWidget&)>& fill) {
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        run(item, fill);
    };
    const auto offered = [&](const OfferingTool& t, const QString& last, const QString& value) {
        open(t.item, [&](QWidget& f) {
            EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("txtInput2"))->text().toStdString(),
                      last.toStdString());
            EXPECT_EQ(f.findChild<QLineEdit*>(QLatin1String(t.field))->text().toStdString(),
                      value.toStdString());
            click(f, "cmdCancel");
        });
    };
    const auto addWire = [this] {
        dialogs->answerInputs({QStringLiteral("1"), QStringLiteral("999")});
        win = editorWindows()->window(QStringLiteral("G"));
        ASSERT_NE(win, nullptr);
        run("mnuItemAdd");
    };
    for (const OfferingTool& t : tools) {
        SCOPED_TRACE(t.name);
        const QString w = QString::number(curDesc().DescRecord.NWires);
        const QString added = QString::number(curDesc().DescRecord.NWires + 1);
        addWire();
        open(t.item, [&](QWidget& f) {
            set(f, "txtInput1", QStringLiteral("1"));
            set(f, "txtInput2", added);
            set(f, t.field, QLatin1String(t.typed));
            click(f, "cmdOk");
        });
        ASSERT_EQ(steps(), 2);
        edit("mnuEditUndo");
        offered(t, added, QLatin1String(t.typed));
        edit("mnuEditUndo");
        ASSERT_EQ(QString::number(curDesc().DescRecord.NWires), w);
        offered(t, w, QLatin1String(t.initial));
        resetUndoState();
    }
    // Redo: a rotation by nothing leaves no step, so the added wire can still be redone.
    const QString w = QString::number(curDesc().DescRecord.NWires);
    addWire();
    edit("mnuEditUndo");
    open("mnuItemRotateWires", [&](QWidget& f) {
        set(f, "txtInput1", w);
        set(f, "txtInput2", w);
        click(f, "cmdOk");
    });
    offered(tools[0], w, QStringLiteral("0"));
    edit("mnuEditRedo");
    ASSERT_EQ(curDesc().DescRecord.NWires, w.toInt() + 1);
    offered(tools[0], QString::number(w.toInt() + 1), QStringLiteral("0"));
}

// A description opened in place of the one at hand (a .QX or a NEC deck from File > Open) has
// wires of its own: the rotation and the multiple copies open on their defaults again, whose last
// wire is the new list's end, instead of the numbers and values typed for the other description.
TEST_F(WireTools, AnOpenedDescriptionForgetsTheOfferedWireNumbers) {
    const auto& tools = kOfferingTools;
    struct File {
        const char* name;
        int wires;
    };
    const File files[] = {{"three.QX", 3}, {"two.nec", 2}};
    int32_t result = -1;
    SaveDescRecordFile(dir.filePath(QStringLiteral("three.QX")), 0, result, QString(), QString());
    ASSERT_EQ(result, 0);
    {
        QFile deck(dir.filePath(QStringLiteral("two.nec")));
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
        deck.write(
            "CM two wires\r\nCE\r\nGW 1 11 0 -0.25 0 0 0.25 0 0.0005\r\n"
            "GW 2 11 0 -0.25 1 0 0.25 1 0.0005\r\nGE 0\r\nEX 0 1 6 0 1 0\r\n"
            "FR 0 1 0 0 299.792458 0\r\nEN\r\n");
    }
    shell->ShowControlCenter();
    frmMainMenu* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    const auto open = [this](const char* item, const std::function<void(QWidget&)>& fill) {
        win = editorWindows()->window(QStringLiteral("G"));
        if (win == nullptr) {
            MM(5);
            win = editorWindows()->window(QStringLiteral("G"));
        }
        ASSERT_NE(win, nullptr);
        run(item, fill);
    };
    for (const File& file : files) {
        for (const OfferingTool& t : tools) {
            SCOPED_TRACE(std::string(file.name) + ", " + t.name);
            open(t.item, [&](QWidget& f) {
                set(f, "txtInput1", QStringLiteral("1"));
                set(f, "txtInput2", QStringLiteral("1"));
                set(f, t.field, QLatin1String(t.typed));
                click(f, "cmdOk");
            });
            // The changed description is not saved.
            dialogs->clear();
            dialogs->answerMsgBox(mb::No);
            dialogs->answerFile({dir.filePath(QLatin1String(file.name))});
            cc->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
            QApplication::processEvents();
            ASSERT_EQ(curDesc().DescRecord.NWires, file.wires)
                << dialogs->messages().join('|').toStdString();
            // The deck's import report.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<frmShowList*>(w) != nullptr) {
                    w->close();
                }
            }
            open(t.item, [&](QWidget& f) {
                EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("txtInput2"))->text().toInt(),
                          file.wires);
                EXPECT_EQ(f.findChild<QLineEdit*>(QLatin1String(t.field))->text(),
                          QLatin1String(t.initial));
                click(f, "cmdCancel");
            });
        }
    }
}

TEST_F(WireTools, AutoSegFromTheItemMenu) {
    // The submenu works on all wires: closed with rows selected and in Group Modify.
    QAction* seg = win->findChild<QMenu*>(QStringLiteral("mnuItemAutoSeg"))->menuAction();
    win->SelectRows({1});
    EXPECT_FALSE(seg->isEnabled());
    win->findChild<QAction*>(QStringLiteral("mnuItemGroupModify"))->trigger();
    ASSERT_TRUE(win->pblnGroupModify());
    EXPECT_FALSE(seg->isEnabled());
    win->findChild<QAction*>(QStringLiteral("mnuItemGroupModify"))->trigger();
    win->SelectRows({});
    EXPECT_TRUE(seg->isEnabled());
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

// Undo reopens the Wires window as the description was: "Preserve Connections" stays ticked.
TEST_F(WireTools, UndoKeepsPreserveConnections) {
    win->chkPresCon()->setChecked(true);
    run("mnuItemAutoSegConservative");
    ASSERT_EQ(steps(), 1);
    emit win->findChild<QMenu*>(QStringLiteral("mnuEdit"))->aboutToShow();
    win->findChild<QAction*>(QStringLiteral("mnuEditUndo"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(curDesc().WireSegs(1), 4);
    frmMenus* now = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->chkPresCon()->isChecked());
    EXPECT_TRUE(editorState().PresConnWires);
    editorState().PresConnWires = false;
}

// The check list's Segmentation menu, with the Wires window closed and open: one undo step each,
// made from the snapshot taken before the change, that brings the old segment counts back.
TEST_F(WireTools, AutoSegFromTheCheckList) {
    for (const bool wiresOpen : {false, true}) {
        SCOPED_TRACE(wiresOpen ? "Wires window open" : "Wires window closed");
        makeWiresDesc(3);
        resetUndoState();
        resetSessionLog();
        if (!wiresOpen) {
            editors().unload(QStringLiteral("G"));
        }
        int32_t result = 0;
        RunAutoGeomCheck(1, false, true, result, false);
        frmShowList* list = checkListWindow();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->mnuSegmentation()->menuAction()->isEnabled());
        QAction* conservative = nullptr;
        for (QAction* sub : list->mnuSegmentation()->actions()) {
            if (sub->text() == QStringLiteral("&Auto Seg")) {
                conservative = sub->menu()->actions().value(0);
            }
        }
        ASSERT_NE(conservative, nullptr);
        conservative->trigger();
        ASSERT_NE(curDesc().WireSegs(1), 4) << "nothing to segment";
        ASSERT_EQ(steps(), 1);
        EXPECT_EQ(lastCaption(), QStringLiteral("auto seg"));
        EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("TMP.TMP missing")));
        UndoRedo(QStringLiteral("U"), QStringLiteral("test"));
        EXPECT_EQ(curDesc().WireSegs(1), 4);
        editors().show(QStringLiteral("G"), WiresGridPos{});
    }
}

// A segmentation that cannot meet the guidelines says so and leaves the open check list showing
// what is still wrong, whichever road started it.
TEST_F(WireTools, FailedAutoSegShowsTheCheckListAgain) {
    enum class Road { WiresMenu, ListFixSegs, ListAutoSeg };
    const struct {
        Road road;
        bool wiresOpen;
        const char* name;
    } cases[] = {
        {Road::WiresMenu, true, "Wires > Wire > Auto Seg"},
        {Road::ListFixSegs, true, "list Fix Segs, Wires window open"},
        {Road::ListFixSegs, false, "list Fix Segs, Wires window closed"},
        {Road::ListAutoSeg, false, "list Auto Seg, Wires window closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editors().unload(QStringLiteral("G"));
        makeWiresDesc(3);
        // Far too thick for its length: no segment count meets the length/diameter guideline.
        curDesc().WireDia(2) = 10.0f;
        resetUndoState();
        if (c.wiresOpen) {
            editors().show(QStringLiteral("G"), WiresGridPos{});
            win = editorWindows()->window(QStringLiteral("G"));
        }
        dialogs.reset();
        dialogs = std::make_unique<ScriptedDialogPort>();
        MM(117, 1);  // Outputs > Segmentation Check
        frmShowList* list = checkListWindow();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        if (c.road == Road::WiresMenu) {
            run("mnuItemAutoSegConservative");
        } else {
            const QString menu = c.road == Road::ListFixSegs ? QStringLiteral("&Fix Segs")
                                                             : QStringLiteral("&Auto Seg");
            QAction* conservative = nullptr;
            for (QAction* sub : list->mnuSegmentation()->actions()) {
                if (sub->text() == menu) {
                    conservative = sub->menu()->actions().value(0);
                }
            }
            ASSERT_NE(conservative, nullptr);
            conservative->trigger();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(
            dialogs->messages().filter(
                QStringLiteral("Unable to adjust segments so all wires meet guidelines.")),
            QStringList{QStringLiteral("Unable to adjust segments so all wires meet guidelines.")})
            << dialogs->messages().join('\n').toStdString();
        list = checkListWindow();
        EXPECT_NE(list, nullptr) << "the check list was closed and not shown again";
        if (list == nullptr) {
            continue;
        }
        EXPECT_TRUE(list->isVisible());
        QStringList lines;
        for (int r = 0; r < list->grid()->rowCount(); ++r) {
            lines << (list->grid()->item(r, 0) ? list->grid()->item(r, 0)->text() : QString());
        }
        EXPECT_FALSE(
            lines.filter(QStringLiteral("Wire 2 segment len/dia ratio too small")).isEmpty())
            << lines.join('\n').toStdString();
    }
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

namespace {

// Every dialog the item windows' menus open shows its captions, titles and prompts whole, with no
// control on a frame's title or on another control.
TEST_F(WireTools, EveryMenuDialogShowsItsTextsWhole) {
    dialogs.reset();  // the program's own message boxes and value dialogs
    const std::pair<int, const char*> windows[] = {{5, "G"}, {6, "S"},   {7, "L"}, {8, "T"},
                                                   {9, "X"}, {10, "LN"}, {11, "N"}};
    int opened = 0;
    for (const auto& [row, kind] : windows) {
        MM(row);
        frmMenus* w = editorWindows()->window(QString::fromLatin1(kind));
        ASSERT_NE(w, nullptr) << kind;
        for (QAction* a : w->findChildren<QAction*>()) {
            if (!a->text().endsWith(QLatin1String(". . .")) || !a->isEnabled()) {
                continue;
            }
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(kind, a->text()).toStdString());
            QStringList faults = testsupport::layoutFaultsOfWindowsFrom([a] { a->trigger(); });
            // (Group Modify of an empty list opens nothing.)
            opened += faults.removeAll(QStringLiteral("no window opened")) == 0 ? 1 : 0;
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
    EXPECT_GE(opened, 40);
}

}  // namespace

namespace {

// The Control Center's item rows count what the lists hold after every change that adds or
// removes items along the way: copies and reflections that carry their sources, a deletion that
// takes a wire's source with it, a change of the source type.
TEST_F(WireTools, TheControlCenterCountsTheItemsAfterEveryChange) {
    Description& d = curDesc();
    DescArrayTools().ResizeSources(d, 1, false);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = SrcVal{1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50;
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
    shell->ShowControlCenter();
    frmMainMenu* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    shell->RefreshCCGrid();
    const QTableWidgetItem* sources = cc->Grid1()->item(6 - 2, 2);
    ASSERT_EQ(sources->text(), QStringLiteral("1 Source"));
    struct Step {
        const char* what;
        std::function<void()> change;
        int32_t count;
        const char* row;
    };
    const Step steps[] = {
        {"two copies of wire 1 with its source",
         [this] {
             run("mnuItemMakeMultCopies", [](QWidget& f) {
                 set(f, "txtInput1", QStringLiteral("1"));
                 set(f, "txtInput2", QStringLiteral("1"));
                 set(f, "txtInput3", QStringLiteral("2"));
                 set(f, "txtInput6", QStringLiteral("1"));
                 check(f, "chkCopySLT", true);
                 click(f, "cmdOk");
             });
         },
         3, "3 Sources"},
        {"wire 1 reflected with its source",
         [this] {
             run("mnuItemReflect", [](QWidget& f) {
                 set(f, "txtInput1", QStringLiteral("1"));
                 set(f, "txtInput2", QStringLiteral("1"));
                 f.findChild<QCheckBox*>(QStringLiteral("chkPlane1"))->setChecked(true);
                 check(f, "chkCopySLT", true);
                 click(f, "cmdOk");
             });
         },
         4, "4 Sources"},
        {"wire 1 deleted with its source, the Wires window closed",
         [this] {
             editors().unload(QStringLiteral("G"));
             dialogs->answerMsgBox(mb::OK);
             std::vector<int> wires{1};
             RunWireDelete(wires);
         },
         3, "3 Sources"},
        {"the source type changed",
         [] {
             MM(6);
             frmMenus* src = editorWindows()->window(QStringLiteral("S"));
             ASSERT_NE(src, nullptr);
             src->findChild<QAction*>(QStringLiteral("mnuSourcesOtherSourceType"))->trigger();
         },
         3, "1 Plane wave source"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        QApplication::processEvents();
        EXPECT_EQ(d.DescRecord.NSources, s.count) << dialogs->messages().join("|").toStdString();
        EXPECT_EQ(sources->text().toStdString(), s.row);
        EXPECT_EQ(CCGridText(3, 6).toStdString(), s.row);
    }
    cc->hide();
}

}  // namespace

namespace {

// Notes the window each message box would stand over: the program's boxes take it as parent.
class OwnerNotingDialogPort : public ScriptedDialogPort {
public:
    int msgBox(const QString& prompt, int style, const QString& title) override {
        owners << dialogOwner();
        return ScriptedDialogPort::msgBox(prompt, style, title);
    }
    QList<QPointer<QWidget>> owners;
};

// A range the rotation refuses once its dialog has closed is told over the Wires window it was
// opened from. While the window system has not yet handed the focus back, the closed dialog was
// the window last active, and the box went to the Control Center, which rose over the Wires
// window with it.
TEST_F(WireTools, ARefusedRangeIsToldOverTheWiresWindow) {
    shell->ShowControlCenter();
    frmMainMenu* cc = shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    dialogs.reset();
    OwnerNotingDialogPort port;
    win->activateWindow();
    QApplication::setActiveWindow(win);
    ASSERT_EQ(QApplication::activeWindow(), win);
    int shown = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        QWidget* form = QApplication::activeModalWidget();
        if (!form || form->objectName() != QLatin1String("frmRotateWires") ||
            form->property("answered").toBool()) {
            return;
        }
        form->setProperty("answered", true);
        // As the window system does with a dialog shown.
        QApplication::setActiveWindow(form);
        if (shown++ == 0) {
            set(*form, "txtInput1", QStringLiteral("5"));
            set(*form, "txtInput2", QStringLiteral("5"));
            click(*form, "cmdOk");
        } else {
            click(*form, "cmdCancel");
        }
    });
    answer.start(10);
    run("mnuItemRotateWires");
    answer.stop();
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_TRUE(port.messages()[0].startsWith(QLatin1String("Both First and Last")));
    ASSERT_EQ(port.owners.size(), 1);
    EXPECT_EQ(port.owners[0].data(), win)
        << (port.owners[0] ? port.owners[0]->windowTitle().toStdString() : "none");
    cc->hide();
}

}  // namespace
