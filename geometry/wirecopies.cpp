/*
 * Makes shifted and turned copies of wires, cylindrical structures and mirror images.
 * RunReplicateOrReflect drives a command: it gathers the parameters through a dialog, changes the
 * current description, then hands over to FinishWireGeometryChange. New wires go behind the last
 * one, so the listed rows keep their numbers while the work runs. Row lists count from zero but
 * wires in the description from one, hence the + 1 and - 1 throughout. The last entries of Make
 * Multiple Copies stay in one shared store between calls.
 */
#include "geometry/wirecopies.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "model/rowops.h"
#include "state/geomstate.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// A rotation matrix applied to column vectors. While identity is set, transformWire skips the
// product, so coordinates don't pass through needless float arithmetic.
struct Rot {
    bool identity = true;
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Angles given as three zeros still count as a rotation and go through the matrix; only nullopt
// leaves identity set.
Rot rotationOf(const std::optional<std::array<float, 3>>& rotations) {
    Rot r;
    if (!rotations) {
        return r;
    }
    const float tol = TrigSnapTol();
    const float k = static_cast<float>(kDegToRad);
    const float ax = (*rotations)[0] * k;
    const float ay = (*rotations)[1] * k;
    const float az = (*rotations)[2] * k;
    const float sx = SnapSinSng(ax, tol);
    const float cx = SnapCosSng(ax, tol);
    const float sy = SnapSinSng(ay, tol);
    const float cy = SnapCosSng(ay, tol);
    const float sz = SnapSinSng(az, tol);
    const float cz = SnapCosSng(az, tol);
    r.identity = false;
    // The matrix is Rz * Ry * Rx, so a point turns about X first and Z last. Changing the order
    // changes the result for combined angles. Check for 90 degrees about Z: with sz = 1 and cz =
    // 0, the point (1, 0, 0) becomes (0, 1, 0).
    r.m[0][0] = cz * cy;
    r.m[0][1] = cz * sy * sx - sz * cx;
    r.m[0][2] = cz * sy * cx + sz * sx;
    r.m[1][0] = sz * cy;
    r.m[1][1] = sz * sy * sx + cz * cx;
    r.m[1][2] = sz * sy * cx - cz * sx;
    r.m[2][0] = -sy;
    r.m[2][1] = cy * sx;
    r.m[2][2] = cy * cx;
    return r;
}

void copyAttrs(Description& d, int src, int dst) {
    int failed = 0;
    SetNewWireAttrs(dst, d, src, 0.001f, 1, true, failed);
    // The length can be taken over as it is, because shifts, rotations and reflections don't
    // change it.
    d.WireLength(dst) = d.WireLength(src);
}

// Transforms both ends of wire src into wire dst.
void transformWire(Description& d, const Rot& r, const std::array<float, 3>& off, int src,
                   int dst) {
    for (int e = 1; e <= 2; ++e) {
        // The three old coordinates are read before any is written: for a move in place src equals
        // dst, and each new coordinate depends on all three old ones.
        const float p[3] = {d.WireEnds(1, e, src), d.WireEnds(2, e, src), d.WireEnds(3, e, src)};
        for (int i = 0; i < 3; ++i) {
            float v = p[i];
            if (!r.identity) {
                v = r.m[i][0] * p[0] + r.m[i][1] * p[1] + r.m[i][2] * p[2];
            }
            d.WireEnds(i + 1, e, dst) = v + off[static_cast<std::size_t>(i)];
        }
    }
    if (src != dst) {
        copyAttrs(d, src, dst);
    }
}

std::vector<int> sortedUnique(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Values of the last Make Multiple Copies, offsets in metres.
struct ReplicateMemory {
    bool valid = false;
    ReplicateDialogValues values;
    uint32_t descLoads = 0;  // the description they were typed for
};
// One instance for the whole run, shared by GetReplicateParams and ForgetReplicateParams.
ReplicateMemory& replicateMemory() {
    static ReplicateMemory m;
    return m;
}

// Turns an inclusive range of wire numbers into rows: 3 to 5 gives 2, 3, 4. A first above last
// gives an empty list.
std::vector<int> rangeRows(int first, int last) {
    std::vector<int> rows;
    for (int w = first; w <= last; ++w) {
        rows.push_back(w - 1);
    }
    return rows;
}

}  // namespace

void TransformWires(const std::vector<int>& rows, int copies,
                    const std::optional<std::array<float, 3>>& offsets,
                    const std::optional<std::array<float, 3>>& rotations) {
    Description& d = curDesc();
    const Rot r = rotationOf(rotations);
    const std::array<float, 3> off = offsets ? *offsets : std::array<float, 3>{0, 0, 0};
    const int n = static_cast<int>(rows.size());
    // The count before the insert. It stays the base for the source and target numbers below.
    const int W = d.DescRecord.NWires;
    if (n == 0) {
        return;
    }
    if (copies <= 0) {
        for (int row : rows) {
            transformWire(d, r, off, row + 1, row + 1);
        }
        return;
    }
    InsertKindRows(d, QStringLiteral("G"), W, copies * n, W + 1);
    for (int h = 1; h <= copies; ++h) {
        for (int k = 0; k < n; ++k) {
            // Copy 1 is made from the listed wires, each later copy from the one before it, which
            // is how the transform adds up. With W = 10 and two listed wires, copy 1 fills wires
            // 11 and 12, and copy 2 reads those to fill 13 and 14.
            const int src =
                h == 1 ? rows[static_cast<std::size_t>(k)] + 1 : W + (h - 2) * n + k + 1;
            const int dst = W + (h - 1) * n + k + 1;
            transformWire(d, r, off, src, dst);
        }
    }
}

bool WiresOnOneSide(const std::vector<int>& rows, int axis) {
    const Description& d = curDesc();
    for (int row : rows) {
        const float a = d.WireEnds(axis, 2, row + 1);
        const float b = d.WireEnds(axis, 1, row + 1);
        // The first test catches a wire with both ends practically on the plane, the second one
        // whose ends have opposite signs. Ends at 0 and 5 pass (sum 5, product 0); ends at -1 and
        // 2 fail (product -2). The negated comparison also refuses coordinates that aren't
        // numbers.
        if (!(std::fabs(a) + std::fabs(b) > 0.00001f) || a * b < -1e-6f) {
            return false;
        }
    }
    return true;
}

void ReflectWiresInPlane(std::vector<int>& rows, int axis, int& nextWire, bool& failed) {
    failed = false;
    // Checked before anything is inserted, so a refused plane leaves the description, rows and
    // nextWire as they were.
    if (!WiresOnOneSide(rows, axis)) {
        failed = true;
        return;
    }
    Description& d = curDesc();
    const int n = static_cast<int>(rows.size());
    InsertKindRows(d, QStringLiteral("G"), d.DescRecord.NWires, n, nextWire);
    // The list doubles, the images' rows following their originals in the same order, so that the
    // next plane mirrors both.
    rows.resize(static_cast<std::size_t>(2 * n));
    for (int k = 1; k <= n; ++k) {
        const int s = rows[static_cast<std::size_t>(k - 1)] + 1;
        const int dst = nextWire + k - 1;
        rows[static_cast<std::size_t>(n + k - 1)] = dst - 1;
        for (int e = 1; e <= 2; ++e) {
            for (int i = 1; i <= 3; ++i) {
                const float v = d.WireEnds(i, e, s);
                d.WireEnds(i, e, dst) = i == axis ? -v : v;
            }
        }
        copyAttrs(d, s, dst);
    }
    nextWire += n;
}

void ReflectWires(const std::vector<int>& rows, int32_t planes, int32_t& failedPlanes) {
    failedPlanes = 0;
    int nextWire = curDesc().DescRecord.NWires + 1;
    std::vector<int> work = rows;
    // The list grows from plane to plane. Two wires mirrored in XY make four, and mirroring those
    // in YZ makes eight: the originals and six images. A skipped plane adds nothing for the later
    // ones.
    for (int bit = 3; bit >= 1; --bit) {
        if (BitIsSet(planes, bit)) {
            bool failed = false;
            ReflectWiresInPlane(work, bit, nextWire, failed);
            SetBitTo(failed, failedPlanes, bit);
        }
    }
}

void ForgetReplicateParams() {
    replicateMemory() = ReplicateMemory{};
}

bool GetReplicateParams(bool cylindrical, ReplicateParams& p) {
    Description& d = curDesc();
    const int W = d.DescRecord.NWires;
    if (W < 1) {
        return false;
    }
    ReplicateDialogValues v;
    v.first = 1;
    v.last = W;
    v.copies = cylindrical ? 3 : 1;
    // The remembered entries, range included, are offered only while the load counter still
    // matches the one stored with them. A cylindrical structure starts from its defaults and
    // neither reads nor writes the store.
    if (!cylindrical && replicateMemory().valid &&
        replicateMemory().descLoads == geomState().DescLoads) {
        v = replicateMemory().values;
    }
    // Set after the store is read, so that the proposed position follows the present wire count
    // and not the remembered one.
    v.listPosition = W + 1;
    // The dialog works in the user's length unit, the store and the copy code in metres. With a
    // LenFactor of 2, a stored 3 is shown as 6 and divided back to 3 afterwards.
    for (float& o : v.offsets) {
        o *= d.LenFactor;
    }
    const std::vector<int> selected = wiresWindow().selectedRows();
    // Wires selected in the window take the place of a typed range, so the range is asked for only
    // when nothing is selected.
    const bool showRange = selected.empty();
    if (!AskUntilRangeFits(showRange, W, v, [&](bool& edited, bool& cancel) {
            geomDialogs().ShowReplicateDialog(showRange, edited, cancel, cylindrical, v);
        })) {
        return false;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    ReplicateDialogValues stored = v;
    for (float& o : stored.offsets) {
        o /= d.LenFactor;
    }
    if (!cylindrical) {
        replicateMemory().valid = true;
        replicateMemory().values = stored;
        replicateMemory().descLoads = geomState().DescLoads;
    }
    p.rows = showRange ? rangeRows(v.first, v.last) : selected;
    wiresWindow().SetWorkRows(p.rows);
    p.copies = v.copies;
    p.offsets = stored.offsets;
    p.rotations = v.rotations;
    p.listPosition = v.listPosition;
    p.copyItems = v.copyItems;
    return true;
}

bool GetReflectParams(ReflectParams& p) {
    const int W = curDesc().DescRecord.NWires;
    if (W < 1) {
        return false;
    }
    ReflectDialogValues v;
    v.first = 1;
    v.last = W;
    v.listPosition = W + 1;
    v.planes = 0;
    const std::vector<int> selected = wiresWindow().selectedRows();
    const bool showRange = selected.empty();
    if (!AskUntilRangeFits(showRange, W, v, [&](bool& edited, bool& cancel) {
            geomDialogs().ShowReflectDialog(showRange, edited, cancel, v);
        })) {
        return false;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    p.rows = showRange ? rangeRows(v.first, v.last) : selected;
    wiresWindow().SetWorkRows(p.rows);
    p.planes = v.planes;
    p.listPosition = v.listPosition;
    p.copyItems = v.copyItems;
    int planes = 0;
    for (int bit = 1; bit <= 3; ++bit) {
        planes += BitIsSet(v.planes, bit) ? 1 : 0;
    }
    // Each plane doubles the wires, so p planes give 2^p - 1 copies of the originals: one plane 1,
    // two planes 3, three planes 7. No plane gives 0.
    p.copies = (1 << planes) - 1;
    return true;
}

void RunReplicateOrReflect(int mode, bool& cancel) {
    // Taken before any wire is added; FinishWireGeometryChange receives this old count.
    const int W = curDesc().DescRecord.NWires;
    std::vector<int> rows;
    int copies = 0;
    int listPosition = W + 1;
    bool copyItems = true;
    ReplicateParams rp;
    ReflectParams fp;
    if (mode == 1 || mode == 2) {
        cancel = !GetReplicateParams(mode == 2, rp);
        rows = rp.rows;
        copies = rp.copies;
        listPosition = rp.listPosition;
        copyItems = rp.copyItems;
    } else if (mode == 3) {
        cancel = !GetReflectParams(fp);
        rows = fp.rows;
        copies = fp.copies;
        listPosition = fp.listPosition;
        copyItems = fp.copyItems;
    } else {
        // An unknown mode ends like a cancelled dialog, with nothing changed.
        cancel = true;
    }
    if (cancel) {
        return;
    }
    // Copies follow the list in ascending order, as the item references expect.
    rows = sortedUnique(rows);
    // Zero copies means that no wires are added: mode 1 then moves the listed wires in place. The
    // same test must guard the closing call, so copies may not be changed between the two.
    if (copies != 0) {
        wiresWindow().WireOpBeginEnd(true);
    }
    int32_t failedPlanes = 0;
    if (mode == 1 || mode == 2) {
        std::array<float, 3> offsets = rp.offsets;
        std::array<float, 3> rotations = rp.rotations;
        if (mode == 2) {
            offsets = {0, 0, 0};
            // Originals and copies together fill the circle about the Z axis: 3 copies make 4
            // positions, 90 degrees apart. Typed offsets and angles are not used here.
            rotations = {0, 0, 360.0f / static_cast<float>(copies + 1)};
        }
        TransformWires(rows, copies, offsets, rotations);
    } else {
        ReflectWires(rows, fp.planes, failedPlanes);
    }
    if (copies != 0) {
        wiresWindow().WireOpBeginEnd(false);
    }
    QString caption;
    QString names;
    if (mode == 1) {
        caption = QStringLiteral("Make mult. wire copies");
    } else if (mode == 2) {
        caption = QStringLiteral("Make cyl. structure");
    } else {
        caption = QStringLiteral("Reflect wires");
        if (failedPlanes != 0) {
            const char* planeNames[3] = {"YZ  ", "XZ  ", "XY  "};
            int nFailed = 0;
            for (int bit = 1; bit <= 3; ++bit) {
                if (BitIsSet(failedPlanes, bit)) {
                    names += QLatin1String(planeNames[bit - 1]);
                    ++nFailed;
                }
            }
            // The names carry padding as separators; the last one's is cut off before the text
            // goes on.
            while (names.endsWith(QLatin1Char(' '))) {
                names.chop(1);
            }
            // Each failed plane halves the number of wire sets. Three planes promise 7 copies;
            // with one failed, 8 / 2 - 1 leaves 3, and with all failed 8 / 8 - 1 leaves 0. The
            // finish needs the number really made.
            copies = (copies + 1) / (1 << nFailed) - 1;
        }
    }
    const int n = static_cast<int>(rows.size());
    FinishWireGeometryChange(rows, true, caption, copies != 0, copyItems, n, listPosition, copies,
                             true, W);
    if (mode == 3 && failedPlanes != 0) {
        MsgBox(QStringLiteral("Reflections in plane(s) ") + names +
                   QStringLiteral(" weren't done because wire(s) extend across the reflection "
                                  "plane."),
               mb::OKOnly);
    }
}
