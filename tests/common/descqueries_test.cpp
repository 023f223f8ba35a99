/*
 * Checks the functions that answer questions about a description: segment numbers and distances,
 * stub ends, source and load counts, virtual segments and frequency values. Each test builds a
 * small description, sizing its arrays with DescArrayTools before filling them, and passes the
 * arrays on. Wires, sources, loads and lines count from 1. The ground wave check reads the shared
 * current description instead, which is reset first.
 */
#include "model/descqueries.h"
#include "model/descarraytools.h"

#include <gtest/gtest.h>

namespace {

// Segments are numbered through all wires, so 11, 5 and 3 segments give wire 1 the numbers 1 to
// 11, wire 2 12 to 16 and wire 3 17 to 19.
Description threeWires() {
    Description d;
    DescArrayTools().ResizeWires(d, 3, false);
    const int segs[] = {11, 5, 3};
    for (int w = 1; w <= 3; ++w) {
        d.WireSegs(w) = segs[w - 1];
    }
    return d;
}

TEST(DescQueries, SegmentNumbering) {
    const Description d = threeWires();
    // Tries the numbers on both sides of each border between wires. Numbers below 1 or above 19
    // belong to no wire and give 0.
    const std::pair<int, int> cases[] = {{11, 1}, {12, 2}, {16, 2}, {17, 3}, {19, 3},
                                         {20, 0}, {0, 0},  {-3, 0}, {1, 1}};
    for (const auto& [seg, wire] : cases) {
        EXPECT_EQ(WireOfSeg(seg, 3, d.WireSegs), wire) << seg;
    }
    // 11 + 5 = 16, which is also the number of the last segment of wire 2.
    EXPECT_EQ(SumWireSegs(2, d.WireSegs), 16);
    EXPECT_EQ(SumWireSegs(0, d.WireSegs), 0);
}

TEST(DescQueries, SegmentLengthAndDistance) {
    Description d = threeWires();
    d.WireLength(1) = 11.0f;
    // A length of 11 over 11 segments gives 1. The wire numbers 4 and 0 below lie outside the
    // three wires and give 0.
    EXPECT_EQ(GetSegLength(1, 3, d.WireLength, d.WireSegs), 1.0f);
    EXPECT_EQ(GetSegLength(4, 3, d.WireLength, d.WireSegs), 0.0f);
    EXPECT_EQ(GetSegLength(0, 3, d.WireLength, d.WireSegs), 0.0f);
    d.WireSegs(2) = 0;  // a wire without segments has no segment length
    EXPECT_EQ(GetSegLength(2, 3, d.WireLength, d.WireSegs), 0.0f);
    // Restored because the distances below depend on the numbering: with no segments on wire 2,
    // segment 17 would not be the first of wire 3.
    d.WireSegs(2) = 5;
    // Wire 1 along x from 0 to 11, wire 3 along y at x = 0 from 0 to 3.
    d.WireEnds(1, 2, 1) = 11.0f;
    d.WireEnds(2, 2, 3) = 3.0f;
    // Distances run between segment centres: 0.5 and 5.5 on wire 1 are 5 apart. Segment 17 has its
    // centre at y = 0.5, so its distance from (0.5, 0) is the root of 0.25 + 0.25.
    EXPECT_FLOAT_EQ(SegDistance(1, 6, 3, d.WireEnds, d.WireSegs), 5.0f);
    EXPECT_FLOAT_EQ(SegDistance(1, 17, 3, d.WireEnds, d.WireSegs), std::sqrt(0.5f));
}

TEST(DescQueries, StubEndsAndCounts) {
    Description d;
    DescArrayTools tools;
    tools.ResizeTLines(d, 2, false);
    d.ObjPos(objtype::TLine, objfield::Stub, 1, 1) = static_cast<float>(kStubShorted);
    d.ObjPos(objtype::TLine, objfield::Stub, 1, 2) = static_cast<float>(kStubOpen);
    d.ObjPos(objtype::TLine, objfield::Stub, 2, 2) = static_cast<float>(kStubShorted);
    float shorted = -1;
    float stub = -1;
    EXPECT_EQ(GetTLStubEnds(1, d.ObjPos, shorted, stub), 0);
    EXPECT_EQ(shorted, 1.0f);
    EXPECT_EQ(stub, 1.0f);
    EXPECT_EQ(GetTLStubEnds(2, d.ObjPos, shorted, stub), kStubShorted);
    EXPECT_EQ(shorted, 2.0f);
    EXPECT_EQ(stub, 2.0f);
    EXPECT_EQ(CountStubEnds(2, d.ObjPos), 3);
    EXPECT_EQ(GetStubEndCode(1, 2, d.ObjPos), 0);

    tools.ResizeSources(d, 5, false);
    const char* kinds[] = {"V", "J", "I", "W", "X"};
    for (int i = 1; i <= 5; ++i)
        d.SrcType(i) = kinds[i - 1];
    int32_t nV, nI, nW, nJ, nPorts;
    CountSourceKinds(5, d.SrcType, nV, nI, nW, nJ, nPorts);
    EXPECT_EQ(nV, 1);
    EXPECT_EQ(nI, 1);
    EXPECT_EQ(nW, 1);
    EXPECT_EQ(nJ, 1);
    // Five sources give six ports, so ports cannot be taken as one per source. "X" enters none of
    // the four kind counts.
    EXPECT_EQ(nPorts, 6);

    tools.ResizeLoads(d, 3, false);
    d.LoadConn(1) = "P";
    d.LoadConn(2) = "S";
    d.LoadConn(3) = "p";
    // Upper and lower case differ here: of "P" and "p" only one is counted.
    EXPECT_EQ(NumParLoads(3, d.LoadConn), 1);
}

TEST(DescQueries, VirtualSegments) {
    Description d;
    DescArrayTools tools;
    tools.ResizeSources(d, 1, false);
    tools.ResizeLoads(d, 2, false);
    tools.ResizeTLines(d, 1, false);
    // A negative wire number marks a virtual segment. Source and load use 7 and 5; the line adds 5
    // again and 2. Repeats count once, so there are 2 without lines and 3 with them.
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = -7;
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = -5;
    d.ObjPos(objtype::Load, objfield::Wire, 1, 2) = 3;
    d.ObjPos(objtype::TLine, objfield::Wire, 1, 1) = -5;
    d.ObjPos(objtype::TLine, objfield::Wire, 2, 1) = -2;
    EXPECT_EQ(CountVirtualSegs(d.ObjPos, d.DescRecord, false), 2);
    EXPECT_EQ(CountVirtualSegs(d.ObjPos, d.DescRecord, true), 3);
    VArray<int32_t, 1> segs;
    int32_t n = 0;
    GetVirtualSegArray(d.ObjPos, d.DescRecord, segs, n, true);
    ASSERT_EQ(n, 3);
    // The numbers come back positive and in rising order, whatever order the objects had.
    EXPECT_EQ(segs(1), 2);
    EXPECT_EQ(segs(2), 5);
    EXPECT_EQ(segs(3), 7);
    // None in use: the array is left as it was.
    Description none;
    GetVirtualSegArray(none.ObjPos, none.DescRecord, segs, n, true);
    EXPECT_EQ(n, 0);
    // The array still has its three old entries, so a caller must go by n and not by the array's
    // bounds.
    EXPECT_EQ(segs.UBound(), 3);
}

TEST(DescQueries, FrequencyValues) {
    EXPECT_EQ(ValidFreqMHz(0), 299.7925f);
    EXPECT_EQ(ValidFreqMHz(-5), 299.7925f);
    EXPECT_EQ(ValidFreqMHz(14), 14.0f);
    EXPECT_EQ(ZeroIfUnderMilliWL(0.0005f, 299.792458f, 299792458), 0.0f);
    // The wavelength is 1 here, so the limit is 0.001. The limit itself is kept; smaller and
    // negative values become 0.
    EXPECT_EQ(ZeroIfUnderMilliWL(0.001f, 299.792458f, 299792458), 0.001f);
    EXPECT_EQ(ZeroIfUnderMilliWL(-1.0f, 299.792458f, 299792458), 0.0f);
    // Widening 0.1f directly would give about 0.1000000015 and fail this comparison, so the float
    // has to be taken as the decimal 0.1.
    EXPECT_DOUBLE_EQ(OmegaFromMHz(6.28318530717958, 0.1f), 0.1 * 6.28318530717958e6);
    resetCurDesc();
    curDesc().DescRecord.GndWaveDist = 100;
    EXPECT_TRUE(IsGroundWaveOn(-2));
    EXPECT_FALSE(IsGroundWaveOn(0));
    curDesc().DescRecord.GndWaveDist = 0;
    EXPECT_FALSE(IsGroundWaveOn(-2));
    Description d;
    float wl = 0;
    RefreshFreqValues(d, 299792458.0, 6.28318530717958, 299.792458f, wl, true);
    EXPECT_FLOAT_EQ(wl, 1.0f);
}

TEST(DescQueries, IndicesFitWireArrays) {
    Description d = threeWires();
    // Both indices count: 0 is accepted as the first beside 3 but not beside 0, and beside 1 a
    // first index of 2 fits while 4 does not.
    EXPECT_TRUE(IndicesFitWireArrays(0, 3, d.WireDia, d.WireGauge, d.WireSegs, d.WireInsul));
    EXPECT_TRUE(IndicesFitWireArrays(2, 1, d.WireDia, d.WireGauge, d.WireSegs, d.WireInsul));
    EXPECT_FALSE(IndicesFitWireArrays(4, 1, d.WireDia, d.WireGauge, d.WireSegs, d.WireInsul));
    EXPECT_FALSE(IndicesFitWireArrays(0, 0, d.WireDia, d.WireGauge, d.WireSegs, d.WireInsul));
}

}  // namespace
