/*
 * Works out which wire ends a mouse edit in the antenna view may land on, which end lies nearest
 * the pointer, and how many segments a connecting wire gets. MarkExcludedWireEnds fills a
 * VAExcludedEnds from the junctions around the starting end, and NearestWireEnd can take that set
 * to skip ends while it compares projected pixel distances. ConnWireSegs stands apart from both
 * and works on model coordinates.
 */
#include "plot/viewwireends.h"

#include "model/description.h"
#include "model/wireconn.h"
#include "plot/viewantenna.h"
#include "plot/viewoverlay.h"

#include <cmath>

void VAExcludedEnds::reset(int32_t wires) {
    m_ends.assign(static_cast<std::size_t>(std::max(wires, 0)) + 1, {false, false});
}

// Pairs out of range are dropped silently, so callers can pass on what TraceJunction yields
// without checking it first; excluded() answers false for the same pairs.
void VAExcludedEnds::mark(int32_t wire, int32_t end) {
    if (wire >= 1 && static_cast<std::size_t>(wire) < m_ends.size() && (end == 1 || end == 2)) {
        m_ends[static_cast<std::size_t>(wire)][static_cast<std::size_t>(end - 1)] = true;
    }
}

bool VAExcludedEnds::excluded(int32_t wire, int32_t end) const {
    return wire >= 1 && static_cast<std::size_t>(wire) < m_ends.size() && (end == 1 || end == 2) &&
           m_ends[static_cast<std::size_t>(wire)][static_cast<std::size_t>(end - 1)];
}

VAExcludedEnds MarkExcludedWireEnds(const Description& d, int32_t op, int32_t fromWire,
                                    int32_t fromEnd, bool preserve) {
    VAExcludedEnds ex;
    ex.reset(d.DescRecord.NWires);
    if (fromWire < 1 || fromWire > d.DescRecord.NWires || (fromEnd != 1 && fromEnd != 2)) {
        return ex;
    }
    const auto markJoined = [&](int w, int e) {
        for (const auto& [t, u] : TraceJunction(d, w, e)) {
            ex.mark(t, u);
        }
    };
    std::vector<std::pair<int, int>> bases{{fromWire, fromEnd}};
    if (op == 2 && preserve) {
        for (const auto& j : TraceJunction(d, fromWire, fromEnd)) {
            bases.push_back(j);
        }
    }
    for (const auto& [w, e] : bases) {
        // A moved end must not land on its own wire's other end; a new wire must not start and
        // end on the same wire or on wires joined to its start.
        const int e2 = op == 2 ? 3 - e : e;
        // With op 2 from wire 3 end 1, e2 is 2: that end is marked first, then both ends of each
        // wire joined there and the ends joined to their far ends. With op 1, e2 is 1 and the same
        // walk starts at the clicked end.
        ex.mark(w, e2);
        for (const auto& [f, g] : TraceJunction(d, w, e2)) {
            ex.mark(f, g);
            ex.mark(f, 3 - g);
            markJoined(f, 3 - g);
        }
        ex.mark(w, 3 - e2);
        markJoined(w, 3 - e2);
    }
    return ex;
}

namespace {

double sq(double x, double y, const PixelPoint& p) {
    return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
}

// The centre of the segment at end e of wire w.
PixelPoint endSegmentCentre(const Description& d, int w, int e) {
    return ProjectPoint(PointOnWire(d, w, e == 1 ? 1 : std::max(1, d.WireSegs(w)), 0), false);
}

}  // namespace

int32_t NearestWireEnd(const Description& d, double x, double y, const VAExcludedEnds* exclusions,
                       bool resolveJunction) {
    double best = 1e20;
    int32_t pick = 0;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        // Written as a negated test so that a NaN length is skipped too.
        if (!(d.WireLength(w) > 0)) {
            continue;
        }
        for (int e = 1; e <= 2; ++e) {
            if (exclusions && exclusions->excluded(w, e)) {
                continue;
            }
            const double s = sq(x, y, ProjectPoint(WireEndPoint(d, e, w), false));
            if (s < best) {
                best = s;
                pick = e == 1 ? w : -w;
            }
        }
    }
    if (!resolveJunction || pick == 0) {
        return pick;
    }
    const int w = std::abs(pick);
    const int e = pick > 0 ? 1 : 2;
    // Joined ends project to about the same pixel, so the centres of their end segments decide
    // instead. The pick's own segment sets the distance to beat, and the strict comparison below
    // keeps the pick on a tie.
    double nearest = sq(x, y, endSegmentCentre(d, w, e));
    for (const auto& [t, u] : TraceJunction(d, w, e)) {
        if (t < 1 || t > d.DescRecord.NWires || !(d.WireLength(t) > 0)) {
            continue;
        }
        const double s = sq(x, y, endSegmentCentre(d, t, u));
        if (s < nearest) {
            nearest = s;
            pick = u == 1 ? t : -t;
        }
    }
    return pick;
}

int32_t ConnWireSegs(const Description& d, int32_t fromWire, int32_t fromEnd, int32_t toWire,
                     int32_t toEnd) {
    const int n = d.DescRecord.NWires;
    if (fromWire < 1 || fromWire > n || toWire < 1 || toWire > n || d.WireLength(fromWire) == 0) {
        return 0;
    }
    const Point3 a = WireEndPoint(d, fromEnd, fromWire);
    const Point3 b = WireEndPoint(d, toEnd, toWire);
    const double dist = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                  (a.z - b.z) * (a.z - b.z));
    // nearbyint rounds halves to even under the default rounding mode.
    const double segs =
        std::nearbyint(dist * d.WireSegs(fromWire) / static_cast<double>(d.WireLength(fromWire)));
    // A 10 m "from" wire with 20 segments and ends 1.25 m apart gives 2.5, which becomes 2. A gap
    // under half a segment rounds to 0 and is raised to 1 here.
    return std::max(1, static_cast<int32_t>(segs));
}
