#include "patternfixture.h"

namespace {

using PatternTraces = PatternFixture;

// Where point j of a slice lies in a 3-D pattern of 1-degree steps (180 cuts; 361 points per cut
// in free space, 181 over ground).
TEST_F(PatternTraces, SlicePointsInTheThreeDimensionalPattern) {
    struct Case {
        const char* letter;
        int pointsPerCut;
        int slice;  // the slice's fixed-angle index
        int j;      // point of the slice
        int cut, point;
    };
    const Case cases[] = {
        // Azimuth slice at elevation 10 in free space: azimuths 0..179 from their own cut,
        // 180..359 from the opposite side of the circle, 360 repeats azimuth 0.
        {"A", 361, 11, 1, 1, 11},
        {"A", 361, 11, 180, 180, 11},
        {"A", 361, 11, 181, 1, 171},
        {"A", 361, 11, 360, 180, 171},
        {"A", 361, 11, 361, 1, 11},
        // Elevation slice at azimuth 199 over ground: cut 20 read backwards.
        {"E", 181, 200, 1, 20, 181},
        {"E", 181, 200, 181, 20, 1},
        // Elevation slice at azimuth 30: cut 31 forwards.
        {"E", 181, 31, 45, 31, 45},
    };
    for (const Case& c : cases) {
        int cut = 0;
        int point = 0;
        const int tracePoints = QString(c.letter) == "A" ? 361 : c.pointsPerCut;
        GetTraceIndexRange(c.letter, tracePoints, c.pointsPerCut, 180, 181, c.slice, c.j, cut,
                           point);
        EXPECT_EQ(cut, c.cut) << c.letter << " " << c.slice << " " << c.j;
        EXPECT_EQ(point, c.point) << c.letter << " " << c.slice << " " << c.j;
    }
}

TEST_F(PatternTraces, AngleSpanOfATrace) {
    patternView().PlotStart = 350;
    patternView().PlotStop = 370;
    struct Case {
        const char* letter;
        bool is3D;
        const char* ground;
        float start, stop;
    };
    const Case cases[] = {{"E", true, "R", 0, 180},
                          {"A", true, "R", 0, 360},
                          {"E", true, "F", 0, 360},
                          {"A", false, "R", 350, 370}};
    for (const Case& c : cases) {
        float start = -1;
        float stop = -1;
        GetTraceAngleSpan(c.letter, start, stop, c.is3D, -1e10f, -1e10f, c.ground);
        EXPECT_EQ(start, c.start) << c.letter << c.is3D << c.ground;
        EXPECT_EQ(stop, c.stop) << c.letter << c.is3D << c.ground;
    }
}

// Trace angles wrap into 0..360; derived columns come from their sources; a column without data
// keeps its zeros and the no-value maximum.
TEST_F(PatternTraces, TraceAnglesAndDerivedColumns) {
    makePattern(
        "A", 5,
        [](int column, float angle) {
            switch (column) {
                case 8:
                    return 6.0f;
                case 9:
                    return 2.0f;
                case 12:
                    return angle == 350 ? 0.0f : 0.5f;
                case 13:
                    return 3.0f;
                case 14:
                    return 4.0f;
                default:
                    return 1.0f;
            }
        },
        350, 370);
    calcResults().FarFieldPattern(0, 7, 1) = 0;  // column 7 carries no data
    VArray<float, 2> t;
    BuildTrace(5, 5, t, 0, 350, SliceMapping{}, calcResults().FarFieldPattern,
               traceselect::ColumnList, {22, 23, 24, 7});
    ASSERT_EQ(t.UBound(1), 5);
    EXPECT_EQ(t(0, 0), 5.0f);
    const float angles[] = {350, 355, 360, 5, 10};
    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(t(j, 0), angles[j - 1]) << j;
        EXPECT_FLOAT_EQ(t(j, 1), 5.0f);  // total field from 3 and 4
        EXPECT_FLOAT_EQ(t(j, 2), 4.0f);  // axial ratio in dB: 6 - 2
        EXPECT_EQ(t(j, 4), 0.0f);
    }
    EXPECT_EQ(t(1, 3), 1e10f);  // no minor axis: the major/minor ratio has no bound
    EXPECT_EQ(t(2, 3), 2.0f);
    EXPECT_EQ(t(0, 4), kNoPatternValue);
    // A ground-wave pattern has no derived columns: zeros, maximum 0 kept as no maximum.
    BuildTrace(5, 5, t, 1, 350, SliceMapping{}, calcResults().FarFieldPattern,
               traceselect::ColumnList, {22});
    EXPECT_EQ(t(3, 1), 0.0f);
}

TEST_F(PatternTraces, MaximaOfTheFieldTypes) {
    // A free-space cut whose largest total lies only at the closing 360 degrees, an H column with
    // two equal peaks, and no vertical data.
    makePattern("A", 90, [](int column, float angle) {
        if (column == 1) {
            return angle == 360 ? 9.0f : angle / 100;
        }
        if (column == 2) {
            return angle == 90 || angle == 270 ? 4.0f : 1.0f;
        }
        return -5.0f;
    });
    calcResults().FarFieldPattern(0, 3, 1) = 0;
    FindPatternMaxima(5, 1, 0, "F", calcResults().FarFieldPattern);
    const FieldTypeMaxima& total = FieldTypeMaximaTable()[1];
    EXPECT_FLOAT_EQ(total.MaxGain, 2.7f);  // point 5 repeats point 1 in free space
    EXPECT_EQ(total.MaxPoint, 4);
    const FieldTypeMaxima& vht = FieldTypeMaximaTable()[2];
    EXPECT_FLOAT_EQ(vht.CompMax[2], 4.0f);
    EXPECT_EQ(vht.CompMaxPoint[2], 2);  // the earlier of two equal peaks
    EXPECT_EQ(vht.CompMax[3], kNoPatternValue);
    EXPECT_EQ(vht.CompMaxPoint[3], 1);
    // Over ground the last point counts.
    FindPatternMaxima(5, 1, 0, "R", calcResults().FarFieldPattern);
    EXPECT_FLOAT_EQ(FieldTypeMaximaTable()[1].MaxGain, 9.0f);
    EXPECT_EQ(FieldTypeMaximaTable()[1].MaxPoint, 5);
    // Field types 5 and 6 take their circular column as their maximum.
    EXPECT_EQ(FieldTypeMaximaTable().size(), 8u);
    EXPECT_FLOAT_EQ(FieldTypeMaximaTable()[5].MaxGain, -5.0f);
}

}  // namespace
