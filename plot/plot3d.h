#pragma once

#include "common/varray.h"
#include "plot/plot2d.h"
#include "plot/plotlayout.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The 3D pattern plot: the wire frame's slices, the highlighted slice and its cursor, folding
// over the zenith, the cursor reset to the maximum and the drag rotation. The drawing itself is in
// plot/ui/plot3ddraw.

// A whole 3D pattern in plotting order: (point 0..L, column 0..C, cut 1..K); cut j is the great
// circle through azimuth (j - 1) x step and its opposite, point l at great-circle elevation
// (l - 1) x step (0 the horizon, 90 the zenith, 180 the opposite horizon).
struct Pattern3D {
    const VArray<float, 3>* pattern = nullptr;
    float step = 5;
    bool freeSpace = true;
    int32_t column = 1;      // the displayed field type's primary column
    float max3D = kNoGain;   // its maximum over the whole pattern
    int32_t maxElIndex = 1;  // where the maximum lies: elevation index (1 = horizon)
    int32_t maxAzIndex = 1;  // azimuth index (1 = azimuth 0)
};

// The point counts of a pattern: N90, N180, N270, the points of an azimuth slice (360 / step + 1)
// and of an elevation slice (N180 over ground, the full circle in free space).
struct Pattern3DCounts {
    int32_t n90 = 0;
    int32_t n180 = 0;
    int32_t n270 = 0;
    int32_t azPoints = 0;
    int32_t elPoints = 0;
};
Pattern3DCounts Pattern3DCountsFor(float step, bool freeSpace);

// One slice of the wire frame: its type ("E" at an azimuth index, "A" at an elevation index).
struct SliceId {
    QString letter;
    int32_t index = 1;
    bool skipped = false;  // the zenith or nadir azimuth slice, which collapses to a point
};
// All elevation slices, then all azimuth slices.
std::vector<SliceId> EnumerateSlices3D(float step, bool freeSpace);

// The trace of one slice (rows 1..n: angle in column 0 and every column of the pattern; row 0 the
// point count and the column maxima). Elevation slices run over great-circle elevations,
// azimuth slices over azimuths 0..360.
TraceArray PatternSliceTrace(const Pattern3D& p, const QString& letter, int32_t sliceIndex);

// Finds the maximum of the pattern's column and where it lies.
void FindPattern3DMax(Pattern3D& p);

// The highlight and cursor state of the 3D plot, shared with the 2D plot that shows the slice.
struct Plot3DState {
    bool HighlightOn = false;
    bool AxesShown = false;
    // A description was loaded since the 3D plot was last opened (the program starts with one):
    // the next opening resets the view, the highlight and the colours.
    bool NewDescLoaded = true;
    bool CursorToMaxPending = true;  // the next highlight puts the cursor on the maximum
    QString SliceLetter = QStringLiteral("E");
    int32_t SliceIndex = 1;   // "E": azimuth index; "A": elevation index
    int32_t CursorIndex = 1;  // along the slice
    // Rotation by a drag.
    std::array<int32_t, 2> DragStart{0, 0};
    std::array<float, 2> DragStartAngles{0, 0};
    std::array<int32_t, 2> DragPoint{0, 0};
    bool RotationPending = false;
    bool InYield = false;
    int32_t ScreenHeightPx = 1000;
};
Plot3DState& plot3DState();
void resetPlot3DState();

// An azimuth slice beyond the zenith (N90 < k < N270) becomes the slice at 180 degrees less that
// elevation, its cursor half a turn round; force applies it to an elevation slice's index too.
void FoldSliceOverZenith(bool force, const Pattern3DCounts& c);
// Slice and cursor onto the pattern maximum for the slice type.
void MoveCursorTo3DMax(const Pattern3D& p);
// Elevation and azimuth index of the cursor point.
void CursorAngleIndexes(int32_t& elIndex, int32_t& azIndex);
// Changes the slice type: with a highlight already on, the slice and cursor indexes swap, so that
// the new slice passes through the old cursor point. Returns whether the letter changed.
bool SetSliceLetter(const QString& letter, const Pattern3DCounts& c);

// Drag rotation: the start and each point (pixels).
void Begin3DRotation(float x, float y);
void Record3DRotationPoint(int32_t x, int32_t y);
// Applies a pending rotation to the shared view angles.
void ApplyPendingRotation();

// The slice's 3D points at pattern radius 0.9 x 1.15 and the 40 dB linear range.
void Slice3DPoints(const Pattern3D& p, const QString& letter, int32_t sliceIndex,
                   const TraceArray& trace, int32_t column, std::vector<Point3>& points);

// The same slice projected with the shared view angles (world units), read straight from the
// pattern's column: the wire frame's fast path, with the sines and cosines of the step's angles
// computed once per frame.
class WireFrameProjector {
public:
    explicit WireFrameProjector(const Pattern3D& p);
    // False for a pattern not laid out as the result table is (then use Slice3DPoints).
    bool usable() const;
    void project(const QString& letter, int32_t sliceIndex, std::vector<Point2>& out) const;

private:
    float radiusAt(float value) const;

    const Pattern3D& m_p;
    Pattern3DCounts m_c;
    const float* m_column = nullptr;  // the column's values of cut 1, point LBound
    size_t m_cutStride = 0;
    int32_t m_points = 0;  // points per cut (UBound of the first index)
    int32_t m_cuts = 0;
    bool m_linear = false;
    std::vector<double> m_cos, m_sin;  // of (k - 1) x step, k = 1 .. azPoints
};

inline constexpr float kPlot3DScale = 1.15f;
