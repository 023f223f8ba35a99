// Description Options: what it shows of the description and its checks (every entry checked
// before anything is stored).
#include "appmenus/wiredfixture.h"

#include "app/commanddispatch.h"
#include "app/descoptions.h"
#include "app/ui/frmdescoptions.h"
#include "common/scripteddialogport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <memory>

namespace {

// Checks how the 2D plot options of a description are loaded into text entries, validated and
// written back. Each test starts from a record with a 30 to 120 degree range in 5 degree steps,
// and most take the entries from LoadDescOptions, edit some and pass them to ApplyDescOptions.
// They then compare the live record and the change bits in the outcome with what the edits should
// give. The last test goes through the window instead, which reads the same shared record, shell
// state and pattern view when it is built.
class DescOptions : public WiredDescriptionTest {
protected:
    void SetUp() override {
        WiredDescriptionTest::SetUp();
        resetDispatchState();
        dialogs = std::make_unique<ScriptedDialogPort>();
        DescRec& rec = curDesc().DescRecord;
        rec.Step2D = 5;
        rec.RangeLetter = QStringLiteral("P");
        rec.StartAngle = 30;
        rec.EndAngle = 120;
    }
    // The port goes before the base teardown, the reverse of the order in SetUp.
    void TearDown() override {
        dialogs.reset();
        WiredDescriptionTest::TearDown();
    }

    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(DescOptions, RefusedEntryStoresNothingAtAll) {
    struct Case {
        bool full;
        const char* start;
        const char* end;
        bool userRing;
        const char* ring;
        const char* lin;
        const char* refusal;
    };
    // Each row spoils one thing and keeps the rest acceptable, so the refusal names its cause. In
    // the full-range rows the blank angles raise no range message, which lets the scale check
    // answer; 0, 101 and blank are refused there, while 40 in the other rows passes.
    const Case cases[] = {
        {false, "abc", "120", false, "", "40", "2D plot range invalid. "},
        {false, "30", "400", false, "", "40", "2D plot range invalid. "},
        {false, "30", "30", false, "", "40", "2D plot range must include at least one step."},
        {false, "30", "120", true, "x", "40", "2D outer ring value invalid. "},
        {true, "", "", false, "", "0", "2D linear plot scale value invalid. "},
        {true, "", "", false, "", "101", "2D linear plot scale value invalid. "},
        {true, "", "", false, "", "", "2D linear plot scale value invalid. "},
    };
    // A copy, not a reference, so that it keeps the state from before the refused entries.
    const DescRec before = curDesc().DescRecord;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        DescOptionsEntries e = LoadDescOptions().entries;
        // Changes that would be stored if the entries passed.
        e.allowCalc = !e.allowCalc;
        e.fieldType = 5;
        e.fullRange = c.full;
        e.startText = QString::fromLatin1(c.start);
        e.endText = QString::fromLatin1(c.end);
        e.anglesEdited = true;
        e.userRing = c.userRing;
        e.ringText = QString::fromLatin1(c.ring);
        e.linScaleText = QString::fromLatin1(c.lin);
        const DescOptionsOutcome o = ApplyDescOptions(e);
        EXPECT_FALSE(o.ok);
        // Only the start is compared, since the message may go on, for instance with the permitted
        // limits.
        EXPECT_TRUE(o.message.startsWith(QString::fromLatin1(c.refusal)))
            << o.message.toStdString();
        EXPECT_EQ(o.changed, 0);
        EXPECT_TRUE(curDesc().DescRecord == before);
    }
}

// Entries applied just as loaded must leave the record equal, so converting to text and back may
// not count as an edit. The second half edits four entries and expects exactly their four bits.
TEST_F(DescOptions, UneditedOkChangesNothingAndEachEntryItsOwnBit) {
    const DescRec before = curDesc().DescRecord;
    DescOptionsOutcome o = ApplyDescOptions(LoadDescOptions().entries);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.changed, 0);
    EXPECT_TRUE(curDesc().DescRecord == before);

    DescOptionsEntries e = LoadDescOptions().entries;
    e.allowCalc = true;
    e.userRing = true;
    e.ringText = QStringLiteral("0");  // "User selected" without results shows 0
    e.linScaleText = QStringLiteral("25");
    e.fieldType = 4;
    // Set after the entries were loaded: the ring typed as 0 is stored as -3, so the level is
    // taken from the record at the time of applying.
    curDesc().DescRecord.RefLevel = -3;
    o = ApplyDescOptions(e);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.changed, descopt::AllowCalcBit | descopt::OuterRingBit | descopt::LinScaleBit |
                             descopt::FieldTypeBit);
    EXPECT_TRUE(o.fieldTypeChanged);
    EXPECT_TRUE(o.tableKindChanged);  // linear to circular
    const DescRec& rec = curDesc().DescRecord;
    EXPECT_EQ(rec.OptionBits & 1, 1);
    EXPECT_FLOAT_EQ(rec.OuterRing, -3.0f);
    EXPECT_FLOAT_EQ(rec.LinScaleRange, 25.0f);
    EXPECT_EQ(rec.FieldsToPlot, 4);
}

// A bearing is 90 minus the angle, wrapped to 0 to 360, which reverses direction and so swaps the
// ends. End angle 120 shows as start 330, and start angle 30 as end 60. Typing start 300 gives 90
// - 300 = -210, or 150, stored as the end angle, while the start angle stays 30.
TEST_F(DescOptions, BearingsAreShownAndStoredTheOtherWayRound) {
    cfg().Bear = true;
    const DescOptionsView v = LoadDescOptions();
    EXPECT_EQ(v.entries.startText, QStringLiteral("330"));
    EXPECT_EQ(v.entries.endText, QStringLiteral("60"));
    EXPECT_EQ(ApplyDescOptions(v.entries).changed, 0);
    DescOptionsEntries e = v.entries;
    e.startText = QStringLiteral("300");
    e.anglesEdited = true;
    const DescOptionsOutcome o = ApplyDescOptions(e);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.changed, descopt::PlotRangeBit);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.StartAngle, 30.0f);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.EndAngle, 150.0f);
}

// The end stays at 120, so the -10 alone causes the refusal, and the message has to mention the
// 180 limit.
TEST_F(DescOptions, ElevationOverGroundTakesZeroTo180) {
    DescRec& rec = curDesc().DescRecord;
    rec.PlotTypeLetter = QStringLiteral("E");
    rec.GroundLetter = QStringLiteral("R");
    DescOptionsEntries e = LoadDescOptions().entries;
    e.startText = QStringLiteral("-10");
    e.anglesEdited = true;
    const DescOptionsOutcome o = ApplyDescOptions(e);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.startsWith(QStringLiteral("2D plot range invalid. ")));
    EXPECT_TRUE(o.message.contains(QStringLiteral("180")));
}

TEST_F(DescOptions, WindowFollowsGroundWaveTraceViewAnd3D) {
    curDesc().DescRecord.GndWaveDist = 1000;
    curDesc().DescRecord.FieldsToPlot = 5;
    {
        frmDescOptions w;
        EXPECT_EQ(w.lblFieldHeader()->text(), QStringLiteral("2D Gnd Wave"));
        EXPECT_TRUE(w.optFFPol(3)->isVisibleTo(&w) || !w.isVisible());
        EXPECT_TRUE(w.optFFPol(4)->isHidden());
        EXPECT_TRUE(w.optFFPol(5)->isChecked());  // kept on its hidden row
        EXPECT_EQ(w.tabMain()->count(), 2);
        EXPECT_FALSE(w.lblHeader()->text().isEmpty());
        ASSERT_TRUE(w.apply());
        EXPECT_EQ(curDesc().DescRecord.FieldsToPlot, 5);
        EXPECT_EQ(w.outcome().changed, 0);
    }
    // The first window is already destroyed here; a new one has to be built to pick up the changed
    // state.
    curDesc().DescRecord.GndWaveDist = 0;
    shellState().TraceViewMode = true;
    patternView().Is3D = true;
    {
        frmDescOptions w;
        EXPECT_EQ(w.tabMain()->count(), 1);
        EXPECT_EQ(w.tabMain()->tabText(0), QStringLiteral("Plot"));
        EXPECT_TRUE(w.lblHeader()->text().isEmpty());
        // The record still holds 30 to 120, yet with trace view and 3D on the window shows the
        // full range and leaves the start blank and disabled.
        EXPECT_TRUE(w.chkFullRange()->isChecked());
        EXPECT_TRUE(w.txtStart()->text().isEmpty());
        EXPECT_FALSE(w.txtStart()->isEnabled());
        EXPECT_EQ(w.lbl3D(5)->text(), QStringLiteral("RH Circ"));
        EXPECT_EQ(w.lblTable(1)->text(), QStringLiteral("Linear"));
    }
}

}  // namespace
