/*
 * Checks the angle arithmetic behind pattern plots: normalising a range, counting its points,
 * turning a plot request into theta and phi ranges, fitting a step size and counting near-field
 * grid points. The functions return their results through reference parameters, so the tests
 * preset variables, call, and compare. Some results also depend on global state, such as the
 * description record, the pattern layout, the trace list and the near-field setup. Tests that
 * touch it reset it, since what is left behind would reach the next test.
 */
#include "model/plotangles.h"
#include "common/scripteddialogport.h"
#include "model/description.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotAngles, RangesAndCounts) {
    struct Range {
        float start, stop, a, b;
    };
    // The stop must not lie below the start, so that a plot can count upward across north: 350..10
    // becomes 350..370, and -90..90 becomes 270..450. Equal ends stay a single angle, and 0..360
    // keeps its full turn and does not collapse to 0..0.
    const Range ranges[] = {{350, 10, 350, 370},
                            {0, 360, 0, 360},
                            {-90, 90, 270, 450},
                            {10, 10, 10, 10},
                            {720, 30, 360, 720}};
    for (const Range& r : ranges) {
        float a = 0;
        float b = 0;
        NormalizeAngleRange(r.start, r.stop, a, b);
        EXPECT_EQ(a, r.a) << r.start << ".." << r.stop;
        EXPECT_EQ(b, r.b) << r.start << ".." << r.stop;
    }
    float start = 30, stop = 40, a = 0, b = 0;
    // With "F" first, the 30..40 passed in does not limit the range: it ends at 180 over ground,
    // where the lower half is missing, and at 360 in free space.
    SetPlotAngleRange("F", "R", "E", start, stop, a, b);
    EXPECT_EQ(b, 180.0f);
    SetPlotAngleRange("F", "F", "E", start, stop, a, b);
    EXPECT_EQ(b, 360.0f);
    // Set afresh so that the "P" case, which uses the given range, does not rest on what the
    // earlier calls left in these variables.
    start = 30;
    stop = 40;
    SetPlotAngleRange("P", "R", "E", start, stop, a, b);
    EXPECT_EQ(a, 30.0f);
    EXPECT_EQ(b, 40.0f);

    int32_t q90, q180, q270;
    // Positions count from 1, so 90 degrees at a step of 5 is point 90 / 5 + 1 = 19.
    GetQuadrantPoints(5, q90, q180, q270);
    EXPECT_EQ(q90, 19);
    EXPECT_EQ(q180, 37);
    EXPECT_EQ(q270, 55);
    GetQuadrantPoints(7, q90, q180, q270);
    EXPECT_EQ(q90, 13);
    EXPECT_EQ(q180, 27);
    EXPECT_EQ(q270, 40);
    // Both ends count: 360 / 5 + 1 = 73. The range 350..10 spans 20 degrees across zero and has 20
    // / 5 + 1 = 5 points.
    EXPECT_EQ(CountPlotPoints(0, 360, 5, true), 73);
    EXPECT_EQ(CountPlotPoints(350, 10, 5, false), 5);

    // cD starts at -7, a count that cannot occur, so that a call which leaves it alone can be
    // recognised.
    int32_t cA, cB, cC, n, cD = -7;
    GetPatternPointCounts(true, 5, "R", "E", cA, cB, cC, n, cD, 0, 0, q90, q180, q270);
    EXPECT_EQ(cA, 73);
    EXPECT_EQ(cB, 36);
    EXPECT_EQ(cC, 37);
    EXPECT_EQ(cD, 19);
    EXPECT_EQ(n, 37);
    GetPatternPointCounts(true, 5, "F", "A", cA, cB, cC, n, cD, 0, 0, q90, q180, q270);
    EXPECT_EQ(cC, 73);
    EXPECT_EQ(cD, 37);
    EXPECT_EQ(n, 73);
    cD = -7;
    // A 2D request counts its own range, 90 / 2 + 1 = 46, and must not touch cD.
    GetPatternPointCounts(false, 2, "F", "A", cA, cB, cC, n, cD, 0, 90, q90, q180, q270);
    EXPECT_EQ(n, 46);
    EXPECT_EQ(cA, 46);
    EXPECT_EQ(cB, 1);
    EXPECT_EQ(cD, -7);
}

TEST(PlotAngles, EnginePatternRequest) {
    struct Case {
        bool is3D;
        const char* ground;
        const char* plotType;
        float start, stop, gwDist, step, cut;
        int32_t nTheta, nPhi;
        float thetaStart, phiStart, thetaStep, phiStep;
        int32_t nPoints, nCuts;
    };
    // Theta is measured down from the zenith, so an elevation e becomes 90 - e. The cut 0..90
    // therefore starts at theta 90 and steps by -5, and elevation 10 becomes theta 80. A 3D
    // request over ground needs theta 0..90, 90 / 5 + 1 = 19 values; free space needs 0..180 and
    // so 37.
    const Case cases[] = {
        // elevation cut 0..90 step 5 at azimuth 30
        {false, "R", "E", 0, 90, 0, 5, 30, 19, 1, 90, 30, -5, 0, 19, 1},
        // azimuth cut at elevation 10, full circle
        {false, "F", "A", 0, 360, 0, 5, 10, 1, 73, 80, 0, 0, 5, 73, 1},
        // azimuth cut with a ground-wave distance: theta is the cut angle itself
        {false, "R", "A", 0, 360, 100, 10, 2, 1, 37, 2, 0, 0, 10, 37, 1},
        // 3D over ground and in free space
        {true, "R", "A", 0, 0, 0, 5, 0, 19, 73, 0, 0, 5, 5, 19, 73},
        {true, "F", "A", 0, 0, 0, 5, 0, 37, 73, 0, 0, 5, 5, 37, 73},
    };
    for (const Case& c : cases) {
        // copy, a and b complete the argument list; the table holds no expected values for them.
        QString copy;
        int32_t nTheta, nPhi, nPoints, nCuts;
        float thetaStart, phiStart, thetaStep, phiStep, a, b;
        GetRPAngles(c.is3D, c.ground, c.plotType, c.start, c.stop, c.gwDist, c.step, c.cut, copy,
                    nTheta, nPhi, thetaStart, phiStart, thetaStep, phiStep, nPoints, nCuts, a, b);
        EXPECT_EQ(nTheta, c.nTheta) << c.plotType << c.is3D;
        EXPECT_EQ(nPhi, c.nPhi) << c.plotType << c.is3D;
        EXPECT_EQ(thetaStart, c.thetaStart) << c.plotType << c.is3D;
        EXPECT_EQ(phiStart, c.phiStart) << c.plotType << c.is3D;
        EXPECT_EQ(thetaStep, c.thetaStep) << c.plotType << c.is3D;
        EXPECT_EQ(phiStep, c.phiStep) << c.plotType << c.is3D;
        EXPECT_EQ(nPoints, c.nPoints) << c.plotType << c.is3D;
        EXPECT_EQ(nCuts, c.nCuts) << c.plotType << c.is3D;
    }
    // Over ground an elevation below the horizon is mirrored above it: -10 and 350 are the same
    // direction and both give 10. An angle past the zenith, such as 100, stays.
    const std::pair<float, float> folds[] = {{-10, 10}, {350, 10}, {360, 0}, {100, 100}};
    for (const auto& [in, out] : folds) {
        float e = in;
        FoldAzPlotElevation(0, "A", "R", e);
        EXPECT_EQ(e, out) << in;
    }
    float e = -10;
    // Free space has a lower half, so the negative elevation is kept.
    FoldAzPlotElevation(0, "A", "F", e);
    EXPECT_EQ(e, -10.0f);
}

TEST(PlotAngles, FitPlotStep) {
    struct Case {
        float step;
        bool is3D;
        float minStep;
        float expected;
    };
    // A step that does not fit is lowered to one that divides 180: 7 becomes 6 (30 steps), 0.7
    // becomes 0.6 (300 steps). Above one degree only whole degrees are used, so 1.3 gives 1
    // although 1.2 would divide 180. In 3D, 4 becomes 3, since 4 does not divide 90, and nothing
    // goes below 1.
    const Case cases[] = {
        {7, false, 0.1f, 6},    {0.7f, false, 0.1f, 0.6f},  {4, true, 0.1f, 3},
        {5, false, 0.1f, 5},    {0.05f, false, 0.1f, 0.1f}, {90, false, 0.1f, 90},
        {0.03f, true, 0.1f, 1}, {0.005f, true, 0.1f, 1},    {0, true, 0.1f, 1},
        {0, false, 0, 0.1f},    {100, false, 0.1f, 90},     {1.3f, false, 0.1f, 1},
    };
    for (const Case& c : cases) {
        const float got = FitPlotStep(c.step, c.is3D, QString(), c.minStep, false);
        EXPECT_FLOAT_EQ(got, c.expected) << c.step << (c.is3D ? " 3D" : " 2D");
        // A step of zero could never get from start to stop, so even an input of 0 with a minimum
        // of 0 must come back positive.
        EXPECT_GT(got, 0.0f);
    }
    ScriptedDialogPort port;
    // The last argument asks for the message; the table above passes false and stays silent.
    FitPlotStep(7, false, "", 0.1f, true);
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_EQ(port.messages()[0], "2D Step Size decreased to 6 deg. (must go into 180 evenly).");

    resetCurDesc();
    resetPatternState();
    float step2D = 1, active = 0, step3D = 4;
    // The fitted 3D step goes both into its own variable and into the active one, so the two
    // cannot drift apart.
    FitStoredPlotStep(true, 90, step2D, active, step3D, 0.1f, false);
    EXPECT_EQ(step3D, 3.0f);
    EXPECT_EQ(active, 3.0f);
}

TEST(PlotAngles, ElevationOverGroundAndTypes) {
    resetCurDesc();
    resetPatternState();
    DescRec& r = curDesc().DescRecord;
    // Index 0 reads these two letters from the description record. The "P" counts as ground here,
    // and only the change to "F" further down makes the answer false.
    r.PlotTypeLetter = "E";
    r.GroundLetter = "P";
    EXPECT_TRUE(IsElevationOverGround(0));
    EXPECT_EQ(PlotTypeIndex(""), 2);
    EXPECT_EQ(PlotTypeIndex("A"), 1);
    EXPECT_FALSE(IsElevationOverGround(1));
    // Index 1 takes its plot type from the pattern layout and not from the description, so it was
    // false until this line.
    patternLayout().PlotTypeLetter = "E";
    EXPECT_TRUE(IsElevationOverGround(1));
    traceInfo().push_back({"R", "E"});
    EXPECT_TRUE(IsElevationOverGround(2));
    // The answer for index 2 changes with this second entry, so the checks must stay between the
    // two insertions.
    traceInfo().push_back({"F", "E"});
    EXPECT_FALSE(IsElevationOverGround(2));
    EXPECT_FALSE(IsElevationOverGround(3));
    r.GroundLetter = "F";
    EXPECT_FALSE(IsElevationOverGround(0));
    resetPatternState();
    resetCurDesc();
}

TEST(PlotAngles, NearFieldGrid) {
    // Both dimensions count from 1: the row is the coordinate, the columns are start, stop and
    // step.
    VArray<float, 2> range(1, 3, 1, 3);
    auto set = [&](int k, float start, float stop, float step) {
        range(k, 1) = start;
        range(k, 2) = stop;
        range(k, 3) = step;
    };
    nearFieldState().setup.GridCoordLetter = "S";
    set(1, 1, 1, 0);
    set(2, 0, 90, 10);
    set(3, 300, 60, 10);
    // Four elements so that the indexes 1 to 3 match the rows; element 0 is not checked.
    std::array<int32_t, 4> n{};
    // The third range crosses zero, 300..60, and has 120 / 10 + 1 = 13 points; the second has 10,
    // and the first, with equal ends and step 0, has one. The total is their product, 130.
    EXPECT_EQ(NFGridPoints(range, 10000, &n), 130);
    EXPECT_EQ(n[3], 13);
    EXPECT_EQ(n[2], 10);
    EXPECT_EQ(n[1], 1);
    nearFieldState().setup.GridCoordLetter = "R";
    EXPECT_EQ(NFGridPoints(range, 10000, &n), 10);  // rectangular: a reversed range is 1 point
    // The same 10 points exceed a limit of 5, which is reported as -1 and not as a shortened
    // count.
    EXPECT_EQ(NFGridPoints(range, 5), -1);
    set(1, 0, 1e9f, 1e-3f);
    // This range alone has about 1E12 steps, more than a 32-bit count can hold. It must be
    // refused, not wrapped round to a number that looks acceptable.
    EXPECT_EQ(NFGridPoints(range, 100000), -1);
    resetNearFieldState();
}

}  // namespace
