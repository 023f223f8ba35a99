/*
 * Turns a parallelogram, or a box raised on it, into meshes of short wires appended to the current
 * description. CalcGridSides must run first, because the shape check, the count and the build read
 * the side vectors and lengths it stores. Count and build both take their cells from GridCells and
 * drop edge lines by the same flags, so the number held against the limit matches the number made.
 * A face is two families of parallel lines, and a family grows by copying one wire into a line and
 * that line across. The dialog values travel as a list known only by position.
 */
#include "geometry/wiregrid.h"

#include "common/foldersettings.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "geometry/createports.h"
#include "geometry/geomframe.h"
#include "geometry/wirecopies.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "model/rowops.h"
#include "model/wireconn.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

float vecLength(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vec3 divided(const Vec3& v, float k) {
    return {v[0] / k, v[1] / k, v[2] / k};
}

Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// There is one line more than cells across, less one for each edge dropped. With 3 wires per line,
// 2 cells across and both edges kept this gives 3 lines, so 9 wires; with both dropped, 1 line of
// 3. The first line counts at least one wire because addFamily makes its first wire before it
// looks at perLine.
int64_t familyWires(int64_t perLine, int64_t across, bool first, bool last) {
    const int64_t lines = std::max<int64_t>(0, across + 1 - (first ? 0 : 1) - (last ? 0 : 1));
    return lines > 0 ? std::max<int64_t>(perLine, 1) + (lines - 1) * perLine : 0;
}

// Appends the lines of one family: a first wire, copied along the line, then the line copied
// across.
void addFamily(int lines, int perLine, const Vec3& start, const Vec3& along, const Vec3& across,
               float spacing, float dia) {
    if (lines < 1) {
        return;
    }
    Description& d = curDesc();
    const int w = d.DescRecord.NWires + 1;
    ResizeKindArrays(d, QStringLiteral("G"), w, false);
    for (int a = 1; a <= 3; ++a) {
        const std::size_t k = static_cast<std::size_t>(a - 1);
        d.WireEnds(a, 1, w) = start[k];
        d.WireEnds(a, 2, w) = start[k] + along[k];
    }
    d.WireLength(w) = spacing;
    d.WireStatus(w) = 0;
    int failed = 0;
    // Row 0 names no wire to copy from, so the attributes come from the diameter and the one
    // segment passed here.
    SetNewWireAttrs(w, d, 0, dia, 1, true, failed);
    std::vector<int> list;
    int count = 1;
    if (perLine > 1) {
        BuildWireList(list, w, count, nullptr, 0, true, QStringLiteral("G"), true);
        // The first wire already stands, so perLine - 1 copies complete the line.
        TransformWires(list, perLine - 1, along, std::nullopt);
    }
    if (lines > 1) {
        count = perLine;
        // The finished line is the last perLine rows: if its first wire is 11 and perLine is 4,
        // NWires is now 14 and the list starts at 14 - 4 + 1 = 11.
        BuildWireList(list, d.DescRecord.NWires - perLine + 1, count, nullptr, 0, true,
                      QStringLiteral("G"), true);
        TransformWires(list, lines - 1, across, std::nullopt);
    }
}

}  // namespace

void CalcGridSides(GridSpec& g) {
    for (std::size_t i = 0; i < 3; ++i) {
        g.A[i] = g.corners[1][i] - g.corners[0][i];
        g.B[i] = g.corners[2][i] - g.corners[0][i];
    }
    g.lenA = vecLength(g.A);
    g.lenB = vecLength(g.B);
}

int32_t GridCells(float length, float spacing) {
    // Rounds up, but forgives an excess of about a thousandth of a cell: 10 / 3 gives 4 cells, 10
    // / 5 gives 2, and a ratio of 2.0005 still gives 2.
    const double cells = std::floor(static_cast<double>(length / spacing) + 0.999);
    // The negated test also catches NaN, as from 0 / 0, and a zero spacing under a real length
    // gives infinity, which the upper bound stops. The test must precede the cast, since
    // converting an out-of-range double to an integer is undefined.
    if (!(cells >= 0) || cells > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(cells);
}

// Flags 0 and 1 keep the outer lines along direction 1, flags 2 and 3 those along direction 2. A
// face of 3 by 2 cells with all four kept has 3 lines of 3 and 4 lines of 2, so 17 wires. The
// 64-bit sum holds even the largest cell counts.
int32_t CountFaceWires(int32_t k1, int32_t k2, const std::array<bool, 4>& flags, int32_t& failure) {
    failure = 0;
    const int64_t total =
        familyWires(k1, k2, flags[0], flags[1]) + familyWires(k2, k1, flags[2], flags[3]);
    if (total > std::numeric_limits<int32_t>::max()) {
        failure = 6;
        return 0;
    }
    return static_cast<int32_t>(total);
}

int32_t CountGridWires(const GridSpec& g, int32_t limit, int32_t& errorCode) {
    errorCode = 0;
    const int32_t nA = GridCells(g.lenA, g.spacing[0]);
    const int32_t nB = GridCells(g.lenB, g.spacing[1]);
    // A flat grid takes one cell of depth so that the tests below pass.
    const int32_t nC = g.box ? GridCells(g.depth, g.spacing[2]) : 1;
    if (nA < 0 || nB < 0 || nC < 0) {
        errorCode = 12;
        return 0;
    }
    // A spacing far beyond its side gives no cell, and no mesh step can be formed from it.
    if (nA == 0 || nB == 0 || nC == 0) {
        errorCode = 10;
        return 0;
    }
    int32_t fail = 0;
    int64_t total = int64_t(g.box ? 2 : 1) * CountFaceWires(nA, nB, g.edges, fail);
    if (g.box) {
        int32_t f2 = 0;
        // The sides spanned by A and the depth leave out their two outer lines along A, which the
        // two main faces already hold. They do make the depth lines at the ends of A, if the B
        // edges there are kept.
        const int64_t sideA = CountFaceWires(nA, nC, {false, false, g.edges[2], g.edges[3]}, f2);
        fail |= f2;
        // The sides along B drop their whole outline, since the main faces and the A sides supply
        // it. For 2 by 2 by 2 cells with all edges kept: 2 * 12 + 2 * 8 + 2 * 4 = 48 wires.
        const int64_t sideB = CountFaceWires(nB, nC, {false, false, false, false}, f2);
        fail |= f2;
        total += sideA * ((g.edges[0] ? 1 : 0) + (g.edges[1] ? 1 : 0));
        total += sideB * ((g.edges[2] ? 1 : 0) + (g.edges[3] ? 1 : 0));
    }
    if (fail != 0 || total > limit) {
        errorCode = 12;
        return 0;
    }
    return static_cast<int32_t>(total);
}

int32_t CheckGridShape(const GridSpec& g, int32_t limit, int32_t& count) {
    count = 0;
    const float minLen = curDesc().Wavelength / 1000.0f;
    // Written as a negation so that a NaN length is refused too. Both length tests precede the
    // division by the lengths below.
    if (!(g.lenA > minLen)) {
        return -1;
    }
    if (!(g.lenB > minLen)) {
        return -2;
    }
    const float dot = g.A[0] * g.B[0] + g.A[1] * g.B[1] + g.A[2] * g.B[2];
    const float c = dot / (g.lenB * g.lenA);
    // c is the cosine of the angle between the sides. Values beyond 0.99 either way, about 8
    // degrees from parallel, count as in line; their cross product would give a box a poor normal.
    if (std::fabs(std::fabs(c) - 1.0f) < 0.01f) {
        return -3;
    }
    int32_t code = 0;
    count = CountGridWires(g, limit, code);
    return code;
}

void AddGridFace(int32_t faceIndex, float spacing1, float spacing2, int32_t k1, int32_t k2,
                 float dia1, float dia2, const std::array<bool, 4>& flags, const Vec3& origin,
                 const std::array<Vec3, 2>& offsets, const Vec3& step1, const Vec3& step2,
                 int32_t& added) {
    const int before = curDesc().DescRecord.NWires;
    const Vec3& off = offsets[faceIndex == 2 ? 1 : 0];
    Vec3 base{};
    for (std::size_t i = 0; i < 3; ++i) {
        base[i] = origin[i] + off[i];
    }
    auto startOf = [&](bool firstKept, const Vec3& across) {
        Vec3 s = base;
        // A dropped first edge moves the start one step across, so the copies begin at the first
        // inner line.
        if (!firstKept) {
            for (std::size_t i = 0; i < 3; ++i) {
                s[i] += across[i];
            }
        }
        return s;
    };
    const int lines1 = std::max(0, k2 + 1 - (flags[0] ? 0 : 1) - (flags[1] ? 0 : 1));
    addFamily(lines1, k1, startOf(flags[0], step2), step1, step2, spacing1, dia1);
    const int lines2 = std::max(0, k1 + 1 - (flags[2] ? 0 : 1) - (flags[3] ? 0 : 1));
    addFamily(lines2, k2, startOf(flags[2], step1), step2, step1, spacing2, dia2);
    added = curDesc().DescRecord.NWires - before;
}

void BuildWireGrid(const GridSpec& g, int32_t& newCount) {
    Description& d = curDesc();
    const int before = d.DescRecord.NWires;
    const int32_t nA = GridCells(g.lenA, g.spacing[0]);
    const int32_t nB = GridCells(g.lenB, g.spacing[1]);
    newCount = 0;
    if (nA < 1 || nB < 1) {
        return;
    }
    // The step comes from the rounded cell count, so the mesh ends exactly on the far corner: a
    // side of 10 with spacing 3 gets 4 steps of 2.5.
    const Vec3 stepA = divided(g.A, static_cast<float>(nA));
    const Vec3 stepB = divided(g.B, static_cast<float>(nB));
    const float spA = g.lenA / static_cast<float>(nA);
    const float spB = g.lenB / static_cast<float>(nB);
    std::array<Vec3, 2> offsets{};
    int32_t nC = 0;
    Vec3 stepC{};
    float spC = 0;
    if (g.box) {
        nC = GridCells(g.depth, g.spacing[2]);
        if (nC < 1) {
            return;
        }
        const Vec3 N = g.outOfPage ? cross(g.B, g.A) : cross(g.A, g.B);
        // Scales the normal to the depth: with |N| = 6 and a depth of 2 the divisor is 3, which
        // leaves length 2. This needs sides that are not in line, or N would be zero.
        const Vec3 D = divided(N, vecLength(N) / g.depth);
        stepC = divided(D, static_cast<float>(nC));
        spC = g.depth / static_cast<float>(nC);
        offsets[1] = D;
    }
    const Vec3& C1 = g.corners[0];
    int32_t added = 0;
    AddGridFace(1, spA, spB, nA, nB, g.dia[0], g.dia[1], g.edges, C1, offsets, stepA, stepB, added);
    if (g.box) {
        AddGridFace(2, spA, spB, nA, nB, g.dia[0], g.dia[1], g.edges, C1, offsets, stepA, stepB,
                    added);
        // The second offset is reused: D placed the far plane, B now places the A side through C3,
        // and A below the B side through C2. The first offset stays zero throughout.
        offsets[1] = g.B;
        const std::array<bool, 4> sideFlags{false, false, g.edges[2], g.edges[3]};
        for (int f = 0; f < 2; ++f) {
            if (g.edges[static_cast<std::size_t>(f)]) {
                AddGridFace(f + 1, spA, spC, nA, nC, g.dia[0], g.dia[2], sideFlags, C1, offsets,
                            stepA, stepC, added);
            }
        }
        offsets[1] = g.A;
        const std::array<bool, 4> none{false, false, false, false};
        for (int f = 0; f < 2; ++f) {
            if (g.edges[static_cast<std::size_t>(f + 2)]) {
                AddGridFace(f + 1, spB, spC, nB, nC, g.dia[1], g.dia[2], none, C1, offsets, stepB,
                            stepC, added);
            }
        }
    }
    newCount = d.DescRecord.NWires - before;
    // Lengths are worked out from the wire ends for the new rows only; with no new wire that range
    // would be empty.
    if (newCount > 0) {
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, before + 1,
                        d.DescRecord.NWires);
    }
}

GridDialogState GridDefaults() {
    GridDialogState s;
    const float sp = 0.1f * curDesc().Wavelength;
    s.spacing = {sp, sp, sp};
    for (std::size_t i = 0; i < 3; ++i) {
        // Makes the wire's circumference equal to the mesh step: at a wavelength of 10 m the
        // spacing is 1 m and the diameter about 0.318 m.
        s.dia[i] = static_cast<float>(s.spacing[i] / kPi);
    }
    return s;
}

GridDialogState LoadGridVals() {
    GridDialogState s = GridDefaults();
    std::vector<double> it;
    if (!loadDialogNumbers(QStringLiteral("GridVals"), 27, it)) {
        return s;
    }
    GridDialogState r;
    r.box = it[0] != 0;
    for (std::size_t i = 0; i < 4; ++i) {
        r.edges[i] = it[1 + i] != 0;
    }
    r.kept = it[5] != 0;
    r.spacingUnit = static_cast<int32_t>(it[6]);
    r.planeLoc = static_cast<int32_t>(it[7]);
    r.diaUnit = static_cast<int32_t>(it[8]);
    r.defaultDia = it[9] != 0;
    for (std::size_t i = 0; i < 3; ++i) {
        r.spacing[i] = static_cast<float>(it[10 + i]);
        r.dia[i] = static_cast<float>(it[13 + i]);
    }
    for (std::size_t i = 0; i < 9; ++i) {
        // Nine values run corner by corner: it[20] has i = 4, so it becomes the second coordinate
        // of C2.
        r.corners[i / 3][i % 3] = static_cast<float>(it[16 + i]);
    }
    r.defaultSpacing = it[25] != 0;
    r.depth = static_cast<float>(it[26]);
    // One selector out of range discards the whole list in favour of the defaults, not just that
    // value.
    if (r.spacingUnit < 1 || r.spacingUnit > 3 || r.planeLoc < 1 || r.planeLoc > 2 ||
        r.diaUnit < 1 || r.diaUnit > 2) {
        return s;
    }
    return r;
}

// The order written here must match the indexes in LoadGridVals, and a value added or removed
// changes the 27 expected there.
void SaveGridVals(const GridDialogState& s) {
    QStringList items;
    items << dialogFlagText(s.box);
    for (bool e : s.edges) {
        items << dialogFlagText(e);
    }
    items << dialogFlagText(s.kept) << dialogNumberText(s.spacingUnit)
          << dialogNumberText(s.planeLoc) << dialogNumberText(s.diaUnit)
          << dialogFlagText(s.defaultDia);
    for (float v : s.spacing) {
        items << dialogNumberText(v);
    }
    for (float v : s.dia) {
        items << dialogNumberText(v);
    }
    for (const Vec3& c : s.corners) {
        for (float v : c) {
            items << dialogNumberText(v);
        }
    }
    items << dialogFlagText(s.defaultSpacing) << dialogNumberText(s.depth);
    saveDialogTexts(QStringLiteral("GridVals"), items);
}
