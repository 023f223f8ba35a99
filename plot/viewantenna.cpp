/*
 * Maps the antenna's wires from model coordinates to pixels and back, and finds the wire under the
 * mouse. One file-wide ViewAntState, together with the shared view angles, feeds the projection.
 * MeasureViewWires has to run before ComputeViewExtent, whose extent LayoutViewAntenna turns into
 * a scale, and ApplyViewOffset then sets the shift that ProjectPoint adds. The zoom and move
 * functions keep separate values for the centred and the free mode. WirePicker stores projected
 * pixels, so it must be built again after a change of wires, angles, zoom, move or layout.
 */
#include "plot/viewantenna.h"

#include "model/description.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

ViewAntState g_state;

constexpr float kDefaultAngle = 0.5235988f;

// Equal first and last segment numbers mean a single segment; such a wire counts only if one of
// its ends is joined.
bool wireCounted(const Description& d, int w) {
    // Before the segment table is built every wire counts.
    if (w > d.WireSegRange.UBound(2)) {
        return true;
    }
    return d.WireSegRange(1, w) != d.WireSegRange(2, w) || ViewWireConn(d, 1, 1, w) != 0 ||
           ViewWireConn(d, 1, 2, w) != 0;
}

// Rounds a projected coordinate; far points keep their direction at a magnitude of 1e6 so that
// clipping still sees where they lie.
PixelPoint roundPixel(double X, double Y) {
    // Just below the int32_t maximum of 2147483647, so the casts below cannot overflow.
    constexpr double lim = 2.0e9;
    if (!std::isfinite(X) || !std::isfinite(Y)) {
        return {};
    }
    if (std::fabs(X) < lim && std::fabs(Y) < lim) {
        return {static_cast<int32_t>(std::nearbyint(X)), static_cast<int32_t>(std::nearbyint(Y))};
    }
    const auto sgn = [](double v) { return v < 0 ? -1.0 : 1.0; };
    // The larger coordinate is pinned to 1e6 and the other follows by their ratio: (4e9, 1e9)
    // becomes (1000000, 250000).
    if (std::fabs(Y) < std::fabs(X)) {
        Y = sgn(Y) * std::fabs(Y / X) * 1e6;
        X = sgn(X) * 1e6;
    } else {
        X = sgn(X) * std::fabs(X / Y) * 1e6;
        Y = sgn(Y) * 1e6;
    }
    return {static_cast<int32_t>(std::nearbyint(X)), static_cast<int32_t>(std::nearbyint(Y))};
}

// Keeps a divisor at least 1e-4 away from zero without changing its sign; zero itself becomes
// +1e-4.
double guardSmall(double v) {
    if (std::fabs(v) >= 1e-4) {
        return v;
    }
    return v < 0 ? -1e-4 : 1e-4;
}

}  // namespace

Point3 WireEndPoint(const Description& d, int e, int w) {
    return Point3{d.WireEnds(1, e, w), d.WireEnds(2, e, w), d.WireEnds(3, e, w)};
}

Point3 PointAlongWire(const Description& d, int w, double f) {
    const Point3 a = WireEndPoint(d, 1, w), b = WireEndPoint(d, 2, w);
    return Point3{static_cast<float>(a.x + f * (b.x - a.x)),
                  static_cast<float>(a.y + f * (b.y - a.y)),
                  static_cast<float>(a.z + f * (b.z - a.z))};
}

ViewAntState& viewAntState() {
    return g_state;
}

// Only the upper bounds of slot and end are checked here, so a caller must not pass values below
// the array's lower bounds. WireEndCurrent, for one, tests an end number read from the ring before
// using it as an index.
int32_t ViewWireConn(const Description& d, int slot, int end, int wire) {
    const VArray<int32_t, 3>& c = d.WireConn;
    if (wire < c.LBound(3) || wire > c.UBound(3) || slot > c.UBound(1) || end > c.UBound(2)) {
        return 0;
    }
    return c(slot, end, wire);
}

// The angles live outside ViewAntState and need their own reset. ProjectPoint works from stored
// factors and not from the angles themselves, hence the UpdateViewTrig call after setting them.
void resetViewAntState() {
    g_state = ViewAntState{};
    viewAngles().ViewElevation = kDefaultAngle;
    viewAngles().ViewAzimuth = kDefaultAngle;
    UpdateViewTrig();
}

// Works in passes: whether any wire counts, then the bounding box, then the distances, which need
// the finished centre. Without wires the centre and both distances stay 0, and ComputeViewExtent
// then returns false.
void MeasureViewWires(const Description& d) {
    ViewAntState& s = g_state;
    const int n = d.DescRecord.NWires;
    bool any = false;
    for (int w = 1; w <= n && !any; ++w) {
        any = wireCounted(d, w);
    }
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool first = true;
    for (int w = 1; w <= n; ++w) {
        if (any && !wireCounted(d, w)) {
            continue;
        }
        for (int e = 1; e <= 2; ++e) {
            for (int k = 0; k < 3; ++k) {
                const float v = d.WireEnds(k + 1, e, w);
                // The first end seeds the box. Starting from the zeros instead would pull the
                // origin in: heights of 10 to 12 would give a centre of 6, not 11.
                lo[k] = first ? v : std::min(lo[k], v);
                hi[k] = first ? v : std::max(hi[k], v);
            }
            first = false;
        }
    }
    s.VACentre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    s.VAMaxDistOrigin = 0;
    s.VAMaxDistCentre = 0;
    for (int w = 1; w <= n; ++w) {
        if (any && !wireCounted(d, w)) {
            continue;
        }
        for (int e = 1; e <= 2; ++e) {
            const Point3 p = WireEndPoint(d, e, w);
            // The largest distance is the radius of a sphere around the wires, so the extent made
            // from it holds at every view angle.
            s.VAMaxDistOrigin = std::max(s.VAMaxDistOrigin, std::hypot(p.x, p.y, p.z));
            s.VAMaxDistCentre =
                std::max(s.VAMaxDistCentre,
                         std::hypot(p.x - s.VACentre.x, p.y - s.VACentre.y, p.z - s.VACentre.z));
        }
    }
}

bool ComputeViewExtent() {
    ViewAntState& s = g_state;
    // The factor 1.15 leaves a border around the wires. A largest distance of 10 gives an extent
    // of 11.5, a unit of 0.23 and a move unit of 0.46.
    s.VAExtent = 1.15f * (s.VACentreImage ? s.VAMaxDistCentre : s.VAMaxDistOrigin);
    s.VAUnit = 0.02f * s.VAExtent;
    s.VAMoveUnit = 2 * s.VAUnit;
    return s.VAExtent >= 1e-10f;
}

void LayoutViewAntenna(int w, int h) {
    ViewAntState& s = g_state;
    // The lower limit of 1 keeps the scale above zero for an empty picture, since UnprojectPixel
    // and ScreenToAxis divide by it. With 800 x 600 pixels and an extent of 11.5 the scale is 600
    // / 23, about 26.1, and the origin pixel is (400, 300).
    const double side = std::max(1, std::min(w, h));
    const double extent = s.VAExtent > 0 ? s.VAExtent : 1.0;
    s.VAScaleX = side / (2.0 * extent);
    s.VAScaleY = s.VAScaleX;
    s.VAOriginX = w / 2;
    s.VAOriginY = h / 2;
}

void ApplyViewOffset(bool setZoom) {
    ViewAntState& s = g_state;
    if (s.VACentreImage) {
        // The offset is added to a point before it is rotated, so subtracting the centre makes the
        // picture turn about the middle of the wires.
        s.VAOffset = {s.VAMoveCentred.x - s.VACentre.x, s.VAMoveCentred.y - s.VACentre.y,
                      s.VAMoveCentred.z - s.VACentre.z};
    } else {
        s.VAOffset = s.VAMoveFree;
    }
    if (setZoom) {
        s.VADisplayZoom = s.VACentreImage ? s.VAZoomCentred : s.VAZoomFree;
        // Inverse of the power in ApplyDisplayZoom: a zoom of 1.21 gives index 2. The stored zoom
        // must be above 0 for the logarithm.
        s.VAZoomIndex = static_cast<float>(std::log(s.VADisplayZoom) / std::log(1.1));
    }
}

// The index is the master value here: it is clamped, the zoom is derived from it and then stored
// for the current mode. The limits -21 and 49 correspond to zooms of about 0.135 and 107.
void ApplyDisplayZoom() {
    ViewAntState& s = g_state;
    s.VAZoomIndex = std::clamp(s.VAZoomIndex, kVAZoomMin, kVAZoomMax);
    s.VADisplayZoom = static_cast<float>(std::pow(1.1, static_cast<double>(s.VAZoomIndex)));
    (s.VACentreImage ? s.VAZoomCentred : s.VAZoomFree) = s.VADisplayZoom;
}

void SetMoveComponent(int axis, int32_t barValue, bool dragging) {
    ViewAntState& s = g_state;
    float m = s.VAMoveUnit * static_cast<float>(barValue) / 640.0f;
    // At zoom 1 bar values below 320 in magnitude snap to 0, at zoom 2 those below 160. A drag is
    // exempt, so it can pass slowly through small moves.
    if (!dragging && std::fabs(m) < s.VAMoveUnit * 0.5f / s.VADisplayZoom) {
        m = 0;
    }
    Point3& v = s.VACentreImage ? s.VAMoveCentred : s.VAMoveFree;
    (axis == 1 ? v.x : axis == 2 ? v.y : v.z) = m;
    ApplyViewOffset(false);
}

// Inverse of the scaling in SetMoveComponent. The value is clamped before rounding so that a large
// distance cannot overflow the integer.
int32_t MoveBarValue(float distance) {
    const ViewAntState& s = g_state;
    if (s.VAMoveUnit <= 0) {
        return 0;
    }
    const double v = 640.0 / s.VAMoveUnit * distance;
    return static_cast<int32_t>(
        std::lround(std::clamp(v, -double(kVAMoveBarLimit), double(kVAMoveBarLimit))));
}

void MoveBarSteps(int32_t& smallStep, int32_t& largeStep) {
    const double z = std::max(g_state.VADisplayZoom, 1e-6f);
    // Zoom 2 gives steps of 320 and 3200. At the smallest zoom the small step is about 4737, and
    // ten times that is cut to the bar's limit.
    smallStep = static_cast<int32_t>(std::max(std::min(std::lround(640.0 / z), 32000L), 1L));
    largeStep = std::min(smallStep * 10, kVAMoveBarLimit);
}

bool ZoomByKey(int keyCode) {
    ViewAntState& s = g_state;
    if (keyCode == 107 || keyCode == 187) {
        // Rounding brings a fractional index back to whole steps: 2.4 becomes 3.
        s.VAZoomIndex = std::min(std::round(s.VAZoomIndex + 1), kVAZoomMax);
    } else if (keyCode == 109 || keyCode == 189) {
        s.VAZoomIndex = std::max(std::round(s.VAZoomIndex - 1), kVAZoomMin);
    } else {
        return false;
    }
    ApplyDisplayZoom();
    return true;
}

// Centring is cleared before the zoom and offset are applied, because both act on the current
// mode. With both flags false only the initialised mark is set.
void ResetView(bool resetAll, bool resetPosition) {
    ViewAntState& s = g_state;
    if (resetAll) {
        viewAngles().ViewElevation = kDefaultAngle;
        viewAngles().ViewAzimuth = kDefaultAngle;
        UpdateViewTrig();
        s.VACentreImage = false;
        s.VACurrentZoom = 1;
    }
    if (resetAll || resetPosition) {
        s.VAMoveCentred = {};
        s.VAMoveFree = {};
        s.VAZoomCentred = 1;
        s.VAZoomFree = 1;
        s.VAZoomIndex = 0;
        ApplyDisplayZoom();
        ApplyViewOffset(false);
    }
    s.VAViewInitialised = true;
}

// Parallel projection: the point is turned about the z axis and tilted, and its depth is dropped,
// so distance from the viewer does not change size. Pixel rows grow downwards, hence the
// subtraction of v.
PixelPoint ProjectPoint(const Point3& p, bool isDirection) {
    const ViewAntState& s = g_state;
    const ViewAngles& a = viewAngles();
    double x = p.x, y = p.y, z = p.z, k = 1;
    if (!isDirection) {
        x += s.VAOffset.x;
        y += s.VAOffset.y;
        z += s.VAOffset.z;
        k = s.VADisplayZoom;
    }
    const double h = (x * a.ca - y * a.sa) * k;
    const double v = ((x * a.sa + y * a.ca) * a.se + z * a.ce) * k;
    return roundPixel(h * s.VAScaleX + s.VAOriginX, s.VAOriginY - v * s.VAScaleY);
}

// Undoes the steps of ProjectPoint in reverse: origin and scale, zoom, rotation, offset.
// ProjectPoint rounds to whole pixels, so a round trip is only that exact.
Point3 UnprojectPixel(double px, double py) {
    const ViewAntState& s = g_state;
    const ViewAngles& a = viewAngles();
    const double k = s.VADisplayZoom;
    const double h = (px - s.VAOriginX) / s.VAScaleX / k;
    const double v = (s.VAOriginY - py) / s.VAScaleY / k;
    // The screen's right and up directions in model space are orthonormal.
    const double x = h * a.ca + v * a.sa * a.se;
    const double y = -h * a.sa + v * a.ca * a.se;
    const double z = v * a.ce;
    return Point3{static_cast<float>(x - s.VAOffset.x), static_cast<float>(y - s.VAOffset.y),
                  static_cast<float>(z - s.VAOffset.z)};
}

Point3 ScreenToAxis(double dx, double dy, int axis) {
    const ViewAntState& s = g_state;
    const ViewAngles& a = viewAngles();
    // An axis seen end-on has almost no length on screen; the guards keep the denominator below
    // above zero, at the price of very large results for such an axis.
    const double ca = guardSmall(a.ca), sa = guardSmall(a.sa), ce = guardSmall(a.ce);
    const double se = a.se == 0 ? 0 : guardSmall(a.se);
    const double k = guardSmall(s.VADisplayZoom);
    const double u = dx / s.VAScaleX / k;
    const double w = -dy / s.VAScaleY / k;
    double ax = 0, b = 0;
    if (axis == 1) {
        ax = ca;
        b = sa * se;
    } else if (axis == 2) {
        ax = -sa;
        b = ca * se;
    } else {
        ax = 0;
        b = ce;
    }
    // (ax, b) is the axis's unit step as seen on screen, and t is the displacement's projection
    // onto it. For axis 3 with ce = 0.5, one unit of upward travel gives t = 2, because the axis
    // appears at half length.
    const double t = (w * b + u * ax) / (ax * ax + b * b);
    Point3 r;
    (axis == 1 ? r.x : axis == 2 ? r.y : r.z) = static_cast<float>(t);
    return r;
}

double PixelDistanceToLine(double x, double y, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    if (len2 > 0) {
        // Clamping t measures beyond either end to that end point. A wire seen as a single point
        // keeps t = 0 and gives the distance to that point.
        t = std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0, 1.0);
    }
    return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
}

// Fills the grid in two passes over the same cell spans: one counts the wires per cell, the other
// writes their numbers into a single packed array. A width of 800 gives (800 + 128) / 8 = 116
// columns.
void WirePicker::build(const Description& d, int width, int height) {
    const int n = d.DescRecord.NWires;
    m_ends.assign(static_cast<size_t>(std::max(n, 0)), Ends{});
    constexpr double margin = 64;
    m_cell = 8;
    m_x0 = -margin;
    m_y0 = -margin;
    m_cols = static_cast<int>(std::ceil((width + 2 * margin) / m_cell));
    m_rows = static_cast<int>(std::ceil((height + 2 * margin) / m_cell));
    const size_t cells = static_cast<size_t>(m_cols) * static_cast<size_t>(m_rows);
    std::vector<int32_t> counts(cells + 1, 0);
    struct Span {
        int c0, c1, r0, r1;
    };
    // The default span is empty, so a wire skipped below adds nothing in either pass.
    std::vector<Span> spans(m_ends.size(), Span{0, -1, 0, -1});
    for (int w = 1; w <= n; ++w) {
        const PixelPoint a = ProjectPoint(WireEndPoint(d, 1, w), false);
        const PixelPoint b = ProjectPoint(WireEndPoint(d, 2, w), false);
        Ends& e = m_ends[static_cast<size_t>(w - 1)];
        e = {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
             static_cast<float>(b.y)};
        // The cells of the wire's bounding box, cut to the grid; wires wholly outside the
        // picture and its margin cannot be under the mouse.
        const double lx = std::min(e.x1, e.x2), hx = std::max(e.x1, e.x2);
        const double ly = std::min(e.y1, e.y2), hy = std::max(e.y1, e.y2);
        Span sp{static_cast<int>(std::floor((lx - m_x0) / m_cell)),
                static_cast<int>(std::floor((hx - m_x0) / m_cell)),
                static_cast<int>(std::floor((ly - m_y0) / m_cell)),
                static_cast<int>(std::floor((hy - m_y0) / m_cell))};
        if (sp.c1 < 0 || sp.r1 < 0 || sp.c0 >= m_cols || sp.r0 >= m_rows) {
            continue;
        }
        sp.c0 = std::max(sp.c0, 0);
        sp.r0 = std::max(sp.r0, 0);
        sp.c1 = std::min(sp.c1, m_cols - 1);
        sp.r1 = std::min(sp.r1, m_rows - 1);
        spans[static_cast<size_t>(w - 1)] = sp;
        for (int r = sp.r0; r <= sp.r1; ++r) {
            for (int c = sp.c0; c <= sp.c1; ++c) {
                // Each cell of the bounding box takes the wire, even where a slanted line misses
                // it; pick measures the true distance.
                ++counts[static_cast<size_t>(r) * m_cols + c];
            }
        }
    }
    m_cellStart.assign(cells + 1, 0);
    for (size_t i = 0; i < cells; ++i) {
        // Running sums: counts of 2, 0, 3 give starts 0, 2, 2, 5. The extra last entry closes the
        // final cell.
        m_cellStart[i + 1] = m_cellStart[i] + counts[i];
    }
    m_cellWires.assign(static_cast<size_t>(m_cellStart[cells]), 0);
    // A copy of the starts serves as write positions, leaving m_cellStart intact for pick.
    std::vector<int32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& sp = spans[i];
        for (int r = sp.r0; r <= sp.r1; ++r) {
            for (int c = sp.c0; c <= sp.c1; ++c) {
                m_cellWires[static_cast<size_t>(fill[static_cast<size_t>(r) * m_cols + c]++)] =
                    static_cast<int32_t>(i + 1);
            }
        }
    }
}

// Searches the cells within maxDist of the mouse, cut to the grid. Before the first build there
// are no cells and the answer is 0.
int32_t WirePicker::pick(double x, double y, double maxDist) const {
    if (m_cols <= 0 || m_rows <= 0) {
        return 0;
    }
    const int c0 = std::max(0, static_cast<int>(std::floor((x - maxDist - m_x0) / m_cell)));
    const int c1 =
        std::min(m_cols - 1, static_cast<int>(std::floor((x + maxDist - m_x0) / m_cell)));
    const int r0 = std::max(0, static_cast<int>(std::floor((y - maxDist - m_y0) / m_cell)));
    const int r1 =
        std::min(m_rows - 1, static_cast<int>(std::floor((y + maxDist - m_y0) / m_cell)));
    int32_t best = 0;
    // Starting at maxDist makes the limit exclusive: a wire at exactly that distance is not
    // picked.
    double bestDist = maxDist;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const size_t cell = static_cast<size_t>(r) * m_cols + c;
            for (int32_t i = m_cellStart[cell]; i < m_cellStart[cell + 1]; ++i) {
                const int32_t w = m_cellWires[static_cast<size_t>(i)];
                const Ends& e = m_ends[static_cast<size_t>(w - 1)];
                const double dist = PixelDistanceToLine(x, y, e.x1, e.y1, e.x2, e.y2);
                // Ties go to the lower wire number, whichever cell is seen first.
                if (dist < bestDist || (dist == bestDist && best != 0 && w < best)) {
                    bestDist = dist;
                    best = w;
                }
            }
        }
    }
    return best;
}
