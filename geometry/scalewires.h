#pragma once

#include "geometry/geomports.h"

#include <array>
#include <cstdint>
#include <vector>

// Scaling wires about a centre point, with their diameters, gauges and insulation when asked.

struct ScaleRequest {
    std::vector<int> rows;  // zero-based
    float factor = 1;
    bool scaleDia = false;
    bool scaleAWG = false;
    bool scaleIns = false;
    int32_t axes = 7;        // bit 0 X, 1 Y, 2 Z
    int32_t centreKind = 1;  // 1 origin, 2 a wire, 3 a coordinate
    int32_t centreWire = 1;
    int32_t wireEnd = 1;            // 1, 2, 3 the midpoint
    std::array<float, 3> centre{};  // user units (metres times LenFactor)
};

// The command: asks (GetScaleParams), scales, recomputes every length and completes the change
// with the undo step "scale wires".
void RunScaleWires(bool& cancel);
// The Wires window's parameter gathering: the dialog until its range fits, then the working rows.
bool GetScaleParams(ScaleRequest& request);
// Scales the ends of the listed wires and, with scaleDia, their diameters (gauges to the nearest
// gauge with scaleAWG, insulation thickness with scaleIns).
void ScaleWires(const ScaleRequest& request);
// Whether every value the scaling writes stays a finite 32-bit float (and no diameter shrinks to
// zero).
bool ScaleResultsFit(const ScaleRequest& request);
// The gauge whose diameter lies nearest to d on a logarithmic scale; below 0 when d is larger
// than gauge 0.
int32_t NearestGauge(float d);
