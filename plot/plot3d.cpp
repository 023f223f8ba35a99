/*
 * Turns a 3D far-field pattern into what the wire frame, the highlighted slice and its cursor
 * need. The pattern stores whole great circles over half a turn of azimuth, so cutPointOf maps an
 * azimuth and an elevation onto a stored cut and point. FindPattern3DMax has to run before the
 * cursor is moved to the maximum or radii are computed, as both take it from the Pattern3D.
 * Highlight, cursor and drag share one Plot3DState, in which the slice and cursor indexes change
 * meaning with the slice letter.
 */
#include "plot/plot3d.h"

#include "common/helperlib.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "model/plotangles.h"

#include <algorithm>
#include <cmath>

Pattern3DCounts Pattern3DCountsFor(float step, bool freeSpace) {
    Pattern3DCounts c;
    // Leaves all counts at 0 and avoids dividing by a zero step; EnumerateSlices3D then sees n180
    // < 2 and returns no slices.
    if (step <= 0) {
        return c;
    }
    GetQuadrantPoints(step, c.n90, c.n180, c.n270);
    c.azPoints = CLng(360.0f / step + 1.0f);
    c.elPoints = freeSpace ? c.azPoints : c.n180;
    return c;
}

std::vector<SliceId> EnumerateSlices3D(float step, bool freeSpace) {
    std::vector<SliceId> slices;
    const Pattern3DCounts c = Pattern3DCountsFor(step, freeSpace);
    if (c.n180 < 2) {
        return slices;
    }
    for (int32_t e = 1; e <= c.n180 - 1; ++e) {
        slices.push_back({QStringLiteral("E"), e, false});
    }
    const int32_t m = c.elPoints;
    const int32_t count = CLng(static_cast<float>(m - 1) / 2.0f + 1.0f);
    // The zenith (and nadir) slices collapse to a point when the step divides 90.
    const float z = step * static_cast<float>(c.n90 - 1);
    const bool wholeZenith = z == static_cast<float>(static_cast<int32_t>(z)) && z == 90.0f;
    for (int32_t j = 1; j <= count; ++j) {
        // Past n90 the index jumps to the elevations below the horizon, since those between would
        // repeat circles already listed. At a 5 degree step in free space, j = 19 gives index 19
        // (90 degrees), j = 20 gives 55 (270) and the last, j = 37, gives 72 (355). Over ground
        // count is 19, so the jump is not reached.
        const int32_t e = j <= c.n90 ? j : j + c.n180 - 2;
        const bool skip = wholeZenith && (j == c.n90 || j == c.n90 + 1);
        slices.push_back({QStringLiteral("A"), e, skip});
    }
    return slices;
}

namespace {

// Indexes out of range read as kNoGain, so a pattern with fewer cuts or points than its step
// implies gives gaps.
float patternAt(const VArray<float, 3>& p, int32_t point, int32_t column, int32_t cut) {
    if (point < p.LBound(1) || point > p.UBound(1) || column < p.LBound(2) ||
        column > p.UBound(2) || cut < p.LBound(3) || cut > p.UBound(3)) {
        return kNoGain;
    }
    return p(point, column, cut);
}

// The cut and great-circle point of (azimuth index a, elevation index e).
void cutPointOf(const Pattern3DCounts& c, int32_t a, int32_t e, int32_t& cut, int32_t& point) {
    const int32_t K = c.n180 - 1;
    if (a >= c.azPoints) {
        a -= c.azPoints - 1;
    }
    if (a <= K) {
        cut = a;
        point = e;
        return;
    }
    cut = a - K;
    // The opposite half of a stored circle is read at 180 degrees less the elevation. With n180 =
    // 37, azimuth 40 and elevation 5 (20 degrees) give cut 4, point 33 (160 degrees); elevation 60
    // gives -22, which a full turn of 72 brings to 50.
    point = c.n180 - e + 1;
    if (point < 1) {
        point += c.azPoints - 1;
    }
}

}  // namespace

TraceArray PatternSliceTrace(const Pattern3D& p, const QString& letter, int32_t sliceIndex) {
    TraceArray t;
    if (!p.pattern || !p.pattern->isAllocated()) {
        return t;
    }
    const VArray<float, 3>& ff = *p.pattern;
    const Pattern3DCounts c = Pattern3DCountsFor(p.step, p.freeSpace);
    const bool az = letter == QLatin1String("A");
    const int32_t n = az ? c.azPoints : c.elPoints;
    const int32_t C = ff.UBound(2);
    t.ReDim(0, n, 0, C);
    t(0, 0) = static_cast<float>(n);
    for (int32_t col = 1; col <= C; ++col) {
        t(0, col) = kNoGain;
    }
    for (int32_t i = 1; i <= n; ++i) {
        int32_t cut = sliceIndex;
        int32_t point = i;
        if (az) {
            cutPointOf(c, i, sliceIndex, cut, point);
        } else if (sliceIndex > c.n180 - 1) {
            // An elevation slice at 180 degrees or more is a stored one read backwards.
            cut = sliceIndex - (c.n180 - 1);
            point = c.n180 - i + 1;
            if (point < 1) {
                point += c.azPoints - 1;
            }
        }
        t(i, 0) = p.step * static_cast<float>(i - 1);
        for (int32_t col = 1; col <= C; ++col) {
            const float v = patternAt(ff, point, col, cut);
            t(i, col) = v;
            t(0, col) = std::max(t(0, col), v);
        }
    }
    return t;
}

void FindPattern3DMax(Pattern3D& p) {
    p.max3D = kNoGain;
    p.maxElIndex = 1;
    p.maxAzIndex = 1;
    if (!p.pattern || !p.pattern->isAllocated()) {
        return;
    }
    const VArray<float, 3>& ff = *p.pattern;
    const Pattern3DCounts c = Pattern3DCountsFor(p.step, p.freeSpace);
    const int32_t K = std::min(ff.UBound(3), c.n180 - 1);
    const int32_t L = std::min(ff.UBound(1), c.elPoints);
    for (int32_t j = 1; j <= K; ++j) {
        for (int32_t l = 1; l <= L; ++l) {
            const float v = patternAt(ff, l, p.column, j);
            // Equal maxima keep the first one met, in the lowest cut and then at the lowest point.
            // A pattern holding nothing above kNoGain leaves both indexes at 1.
            if (v <= p.max3D) {
                continue;
            }
            p.max3D = v;
            if (l <= c.n90 || l > c.n270) {
                p.maxElIndex = l;
                p.maxAzIndex = j;
            } else {
                // Beyond the zenith: the opposite azimuth at 180 degrees less the elevation.
                int32_t e = c.n180 - l + 1;
                // With n180 = 37, a maximum at point 25 (120 degrees) of cut 10 becomes elevation
                // index 13 (60 degrees) at azimuth index 46.
                if (e < 1) {
                    e += c.azPoints - 1;
                }
                p.maxElIndex = e;
                p.maxAzIndex = j + K;
            }
        }
    }
}

Plot3DState& plot3DState() {
    static Plot3DState s;
    return s;
}

void resetPlot3DState() {
    plot3DState() = Plot3DState{};
}

void FoldSliceOverZenith(bool force, const Pattern3DCounts& c) {
    Plot3DState& s = plot3DState();
    if (s.SliceLetter != QLatin1String("A") && !force) {
        return;
    }
    const int32_t k = s.SliceIndex;
    if (k > c.n90 && k < c.n270) {
        // Mirrors the elevation about the zenith and turns the cursor by n180 - 1 points, up or
        // down so that it stays within one turn: with n90 = 19, slice 25 and cursor 10 become 13
        // and 46.
        s.SliceIndex = std::max(2 * c.n90 - k, 1);
        const int32_t cc = s.CursorIndex;
        s.CursorIndex = cc - c.n180 + 1 > 0 ? cc - (c.n180 - 1) : cc + (c.n180 - 1);
    }
}

namespace {

// An elevation slice holds azimuths 0 .. 180 - step; the opposite half is the same great circle
// read backwards.
void normaliseElevationSlice(const Pattern3DCounts& c) {
    Plot3DState& s = plot3DState();
    const int32_t K = c.n180 - 1;
    if (s.SliceIndex >= c.azPoints) {
        s.SliceIndex -= c.azPoints - 1;
    }
    if (s.SliceIndex > K) {
        s.SliceIndex -= K;
        // The cursor is mirrored along with the slice, or it would point in another direction:
        // with n180 = 37, slice 46 and cursor 13 become slice 10 and cursor 25.
        int32_t p = c.n180 - s.CursorIndex + 1;
        if (p < 1) {
            p += c.azPoints - 1;
        }
        s.CursorIndex = p;
    }
    s.SliceIndex = std::max(s.SliceIndex, 1);
}

}  // namespace

void MoveCursorTo3DMax(const Pattern3D& p) {
    Plot3DState& s = plot3DState();
    const Pattern3DCounts c = Pattern3DCountsFor(p.step, p.freeSpace);
    s.SliceIndex = p.maxElIndex;
    s.CursorIndex = p.maxAzIndex;
    const QString letter = s.SliceLetter;
    // The indexes were just set in the order of an azimuth slice, so the letter is A during the
    // fold and then restored. An elevation slice swaps them afterwards: elevation 13 and azimuth
    // 46 end as slice 10, cursor 25.
    s.SliceLetter = QStringLiteral("A");
    FoldSliceOverZenith(true, c);
    s.SliceLetter = letter;
    if (letter == QLatin1String("E")) {
        std::swap(s.SliceIndex, s.CursorIndex);
        normaliseElevationSlice(c);
    }
}

void CursorAngleIndexes(int32_t& elIndex, int32_t& azIndex) {
    const Plot3DState& s = plot3DState();
    if (s.SliceLetter == QLatin1String("E")) {
        azIndex = s.SliceIndex;
        elIndex = s.CursorIndex;
    } else {
        elIndex = s.SliceIndex;
        azIndex = s.CursorIndex;
    }
}

bool SetSliceLetter(const QString& letter, const Pattern3DCounts& c) {
    Plot3DState& s = plot3DState();
    const bool changed = letter != s.SliceLetter;
    // Stored before the indexes are converted because FoldSliceOverZenith, called without force,
    // tests the letter. Without a highlight the indexes stay as they are.
    s.SliceLetter = letter;
    if (!changed || !s.HighlightOn) {
        return changed;
    }
    std::swap(s.SliceIndex, s.CursorIndex);
    if (letter == QLatin1String("E")) {
        normaliseElevationSlice(c);
    } else {
        FoldSliceOverZenith(false, c);
    }
    return changed;
}

void Begin3DRotation(float x, float y) {
    Plot3DState& s = plot3DState();
    RecordDragStart(x, y, s.DragStart, s.DragStartAngles);
    s.DragPoint = s.DragStart;
}

void Record3DRotationPoint(int32_t x, int32_t y) {
    Plot3DState& s = plot3DState();
    s.DragPoint = {x, y};
    s.RotationPending = true;
}

void ApplyPendingRotation() {
    Plot3DState& s = plot3DState();
    if (!s.RotationPending) {
        return;
    }
    // The rotation is given the start of the drag, not the previous point, so several recorded
    // points can collapse into the last one.
    RotateViewByDrag(s.DragStartAngles, s.DragStart, s.DragPoint, s.ScreenHeightPx);
    s.RotationPending = false;
}

void Slice3DPoints(const Pattern3D& p, const QString& letter, int32_t sliceIndex,
                   const TraceArray& trace, int32_t column, std::vector<Point3>& points) {
    SliceCurveContext ctx;
    ctx.is3D = true;
    ctx.step = p.step;
    ctx.max3D = p.max3D;
    ctx.linearScale = cfg().GridStyle == 1;
    // The scale and the -40 have to agree with radiusAt, or this curve would leave the surface
    // drawn by WireFrameProjector.
    BuildSliceCurve3D(trace, points, sliceIndex, letter, kPlot3DScale, -40, column, ctx);
}

// Keeps a reference to the pattern, which must outlive the projector. The pointer arithmetic
// relies on points starting at 0 and cuts at 1; with other bounds m_column stays null, and project
// then returns an empty curve.
WireFrameProjector::WireFrameProjector(const Pattern3D& p) : m_p(p) {
    m_c = Pattern3DCountsFor(p.step, p.freeSpace);
    m_linear = cfg().GridStyle == 1;
    if (!p.pattern || !p.pattern->isAllocated() || p.column < p.pattern->LBound(2) ||
        p.column > p.pattern->UBound(2) || p.pattern->LBound(1) != 0 || p.pattern->LBound(3) != 1) {
        return;
    }
    const VArray<float, 3>& ff = *p.pattern;
    const auto n1 = static_cast<size_t>(ff.UBound(1) - ff.LBound(1) + 1);
    const auto n2 = static_cast<size_t>(ff.UBound(2) - ff.LBound(2) + 1);
    // With points 0..73 and columns 0..3 the stride is 74 x 4 = 296, so point 5 of cut 3 lies 5 +
    // 2 x 296 = 597 values on.
    m_cutStride = n1 * n2;
    m_points = ff.UBound(1);
    m_cuts = ff.UBound(3);
    // Point 0 of the column in cut 1; point l of cut j lies l + (j - 1) x stride further on.
    m_column = &ff(0, p.column, 1);
    m_cos.resize(static_cast<size_t>(std::max(m_c.azPoints, 1)));
    m_sin.resize(m_cos.size());
    for (size_t k = 0; k < m_cos.size(); ++k) {
        const double a = p.step * static_cast<double>(k) * kDegToRad;
        m_cos[k] = std::cos(a);
        m_sin[k] = std::sin(a);
    }
}

float WireFrameProjector::radiusAt(float value) const {
    // Values above max3D count as 0 dB, so the radius factor is asked for no level above the
    // maximum.
    const float dB = std::min(value - m_p.max3D, 0.0f);
    return 0.9f * kPlot3DScale * SliceRadiusFactor(dB, -40, m_linear);
}

bool WireFrameProjector::usable() const {
    return m_column != nullptr;
}

void WireFrameProjector::project(const QString& letter, int32_t sliceIndex,
                                 std::vector<Point2>& out) const {
    out.clear();
    if (!m_column || sliceIndex < 1) {
        return;
    }
    const ViewAngles& v = viewAngles();
    const bool az = letter == QLatin1String("A");
    const int32_t n = az ? m_c.azPoints : m_c.elPoints;
    const auto angles = static_cast<int32_t>(m_cos.size());
    // The fixed angle's index into the tables (an elevation below the horizon is 360 less).
    const int32_t f = (sliceIndex - 1) % std::max(angles - 1, 1);
    if (f >= angles) {
        return;
    }
    const double cf = m_cos[static_cast<size_t>(f)];
    const double sf = m_sin[static_cast<size_t>(f)];
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        int32_t cut = sliceIndex;
        int32_t point = i;
        if (az) {
            cutPointOf(m_c, i, sliceIndex, cut, point);
        }
        const int32_t k = (i - 1) % std::max(angles - 1, 1);
        // One index outside the stored data drops the whole slice, so the caller gets all n points
        // or none. An elevation slice is not mapped to its opposite half here: its index has to be
        // a stored cut.
        if (cut < 1 || cut > m_cuts || point < 1 || point > m_points || k >= angles) {
            out.clear();
            return;
        }
        const float value =
            m_column[static_cast<size_t>(point) + static_cast<size_t>(cut - 1) * m_cutStride];
        const double r = radiusAt(value);
        const double ci = m_cos[static_cast<size_t>(k)];
        const double si = m_sin[static_cast<size_t>(k)];
        // Azimuth slice: fixed elevation, point azimuth; elevation slice the reverse.
        const double cosEl = az ? cf : ci;
        const double sinEl = az ? sf : si;
        const double cosAz = az ? ci : cf;
        const double sinAz = az ? si : sf;
        const double x = r * cosEl * cosAz;
        const double y = r * cosEl * sinAz;
        const double z = r * sinEl;
        // Turns the point about the vertical axis, then tilts it; depth is not kept.
        out.push_back(Point2{static_cast<float>(x * v.ca - y * v.sa),
                             static_cast<float>((y * v.ca + x * v.sa) * v.se + z * v.ce)});
    }
}
