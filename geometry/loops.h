#pragma once

#include "geometry/createports.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Regular polygon loops: the loop tool (creation code 37) and the resizing of an existing closed
// loop about its centre.

// The wires of the loop last created or resized (first, last; 0 none), for the next resize.
struct LoopState {
    std::array<int32_t, 2> LastLoopRange{0, 0};
};
LoopState& loopState();
void resetLoopState();

// sizes: 0 circumference, 1 side, 2 circumscribed-circle diameter; the two others than kind
// follow from sizes[kind] for n sides.
void ConvertLoopSize(int32_t n, int32_t kind, std::array<double, 3>& sizes);
// Appends the polygon (centred on the local origin, in the local x-y plane) after the wires.
void BuildLoopWires(float diaGauge, int32_t sides, int32_t segsPerSide, int32_t orientation,
                    float circumDia);
// Turns the run from the local plane into the plane of the axis (1 X, 2 Y upright, 3 Z flat).
void OrientLoopWires(int32_t firstWire, int32_t count, int32_t axis);
// The tool. newCount: wires appended.
void CreateLoop(bool& cancel, int32_t& newCount);

// The Create Loop dialog's defaults and remembered values ("LoopVals"); sizeKind 0..2 and the
// three sizes (metres) as doubles.
struct LoopDialogState {
    LoopDialogValues v;
    int32_t sizeKind = 0;
    std::array<double, 3> sizes{};  // circumference, side, diameter
};
LoopDialogState LoopDefaults();
LoopDialogState LoadLoopValues();
void SaveLoopValues(const LoopDialogState& s);

// Loop resize. Bits of the check word.
namespace loopcheck {
inline constexpr int32_t NoValidWire = 1 << 0;
inline constexpr int32_t FewerThan3 = 1 << 1;
inline constexpr int32_t OpenEnd = 1 << 2;
inline constexpr int32_t Grounded = 1 << 3;
inline constexpr int32_t MultiJunction = 1 << 4;
inline constexpr int32_t LeavesList = 1 << 5;
inline constexpr int32_t NotALoop = 1 << 15;
}  // namespace loopcheck

// rows: zero-based rows; 0 when they form a usable closed loop.
int32_t CheckLoopWires(int32_t first, int32_t count, const std::vector<int>& rows);
// The error list lines of a check word (first line message 410, an empty line, then the faults).
QStringList LoopCheckLines(int32_t flags);
double SnapNearZero(double x);
void WireListSpan(const std::vector<int>& wires, int32_t& lo, int32_t& hi);
// Present circumference, average side and approximate diameter of the listed wires.
std::array<double, 3> CalcCurrentLoopSize(const std::vector<int>& wires);
// Scales the listed wires about the mean of their end-1 points.
void ScaleLoopWires(const std::vector<int>& wires, double factor);
void ResizeLoop(bool& cancel);
// Item operation 20: the resize and its completion.
void RunChangeLoopSize(bool& cancel);

// The Change Loop Size dialog's arithmetic. operation 0 multiply, 1 change by, 2 change to;
// factor: a multiplier, or metres. valid comes back false for a factor the operation refuses.
struct ModifyLoopState {
    int32_t dimension = 0;
    int32_t operation = 0;
    double factor = 1;
};
ModifyLoopState LoadModifyLoopValues();
void SaveModifyLoopValues(const ModifyLoopState& s);
// New sizes from the present ones (n wires).
std::array<double, 3> CalcNewLoopSize(int32_t n, const std::array<double, 3>& present,
                                      const ModifyLoopState& s);
