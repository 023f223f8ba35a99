#include "model/segtable.h"

#include "common/vbconv.h"
#include "model/descqueries.h"

#include <cmath>
#include <unordered_set>

void BuildSegTable(int wireCount, const VArray<int32_t, 1>& WireSegs,
                   VArray<int32_t, 2>& WireSegRange) {
    WireSegRange.ReDim(1, 2, 0, wireCount < 0 ? 0 : wireCount);
    int32_t b = 1;
    for (int w = 1; w <= wireCount; ++w) {
        WireSegRange(1, w) = b;
        WireSegRange(2, w) = b + WireSegs(w) - 1;
        b += WireSegs(w);
    }
}

void MarkDupSourceSegs(int32_t& sourceCount, VArray<float, 4>& placements, bool& found) {
    found = false;
    // A set of the segments of the earlier sources gives the pairwise comparison's answer in
    // one pass: a source marked -5 had a segment that an even earlier one still holds.
    std::unordered_set<float> seen;
    for (int i = 1; i <= sourceCount; ++i) {
        float& seg = placements(objtype::Source, objfield::AbsSeg, 1, i);
        if (!(seg > 0.0f)) {
            continue;
        }
        if (!seen.insert(seg).second) {
            seg = -5.0f;
            found = true;
        }
    }
}

void FindEndJunction(int kind, int item, const VArray<float, 4>& placements,
                     const VArray<int32_t, 3>& WireConn, int32_t& wire, int32_t& end,
                     int32_t& otherWire, int32_t& result) {
    const int t = kind == 105 ? objtype::Source : objtype::Load;
    const float w = placements(t, objfield::Wire, 1, item);
    wire = std::isfinite(w) && std::fabs(w) < 2.0e9f ? CLng(w) : 0;
    end = 3;
    otherWire = 0;
    result = -2;
    if (wire <= 0 || !WireConn.inBounds(1, 1, wire)) {
        return;
    }
    const float pos = placements(t, objfield::PosPct, 1, item);
    if (std::fabs(pos - 0.0f) < 0.01f) {
        end = 1;
    } else if (std::fabs(pos - 100.0f) < 0.01f) {
        end = 2;
    } else {
        return;
    }
    const int32_t c = WireConn(1, end, wire);
    const int32_t e = WireConn(2, end, wire);
    if (c == 0) {
        result = 0;
    } else if (c == wire && e == end) {
        // Linked to itself: the end is grounded. (The same wire with its other end is an
        // ordinary member of the junction.)
        result = -1;
    } else if (WireConn.inBounds(1, e, c) && WireConn(1, e, c) == wire &&
               WireConn(2, e, c) == end) {
        otherWire = c;
        result = e;
    } else {
        result = 1;
    }
}

float GetTLLength(int tl, bool zeroForUnityVF, bool perVF, int wireCount, float wavelength,
                  const VArray<float, 3>& WireEnds, const VArray<int32_t, 2>& WireSegRange,
                  const VArray<int32_t, 1>& WireSegs, const VArray<float, 2>& TLData,
                  const VArray<float, 4>& placements) {
    (void)WireSegRange;
    const float len = TLData(2, tl);
    const float vf = TLData(3, tl);
    float length = 0;
    if (len > 0) {
        length = len;
    } else if (len < 0) {
        length = (-len / 360.0f) * wavelength * vf;
    } else {
        if (zeroForUnityVF && vf == 1.0f) {
            return 0.0f;
        }
        const float s1 = placements(objtype::TLine, objfield::AbsSeg, 1, tl);
        const float s2 = placements(objtype::TLine, objfield::AbsSeg, 2, tl);
        const auto seg = [](float s) {
            return std::isfinite(s) && std::fabs(s) < 2.0e9f ? CLng(s) : 0;
        };
        length = SegDistance(seg(s1), seg(s2), wireCount, WireEnds, WireSegs);
    }
    // A velocity factor of 0 is no factor at all: dividing by it would give infinity.
    if (perVF && vf != 0.0f) {
        length /= vf;
    }
    return length;
}
