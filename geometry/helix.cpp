/*
 * Creates helix and spiral wires from dialog entries, and checks, stores and reloads those
 * entries. RunCreateHelix drives the creation: GenerateHelix computes coordinates around the z
 * axis starting at z = 0, AddNewWires puts them into the current description, then OrientNewWires
 * turns them onto the chosen axis and PositionNewWires shifts them into place. That order matters,
 * because the shift is measured along the final axis. CheckHelixEntries derives the third of
 * turns, spacing and length from the other two, and HelixWireCount adds the two end wires that
 * GenerateHelix later takes off again.
 */
#include "geometry/helix.h"

#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "model/wiregauge.h"

#include <algorithm>
#include <cmath>

namespace {

// Offers the last wire's diameter, packed with its gauge, as the starting value for a new helix.
// An empty description, or an index outside the diameter array, gives 0.001 instead.
float lastWirePackedDia() {
    const Description& d = curDesc();
    const int n = d.DescRecord.NWires;
    if (n < 1 || !d.WireDia.inBounds(n)) {
        return 0.001f;
    }
    return PackDiaGauge(d.WireDia(n), d.WireGauge(n));
}

}  // namespace

// Fills ends(axis, end, wire), all one-based. A positive turns value takes precedence over
// spacing; with turns 0 both spacing and length must be nonzero. With extendEnds, wireCount
// includes the two end wires and so must be at least 3.
void GenerateHelix(float length, float radiusX1, int32_t wireCount, float snapTol,
                   VArray<double, 3>& ends, bool extendEnds, float spacing, float radiusX2,
                   float radiusY1, float radiusY2, float turns) {
    // With equal x radii the radius is constant along the length: a zero radiusY1 means a round
    // helix, and the radiusY2 passed in is ignored.
    if (radiusX1 == radiusX2) {
        radiusY1 = radiusY1 == 0.0f ? radiusX1 : radiusY1;
        radiusY2 = radiusY1;
    }
    double sense = 1;
    // One negative value is enough to select the opposite winding, and several do not cancel each
    // other out. The magnitudes are used from here on, so z still rises from 0.
    if (spacing < 0 || length < 0 || turns < 0) {
        sense = -1;
        spacing = std::fabs(spacing);
        length = std::fabs(length);
        turns = std::fabs(turns);
    }
    const int n = extendEnds ? wireCount - 2 : wireCount;
    const double L = SngToDbl(length);
    const double rx1 = SngToDbl(radiusX1);
    const double rx2 = SngToDbl(radiusX2);
    const double ry1 = SngToDbl(radiusY1);
    const double ry2 = SngToDbl(radiusY2);
    const double S = SngToDbl(spacing);
    const double T = SngToDbl(turns);
    // Wires per turn. Without turns, L / S is the number of turns: n = 50, S = 2 and L = 10 give
    // 50 * 2 / 10 = 10 wires per turn, hence 5 turns.
    const double perTurn = T > 0 ? n / T : n * S / L;
    ends.ReDim(1, 3, 1, 2, 1, std::max(wireCount, 1));
    const double dz = L / n;
    // Leaves row 1 free for the first end wire, so the helix itself fills rows 2 to wireCount - 1.
    const int offset = extendEnds ? 1 : 0;
    for (int i = 1; i <= n; ++i) {
        const int row = i + offset;
        // The start repeats the very sum that gave the previous wire's end, so the two z values
        // are identical and the wires meet without a rounding gap.
        ends(3, 1, row) = i == 1 ? 0.0 : ends(3, 1, row - 1) + dz;
        ends(3, 2, row) = ends(3, 1, row) + dz;
        for (int e = 1; e <= 2; ++e) {
            // Number of the junction, from 0 to n. End 2 of wire i and end 1 of wire i + 1 share
            // it, and so get the same x and y. With 5 wires per turn, wire 3 runs from junction 2
            // at 144 degrees to junction 3 at 216 degrees.
            const int k = i + e - 2;
            const double t = static_cast<double>(k) / n;
            const double a = k * kTwoPi / perTurn;
            // The radii change linearly from the first to the second value as t goes from 0 to 1;
            // mirroring y alone, through sense, reverses the winding.
            ends(1, e, row) = SnapCos(a, snapTol) * (rx1 + t * (rx2 - rx1));
            ends(2, e, row) = SnapSin(a, snapTol) * sense * (ry1 + t * (ry2 - ry1));
        }
    }
    if (extendEnds) {
        JoinEndsToAxis(wireCount, ends);
    }
}

// Connects the first and last wire to the helix and makes both run level, at constant z. The x and
// y of their outer ends are not written, so these must already be 0 for the wires to reach the
// axis. Needs at least one helix wire between the two.
void JoinEndsToAxis(int32_t wireCount, VArray<double, 3>& ends) {
    const int c = wireCount;
    for (int a = 1; a <= 3; ++a) {
        ends(a, 2, 1) = ends(a, 1, 2);
        ends(a, 1, c) = ends(a, 2, c - 1);
    }
    ends(3, 1, 1) = ends(3, 2, 1);
    ends(3, 2, c) = ends(3, 1, c);
}

// firstRow is a one-based wire number. Codes 1, 2 and 3 lay the helix along +x, +y and +z,
// negative codes along the opposite direction. Each case is a pure rotation, so a left-handed
// helix stays left-handed.
void OrientNewWires(int32_t firstRow, int32_t count, int32_t axisCode) {
    Description& d = curDesc();
    const float s = axisCode < 0 ? -1.0f : 1.0f;
    for (int w = firstRow; w < firstRow + count; ++w) {
        for (int e = 1; e <= 2; ++e) {
            // All three coordinates are read before any is written, since the turn exchanges them
            // in place. The point (1, 2, 5) becomes (5, 1, 2) for code 1 and (-5, 1, -2) for code
            // -1.
            const float x = d.WireEnds(1, e, w);
            const float y = d.WireEnds(2, e, w);
            const float z = d.WireEnds(3, e, w);
            float nx = x;
            float ny = y;
            float nz = z;
            switch (axisCode) {
                case 1:
                case -1:
                    nx = s * z;
                    ny = x;
                    nz = s * y;
                    break;
                case 2:
                case -2:
                    nx = s * y;
                    ny = s * z;
                    nz = x;
                    break;
                case -3:
                    ny = -y;
                    nz = -z;
                    break;
                default:
                    break;
            }
            d.WireEnds(1, e, w) = nx;
            d.WireEnds(2, e, w) = ny;
            d.WireEnds(3, e, w) = nz;
        }
    }
}

// Mode 0 puts the middle of the helix at the position, mode 2 its far end, any other mode its
// start. length must be the unsigned length, because the direction comes from axisCode alone.
void PositionNewWires(int32_t positionMode, const std::array<float, 3>& position, int32_t axisCode,
                      float length, int32_t firstRow, int32_t count) {
    Description& d = curDesc();
    const float s = axisCode < 0 ? -1.0f : 1.0f;
    float offset = 0;
    if (positionMode == 0) {
        offset = s * 0.5f * length;
    } else if (positionMode == 2) {
        offset = s * length;
    }
    std::array<float, 3> p = position;
    const int axis = std::abs(axisCode);
    if (axis >= 1 && axis <= 3) {
        // Example: length 10, code -1, mode 2. The wires run from x = 0 to -10 and offset is -10,
        // so x is raised by the position plus 10 and the far end lands on the position.
        p[static_cast<std::size_t>(axis - 1)] -= offset;
    }
    for (int w = firstRow; w < firstRow + count; ++w) {
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, w) += p[static_cast<std::size_t>(a - 1)];
            }
        }
    }
}

void RunCreateHelix(bool& cancel, int32_t& newCount) {
    // Stays 0 on both early returns, so a cancelled or refused creation reports no new wires.
    newCount = 0;
    // The count before the insertion; the new wires are then addressed as W + 1 onwards.
    const int W = curDesc().DescRecord.NWires;
    HelixDialogValues v;
    createDialogs().ShowHelixDialog(v, cancel);
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    // The left-handed choice travels as negative length and turns, so that a flat spiral
    // (length 0) keeps it too.
    const bool left = v.sense == 1;
    const float signedLength = left ? -v.length : v.length;
    const float signedTurns = left ? -v.turns : v.turns;
    const float r1 = v.diameters[0] * 0.5f;
    const float r2 = v.diameters[1] * 0.5f;
    GeneratedWires set;
    set.n = v.wireCount;
    GenerateHelix(signedLength, r1, v.wireCount, TrigSnapTol(), set.coords, v.extendEnds, v.spacing,
                  r2, r1, r2, signedTurns);
    set.dia = {v.wireDia};
    set.segs = {1};
    bool deleted = false;
    if (!AddNewWires(set, W, 0, deleted)) {
        cancel = true;
        return;
    }
    OrientNewWires(W + 1, v.wireCount, v.axisCode);
    // Takes v.length rather than signedLength: the sign there only carries the winding, and would
    // move a left-handed helix the wrong way.
    PositionNewWires(v.positionMode, v.position, v.axisCode, v.length, W + 1, v.wireCount);
    newCount = v.wireCount;
}

HelixDialogValues HelixDefaults() {
    HelixDialogValues v;
    v.wireDia = lastWirePackedDia();
    return v;
}

void LoadHelixVals(HelixDialogValues& v, std::array<bool, 3>& checked, bool& spiral) {
    // Defaults go in first, so every early exit below leaves a complete, usable set. Turns and
    // spacing start checked, and length is the one to be computed.
    v = HelixDefaults();
    checked = {true, true, false};
    spiral = false;
    std::vector<double> it;
    if (!loadDialogNumbers(QStringLiteral("HelixVals"), 18, it)) {
        return;
    }
    try {
        // Filled as a copy and handed over only after all conversions and range checks have
        // passed, so the caller never sees a mix of stored and default values.
        HelixDialogValues r = v;
        r.diameters[0] = static_cast<float>(it[0]);
        r.sense = CLng(it[1]);
        r.wireDia = static_cast<float>(it[2]);
        r.segsPerTurn = CLng(it[3]);
        // The positions in the list are fixed by SaveHelixVals; a change to the order or number of
        // items there must be repeated here. The wire count is not stored.
        const std::array<bool, 3> c{it[4] != 0, it[5] != 0, it[6] != 0};
        r.turns = static_cast<float>(it[7]);
        r.spacing = static_cast<float>(it[8]);
        r.length = static_cast<float>(it[9]);
        r.positionMode = CLng(it[10]);
        for (int i = 0; i < 3; ++i) {
            r.position[static_cast<std::size_t>(i)] = static_cast<float>(it[11 + i]);
        }
        r.axisCode = CLng(it[14]);
        r.extendEnds = it[15] != 0;
        r.diameters[1] = static_cast<float>(it[16]);
        const bool s = it[17] != 0;
        if (r.sense < 0 || r.sense > 1 || r.positionMode < 0 || r.positionMode > 2 ||
            r.axisCode == 0 || std::abs(r.axisCode) > 3) {
            return;
        }
        v = r;
        checked = c;
        // A conversion that throws counts as unusable stored data, and the defaults set above
        // remain.
        spiral = s;
    } catch (...) {
    }
}

void SaveHelixVals(const HelixDialogValues& v, const std::array<bool, 3>& checked, bool spiral) {
    QStringList items;
    items << dialogNumberText(v.diameters[0]) << dialogNumberText(v.sense)
          << dialogNumberText(v.wireDia) << dialogNumberText(v.segsPerTurn);
    for (bool c : checked) {
        items << dialogFlagText(c);
    }
    items << dialogNumberText(v.turns) << dialogNumberText(v.spacing) << dialogNumberText(v.length)
          << dialogNumberText(v.positionMode);
    for (float p : v.position) {
        items << dialogNumberText(p);
    }
    items << dialogNumberText(v.axisCode) << dialogFlagText(v.extendEnds)
          << dialogNumberText(v.diameters[1]) << dialogFlagText(spiral);
    saveDialogTexts(QStringLiteral("HelixVals"), items);
}

// Returns 0 when no helix can be made. Half values round to even: 10 segments over 2.25 turns give
// 22.5, hence 22 wires, or 24 with the end wires.
int32_t HelixWireCount(double turns, int32_t segsPerTurn, bool extendEnds) {
    // Written as a negation so that a NaN is refused as well.
    if (!(turns > 0) || segsPerTurn < 3) {
        return 0;
    }
    const double n = roundHalfEven(segsPerTurn * turns);
    if (!(n < 2.0e9)) {
        return 0;
    }
    // A small part of a turn still gives one wire. The limit above leaves room to add the two end
    // wires without overflowing 32 bits.
    return std::max<int32_t>(1, static_cast<int32_t>(n)) + (extendEnds ? 2 : 0);
}

// Writes the accepted and derived numbers into e.values, with spacing and length divided by the
// length factor. Code 0 alone does not mean success: nChecked must also be 2, as HelixCheckMessage
// tests.
HelixCheck CheckHelixEntries(HelixEntries& e) {
    HelixCheck c;
    const double lenFactor = curDesc().LenFactorDbl;
    // The rule passed in decides what is accepted, zero included for NonNegative. On refusal value
    // is left untouched.
    auto positive = [](const QString& text, int32_t rule, double& value) {
        const QualDataResult r = QualData(VVariant(text), QualDataType::Single, rule);
        if (r.ok) {
            value = r.result.toDouble();
        }
        return r.ok;
    };
    // Two different negative markers, so that two unreadable diameters do not compare equal and
    // get reported as equal ends.
    double d1 = -1;
    double d2 = -2;
    if (!positive(e.dia1, QualBoundCode::Positive, d1)) {
        d1 = -1;
    }
    if (!positive(e.dia2, QualBoundCode::Positive, d2)) {
        d2 = -2;
    }
    if (e.spiral && d1 == d2) {
        c.code = 5;
        // Leaves before any box is counted, so nChecked is still 0 and e.values is unchanged.
        // HelixCheckMessage therefore exempts code 5 from its count test.
        return c;
    }
    const bool spiral = e.spiral;
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!e.checked[k]) {
            // Marks a box that is not checked; accepted entries are never negative, so the two
            // cannot be confused.
            e.values[k] = -1;
            continue;
        }
        ++c.nChecked;
        // A spiral may be flat, so its spacing and length may be 0. Turns must be positive in
        // either case.
        const int32_t rule = i > 0 && spiral ? QualBoundCode::NonNegative : QualBoundCode::Positive;
        double v = 0;
        if (positive(e.tsl[k], rule, v)) {
            ++c.nValid;
            e.values[k] = i == 0 ? v : v / lenFactor;
        }
    }
    if (c.nChecked == 2) {
        if (c.nValid == 2) {
            // Turns would be length / spacing here, which a zero spacing makes undefined and a
            // zero length makes 0.
            if (spiral && e.values[0] == -1 && (e.values[1] == 0 || e.values[2] == 0)) {
                c.code = 4;
            }
        } else if (!spiral) {
            c.code = 1;
        } else {
            c.code = e.values[0] <= 0 && e.values[0] != -1 ? 2 : 3;
        }
        if (c.code == 0) {
            if (!e.checked[0]) {
                // For example, length 10 and spacing 2 give 5 turns. The zero test for code 4 and
                // the Positive rule keep the divisor from being 0.
                e.values[0] = e.values[2] / e.values[1];
                c.computed = 0;
            } else if (!e.checked[1]) {
                e.values[1] = e.values[0] == 0 ? 0 : e.values[2] / e.values[0];
                c.computed = 1;
            } else {
                e.values[2] = e.values[1] * e.values[0];
                c.computed = 2;
            }
        }
    }
    double spt = 0;
    if (!ParseLocalNumber(e.segsPerTurn.trimmed(), spt) || !(std::fabs(spt) < 2.0e9) ||
        roundHalfEven(spt) < 3) {
        // Replaces any code set above, so this message wins over codes 1 to 4. Rounding is half to
        // even: 2.5 becomes 2 and is refused, 2.6 becomes 3 and passes.
        c.code = 6;
    }
    return c;
}

// An empty string means the entries can be used. The count of checked boxes is tested first and so
// hides code 6 until exactly two are checked.
QString HelixCheckMessage(const HelixCheck& c) {
    if (c.nChecked != 2 && c.code != 5) {
        return QStringLiteral("Two of the Turns/Spacing/Length boxes must be checked.");
    }
    switch (c.code) {
        case 1:
            return QStringLiteral(
                "When not specifying a spiral, no. of turns, spacing, and length must all be > 0.");
        case 2:
            return QStringLiteral("Number of turns must be > 0.");
        case 3:
            return QStringLiteral(
                "When using turns and spacing for specification, both must be > 0.");
        case 4:
            return QStringLiteral(
                "When specifying spiral by spacing and length, both must be > 0.");
        case 5:
            return QStringLiteral("End diameters must be different when creating a spiral.");
        case 6:
            return QStringLiteral("There must be at least 3 segments per turn.");
        default:
            return QString();
    }
}
