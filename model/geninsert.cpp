/*
 * Writes a generated set of wires into a description's tables, row by row, after making room for
 * them. The set is checked as a whole before the first write, so a refused set leaves the
 * description as it was. With existing wires, rows are opened at the insert position; without,
 * items on wires that will no longer exist are deleted and the tables resized.
 */
#include "model/geninsert.h"

#include "common/vbconv.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "model/rowops.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "state/plotstate.h"

#include <algorithm>
#include <cmath>

namespace {

bool setIsWhole(const GeneratedWires& s) {
    if (s.n < 1 || !s.coords.isAllocated()) {
        return false;
    }
    if (s.coords.LBound(1) > 1 || s.coords.UBound(1) < 3 || s.coords.LBound(2) > 1 ||
        s.coords.UBound(2) < 2 || s.coords.LBound(3) > 1 || s.coords.UBound(3) < s.n) {
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(s.n);
    // A shared value needs just one element; otherwise there must be one for each of the n wires.
    if (s.dia.size() < (s.oneDia ? 1u : n) || s.segs.size() < (s.oneSeg ? 1u : n)) {
        return false;
    }
    return true;
}

}  // namespace

bool InsertGeneratedWires(Description& d, const GeneratedWires& set, int existingCount,
                          int insertRow, bool& itemsDeleted) {
    if (!setIsWhole(set)) {
        return false;
    }
    const int n = set.n;
    DescArrayTools tools;
    if (existingCount > 0) {
        // With 5 existing wires, rows 1 to 6 are accepted as they are; 0 or 7 becomes 6, after the
        // last wire.
        if (insertRow <= 0 || insertRow > existingCount + 1) {
            insertRow = existingCount + 1;
        }
        tools.InsertDefaultWires(d, existingCount, n, insertRow);
    } else {
        // Items on wire numbers up to n stay, so a source on wire 2 ends up on the new wire 2.
        DeleteItemsOnMissingWires(d, n, itemsDeleted);
        insertRow = 1;
        tools.ResizeWires(d, n, false);
        // The view's selection is touched only when the current description is the one being
        // replaced.
        if (&d == &curDesc()) {
            // The new wires take the place of all the old ones: a wire picked in the antenna
            // view is gone, and its number now names a wire nobody picked.
            plotState().VASelectedWires.clear();
            ++plotState().VAWireListChanges;
        }
    }
    for (int c = 1; c <= n; ++c) {
        const int row = c + insertRow - 1;
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, row) = static_cast<float>(set.coords(a, e, c));
            }
        }
        d.WireSegs(row) = set.oneSeg ? set.segs[0] : set.segs[static_cast<std::size_t>(c - 1)];
        float dia = 0;
        int32_t gauge = -1;
        UnpackDiaGauge(set.oneDia ? set.dia[0] : set.dia[static_cast<std::size_t>(c - 1)], dia,
                       gauge);
        d.WireDia(row) = dia;
        d.WireGauge(row) = gauge;
        int failed = 0;
        SetNewWireAttrs(row, d, 0, 0.001f, 1, false, failed);
    }
    return true;
}

// Sets deleted to true but does not clear it, so the caller must start it at false.
void DeleteItemsOnMissingWires(Description& d, int newCount, bool& deleted) {
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        // Runs downwards so that deleting row j does not disturb the rows still to be visited.
        for (int j = ObjectCount(t, d.DescRecord); j >= 1; --j) {
            const int ends = ObjectEndCount(t, IsSplitSource(d, j, t));
            bool missing = false;
            for (int k = 1; k <= ends; ++k) {
                const float w = d.ObjPos(t, objfield::Wire, k, j);
                // With newCount 10, an item on wire 11 goes, while wire 10 and negative wire
                // values stay. One such end is enough to delete the whole item.
                if (std::isfinite(w) && w > static_cast<float>(newCount)) {
                    missing = true;
                }
            }
            if (missing) {
                int newN = 0;
                DeleteKindRows(d, ObjectTypeLetter(t), ObjectCount(t, d.DescRecord), nullptr, j, j,
                               newN);
                deleted = true;
            }
        }
    }
}
