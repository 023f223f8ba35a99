/*
 * Exercises inserting, deleting and copying rows of a Description, and the checks that find and
 * remove faulty wires. The row functions work on the Description passed to them, while the wire
 * list and bad-wire functions work on the shared curDesc(), which the fixture resets around each
 * test. Wire deletion either goes to an open wires window through the editor port or is done
 * directly and finished through the wire tools port; questions to the user go to a
 * ScriptedDialogPort, whose answers must be queued before the call. Wires are told apart by
 * diameter and loads by resistance, so the order of rows shows after each operation.
 */
#include "model/rowops.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/messages.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/modelports.h"
#include "model/wireconn.h"
#include "model/wirerefs.h"
#include "platform/outsidelib.h"
#include "testsupport.h"

#include "state/editorport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Diameter of wire w as built.
float dia(int w) {
    return 0.001f * static_cast<float>(w);
}

// Wires along x, each 1 m long with 4 segments; wire w starts at x = 2w so none touch.
void makeWires(Description& d, int n) {
    DescArrayTools tools;
    tools.ResizeWires(d, n, true);
    for (int w = 1; w <= n; ++w) {
        // The indexes are coordinate, end, wire. Wire 1 spans x = 2 to 3 and wire 2 spans 4 to 5,
        // leaving a gap of 1 m between neighbours.
        d.WireEnds(1, 1, w) = 2.0f * w;
        d.WireEnds(1, 2, w) = 2.0f * w + 1.0f;
        d.WireEnds(3, 1, w) = 1.0f;
        d.WireEnds(3, 2, w) = 1.0f;
        d.WireSegs(w) = 4;
        d.WireDia(w) = dia(w);  // tells the wires apart
        d.WireGauge(w) = -1;
        d.WireLength(w) = 1.0f;
        d.WireInsul(1, w) = 1.0f;
        d.WireLossData(2, w) = 1.0f;
    }
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.AnalysisLetter = "H";
}

int addLoad(Description& d, float wire, float r) {
    const int i = d.DescRecord.NLoads + 1;
    // The arrays must grow before row i is written, and this call also brings NLoads up to i.
    ResizeKindArrays(d, QStringLiteral("L"), i, false);
    d.LoadConn(i) = QStringLiteral("P");
    d.LoadZ(i) = ZVal{r, 0};
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    // Halfway along the wire; the segment number is worked out from this when the load is placed.
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = 50;
    return i;
}

std::vector<float> wireDias(const Description& d) {
    std::vector<float> v;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        v.push_back(d.WireDia(w));
    }
    return v;
}

std::vector<float> loadRs(const Description& d) {
    std::vector<float> v;
    for (int i = 1; i <= d.DescRecord.NLoads; ++i) {
        v.push_back(d.LoadZ(i).R);
    }
    return v;
}

class RowOps : public ::testing::Test {
protected:
    void SetUp() override {
        setLibraryFolder(testsupport::buildDir());
        resetCurDesc();
        resetEngineState();
        resetWireConnState();
        cfg() = CfgSettings();
    }
    void TearDown() override {
        // Tests install ports that live on their own stack, so the pointers are cleared before
        // another test can use them.
        setEditorPort(nullptr);
        setWireToolsPort(nullptr);
        resetCurDesc();
        resetEngineState();
        resetWireConnState();
        cfg() = CfgSettings();
        setLibraryFolder(QString());
    }
};

TEST_F(RowOps, InsertSourcesAtTheFront) {
    Description d;
    for (int i = 1; i <= 3; ++i) {
        ResizeKindArrays(d, QStringLiteral("S"), i, false);
        d.SrcValue(i) = SrcVal{float(10 * i), 45};
        d.SrcType(i) = QStringLiteral("V");
        for (int e = 1; e <= 2; ++e) {
            for (int f = 1; f <= 9; ++f) {
                // Each cell gets its own value, for instance 213 for source 2, end 1, field 3, so
                // a row or field that lands in the wrong place shows up.
                d.ObjPos(objtype::Source, f, e, i) = float(i * 100 + e * 10 + f);
            }
        }
    }
    // The arguments after the kind are the current row count, the number of rows to insert and the
    // 1-based row where they go.
    InsertKindRows(d, QStringLiteral("S"), 3, 2, 1);
    ASSERT_EQ(d.DescRecord.NSources, 5);
    // Row 0 of ObjPos holds the number of objects of that kind.
    EXPECT_EQ(d.ObjPos(objtype::Source, 1, 1, 0), 5.0f);
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        // The old rows have amplitudes 10 to 30, phase 45 and type "V", so these defaults can't be
        // leftovers from the shift.
        EXPECT_EQ(d.SrcValue(row), (SrcVal{1.0f, 0.0f}));
        EXPECT_EQ(d.SrcType(row), QStringLiteral("I"));
        EXPECT_EQ(d.ObjPos(objtype::Source, objfield::AbsSeg, 1, row), -1.0f);
        EXPECT_EQ(d.ObjPos(objtype::Source, objfield::AbsSeg, 2, row), 0.0f);
        for (int e = 1; e <= 2; ++e) {
            for (int f : {objfield::Wire, objfield::PosPct, objfield::Stub}) {
                EXPECT_EQ(d.ObjPos(objtype::Source, f, e, row), 0.0f) << e << " " << f;
            }
        }
    }
    // Old source i has moved up by the two inserted rows.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(d.SrcValue(i + 2).Amp, float(10 * i));
        EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, i + 2), float(i * 100 + 11));
    }
}

TEST_F(RowOps, InsertDefaultsPerKind) {
    Description d;
    d.DescRecord.LoadTypeLetter = "Z";
    for (int i = 1; i <= 3; ++i) {
        addLoad(d, 1, float(i));
    }
    // In the middle the new row keeps the values of the row that moved up out of it.
    InsertKindRows(d, QStringLiteral("L"), 3, 1, 2);
    // The resistance 2 is a leftover of the old row 2, but the connection and the segment are set
    // afresh: addLoad wrote "P", and the new row has "S".
    EXPECT_EQ(loadRs(d), (std::vector<float>{1, 2, 2, 3}));
    EXPECT_EQ(d.LoadConn(2), QStringLiteral("S"));
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 2), -1.0f);
    // Appended, it starts from zero.
    InsertKindRows(d, QStringLiteral("L"), 4, 1, 9);
    EXPECT_EQ(loadRs(d), (std::vector<float>{1, 2, 2, 3, 0}));
    // The load type letter decides which of the load arrays receives the defaults, so it is
    // switched before each insert.
    d.DescRecord.LoadTypeLetter = "R";
    InsertKindRows(d, QStringLiteral("L"), 5, 1, 6);
    EXPECT_EQ(d.LoadRLCType(6), QStringLiteral("S"));
    d.DescRecord.LoadTypeLetter = "L";
    InsertKindRows(d, QStringLiteral("L"), 6, 1, 7);
    EXPECT_EQ(d.LoadLaplace(2, 0, 7), 1.0f);
    EXPECT_EQ(d.LoadLaplace(1, 0, 7), 0.0f);

    // Media: the settings' ground constants; the position copies the row before, except row 1.
    cfg().DGSig = 0.01f;
    cfg().DGEps = 5.0f;
    DescArrayTools().ResizeMedia(d, 2, false);
    d.MedCoord(1) = 7;
    d.MedHeight(1) = 8;
    d.MedCoord(2) = 17;
    d.MedHeight(2) = 18;
    InsertKindRows(d, QStringLiteral("M"), 2, 1, 1);
    EXPECT_EQ(d.MedCond(1), 0.01f);
    EXPECT_EQ(d.MedDielC(1), 5.0f);
    EXPECT_EQ(d.MedCoord(1), 7.0f);  // the old medium 1's, left by the gap
    InsertKindRows(d, QStringLiteral("M"), 3, 1, 3);
    // The new medium 3 copies medium 2, whose position is 7. Without that copy it would keep the
    // 17 of the medium that moved up to row 4.
    EXPECT_EQ(d.MedCoord(3), 7.0f);
    EXPECT_EQ(d.MedHeight(3), 8.0f);
    EXPECT_EQ(d.MedCoord(4), 17.0f);

    InsertKindRows(d, QStringLiteral("T"), 0, 1, 1);
    EXPECT_EQ(d.DescRecord.NTLines, 1);
    const float tl[5] = {50, 0, 1, 0, 0};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(d.TLData(i, 1), tl[i - 1]);
    }
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::AbsSeg, 2, 1), -1.0f);
    InsertKindRows(d, QStringLiteral("X"), 0, 1, 1);
    EXPECT_EQ(d.XfmrData(1, 1), 50.0f);
    EXPECT_EQ(d.XfmrData(2, 1), 50.0f);
    d.DescRecord.LNetTypeLetter = "R";
    InsertKindRows(d, QStringLiteral("LN"), 0, 1, 1);
    EXPECT_EQ(d.LNetRLCType(1, 1), QStringLiteral("S"));
    EXPECT_EQ(d.LNetRLCType(2, 1), QStringLiteral("S"));
    InsertKindRows(d, QStringLiteral("N"), 0, 1, 1);
    const float y[7] = {100, 0, 0, 0, 100, 0, 1};
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(d.NetY(i, 1), y[i - 1]);
    }

    makeWires(d, 2);
    InsertKindRows(d, QStringLiteral("G"), 2, 1, 2);
    // Unlike a load, a new wire takes the diameter of the wire before it; a mere gap would have
    // left dia(2) here. Its ends are zeroed, which is why it carries the zero-length bit.
    EXPECT_EQ(wireDias(d), (std::vector<float>{dia(1), dia(1), dia(2)}));
    EXPECT_EQ(d.WireStatus(2) & wirestatus::ZeroLength, wirestatus::ZeroLength);
    EXPECT_EQ(d.WireEnds(1, 2, 2), 0.0f);

    // An unknown letter changes nothing.
    const Description before = d;
    InsertKindRows(d, QStringLiteral("Q"), 1, 1, 1);
    EXPECT_EQ(d.DescRecord, before.DescRecord);
}

TEST_F(RowOps, DeleteAndCopyRows) {
    Description d;
    makeWires(d, 3);
    int n = 0;
    // Row lists count from 0, while the first and last row of a range count from 1.
    const std::vector<int> all = {0, 1, 2};
    DeleteKindRows(d, QStringLiteral("G"), 3, &all, 0, 0, n);
    EXPECT_EQ(n, 1);
    // A description keeps at least one wire, so when all are listed the first is spared and n
    // comes back as 1.
    EXPECT_EQ(wireDias(d), (std::vector<float>{dia(1)}));  // the first wire stays

    // The only wire cannot go either.
    const std::vector<int> only = {0};
    DeleteKindRows(d, QStringLiteral("G"), 1, &only, 0, 0, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d.DescRecord.NWires, 1);

    for (int i = 1; i <= 3; ++i) {
        addLoad(d, 1, float(i));
    }
    // Loads have no such minimum: the same list empties them.
    DeleteKindRows(d, QStringLiteral("L"), 3, &all, 0, 0, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d.DescRecord.NLoads, 0);
    EXPECT_EQ(d.ObjPos(objtype::Load, 1, 1, 0), 0.0f);

    for (int i = 1; i <= 5; ++i) {
        addLoad(d, 1, float(i));
    }
    // Without a list the range is used instead.
    DeleteKindRows(d, QStringLiteral("L"), 5, nullptr, 2, 3, n);  // rows 2..3
    EXPECT_EQ(loadRs(d), (std::vector<float>{1, 4, 5}));
    EXPECT_EQ(n, 3);

    // Rows {0, 2} of four copied twice at row 2.
    Description c;
    for (int i = 1; i <= 4; ++i) {
        addLoad(c, 1, float(i));
    }
    const std::vector<int> rows = {0, 2};
    // Rows 0 and 2 hold 1 and 3, so two copies put 1, 3, 1, 3 ahead of the old row 2, giving 4 + 2
    // * 2 = 8 rows.
    CopyKindRows(c, QStringLiteral("L"), 4, 2, &rows, 0, 0, n, 2);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(loadRs(c), (std::vector<float>{1, 1, 3, 1, 3, 2, 3, 4}));
    EXPECT_EQ(c.ObjPos(objtype::Load, 1, 1, 0), 8.0f);
    // Appending copies at the end.
    CopyKindRows(c, QStringLiteral("L"), 8, 99, nullptr, 8, 8, n, 1);
    EXPECT_EQ(loadRs(c), (std::vector<float>{1, 1, 3, 1, 3, 2, 3, 4, 4}));
}

// Stands in for the open editor windows. It records the rows it is asked to delete but deletes
// nothing, so a test can see whether the work was handed over or done directly.
class FakeEditors : public SilentEditorPort {
public:
    bool wiresOpen = false;
    bool sdcOpen = false;
    int sdcClosed = 0;
    std::vector<std::vector<int>> rebinds;
    int failAnswer = 0;
    bool WiresWinOpen() override { return wiresOpen; }
    bool SDCWinOpen() override { return sdcOpen; }
    void closeSDCWin() override { ++sdcClosed; }
    void RebindFromArray(const std::vector<int>& rows, int& failed) override {
        rebinds.push_back(rows);
        failed = failAnswer;
    }
};

// Records the caption and undo flag, then runs the real CompleteWireChange, so the loads are still
// renumbered and the connections analysed again.
class RecordingWireTools : public WireToolsPort {
public:
    QStringList captions;
    std::vector<bool> undoSteps;
    void ChangeCompleteSub(const QString& window, const QString& caption, int renumberMode,
                           const std::vector<int>& rows, bool addUndo) override {
        (void)window;
        captions << caption;
        undoSteps.push_back(addUndo);
        CompleteWireChange(renumberMode, rows);
    }
};

TEST_F(RowOps, DeleteWiresInListFinishesTheChange) {
    Description& d = curDesc();
    makeWires(d, 5);
    addLoad(d, 2, 1);
    addLoad(d, 4, 2);
    addLoad(d, 5, 3);
    RecordingWireTools tools;
    setWireToolsPort(&tools);
    ScriptedDialogPort port;
    port.answerMsgBox(mb::OK);

    // Loads 1 and 2 sit on wires 2 and 4 and have to disappear with them; load 3 sits on wire 5,
    // which becomes wire 3.
    std::vector<int> wires = {4, 2};  // any order
    DeleteWiresInList(wires, false);
    EXPECT_TRUE(wires.empty());
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_TRUE(port.messages()[0].contains(QStringLiteral("along with the 2 wires")));
    EXPECT_EQ(tools.captions, QStringList{QStringLiteral("VA delete wires")});
    EXPECT_EQ(wireDias(d), (std::vector<float>{dia(1), dia(3), dia(5)}));
    // The load on wire 5 now names wire 3 and is placed there; the others went with their wires.
    ASSERT_EQ(d.DescRecord.NLoads, 1);
    EXPECT_EQ(d.LoadZ(1).R, 3.0f);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), 3.0f);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::UsedWire, 1, 1), 3.0f);
    // Wires 1 and 3 of the old set come first with 4 segments each, so this wire holds segments 9
    // to 12, and 50 percent along it falls in the second: 8 + 2 = 10.
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1), 10.0f);  // segment 2 of wire 3
    // A new connection analysis: the junction table fits the three wires.
    EXPECT_EQ(d.WireConn.UBound(3), 3);

    // Cancelled: nothing changes.
    port.clear();
    port.answerMsgBox(mb::Cancel);
    wires = {1};
    DeleteWiresInList(wires, false);
    EXPECT_EQ(d.DescRecord.NWires, 3);
    // Still the one caption from the first deletion, so cancelling stops before the change is
    // completed.
    EXPECT_EQ(tools.captions.size(), 1);

    // Without confirmation, every wire listed: the first stays, nobody is asked.
    port.clear();
    wires = {1, 2, 3};
    DeleteWiresInList(wires, true);
    EXPECT_TRUE(port.asked().isEmpty());
    EXPECT_EQ(wireDias(d), (std::vector<float>{dia(1)}));
    // Only the asked deletion is an undo step of its own.
    EXPECT_EQ(tools.undoSteps, (std::vector<bool>{true, false}));
}

TEST_F(RowOps, DeleteWiresThroughTheOpenWiresWindow) {
    Description& d = curDesc();
    makeWires(d, 4);
    FakeEditors editors;
    editors.wiresOpen = true;
    editors.sdcOpen = true;
    setEditorPort(&editors);
    ScriptedDialogPort port;
    std::vector<int> wires = {4, 1, 4, 9};  // repeats and numbers beyond the wires are dropped
    DeleteWiresInList(wires, false);
    EXPECT_EQ(editors.sdcClosed, 1);
    ASSERT_EQ(editors.rebinds.size(), 1u);
    // The window gets 0-based rows in rising order: wires 1 and 4 become 0 and 3.
    EXPECT_EQ(editors.rebinds[0], (std::vector<int>{0, 3}));
    EXPECT_TRUE(port.asked().isEmpty());
    EXPECT_EQ(d.DescRecord.NWires, 4);  // the window deletes them

    // DeleteBadWires goes the same way and reports the window's failure.
    d.WireStatus(2) = wirestatus::Duplicate;
    editors.failAnswer = 1;
    int failed = 0;
    DeleteBadWires(3, failed);
    // The window's answer of 1 comes back to the caller as -1.
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(editors.rebinds.back(), (std::vector<int>{1}));
}

TEST_F(RowOps, CheckBadWires) {
    Description& d = curDesc();
    makeWires(d, 3);
    ScriptedDialogPort port;
    struct Case {
        const char* name;
        const char* ground;
        const char* analysis;
        int engine;
        // One status per wire; the loop below reads three, so each case must list three.
        std::vector<int32_t> status;
        bool askDelete;
        bool checkShort;
        int32_t bits;
        QString message;
    };
    const QString m109 = MessageText(109);
    const QString m110 = MessageText(110);
    const QString m124 = MessageText(124);
    const QString m133 = MessageText(133);
    // The statuses of all wires are combined, then bits that don't apply are left out: 4 in free
    // space, 32 with NEC-2. With NEC-4 the statuses 4 and 32 give 36. Only one message appears:
    // zero length goes before duplicates, duplicates before too short, and too short before the
    // ground messages.
    const std::vector<Case> cases = {
        {"clean", "F", "H", cetype::NEC2, {0, 1, 0}, false, true, 0, QString()},
        {"ground in free space", "F", "H", cetype::NEC2, {4, 0, 0}, false, true, 0, QString()},
        {"ground, NEC-2", "R", "H", cetype::NEC2, {4, 32, 0}, false, true, 4, m110},
        {"ground, NEC-4", "R", "H", cetype::NEC4D, {4, 32, 0}, false, true, 36, m109},
        {"penetration, NEC-4", "R", "H", cetype::NEC4D, {32, 0, 0}, false, true, 32, m124},
        {"too short first", "R", "H", cetype::NEC4D, {16, 4, 0}, false, true, 20, m133},
        {"too short not asked", "R", "H", cetype::NEC4D, {16, 4, 0}, false, false, 20, m109},
        {"zero length told",
         "F",
         "H",
         cetype::NEC2,
         {8, 2, 0},
         false,
         true,
         10,
         QStringLiteral("One or more wires have zero length.")},
        {"duplicates told",
         "F",
         "H",
         cetype::NEC2,
         {8, 16, 0},
         false,
         true,
         24,
         QStringLiteral("One or more wires are duplicates.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.clear();
        d.DescRecord.GroundLetter = c.ground;
        d.DescRecord.AnalysisLetter = c.analysis;
        engineState().CurCEType = c.engine;
        for (int w = 1; w <= 3; ++w) {
            d.WireStatus(w) = c.status[w - 1];
        }
        int32_t bits = 0;
        CheckBadWires(c.askDelete, c.checkShort, bits, true);
        EXPECT_EQ(bits, c.bits);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(port.asked().isEmpty());
        } else {
            ASSERT_EQ(port.asked().size(), 1);
            EXPECT_EQ(port.asked()[0].prompt, c.message);
            EXPECT_EQ(port.asked()[0].style & mb::Exclamation, mb::Exclamation);
        }
    }
    // Without show, only the bits.
    port.clear();
    // The wires still carry 8 and 16 from the last case. Found bits are added to what the caller
    // passes in, so the 1 survives and the result is 25; callers must clear the variable
    // themselves.
    int32_t bits = 1;
    CheckBadWires(true, true, bits, false);
    EXPECT_EQ(bits, 1 | 24);
    EXPECT_TRUE(port.asked().isEmpty());
}

TEST_F(RowOps, CheckBadWiresOffersToDelete) {
    Description& d = curDesc();
    makeWires(d, 4);
    d.WireStatus(2) = wirestatus::Duplicate;
    d.WireStatus(3) = wirestatus::ZeroLength;
    d.WireStatus(4) = wirestatus::ZeroLength;
    ScriptedDialogPort port;
    port.answerMsgBox(mb::Yes);  // delete the zero-length wires
    port.answerMsgBox(mb::OK);   // confirm
    int32_t bits = 0;
    CheckBadWires(true, false, bits, true);
    // Two questions only: after deleting the zero-length wires the same call doesn't go on to ask
    // about the duplicate.
    ASSERT_EQ(port.asked().size(), 2);
    EXPECT_EQ(port.asked()[0].prompt,
              QStringLiteral("One or more wires have zero length.\r\nWould you like to delete "
                             "all the zero-length wires?"));
    EXPECT_EQ(port.asked()[0].title, QStringLiteral("Wire Error"));
    // The second button, No, is the default, so pressing Enter keeps the wires.
    EXPECT_EQ(port.asked()[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_EQ(port.asked()[1].prompt,
              QStringLiteral("You have selected 2 wires for deletion.\r\nChoose Ok to delete "
                             "the wires or Cancel to abort."));
    EXPECT_EQ(bits, wirestatus::Duplicate);  // zero length deleted; the duplicate is still there
    EXPECT_EQ(wireDias(d), (std::vector<float>{dia(1), dia(2)}));

    // Answering No keeps everything. (The new analysis rewrote the status bits.)
    d.WireStatus(2) = wirestatus::Duplicate;
    port.clear();
    port.answerMsgBox(mb::No);
    // Needed because CheckBadWires adds to the value it is given.
    bits = 0;
    CheckBadWires(true, false, bits, true);
    EXPECT_EQ(port.asked().size(), 1);
    EXPECT_TRUE(port.asked()[0].prompt.contains(QStringLiteral("duplicate wires?")));
    EXPECT_EQ(d.DescRecord.NWires, 2);
}

TEST_F(RowOps, DeleteBadWiresWhenEveryWireHasTheBit) {
    Description& d = curDesc();
    makeWires(d, 3);
    for (int w = 1; w <= 3; ++w) {
        d.WireStatus(w) = wirestatus::ZeroLength;
    }
    ScriptedDialogPort port;
    // Answers are used up in order, so the notice that one wire will remain must be queued ahead
    // of the confirmation.
    port.answerMsgBox(mb::OK);  // "Not all wires can be deleted"
    port.answerMsgBox(mb::OK);  // the question
    int failed = 0;
    DeleteBadWires(1, failed);
    // -1 is also the result when the deletion went ahead but one wire with the bit had to stay; 0
    // is returned below, where no wire has the bit.
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(port.messages().first(),
              QStringLiteral("Not all wires can be deleted, so one will remain."));
    EXPECT_EQ(wireDias(d), (std::vector<float>{dia(1)}));

    // Cancelled.
    makeWires(d, 3);
    // Only wire 3 is marked, so there is no notice about a remaining wire and a single answer is
    // enough.
    d.WireStatus(3) = wirestatus::Duplicate;
    port.clear();
    port.answerMsgBox(mb::Cancel);
    DeleteBadWires(3, failed);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(d.DescRecord.NWires, 3);
    // Nothing has the bit: nothing to ask.
    port.clear();
    DeleteBadWires(1, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(port.asked().isEmpty());
}

}  // namespace
