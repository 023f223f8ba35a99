/*
 * Exercises what has to happen once the wire list has changed: load references are renumbered,
 * open views are refreshed and an undo step is recorded when one is wanted. The fixture tests fill
 * the current description through setWires, run a command against fake windows and a fake host,
 * then read the outcome from that description, log.calls and host.undoCaptions. Tools are plugged
 * in through setters, so a test that installs one clears it again before it ends.
 */
#include "geomfakes.h"

#include "common/programend.h"
#include "geometry/geomframe.h"
#include "model/descops.h"
#include "model/geninsert.h"
#include "model/wiregauge.h"
#include "model/wirerefs.h"

namespace {

using Frame = GeomTest;

TEST(GeomFrameHelpers, JoinCallPathAndBuildWireList) {
    EXPECT_EQ(JoinCallPath(QString(), QStringLiteral("RunAutoSeg")), QStringLiteral("RunAutoSeg"));
    EXPECT_EQ(JoinCallPath(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a/b"));

    struct Case {
        int first, countIn, last;
        std::vector<int> rows;
        bool useRows, zeroBased;
        std::vector<int> expected;
    };
    // A positive count beats the last wire: first 3, count 2, last 5 gives 3, 4. With count 0 the
    // list runs up to the last wire. Rows are zero-based, so {4, 0} becomes wires 5, 1, and a
    // count of 5 is cut to the two rows there are.
    const Case cases[] = {
        {3, 0, 5, {}, false, false, {3, 4, 5}}, {3, 0, 5, {}, false, true, {2, 3, 4}},
        {3, 2, 5, {}, false, false, {3, 4}},    {0, 5, 0, {4, 0}, true, false, {5, 1}},
        {0, 1, 0, {4, 0}, true, true, {4}},
    };
    for (const Case& c : cases) {
        // The 99 is junk that must be gone afterwards, which shows that the list is replaced and
        // not appended to.
        std::vector<int> list{99};
        int count = c.countIn;
        BuildWireList(list, c.first, count, c.useRows ? &c.rows : nullptr, c.last, c.zeroBased,
                      QStringLiteral("G"), false);
        EXPECT_EQ(list, c.expected);
        EXPECT_EQ(count, static_cast<int>(c.expected.size()));
    }
    std::vector<int> untouched{7};
    int count = 3;
    // With no rows and a first wire of 0 there is nothing to list: the count drops from 3 to 0,
    // but the list keeps its old content.
    BuildWireList(untouched, 0, count, nullptr, 0, false, QStringLiteral("G"), false);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(untouched, std::vector<int>{7});
}

TEST_F(Frame, ChangeCompleteSubRunsTheChainInOrder) {
    setWires({{0, 0, 0, 1, 0, 0, 3}, {0, 0, 1, 0, 0, 2, 3}});
    addLoad(2, 50);
    plots.shown.insert(QStringLiteral("V"));
    host.virtSegOpen = true;
    ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("VA delete wires"), wireref::Deleted, {0},
                      1, 0, true, true, true, false, true, 0, true);
    // The load on the old wire 2 follows it to wire 1.
    EXPECT_EQ(loadWire(1), 1.0f);
    const QStringList expected = {
        QStringLiteral("ReopenObjWindows -1"),   QStringLiteral("UpdateCCRow 5"),
        QStringLiteral("ShowViewAntenna"),       QStringLiteral("reshowVirtSegList"),
        QStringLiteral("UpdateViewDataPanel 1"),
    };
    // Keeps just the expected entries in the order they were logged. Other calls in between do no
    // harm, while a missing, repeated or swapped step breaks the comparison.
    QStringList chain;
    for (const QString& c : log.calls) {
        if (expected.contains(c)) {
            chain.append(c);
        }
    }
    EXPECT_EQ(chain, expected);
    ASSERT_FALSE(log.calls.isEmpty());
    // The undo entry has to come after every refresh call, hence the check on the last entry and
    // not on mere presence.
    EXPECT_EQ(log.calls.last(), QStringLiteral("AddUndo VA delete wires 0 ChangeCompleteSub"));
    EXPECT_GE(changeState().DescChangeLevel, 4);
}

TEST_F(Frame, NoUndoAndOnlyChangedItemWindowsWhenAsked) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 2}});
    addLoad(2, 50);
    // The row list is empty here, so the insertion is given by numbers: three wires starting at
    // wire 2. The load on wire 2 is pushed to 2 + 3 = 5.
    ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("x"), wireref::Inserted, {}, 3, 2, true,
                      true, false, false, false, 0, false);
    EXPECT_EQ(loadWire(1), 5.0f);
    // The window argument is the bit of one item kind, where the full refresh in the test above
    // passes -1.
    EXPECT_TRUE(log.calls.contains(QStringLiteral("ReopenObjWindows %1").arg(kindBit(2))));
    EXPECT_TRUE(host.undoCaptions.isEmpty());
}

TEST_F(Frame, ModelDeletionsCompleteThroughTheGeometryChain) {
    installGeometryTools();
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 2}, {0, 0, 3, 0, 0, 4}});
    addLoad(3, 50);
    // Row 0 is wire 1, so each deletion moves the load down by one: 3 to 2 here, then 2 to 1 in
    // the second call. The final argument decides whether an undo step is added.
    wireTools().ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("delete wires"),
                                  wireref::Deleted, {0}, true);
    EXPECT_EQ(loadWire(1), 2.0f);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("delete wires")});
    // A deletion held by its caller's undo step adds none.
    wireTools().ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("VA delete wires"),
                                  wireref::Deleted, {0}, false);
    EXPECT_EQ(loadWire(1), 1.0f);
    EXPECT_EQ(host.undoCaptions, QStringList{QStringLiteral("delete wires")});
    // Takes the port down again so that the tools installed at the start don't stay in place for
    // later tests.
    setWireToolsPort(nullptr);
}

TEST_F(Frame, CreateStructureRenumbersOnlyWhenInsertedBeforeOldWires) {
    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 2}});
    addLoad(2, 50);
    struct Case {
        int firstNew;
        float expectedWire;
    };
    // Two wires exist beforehand. New wires from 3 on are appended and leave the load on wire 2;
    // three new wires from 2 on push it to 5.
    for (const Case& c : {Case{3, 2.0f}, Case{2, 5.0f}}) {
        // Puts the load back on wire 2 so that neither case depends on what the previous one did
        // to it.
        curDesc().ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
        // The fake tool adds no wires. It only reports how many there are and where they start,
        // which is all the renumbering needs.
        setCreateStructureTool(structcode::Helix, [&] {
            CreateToolResult r;
            r.cancel = false;
            r.newCount = 3;
            r.firstNew = c.firstNew;
            return r;
        });
        bool cancel = true;
        RunCreateStructure(structcode::Helix, cancel);
        EXPECT_FALSE(cancel);
        EXPECT_EQ(loadWire(1), c.expectedWire);
        EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("create helix"));
    }
    // An empty function stands for no tool: the command must then report a cancel and leave the
    // two undo steps from the loop as they are.
    setCreateStructureTool(structcode::Helix, {});
    bool cancel = false;
    RunCreateStructure(structcode::Helix, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(host.undoCaptions.size(), 2);
}

TEST_F(Frame, CreateStructureThroughTheWiresWindowExtendsTheCallerPath) {
    setWires({{0, 0, 0, 1, 0, 0}});
    wires.open = true;
    setCreateStructureTool(structcode::Loop, [] {
        CreateToolResult r;
        r.cancel = false;
        return r;
    });
    bool cancel = true;
    RunCreateStructure(structcode::Loop, cancel);
    EXPECT_TRUE(log.calls.contains(QStringLiteral("UpdateGrid create loop -1 0 0")));
    // The undo step is now recorded further down, behind the grid update, so its path shows each
    // stage joined by a slash, as JoinCallPath does.
    EXPECT_EQ(log.calls.last(),
              QStringLiteral("AddUndo create loop 0 "
                             "RunCreateStructure(37)/UpdateGrid/frmMenus(G).ChangeComplete"));
    setCreateStructureTool(structcode::Loop, {});
}

TEST_F(Frame, AutoSegAndImport) {
    setWires({{0, 0, 0, 1, 0, 0}});
    // Even when some wires can't be segmented, the command still records its undo step; the user
    // gets one message and the check list gets the focus.
    host.autoUnable = true;
    bool nothing = true;
    RunAutoSeg(true, true, true, nothing, QString());
    EXPECT_FALSE(nothing);
    EXPECT_EQ(host.undoCaptions.last(), QStringLiteral("fix seg"));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("AutoSegmentWires 1")));
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("Auto Seg"));
    EXPECT_EQ(log.calls.last(), QStringLiteral("focusCheckList"));

    // A cancelled import still shows the lines it could not use, but records no undo step, so the
    // count stays at the one from the segmentation above.
    host.importCancel = true;
    host.importLines = {QStringLiteral("bad line")};
    bool cancel = false;
    RunImportWires(true, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(log.calls.last(), QStringLiteral("ShowList Import Wires 1"));
    EXPECT_EQ(host.undoCaptions.size(), 1);
}

TEST_F(Frame, GeneratedWiresInsertedAppendedOrReplacing) {
    setWires({{0, 0, 0, 1, 0, 0},
              {0, 0, 1, 0, 0, 2},
              {0, 0, 3, 0, 0, 4},
              {1, 1, 1, 2, 2, 2},
              {5, 5, 5, 6, 6, 6}});
    Description& d = curDesc();
    d.WireInsul(2, 2) = 0.002f;
    d.WireLossData(1, 2) = 1.7e-8f;
    GeneratedWires set;
    set.n = 2;
    set.coords.ReDim(1, 3, 1, 2, 1, 2);
    // Indices are axis, end, wire. Distinct values per wire make a swapped wire or axis show up.
    for (int w = 1; w <= 2; ++w) {
        set.coords(1, 1, w) = 0.1 * w;
        set.coords(3, 2, w) = 10.0 + w;
    }
    set.dia = {PackDiaGauge(0, 14)};
    set.segs = {7};
    bool deleted = false;
    // Inserting before wire 3 of 5 puts the new wires at 3 and 4 and moves old wire 3 to 5. The
    // single diameter and segment entries serve both new wires.
    ASSERT_TRUE(AddNewWires(set, 5, 3, deleted));
    EXPECT_EQ(d.DescRecord.NWires, 7);
    EXPECT_EQ(d.WireEnds(1, 1, 3), 0.1f);
    EXPECT_EQ(d.WireEnds(3, 2, 4), 12.0f);
    EXPECT_EQ(d.WireEnds(3, 1, 5), 3.0f);  // old wire 3
    // Wires 1 and 2 carried loss and insulation values; the inserted ones must start at zero and
    // not pick up what was stored near their place.
    for (int w : {3, 4}) {
        EXPECT_EQ(d.WireGauge(w), 14);
        EXPECT_EQ(d.WireDia(w), GaugeToDia(14));
        EXPECT_EQ(d.WireSegs(w), 7);
        EXPECT_EQ(d.WireInsul(2, w), 0.0f);
        EXPECT_EQ(d.WireLossData(1, w), 0.0f);
    }
    // Position 0 appends after the given 7 wires, so the set lands on wires 8 and 9.
    ASSERT_TRUE(AddNewWires(set, 7, 0, deleted));
    EXPECT_EQ(d.WireEnds(3, 2, 9), 12.0f);
    EXPECT_FALSE(deleted);

    setWires({{0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 2}, {0, 0, 3, 0, 0, 4}, {1, 1, 1, 2, 2, 2}});
    addLoad(4, 50);
    DescArrayTools().ResizeSources(d, 1, false);
    d.SrcType(1) = QStringLiteral("V");
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    // A count of 0 existing wires replaces the whole list. Four wires become two, so the load on
    // wire 4 is dropped while the source on wire 1 survives.
    ASSERT_TRUE(AddNewWires(set, 0, 0, deleted));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(d.DescRecord.NWires, 2);
    EXPECT_EQ(d.DescRecord.NLoads, 0);
    EXPECT_EQ(d.DescRecord.NSources, 1);

    GeneratedWires broken = set;
    broken.n = 3;  // more wires than the set holds
    // The size check comes before any change, so a refused set leaves the wire count at 2.
    EXPECT_FALSE(AddNewWires(broken, 2, 0, deleted));
    EXPECT_EQ(d.DescRecord.NWires, 2);
}

}  // namespace
