#include "qxwf17.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec a) {
    return std::sqrt(dot(a, a));
}

// One wire as the check sees it, indexes 1-based as in the caller's tables.
struct Wire {
    int n = 0;
    Vec p1, p2, dir;
    double len = 0, seg = 0, r = 0;
    int32_t segs = 0;
    Vec end(int e) const { return e == 1 ? p1 : p2; }
    Vec at(double t) const { return p1 + dir * t; }
    // The point of the wire's axis nearest to q, as the distance t from end 1 (clamped).
    double nearestT(Vec q) const { return std::clamp(dot(q - p1, dir), 0.0, len); }
};

struct Tables {
    const double* ends;
    const double* radius;
    const int32_t* wireSegs;
    const double* length;
    const double* segLength;
    const double *dx, *dy, *dz;
    const int32_t* conn;
    int32_t nWires;
};

Wire wireOf(const Tables& t, int w) {
    Wire out;
    const auto i = static_cast<std::size_t>(w - 1);
    const double* e = t.ends + 6 * i;
    out.n = w;
    out.p1 = {e[0], e[1], e[2]};
    out.p2 = {e[3], e[4], e[5]};
    out.dir = {t.dx[i], t.dy[i], t.dz[i]};
    out.len = t.length[i];
    out.seg = t.segLength[i];
    out.r = t.radius[i];
    out.segs = t.wireSegs[i];
    return out;
}

bool testable(const Wire& w) {
    return w.segs > 0 && w.len > 0 && std::isfinite(w.len) && w.seg > 0 && std::isfinite(w.seg);
}

int32_t connSlot(const int32_t* conn, int s, int end, int wire) {
    return conn[static_cast<std::size_t>((s - 1) + 3 * (end - 1) + 6 * (wire - 1))];
}

// Whether end eb of wire b lies in the junction ring of end ea of wire a. The walk is bounded,
// so a broken ring cannot hang the check.
bool joined(const Tables& t, int a, int ea, int b, int eb) {
    int w = a;
    int e = ea;
    for (int step = 0; step <= 2 * t.nWires; ++step) {
        const int32_t nw = connSlot(t.conn, 1, e, w);
        const int32_t ne = connSlot(t.conn, 2, e, w);
        if (nw <= 0 || nw == w || nw > t.nWires || ne < 1 || ne > 2) {
            return false;
        }
        if (nw == a && ne == ea) {
            return false;
        }
        if (nw == b && ne == eb) {
            return true;
        }
        w = nw;
        e = ne;
    }
    return false;
}

int32_t segsOf(const Tables& t, int w) {
    return t.wireSegs[static_cast<std::size_t>(w - 1)];
}

// Whether end eb of wire b is joined to end ea of wire a through one segment: the two ends of a
// one-segment wire, or the ends joined to them. Such ends are as close as that segment is long,
// which says nothing of an improper contact.
bool joinedThroughSegment(const Tables& t, int a, int ea, int b, int eb) {
    if (segsOf(t, a) == 1 && joined(t, a, 3 - ea, b, eb)) {
        return true;
    }
    if (segsOf(t, b) == 1 && joined(t, b, 3 - eb, a, ea)) {
        return true;
    }
    int w = a;
    int e = ea;
    for (int step = 0; step <= 2 * t.nWires; ++step) {
        const int32_t nw = connSlot(t.conn, 1, e, w);
        const int32_t ne = connSlot(t.conn, 2, e, w);
        if (nw <= 0 || nw == w || nw > t.nWires || ne < 1 || ne > 2 || (nw == a && ne == ea)) {
            return false;
        }
        if (segsOf(t, nw) == 1 && joined(t, nw, 3 - ne, b, eb)) {
            return true;
        }
        w = nw;
        e = ne;
    }
    return false;
}

// Distance along a wire from t to its nearest segment junction (inner junctions only).
double offJunction(const Wire& w, double t) {
    const double k = std::round(t / w.seg);
    if (k < 1 || k > w.segs - 1) {
        return HUGE_VAL;
    }
    return std::fabs(t - k * w.seg);
}

class Recorder {
public:
    Recorder(int32_t* findings, int32_t* junctions, int32_t limit, int32_t* count,
             int32_t* junctionCount)
        : m_findings(findings),
          m_junctions(junctions),
          m_limit(limit),
          m_count(count),
          m_junctionCount(junctionCount) {}
    void finding(int32_t a, int32_t b, int32_t kind, int32_t ea, int32_t eb) {
        put(m_findings, *m_count, a, b, kind, ea, eb);
    }
    void junction(int32_t a, int32_t b, int32_t kind, int32_t ea) {
        put(m_junctions, *m_junctionCount, a, b, kind, ea, 0);
    }

private:
    void put(int32_t* table, int32_t& count, int32_t a, int32_t b, int32_t kind, int32_t ea,
             int32_t eb) {
        if (count < 0 || count >= m_limit) {
            return;
        }
        int32_t* row = table + 5 * static_cast<std::size_t>(count);
        row[0] = a;
        row[1] = b;
        row[2] = kind;
        row[3] = ea;
        row[4] = eb;
        ++count;
    }
    int32_t* m_findings;
    int32_t* m_junctions;
    int32_t m_limit;
    int32_t* m_count;
    int32_t* m_junctionCount;
};

// Directions closer than this (sine of the angle) count as parallel.
constexpr double kParallelSine = 1e-6;

void checkPair(const Tables& t, const Wire& a, const Wire& b, double tol, Recorder& rec) {
    // Two points closer than `near` are the same point; `touch` is where the surfaces meet.
    const double nearA = tol * a.seg;
    const double nearB = tol * b.seg;
    const double near = std::min(nearA, nearB);
    const double touch = a.r + b.r;

    // Parallel wires: overlap when on one axis, contact when the surfaces meet along a stretch.
    const double sine = norm(cross(a.dir, b.dir));
    if (sine <= kParallelSine) {
        const Vec off = b.p1 - a.p1;
        const double along = dot(off, a.dir);
        const double perp = norm(off - a.dir * along);
        const double t1 = dot(b.p1 - a.p1, a.dir);
        const double t2 = dot(b.p2 - a.p1, a.dir);
        const double common = std::min(a.len, std::max(t1, t2)) - std::max(0.0, std::min(t1, t2));
        if (common > near && perp <= near) {
            rec.finding(a.n, b.n, 2, 0, 0);
            return;
        }
        if (common > near && perp < touch) {
            rec.finding(a.n, b.n, 3, 0, 0);
            return;
        }
    }

    // Ends of the two wires that are not joined but too close to each other.
    bool endsClose = false;
    for (int ea = 1; ea <= 2; ++ea) {
        for (int eb = 1; eb <= 2; ++eb) {
            if (joined(t, a.n, ea, b.n, eb) || joinedThroughSegment(t, a.n, ea, b.n, eb)) {
                continue;
            }
            const double d = norm(a.end(ea) - b.end(eb));
            if (d <= near || d < touch) {
                rec.finding(a.n, b.n, 8, ea, eb);
                endsClose = true;
            }
        }
    }

    if (sine <= kParallelSine) {
        return;
    }

    // An end of one wire on, or too near, the other wire away from its ends.
    bool endOnOther = false;
    auto endTests = [&](const Wire& x, const Wire& y, bool xIsA) {
        for (int e = 1; e <= 2; ++e) {
            const Vec q = x.end(e);
            const double ty = y.nearestT(q);
            const double nearY = tol * y.seg;
            if (ty <= nearY || ty >= y.len - nearY) {
                continue;  // at an end of y: the end-to-end test covers it
            }
            const double d = norm(q - y.at(ty));
            const int32_t wa = xIsA ? a.n : b.n;
            const int32_t wb = xIsA ? b.n : a.n;
            if (d <= near) {
                if (offJunction(y, ty) <= tol * y.seg) {
                    rec.junction(wa, wb, 6, e);
                } else {
                    rec.finding(wa, wb, 6, e, 0);
                }
                endOnOther = true;
            } else if (d < touch) {
                rec.finding(wa, wb, 7, e, 0);
                endOnOther = true;
            }
        }
    };
    endTests(a, b, true);
    endTests(b, a, false);

    // The nearest points of the two axes, when both lie inside their wires.
    const Vec w0 = a.p1 - b.p1;
    const double bb = dot(a.dir, b.dir);
    const double d1 = dot(a.dir, w0);
    const double e1 = dot(b.dir, w0);
    const double den = 1.0 - bb * bb;
    const double sa = (bb * e1 - d1) / den;
    const double tb = (e1 - bb * d1) / den;
    if (!endOnOther && !endsClose && sa > nearA && sa < a.len - nearA && tb > nearB &&
        tb < b.len - nearB) {
        const double d = norm(a.at(sa) - b.at(tb));
        if (d <= near) {
            if (offJunction(a, sa) <= tol * a.seg && offJunction(b, tb) <= tol * b.seg) {
                rec.junction(a.n, b.n, 4, 0);
            } else {
                rec.finding(a.n, b.n, 4, 0, 0);
            }
        } else if (d < touch) {
            rec.finding(a.n, b.n, 5, 0, 0);
        }
    }

    // The centre of an end segment inside the wire it is joined to (thin wire meeting a fat
    // one at a sharp angle).
    auto centreInside = [&](const Wire& x, const Wire& y, int32_t kind) {
        for (int e = 1; e <= 2; ++e) {
            bool atY = false;
            for (int ey = 1; ey <= 2; ++ey) {
                atY = atY || joined(t, x.n, e, y.n, ey);
            }
            if (!atY) {
                continue;
            }
            const Vec c = e == 1 ? x.at(x.seg / 2) : x.at(x.len - x.seg / 2);
            const double ty = dot(c - y.p1, y.dir);
            if (ty > 0 && ty < y.len && norm(c - y.at(ty)) < y.r) {
                rec.finding(a.n, b.n, kind, 0, 0);
                return;
            }
        }
    };
    centreInside(a, b, -1);
    centreInside(b, a, -2);
}

}  // namespace

extern "C" QXWF17_EXPORT void FORGeomCk(
    const int32_t* w, const int32_t* nWires, const double* ends, const double* radius,
    const int32_t* wireSegs, const double* length, const double* segLength, const double* dx,
    const double* dy, const double* dz, const int32_t* wireConn, const double* tolerance,
    const int32_t* optionC, int32_t* findings, int32_t* junctions, const int32_t* maxFindings,
    int32_t* count, int32_t* work1, const int32_t* optionA, const int32_t* optionB,
    int32_t* junctionCounts, const int32_t* firstSeg, int32_t* work2, int32_t* work3,
    int32_t* work4, const int32_t* engineKind, const int32_t* totalSegs) {
    (void)optionC;
    (void)optionA;
    (void)optionB;
    (void)firstSeg;
    (void)work2;
    (void)work3;
    (void)work4;
    (void)engineKind;
    (void)totalSegs;
    const int32_t n = *nWires;
    if (*w < 1 || *w >= n) {
        return;
    }
    ++*work1;  // calls made in this check
    const Tables t{ends, radius, wireSegs, length, segLength, dx, dy, dz, wireConn, n};
    const double tol = *tolerance > 0 ? *tolerance : 0.0;
    Recorder rec(findings, junctions, *maxFindings, count, &junctionCounts[0]);
    const Wire a = wireOf(t, *w);
    if (!testable(a)) {
        return;
    }
    // Every finding needs the two wires within their radii, or a fraction of a segment, of each
    // other; a wire whose box lies farther off than the radii and a segment of each is passed
    // over unread. Most pairs of a large model are far apart, and the pair tests walk junction
    // rings: without this the check after each edit of thousands of wires took minutes.
    const double lo[3] = {std::min(a.p1.x, a.p2.x), std::min(a.p1.y, a.p2.y),
                          std::min(a.p1.z, a.p2.z)};
    const double hi[3] = {std::max(a.p1.x, a.p2.x), std::max(a.p1.y, a.p2.y),
                          std::max(a.p1.z, a.p2.z)};
    for (int v = *w + 1; v <= n; ++v) {
        const auto i = static_cast<std::size_t>(v - 1);
        const double* e = t.ends + 6 * i;
        const double reach = a.r + t.radius[i] + a.seg + t.segLength[i];
        bool apart = false;
        for (int c = 0; c < 3 && !apart; ++c) {
            apart = std::min(e[c], e[c + 3]) - hi[c] > reach ||
                    lo[c] - std::max(e[c], e[c + 3]) > reach;
        }
        if (apart) {
            continue;
        }
        const Wire b = wireOf(t, v);
        if (testable(b)) {
            checkPair(t, a, b, tol, rec);
        }
    }
}
