#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>
#include <vector>

// The segmentation guidelines of the method of moments, the geometry and segmentation check
// list ("frmGLC") built from them and from the geometry check, and automatic segmentation.

// Maximum segment lengths in wavelengths, set by SetSegGuidelineLimits for the current engine.
struct SegGuidelines {
    float SegMaxConservWl = 0.05f;
    float SegMaxRecommWl = 0.12f;
};
SegGuidelines& segGuidelines();
void SetSegGuidelineLimits();

// Guideline codes per wire.
namespace segcode {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t LongConserv = 11;
inline constexpr int32_t RatioConserv = 12;
inline constexpr int32_t TooShort = 20;
inline constexpr int32_t TooLong = 21;
inline constexpr int32_t RatioTooSmall = 22;
}  // namespace segcode

// codes and guidelineWavelength re-created as 1..wire count.
void ClassifyWireSegs(bool minimumOnly, VArray<int32_t, 1>& codes, int32_t& errorCount,
                      int32_t& warningCount, VArray<float, 1>& guidelineWavelength);

// Wire directions within tolerance of parallel (1 - |dA . dB| <= tolerance, in 32-bit float).
bool WiresCollinear(int32_t wireA, int32_t wireB, float tolerance);
// 3 one-segment wire, 1 first segment, 2 last segment, 0 an inner one.
int32_t SegEndCode(int32_t wire, int32_t& segment);
// "Load 5: Adjacent segment not in line" from the code in ObjPos field 7; "" for other codes.
QString PortFindingText(int32_t objType, int32_t item, int32_t end, int32_t split);
// Findings on the segments of sources, loads and two-port items; texts re-created 0..count
// (at most maxTexts kept), codes written into ObjPos field 7.
void CheckPortSegments(const VArray<int32_t, 1>& codes, VArray<QString, 1>& texts, int32_t maxTexts,
                       int32_t& count);

// Builds and shows the check list: kind 1 segmentation, 2 geometry, 3 both; result 0 nothing
// found, 1 segmentation findings, 2 geometry problems, 3 both. geometryFlag: the geometry
// check's junction flag.
void RunGeometrySegCheck(bool quietIfClean, int32_t kind, int32_t& result, bool portOnly,
                         bool reuseGeometry, bool fullDisplay, bool& geometryFlag);

// The geometry check in list mode over all wires for the check list and the run driver.
// problems is cleared again when only centre-in-wire warnings were found and the description
// allows them. progressMode as CheckGeometry's.
void RunGeomCheckForList(int32_t progressMode, bool& problems, bool& warningsOnly, bool& junctions);

// The last check list as built (lines 1..n with colours), kept for tests and reuse.
struct SegCheckListView {
    std::vector<QString> lines;  // index 0 unused
    std::vector<int32_t> colors;
};
SegCheckListView lastSegCheckList();

// Automatic segmentation. mode < 0: wire -mode only; 1 all wires, changing only those outside
// the limits; else all wires. unmet: some wire could not be brought within the guidelines.
void AutoSegmentWires(int32_t mode, bool conservative, bool& unmet, bool& changed,
                      bool noCentreKeep);
