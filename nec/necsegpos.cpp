/*
 * Translates the segment references of a NEC deck, a tag with a segment number or an absolute
 * number, into wires and absolute segments of the model. The methods share a table with one row
 * per absolute segment: column 1 holds its tag, column 2 its wire, and column 3 is 1 at the first
 * segment of a wire. CheckSegmentSpec judges a reference, LocateSegmentSpec resolves it and
 * PlaceObjectAtSegment stores the outcome, all three applying the same sign mode. Under NEC-5 a
 * negative number names a junction at a segment's start.
 */
#include "common/enginecaps.h"
#include "model/descarraytools.h"
#include "nec/necdecktranslator.h"

#include <cstdlib>

namespace {

// Mode 0 keeps the sign, 1 forces it negative and any other value forces it positive, whatever the
// deck contained.
int32_t applyMode(int32_t segment, int32_t mode) {
    if (mode == 0) {
        return segment;
    }
    return mode == 1 ? -std::abs(segment) : std::abs(segment);
}

}  // namespace

// Gives -1 for a reference that cannot be used, 0 for a usable one and 1 for a NEC-5 junction that
// is not at a wire's or tag's first segment. If a wire starts at segment 11, tag 0 with -11 gives
// 0 and -12 gives 1.
void NecDeckTranslator::CheckSegmentSpec(int32_t tag, int32_t segment, int32_t mode,
                                         int32_t segCount, const VArray<int32_t, 2>& table,
                                         int32_t& result) {
    segment = applyMode(segment, mode);
    // The range test for tag 0 also keeps the table lookup below within its rows. For a nonzero
    // tag the segment's upper limit is not tested here.
    if (tag < 0 || segment == 0 || (tag == 0 && std::abs(segment) > segCount)) {
        result = -1;
        return;
    }
    if (engineState().CurCEIsNEC5) {
        if (tag != 0) {
            result = segment < -1 ? 1 : 0;
        } else {
            result = (segment < 0 && table(3, -segment) != 1) ? 1 : 0;
        }
        return;
    }
    result = segment < 0 ? -1 : 0;
}

// For a NEC-5 junction absSeg is the segment before it, while the wire comes from the one after
// it. With tag 0 and -11, h is 10 and the row is 11. If the reference cannot be resolved, wire and
// absSeg are both 0.
bool NecDeckTranslator::LocateSegmentSpec(int32_t tag, int32_t segment, int32_t mode,
                                          int32_t segCount, const VArray<int32_t, 2>& table,
                                          int32_t& wire, int32_t& absSeg) {
    segment = applyMode(segment, mode);
    const bool nec5 = engineState().CurCEIsNEC5;
    int32_t h = 0;
    if (tag != 0) {
        FindTagSegment(tag, segment, segCount, table, h);
    } else {
        h = std::abs(segment);
        if (nec5 && segment < 0) {
            h = std::abs(segment) - 1;
        }
    }
    // The row that names the wire: the segment itself, or for a NEC-5 junction the segment
    // after it.
    const int32_t row = (segment <= 0 && nec5) ? h + 1 : h;
    // The row limits are tested before the tag so that the table is not read outside its rows.
    const bool known =
        (segment > 0 || nec5) && row >= 1 && row <= segCount && (tag == 0 || table(1, row) == tag);
    wire = known ? table(2, row) : 0;
    absSeg = known ? h : 0;
    return known;
}

void NecDeckTranslator::PlaceObjectAtSegment(int32_t tag, int32_t segment, int32_t mode,
                                             int32_t segCount, const VArray<int32_t, 2>& table,
                                             VArray<float, 4>& objPos, int type, int item, int end,
                                             int32_t& wire) {
    // The return value is not needed: an unresolved reference stores 0 as wire and segment.
    int32_t h = 0;
    LocateSegmentSpec(tag, segment, mode, segCount, table, wire, h);
    objPos(type, 1, end, item) = static_cast<float>(wire);
    objPos(type, 5, end, item) = static_cast<float>(h);
}

void NecDeckTranslator::ResolveSegmentRange(int32_t tag, int32_t first, int32_t last,
                                            int32_t segCount, const VArray<int32_t, 2>& table,
                                            std::vector<int32_t>& wires,
                                            std::vector<int32_t>& segments, bool& valid,
                                            bool& partial) {
    valid = true;
    partial = false;
    wires.clear();
    segments.clear();
    // A missing end means a single segment; if first is 0 as well, the whole structure or the
    // whole tag is meant.
    if (last == 0) {
        last = first;
    }
    if (last < first) {
        valid = false;
        return;
    }
    int32_t f = 0;
    int32_t e = 0;
    if (tag == 0) {
        // nec2c starts a range below segment 1 at segment 1 (-2 to 5 loads 1 to 5).
        f = first < 1 ? 1 : first;
        e = last == 0 ? segCount : last;
        if (f < 1 || e > segCount || e < f) {
            valid = false;
            return;
        }
        for (int32_t s = f; s <= e; ++s) {
            segments.push_back(s);
        }
        // Relies on wire numbers rising without gaps along the table.
        for (int32_t w = table(2, f); w <= table(2, e); ++w) {
            wires.push_back(w);
        }
        if (f == 1 && e == segCount) {
            return;
        }
    } else {
        int32_t k = 0;
        for (int32_t row = 1; row <= segCount; ++row) {
            if (table(1, row) != tag) {
                continue;
            }
            // k counts the segments of this tag only. If its rows are 4, 5 and 6, the range 2 to 3
            // selects rows 5 and 6.
            ++k;
            if (first == 0 || (k >= first && k <= last)) {
                segments.push_back(row);
                const int32_t w = table(2, row);
                if (wires.empty() || wires.back() != w) {
                    wires.push_back(w);
                }
            }
        }
        if (segments.empty()) {
            valid = false;
            return;
        }
        f = segments.front();
        e = segments.back();
    }
    // The range is partial when it begins inside a wire or when the segment after it does not
    // start a new one. With a 10-segment first wire followed by another, 1 to 10 is whole and 1 to
    // 9 is partial.
    partial = table(3, f) != 1 || (e < segCount && table(3, e + 1) != 1);
}

// started belongs to the caller and must stay with one import: the first call numbers from 1
// whatever sources the model had, later calls append after the current count.
void NecDeckTranslator::AddImportedSource(bool& started, int32_t& index, const QString& letter,
                                          Description& d) {
    if (!started) {
        started = true;
        index = 1;
    } else {
        index = d.DescRecord.NSources + 1;
    }
    DescArrayTools().ResizeSources(d, index, false);
    d.SrcType(index) = letter.left(1);
}

// Adds up the segment counts until they reach absSeg. With wires of 10 and 5 segments, 11 is the
// first and 15 the last segment of wire 2; on a one-segment wire both flags are set. When nothing
// is found, wire keeps its earlier value.
void NecDeckTranslator::LocateAbsSegment(int32_t wireCount, const VArray<int32_t, 1>& segs,
                                         int32_t absSeg, int32_t& wire, bool& isFirst, bool& isLast,
                                         bool& notFound) {
    notFound = true;
    isFirst = false;
    isLast = false;
    int64_t sum = 0;
    for (int w = 1; w <= wireCount; ++w) {
        const int64_t before = sum;
        sum += segs(w);
        if (sum >= absSeg) {
            wire = w;
            isFirst = absSeg == before + 1;
            isLast = absSeg == sum;
            notFound = false;
            return;
        }
    }
}
