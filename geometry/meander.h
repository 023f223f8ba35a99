#pragma once

#include "common/varray.h"
#include "geometry/createports.h"

#include <array>
#include <cstdint>
#include <vector>

// Meander lines: a chain of straight wires that advances along an axis while it swings across
// a width axis, starting and ending on the centre line (creation code 39).

// The width axis (1 x, 2 y, 3 z) of |axisCode| and the plane index.
int32_t MeanderWidthAxis(int32_t axisCode, int32_t plane);
// counts: side wires, width wires. segments (1..4N+1) and coords (1..3, 1..2, 1..4N+1) are
// re-created and filled, end 1 at the origin, end 2 at sign(axisCode) x L along the axis;
// without a cycle they are left empty.
void GenerateMeander(float width, int32_t cycles, float totalLength,
                     const std::array<int32_t, 2>& counts, int32_t axisCode, int32_t plane,
                     VArray<int32_t, 1>& segments, VArray<double, 3>& coords);
void RunCreateMeander(bool& cancel, int32_t& newCount);

// The dialog's remembered values ("MeanderVals"); reserved holds items 2, 5, 6, 7, 9 and 16.
struct MeanderDialogState {
    MeanderDialogValues v;
    std::array<int32_t, 6> reserved{};
};
void SetMeanderDefaults(MeanderDialogState& s);
MeanderDialogState LoadMeanderVals();
void SaveMeanderVals(const MeanderDialogState& s);
// The largest cycle count whose wires the tables can take.
int32_t MaxMeanderCycles();
