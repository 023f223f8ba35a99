/*
 * Shifts wire ends by an offset, either on the listed wires themselves or on copies inserted
 * first. The dialog's range or the window's selection becomes a list of zero-based rows, which is
 * stored as the working rows and handed on; only after the dialog succeeds is the description
 * marked as changed. A copy runs through the same shifting loop, with the list pointing at the new
 * rows.
 */
#include "geometry/movewires.h"

#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "model/rowops.h"
#include "model/wirerefs.h"

#include <algorithm>
#include <cmath>

void CopyWireRowsToPlace(const std::vector<int>& rows, int place, bool& copyAttached) {
    Description& d = curDesc();
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const int W = d.DescRecord.NWires;
    int newCount = W;
    CopyKindRows(d, QStringLiteral("G"), W, std::clamp(place, 1, W + 1), &sorted, 0, 0, newCount,
                 1);
    // The flag can only go from true to false here: it survives when the rows have attached
    // objects.
    copyAttached = copyAttached && ObjKindsOnWires(d, sorted) != 0;
}

void MoveWires(const std::vector<int>& rows, bool copy, int count, const QString& caption, float dX,
               float dY, float dZ, int place, bool& copyAttached, bool complete) {
    Description& d = curDesc();
    const int W = d.DescRecord.NWires;
    std::vector<int> list;
    if (copy) {
        place = std::clamp(place, 1, W + 1);
        CopyWireRowsToPlace(rows, place, copyAttached);
        int n = static_cast<int>(rows.size());
        count = n;
        // From here on the list names the copies, n rows starting at place, so the source wires
        // keep their positions.
        BuildWireList(list, place, n, nullptr, 0, true, QStringLiteral("G"), false);
    } else {
        list = rows;
    }
    // The division turns user units into the units the wire ends are stored in.
    const float off[3] = {dX / d.LenFactor, dY / d.LenFactor, dZ / d.LenFactor};
    for (int r : list) {
        const int w = r + 1;
        if (w < 1 || w > d.DescRecord.NWires) {
            continue;
        }
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, w) = d.WireEnds(a, e, w) + off[a - 1];
            }
            const float z = d.WireEnds(3, e, w);
            // Adding offsets in single precision can leave a tiny residue where z should be zero.
            // For a diameter of 0.002 the limit is 0.0000002; the fixed 1e-10 serves very thin
            // wires.
            if (std::fabs(z) < d.WireDia(w) * 0.0001f || std::fabs(z) < 1e-10f) {
                d.WireEnds(3, e, w) = 0.0f;
            }
        }
    }
    FinishWireGeometryChange(rows, complete, caption, copy, copyAttached, count, place, 1, false,
                             W);
}

bool GetMoveWiresParams(bool copy, MoveParams& p) {
    const int W = curDesc().DescRecord.NWires;
    if (W < 1) {
        return false;
    }
    MoveDialogValues v;
    v.first = 1;
    v.last = W;
    v.place = W + 1;
    v.copyAttached = true;
    const std::vector<int> selected = wiresWindow().selectedRows();
    p.rowsSelected = !selected.empty();
    // A selection in the window takes the place of the range, so the dialog is told to show one
    // only when nothing is selected.
    const bool showRange = selected.empty();
    if (!AskUntilRangeFits(showRange, W, v, [&](bool& ok, bool& cancel) {
            geomDialogs().ShowMoveWiresDialog(showRange, copy, ok, cancel, v);
        })) {
        return false;
    }
    std::vector<int> rows = selected;
    if (showRange) {
        rows.clear();
        for (int w = v.first; w <= v.last; ++w) {
            rows.push_back(w - 1);
        }
    }
    wiresWindow().SetWorkRows(rows);
    p.rows = rows;
    p.count = static_cast<int>(rows.size());
    p.dX = v.dX;
    p.dY = v.dY;
    p.dZ = v.dZ;
    p.place = v.place;
    p.copyAttached = copy && v.copyAttached;
    return true;
}

void RunMoveWires(bool copy, bool& cancel) {
    MoveParams p;
    cancel = !GetMoveWiresParams(copy, p);
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    bool attached = p.copyAttached;
    MoveWires(p.rows, copy, p.count,
              copy ? QStringLiteral("copy wires") : QStringLiteral("move wires XYZ"), p.dX, p.dY,
              p.dZ, p.place, attached, true);
}
