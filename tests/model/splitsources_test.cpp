/*
 * Checks the conversion of split sources into conventional ones for a NEC-5 kind engine, and the
 * way back. The letters pair up as W with V and J with I. A test builds wires and items in
 * curDesc(), calls connect() to join the ends and place the items, selects the new engine with
 * useEngine() and then runs the conversion, which works on that shared description. The outcome is
 * read from three places: the description, the dialog port that holds the report, and the
 * recording shell that holds the kinds of change announced.
 */
#include "model/splitsources.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/scripteddialogport.h"
#include "common/shellport.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"
#include "portfakes.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One wire by its two ends in x and y; the diameter may be left out and is then 1 mm.
struct WireGeom {
    float x1, y1, x2, y2;
    int segs;
    float dia = 0.001f;
};

// Wires in the plane z = 1, in free space.
void makeWires(Description& d, const std::vector<WireGeom>& wires) {
    DescArrayTools tools;
    tools.ResizeWires(d, static_cast<int>(wires.size()), true);
    // Wires are numbered from 1 in the description but from 0 in the vector, hence the w - 1
    // below.
    for (int w = 1; w <= static_cast<int>(wires.size()); ++w) {
        const WireGeom& g = wires[w - 1];
        d.WireEnds(1, 1, w) = g.x1;
        d.WireEnds(2, 1, w) = g.y1;
        d.WireEnds(3, 1, w) = 1;
        d.WireEnds(1, 2, w) = g.x2;
        d.WireEnds(2, 2, w) = g.y2;
        d.WireEnds(3, 2, w) = 1;
        d.WireSegs(w) = g.segs;
        d.WireDia(w) = g.dia;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1;
        d.WireLossData(2, w) = 1;
    }
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.AnalysisLetter = "H";
}

// Appends a source at pct percent of the way from end 1 of the wire. The type letter decides
// between split (W, J) and conventional (V, I). Growing with false keeps the sources added before.
void addSource(Description& d, const char* type, float wire, float pct) {
    const int i = d.DescRecord.NSources + 1;
    DescArrayTools().ResizeSources(d, i, false);
    d.SrcType(i) = QString::fromLatin1(type);
    d.SrcValue(i) = SrcVal{1, 0};
    d.ObjPos(objtype::Source, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, i) = pct;
}

void addLoad(Description& d, float wire, float pct) {
    const int i = d.DescRecord.NLoads + 1;
    DescArrayTools().ResizeLoads(d, i, false);
    d.LoadConn(i) = QStringLiteral("P");
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
}

// Joins the wire ends and places the items in one pass, so it belongs after the wires and items
// have been added.
void connect(Description& d) {
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
}

// Runs through the item types by number from Source to Net. Conversion back to split sources is
// followed by this so that the placement fields can be compared too.
void placeAll(Description& d) {
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        bool error = false;
        bool lineLength = false;
        PlaceObjectsOfType(d, t, ObjectCount(t, d.DescRecord), error, lineLength);
    }
}

// Sets the engine type together with the three flags that depend on it. Changing the type alone
// would leave the flags describing the previous engine; NEC2 turns all three off.
void useEngine(int type) {
    EngineState& e = engineState();
    e.CurCEType = type;
    e.CurCEIsNEC5 = type == cetype::NEC5D || type == cetype::ExtNEC5;
    e.CurCEIsNEC4 = type == cetype::NEC4S || type == cetype::NEC4D || type == cetype::ExtNEC42;
    e.CurCEIsNEC4or5 = e.CurCEIsNEC4 || e.CurCEIsNEC5;
}

QStringList letters(const Description& d) {
    QStringList l;
    for (int i = 1; i <= d.DescRecord.NSources; ++i) {
        l << d.SrcType(i);
    }
    return l;
}

// Keeps the kind of every change announced, in order, and turns the two screen calls into no-ops.
class RecordingShell : public ShellPortStub {
public:
    QList<int32_t> kinds;
    void MMChangeComplete(int32_t kind, int32_t, int32_t) override { kinds << kind; }
    void RefreshCCGrid() override {}
    void focusControlCenter() override {}
};

// Gives each test a clean description, engine state and connection state, and the folder from
// which the connection library is loaded.
class SplitSources : public ::testing::Test {
protected:
    void SetUp() override {
        setLibraryFolder(testsupport::buildDir());
        resetCurDesc();
        resetEngineState();
        resetWireConnState();
        setShellPort(&m_shell);
    }
    void TearDown() override {
        // The shell is a member of the fixture, so the global pointer must be taken back before
        // the fixture is destroyed.
        setShellPort(nullptr);
        resetCurDesc();
        resetEngineState();
        resetWireConnState();
        setLibraryFolder(QString());
    }
    RecordingShell m_shell;
};

// Two pairs of wires joined end to end; split sources on both junctions and conventional ones
// elsewhere.
void makePairs(Description& d, float dia2) {
    // Wires 1 and 2 lie on y = 0, wires 3 and 4 on y = 1. dia2 changes wire 2 alone, which lets a
    // test spoil the match at the first junction and keep the second. The split sources are
    // numbers 2 and 5, with conventional ones between them that must stay as they are.
    makeWires(d, {{0, 0, 1, 0, 4}, {1, 0, 2, 0, 4, dia2}, {0, 1, 1, 1, 4}, {1, 1, 2, 1, 4}});
    addSource(d, "V", 3, 50);   // middle of wire 3
    addSource(d, "W", 1, 100);  // junction of wires 1 and 2
    addSource(d, "I", 3, 25);
    addSource(d, "V", 2, 50);
    addSource(d, "J", 4, 0);  // junction of wires 3 and 4
    connect(d);
}

TEST_F(SplitSources, RoundTrip) {
    Description& d = curDesc();
    makePairs(d, 0.001f);
    // Copied after connect(), so the reference holds the placement results as well as what the
    // user entered.
    const Description original = d;
    ASSERT_EQ(d.ObjPos(objtype::Source, objfield::UsedWire, 2, 2), 2.0f);  // placed split

    ScriptedDialogPort port;
    useEngine(cetype::NEC5D);
    // Starts at a value that is not expected, so that a result left unwritten would show.
    int32_t result = -1;
    SplitToConventional(result, true);
    EXPECT_EQ(result, splitresult::Moved);
    EXPECT_EQ(letters(d), (QStringList{"V", "V", "I", "V", "I"}));
    // A conventional source has one end, so the second half's wire must be cleared.
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 2, 2), 0.0f);
    EXPECT_EQ(m_shell.kinds, QList<int32_t>{-6});
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].prompt,
              QStringLiteral("The following source numbers will be changed from split to "
                             "conventional type: 2, 5.\r\n"));
    EXPECT_EQ(port.asked()[0].style, mb::OKOnly | mb::Exclamation);
    // Placed again at the junctions: the end of wire 1, the start of wire 4.
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::WireSeg, 1, 2), 4.0f);
    // Wire 1 has 4 segments, so its far end is junction 4. At the start of a wire the junction
    // number would be 0, and -1 is stored instead.
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::WireSeg, 1, 5), -1.0f);

    port.clear();
    useEngine(cetype::NEC2);
    ConventionalToSplit(true);
    placeAll(d);
    EXPECT_EQ(letters(d), letters(original));
    for (int i = 1; i <= d.DescRecord.NSources; ++i) {
        for (int e = 1; e <= 2; ++e) {
            // Exact comparison of nine fields at both ends: the way there and back may not leave
            // even a rounding difference.
            for (int f = 1; f <= 9; ++f) {
                EXPECT_EQ(d.ObjPos(objtype::Source, f, e, i),
                          original.ObjPos(objtype::Source, f, e, i))
                    << "source " << i << " end " << e << " field " << f;
            }
        }
    }
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].prompt,
              QStringLiteral("The following source numbers will be changed from conventional "
                             "to split type: 2, 5."));

    // Nothing left to change: no message, no change reported.
    port.clear();
    m_shell.kinds.clear();
    useEngine(cetype::NEC2);
    ConventionalToSplit(true);
    EXPECT_TRUE(port.asked().isEmpty());
}

// Sources 2 and 5 both start as split. Wire 1 is 0.001 thick and wire 2 is 0.002, so source 2
// stays at V, while source 5 between two equal wires becomes J again.
TEST_F(SplitSources, ConventionalToSplitNeedsMatchingWires) {
    Description& d = curDesc();
    makePairs(d, 0.002f);  // wire 2 thicker than wire 1
    useEngine(cetype::NEC5D);
    int32_t result = 0;
    SplitToConventional(result, false);
    useEngine(cetype::NEC2);
    // Created after the first conversion, so it holds the report of the second one alone.
    ScriptedDialogPort port;
    ConventionalToSplit(true);
    EXPECT_EQ(letters(d), (QStringList{"V", "V", "I", "V", "J"}));
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].prompt,
              QStringLiteral("The following source number will be changed from conventional to "
                             "split type: 5."));
}

// A NEC-5 kind engine puts items at segment junctions, and a one-segment wire has none inside. An
// item on such a wire moves to a joined end; if both ends are free, the wire becomes a virtual
// segment.
TEST_F(SplitSources, OneSegmentWires) {
    Description& d = curDesc();
    makeWires(d, {
                     {0, 0, 1, 0, 4},      // 1
                     {-0.2f, 0, 0, 0, 1},  // 2: its end 2 joins wire 1
                     {0, 2, 0.2f, 2, 1},   // 3: free at both ends
                     {0, 3, 0.2f, 3, 1},   // 4: free, nothing on it
                     {0, 4, 1, 4, 4},      // 5
                     {1, 0, 1.2f, 0, 1},   // 6: its end 1 joins wire 1
                 });
    addSource(d, "J", 1, 50);
    addLoad(d, 2, 30);
    addLoad(d, -1, 50);  // virtual segment 1 is taken
    addLoad(d, 3, 30);
    addLoad(d, 6, 70);
    addLoad(d, 5, 50);
    DescArrayTools().ResizeTLines(d, 1, false);
    d.TLData(2, 1) = 1;
    d.TLData(3, 1) = 1;
    // The line runs from wire 5 to the free wire 3, so one end has to be renumbered and the other
    // has to follow into the virtual segment.
    d.ObjPos(objtype::TLine, objfield::Wire, 1, 1) = 5;
    d.ObjPos(objtype::TLine, objfield::PosPct, 1, 1) = 50;
    d.ObjPos(objtype::TLine, objfield::Wire, 2, 1) = 3;
    d.ObjPos(objtype::TLine, objfield::PosPct, 2, 1) = 10;
    connect(d);

    ScriptedDialogPort port;
    useEngine(cetype::NEC5D);
    int32_t result = 0;
    SplitToConventional(result, true);
    // Sources and positions changed as well, but the deletion of a wire decides the result.
    EXPECT_EQ(result, splitresult::WiresDeleted);
    EXPECT_TRUE(m_shell.kinds.isEmpty());  // the deletion reports its own change
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].prompt,
              QStringLiteral("The following source number will be changed from split to "
                             "conventional type: 1.\r\n\r\nWire 3 converted to virtual segment "
                             "2."));
    ASSERT_EQ(d.DescRecord.NWires, 5);
    EXPECT_EQ(d.WireSegs(3), 1);  // the former wire 4 stays
    auto load = [&](int i, int f) { return d.ObjPos(objtype::Load, f, 1, i); };
    // Load 1 goes from 30 % to 100 %, the joined end of wire 2. Load 3 takes virtual segment 2,
    // since load 2 already holds number 1. With wire 3 gone, the former wires 5 and 6 are 4 and 5,
    // which loads 5 and 4 follow.
    EXPECT_EQ(load(1, objfield::Wire), 2.0f);
    EXPECT_EQ(load(1, objfield::PosPct), 100.0f);
    EXPECT_EQ(load(2, objfield::Wire), -1.0f);
    EXPECT_EQ(load(3, objfield::Wire), -2.0f);
    EXPECT_EQ(load(3, objfield::PosPct), 50.0f);
    EXPECT_EQ(load(4, objfield::Wire), 5.0f);  // the former wire 6
    EXPECT_EQ(load(4, objfield::PosPct), 0.0f);
    EXPECT_EQ(load(5, objfield::Wire), 4.0f);
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 1, 1), 4.0f);
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 2, 1), -2.0f);
    EXPECT_EQ(d.ObjPos(objtype::TLine, objfield::PosPct, 2, 1), 50.0f);
    // The moved items are placed: the load at the joined end of wire 2 is at its junction.
    EXPECT_EQ(load(1, objfield::UsedWire), 2.0f);
    EXPECT_EQ(load(1, objfield::WireSeg), 1.0f);

    // Only positions changed: result 1, change kind -6, the report without the source line.
    makeWires(d, {{0, 0, 1, 0, 4}, {1, 0, 1.2f, 0, 1}});
    // The items still refer to the earlier set of wires, so they are cleared before the new load
    // is added.
    DescArrayTools().ResizeSources(d, 0, true);
    DescArrayTools().ResizeTLines(d, 0, true);
    DescArrayTools().ResizeLoads(d, 0, true);
    addLoad(d, 2, 30);
    // Connected under the old engine first and converted after the switch, the same order as in
    // the round trip.
    useEngine(cetype::NEC2);
    connect(d);
    useEngine(cetype::NEC5D);
    port.clear();
    m_shell.kinds.clear();
    SplitToConventional(result, true);
    EXPECT_EQ(result, splitresult::Moved);
    EXPECT_EQ(m_shell.kinds, QList<int32_t>{-6});
    EXPECT_TRUE(port.asked().isEmpty());
    // The joined end is end 1 this time, so the load goes from 30 % to 0 %, and no message is
    // shown for it.
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::PosPct, 1, 1), 0.0f);
}

}  // namespace
