#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Wire grids and boxes: a parallelogram filled with a mesh of one-segment wires one mesh step
// long, or a closed box of such meshes (creation code 38). Lengths in metres, 32-bit floats.

using Vec3 = std::array<float, 3>;

// What the grid dialog hands over. Edge flags: 0 the side A edge through C1, 1 the edge
// parallel to A through C3, 2 the side B edge through C1, 3 the edge parallel to B through C2.
struct GridSpec {
    std::array<Vec3, 3> corners{};  // C1, C2 (side A), C3 (side B)
    Vec3 A{};
    Vec3 B{};
    float lenA = 0;
    float lenB = 0;
    std::array<float, 3> spacing{};  // along A, along B, across the depth
    std::array<float, 3> dia{};
    std::array<bool, 4> edges{true, true, true, true};
    bool box = false;
    float depth = 0;
    bool outOfPage = true;  // second plane on the side of B x A
};

// A and B and their lengths from the corners.
void CalcGridSides(GridSpec& g);
// Cells of a side: Int(length / spacing + 0.999).
int32_t GridCells(float length, float spacing);
// Shape check and count: code -1 side A or -2 side B too short (at most Wavelength / 1000),
// -3 sides in line, 10 a spacing that gives no cell, 12 more wires than the limit (or an
// arithmetic overflow); else 0 with the count of new wires.
int32_t CheckGridShape(const GridSpec& g, int32_t limit, int32_t& count);
int32_t CountFaceWires(int32_t k1, int32_t k2, const std::array<bool, 4>& flags, int32_t& failure);
int32_t CountGridWires(const GridSpec& g, int32_t limit, int32_t& errorCode);
// Appends the wires; newCount: wires made.
void BuildWireGrid(const GridSpec& g, int32_t& newCount);
// One face spanned by directions 1 and 2 (face index 1 at the origin, 2 displaced by
// offsets[1]).
void AddGridFace(int32_t faceIndex, float spacing1, float spacing2, int32_t k1, int32_t k2,
                 float dia1, float dia2, const std::array<bool, 4>& flags, const Vec3& origin,
                 const std::array<Vec3, 2>& offsets, const Vec3& step1, const Vec3& step2,
                 int32_t& added);

// The grid dialog's remembered values ("GridVals").
struct GridDialogState {
    bool box = false;
    std::array<bool, 4> edges{true, true, true, true};
    bool kept = false;
    int32_t spacingUnit = 2;  // 1 user length unit, 2 wavelengths, 3 total segments
    int32_t planeLoc = 1;     // 1 out of page, 2 into page
    int32_t diaUnit = 1;      // 1 user diameter unit, 2 wavelengths
    bool defaultDia = true;
    std::array<float, 3> spacing{};
    std::array<float, 3> dia{};
    std::array<Vec3, 3> corners{};
    bool defaultSpacing = true;
    float depth = 0;
};
GridDialogState GridDefaults();
GridDialogState LoadGridVals();
void SaveGridVals(const GridDialogState& s);
