/*
 * Builds a meander as a list of straight wires and adds it to the current description. The
 * dialog's values feed the generator, which lays out one four-wire cycle, copies it along the axis
 * and then cuts the two outer wires to half width. The finished set goes in behind the existing
 * wires and is positioned there as a block. The remembered values are one flat list of 18 numbers,
 * so loading and saving depend on the same item order.
 */
#include "geometry/meander.h"

#include "common/foldersettings.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "geometry/geomports.h"
#include "geometry/helix.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "model/wiregauge.h"

#include <cmath>
#include <cstdlib>

// Plane 0 picks the lower-numbered of the two axes across the run, another plane the higher one,
// so axis code -2 gives 1 (x) for plane 0 and 3 (z) for plane 1. The sign only sets the direction
// of advance and is dropped here.
int32_t MeanderWidthAxis(int32_t axisCode, int32_t plane) {
    switch (std::abs(axisCode)) {
        case 1:
            return plane == 0 ? 2 : 3;
        case 2:
            return plane == 0 ? 1 : 3;
        default:
            return plane == 0 ? 1 : 2;
    }
}

void GenerateMeander(float width, int32_t cycles, float totalLength,
                     const std::array<int32_t, 2>& counts, int32_t axisCode, int32_t plane,
                     VArray<int32_t, 1>& segments, VArray<double, 3>& coords) {
    const double Ld = SngToDbl(totalLength);
    const double Wd = SngToDbl(width);
    const int N = cycles;
    if (N < 1) {
        // No cycle, no meander: a call with entries no check has passed leaves nothing to add.
        coords.ReDim(1, 3, 1, 2, 1, 0);
        segments.ReDim(1, 0);
        return;
    }
    const double s = axisCode < 0 ? -1.0 : 1.0;
    // One cycle advances twice by g, so N cycles cover N x 2g = L. With L = 4 and two cycles g is
    // 1 and the nine wires end at 4, or at -4 for a negative axis code.
    const double g = s * (Ld * 0.5 / N);
    const double h = Wd * 0.5;
    const int n = 4 * N + 1;
    coords.ReDim(1, 3, 1, 2, 1, n);
    segments.ReDim(1, n);
    const int ax = std::abs(axisCode);
    const int wx = MeanderWidthAxis(axisCode, plane);
    auto set = [&](int wire, int end, double along, double across) {
        coords(ax, end, wire) = along;
        coords(wx, end, wire) = across;
    };
    set(1, 1, 0, -h);
    set(1, 2, 0, h);
    set(2, 1, 0, h);
    set(2, 2, g, h);
    set(3, 1, g, h);
    set(3, 2, g, -h);
    set(4, 1, g, -h);
    set(4, 2, 2 * g, -h);
    segments(1) = counts[1];
    segments(2) = counts[0];
    segments(3) = counts[1];
    segments(4) = counts[0];
    // Cycle k is the first cycle shifted by 2(k - 1)g: for k = 3, wires 9 to 12 start at 4g. Wire
    // 1 must still have its full width and segment count here, or each copy would inherit the
    // halved ones.
    for (int k = 2; k <= N; ++k) {
        const double shift = ((k - 1) * 2) * g;
        for (int j = 1; j <= 4; ++j) {
            const int w = 4 * (k - 1) + j;
            for (int e = 1; e <= 2; ++e) {
                coords(ax, e, w) = shift + coords(ax, e, j);
                coords(wx, e, w) = coords(wx, e, j);
            }
            segments(w) = segments(j);
        }
    }
    // The two outer wires are half as long, so they take half the segments of a width wire, with
    // ties rounded to even: 5 gives 2.5 and then 2, 3 gives 2, and 1 gives 0, which is raised to
    // 1.
    int32_t hs = static_cast<int32_t>(roundHalfEven(counts[1] / 2.0));
    if (hs == 0) {
        hs = 1;
    }
    coords(wx, 1, 1) = 0;
    segments(1) = hs;
    coords(ax, 1, n) = coords(ax, 2, n - 1);
    coords(wx, 1, n) = coords(wx, 2, n - 1);
    coords(ax, 2, n) = coords(ax, 2, n - 1);
    coords(wx, 2, n) = 0;
    segments(n) = hs;
}

void RunCreateMeander(bool& cancel, int32_t& newCount) {
    newCount = 0;
    const int W = curDesc().DescRecord.NWires;
    MeanderDialogValues v;
    createDialogs().ShowMeanderDialog(v, cancel);
    // A count below 1 would generate no wires, so it is treated as a cancel before the description
    // is marked as changed.
    if (!cancel && v.cycles < 1) {
        cancel = true;
    }
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    VArray<int32_t, 1> segments;
    GeneratedWires set;
    GenerateMeander(v.width, v.cycles, v.totalLength, v.segs, v.axisCode, v.plane, segments,
                    set.coords);
    set.n = 4 * v.cycles + 1;
    set.dia = {v.wireDia};
    set.oneSeg = false;
    for (int i = 1; i <= set.n; ++i) {
        set.segs.push_back(segments(i));
    }
    bool deleted = false;
    if (!AddNewWires(set, W, 0, deleted)) {
        cancel = true;
        return;
    }
    PositionNewWires(v.positionMode, v.position, v.axisCode, v.totalLength, W + 1, set.n);
    newCount = set.n;
}

// The wire size follows the last wire of the description, or is 0.001 when there is none. Width,
// cycles and length are not touched, so a caller that has already filled them keeps them.
void SetMeanderDefaults(MeanderDialogState& s) {
    const Description& d = curDesc();
    const int n = d.DescRecord.NWires;
    s.v.wireDia = n >= 1 ? PackDiaGauge(d.WireDia(n), d.WireGauge(n)) : 0.001f;
    s.v.segs = {1, 1};
    s.v.positionMode = 0;
    s.v.position = {0, 0, 0};
    s.v.plane = 0;
    s.v.axisCode = 1;
}

MeanderDialogState LoadMeanderVals() {
    MeanderDialogState s;
    VArray<QString, 1> items;
    int32_t status = 0;
    int32_t count = 0;
    LoadDialogValues(QStringLiteral("MeanderVals"), items, true, status, count);
    // A list of 27 items is another dialog's.
    if (status != 0 || count < 18 || count == 27) {
        SetMeanderDefaults(s);
        return s;
    }
    std::array<double, 18> it{};
    for (int i = 1; i <= 18; ++i) {
        double v = 0;
        if (!ParseLocalNumber(items(i), v)) {
            // The values read so far stay (width, cycles and length are not defaulted).
            if (i > 1) {
                s.v.width = static_cast<float>(it[0]);
            }
            if (i > 8) {
                s.v.cycles = static_cast<int32_t>(it[7]);
            }
            if (i > 10) {
                s.v.totalLength = static_cast<float>(it[9]);
            }
            SetMeanderDefaults(s);
            return s;
        }
        it[static_cast<std::size_t>(i - 1)] = v;
    }
    try {
        s.v.width = static_cast<float>(it[0]);
        s.reserved[0] = CLng(it[1]);
        s.v.wireDia = static_cast<float>(it[2]);
        s.v.segs[0] = CLng(it[3]);
        s.reserved[1] = CLng(it[4]);
        s.reserved[2] = CLng(it[5]);
        s.reserved[3] = CLng(it[6]);
        s.v.cycles = CLng(it[7]);
        s.reserved[4] = CLng(it[8]);
        s.v.totalLength = static_cast<float>(it[9]);
        s.v.positionMode = CLng(it[10]);
        for (std::size_t i = 0; i < 3; ++i) {
            s.v.position[i] = static_cast<float>(it[11 + i]);
        }
        s.v.axisCode = CLng(it[14]);
        s.reserved[5] = CLng(it[15]);
        s.v.segs[1] = CLng(it[16]);
        s.v.plane = CLng(it[17]);
    } catch (...) {
        SetMeanderDefaults(s);
        return s;
    }
    // The axis code must be 1 to 3 with either sign. One value out of range resets the whole
    // default group, not just itself.
    if (s.v.positionMode < 0 || s.v.positionMode > 2 || s.v.axisCode == 0 ||
        std::abs(s.v.axisCode) > 3 || s.v.plane < 0 || s.v.plane > 1) {
        SetMeanderDefaults(s);
    }
    return s;
}

// The order must match the item numbers LoadMeanderVals reads: the side wires' segment count is
// item 4, but the width wires' count is item 17. The reserved items are written back to keep the
// later ones in place.
void SaveMeanderVals(const MeanderDialogState& s) {
    QStringList items;
    items << dialogNumberText(s.v.width) << dialogNumberText(s.reserved[0])
          << dialogNumberText(s.v.wireDia) << dialogNumberText(s.v.segs[0])
          << dialogNumberText(s.reserved[1]) << dialogNumberText(s.reserved[2])
          << dialogNumberText(s.reserved[3]) << dialogNumberText(s.v.cycles)
          << dialogNumberText(s.reserved[4]) << dialogNumberText(s.v.totalLength)
          << dialogNumberText(s.v.positionMode);
    for (float p : s.v.position) {
        items << dialogNumberText(p);
    }
    items << dialogNumberText(s.v.axisCode) << dialogNumberText(s.reserved[5])
          << dialogNumberText(s.v.segs[1]) << dialogNumberText(s.v.plane);
    saveDialogTexts(QStringLiteral("MeanderVals"), items);
}

int32_t MaxMeanderCycles() {
    const int32_t room = MaxSegments() - curDesc().DescRecord.NWires;
    // N cycles need 4N + 1 wires, so room for 100 wires gives 99 / 4 = 24 cycles, which use 97.
    // Room for one wire or less gives 0.
    return room > 1 ? (room - 1) / 4 : 0;
}
