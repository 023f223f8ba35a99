/*
 * Checks how items attached to wires follow their wires when wires are deleted, inserted,
 * replicated or moved, and which questions are put before rows are deleted. The reference
 * scenarios are table-driven: a description is filled from a short item list, one edit is applied,
 * and the items are read back into the same form for comparison. The description already has the
 * wire count that holds after the edit, since the wire references are what remains to be updated.
 * Edited rows are passed counting from 0, while the references stored in the items count from 1.
 * The last tests cover the ground signature and two flags taken from global settings.
 */
#include "model/wirerefs.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/rowops.h"
#include "model/wireconn.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One attached item: its type, the wire field of both ends (0 for a one-ended item's end 2),
// whether end 2 is a shorted stub, and a marker kept in the unused ObjPos field 7 so that the
// item can be recognised after rows moved.
struct Item {
    int t;
    float w1;
    float w2;
    float marker;
    bool stub2 = false;
};

// n straight wires of 4 segments each, apart from each other.
void makeWires(Description& d, int n) {
    // Wire w has w as the first coordinate of both ends, so no two wires share an end, and the
    // third coordinate of end 2 agrees with the length of 1 set below.
    DescArrayTools tools;
    tools.ResizeWires(d, n, true);
    for (int w = 1; w <= n; ++w) {
        d.WireEnds(1, 1, w) = static_cast<float>(w);
        d.WireEnds(1, 2, w) = static_cast<float>(w);
        d.WireEnds(3, 2, w) = 1.0f;
        d.WireSegs(w) = 4;
        d.WireDia(w) = 0.001f;
        d.WireLength(w) = 1.0f;
    }
    d.DescRecord.GroundLetter = "F";
}

// Appends each item behind those of its type, taking its number from the recorded count plus one.
// Items of one type therefore keep their list order, but the order between types is lost, because
// itemsOf reads them back type by type.
void addItems(Description& d, const std::vector<Item>& items) {
    for (const Item& it : items) {
        const int i = ObjectCount(it.t, d.DescRecord) + 1;
        ResizeKindArrays(d, ObjectTypeLetter(it.t), i, false);
        if (it.t == objtype::Source) {
            d.SrcType(i) = QStringLiteral("V");
        }
        if (it.t == objtype::Load) {
            d.LoadConn(i) = QStringLiteral("P");
        }
        if (it.t == objtype::TLine) {
            d.TLData(2, i) = 1.0f;
        }
        d.ObjPos(it.t, objfield::Wire, 1, i) = it.w1;
        d.ObjPos(it.t, objfield::PosPct, 1, i) = 50;
        d.ObjPos(it.t, 7, 1, i) = it.marker;
        // End 2 is written only for types that have one, so w2 and stub2 of a one-ended item have
        // no effect.
        if (ObjectEndCount(it.t, false) == 2) {
            d.ObjPos(it.t, objfield::Wire, 2, i) = it.w2;
            d.ObjPos(it.t, objfield::PosPct, 2, i) = 50;
            d.ObjPos(it.t, objfield::Stub, 2, i) = it.stub2 ? kStubShorted : 0;
        }
    }
}

// Reads the items back in the form addItems took them, stepping through the type numbers from
// Source to Net. For a one-ended type end 2 is not read but given as 0 without a stub, which lets
// the result compare equal to a table row written that way.
std::vector<Item> itemsOf(const Description& d) {
    std::vector<Item> out;
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        for (int i = 1; i <= ObjectCount(t, d.DescRecord); ++i) {
            const bool two = ObjectEndCount(t, false) == 2;
            out.push_back({t, d.ObjPos(t, objfield::Wire, 1, i),
                           two ? d.ObjPos(t, objfield::Wire, 2, i) : 0.0f, d.ObjPos(t, 7, 1, i),
                           two && d.ObjPos(t, objfield::Stub, 2, i) == kStubShorted});
        }
    }
    return out;
}

// Text for failure messages: an item of type 3 with marker 6, ends 7 and 0 and a stubbed end 2
// becomes "t3#6(7,0S) ". The casts to int lose nothing here, as the tables hold whole numbers.
std::string describe(const std::vector<Item>& items) {
    std::string s;
    for (const Item& it : items) {
        s += "t" + std::to_string(it.t) + "#" + std::to_string(static_cast<int>(it.marker)) + "(" +
             std::to_string(static_cast<int>(it.w1)) + "," +
             std::to_string(static_cast<int>(it.w2)) + (it.stub2 ? "S" : "") + ") ";
    }
    return s;
}

constexpr int S = objtype::Source;
constexpr int L = objtype::Load;
constexpr int T = objtype::TLine;
constexpr int X = objtype::Xfmr;
constexpr int N = objtype::Net;

// One wire edit with the items before and after it. Rows count from 0 but firstWire counts from 1,
// so rows {3, 4, 5} and firstWire 4 begin at the same wire.
struct RefCase {
    const char* name;
    int wiresAfter;  // wire count once the edit is done
    int mode;
    std::vector<int> rows;
    // Number of wires inserted, or of wires in the block that is copied; the deletions and moves
    // in the table pass 0.
    int count;
    int firstWire;
    int copies;
    std::vector<Item> before;
    std::vector<Item> after;  // in type order, then item order
    // Mask of kindBit values for the types with an item renumbered, deleted or copied; a type
    // whose items all stay as they were has no bit.
    int32_t changed;
};

// Deleting wires 2 and 5 of six turns 3, 4 and 6 into 2, 3 and 4, and an item goes as soon as
// either end was on a deleted wire. Moving wires 3 and 4 before wire 8 gives the order 1, 2, 5, 6,
// 7, 3, 4, 8, so 3 becomes 6 and 5 becomes 3, while 8 and above keep their numbers. Negative wire
// numbers are left alone by each of these edits.
const std::vector<RefCase>& refCases() {
    // Replicating wires 2 and 3 twice from wire 7 on gives a T item between 2 and 3 the copies 7-8
    // and 9-10. The one between 2 and 5 gets none, because wire 5 is not copied, but one with a
    // shorted stub at end 2 does, and its copies keep the stub. The X item stays single although
    // both of its wires are copied. Copies are numbered behind the existing items of their type.
    static const std::vector<RefCase> c = {
        {"delete wires 2 and 5 of six",
         4,
         wireref::Deleted,
         {1, 4},
         0,
         0,
         0,
         {{S, 1, 0, 1},
          {L, 2, 0, 2},
          {L, 3, 0, 3},
          {L, 6, 0, 4},
          {L, -1, 0, 5},
          {T, 5, 1, 6},  // its end 1 goes: deleted in the first pass
          {T, 3, 2, 7},  // its end 2 goes: deleted in the second pass
          {T, 3, 6, 8},
          {X, 4, 6, 9}},
         {{S, 1, 0, 1}, {L, 2, 0, 3}, {L, 4, 0, 4}, {L, -1, 0, 5}, {T, 2, 4, 8}, {X, 3, 4, 9}},
         kindBit(L) | kindBit(T) | kindBit(X)},
        {"an item deleted in the first pass leaves stale rows",
         2,
         wireref::Deleted,
         {0},
         0,
         0,
         0,
         {{T, 2, 3, 3}, {T, 1, 3, 1}, {T, 3, 1, 2}},
         {{T, 1, 2, 3}},
         kindBit(T)},
        {"insert 3 wires at number 4",
         9,
         wireref::Inserted,
         {3, 4, 5},
         3,
         4,
         0,
         {{S, 4, 0, 1}, {L, 3, 0, 2}, {L, -2, 0, 3}, {T, 3, 6, 4}},
         {{S, 7, 0, 1}, {L, 3, 0, 2}, {L, -2, 0, 3}, {T, 3, 9, 4}},
         kindBit(S) | kindBit(T)},
        {"replicate wires 2 and 3 twice into 7..10",
         10,
         wireref::Replicated,
         {1, 2},
         2,
         7,
         2,
         {{S, 3, 0, 1},
          {S, 1, 0, 2},
          {L, -1, 0, 3},
          {T, 2, 3, 4},
          {T, 2, 5, 5},
          {T, 2, 0, 6, true},
          {X, 2, 3, 7}},
         {{S, 3, 0, 1},
          {S, 1, 0, 2},
          {S, 8, 0, 1},
          {S, 10, 0, 1},
          {L, -1, 0, 3},
          {T, 2, 3, 4},
          {T, 2, 5, 5},
          {T, 2, 0, 6, true},
          {T, 7, 8, 4},
          {T, 7, 0, 6, true},
          {T, 9, 10, 4},
          {T, 9, 0, 6, true},
          {X, 2, 3, 7}},
         kindBit(S) | kindBit(T)},
        {"replicate wire 2 once before wire 3",
         5,
         wireref::Replicated,
         {1},
         1,
         3,
         1,
         {{L, 2, 0, 1}, {L, 3, 0, 2}, {N, 2, 4, 3}},
         {{L, 2, 0, 1}, {L, 4, 0, 2}, {L, 3, 0, 1}, {N, 2, 5, 3}},
         kindBit(L) | kindBit(N)},
        {"move wires 3 and 4 of ten before wire 8",
         10,
         wireref::Moved,
         {2, 3},
         0,
         8,
         0,
         {{L, 1, 0, 1},
          {L, 2, 0, 2},
          {L, 3, 0, 3},
          {L, 4, 0, 4},
          {L, 5, 0, 5},
          {L, 6, 0, 6},
          {L, 7, 0, 7},
          {L, 8, 0, 8},
          {L, 10, 0, 9},
          {L, -3, 0, 10},
          {S, 1, 0, 11}},
         {{S, 1, 0, 11},
          {L, 1, 0, 1},
          {L, 2, 0, 2},
          {L, 6, 0, 3},
          {L, 7, 0, 4},
          {L, 3, 0, 5},
          {L, 4, 0, 6},
          {L, 5, 0, 7},
          {L, 8, 0, 8},
          {L, 10, 0, 9},
          {L, -3, 0, 10}},
         kindBit(L)},
        {"move wire 7 to the front",
         8,
         wireref::Moved,
         {6},
         0,
         1,
         0,
         {{L, 7, 0, 1}, {L, 1, 0, 2}, {L, 8, 0, 3}},
         {{L, 1, 0, 1}, {L, 2, 0, 2}, {L, 8, 0, 3}},
         kindBit(L)},
        {"other modes change nothing",
         4,
         2,
         {0},
         1,
         1,
         1,
         {{L, 1, 0, 1}, {T, 2, 3, 2}},
         {{L, 1, 0, 1}, {T, 2, 3, 2}},
         0},
    };
    return c;
}

// Order counts, so a right set of items in the wrong rows fails too. Exact comparison of floats
// works because the wire numbers and markers are small whole numbers.
bool sameItems(const std::vector<Item>& a, const std::vector<Item>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].t != b[i].t || a[i].w1 != b[i].w1 || a[i].w2 != b[i].w2 ||
            a[i].marker != b[i].marker || a[i].stub2 != b[i].stub2) {
            return false;
        }
    }
    return true;
}

// The current description and the engine state are global, so they are reset both before and after
// a test; the wire connection state is reset before each test.
class WireRefs : public ::testing::Test {
protected:
    void SetUp() override {
        resetCurDesc();
        resetEngineState();
        resetWireConnState();
    }
    void TearDown() override {
        resetCurDesc();
        resetEngineState();
    }
};

TEST_F(WireRefs, UpdateObjWireRefsScenarios) {
    for (const RefCase& c : refCases()) {
        SCOPED_TRACE(c.name);
        Description d;
        makeWires(d, c.wiresAfter);
        addItems(d, c.before);
        // Starts with all bits set, so that an expected mask of 0 also proves the call wrote it.
        int32_t changed = -1;
        UpdateObjWireRefs(d, c.mode, changed, c.rows, c.count, c.firstWire, c.copies);
        const std::vector<Item> got = itemsOf(d);
        std::vector<Item> want = c.after;
        EXPECT_TRUE(sameItems(got, want))
            << "got  " << describe(got) << "\nwant " << describe(want);
        EXPECT_EQ(changed, c.changed);
        // The items were placed again on the edited wires.
        for (int i = 1; i <= d.DescRecord.NLoads; ++i) {
            const float w = d.ObjPos(L, objfield::Wire, 1, i);
            // Loads with a negative wire number are left out of this comparison.
            if (w > 0) {
                EXPECT_EQ(d.ObjPos(L, objfield::UsedWire, 1, i), w);
            }
        }
    }
}

// The mask is written afresh by each call, not added to. Inserting at wire 1 moves the source from
// 5 to 6 and the load from 2 to 3; inserting at wire 6 then moves the source to 7 and leaves the
// load, so the second mask has the source bit alone.
TEST_F(WireRefs, SecondCallReportsOnlyItsOwnChanges) {
    Description d;
    makeWires(d, 6);
    addItems(d, {{S, 5, 0, 1}, {L, 2, 0, 2}});
    int32_t changed = 0;
    UpdateObjWireRefs(d, wireref::Inserted, changed, {0}, 1, 1, 0);
    EXPECT_EQ(changed, kindBit(S) | kindBit(L));
    UpdateObjWireRefs(d, wireref::Inserted, changed, {5}, 1, 6, 0);
    EXPECT_EQ(changed, kindBit(S));
    EXPECT_EQ(d.ObjPos(S, objfield::Wire, 1, 1), 7.0f);
    EXPECT_EQ(d.ObjPos(L, objfield::Wire, 1, 1), 3.0f);
}

TEST_F(WireRefs, ObjKindsOnWiresAndKeepOneRow) {
    Description d;
    makeWires(d, 5);
    addItems(d, {{S, 1, 0, 1}, {T, 4, 2, 2}, {L, -2, 0, 3}});
    EXPECT_EQ(ObjKindsOnWires(d, {0}), kindBit(S));
    // Rows 1 and 2 are wires 2 and 3, and the T item is found through its end 2 on wire 2. The
    // load at -2 is not taken for one on wire 2.
    EXPECT_EQ(ObjKindsOnWires(d, {1, 2}), kindBit(T));
    EXPECT_EQ(ObjKindsOnWires(d, {2, 4}), 0);

    // The 9 is a marker: KeepOneRow replaces the result only when all of several rows are
    // selected, and then drops row 0 from the selection. With a part selected, or with a single
    // row in total, the result stays untouched and changed is false.
    std::vector<int> result = {9};
    bool changed = true;
    KeepOneRow(3, {0, 1, 2}, result, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(result, (std::vector<int>{1, 2}));
    result = {9};
    KeepOneRow(3, {0, 2}, result, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(result, (std::vector<int>{9}));
    KeepOneRow(1, {0}, result, changed);
    EXPECT_FALSE(changed);
}

TEST_F(WireRefs, ConfirmDeleteRowsQuestions) {
    // ConfirmDeleteRows is given no description, so the wires and the load on wire 2 have to be in
    // the current one.
    Description& d = curDesc();
    makeWires(d, 3);
    addItems(d, {{L, 2, 0, 1}});
    // Records the messages and answers them from the queue filled for each case. It is not passed
    // to ConfirmDeleteRows, so it has to stay alive throughout the calls.
    ScriptedDialogPort port;

    // One selection, the answers queued for it and what must come out. When all three wires are
    // selected, the first message announces that one remains and the question that follows counts
    // 2 wires; the shortened selection {1, 2} is handed back even though that question is
    // cancelled. The refusals queue no answer and report cancel, leaving the selection as it was.
    struct Case {
        const char* name;
        const char* kind;
        int rowCount;
        const char* kindName;
        std::vector<int> rows;
        int sourceKind;
        std::vector<int> answers;
        QStringList prompts;
        std::vector<int> rowsAfter;
        int numAfter;
        bool cancel;
    };
    const QString crlf = QStringLiteral("\r\n");
    const std::vector<Case> cases = {
        {"three wires, no items",
         "G",
         3,
         "Wire",
         {0, 2},
         0,
         {mb::OK},
         {QStringLiteral("You have selected 2 wires for deletion.") + crlf +
          QStringLiteral("Choose Ok to delete the wires or Cancel to abort.")},
         {0, 2},
         2,
         false},
        {"a load on a wire",
         "G",
         3,
         "Wire",
         {1},
         0,
         {mb::OK},
         {QStringLiteral("One or more sources, loads, or other insertion objects will be "
                         "deleted, along with the 1 wire you have selected.") +
          crlf + QStringLiteral("Choose Ok to delete, or Cancel to abort.")},
         {1},
         1,
         false},
        {"every wire keeps one",
         "G",
         3,
         "Wire",
         {0, 1, 2},
         0,
         {mb::OK, mb::Cancel},
         {QStringLiteral("Not all wires can be deleted, so one will remain."),
          QStringLiteral("One or more sources, loads, or other insertion objects will be "
                         "deleted, along with the 2 wires you have selected.") +
              crlf + QStringLiteral("Choose Ok to delete, or Cancel to abort.")},
         {1, 2},
         2,
         true},
        {"the only wire",
         "G",
         1,
         "Wire",
         {0},
         0,
         {},
         {QStringLiteral("There must be at least one wire, so it cannot be deleted.")},
         {0},
         1,
         true},
        {"the plane wave source",
         "S",
         1,
         "Source",
         {0},
         1,
         {},
         {QStringLiteral("The plane wave source cannot be deleted. To specify conventional V/I "
                         "sources select 'Change Source Type' from the 'Other' menu.")},
         {0},
         1,
         true},
        {"one load",
         "L",
         4,
         "Load",
         {3},
         0,
         {mb::Cancel},
         {QStringLiteral("You have selected 1 load for deletion.") + crlf +
          QStringLiteral("Choose Ok to delete the load or Cancel to abort.")},
         {3},
         1,
         true},
        {"media ask nothing", "M", 2, "Medium", {0, 1}, 0, {}, {}, {0, 1}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port serves all cases, so messages of the case before must go before prompts are
        // compared.
        port.clear();
        d.SourceKind = c.sourceKind;
        for (int a : c.answers) {
            port.answerMsgBox(a);
        }
        std::vector<int> rows = c.rows;
        int num = static_cast<int>(rows.size());
        int32_t kinds = -1;
        // Starts as the opposite of the expected result, so a call that leaves it unset fails.
        bool cancel = !c.cancel;
        ConfirmDeleteRows(QString::fromLatin1(c.kind), c.rowCount, QString::fromLatin1(c.kindName),
                          rows, num, kinds, cancel);
        EXPECT_EQ(port.messages(), c.prompts);
        EXPECT_EQ(rows, c.rowsAfter);
        EXPECT_EQ(num, c.numAfter);
        EXPECT_EQ(cancel, c.cancel);
        // The title adds an s whatever the number selected: one load still asks under "Delete
        // Loads".
        for (const auto& req : port.asked()) {
            EXPECT_EQ(req.title, QStringLiteral("Delete ") + QString::fromLatin1(c.kindName) +
                                     QLatin1Char('s'));
        }
    }
}

// The signature is empty for ground letter F, and also for R while there is no medium. With one
// medium it begins with the analysis letter and the ground letter, here "HR", and it differs as
// soon as the dielectric constant does.
TEST_F(WireRefs, GroundSignature) {
    Description d;
    d.DescRecord.GroundLetter = "F";
    EXPECT_EQ(GroundSignature(d), QString());
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "H";
    EXPECT_EQ(GroundSignature(d), QString());  // no medium to read
    DescArrayTools().ResizeMedia(d, 1, false);
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13;
    const QString a = GroundSignature(d);
    EXPECT_TRUE(a.startsWith(QStringLiteral("HR")));
    d.MedDielC(1) = 15;
    EXPECT_NE(GroundSignature(d), a);
}

}  // namespace

namespace {

// Bit 2 of Flags1 gives the insulation flag and bit 4 the loss flag, so 6 sets both. An engine
// without insulation clears the first and leaves the second. The return value follows loss alone:
// flags 2 set insulation, yet the call returns false.
TEST(WireGridFlags, FromFlags1AndTheEngine) {
    const int32_t old = settingsGlobals().Flags1;
    struct Case {
        int32_t flags;
        bool noInsulation;
        bool insul;
        bool loss;
    };
    const Case cases[] = {
        {6, false, true, true},  {6, true, false, true},   {2, false, true, false},
        {4, false, false, true}, {0, false, false, false},
    };
    for (const Case& c : cases) {
        settingsGlobals().Flags1 = c.flags;
        // The function holds a reference to the current case, so it must be taken out again before
        // the table goes out of scope.
        setNoInsulationAllowedSource([&c] { return c.noInsulation; });
        bool first = false;
        // Both flags start out wrong, so the call has to set them.
        bool insul = !c.insul;
        bool loss = !c.loss;
        EXPECT_EQ(GetWireGridFlags(first, insul, loss), c.loss);
        EXPECT_TRUE(first);
        EXPECT_EQ(insul, c.insul) << c.flags;
        EXPECT_EQ(loss, c.loss) << c.flags;
    }
    // This test does not use the fixture and must put the globals back itself. The checks above
    // are EXPECT, which do not leave the function, so a failed one still gets here.
    setNoInsulationAllowedSource(nullptr);
    settingsGlobals().Flags1 = old;
}

}  // namespace
