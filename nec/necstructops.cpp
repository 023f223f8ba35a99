/*
 * Builds and changes wire structures as the geometry cards of a NEC deck ask: arcs, moves, copies,
 * reflections and scaling. Wire data live in the Description, while NecSegTables keeps one row for
 * each segment (tag, wire, place within the wire), through which a tag and segment number lead to
 * a wire. Copies and reflections first test the room in that table, then enlarge the Description,
 * fill in ends and attributes and register the new wires, so that both sides grow in step.
 */
#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "model/descarraytools.h"
#include "model/geninsert.h"
#include "model/newdesc.h"
#include "nec/necdecktranslator.h"
#include "nec/necimport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

void NecSegTables::Create(int32_t segmentLimit) {
    limit = segmentLimit;
    NecSegTable.ReDim(1, 3, 0, segmentLimit);
    NecWireFirstSeg.ReDim(1, segmentLimit);
    NecSegCount = 0;
}

// Sums are formed in 64 bits, so a huge request fails the test instead of wrapping to a small
// number.
bool NecSegTables::HasRoom(int64_t rows, int64_t wires, int32_t wireCount) const {
    return rows >= 0 && wires >= 0 && static_cast<int64_t>(NecSegCount) + rows <= limit &&
           static_cast<int64_t>(wireCount) + wires <= limit;
}

namespace {

// The tag of a wire's first segment; 0 for a wire the table does not know.
int32_t wireTag(const NecSegTables& seg, int w) {
    if (w < 1 || w > seg.limit) {
        return 0;
    }
    const int32_t row = seg.NecWireFirstSeg(w);
    return row >= 1 && row <= seg.NecSegCount ? seg.NecSegTable(1, row) : 0;
}

// A tag moved on by a deck's tag increment. Tags and increments come from the deck: the sum
// stays within the tag range rather than wrapping.
int32_t shiftedTag(int32_t tag, int64_t increment) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(tag) + increment,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The tag of a moved or copied wire: nec2c leaves a wire without a tag (0) without one.
int32_t movedTag(int32_t tag, int64_t increment) {
    return tag == 0 ? 0 : shiftedTag(tag, increment);
}

// Rows of a new wire: first segment and (tag, wire, j) for each of its segments.
void registerWire(NecSegTables& seg, int w, int32_t tag, int32_t segs) {
    // New rows follow the filled part, so NecSegCount may move on only after the loop. With 10
    // rows filled, 3 segments take rows 11 to 13.
    seg.NecWireFirstSeg(w) = seg.NecSegCount + 1;
    for (int j = 1; j <= segs; ++j) {
        const int32_t row = seg.NecSegCount + j;
        seg.NecSegTable(1, row) = tag;
        seg.NecSegTable(2, row) = w;
        seg.NecSegTable(3, row) = j;
    }
    seg.NecSegCount += segs;
}

}  // namespace

// Finds the n-th segment of a tag by counting matching rows, so one tag may cover several wires.
// With tags 1, 1, 2, 2, 2 in rows 1 to 5, tag 2 and n = 2 give row 4. With a NEC-5 engine n = -2
// counts to the same row but yields the one before it, 3. Too few matches give 0.
int32_t NecDeckTranslator::FindTagSegment(int32_t tag, int32_t n, int32_t segCount,
                                          const VArray<int32_t, 2>& table, int32_t& position) {
    position = 0;
    // Tag 0 makes n an absolute segment number, handed back without a range test, so callers must
    // compare it with the segment count.
    if (tag == 0) {
        position = n;
        return position;
    }
    if (segCount < 1) {
        return 0;
    }
    const bool nec5 = engineState().CurCEIsNEC5;
    const int32_t want = (nec5 && n < 0) ? -n : n;
    int32_t count = 0;
    for (int32_t row = 1; row <= segCount; ++row) {
        if (table(1, row) == tag) {
            ++count;
            if (count == want) {
                position = (nec5 && n < 0) ? row - 1 : row;
                return position;
            }
        }
    }
    return 0;
}

// Lays out the arc in x and z as nWires chords of equal angle: 0 to 90 degrees with 3 wires gives
// 0-30, 30-60 and 60-90.
void NecDeckTranslator::GenerateArcWires(int32_t nWires, float arcRadius, float angle1,
                                         float angle2, float wireRadius, double degToRad,
                                         float snapTol, int32_t existingCount, Description& d,
                                         bool& done) {
    done = false;
    const float span = std::fabs(angle2 - angle1);
    // The negated comparison also turns away a NaN angle.
    if (nWires <= 0 || !(span < 360.0001f)) {
        return;
    }
    const double r = SngToDbl(arcRadius);
    const double a1 = SngToDbl(angle1);
    const double a2 = SngToDbl(angle2);
    double angle = degToRad * a1;
    const double step = degToRad * (a2 - a1) / nWires;
    GeneratedWires set;
    set.n = nWires;
    set.coords.ReDim(1, 3, 1, 2, 1, nWires);
    double px = r * SnapCos(angle, snapTol);
    double pz = r * SnapSin(angle, snapTol);
    for (int k = 1; k <= nWires; ++k) {
        angle += step;
        const double nx = r * SnapCos(angle, snapTol);
        const double nz = r * SnapSin(angle, snapTol);
        set.coords(1, 1, k) = px;
        set.coords(3, 1, k) = pz;
        set.coords(1, 2, k) = nx;
        set.coords(3, 2, k) = nz;
        // Each wire starts at the very numbers the previous one ended at, so joined ends agree
        // exactly.
        px = nx;
        pz = nz;
    }
    set.oneDia = true;
    set.dia = {2.0f * wireRadius};
    set.oneSeg = true;
    set.segs = {1};
    bool itemsDeleted = false;
    done = InsertGeneratedWires(d, set, existingCount, 0, itemsDeleted);
}

void NecDeckTranslator::RegisterOneSegmentWires(int32_t nWires, int32_t tag, NecSegTables& seg) {
    // Numbering goes on from the wire in the last filled row, which therefore has to be the
    // highest wire so far; an empty table starts at wire 1.
    int32_t last = seg.NecSegCount > 0 ? seg.NecSegTable(2, seg.NecSegCount) : 0;
    for (int k = 1; k <= nWires; ++k) {
        ++last;
        registerWire(seg, last, tag, 1);
    }
}

// Transforms the wires of a segment range in place when copies is 0 or less, else appends that
// many copies. A result of 1 reports the start of the range, 2 its end and 3 a lack of room, each
// before a wire has been changed.
void NecDeckTranslator::MoveCopyStructure(int32_t tagIncrement, int32_t copies, Description& d,
                                          float snapTol, NecSegTables& seg, bool& partial,
                                          int32_t& result, float rotX, float rotY, float rotZ,
                                          float dx, float dy, float dz, int32_t tag1, int32_t seg1,
                                          int32_t tag2, int32_t seg2) {
    partial = false;
    result = 0;
    const int32_t entryWires = d.DescRecord.NWires;
    const int32_t segCount = seg.NecSegCount;
    const bool nec5 = engineState().CurCEIsNEC5;
    if (seg1 == 0) {
        seg1 = 1;
    }
    if (seg2 == 0) {
        seg2 = tag2 != 0 ? 1 : (segCount > 0 ? segCount : 1);
    }
    // A NEC-5 junction names the segment before it: the range starts on the segment after it.
    int32_t first = 0;
    FindTagSegment(tag1, seg1, segCount, seg.NecSegTable, first);
    if (nec5 && seg1 < 0) {
        first += 1;
    }
    if (first < 1 || first > segCount) {
        result = 1;
        return;
    }
    int32_t last = 0;
    FindTagSegment(tag2, seg2, segCount, seg.NecSegTable, last);
    if (last < 1 || last > segCount) {
        result = 2;
        return;
    }
    int32_t w1 = seg.NecSegTable(2, first);
    int32_t w2 = seg.NecSegTable(2, last);
    // Whole wires are transformed, so a range that starts at segment 3 of a 5-segment wire still
    // takes all 5, and partial reports it.
    partial =
        seg.NecSegTable(3, first) != 1 || (last < segCount && seg.NecSegTable(3, last + 1) != 1);
    if (w2 < w1) {
        std::swap(w1, w2);
    }
    const int32_t rangeWires = w2 - w1 + 1;

    if (copies > 0) {
        int64_t rangeSegs = 0;
        for (int w = w1; w <= w2; ++w) {
            rangeSegs += d.WireSegs(w);
        }
        if (!seg.HasRoom(rangeSegs * copies, static_cast<int64_t>(rangeWires) * copies,
                         entryWires)) {
            partial = false;
            result = 3;
            return;
        }
    }

    const float k = 0.017453292519943278f;
    const float sx = SnapSinSng(rotX * k, snapTol);
    const float cx = SnapCosSng(rotX * k, snapTol);
    const float sy = SnapSinSng(rotY * k, snapTol);
    const float cy = SnapCosSng(rotY * k, snapTol);
    const float sz = SnapSinSng(rotZ * k, snapTol);
    const float cz = SnapCosSng(rotZ * k, snapTol);
    auto transform = [&](const float in[3], float out[3]) {
        const float x = in[0];
        const float y = in[1];
        const float z = in[2];
        // Rotations apply about x, then y, then z, and the shift comes last. With rotZ = 90 alone,
        // (1, 0, 0) goes to (0, 1, 0) plus the shift.
        out[0] = x * cy * cz + y * (sx * sy * cz - cx * sz) + z * (cx * sy * cz + sx * sz) + dx;
        out[1] = x * cy * sz + y * (sx * sy * sz + cx * cz) + z * (cx * sy * sz - sx * cz) + dy;
        out[2] = -x * sy + y * sx * cy + z * cx * cy + dz;
    };
    auto transformWire = [&](int from, int to) {
        for (int e = 1; e <= 2; ++e) {
            // All coordinates of an end are read before one is written, as a move has the same
            // wire as source and target.
            const float in[3] = {d.WireEnds(1, e, from), d.WireEnds(2, e, from),
                                 d.WireEnds(3, e, from)};
            float out[3];
            transform(in, out);
            for (int c = 1; c <= 3; ++c) {
                d.WireEnds(c, e, to) = out[c - 1];
            }
        }
    };

    if (copies <= 0) {
        for (int w = w1; w <= w2; ++w) {
            transformWire(w, w);
        }
        // A move renumbers what it moves by the tag increment, as a copy does.
        for (int32_t row = 1; row <= segCount && tagIncrement != 0; ++row) {
            const int32_t w = seg.NecSegTable(2, row);
            if (w >= w1 && w <= w2) {
                seg.NecSegTable(1, row) = movedTag(seg.NecSegTable(1, row), tagIncrement);
            }
        }
        return;
    }

    DescArrayTools().ResizeWires(d, entryWires + copies * rangeWires, false);
    int32_t srcFirst = w1;
    int32_t next = entryWires + 1;
    for (int pass = 1; pass <= copies; ++pass) {
        const int32_t passFirst = next;
        for (int j = 0; j < rangeWires; ++j) {
            const int src = srcFirst + j;
            const int w = next++;
            transformWire(src, w);
            int failed = 0;
            SetNewWireAttrs(w, d, src, 0.001f, 1, true, failed);
            // Must come before the next pass, which looks up this wire's tag as the source of its
            // own copies.
            registerWire(seg, w, movedTag(wireTag(seg, src), tagIncrement), d.WireSegs(w));
        }
        // The next pass copies the copies just made, so shifts, rotations and increments add up:
        // with dz = 1 and an increment of 10, a wire tagged 5 at z = 0 yields z = 1, 2, 3 with
        // tags 15, 25, 35.
        srcFirst = passFirst;
    }
    result = 0;
}

// Mirrors the whole structure once for each plane asked for. The units digit of planeCode negates
// z, the tens digit y and the hundreds x, so 101 turns 4 wires into 8 and then 16. A refusal at a
// later plane leaves earlier reflections in place.
void NecDeckTranslator::ReflectStructure(int32_t planeCode, int32_t tagIncrement, Description& d,
                                         NecSegTables& seg, bool& rejected, bool* tooLarge) {
    rejected = false;
    if (tooLarge) {
        *tooLarge = false;
    }
    // (asked, axis code for the plane test, coordinate negated), in the order z, y, x.
    const struct {
        bool asked;
        int axis;
        int coord;
    } planes[3] = {{planeCode % 10 != 0, 1, 3},
                   {(planeCode / 10) % 10 != 0, 2, 2},
                   {planeCode / 100 != 0, 3, 1}};
    int64_t inc = tagIncrement;
    for (const auto& p : planes) {
        if (!p.asked) {
            continue;
        }
        const int32_t count = d.DescRecord.NWires;
        bool clear = false;
        WiresClearOfPlane(1, count, p.axis, d.WireEnds, clear);
        if (!clear) {
            rejected = true;
            return;
        }
        int64_t rows = 0;
        for (int w = 1; w <= count; ++w) {
            rows += d.WireSegs(w);
        }
        if (!seg.HasRoom(rows, count, count)) {
            if (tooLarge) {
                *tooLarge = true;
            }
            return;
        }
        DescArrayTools().ResizeWires(d, 2 * count, false);
        for (int j = 1; j <= count; ++j) {
            const int w = count + j;
            for (int e = 1; e <= 2; ++e) {
                for (int c = 1; c <= 3; ++c) {
                    const float v = d.WireEnds(c, e, j);
                    d.WireEnds(c, e, w) = c == p.coord ? -v : v;
                }
            }
            int failed = 0;
            SetNewWireAttrs(w, d, j, 0.001f, 1, true, failed);
            registerWire(seg, w, shiftedTag(wireTag(seg, j), inc), d.WireSegs(w));
        }
        // The structure has doubled, so the increment doubles to keep tags apart: with 10, tag 1
        // gives 11, and the next plane turns 1 and 11 into 21 and 31.
        inc = std::min<int64_t>(inc * 2, std::numeric_limits<int32_t>::max());
    }
}

void NecDeckTranslator::WiresClearOfPlane(int32_t first, int32_t last, int32_t axis,
                                          const VArray<float, 3>& ends, bool& clear) {
    const int c = axis == 1 ? 3 : (axis == 2 ? 2 : 1);
    for (int w = first; w <= last; ++w) {
        const float c1 = ends(c, 2, w);
        const float c2 = ends(c, 1, w);
        // The first test catches a wire lying in the plane, the second one crossing it. Touching
        // with one end passes: 0 and 1 give sum 1 and product 0, while -0.5 and 0.5 give product
        // -0.25 and fail.
        if (std::fabs(c1) + std::fabs(c2) <= 0.00001f || c1 * c2 < -0.000001f) {
            clear = false;
            return;
        }
    }
    clear = true;
}

void NecDeckTranslator::ScaleWires(float factor, int32_t wireCount, VArray<float, 3>& ends,
                                   VArray<float, 1>& dia, VArray<float, 2>& insul, int32_t first,
                                   int32_t last) {
    // A first of 0 selects all wires, whatever last holds. Diameters scale along with the ends, so
    // wires keep their proportions.
    if (first == 0) {
        first = 1;
        last = wireCount;
    }
    for (int w = first; w <= last; ++w) {
        dia(w) *= factor;
        insul(2, w) *= factor;
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                ends(c, e, w) *= factor;
            }
        }
    }
}
