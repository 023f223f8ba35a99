// The Create Catenary, Create Wire Grid, Segment Length Tapering, Change Loop Size, Create Meander
// Line and Wire Insulation Characteristics dialogs driven offscreen: their checks, live values and
// remembered entries.
#include "geomfakes.h"

#include "common/foldersettings.h"
#include "common/helperlib.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "geometry/loops.h"
#include "geometry/ui/frmcreatecatenary.h"
#include "geometry/ui/frmcreatemeander.h"
#include "geometry/ui/frmcreatewiregrid.h"
#include "geometry/ui/frminsul.h"
#include "geometry/ui/frmmodifyloop.h"
#include "geometry/ui/frmtapersegs.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Finds a descendant by both its object name and its widget type, searching nested containers too.
// The expectation is the non-fatal kind because ASSERT cannot be used in a function that returns a
// value; the streamed name tells which lookup failed.
template <typename T>
T* child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// setText raises textChanged but not textEdited, and moves no focus, so live labels read right
// after this call come from the dialog reacting to the text itself. It also works on a disabled
// field, and setting the text already there raises nothing.
void set(QWidget& form, const char* name, const QString& text) {
    child<QLineEdit>(form, name)->setText(text);
}

// Serves check boxes and radio buttons alike. setChecked raises toggled but not clicked, and
// raises nothing when the state is already the one asked for.
void check(QWidget& form, const char* name, bool on = true) {
    child<QAbstractButton>(form, name)->setChecked(on);
}

QString label(QWidget& form, const char* name) {
    return child<QLabel>(form, name)->text();
}

// Sends a real mouse click, so the button's own click path runs. A refusal is seen afterwards as a
// result() other than Accepted plus a recorded message.
void ok(QWidget& form) {
    QTest::mouseClick(child<QPushButton>(form, "cmdOk"), Qt::LeftButton);
}

using Entries = std::vector<std::pair<const char*, const char*>>;

// Metres, a wavelength of 1 m, millimetre diameters; wire w runs from ends[w - 1][0..2] to
// ends[w - 1][3..5].
class ToolDialogs : public ::testing::Test {
protected:
    // The settings store is emptied first because the dialogs reload remembered entries in fill();
    // entries left by another test would replace the first-use defaults. Wire 1 is then 1 m long
    // and wire 2 is 10 m long, lying 10 m up.
    void SetUp() override {
        clearSettingsStore();
        resetCurDesc();
        setWires({{0, 0, 0, 0, 0, 1}, {0, 0, 10, 10, 0, 10}});
    }
    void TearDown() override {
        clearSettingsStore();
        resetCurDesc();
    }
    // Replaces the whole geometry, so a test can call it again to change the wires under
    // remembered dialog entries. Lengths are computed last, since they follow from the ends
    // written in the loop.
    static void setWires(const std::vector<std::array<float, 6>>& ends) {
        Description& d = curDesc();
        d.DescRecord.UnitsLetter = "M";
        d.DescRecord.DiaUnitsLetter = "L";
        d.DescRecord.GroundLetter = "F";
        d.DescRecord.FreqMHz = 299.792458f;
        SetUnitFactors(d);
        d.Wavelength = 1;
        DescArrayTools().ResizeWires(d, static_cast<int>(ends.size()), false);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const int w = static_cast<int>(i) + 1;
            // WireEnds counts axis, end and wire from 1, while the input array counts from 0;
            // hence a - 1 for end 1 and a + 2 for end 2.
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, 1, w) = ends[i][static_cast<std::size_t>(a - 1)];
                d.WireEnds(a, 2, w) = ends[i][static_cast<std::size_t>(a + 2)];
            }
            // Wire 1 gets 7 segments and 1 mm, wire 2 gets 8 segments and 2 mm. As the values
            // differ, a test can tell from a filled field which wire the dialog read.
            d.WireSegs(w) = 6 + w;
            d.WireDia(w) = 0.001f * static_cast<float>(w);
            d.WireGauge(w) = -1;
        }
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    }
    // Collects the message boxes in place of showing them. It lasts for one test and keeps adding
    // up, so loops that expect exactly one message clear it first.
    ScriptedDialogPort messages;
};

// Walks one dialog from first use through a replaced wire, a wrong wire number and a change of
// shape case to acceptance, then opens two more to see what was remembered.
TEST_F(ToolDialogs, CatenaryReplacesAWireAndSwitchesCases) {
    frmCreateCatenary form;
    form.fill();
    EXPECT_EQ(label(form, "lblDist"), QStringLiteral("End-end distance = 0 m"));
    check(form, "chkReplace");
    set(form, "txtWireNr", QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(form, "txtE2_1")->text(), QStringLiteral("10"));
    // Wire 2 carries 6 + 2 = 8 segments.
    EXPECT_EQ(child<QLineEdit>(form, "txtTotSegs")->text(), QStringLiteral("8"));
    // While a wire is being replaced its own ends are used, so the coordinate boxes are locked.
    EXPECT_FALSE(child<QLineEdit>(form, "txtE1_3")->isEnabled());
    EXPECT_EQ(label(form, "lblDist"), QStringLiteral("End-end distance = 10 m"));
    // A wire that does not exist: ends 0, the last wire's segments and diameter.
    set(form, "txtWireNr", QStringLiteral("7"));
    EXPECT_EQ(child<QLineEdit>(form, "txtE2_1")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>(form, "txtTotSegs")->text(), QStringLiteral("8"));
    // The diameter is stored as 0.002 m and shown in the description's diameter unit, millimetres.
    EXPECT_EQ(child<QLineEdit>(form, "txtWireDiaGa")->text(), QStringLiteral("2"));
    ok(form);
    // The list holds a single message although it was not cleared before, which also shows that
    // typing the wrong number raised none; the check reports on OK.
    EXPECT_EQ(messages.messages(),
              QStringList{
                  QStringLiteral("Invalid replacement wire number. It must be between 1 and 2.")});
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Create Catenary Error"));

    // Another case empties the shape values and shows only those it needs.
    set(form, "txtWireNr", QStringLiteral("2"));
    set(form, "txtP1", QStringLiteral("3"));
    check(form, "optCase4");
    EXPECT_TRUE(child<QLineEdit>(form, "txtP1")->text().isEmpty());
    // isHidden is used because the form is not shown here: isVisible would be false for its
    // children whatever the case, while isHidden reflects the dialog's own hiding.
    EXPECT_TRUE(child<QLineEdit>(form, "txtP2")->isHidden());
    check(form, "optCase1");
    EXPECT_FALSE(child<QLineEdit>(form, "txtP2")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(form, "txtP2")->text().isEmpty());
    // The case is chosen before P1 is typed, since choosing it empties the shape values. The 12 m
    // typed next is valid because it exceeds the 10 m between the ends.
    check(form, "optCase3");
    set(form, "txtP1", QStringLiteral("12"));
    ok(form);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.values().replaceWire, 2);
    EXPECT_EQ(form.values().totalSegs, 8);
    // These ends count from 0, unlike WireEnds: [1][0] is the x coordinate of end 2.
    EXPECT_EQ(form.values().ends[1][0], 10.0f);
    EXPECT_EQ(form.values().shapeCase, 3);
    EXPECT_EQ(form.values().P1, 12.0f);

    // The accepted entries come back; a remembered wire that is gone gives the defaults.
    frmCreateCatenary again;
    again.fill();
    EXPECT_TRUE(child<QAbstractButton>(again, "chkReplace")->isChecked());
    EXPECT_EQ(child<QLineEdit>(again, "txtWireNr")->text(), QStringLiteral("2"));
    // Leaves one wire, so the remembered replacement wire 2 no longer exists when the next dialog
    // fills itself. The remembered case 3 is then dropped as well, and case 1 is chosen.
    setWires({{0, 0, 1, 1, 0, 1}});
    frmCreateCatenary gone;
    gone.fill();
    EXPECT_FALSE(child<QAbstractButton>(gone, "chkReplace")->isChecked());
    EXPECT_TRUE(child<QAbstractButton>(gone, "optCase1")->isChecked());
}

TEST_F(ToolDialogs, CatenaryRefusesBadEntriesInOrder) {
    // One refusal: the ground letter to set, the entries that spoil a valid form, and the start of
    // the expected message. An entry with a null text names a button to check instead of a field
    // to fill.
    struct Bad {
        const char* ground;
        Entries entries;
        const char* message;
    };
    // From a valid span: (0, 0, 5) to (10, 0, 5), 4 wires, case 3 with 12 m of wire.
    const Bad bad[] = {
        {"R", {{"txtE1_3", "-1"}}, "End 1 of wire is below ground."},
        {"R", {{"txtE2_3", "-0.5"}}, "End 2 of wire is below ground."},
        {"R", {{"txtE1_3", "0"}, {"txtE2_3", "0"}}, "Wire is on the ground."},
        {"F", {{"txtE2_1", "0"}, {"txtE2_3", "10"}}, "Ends too close horizontally."},
        {"F", {{"txtE2_1", "0"}}, "Wire has zero length."},
        {"F", {{"txtE1_2", "1e39"}}, "End 1 Y coordinate: "},
        {"F", {{"txtWireDiaGa", "-2"}}, "Wire dia/gauge: "},
        {"F", {{"txtTotSegs", "0"}}, "Total segments: "},
        {"F", {{"txtP1", "10"}}, "Wire length must be greater than 10 m."},
        {"F", {{"optCase5", nullptr}, {"txtP1", "0"}}, "Maximum sag must be greater than zero."},
        {"F",
         {{"optCase1", nullptr}, {"txtP1", "4"}, {"txtP2", "6"}},
         "Specified height must be below straight line between ends."},
    };
    // Some rows sit right at a limit. A length of 10 m equals the span and must be greater; 1e39
    // is beyond the float maximum of about 3.4e38; in case 1 a height of 6 lies above the straight
    // line at 5. Moving end 2 to (0, 0, 10) leaves a vertical wire, while (0, 0, 5) makes it
    // coincide with end 1.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        curDesc().DescRecord.GroundLetter = b.ground;
        messages.clear();
        frmCreateCatenary form;
        form.fill();
        // Turned off so that the typed coordinates are the ones checked, not those of an existing
        // wire.
        check(form, "chkReplace", false);
        const Entries valid{{"txtE1_1", "0"},    {"txtE1_2", "0"},      {"txtE1_3", "5"},
                            {"txtE2_1", "10"},   {"txtE2_2", "0"},      {"txtE2_3", "5"},
                            {"txtTotSegs", "4"}, {"txtWireDiaGa", "1"}, {"optCase3", nullptr},
                            {"txtP1", "12"}};
        // The valid entries go in first and the bad ones on top, so one deliberate fault remains.
        // Order inside a list matters too: a case button must come before txtP1 and txtP2, because
        // switching the case empties them.
        for (const auto& list : {valid, b.entries}) {
            for (const auto& [name, text] : list) {
                if (text) {
                    set(form, name, QLatin1String(text));
                } else {
                    check(form, name);
                }
            }
        }
        ok(form);
        EXPECT_NE(form.result(), QDialog::Accepted);
        // Exactly one message: the checks stop at the first fault instead of reporting several.
        ASSERT_EQ(messages.messages().size(), 1);
        // Compares the beginning, as rows ending in a colon leave out the detail that follows it.
        EXPECT_TRUE(messages.messages()[0].startsWith(QLatin1String(b.message)))
            << messages.messages()[0].toStdString();
        // Cancel keeps nothing.
        QTest::mouseClick(child<QPushButton>(form, "cmdCancel"), Qt::LeftButton);
        EXPECT_TRUE(form.cancelled());
    }
    // Neither the refused OKs nor the Cancels have stored anything for the next use.
    EXPECT_TRUE(ReadSettingText(QStringLiteral("Settings"), QStringLiteral("CatVals")).isEmpty());
    // In free space both ends may lie at z = 0.
    curDesc().DescRecord.GroundLetter = "F";
    // Both ends stay at z = 0, the height refused as lying on the ground when the letter was R.
    frmCreateCatenary flat;
    flat.fill();
    set(flat, "txtE2_1", QStringLiteral("10"));
    set(flat, "txtTotSegs", QStringLiteral("4"));
    check(flat, "optCase3");
    set(flat, "txtP1", QStringLiteral("12"));
    ok(flat);
    EXPECT_EQ(flat.result(), QDialog::Accepted);
}

// The first form is untouched and Escape closes it; the second has a changed field, so the same
// key must leave it open and protect the entries.
TEST_F(ToolDialogs, CatenaryEscapeCancelsOnlyBeforeAnEdit) {
    frmCreateCatenary form;
    form.fill();
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.cancelled());
    frmCreateCatenary edited;
    edited.fill();
    edited.show();
    QApplication::processEvents();  // the dialog is up before the user types
    set(edited, "txtTotSegs", QStringLiteral("5"));
    QTest::keyClick(&edited, Qt::Key_Escape);
    EXPECT_FALSE(edited.cancelled());
}

TEST_F(ToolDialogs, WireGridCountsWhileTyping) {
    frmCreateWireGrid form;
    form.fill();
    // First use: the default spacing of 0.1 wavelength in every box, the corners all 0.
    EXPECT_EQ(label(form, "lblNrWires"), QStringLiteral("Data incomplete"));
    EXPECT_EQ(child<QLineEdit>(form, "txtSpacing1")->text(), QStringLiteral("0.1"));
    // The spacing box is locked while the default spacing is in use; unchecking chkDefaultSp below
    // precedes typing into it.
    EXPECT_FALSE(child<QLineEdit>(form, "txtSpacing1")->isEnabled());
    ok(form);
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("One or more entries are invalid. First error is: Side A "
                                         "has zero or near-zero length.")});
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Invalid Data"));

    set(form, "txtX2", QStringLiteral("1"));
    set(form, "txtY3", QStringLiteral("-1"));
    check(form, "chkDefaultSp", false);
    check(form, "optSpacingUnits1");
    // A 1 m by 1 m sheet at 0.1 m spacing has 10 by 10 cells: 11 lines of 10 wires in both
    // directions, 2 * 11 * 10 = 220.
    EXPECT_EQ(label(form, "lblNrWires"), QStringLiteral("Number of new wires: 220"));
    check(form, "chkCreateBox");
    EXPECT_EQ(label(form, "lblNrWires"), QStringLiteral("Data incomplete"));
    set(form, "txtDepth", QStringLiteral("1"));
    // A closed cube with 10 by 10 cells on a face, shared edges counted once: 12 edges of 10 wires
    // give 120, and six faces with 2 * 9 * 10 = 180 inner wires give 1080, together 1200.
    EXPECT_EQ(label(form, "lblNrWires"), QStringLiteral("Number of new wires: 1200"));
    check(form, "chkCreateBox", false);

    // Entries to type, the text then shown in place of a count, and the dialog's error code, which
    // tells apart states that share the same text.
    struct Case {
        Entries entries;
        const char* shown;
        int code;
    };
    const Case cases[] = {
        {{{"txtX2", ""}}, "Data incomplete", 4},
        {{{"txtX2", ""}, {"txtSpacing2", "x"}}, "Data incomplete", 10},
        {{{"txtX2", "1"}, {"txtSpacing2", "0.1"}, {"txtDia1", "#"}}, "Data incomplete", 11},
        {{{"txtDia1", "#12"}, {"txtSpacing1", "0.001"}, {"txtSpacing2", "0.001"}},
         "Too many wires",
         12},
        {{{"txtSpacing1", "0.1"}, {"txtSpacing2", "0.1"}, {"txtY3", "0"}, {"txtX3", "2"}},
         "Data incomplete",
         -3},
    };
    // The cases build on each other in one form, so their order matters. The second still has an
    // empty X2 yet reports the spacing. Spacing of 0.001 m would need 2 * 1001 * 1000 = 2002000
    // wires. In the last, corners at x = 0, 1 and 2 with y = 0 fall on one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        check(form, "chkDefaultDia", false);
        for (const auto& [name, text] : c.entries) {
            set(form, name, QLatin1String(text));
        }
        EXPECT_EQ(label(form, "lblNrWires"), QLatin1String(c.shown));
        EXPECT_EQ(form.errorCode(), c.code);
    }
    messages.clear();
    ok(form);
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("One or more entries are invalid. First error is: "
                                         "Impossible shape - sides are in line.")});
    // The refused grid added nothing: the two wires from the fixture are still the whole model.
    EXPECT_EQ(curDesc().DescRecord.NWires, 2);

    // A gauge is kept as typed when the diameter unit changes.
    check(form, "optDiaUnits2");
    EXPECT_EQ(child<QLineEdit>(form, "txtDia1")->text(), QStringLiteral("#12"));
    // 0.1 is no segment count: it stays, and the count waits for a whole number.
    check(form, "optSpacingUnits2");
    set(form, "txtSpacing1", QStringLiteral("0.1"));
    check(form, "optSpacingUnits3");
    EXPECT_EQ(child<QLineEdit>(form, "txtSpacing1")->text(), QStringLiteral("0.1"));
    EXPECT_EQ(label(form, "lblNrWires"), QStringLiteral("Data incomplete"));
}

TEST_F(ToolDialogs, WireGridBuildsWhatItShows) {
    {
        // The scope ends the first dialog before others are opened, so what they show has come
        // from the settings store.
        frmCreateWireGrid form;
        form.fill();
        check(form, "chkDefaultSp", false);
        check(form, "chkDefaultDia", false);
        check(form, "optSpacingUnits3");
        // X2 is entered twice on purpose: the spacing is given as a count of cells, so the later 2
        // m must set the cell size, 2 / 10 = 0.2 m. The other side gives 1 / 5 = 0.2 m.
        const Entries entries{{"txtX2", "1"},       {"txtY3", "-1"},    {"txtSpacing1", "10"},
                              {"txtSpacing2", "5"}, {"txtDia1", "#12"}, {"txtDia2", "2"},
                              {"txtX2", "2"}};
        for (const auto& [name, text] : entries) {
            set(form, name, QLatin1String(text));
        }
        // Ten cells along side A follow its corner: 0.2 m each.
        ok(form);
        ASSERT_EQ(form.result(), QDialog::Accepted);
        EXPECT_GT(form.newCount(), 0);
    }
    const Description& d = curDesc();
    int alongA = 0;
    // New wires follow the two already in the model, so the grid starts at wire 3.
    for (int w = 3; w <= d.DescRecord.NWires; ++w) {
        // Equal y at both ends means the wire runs along side A and must have the first diameter,
        // gauge 12; the others take the second, 2 mm.
        if (d.WireEnds(2, 1, w) == d.WireEnds(2, 2, w)) {
            ++alongA;
            EXPECT_NEAR(d.WireLength(w), 0.2f, 1e-6) << w;
            EXPECT_FLOAT_EQ(d.WireDia(w), GaugeToDia(12)) << w;
        } else {
            EXPECT_NEAR(d.WireLength(w), 0.2f, 1e-6) << w;
            EXPECT_FLOAT_EQ(d.WireDia(w), 0.002f) << w;
        }
    }
    // Five cells across make six lines along side A, each of ten wires.
    EXPECT_EQ(alongA, 60);
    VArray<QString, 1> items;
    int32_t status = 0;
    int32_t count = 0;
    LoadDialogValues(QStringLiteral("GridVals"), items, true, status, count);
    EXPECT_EQ(count, 27);
    // Cancel after changes keeps the list.
    frmCreateWireGrid again;
    again.fill();
    EXPECT_EQ(child<QLineEdit>(again, "txtSpacing1")->text(), QStringLiteral("10"));
    set(again, "txtX2", QStringLiteral("5"));
    QTest::mouseClick(child<QPushButton>(again, "cmdCancel"), Qt::LeftButton);
    frmCreateWireGrid third;
    third.fill();
    // Shows the accepted 2, not the 5 typed before Cancel.
    EXPECT_EQ(child<QLineEdit>(third, "txtX2")->text(), QStringLiteral("2"));
}

TEST_F(ToolDialogs, TaperPreviewAndErrorList) {
    CallLog log;
    FakeGeomHost host{log};
    frmTaperSegs form;
    form.InitTaperDialog(2);
    EXPECT_EQ(child<QLineEdit>(form, "txtWireNr")->text(), QStringLiteral("2"));
    check(form, "optMinUnits");
    check(form, "optMaxUnits");
    set(form, "txtMinLen", QStringLiteral("0.1"));
    set(form, "txtMaxLen", QStringLiteral("1"));
    // The 10 m wire: 0.1, 0.2, 0.4 and 9.3 m; from both ends seven pieces.
    EXPECT_EQ(label(form, "lblNewNrWires"), QStringLiteral("4"));
    // 15 fits one segment in each of the three short pieces and 12 in the 9.3 m rest, about 0.78 m
    // apiece and under the 1 m maximum. From both ends, six short pieces and 11 segments in the
    // remaining 8.6 m make 17.
    EXPECT_EQ(label(form, "lblNewNrSegs"), QStringLiteral("15"));
    child<QComboBox>(form, "cboShortEnd")->setCurrentText(QStringLiteral("Both"));
    EXPECT_EQ(label(form, "lblNewNrWires"), QStringLiteral("7"));
    EXPECT_EQ(label(form, "lblNewNrSegs"), QStringLiteral("17"));
    set(form, "txtMaxLen", QStringLiteral("0.05"));
    // A maximum below the 0.1 m minimum reads as numbers but allows no taper, so 0 is shown; the
    // entries below, which are invalid in themselves, blank the label instead.
    EXPECT_EQ(label(form, "lblNewNrWires"), QStringLiteral("0"));

    const Entries bad[] = {{{"txtWireNr", "3"}}, {{"txtMinLen", "x"}}, {{"txtMaxLen", "-1"}}};
    // Valid values are typed back at the end of each pass, so the faults do not add up.
    for (const Entries& b : bad) {
        log.calls.clear();
        for (const auto& [name, text] : b) {
            set(form, name, QLatin1String(text));
        }
        EXPECT_TRUE(label(form, "lblNewNrWires").isEmpty());
        ok(form);
        EXPECT_NE(form.result(), QDialog::Accepted);
        // This dialog reports through the host's list, not a message box, and the log must hold
        // that one call alone.
        EXPECT_EQ(log.calls, QStringList{QStringLiteral("ShowList Segment Tapering 5")});
        set(form, "txtWireNr", QStringLiteral("2"));
        set(form, "txtMinLen", QStringLiteral("0.1"));
        set(form, "txtMaxLen", QStringLiteral("1"));
    }
    // The refusal shows that the box accepts free text: 3 is taken as typed and then rejected,
    // since a wire has ends 1 and 2.
    child<QComboBox>(form, "cboShortEnd")->setCurrentText(QStringLiteral("3"));
    ok(form);
    EXPECT_NE(form.result(), QDialog::Accepted);
    child<QComboBox>(form, "cboShortEnd")->setCurrentText(QStringLiteral("2"));
    ok(form);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.values().endCode, 2);
    EXPECT_FLOAT_EQ(form.values().minLen, 0.1f);
}

TEST_F(ToolDialogs, LoopSizeFollowsTheOperation) {
    // A square of 1 m sides about the origin in the x-y plane.
    setWires({{-0.5f, -0.5f, 0, 0.5f, -0.5f, 0},
              {0.5f, -0.5f, 0, 0.5f, 0.5f, 0},
              {0.5f, 0.5f, 0, -0.5f, 0.5f, 0},
              {-0.5f, 0.5f, 0, -0.5f, -0.5f, 0}});
    frmModifyLoop form;
    form.InitModifyLoopDialog({1, 2, 3, 4});
    // Size 0 is the perimeter, 4 * 1 m, and size 1 is the length of a side.
    EXPECT_EQ(label(form, "lblCurrentSize0"), QStringLiteral("4"));
    EXPECT_EQ(label(form, "lblCurrentSize1"), QStringLiteral("1"));
    check(form, "optOperation1");
    EXPECT_EQ(label(form, "lblChangeFactor"), QStringLiteral("m"));
    set(form, "txtChangeFactor", QStringLiteral("-4"));
    // Adding -4 m to a perimeter of 4 m leaves nothing, so no size is shown; -3.9 still leaves 0.1
    // m.
    EXPECT_EQ(label(form, "lblNewSize0"), QStringLiteral("?"));
    set(form, "txtChangeFactor", QStringLiteral("-3.9"));
    EXPECT_EQ(label(form, "lblNewSize0"), QStringLiteral("0.1"));
    // The same change cannot apply to a side of 1 m.
    check(form, "optDimToChange1");
    // 1 - 3.9 is negative, so the factor that suited the perimeter is refused once the side is the
    // dimension to change.
    EXPECT_EQ(label(form, "lblNewSize1"), QStringLiteral("?"));
    ok(form);
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("Invalid change factor specification.")});
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Change Loop Size Error"));
    check(form, "optOperation2");
    set(form, "txtChangeFactor", QStringLiteral("2"));
    EXPECT_EQ(label(form, "lblNewSize0"), QStringLiteral("8"));
    // The side becomes 2 m, and size 2 is the diagonal of that square: 2 / sin(45 degrees), about
    // 2.83 m.
    EXPECT_EQ(label(form, "lblNewSize2"), FormatLength(static_cast<float>(2 / std::sin(kPi / 4))));
    ok(form);
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(form.scaleFactor(), 2.0);
    const ModifyLoopState kept = LoadModifyLoopValues();
    EXPECT_EQ(kept.dimension, 1);
    EXPECT_EQ(kept.operation, 2);
    EXPECT_DOUBLE_EQ(kept.factor, 2.0);
}

TEST_F(ToolDialogs, MeanderCountAndPlanes) {
    frmCreateMeander form;
    form.fill();
    EXPECT_EQ(label(form, "lblNrNewWires"), QStringLiteral("?"));
    set(form, "txtCycles", QStringLiteral("3"));
    // Three cycles of four wires and one closing wire: 3 * 4 + 1 = 13.
    EXPECT_EQ(label(form, "lblNrNewWires"), QStringLiteral("13"));
    set(form, "txtSegsPerWire1", QStringLiteral("0"));
    EXPECT_EQ(label(form, "lblNrNewWires"), QStringLiteral("?"));
    // With the line running along z, the planes offered are the two that contain that axis.
    check(form, "optOrientationDir3");
    EXPECT_EQ(child<QAbstractButton>(form, "optPlane0")->text(), QStringLiteral("XZ"));
    EXPECT_EQ(child<QAbstractButton>(form, "optPlane1")->text(), QStringLiteral("YZ"));
    QTest::mouseClick(child<QPushButton>(form, "cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(form.cancelled());
    EXPECT_TRUE(
        ReadSettingText(QStringLiteral("Settings"), QStringLiteral("MeanderVals")).isEmpty());
}

TEST_F(ToolDialogs, InsulationChecksEveryCustomSet) {
    // One faulty field, its text, and the start of the message, which names the custom set by the
    // digit at the end of the field name.
    struct Bad {
        const char* field;
        const char* text;
        const char* message;
    };
    const Bad bad[] = {{"txtEps1", "0.9", "Diel Const (Custom1): "},
                       {"txtThk3", "-1", "Thickness (Custom3): "},
                       {"txtLT2", "x", "Loss Tangent (Custom2): "}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.field);
        messages.clear();
        frmInsul form;
        form.fill();
        // A preset is chosen, yet the custom sets are checked.
        check(form, "optChoice1");
        set(form, b.field, QLatin1String(b.text));
        ok(form);
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_TRUE(messages.messages()[0].startsWith(QLatin1String(b.message)))
            << messages.messages()[0].toStdString();
        EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Insulation Error"));
    }
    EXPECT_TRUE(ReadSettingText(QStringLiteral("Settings"), QStringLiteral("InsulVals")).isEmpty());

    // A custom thickness typed in millimetres is kept in metres and shown again as typed, with
    // the row chosen.
    {
        // Row 5 goes with the second custom set, so the fields ending in 2 are filled before it is
        // chosen. The first set's thickness of 0 is left alone and does not block OK.
        frmInsul form;
        form.fill();
        EXPECT_EQ(label(form, "lblEps1"), QStringLiteral("2.1"));
        EXPECT_EQ(child<QLineEdit>(form, "txtThk1")->text(), QStringLiteral("0"));
        set(form, "txtEps2", QStringLiteral("3"));
        set(form, "txtThk2", QStringLiteral("1"));
        check(form, "optChoice5");
        ok(form);
        ASSERT_EQ(form.result(), QDialog::Accepted);
        const InsulChoices& c = form.choices();
        EXPECT_EQ(c.chosen, 5);
        // 1 mm becomes 0.001 m in the row's thickness column; the next dialog must convert it back
        // to show 1.
        EXPECT_FLOAT_EQ(c.rows[5][1], 0.001f);
    }
    frmInsul again;
    again.fill();
    EXPECT_TRUE(child<QAbstractButton>(again, "optChoice5")->isChecked());
    EXPECT_EQ(child<QLineEdit>(again, "txtThk2")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>(again, "txtEps2")->text(), QStringLiteral("3"));
}

}  // namespace
