// The 3D pattern's logic: which slices the wire frame draws, slices taken from the pattern in
// plotting order, the maximum, folding over the zenith and the slice-type swap; the 2D cursor
// keys and the recalled-trace bookkeeping.
#include "pattern3dfixture.h"
#include "plotfixture.h"

#include "common/scripteddialogport.h"
#include "plot/plot3d.h"
#include "plot/plotfeed.h"
#include "plot/recalledtraces.h"
#include "plot/ui/frm3dslice.h"

namespace {

class Plot3DLogic : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        resetCurDesc();
        resetCalcResults();
        resetPatternState();
        resetPlot3DState();
    }
    void TearDown() override {
        resetCalcResults();
        resetPatternState();
        resetPlot3DState();
        resetCurDesc();
        PlotTest::TearDown();
    }
};

TEST_F(Plot3DLogic, WireFrameSlicesSkipTheZenithAndNadir) {
    struct Case {
        float step;
        bool freeSpace;
        int elevationSlices;
        int azimuthSlices;  // drawn
        int elPoints;
        int azPoints;
    };
    for (const Case& c : {Case{5, false, 36, 18, 37, 73}, Case{5, true, 36, 35, 73, 73},
                          Case{1, true, 180, 179, 361, 361}, Case{10, false, 18, 9, 19, 37}}) {
        SCOPED_TRACE(testing::Message() << c.step << (c.freeSpace ? " free" : " ground"));
        int e = 0;
        int a = 0;
        float highest = -1000;
        for (const SliceId& s : EnumerateSlices3D(c.step, c.freeSpace)) {
            if (s.skipped) {
                continue;
            }
            if (s.letter == "E") {
                ++e;
            } else {
                ++a;
                const float el = c.step * static_cast<float>(s.index - 1);
                highest = std::max(highest, el > 180 ? el - 360 : el);
            }
        }
        EXPECT_EQ(e, c.elevationSlices);
        EXPECT_EQ(a, c.azimuthSlices);
        EXPECT_FLOAT_EQ(highest, 90 - c.step);
        const Pattern3DCounts n = Pattern3DCountsFor(c.step, c.freeSpace);
        EXPECT_EQ(n.elPoints, c.elPoints);
        EXPECT_EQ(n.azPoints, c.azPoints);
    }
}

// Every point of a slice carries the pattern's value in the direction the slice says, on both
// halves of the great circle and below the horizon in free space.
TEST_F(Plot3DLogic, SlicesReadThePatternInTheirDirections) {
    const auto gain = [](float az, float el) {
        return static_cast<float>(std::fmod(az + 360.0f, 360.0f) / 10.0f + el / 100.0f);
    };
    for (bool freeSpace : {false, true}) {
        SCOPED_TRACE(freeSpace);
        fill3DPattern(5, freeSpace, gain);
        Pattern3D p = CurrentPattern3D();
        ASSERT_NE(p.pattern, nullptr);
        // Azimuth slice at 30 degrees elevation (index 7).
        const TraceArray a = PatternSliceTrace(p, "A", 7);
        ASSERT_EQ(a.UBound(1), 73);
        for (int i : {1, 10, 37, 40, 72}) {
            const float az = 5.0f * static_cast<float>(i - 1);
            EXPECT_FLOAT_EQ(a(i, 0), az);
            EXPECT_NEAR(a(i, 1), gain(az, 30), 1e-4) << i;
        }
        // The last point (360 degrees) is the first one again.
        EXPECT_NEAR(a(73, 1), a(1, 1), 1e-4);
        // Elevation slice at azimuth 20 (index 5): over the zenith it runs down at azimuth 200.
        const TraceArray e = PatternSliceTrace(p, "E", 5);
        EXPECT_NEAR(e(3, 1), gain(20, 10), 1e-4);
        EXPECT_NEAR(e(35, 1), gain(200, 10), 1e-4);
        EXPECT_NEAR(e(3, 3), gain(20, 10) - 6, 1e-4);
        // Azimuth 200 (index 41): the same great circle from the other side.
        const TraceArray back = PatternSliceTrace(p, "E", 41);
        EXPECT_NEAR(back(3, 1), gain(200, 10), 1e-4);
        EXPECT_NEAR(back(35, 1), gain(20, 10), 1e-4);
        if (freeSpace) {
            // Below the horizon: azimuth slice at -30 degrees (index 67 = 330 degrees).
            const TraceArray b = PatternSliceTrace(p, "A", 67);
            EXPECT_NEAR(b(5, 1), gain(20, -30), 1e-4);
            EXPECT_NEAR(b(50, 1), gain(245, -30), 1e-4);
            EXPECT_NEAR(e(60, 1), gain(20, -65), 1e-4);
            EXPECT_NEAR(back(60, 1), gain(200, -65), 1e-4);
        }
    }
}

TEST_F(Plot3DLogic, CursorGoesToTheMaximumForEitherSliceType) {
    fill3DPattern(5, true, lobe(200, 30));
    Pattern3D p = CurrentPattern3D();
    EXPECT_FLOAT_EQ(p.max3D, 10.0f);
    EXPECT_EQ(p.maxAzIndex, 41);  // 200 degrees
    EXPECT_EQ(p.maxElIndex, 7);   // 30 degrees
    Plot3DState& s = plot3DState();
    for (const char* letter : {"A", "E"}) {
        SCOPED_TRACE(letter);
        s.SliceLetter = letter;
        MoveCursorTo3DMax(p);
        const TraceArray t = PatternSliceTrace(p, s.SliceLetter, s.SliceIndex);
        EXPECT_FLOAT_EQ(t(s.CursorIndex, 1), 10.0f);
        EXPECT_FLOAT_EQ(t(0, 1), 10.0f);
    }
    // The elevation slice holds azimuths 0..175: 200 degrees is the far half of azimuth 20.
    EXPECT_EQ(s.SliceIndex, 5);
    EXPECT_EQ(s.CursorIndex, 31);
}

TEST_F(Plot3DLogic, SliceTypeSwapKeepsTheCursorPointAndFoldsOverTheZenith) {
    fill3DPattern(5, true, lobe(100, 20));
    const Pattern3D p = CurrentPattern3D();
    const Pattern3DCounts c = Pattern3DCountsFor(5, true);
    Plot3DState& s = plot3DState();
    s.HighlightOn = true;
    s.SliceLetter = "A";
    s.SliceIndex = 5;    // elevation 20
    s.CursorIndex = 49;  // azimuth 240
    const float before = PatternSliceTrace(p, "A", 5)(49, 1);
    EXPECT_TRUE(SetSliceLetter("E", c));
    EXPECT_EQ(s.SliceIndex, 13);   // azimuth 60 ...
    EXPECT_EQ(s.CursorIndex, 33);  // ... read over the zenith: 160 degrees of its circle
    EXPECT_FLOAT_EQ(PatternSliceTrace(p, "E", s.SliceIndex)(s.CursorIndex, 1), before);
    EXPECT_TRUE(SetSliceLetter("A", c));
    // Elevation 160 is beyond the zenith: the slice at 20 degrees, the cursor half a turn on.
    EXPECT_EQ(s.SliceIndex, 5);
    EXPECT_EQ(s.CursorIndex, 49);
    EXPECT_FALSE(SetSliceLetter("A", c));
    // Folding with force: an elevation index of 120 degrees becomes 60, the cursor turns 180.
    s.SliceIndex = 25;
    s.CursorIndex = 5;
    FoldSliceOverZenith(true, c);
    EXPECT_EQ(s.SliceIndex, 13);
    EXPECT_EQ(s.CursorIndex, 41);
}

TEST_F(Plot3DLogic, DragTurnsTheSharedViewAngles) {
    Plot3DState& s = plot3DState();
    s.ScreenHeightPx = 720;
    viewAngles().ViewElevation = 0.5235988f;
    viewAngles().ViewAzimuth = 0.5235988f;
    UpdateViewTrig();
    Begin3DRotation(100, 100);
    Record3DRotationPoint(110, 280);  // 180 pixels down: 180 degrees; 10 right: -10 degrees
    ApplyPendingRotation();
    EXPECT_NEAR(viewAngles().ViewElevation / 0.017453292f, 210.0f, 1e-3);
    EXPECT_NEAR(viewAngles().ViewAzimuth / 0.017453292f, 20.0f, 1e-3);
    EXPECT_FALSE(s.RotationPending);
    viewAngles() = ViewAngles{};
    UpdateViewTrig();
}

TEST_F(Plot3DLogic, CursorKeysStepAndWrap) {
    struct Case {
        int i, n, key;
        bool bearing, full;
        int expected;
    };
    // 38 Up, 40 Down, 33 PageUp, 34 PageDown.
    for (const Case& c : {Case{72, 73, 38, false, true, 1}, Case{1, 73, 40, false, true, 72},
                          Case{1, 73, 34, false, true, 68}, Case{72, 73, 40, true, true, 1},
                          Case{1, 73, 38, true, true, 72}, Case{35, 37, 33, false, false, 1},
                          Case{3, 37, 34, false, false, 37}, Case{10, 37, 37, false, false, 10},
                          Case{10, 37, 38, false, false, 11}}) {
        EXPECT_EQ(Next2DCursorIndex(c.i, c.n, c.key, c.bearing, c.full), c.expected)
            << c.i << " " << c.key;
    }
}

TEST_F(Plot3DLogic, SliceChooserRanges) {
    struct Case {
        bool azimuth, freeSpace;
        int min, max;
    };
    for (const Case& c : {Case{false, false, 1, 72}, Case{true, false, 1, 19},
                          Case{true, true, -17, 19}, Case{false, true, 1, 72}}) {
        int lo = 0;
        int hi = 0;
        SliceBarRange(c.azimuth, 5, c.freeSpace, lo, hi);
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(hi, c.max);
    }
}

// Recalled traces: colours repeat every ten, the field map's defaults, removal keeps the active
// trace, and a trace without the field cannot become active.
TEST_F(Plot3DLogic, RecalledTraceBookkeeping) {
    loadDipole();
    EXPECT_EQ(TraceColorSlot(1), 1);
    EXPECT_EQ(TraceColorSlot(11), 1);
    EXPECT_EQ(TraceColorSlot(10), 10);
    Plot2DData& d = plot2DData();
    d.FieldChoice = 3;
    BuildFieldMenuMap(false);
    EXPECT_EQ(CurrentFieldMenuItem(), 3);  // "&Horiz"
    BuildFieldMenuMap(true);
    EXPECT_EQ(fieldMenuMap()[3], 2);  // with a ground wave "&Vert"
    d.FieldChoice = 1;
    BuildFieldMenuMap(false);
    int32_t lo = 0;
    int32_t hi = 0;
    FieldMenuRange(7, false, lo, hi);
    EXPECT_EQ(lo, 6);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(MultTraceFieldColumn(4, true), -1);
    EXPECT_EQ(MultTraceFieldColumn(4, false), 18);

    for (int k = 1; k <= 4; ++k) {
        PlotTrace t;
        t.data = makeTrace(5, [k](float) { return static_cast<float>(k); });
        t.info.Title = QStringLiteral("T%1").arg(k);
        EXPECT_EQ(AddRecalledTrace(t), k);
    }
    ASSERT_TRUE(SelectDisplayedTrace(3, true));
    RemoveRecalledTrace(2);
    EXPECT_EQ(d.ActiveTrace, 2);
    EXPECT_EQ(d.traces[2].info.Title, "T3");
    EXPECT_EQ(CurrentTraceRows().size(), 5u);
    RemoveRecalledTrace(2);
    EXPECT_EQ(d.ActiveTrace, 0);

    // A ground-wave trace has no circular field.
    PlotTrace gw;
    gw.data = makeTrace(
        5, [](float) { return 1.0f; }, 0, 360, 20);
    gw.info.GroundWave = true;
    const int32_t k = AddRecalledTrace(gw);
    d.FieldChoice = 5;
    BuildFieldMenuMap(false);
    ApplyMultTraceField();
    EXPECT_FALSE(TraceHasField(k));
    EXPECT_FALSE(d.traces[static_cast<size_t>(k)].hasField);
    ScriptedDialogPort port;
    EXPECT_FALSE(SelectDisplayedTrace(k, true));
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_EQ(port.messages()[0], "No valid data for the specified field for this trace");
    EXPECT_EQ(d.ActiveTrace, 0);
}

}  // namespace

namespace {

// The wire frame's fast path draws the very points of the slice traces.
TEST_F(Plot3DLogic, WireFrameProjectionMatchesTheSliceTraces) {
    for (bool freeSpace : {false, true}) {
        fill3DPattern(5, freeSpace, lobe(130, 40));
        viewAngles().ViewElevation = 0.3f;
        viewAngles().ViewAzimuth = 2.0f;
        UpdateViewTrig();
        const Pattern3D p = CurrentPattern3D();
        const WireFrameProjector fast(p);
        ASSERT_TRUE(fast.usable());
        std::vector<Point2> quick;
        std::vector<Point3> points;
        for (const SliceId& id : EnumerateSlices3D(p.step, p.freeSpace)) {
            fast.project(id.letter, id.index, quick);
            Slice3DPoints(p, id.letter, id.index, PatternSliceTrace(p, id.letter, id.index),
                          p.column, points);
            ASSERT_EQ(quick.size(), points.size()) << id.letter.toStdString() << id.index;
            for (size_t i = 0; i < points.size(); ++i) {
                Point2 q;
                ProjectPoint3D(points[i], q, true, Point3{}, 1.0f);
                ASSERT_NEAR(quick[i].x, q.x, 1e-4);
                ASSERT_NEAR(quick[i].y, q.y, 1e-4);
            }
        }
    }
    viewAngles() = ViewAngles{};
    UpdateViewTrig();
}

}  // namespace
