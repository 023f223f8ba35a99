/*
 * Cuts wires into pieces laid end to end and keeps the items on them in place. The two entry
 * points choose the rows and the number of pieces, and SplitWires does the work: it appends empty
 * rows, moves later wires up to open a gap behind each wire to be cut, renumbers the references
 * through a map from old to new numbers, and then has WireSplitter fill each gap. The renumbering
 * has to come before the cutting, because items are found by the new number of their wire.
 */
#include "geometry/splitwires.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/plotport.h"
#include "common/sorter.h"
#include "common/vbconv.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/newdesc.h"
#include "model/rowops.h"
#include "model/wireconn.h"
#include "state/editorport.h"
#include "state/plotstate.h"

#include <algorithm>
#include <cmath>

namespace {

int endsOf(const Description& d, int t, int item) {
    return ObjectEndCount(t, IsSplitSource(d, item, t));
}

// Item records hold wire numbers as floats. NaN and values beyond the 32-bit range give 0, which
// the caller passes over; the negated test is what catches NaN.
int32_t wireNumberOf(float w) {
    if (!(w > -2147483647.0f && w < 2147483647.0f)) {
        return 0;
    }
    return CLng(w);
}

}  // namespace

// Each end is looked up once by its old number, so entries such as 3 to 5 and 5 to 7 do not chain.
// An entry that maps a wire to itself still sets changed.
void RenumberRefsByMap(Description& d, const std::vector<int>& map, bool& changed) {
    changed = false;
    const int n = static_cast<int>(map.size()) - 1;
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        for (int j = 1; j <= ObjectCount(t, d.DescRecord); ++j) {
            for (int k = 1; k <= endsOf(d, t, j); ++k) {
                const int32_t w = wireNumberOf(d.ObjPos(t, objfield::Wire, k, j));
                if (w > 0 && w <= n && map[static_cast<std::size_t>(w)] != 0) {
                    d.ObjPos(t, objfield::Wire, k, j) =
                        static_cast<float>(map[static_cast<std::size_t>(w)]);
                    changed = true;
                }
            }
        }
    }
}

// Scales the position by b, so that the hundreds give the piece and the rest the position on it.
// With b = 4, 60 percent becomes 240: piece w + 2 at 40 percent. A position exactly on an inner
// joint goes to the start of the later piece.
void WireSplitter::MoveItemsToPieces(Description& d, int c, int w, int b, int t, bool& moved,
                                     int k) {
    moved = false;
    for (int j = 1; j <= c; ++j) {
        // An unsplit item has fewer ends than the caller's loop over k covers, so the end count is
        // tested before the record is read.
        if (k > endsOf(d, t, j) || d.ObjPos(t, objfield::Wire, k, j) != static_cast<float>(w)) {
            continue;
        }
        moved = true;
        const float pos = d.ObjPos(t, objfield::PosPct, k, j);
        if (pos == 100.0f) {
            d.ObjPos(t, objfield::Wire, k, j) = static_cast<float>(w + b - 1);
            continue;
        }
        const double x = b * SngToDbl(pos);
        // Positions outside 0..100 stay on the first or the last piece.
        const int i = std::clamp(static_cast<int>(std::floor(x / 100)), 0, b - 1);
        d.ObjPos(t, objfield::Wire, k, j) = static_cast<float>(w + i);
        d.ObjPos(t, objfield::PosPct, k, j) = static_cast<float>(x - 100.0 * i);
    }
}

// Rows w + 1 to w + b - 1 must already be free, as they are overwritten. A request that does not
// fit the table, or one piece per segment on a wire with a single segment, changes nothing.
void WireSplitter::SplitOneWire(Description& d, int w, int b, bool& moved) {
    moved = false;
    if (b < 1 || w < 1 || w > d.DescRecord.NWires) {
        return;
    }
    if (b == 1) {
        if (d.WireSegs(w) <= 1) {
            return;
        }
        b = d.WireSegs(w);
    }
    if (w + b - 1 > d.DescRecord.NWires) {
        return;
    }
    // Shares the segments out, with at least one per piece: 10 segments in 3 pieces give 3 each,
    // and 2 segments in 5 pieces give 1 each.
    d.WireSegs(w) = std::max(1, CLng(static_cast<double>(d.WireSegs(w)) / b));
    for (int i = 1; i <= b - 1; ++i) {
        int failed = 0;
        SetNewWireAttrs(w + i, d, w, 0.001f, 1, true, failed);
    }
    const double len = SngToDbl(d.WireLength(w));
    double dir[3];
    for (int c = 1; c <= 3; ++c) {
        const double delta = SngToDbl(d.WireEnds(c, 2, w)) - SngToDbl(d.WireEnds(c, 1, w));
        // A wire of zero length gets a zero direction instead of a division by zero.
        dir[c - 1] = len > 0 ? delta / len : 0.0;
    }
    const double step = len / b;
    // The far end is saved to the last piece first, because the loop below overwrites end 2 of
    // wire w. Copying it also keeps that end free of rounding from the steps.
    for (int c = 1; c <= 3; ++c) {
        d.WireEnds(c, 2, w + b - 1) = d.WireEnds(c, 2, w);
    }
    for (int i = 1; i <= b; ++i) {
        const int v = w + i - 1;
        if (i > 1) {
            for (int c = 1; c <= 3; ++c) {
                // Copying the stored end of the previous piece makes the joint coordinates exactly
                // equal, which computing them twice might not.
                d.WireEnds(c, 1, v) = d.WireEnds(c, 2, v - 1);
            }
        }
        if (i < b) {
            for (int c = 1; c <= 3; ++c) {
                d.WireEnds(c, 2, v) =
                    static_cast<float>(SngToDbl(d.WireEnds(c, 1, v)) + step * dir[c - 1]);
            }
        }
    }
    CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, w, w + b - 1);
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        for (int k = 1; k <= ObjectEndCount(t, true); ++k) {
            bool m = false;
            MoveItemsToPieces(d, ObjectCount(t, d.DescRecord), w, b, t, m, k);
            moved = moved || m;
        }
    }
}

// Opens the gaps through a map from old to new wire numbers. With 5 wires, of which 2 and 4 are
// cut into 3, four rows are added and the map sends 2 to 2, 3 to 5, 4 to 6 and 5 to 9; wire 1
// keeps the entry 0, meaning unmoved.
void SplitWires(std::vector<int>& rows, int count, int b, int newRows, bool fromSelection) {
    if (count < 1 || rows.empty() || b < 1) {
        return;
    }
    count = std::min(count, static_cast<int>(rows.size()));
    rows.resize(static_cast<std::size_t>(count));
    Description& d = curDesc();
    const int N = d.DescRecord.NWires;
    WiresWindowPort& win = wiresWindow();
    // A split from the Wires window completes as "split wires" even where its grid services are
    // not installed.
    const bool open = win.isOpen() || editors().WiresWinOpen();
    bool wholeSelection = false;
    int currentRow = 0;
    if (open) {
        wholeSelection = fromSelection && count == static_cast<int>(win.selectedRows().size());
        currentRow = std::max(win.currentRow(), 0);
    }
    win.MarkChangedByLetter(QStringLiteral("G"));
    auto pieces = [&](int w) { return b == 1 ? std::max(d.WireSegs(w), 1) : b; };
    // Counting by flags instead of by list entries means that a repeated or out-of-range row adds
    // no rows.
    std::vector<bool> listed(static_cast<std::size_t>(N + 1), false);
    int needed = 0;
    for (int r : rows) {
        if (r >= 0 && r < N) {
            listed[static_cast<std::size_t>(r + 1)] = true;
        }
    }
    for (int w = 1; w <= N; ++w) {
        if (listed[static_cast<std::size_t>(w)]) {
            needed += pieces(w) - 1;
        }
    }
    // The map needs exactly the rows the pieces take; a caller's count that differs would
    // overwrite wires or leave empty rows.
    if (newRows != needed) {
        newRows = needed;
    }
    if (newRows > 0) {
        // The rows are added after the last wire, so existing numbers still hold here. N remains
        // the old wire count for the rest of the function.
        InsertKindRows(d, QStringLiteral("G"), N, newRows, N + 1);
    }
    std::vector<int> map(static_cast<std::size_t>(N + 1), 0);
    // Wires below the first listed row are left out of the map, so rows[0] must be the lowest.
    const int f0 = rows[0] + 1;
    if (f0 >= 1 && f0 <= N) {
        map[static_cast<std::size_t>(f0)] = f0;
        int shift = pieces(f0) - 1;
        for (int i = f0 + 1; i <= N; ++i) {
            map[static_cast<std::size_t>(i)] = i + shift;
            if (listed[static_cast<std::size_t>(i)]) {
                shift += pieces(i) - 1;
            }
        }
    }
    // Wires only move up, so copying starts at the top; going upwards would overwrite wires not
    // yet copied.
    for (int i = N; i >= 1; --i) {
        const int to = map[static_cast<std::size_t>(i)];
        if (to != 0 && to != i) {
            CopyKindRow(d, QStringLiteral("G"), i, to);
        }
    }
    bool changed = false;
    RenumberRefsByMap(d, map, changed);
    // The wire picked in the antenna view and the Wires window's cursor stay on their wires (a
    // split one on its first piece).
    const auto renumbered = [&map, N](int w) {
        return w >= 1 && w <= N && map[static_cast<std::size_t>(w)] != 0
                   ? map[static_cast<std::size_t>(w)]
                   : w;
    };
    for (int& w : plotState().VASelectedWires) {
        w = renumbered(w);
    }
    ++plotState().VAWireListChanges;
    currentRow = renumbered(currentRow + 1) - 1;
    WireSplitter splitter;
    // rows still holds the old numbers in this loop and is rewritten only afterwards, since both
    // loops look up the map by old number.
    for (int r : rows) {
        if (r < 0 || r >= N) {
            continue;
        }
        const int m = map[static_cast<std::size_t>(r + 1)];
        const int v = m != 0 ? m : r + 1;
        bool moved = false;
        splitter.SplitOneWire(d, v, b, moved);
        changed = changed || moved;
    }
    for (int& r : rows) {
        if (r >= 0 && r < N && map[static_cast<std::size_t>(r + 1)] != 0) {
            r = map[static_cast<std::size_t>(r + 1)] - 1;
        }
    }
    if (open) {
        // The selected row numbers now name other wires, so the selection is dropped before the
        // grid update and set again from the rewritten rows.
        if (wholeSelection) {
            win.clearSelection();
        }
        UpdateGridArgs a;
        a.caption = QStringLiteral("split wires");
        a.connections = true;
        a.view = true;
        a.lengths = true;
        a.items = changed;
        a.rows = true;
        a.callerPath = QStringLiteral("SplitWires");
        win.UpdateGrid(a);
        win.setCurrentRow(std::clamp(currentRow, 0, std::max(d.DescRecord.NWires - 1, 0)));
        if (wholeSelection) {
            win.SelectRows(rows);
            if (plots().isPlotShown(QStringLiteral("V"))) {
                geomHost().SelectWiresByMouseFromGrid();
            }
        }
    } else {
        ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("convert seg jctn intersections"), -1,
                          rows, newRows, N + 1, true, true, true, false, true, 0, true);
    }
}

// Sorts the rows and drops repeats and invalid ones, which SplitWires relies on. With b = 1, wires
// of 1, 4 and 3 segments need 0 + 3 + 2 = 5 new rows.
bool SplitWiresCommand(std::vector<int>& rows, int b) {
    const Description& d = curDesc();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || r >= d.DescRecord.NWires; }),
               rows.end());
    if (rows.empty() || b < 1) {
        return false;
    }
    int newRows = 0;
    if (b == 1) {
        for (int r : rows) {
            newRows += std::max(d.WireSegs(r + 1), 1) - 1;
        }
        if (newRows == 0) {
            MsgBox(QStringLiteral("All selected wires have only one segment. Unable to split as "
                                  "requested."),
                   mb::OKOnly | mb::Exclamation);
            return false;
        }
    } else {
        newRows = (b - 1) * static_cast<int>(rows.size());
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    SplitWires(rows, static_cast<int>(rows.size()), b, newRows);
    return true;
}

void ConvertSegJctnIntersections() {
    const std::vector<GeomFinding> findings = geomHost().CheckGeometryFindings(45000);
    std::vector<int32_t> wires;
    // The list ends at the first finding whose first element is 0. The second element always names
    // a wire to cut, the first one only when the third is 9.
    for (const GeomFinding& f : findings) {
        if (f[0] == 0) {
            break;
        }
        wires.push_back(f[1]);
        if (f[2] == 9) {
            wires.push_back(f[0]);
        }
    }
    // Two findings may name the same wire; without this its segments would be summed twice. It
    // also gives the ascending order SplitWires needs.
    Sorter().SortUniqueColl(wires);
    const Description& d = curDesc();
    std::vector<int> rows;
    int sum = 0;
    for (int32_t w : wires) {
        if (w >= 1 && w <= d.DescRecord.NWires) {
            rows.push_back(w - 1);
            sum += d.WireSegs(w);
        }
    }
    const int n = static_cast<int>(rows.size());
    // The segment sum less the wire count is the number of new rows: 5 and 3 segments give 8 - 2 =
    // 6. Zero means that there is nothing to cut.
    if (n == 0 || sum - n <= 0) {
        return;
    }
    SplitWires(rows, n, 1, sum - n, false);
}
