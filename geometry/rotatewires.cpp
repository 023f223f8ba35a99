/*
 * Turns wires about a line parallel to a coordinate axis. The dialog's answers become a set of
 * parameters: the wires as working rows in the Wires window, the centre as two coordinates in
 * stored units, the angle in signed degrees. Applying the rotation reads those working rows back,
 * so the parameters must be gathered first. The last accepted answers are kept in a static record
 * and offered again while the same description stays loaded.
 */
#include "geometry/rotatewires.h"

#include "common/helperlib.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "state/geomstate.h"

namespace {

struct RotateMemory {
    bool valid = false;
    RotateDialogValues values;  // c1, c2 in metres
    uint32_t descLoads = 0;     // the description they were typed for
};
RotateMemory& rotateMemory() {
    static RotateMemory m;
    return m;
}

}  // namespace

// c1 and c2 are the centre's coordinates on the two axes other than the rotation axis, in x, y, z
// order: y and z for axis 1, x and z for axis 2, x and y for axis 3. Another axis value leaves the
// wires unchanged.
void RotateWires(int axis, double c1, double c2, double angle, bool degrees, int first, int count,
                 const std::vector<int>* rows) {
    std::vector<int> list;
    int n = count;
    BuildWireList(list, first, n, rows, 0, false, QStringLiteral("G"), true);
    if (n <= 0) {
        return;
    }
    const double theta = degrees ? angle * (3.14159265358979 / 180) : angle;
    const double cs = SnapCos(theta, TrigSnapTol());
    const double sn = SnapSin(theta, TrigSnapTol());
    double cx = 0, cy = 0, cz = 0;
    switch (axis) {
        case 1:
            cy = c1;
            cz = c2;
            break;
        case 2:
            cx = c1;
            cz = c2;
            break;
        case 3:
            cx = c1;
            cy = c2;
            break;
        default:
            return;
    }
    Description& d = curDesc();
    for (int w : list) {
        if (w < 1 || w > d.DescRecord.NWires) {
            continue;
        }
        for (int e = 1; e <= 2; ++e) {
            const double x = SngToDbl(d.WireEnds(1, e, w));
            const double y = SngToDbl(d.WireEnds(2, e, w));
            const double z = SngToDbl(d.WireEnds(3, e, w));
            const double dx = x - cx;
            const double dy = y - cy;
            const double dz = z - cz;
            // Both new coordinates come from the old point, and the one along the axis stays. The
            // turn is right-handed: by 90 degrees about axis 3, (1, 0) in x and y goes to (0, 1),
            // while about axis 2 a point on +x goes to -z.
            double nx = x, ny = y, nz = z;
            if (axis == 1) {
                ny = dy * cs - dz * sn + cy;
                nz = dy * sn + dz * cs + cz;
            } else if (axis == 2) {
                nx = dx * cs + dz * sn + cx;
                nz = dz * cs - dx * sn + cz;
            } else {
                nx = dx * cs - dy * sn + cx;
                ny = dy * cs + dx * sn + cy;
            }
            d.WireEnds(1, e, w) = static_cast<float>(nx);
            d.WireEnds(2, e, w) = static_cast<float>(ny);
            d.WireEnds(3, e, w) = static_cast<float>(nz);
        }
    }
}

void ForgetRotateParams() {
    rotateMemory() = RotateMemory{};
}

bool GetRotateParams(RotateParams& p) {
    const Description& d = curDesc();
    const int W = d.DescRecord.NWires;
    if (W < 1) {
        return false;
    }
    RotateDialogValues v;
    v.first = 1;
    v.last = W;
    // Wire numbers and a centre typed for an earlier load may not fit the present wires, so a
    // changed load count brings back the defaults.
    if (rotateMemory().valid && rotateMemory().descLoads == geomState().DescLoads) {
        v = rotateMemory().values;
    }
    v.c1 *= d.LenFactor;
    v.c2 *= d.LenFactor;
    const std::vector<int> selected = wiresWindow().selectedRows();
    p.count = static_cast<int32_t>(selected.size());
    p.selected = p.count != 0;
    const bool showRange = !p.selected;
    if (!AskUntilRangeFits(showRange, W, v, [&](bool& ok, bool& cancel) {
            geomDialogs().ShowRotateDialog(showRange, ok, cancel, v);
        })) {
        return false;
    }
    RotateDialogValues stored = v;
    // Kept without the user's length factor, so that a change of units between two calls does not
    // move the centre.
    stored.c1 = v.c1 / d.LenFactor;
    stored.c2 = v.c2 / d.LenFactor;
    rotateMemory().valid = true;
    rotateMemory().values = stored;
    rotateMemory().descLoads = geomState().DescLoads;
    std::vector<int> rows = selected;
    if (showRange) {
        rows.clear();
        for (int w = v.first; w <= v.last; ++w) {
            rows.push_back(w - 1);
        }
        p.count = v.last - v.first + 1;
    }
    wiresWindow().SetWorkRows(rows);
    p.axis = v.axis;
    // A wireEnd other than 1 or 2 takes the middle of the wire. A centre wire out of range falls
    // through to the origin, since the kind is then not 3 either.
    if (v.centreKind == 2 && v.centreWire >= 1 && v.centreWire <= W) {
        float pt[3];
        for (int a = 1; a <= 3; ++a) {
            pt[a - 1] =
                v.wireEnd == 1 || v.wireEnd == 2
                    ? d.WireEnds(a, v.wireEnd, v.centreWire)
                    : static_cast<float>(static_cast<double>(d.WireEnds(a, 1, v.centreWire) +
                                                             d.WireEnds(a, 2, v.centreWire)) *
                                         0.5);
        }
        p.c1 = v.axis == 1 ? pt[1] : pt[0];
        p.c2 = v.axis == 3 ? pt[1] : pt[2];
    } else if (v.centreKind == 3) {
        p.c1 = stored.c1;
        p.c2 = stored.c2;
    } else {
        p.c1 = 0;
        p.c2 = 0;
    }
    // Direction 1 reverses the right-handed sense, so 30 degrees becomes -30.
    p.angle = v.direction == 1 ? -v.degrees : v.degrees;
    return true;
}

void ApplyWireRotation(const RotateParams& p, bool complete) {
    const std::vector<int> rows = wiresWindow().GetWorkRows();
    RotateWires(p.axis, SngToDbl(p.c1), SngToDbl(p.c2), SngToDbl(p.angle), true, 0, p.count, &rows);
    FinishWireGeometryChange(rows, complete, QStringLiteral("rotate wires"), false, false, 0, 0, 0,
                             false, curDesc().DescRecord.NWires);
}

void RunRotateWires(bool& cancel) {
    RotateParams p;
    cancel = !GetRotateParams(p);
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    ApplyWireRotation(p, true);
}
