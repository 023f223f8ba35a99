#include "qxwf17.h"

#include "../pgminfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

// What this library answers to the version query.
constexpr const char* kVersionText = "7.0.0";
// Compatibility codes: the program states the code it needs; every code from the oldest to our
// own is served.
constexpr int32_t kOwnCode = 6012;
constexpr int32_t kOldestCode = 6000;

inline std::size_t endIx(int wire, int end) {
    return static_cast<std::size_t>(2 * (wire - 1) + (end - 1));
}
inline float& coord(float* ends, int c, int end, int wire) {
    return ends[static_cast<std::size_t>((c - 1) + 3 * (end - 1) + 6 * (wire - 1))];
}
inline float coord(const float* ends, int c, int end, int wire) {
    return ends[static_cast<std::size_t>((c - 1) + 3 * (end - 1) + 6 * (wire - 1))];
}
inline int32_t& slot(int32_t* conn, int s, int end, int wire) {
    return conn[static_cast<std::size_t>((s - 1) + 3 * (end - 1) + 6 * (wire - 1))];
}
inline int32_t slot(const int32_t* conn, int s, int end, int wire) {
    return conn[static_cast<std::size_t>((s - 1) + 3 * (end - 1) + 6 * (wire - 1))];
}

double wireLengthOf(const float* ends, int wire) {
    double sum = 0;
    for (int c = 1; c <= 3; ++c) {
        const double d = static_cast<double>(coord(ends, c, 2, wire)) -
                         static_cast<double>(coord(ends, c, 1, wire));
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The connection tolerance of a wire: tol times its segment length. 0 for a wire that cannot
// take part in connections (no segments, no length, or coordinates that are not numbers).
double endTolerance(double length, int32_t segs, double tol) {
    if (segs <= 0 || !(length > 0) || !std::isfinite(length) || !(tol > 0)) {
        return 0;
    }
    return tol * length / segs;
}

struct DisjointSets {
    std::vector<int> parent;
    explicit DisjointSets(std::size_t n) : parent(n) {
        for (std::size_t i = 0; i < n; ++i) {
            parent[i] = static_cast<int>(i);
        }
    }
    int find(int i) {
        while (parent[static_cast<std::size_t>(i)] != i) {
            int& p = parent[static_cast<std::size_t>(i)];
            p = parent[static_cast<std::size_t>(p)];
            i = p;
        }
        return i;
    }
    void unite(int a, int b) {
        a = find(a);
        b = find(b);
        // The lower index stays the root, so a junction's root is its first end in wire order.
        if (a < b) {
            parent[static_cast<std::size_t>(b)] = a;
        } else if (b < a) {
            parent[static_cast<std::size_t>(a)] = b;
        }
    }
};

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    std::size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

// Cell of a point in a grid of cells 2^level wide; false when the point cannot be put in one.
bool cellOf(const double p[3], int level, CellKey& key) {
    double q[3];
    for (int c = 0; c < 3; ++c) {
        q[c] = std::floor(std::ldexp(p[c], -level));
        if (!std::isfinite(q[c]) || std::fabs(q[c]) > 4.0e18) {
            return false;
        }
    }
    key = {static_cast<int64_t>(q[0]), static_cast<int64_t>(q[1]), static_cast<int64_t>(q[2])};
    return true;
}

struct EndPoint {
    double p[3] = {};
    double tol = 0;  // join distance of this end; 0 = takes no part
    int level = 0;   // grid level: tol <= 2^level
    bool grounded = false;
};

// Joins every pair of ends closer than the smaller of their two tolerances. Ends are put into
// grids whose cell width is the power of two at or above their tolerance; an end looks for
// partners in its own grid and in the coarser ones, where its neighbourhood is always within
// the 27 cells around it. Pairs of ends at different levels are found from the finer one, so
// the work grows with the number of ends times the number of levels, never with its square.
void joinEnds(const std::vector<EndPoint>& pts, DisjointSets& sets) {
    using Grid = std::unordered_map<CellKey, std::vector<int>, CellHash>;
    std::map<int, Grid> grids;
    std::vector<char> placed(pts.size(), 0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].tol <= 0) {
            continue;
        }
        CellKey key{};
        if (!cellOf(pts[i].p, pts[i].level, key)) {
            continue;
        }
        grids[pts[i].level][key].push_back(static_cast<int>(i));
        placed[i] = 1;
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!placed[i]) {
            continue;
        }
        const EndPoint& a = pts[i];
        for (auto it = grids.lower_bound(a.level); it != grids.end(); ++it) {
            CellKey centre{};
            if (!cellOf(a.p, it->first, centre)) {
                continue;
            }
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dz = -1; dz <= 1; ++dz) {
                        const auto cell =
                            it->second.find({centre.x + dx, centre.y + dy, centre.z + dz});
                        if (cell == it->second.end()) {
                            continue;
                        }
                        for (int j : cell->second) {
                            if (it->first == a.level && j <= static_cast<int>(i)) {
                                continue;  // same level: the pair is taken from its lower end
                            }
                            const EndPoint& b = pts[static_cast<std::size_t>(j)];
                            const double lim = std::min(a.tol, b.tol);
                            double d2 = 0;
                            for (int c = 0; c < 3; ++c) {
                                const double d = a.p[c] - b.p[c];
                                d2 += d * d;
                            }
                            if (d2 <= lim * lim) {
                                sets.unite(static_cast<int>(i), j);
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

extern "C" {

// FORWireCon: the full connection analysis.
// Guarantees, for wires 1..nWires:
// - WireLength(w) is the distance between the wire's two ends (after any matching).
// - Two wire ends are joined when they lie within tolerance x factor x the segment length of
//   either wire, whichever is smaller (tolerance 0.001: "within 1/1000 of a segment length";
//   the factor is the margin for the rounding of 32-bit coordinates). Joining is transitive:
//   ends joined to a common end form one junction. A wire without segments or without length
//   takes part in no junction.
// - WireConn(1, e, w) and WireConn(2, e, w) name the next (wire, end) of the junction's ring,
//   which runs in ascending wire and end order and closes on itself: two ends point at each
//   other, three or more form a ring, following the links from any end returns to it. An end
//   with nothing joined has slot 1 = 0, slot 2 = 0; when not in free space and within its
//   tolerance of the ground plane z = 0, it is linked to itself (slot 1 = w, slot 2 = e). A
//   grounded end that is joined to other ends stays in their ring.
// - WireConn(3, e, w) is the number of ends at that junction (1 for a lone grounded end, 0 for
//   an open end), negative when the junction sits on the ground.
// - WireConnAux(1, e, w) numbers the junctions 1, 2, ... in order of their first end (0 for an
//   open end); WireConnAux(2, e, w) is -1 when matching moved that end, else 0.
// - With autoMatch -1 every joined end takes the coordinates of the first end of its junction
//   (in wire order), and a junction on the ground is set to z = 0; unmatched receives 0. With
//   autoMatch 0 nothing moves and unmatched receives the number of joined or grounded ends whose
//   coordinates differ from where matching would put them.
// - WireStatus keeps the value 1 (the caller's mark) and gets, per wire: 2 zero length; 8 the
//   same junctions at both ends as a lower-numbered wire (its duplicate); 16 shorter than
//   tolerance x the segment length of a wire joined to either end; with a ground (belowGround
//   0 or 1 and freeSpace 0), wire z within the wire's tolerance of 0 counting as on the ground:
//   belowGround 0 (wires must stay above): 4 when the wire lies on the ground or any part of it
//   is below; belowGround 1 (wires may be buried): 4 when both ends lie on the ground, 32 when
//   the wire crosses the ground and no junction between its segments lies on it.
// - errorCode: 0, or -1 when nWires is below 1 (nothing is written then).
// The diameters are not needed by these rules.
void FORWireCon(const int32_t* nWires, const float* tolerance, const float* factor,
                float* wireLength, const int32_t* wireSegs, float* wireEnds, int32_t* wireConn,
                int32_t* wireConnAux, int32_t* wireStatus, const int32_t* belowGround,
                int32_t* errorCode, const float* wireDia, const int32_t* freeSpace,
                int32_t* unmatched, const int32_t* autoMatch) {
    (void)wireDia;
    const int n = nWires ? *nWires : 0;
    if (errorCode) {
        *errorCode = 0;
    }
    if (unmatched) {
        *unmatched = 0;
    }
    if (n < 1 || !tolerance || !factor || !wireLength || !wireSegs || !wireEnds || !wireConn ||
        !wireConnAux || !wireStatus || !belowGround || !freeSpace || !autoMatch) {
        if (errorCode) {
            *errorCode = -1;
        }
        return;
    }
    const double tol = static_cast<double>(*tolerance);
    const double margin = static_cast<double>(*factor) > 0 ? static_cast<double>(*factor) : 1.0;
    const bool ground = *freeSpace == 0 && *belowGround != -1;
    const bool buriedAllowed = *belowGround == 1;
    const bool match = *autoMatch != 0;
    const std::size_t nEnds = static_cast<std::size_t>(n) * 2;

    std::vector<double> length(static_cast<std::size_t>(n) + 1, 0.0);
    for (int w = 1; w <= n; ++w) {
        length[static_cast<std::size_t>(w)] = wireLengthOf(wireEnds, w);
        wireLength[w - 1] = static_cast<float>(length[static_cast<std::size_t>(w)]);
    }

    std::vector<EndPoint> pts(nEnds);
    for (int w = 1; w <= n; ++w) {
        const double t = endTolerance(length[static_cast<std::size_t>(w)], wireSegs[w - 1], tol);
        for (int e = 1; e <= 2; ++e) {
            EndPoint& p = pts[endIx(w, e)];
            for (int c = 1; c <= 3; ++c) {
                p.p[c - 1] = coord(wireEnds, c, e, w);
            }
            const bool finite =
                std::isfinite(p.p[0]) && std::isfinite(p.p[1]) && std::isfinite(p.p[2]);
            p.tol = finite ? t * margin : 0;
            if (p.tol > 0) {
                std::frexp(p.tol, &p.level);
                p.grounded = ground && std::fabs(p.p[2]) <= p.tol;
            }
        }
    }

    DisjointSets sets(nEnds);
    joinEnds(pts, sets);

    // Members of each junction in ascending end order (the root is the first member).
    std::vector<int> root(nEnds);
    std::vector<int> members(nEnds, 0);
    std::vector<char> onGround(nEnds, 0);
    for (std::size_t i = 0; i < nEnds; ++i) {
        root[i] = sets.find(static_cast<int>(i));
        ++members[static_cast<std::size_t>(root[i])];
        if (pts[i].grounded) {
            onGround[static_cast<std::size_t>(root[i])] = 1;
        }
    }

    // Matching, or counting what matching would move.
    int32_t notMatched = 0;
    std::vector<char> moved(nEnds, 0);
    for (std::size_t i = 0; i < nEnds; ++i) {
        const std::size_t r = static_cast<std::size_t>(root[i]);
        const bool grounded = onGround[r] != 0;
        if (members[r] < 2 && !grounded) {
            continue;
        }
        const int w = static_cast<int>(i / 2) + 1;
        const int e = static_cast<int>(i % 2) + 1;
        const int rw = static_cast<int>(r / 2) + 1;
        const int re = static_cast<int>(r % 2) + 1;
        float target[3];
        for (int c = 1; c <= 3; ++c) {
            target[c - 1] = coord(wireEnds, c, re, rw);
        }
        if (grounded) {
            target[2] = 0.0f;
        }
        bool differs = false;
        for (int c = 1; c <= 3; ++c) {
            if (coord(wireEnds, c, e, w) != target[c - 1]) {
                differs = true;
            }
        }
        if (!differs) {
            continue;
        }
        if (match) {
            // The root is visited first, so later members copy the root's final position.
            for (int c = 1; c <= 3; ++c) {
                coord(wireEnds, c, e, w) = target[c - 1];
            }
            moved[i] = 1;
        } else {
            ++notMatched;
        }
    }
    if (match) {
        for (int w = 1; w <= n; ++w) {
            if (moved[endIx(w, 1)] || moved[endIx(w, 2)]) {
                length[static_cast<std::size_t>(w)] = wireLengthOf(wireEnds, w);
                wireLength[w - 1] = static_cast<float>(length[static_cast<std::size_t>(w)]);
            }
        }
    } else {
        *unmatched = notMatched;
    }

    // Rings, junction sizes and numbers.
    std::fill(wireConn, wireConn + 6 * static_cast<std::size_t>(n), 0);
    std::fill(wireConnAux, wireConnAux + 4 * static_cast<std::size_t>(n), 0);
    std::vector<int> first(nEnds, -1);
    std::vector<int> prev(nEnds, -1);  // last member seen so far, per root
    std::vector<int> junctionNo(nEnds, 0);
    int junctions = 0;
    for (std::size_t i = 0; i < nEnds; ++i) {
        const std::size_t r = static_cast<std::size_t>(root[i]);
        const int w = static_cast<int>(i / 2) + 1;
        const int e = static_cast<int>(i % 2) + 1;
        const bool grounded = onGround[r] != 0;
        if (members[r] < 2 && !grounded) {
            continue;
        }
        if (junctionNo[r] == 0) {
            junctionNo[r] = ++junctions;
        }
        slot(wireConn, 3, e, w) = grounded ? -members[r] : members[r];
        wireConnAux[(i % 2) * 2 + (i / 2) * 4] = junctionNo[r];
        wireConnAux[(i % 2) * 2 + (i / 2) * 4 + 1] = moved[i] ? -1 : 0;
        if (members[r] < 2) {
            slot(wireConn, 1, e, w) = w;
            slot(wireConn, 2, e, w) = e;
            continue;
        }
        if (prev[r] >= 0) {
            const int pw = prev[r] / 2 + 1;
            const int pe = prev[r] % 2 + 1;
            slot(wireConn, 1, pe, pw) = w;
            slot(wireConn, 2, pe, pw) = e;
        } else {
            first[r] = static_cast<int>(i);
        }
        prev[r] = static_cast<int>(i);
    }
    for (std::size_t r = 0; r < nEnds; ++r) {
        if (first[r] < 0) {
            continue;
        }
        // Close the ring: the last member points back at the first.
        const int lw = prev[r] / 2 + 1;
        const int le = prev[r] % 2 + 1;
        slot(wireConn, 1, le, lw) = first[r] / 2 + 1;
        slot(wireConn, 2, le, lw) = first[r] % 2 + 1;
    }

    // Status. The largest and the second largest segment length per junction, by different
    // wires, give "the segment length of a connecting wire" without comparing every pair.
    struct Longest {
        double len1 = 0;
        int wire1 = 0;
        double len2 = 0;
    };
    std::vector<Longest> longest(nEnds);
    auto segLength = [&](int w) {
        const int32_t s = wireSegs[w - 1];
        const double l = length[static_cast<std::size_t>(w)];
        return s > 0 && std::isfinite(l) ? l / s : 0.0;
    };
    for (std::size_t i = 0; i < nEnds; ++i) {
        const std::size_t r = static_cast<std::size_t>(root[i]);
        if (members[r] < 2) {
            continue;
        }
        const int w = static_cast<int>(i / 2) + 1;
        const double s = segLength(w);
        Longest& l = longest[r];
        if (w == l.wire1) {
            l.len1 = std::max(l.len1, s);
        } else if (s > l.len1) {
            l.len2 = l.len1;
            l.len1 = s;
            l.wire1 = w;
        } else if (s > l.len2) {
            l.len2 = s;
        }
    }
    std::unordered_map<uint64_t, int> pairs;
    pairs.reserve(static_cast<std::size_t>(n));
    for (int w = 1; w <= n; ++w) {
        int32_t status = wireStatus[w - 1] & 1;
        const double len = length[static_cast<std::size_t>(w)];
        if (len == 0) {
            status |= QXWF17_ZERO_LENGTH;
        }
        const int r1 = root[endIx(w, 1)];
        const int r2 = root[endIx(w, 2)];
        if (len > 0) {
            for (int r : {r1, r2}) {
                const Longest& l = longest[static_cast<std::size_t>(r)];
                if (members[static_cast<std::size_t>(r)] < 2) {
                    continue;
                }
                const double other = l.wire1 == w ? l.len2 : l.len1;
                if (len < tol * other) {
                    status |= QXWF17_TOO_SHORT;
                }
            }
        }
        if (members[static_cast<std::size_t>(r1)] >= 2 &&
            members[static_cast<std::size_t>(r2)] >= 2 && r1 != r2) {
            const uint64_t key = (static_cast<uint64_t>(std::min(r1, r2)) << 32) |
                                 static_cast<uint64_t>(static_cast<uint32_t>(std::max(r1, r2)));
            const auto [it, fresh] = pairs.emplace(key, w);
            if (!fresh) {
                status |= QXWF17_DUPLICATE;
            }
        }
        const int32_t segs = wireSegs[w - 1];
        const double eps = endTolerance(len, segs, tol) * margin;
        if (ground && eps > 0) {
            const double z1 = coord(wireEnds, 3, 1, w);
            const double z2 = coord(wireEnds, 3, 2, w);
            const double zLow = std::min(z1, z2);
            const double zHigh = std::max(z1, z2);
            if (!buriedAllowed) {
                if (zHigh <= eps || zLow < -eps) {
                    status |= QXWF17_ON_OR_IN_GROUND;
                }
            } else if (std::fabs(z1) <= eps && std::fabs(z2) <= eps) {
                status |= QXWF17_ON_OR_IN_GROUND;
            } else if (zLow < -eps && zHigh > eps) {
                bool atJunction = false;
                for (int k = 1; k < segs && !atJunction; ++k) {
                    const double z = z1 + (z2 - z1) * k / segs;
                    atJunction = std::fabs(z) <= eps;
                }
                if (!atJunction) {
                    status |= QXWF17_THROUGH_GROUND;
                }
            }
        }
        wireStatus[w - 1] = status;
    }
}

// FORCalcWLen: WireLength(w) = the distance between the two ends of wire w, for w from first
// to last, limited to 1..nWires (computed in double precision, stored as a 32-bit float).
void FORCalcWLen(const int32_t* nWires, const int32_t* first, const int32_t* last,
                 const float* wireEnds, float* wireLength) {
    if (!nWires || !first || !last || !wireEnds || !wireLength) {
        return;
    }
    const int lo = std::max(1, *first);
    const int hi = std::min(*nWires, *last);
    for (int w = lo; w <= hi; ++w) {
        wireLength[w - 1] = static_cast<float>(wireLengthOf(wireEnds, w));
    }
}

// FORCkGndConn: the ground contact of each end of one wire, from its geometry alone, with the
// ground plane at z = 0 and the wire's own tolerance (tolerance x its segment length):
//   endCodes(e) = -1 the end lies below the ground (the wire is connected into the ground),
//                  1 the end lies on the ground, within the tolerance,
//                  2 the end lies above the ground,
//                  0 both ends: the wire is out of range or has no segments or no length.
// errorCode: 0, or -1 when the wire number is out of range. The work array and the mode are
// not needed and are left alone.
void FORCkGndConn(const int32_t* wire, const int32_t* nWires, const float* tolerance,
                  const float* wireLength, const int32_t* wireSegs, const float* wireEnds,
                  int32_t* errorCode, const float* wireDia, int32_t* endCodes, int32_t* work,
                  const int32_t* mode) {
    (void)wireDia;
    (void)work;
    (void)mode;
    if (!endCodes) {
        return;
    }
    endCodes[0] = 0;
    endCodes[1] = 0;
    if (!wire || !nWires || !tolerance || !wireLength || !wireSegs || !wireEnds || *wire < 1 ||
        *wire > *nWires) {
        if (errorCode) {
            *errorCode = -1;
        }
        return;
    }
    if (errorCode) {
        *errorCode = 0;
    }
    const int w = *wire;
    const double eps =
        endTolerance(static_cast<double>(wireLength[w - 1]), wireSegs[w - 1], *tolerance);
    if (eps <= 0) {
        return;
    }
    for (int e = 1; e <= 2; ++e) {
        const double z = coord(wireEnds, 3, e, w);
        endCodes[e - 1] = z < -eps ? -1 : (z <= eps ? 1 : 2);
    }
}

// FORCkGndTouching: whether wires touch the ground plane z = 0 (tolerance 1/1000 of the wire's
// segment length). result1 = the number of such wires, result2 = the first of them (both 0 when
// none), so both are non-zero exactly when one is found.
// nec4Kind 0 (wires may not go below): a wire counts when any part of it lies on or below the
// ground. nec4Kind -1 (wires may be buried): a wire counts when it lies on the ground, or an end
// of it lies on the ground while neither it nor any wire joined at that end goes below (it just
// touches); wires passing through are not counted. The segment total is not needed.
void FORCkGndTouching(const float* wireEnds, const float* wireLength, const int32_t* wireSegs,
                      const int32_t* wireConn, const int32_t* nWires, const int32_t* totalSegs,
                      const int32_t* nec4Kind, int32_t* result1, int32_t* result2) {
    (void)totalSegs;
    if (!result1 || !result2) {
        return;
    }
    *result1 = 0;
    *result2 = 0;
    if (!wireEnds || !wireLength || !wireSegs || !wireConn || !nWires || !nec4Kind) {
        return;
    }
    const int n = *nWires;
    constexpr double tol = 0.001;
    auto eps = [&](int w) {
        return endTolerance(static_cast<double>(wireLength[w - 1]), wireSegs[w - 1], tol);
    };
    auto goesBelow = [&](int w) {
        const double e = eps(w);
        return e > 0 && std::min(coord(wireEnds, 3, 1, w), coord(wireEnds, 3, 2, w)) < -e;
    };
    for (int w = 1; w <= n; ++w) {
        const double e = eps(w);
        if (e <= 0) {
            continue;
        }
        const double z1 = coord(wireEnds, 3, 1, w);
        const double z2 = coord(wireEnds, 3, 2, w);
        bool touches = false;
        if (*nec4Kind == 0) {
            touches = std::min(z1, z2) <= e;
        } else if (std::fabs(z1) <= e && std::fabs(z2) <= e) {
            touches = true;
        } else if (!goesBelow(w)) {
            for (int end = 1; end <= 2 && !touches; ++end) {
                if (std::fabs(end == 1 ? z1 : z2) > e) {
                    continue;
                }
                // Walk the junction's ring (bounded, in case the table is not a ring).
                bool continuesBelow = false;
                int cw = slot(wireConn, 1, end, w);
                int ce = slot(wireConn, 2, end, w);
                for (int steps = 0; steps <= 2 * n && cw >= 1 && cw <= n && (ce == 1 || ce == 2) &&
                                    !(cw == w && ce == end);
                     ++steps) {
                    continuesBelow = continuesBelow || goesBelow(cw);
                    const int nw = slot(wireConn, 1, ce, cw);
                    ce = slot(wireConn, 2, ce, cw);
                    cw = nw;
                }
                touches = !continuesBelow;
            }
        }
        if (touches) {
            if (*result1 == 0) {
                *result2 = w;
            }
            ++*result1;
        }
    }
}

// FORMakeEndsMatch: every end of a junction ring in WireConn takes the coordinates of the ring's
// first end in wire order; a junction marked as on the ground (slot 3 negative) and a grounded
// lone end get z = 0. result = the number of ends whose coordinates changed. Rings are followed
// at most 2 x nWires + 1 steps.
void FORMakeEndsMatch(const int32_t* nWires, float* wireEnds, const int32_t* wireConn,
                      int32_t* result) {
    if (!result) {
        return;
    }
    *result = 0;
    if (!nWires || !wireEnds || !wireConn || *nWires < 1) {
        return;
    }
    const int n = *nWires;
    std::vector<char> done(static_cast<std::size_t>(n) * 2, 0);
    std::vector<std::pair<int, int>> ring;
    for (int w = 1; w <= n; ++w) {
        for (int e = 1; e <= 2; ++e) {
            if (done[endIx(w, e)] || slot(wireConn, 1, e, w) == 0) {
                continue;
            }
            ring.clear();
            int cw = w;
            int ce = e;
            for (int steps = 0; steps <= 2 * n + 1; ++steps) {
                if (cw < 1 || cw > n || (ce != 1 && ce != 2) || done[endIx(cw, ce)]) {
                    break;
                }
                done[endIx(cw, ce)] = 1;
                ring.emplace_back(cw, ce);
                const int nw = slot(wireConn, 1, ce, cw);
                const int ne = slot(wireConn, 2, ce, cw);
                cw = nw;
                ce = ne;
            }
            const auto anchor = *std::min_element(ring.begin(), ring.end());
            bool grounded = false;
            for (const auto& [rw, re] : ring) {
                grounded = grounded || slot(wireConn, 3, re, rw) < 0 ||
                           (slot(wireConn, 1, re, rw) == rw && slot(wireConn, 2, re, rw) == re);
            }
            float target[3];
            for (int c = 1; c <= 3; ++c) {
                target[c - 1] = coord(wireEnds, c, anchor.second, anchor.first);
            }
            if (grounded) {
                target[2] = 0.0f;
            }
            for (const auto& [rw, re] : ring) {
                bool changed = false;
                for (int c = 1; c <= 3; ++c) {
                    float& v = coord(wireEnds, c, re, rw);
                    if (v != target[c - 1]) {
                        v = target[c - 1];
                        changed = true;
                    }
                }
                if (changed) {
                    ++*result;
                }
            }
        }
    }
}

// FORPgmInfo: with mode 1, accepted = -1 when the stated compatibility code is one this library
// serves (6000 to 6012), else 0; any other mode gives 0. The version text "7.0.0" goes into the
// caller's buffer of versionTextLength bytes, blank-padded and never beyond its end.
void FORPgmInfo(const int32_t* mode, const int32_t* requiredCode, int32_t* accepted,
                char* versionText, int32_t versionTextLength) {
    outside::answerPgmInfo(mode, requiredCode, accepted, versionText, versionTextLength,
                           kOldestCode, kOwnCode, kVersionText);
}

}  // extern "C"
