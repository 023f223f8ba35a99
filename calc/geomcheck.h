#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The geometry check: zero-length wires found here, the pairwise tests done by the outside
// library (FORGeomCk), the findings turned into the coloured lines of the check list.

// Line colours of the check lists.
namespace listcolor {
inline constexpr int32_t Black = 0;
inline constexpr int32_t Red = 255;
inline constexpr int32_t Orange = 33023;
inline constexpr int32_t Teal = 8421376;
}  // namespace listcolor

// Finding kinds: 1..8 errors, 9 and 10 crossings on a segment junction, -1 and -2 warnings.
namespace geomkind {
inline constexpr int32_t ZeroLength = 1;
inline constexpr int32_t JunctionCross = 9;
inline constexpr int32_t JunctionEnd = 10;
}  // namespace geomkind

// Progress modes of CheckGeometry.
namespace geomprogress {
inline constexpr int32_t None = 0;
inline constexpr int32_t CalcWindow = 1;
inline constexpr int32_t List = 2;
inline constexpr int32_t MainBar = 3;
}  // namespace geomprogress

// Where the check shows its progress. The calculation progress window sets pctText for mode 1
// (its txtPctComplete texts: "-21" at the start, then the percentage); the Control Center sets
// mainBar for the other modes (value 0..100, visible). Unset hooks show nothing.
struct GeomCheckProgress {
    std::function<void(const QString&)> pctText;
    std::function<void(int32_t value, bool visible)> mainBar;
};
GeomCheckProgress& geomCheckProgress();

// Appends one finding row (wire A, wire B, kind, end A, end B) while count < maxFindings.
void AddGeomFinding(int32_t kind, int32_t wireA, int32_t wireB, int32_t maxFindings, int32_t& count,
                    VArray<int32_t, 2>& table, int32_t endA, int32_t endB);

// The line text of one finding row.
QString GeomFindingText(int32_t kind, int32_t wireA, int32_t wireB, int32_t endA, int32_t endB);

// Checks wires 1..wireCount of the current description. maxFindings 0 takes MaxGLCLines.
// junctionRows gets one row (1..5) per junction finding when maxFindings was non-zero. In list
// mode (2) lines and lineColors hold the geometry section (element 0 unused), else only
// element 0.
void CheckGeometry(int32_t wireCount, bool& problemsFound, VArray<QString, 1>& lines,
                   VArray<int32_t, 1>& lineColors, int32_t progressMode, bool optionA, bool optionB,
                   int32_t optionC, bool& warningsOnly, int32_t maxFindings,
                   std::vector<VArray<int32_t, 1>>& junctionRows, bool& junctionFound);

// The MaxGLCLines special option as read at start (at least 10).
int32_t MaxGLCLinesValue();
