/*
 * Computes what is laid over the antenna picture: current traces beside the wires, the phase
 * marker, pattern spokes, letters for two-port items and the text of the data panel. Positions are
 * returned as model points, not pixels, and no state is kept between calls. For a trace,
 * CurrentOffsetAxes supplies the directions and CurrentTracePoints shifts points of the wire along
 * them by current over a given largest current. WireEndCurrent estimates the values at the wire
 * ends, since currents are held per segment.
 */
#include "plot/viewoverlay.h"

#include "common/numformat.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/wiregauge.h"
#include "plot/viewantenna.h"

#include <algorithm>
#include <cmath>

namespace {

// A segment number outside the array, or an array not yet allocated, reads as zero current, so
// callers need no test of their own.
CplxSng currentAt(const VArray<CplxSng, 1>& c, int32_t s) {
    if (!c.isAllocated() || s < c.LBound(1) || s > c.UBound(1)) {
        return {};
    }
    return c(s);
}

// Gives the wire's first segment number for end 1 and its last for any other e, or 0 for a wire
// the table does not hold.
int32_t endSegment(const Description& d, int e, int w) {
    if (w < 1 || w > d.WireSegRange.UBound(2)) {
        return 0;
    }
    return d.WireSegRange(e == 1 ? 1 : 2, w);
}

// Segments per metre; a zero-length wire (a geometry error) counts as one segment per metre so
// that the interpolation stays finite.
double density(const Description& d, int w) {
    const double len = d.WireLength(w);
    return len > 0 ? d.WireSegs(w) / len : 1.0;
}

float magnitude(const CplxSng& c) {
    return std::sqrt(c.re * c.re + c.im * c.im);
}

Point3 offset(const Point3& base, const std::array<Point3, 2>& axes, const CplxSng& i, float max,
              bool phase) {
    Point3 p = base;
    if (phase) {
        p.x += (i.im * axes[1].x + i.re * axes[0].x) / max;
        p.y += (i.im * axes[1].y + i.re * axes[0].y) / max;
        p.z += (i.im * axes[1].z + i.re * axes[0].z) / max;
    } else {
        const float m = magnitude(i) / max;
        p.x += axes[0].x * m;
        p.y += axes[0].y * m;
        p.z += axes[0].z * m;
    }
    return p;
}

}  // namespace

NormalisedCurrents NormaliseCurrents(const VArray<CplxSng, 1>& currents, int32_t segments) {
    NormalisedCurrents r;
    // One element more than there are segments, so that segment numbers from 1 index it directly.
    r.norm.assign(static_cast<size_t>(std::max(segments, 0)) + 1, 0.0f);
    for (int32_t i = 1; i <= segments; ++i) {
        const float m = magnitude(currentAt(currents, i));
        r.norm[static_cast<size_t>(i)] = m;
        r.maxCurrent = std::max(r.maxCurrent, m);
    }
    // Scaling waits for the first loop because it needs the final maximum: with a maximum of 4, a
    // magnitude of 2 becomes 0.5.
    for (float& m : r.norm) {
        m /= r.maxCurrent;
    }
    r.ready = true;
    return r;
}

// Estimates the current at a wire end from segment-centre values. An unjoined end has none, a
// junction of two wires is interpolated, and other joined ends are extrapolated from within the
// wire or, for a single segment, through its far junction.
CplxSng WireEndCurrent(const Description& d, const VArray<CplxSng, 1>& currents, int e, int w) {
    const int32_t s = endSegment(d, e, w);
    const CplxSng is = currentAt(currents, s);
    const int32_t w2 = ViewWireConn(d, 1, e, w);
    const int32_t e2 = ViewWireConn(d, 2, e, w);
    if (w2 == 0) {
        return {};
    }
    // The neighbour's ring entry pointing straight back to w shows that just two wires meet; with
    // a third wire the ring would lead on to that one.
    if (w2 != w && e2 >= 1 && e2 <= 2 && ViewWireConn(d, 1, e2, w2) == w) {
        // Two wires meet: interpolate between the two segment centres to the junction.
        const CplxSng i2 = currentAt(currents, endSegment(d, e2, w2));
        // Where two like ends meet, the wires' directions from end 1 to end 2 oppose each other,
        // so the neighbour's current changes sign.
        const double g = e2 == e ? -1.0 : 1.0;
        const double m = density(d, w), v = density(d, w2);
        // A segment centre lies half a segment from the junction, so the denser wire is nearer and
        // weighs more: densities of 4 and 1 give weights of 0.8 and 0.2.
        return CplxSng{static_cast<float>((g * i2.re * v + is.re * m) / (v + m)),
                       static_cast<float>((g * i2.im * v + is.im * m) / (v + m))};
    }
    // A single segment has no inner neighbour to extrapolate from, so the wire joined at the
    // opposite end f is used if it is the only one there.
    if (d.WireSegs(w) < 2) {
        const int f = 3 - e;
        const int32_t l = ViewWireConn(d, 1, f, w);
        const int32_t u = ViewWireConn(d, 2, f, w);
        if (l != 0 && l != w && u >= 1 && u <= 2 && ViewWireConn(d, 1, u, l) == w) {
            // Extrapolate from the far junction through this segment's centre.
            const CplxSng i2 = currentAt(currents, endSegment(d, u, l));
            const double g = f == u ? -1.0 : 1.0;
            const double E = d.WireLength(w) * 0.5 / std::max(1, d.WireSegs(w));
            const double F = d.WireLength(l) * 0.5 / std::max(1, d.WireSegs(l));
            // E and F are half segment lengths on either side of the far junction. With equal
            // segments L is 0.5, so currents of 0.6 and then 1 extend to 1.2 at this end.
            const double L = E + F > 0 ? E / (E + F) : 0.0;
            return CplxSng{static_cast<float>(is.re - (g * i2.re - is.re) * L),
                           static_cast<float>(is.im - (g * i2.im - is.im) * L)};
        }
        return is;
    }
    // Continues the line through the two outermost segment centres by half a segment: 2 at the
    // last and 1 before it give 2.5.
    const CplxSng it = currentAt(currents, e == 1 ? s + 1 : s - 1);
    return CplxSng{1.5f * is.re - 0.5f * it.re, 1.5f * is.im - 0.5f * it.im};
}

// Returns two vectors of length scale at right angles to the wire and to each other: the first in
// the vertical plane through the wire, the second horizontal. A wire along x gives +z and +y. A
// zero-length wire gets a zero second vector.
std::array<Point3, 2> CurrentOffsetAxes(const Description& d, int w, float scale) {
    const Point3 a = WireEndPoint(d, 1, w), b = WireEndPoint(d, 2, w);
    const double len = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
    double dx = 0, dy = 0, dz = 0;
    if (len > 0) {
        dx = std::clamp((b.x - a.x) / len, -1.0, 1.0);
        dy = std::clamp((b.y - a.y) / len, -1.0, 1.0);
        dz = std::clamp((b.z - a.z) / len, -1.0, 1.0);
    }
    const double S = std::sqrt(std::max(0.0, 1 - dz * dz));
    const double k = scale;
    std::array<Point3, 2> r;
    // S is the horizontal share of the direction. For a nearly vertical wire the divisions by S
    // would blow up, so fixed axes are used.
    if (S >= 0.001) {
        r[0] = Point3{static_cast<float>(-k * dx * dz / S), static_cast<float>(-k * dy * dz / S),
                      static_cast<float>(k * S)};
        r[1] = Point3{static_cast<float>(-k * dy / S), static_cast<float>(k * dx / S), 0};
    } else {
        r[0] = Point3{static_cast<float>(-k), 0, static_cast<float>(k * S)};
        r[1] = Point3{0, static_cast<float>(k), 0};
    }
    return r;
}

// Mode 0 is the segment's centre, 1 its start and other values its end: for segment 3 of 10 the
// fractions are 0.25, 0.2 and 0.3.
Point3 PointOnWire(const Description& d, int w, int seg, int mode) {
    const double q = mode == 0 ? 0.5 : mode == 1 ? 1.0 : 0.0;
    const int segs = std::max(1, d.WireSegs(w));
    return PointAlongWire(d, w, (seg - q) / segs);
}

// Yields n + 2 points in order from end 1 to end 2: both wire ends and the segment centres between
// them. A wire's segments must be numbered consecutively, as first + k - 1 relies on it.
std::vector<Point3> CurrentTracePoints(const Description& d, const VArray<CplxSng, 1>& currents,
                                       float maxCurrent, int w, bool phase,
                                       const std::array<Point3, 2>& axes) {
    const int n = d.WireSegs(w);
    const int32_t first = endSegment(d, 1, w);
    std::vector<Point3> pts;
    pts.reserve(static_cast<size_t>(std::max(n, 0)) + 2);
    pts.push_back(
        offset(WireEndPoint(d, 1, w), axes, WireEndCurrent(d, currents, 1, w), maxCurrent, phase));
    for (int k = 1; k <= n; ++k) {
        pts.push_back(offset(PointOnWire(d, w, k, 0), axes, currentAt(currents, first + k - 1),
                             maxCurrent, phase));
    }
    pts.push_back(
        offset(WireEndPoint(d, 2, w), axes, WireEndCurrent(d, currents, 2, w), maxCurrent, phase));
    return pts;
}

std::array<Point3, 3> PhaseMarkerPoints(const Description& d, int w,
                                        const std::array<Point3, 2>& axes, float currentZoom) {
    const int n = std::max(1, d.WireSegs(w));
    // An even count has no middle segment, so the lower of the two is taken: 5 segments give
    // number 3, 4 give number 2.
    const Point3 m = PointOnWire(d, w, n % 2 == 1 ? (n + 1) / 2 : n / 2, 0);
    const float z = currentZoom > 0 ? currentZoom : 1.0f;
    const auto plus = [&](const Point3& a) {
        // Dividing by the zoom removes that factor from axes scaled with it, so the marker's size
        // does not follow the current scale.
        return Point3{m.x + a.x / z, m.y + a.y / z, m.z + a.z / z};
    };
    return {m, plus(axes[1]), plus(axes[0])};
}

// A 3D result counts only while a slice is highlighted. Otherwise the answer is 0, as it is in
// trace view, without results or with the option off.
int32_t PatternOverlayMode(const OverlayInputs& in) {
    if (in.traceView || !in.resultsPresent || !in.optionOn ||
        (in.result3D && !in.sliceHighlighted)) {
        return 0;
    }
    return in.semiSolid ? 2 : 1;
}

std::vector<int32_t> OverlaySpokes(int32_t points, float startAngle, float stopAngle) {
    std::vector<int32_t> r;
    const double span = stopAngle - startAngle;
    int32_t u = 1000;
    if (points >= 2 && span != 0) {
        // The number of points per 10 units of angle, at least 1: 361 points over 360 give a spoke
        // at every tenth point.
        u = std::max(CLng((points - 1) / span * 10.0), 1);
    }
    for (int32_t i = 1; i <= points - 1; ++i) {
        // Picks 1, 11, 21 and so on for u = 10. The second test is needed because i % 1 is never
        // 1. The final point is added only if the one before it is not a spoke.
        if (i % u == 1 || u == 1) {
            r.push_back(i);
        } else if (i == points - 1) {
            r.push_back(points);
        }
    }
    return r;
}

Point3 ItemEndPoint(const Description& d, int type, int item, int end, int k) {
    const int w = CLng(d.ObjPos(type, objfield::UsedWire, end, item));
    if (w < 1 || w > d.DescRecord.NWires) {
        return {};
    }
    // k shifts the point by whole segments and ActPct is a percentage of the wire: k = 1 on 10
    // segments at 25 % gives 0.35.
    const double f = static_cast<double>(k) / std::max(1, d.WireSegs(w)) +
                     d.ObjPos(type, objfield::ActPct, end, item) * 0.01;
    return PointAlongWire(d, w, f);
}

std::vector<TwoPortMark> TwoPortMarks(const Description& d) {
    // Letters and counts are indexed by type - objtype::TLine, so both must stay in the order of
    // the type values.
    static const char* const letters[] = {"T", "X", "L", "Y"};
    const int32_t counts[] = {d.DescRecord.NTLines, d.DescRecord.NXfmrs, d.DescRecord.NLNets,
                              d.DescRecord.NNets};
    std::vector<TwoPortMark> marks;
    if (!d.ObjPos.isAllocated()) {
        return marks;
    }
    for (int type = objtype::TLine; type <= objtype::Net; ++type) {
        const int32_t count = std::min(counts[type - objtype::TLine], d.ObjPos.UBound(4));
        for (int item = 1; item <= count; ++item) {
            TwoPortMark m;
            m.type = type;
            m.item = item;
            m.letter = QLatin1String(letters[type - objtype::TLine]);
            int32_t wire[2] = {0, 0};
            for (int port = 1; port <= 2; ++port) {
                wire[port - 1] = CLng(d.ObjPos(type, objfield::Wire, port, item));
                // A port is present only if its wire exists and its segment number is not
                // negative; an item with neither port present gets no mark.
                m.present[port - 1] = wire[port - 1] > 0 &&
                                      d.ObjPos(type, objfield::AbsSeg, port, item) >= 0 &&
                                      wire[port - 1] <= d.DescRecord.NWires;
                if (m.present[port - 1]) {
                    m.port[port - 1] = ItemEndPoint(d, type, item, port, 0);
                }
            }
            if (!m.present[0] && !m.present[1]) {
                continue;
            }
            if (m.present[0] != m.present[1]) {
                const int other = m.present[0] ? 2 : 1;
                const int32_t stub =
                    type == objtype::TLine
                        ? CLng(d.ObjPos(objtype::TLine, objfield::Stub, other, item))
                        : 0;
                if (stub == kStubShorted) {
                    m.label = QStringLiteral("S");
                } else if (stub == kStubOpen) {
                    m.label = QStringLiteral("O");
                } else {
                    // A negative wire number shows without its sign: -3 becomes "3V".
                    m.label = QString::number(-wire[other - 1]) + QLatin1Char('V');
                }
            }
            marks.push_back(m);
        }
    }
    return marks;
}

// Each row holds a caption and a value. An invalid wire number leaves just the message, and the
// last row stays blank for a wire without insulation.
std::array<std::array<QString, 2>, 5> ViewDataPanelCells(const Description& d, int32_t w) {
    std::array<std::array<QString, 2>, 5> c;
    if (w < 1 || w > d.DescRecord.NWires) {
        c[0][0] = QStringLiteral("No wires selected");
        return c;
    }
    const float len =
        d.WireLength.isAllocated() && w <= d.WireLength.UBound(1) ? d.WireLength(w) : 0.0f;
    const int segs = std::max(1, d.WireSegs(w));
    const auto length = [&](float metres) {
        return FormatSigDigits(metres * d.LenFactor, 6) + QLatin1Char(' ') + d.LenUnitText;
    };
    c[0] = {QStringLiteral("Wire Number"), QString::number(w)};
    c[1] = {QStringLiteral("Length"), length(len)};
    c[2] = {QStringLiteral("Seg Length"), length(len / static_cast<float>(segs))};
    c[3] = {QStringLiteral("Diameter"), FormatWireDia(d.WireDia(w), d.WireGauge(w), true)};
    c[4][0] = d.WireInsul(2, w) != 0 ? QStringLiteral("Insulated") : QString();
    return c;
}
