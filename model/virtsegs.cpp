/*
 * Turns virtual segments into a real wire and back. AppendVirtSegWire copies a description, adds
 * one far-off wire with a segment for each virtual number and moves the placements onto it;
 * VirtWireToVirtSegs undoes this and deletes the wire. MapVirtSegNumbers and RenumberVirtSegRefs
 * settle the numbers when two sets of virtual segments meet. All of them rest on the same
 * convention in the placements' wire field: positive is a wire, negative is a virtual segment
 * number. Changes to the segment order on the wire must be made in both directions.
 */
#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/sessionlog.h"
#include "common/sorter.h"
#include "common/vbconv.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/virtseglist.h"
#include "model/wireloss.h"

#include <algorithm>

// With n below 1 the ends and the diameter are zeroed, but length and segLength keep what the
// caller put there.
void DescArrayTools::CalcVirtSegWire(int n, float end1[3], float end2[3], float& dia,
                                     float wavelength, float factor, float dist, float& length,
                                     float& segLength) {
    if (n < 1) {
        for (int c = 0; c < 3; ++c) {
            end1[c] = 0.0f;
            end2[c] = 0.0f;
        }
        dia = 0.0f;
        return;
    }
    // For wavelength 20, factor 1, dist 0 and n 5: d is 2000, segLength 0.02 and length 0.1. End 1
    // is (2000, 2000, 2020), and each coordinate of end 2 is 0.1 more. The diameter is 0.2 * 0.1 /
    // 5 = 0.004, a fifth of segLength whatever n is.
    const float d = dist == 0.0f ? 100.0f * wavelength : dist;
    segLength = d / 100000.0f;
    length = static_cast<float>(n) * segLength;
    const float lift = wavelength * factor;
    end1[0] = d;
    end1[1] = d;
    end1[2] = d + lift;
    end2[0] = d + length;
    end2[1] = d + length;
    end2[2] = d + length + lift;
    dia = 0.2f * length / static_cast<float>(n);
}

// dst becomes a copy of src in any case; newWire stays 0 if there are no virtual segments. Without
// recount, NVirtSegs and virtList must already match the placements, and virtList must be sorted
// for the search below.
void DescArrayTools::AppendVirtSegWire(float wavelength, Description& src, Description& dst,
                                       VArray<int32_t, 1>& virtList, float lossR, bool recount,
                                       float dist, int& newWire, bool withSources) {
    newWire = 0;
    // Applied to src itself, before the copy, so both descriptions hold load values for rows 0 to
    // NLoads.
    src.LoadZ.ReDimPreserve(0, src.DescRecord.NLoads);
    dst = src;
    int n = 0;
    if (recount) {
        int32_t count = 0;
        GetVirtualSegArray(dst.ObjPos, dst.DescRecord, virtList, count, withSources);
        n = count;
        dst.DescRecord.NVirtSegs = n;
    } else {
        n = dst.DescRecord.NVirtSegs;
    }
    if (n == 0) {
        return;
    }
    if (CEHasCapability(capNEC5Kind)) {
        // The extra segment comes at the end of the wire and is not counted in NVirtSegs: three
        // virtual segments give a wire of four.
        ++n;  // the NEC-5 kind needs one segment that carries nothing
    }
    const int nWires = dst.DescRecord.NWires;
    // The number of segments on the wires before the new one. Segment k of the new wire therefore
    // has the absolute number firstSeg + k.
    const int firstSeg = SumWireSegs(nWires, dst.WireSegs);
    ResizeWires(dst, nWires + 1, false);
    newWire = nWires + 1;
    float end1[3];
    float end2[3];
    float dia = 0.0f;
    float length = 0.0f;
    float segLength = 0.0f;
    CalcVirtSegWire(n, end1, end2, dia, wavelength, 1.0f, dist, length, segLength);
    for (int c = 1; c <= 3; ++c) {
        dst.WireEnds(c, 1, newWire) = end1[c - 1];
        dst.WireEnds(c, 2, newWire) = end2[c - 1];
    }
    dst.WireDia(newWire) = dia;
    dst.WireGauge(newWire) = -1;
    dst.WireSegs(newWire) = n;
    dst.WireLength(newWire) = length;

    // Places an object at the centre of segment k. With n 4, k 2 and 40 segments before, the
    // position is 1.5 * 100 / 4 = 37.5 percent and the absolute segment is 42.
    auto placeOnWire = [&](int t, int item, int end, int k) {
        dst.ObjPos(t, objfield::Wire, end, item) = static_cast<float>(newWire);
        dst.ObjPos(t, objfield::AbsSeg, end, item) = static_cast<float>(firstSeg + k);
        dst.ObjPos(t, objfield::PosPct, end, item) =
            (static_cast<float>(k) - 0.5f) * 100.0f / static_cast<float>(n);
    };
    for (int t = 1; t <= 6; ++t) {
        const int count = ObjectCount(t, dst.DescRecord);
        for (int item = 1; item <= count; ++item) {
            for (int end = 1; end <= ObjectEndCount(t, false); ++end) {
                const int v = -CLng(dst.ObjPos(t, objfield::Wire, end, item));
                if (v <= 0) {
                    continue;
                }
                int32_t pos = 0;
                bool found = false;
                FindInSortedList(v, virtList, pos, found);
                if (!found) {
                    LogLine(QStringLiteral("*** Error AppendVirtSegWire: virtual segment %1 is "
                                           "not in the list of virtual segments")
                                .arg(v));
                    continue;
                }
                // The rank in the list gives the segment, not the number itself: in a list of 3, 7
                // and 12, virtual segment 7 lands on segment 2.
                placeOnWire(t, item, end, pos - virtList.LBound() + 1);
            }
        }
    }
    // A negative lossR means no loss loads. Otherwise each segment of the new wire, the extra one
    // included, gets a load of lossR in a new row after the existing loads.
    if (lossR >= 0.0f) {
        const int first = dst.DescRecord.NLoads;
        ResizeLoadValues(dst, first + n);
        for (int k = 1; k <= n; ++k) {
            dst.LoadZ(first + k) = {lossR, 0.0f};
            placeOnWire(objtype::Load, first + k, 1, k);
        }
    }
}

// Makes room for one load per segment of the wires in OwnLossWires; filling the rows is left to
// the caller. With 2 loads and wires of 10 and 5 segments, added is 15 and firstRow is 3. When
// CurWireLossRow is not 0, added is 0 and firstRow is not set.
void DescArrayTools::AddWireLossLoadRows(Description& d, int& added, int& firstRow) {
    added = 0;
    const WireLossState& loss = wireLossState();
    if (loss.CurWireLossRow != 0) {
        return;
    }
    for (int w : loss.OwnLossWires) {
        added += d.WireSegs(w);
    }
    firstRow = d.DescRecord.NLoads + 1;
    ResizeLoadValues(d, d.DescRecord.NLoads + added);
}

// map gives the virtual number for each segment 1 to n of the wire. New numbers are settled before
// any placement is changed, so on false the description is as it was.
bool DescArrayTools::VirtWireToVirtSegs(int virtWire, VArray<int32_t, 1>& map, Description& d,
                                        bool renumber, int limit) {
    const int n = d.WireSegs(virtWire);
    if (renumber) {
        const std::vector<int> existing = ListVirtualSegs(d.ObjPos, d.DescRecord, 0, 0, true);
        if (!existing.empty()) {
            std::vector<int32_t> incoming;
            for (int k = 1; k <= n; ++k) {
                incoming.push_back(map(k));
            }
            Sorter().SortUniqueColl(incoming);
            if (!MapVirtSegNumbers(existing, incoming, limit, map, false)) {
                return false;
            }
        }
    }
    for (int t = 1; t <= 6; ++t) {
        const int count = ObjectCount(t, d.DescRecord);
        for (int item = 1; item <= count; ++item) {
            for (int end = 1; end <= ObjectEndCount(t, false); ++end) {
                const int w = CLng(d.ObjPos(t, objfield::Wire, end, item));
                if (w == virtWire) {
                    // Reverses the percentage of placeOnWire: 37.5 percent on 4 segments gives 1.5
                    // + 0.5 = 2. The clamp keeps positions at the very ends, 0 and 100 percent, on
                    // segments 1 and n.
                    const double at =
                        static_cast<double>(d.ObjPos(t, objfield::PosPct, end, item)) * n / 100.0 +
                        0.5;
                    const int k = std::clamp(CLng(at), 1, std::max(n, 1));
                    d.ObjPos(t, objfield::Wire, end, item) = static_cast<float>(-map(k));
                    d.ObjPos(t, objfield::PosPct, end, item) = 0.0f;
                    d.ObjPos(t, objfield::AbsSeg, end, item) = 0.0f;
                    if (t == objtype::TLine) {
                        d.ObjPos(t, objfield::Stub, end, item) = 0.0f;
                    }
                } else if (w > virtWire) {
                    // The wires above the deleted one move down by one, so their placements must
                    // follow.
                    d.ObjPos(t, objfield::Wire, end, item) = static_cast<float>(w - 1);
                }
            }
        }
    }
    // Comes last, when the placements already use the numbering without this wire.
    DeleteOneWire(d, virtWire);
    return true;
}

// Finds numbers from 1 to limit for the incoming segments that do not collide with the existing
// ones. It tries a shift by a multiple of 100, then numbers straight after the highest existing
// one, then the free gaps. On false, map is untouched.
bool DescArrayTools::MapVirtSegNumbers(const std::vector<int>& existing,
                                       const std::vector<int>& incoming, int limit,
                                       VArray<int32_t, 1>& map, bool keyed) {
    if (incoming.empty()) {
        return true;
    }
    const int eMax = existing.empty() ? 0 : *std::max_element(existing.begin(), existing.end());
    const int iMin = *std::min_element(incoming.begin(), incoming.end());
    const int iMax = *std::max_element(incoming.begin(), incoming.end());
    const int nI = static_cast<int>(incoming.size());
    std::vector<int> renumbered(incoming.size(), 0);
    bool done = false;
    if (limit >= nI + static_cast<int>(existing.size())) {
        // With existing numbers up to 120, incoming 1 to 3 and limit 500, a shift of 100 still
        // collides and 200 gives 201 to 203. With limit 150, a shift of 200 is too far, so the
        // step below appends them as 121 to 123.
        for (int s = 100; iMax + s <= limit; s += 100) {
            if (eMax < iMin + s) {
                for (std::size_t j = 0; j < incoming.size(); ++j) {
                    renumbered[j] = incoming[j] + s;
                }
                done = true;
                break;
            }
        }
        if (!done && eMax + nI <= limit) {
            for (std::size_t j = 0; j < incoming.size(); ++j) {
                renumbered[j] = eMax + 1 + static_cast<int>(j);
            }
            done = true;
        }
    }
    if (!done) {
        // Indexed by the segment number itself, hence one element more than limit. With limit 5
        // and existing 1, 2 and 5, two incoming segments get 3 and 4.
        std::vector<bool> used(static_cast<std::size_t>(std::max(limit, 0)) + 1, false);
        for (int e : existing) {
            if (e >= 1 && e <= limit) {
                used[static_cast<std::size_t>(e)] = true;
            }
        }
        int next = 1;
        for (std::size_t j = 0; j < incoming.size(); ++j) {
            while (next <= limit && used[static_cast<std::size_t>(next)]) {
                ++next;
            }
            if (next > limit) {
                LogLine(QStringLiteral("*** Error MapVirtSegNumbers: no free virtual segment "
                                       "number left below %1 for %2 added virtual segments")
                            .arg(limit)
                            .arg(nI));
                return false;
            }
            renumbered[j] = next++;
        }
    }
    auto newNumber = [&](int old) {
        const auto it = std::find(incoming.begin(), incoming.end(), old);
        return it == incoming.end() ? old
                                    : renumbered[static_cast<std::size_t>(it - incoming.begin())];
    };
    // Keyed, map is rebuilt so that an old number is the index to its new one. A number in both
    // sets ends with the incoming one's new number, as that is written second. Otherwise the
    // entries of map are old numbers and are replaced in place.
    if (keyed) {
        map.ReDim(1, limit);
        for (int e : existing) {
            if (map.inBounds(e)) {
                map(e) = e;
            }
        }
        for (std::size_t j = 0; j < incoming.size(); ++j) {
            if (map.inBounds(incoming[j])) {
                map(incoming[j]) = renumbered[j];
            }
        }
        return true;
    }
    for (int i = map.LBound(); i <= map.UBound(); ++i) {
        map(i) = newNumber(map(i));
    }
    return true;
}

// Renumbers only virtual segments above offset. With offset 10, a field of -13 has index 3, and if
// map(3) is 25 the field becomes -25; -10 and real wires stay as they are.
void DescArrayTools::RenumberVirtSegRefs(int offset, const VArray<int32_t, 1>& map,
                                         VArray<float, 4>& objPos, const DescRec& record) {
    for (int t = 1; t <= 6; ++t) {
        const int count = ObjectCount(t, record);
        for (int item = 1; item <= count; ++item) {
            for (int end = 1; end <= ObjectEndCount(t, true); ++end) {
                const int field = CLng(objPos(t, objfield::Wire, end, item));
                if (field >= -offset) {
                    continue;
                }
                const int index = -field - offset;
                if (!map.inBounds(index)) {
                    LogLine(QStringLiteral("*** Error RenumberVirtSegRefs: virtual segment %1 "
                                           "has no new number")
                                .arg(index));
                    continue;
                }
                objPos(t, objfield::Wire, end, item) = static_cast<float>(-map(index));
            }
        }
    }
}
