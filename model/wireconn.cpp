/*
 * Joins wire ends through an outside library, numbers the segments and turns each item's wire and
 * percentage into segments or a negative code in ObjPos. WireConnAndPlace drives the full run:
 * connectWires fills WireConn, a pending end edit is spread along the junction rings,
 * BuildSegTable renumbers, and PlaceObjectsOfType sends the items through placeEnds. placeEnds
 * reads both WireConn and WireSegRange, so these must be current before it runs. The position
 * arithmetic sits in convertOnWire, and one WireConnState carries the pending edit, the mismatch
 * count and the grid callback between calls.
 */
#include "model/wireconn.h"

#include "common/enginecaps.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "model/descqueries.h"
#include "model/qxwf17lib.h"
#include "model/segtable.h"

#include <algorithm>
#include <cmath>
#include <limits>

WireConnState::WireConnState() {
    PendingEndCoords.ReDim(1, 3, 1, 2);
    // The range 1 to 0 leaves this table empty until connectWires sizes it for the wires.
    WireConnAux.ReDim(1, 2, 1, 2, 1, 0);
}

namespace {

// Created on first use and kept for the whole run, so references handed out by wireConnState stay
// valid.
WireConnState& stateHolder() {
    static WireConnState state;
    return state;
}

// A float field that names a whole number (wire, segment), rounded halves to even. Values that
// are no whole number at all give a number beyond any wire.
int32_t roundField(float x) {
    // Infinity, NaN and huge values of either sign all become the largest integer, which placeEnds
    // then rejects as above the wire count. Without this test CLng would get values that do not
    // fit.
    if (!std::isfinite(x) || std::fabs(x) > 2.0e9f) {
        return std::numeric_limits<int32_t>::max();
    }
    return CLng(x);
}

// The library reads and writes whole tables through their first element: every table it is
// handed must hold all n wires, or it would touch memory the table does not own.
void requireWireTables(const Description& d, int n, bool withConn) {
    // WireEnds and WireConn each take six elements per wire, three rows for two ends, so 10 wires
    // need 60. withConn is false for a library call that is not handed WireConn.
    const bool fit =
        d.WireEnds.isAllocated() && d.WireEnds.size() >= static_cast<std::size_t>(6 * n) &&
        d.WireLength.isAllocated() && d.WireLength.size() >= static_cast<std::size_t>(n) &&
        d.WireSegs.isAllocated() && d.WireSegs.size() >= static_cast<std::size_t>(n) &&
        d.WireDia.isAllocated() && d.WireDia.size() >= static_cast<std::size_t>(n) &&
        d.WireStatus.isAllocated() && d.WireStatus.size() >= static_cast<std::size_t>(n) &&
        (!withConn ||
         (d.WireConn.isAllocated() && d.WireConn.size() >= static_cast<std::size_t>(6 * n)));
    if (!fit) {
        raiseError(vberr::SubscriptOutOfRange);
    }
}

// Geometry errors of a wire as the junction editing sees them; ignoreShort leaves out "too
// short".
bool hasGeomError(const Description& d, int wire, bool ignoreShort) {
    if (!d.WireStatus.inBounds(wire)) {
        return false;
    }
    // The masks differ by the bit of value 16 (254 - 238), which is the "too short" one. The bit
    // of value 1 is ignored by both.
    return (d.WireStatus(wire) & (ignoreShort ? 238 : 254)) != 0;
}

// The conversion on one wire of n segments whose first absolute segment is first.
void convertOnWire(int n, int first, float pos, int32_t& absSeg, int32_t& segOnWire, float& actPct,
                   bool junction) {
    // The engine can force junction placement, so a caller passing false still gets junctions with
    // a NEC-5 kind engine.
    junction = junction || engineState().CurCEIsNEC5;
    if (n <= 0) {
        // No segment to sit on, and no segment length to divide by.
        if (pos != -1.0f) {
            absSeg = 0;
            segOnWire = 0;
        }
        actPct = 0;
        return;
    }
    const float step = static_cast<float>(100.0 / n);
    // The exact value -1.0 is a request to derive, not a position. If both segment numbers are -1
    // too, neither changes and the percentage is clamped to 0.
    if (pos == -1.0f) {
        if (absSeg == -1) {
            if (segOnWire != -1) {
                absSeg = first + segOnWire - 1;
            }
        } else {
            segOnWire = absSeg - first + 1;
        }
    } else {
        // The limits keep the rounding finite; a position that is not finite counts as 0, which
        // leads to end 1 or to segment 1.
        const double p = std::isfinite(pos) ? std::clamp(static_cast<double>(pos), -1e9, 1e9) : 0;
        // With n = 10 and position 37, step is 10. Junction placement rounds 3.7 to k = 4, the
        // junction at 40 percent. Segment placement rounds 3.7 + 0.5 = 4.2 to k = 4, the segment
        // centred at 35 percent.
        double k;
        if (junction) {
            k = std::clamp(roundHalfEven(p / static_cast<double>(step)), 0.0,
                           static_cast<double>(n));
        } else if (pos == 0.0f) {
            k = 1;
        } else if (pos == 100.0f) {
            k = n;
        } else {
            // 0.01 as a 32-bit float lies a little below one hundredth: a position exactly on
            // the boundary of segments k and k + 1 goes to segment k.
            k = std::clamp(roundHalfEven(n * (p * static_cast<double>(0.01f)) + 0.5), 1.0,
                           static_cast<double>(n));
        }
        segOnWire = static_cast<int32_t>(k);
        // For junction 0 this gives first - 1, a segment before the wire. placeEnds relies on that
        // value to recognise end 1.
        absSeg = first + segOnWire - 1;
    }
    // A junction lies at the far edge of segment k, whereas a segment is represented by its
    // centre, half a step earlier.
    const double act = junction ? static_cast<double>(step) * segOnWire
                                : static_cast<double>(step) * (segOnWire - 0.5);
    actPct = static_cast<float>(std::clamp(act, 0.0, 100.0));
}

bool isStub(float code) {
    const int32_t c = roundField(code);
    return c == kStubShorted || c == kStubOpen;
}

// Places the ends of item i of type t.
void placeEnds(Description& d, int t, int i, bool& error) {
    error = false;
    VArray<float, 4>& pos = d.ObjPos;
    const bool split = IsSplitSource(d, i, t);
    const bool nec5 = engineState().CurCEIsNEC5;
    // Has to agree with the choice made inside convertOnWire, because the end tests below read
    // absSeg as a junction number.
    const bool junction = split || nec5;
    const int nEnds = ObjectEndCount(t, false);
    const int nWires = d.DescRecord.NWires;
    bool endStub[3] = {false, false, false};
    bool endVirt[3] = {false, false, false};

    for (int e = 1; e <= nEnds; ++e) {
        // Clears the results of an earlier placement, so an end that fails or is virtual keeps no
        // old segment. The specified wire and position are not among these fields.
        for (int f : {objfield::ActPct, objfield::EnginePct, objfield::AbsSeg, objfield::UsedWire,
                      objfield::WireSeg}) {
            pos(t, f, e, i) = 0;
        }
        const bool stub = t == objtype::TLine && isStub(pos(t, objfield::Stub, e, i));
        endStub[e] = stub;
        const int32_t w = roundField(pos(t, objfield::Wire, e, i));
        const bool virt = w < 0;
        endVirt[e] = virt;
        auto fail = [&](float code) {
            pos(t, objfield::AbsSeg, e, i) = code;
            error = true;
        };
        // A stub may have wire 0, as it needs no wire, but a number above the wire count is
        // refused even for a stub.
        if ((w == 0 && !stub) || w > nWires) {
            fail(-1);
            continue;
        }
        // A length of 0 cannot be worked out for a line with a virtual or stub end, which has no
        // position on a wire, so -6 takes precedence over the next case.
        if (t == objtype::TLine && (virt || stub) && d.TLData(2, i) == 0.0f) {
            fail(-6);
            continue;
        }
        if (virt || stub) {
            // Split sources and series loads are refused with -8. Other items on a virtual segment
            // or stub are accepted and keep AbsSeg at 0.
            const bool seriesLoad = t == objtype::Load && d.LoadConn(i) == QLatin1String("S");
            if (split || seriesLoad) {
                fail(-8);
            }
            continue;
        }
        const int n = d.WireSegs(w);
        if (n <= 0) {
            // A wire without segments holds nothing: as good as no wire.
            fail(-1);
            continue;
        }
        const int first = d.WireSegRange(1, w);
        const int last = d.WireSegRange(2, w);
        int32_t absSeg = 0;
        int32_t onWire = 0;
        float act = 0;
        // A position before end 1 is end 1 (and -1.0 must not ask for the derivation).
        const float given = std::max(pos(t, objfield::PosPct, e, i), 0.0f);
        // Passing split is enough here, since convertOnWire adds the engine's own junction rule.
        ConvertObjPosition(d, w, given, absSeg, onWire, act, split);

        int atEnd = 0;
        int32_t partner = 0;
        int32_t partnerEnd = 0;
        if (junction) {
            // On a wire with segments 11 to 20, absSeg 10 means end 1 and 20 means end 2. Values
            // between are inner junctions with a segment of the same wire on both sides.
            atEnd = absSeg < first ? 1 : (absSeg == last ? 2 : 0);
            if (atEnd != 0) {
                EndJunctionPartner(w, atEnd, d.WireConn, partner, partnerEnd);
                // An open end has nothing to form a junction with and fails in either mode. A
                // split source also needs exactly one other wire end for its second half, so a
                // multiple junction or a grounded end rules it out.
                if (partner == -2 || (split && (partner == -3 || partner == -4))) {
                    fail(static_cast<float>(partner));
                    continue;
                }
            }
        }
        // The two halves occupy the segments on either side of the junction, and both ends of the
        // ObjPos entry are filled even though the source is specified by end 1.
        if (split) {
            pos(t, objfield::Wire, 2, i) = pos(t, objfield::Wire, 1, i);
            pos(t, objfield::EnginePct, 1, i) = act;
            // At end 1 absSeg is one short of the wire, so it is raised to the first segment. On
            // segments 11 to 20, junction 4 gives 14 here and 15 for the other half.
            const int32_t s1 = absSeg + (atEnd == 1 ? 1 : 0);
            pos(t, objfield::AbsSeg, 1, i) = static_cast<float>(s1);
            pos(t, objfield::WireSeg, 1, i) = static_cast<float>(s1 - first + 1);
            pos(t, objfield::UsedWire, 1, i) = static_cast<float>(w);
            pos(t, objfield::ActPct, 1, i) = AbsSegToPosPct(d, s1, w, false);
            if (atEnd != 0) {
                // The second half takes the partner's segment next to the junction: its first when
                // it is joined by end 1, its last when joined by end 2.
                const int32_t segOnPartner = partnerEnd == 1 ? 1 : d.WireSegs(partner);
                const int32_t a2 = d.WireSegRange(partnerEnd == 1 ? 1 : 2, partner);
                // Two like ends meeting means that the wires run in opposite directions, which is
                // marked by a negative segment. If end 2 meets end 2 of a wire with segments 11 to
                // 20, the second half is stored as -20.
                const int sign = partnerEnd == atEnd ? -1 : 1;
                pos(t, objfield::UsedWire, 2, i) = static_cast<float>(partner);
                pos(t, objfield::WireSeg, 2, i) = static_cast<float>(segOnPartner);
                pos(t, objfield::AbsSeg, 2, i) = static_cast<float>(a2 * sign);
                pos(t, objfield::ActPct, 2, i) = AbsSegToPosPct(d, a2, partner, false);
            } else {
                pos(t, objfield::UsedWire, 2, i) = static_cast<float>(w);
                // At an inner junction the second half is the next segment of the same wire, one
                // step further along. It exists because the last junction was handled as an end.
                pos(t, objfield::WireSeg, 2, i) = pos(t, objfield::WireSeg, 1, i) + 1;
                pos(t, objfield::AbsSeg, 2, i) = pos(t, objfield::AbsSeg, 1, i) + 1;
                pos(t, objfield::ActPct, 2, i) =
                    pos(t, objfield::ActPct, 1, i) + static_cast<float>(100.0 / n);
            }
        } else {
            // A split placement copies the wire into end 2; clearing it stops an ordinary source
            // from keeping that copy.
            if (t == objtype::Source) {
                pos(t, objfield::Wire, 2, i) = 0;
            }
            pos(t, objfield::AbsSeg, e, i) = static_cast<float>(absSeg);
            pos(t, objfield::ActPct, e, i) = act;
            pos(t, objfield::UsedWire, e, i) = static_cast<float>(w);
            pos(t, objfield::WireSeg, e, i) = static_cast<float>(absSeg - first + 1);
            pos(t, objfield::EnginePct, e, i) = act;
        }
        // Junction 0 gives a segment number of 0, the same as a cleared field, so a NEC-5
        // placement at end 1 is stored as -1 instead.
        if (nec5 && pos(t, objfield::WireSeg, e, i) < 1.0f) {
            pos(t, objfield::WireSeg, e, i) = -1;
        }
    }

    // Comparing the two ends makes sense only after both have been placed, and an earlier code
    // must not be overwritten.
    if (nEnds != 2 || error) {
        return;
    }
    float code = 0;
    const int32_t w1 = roundField(pos(t, objfield::Wire, 1, i));
    const int32_t w2 = roundField(pos(t, objfield::Wire, 2, i));
    // Two virtual ends clash when they name the same number, and two real ends when they share
    // wire and segment. One real and one virtual end cannot clash. Two stubs on no virtual segment
    // leave the line attached to nothing and get -9.
    if (endVirt[1]) {
        if (w1 == w2) {
            code = -7;
        }
    } else if (!endVirt[2]) {
        if (!endStub[1] && !endStub[2]) {
            if (w1 == w2 && pos(t, objfield::AbsSeg, 1, i) == pos(t, objfield::AbsSeg, 2, i)) {
                code = -7;
            }
        } else if (endStub[1] && endStub[2]) {
            code = -9;
        }
    }
    if (code != 0) {
        // Both ends receive the code, replacing the segments just found, because the conflict
        // belongs to the pair.
        pos(t, objfield::AbsSeg, 1, i) = code;
        pos(t, objfield::AbsSeg, 2, i) = code;
        error = true;
    }
}

// Items of type t that the tables can hold: a count beyond them is cut, never read past.
int placeableCount(const Description& d, int t, int count) {
    if (!d.ObjPos.isAllocated()) {
        return 0;
    }
    // ObjPos bounds all types. Sources, loads and lines are bounded by their own tables as well,
    // since placeEnds looks up the source type, load connection or line length by the same item
    // number.
    int limit = d.ObjPos.UBound(4);
    switch (t) {
        case objtype::Source:
            limit = std::min(limit, d.SrcType.isAllocated() ? d.SrcType.UBound() : 0);
            break;
        case objtype::Load:
            limit = std::min(limit, d.LoadConn.isAllocated() ? d.LoadConn.UBound() : 0);
            break;
        case objtype::TLine:
            limit = std::min(limit, d.TLData.isAllocated() ? d.TLData.UBound(2) : 0);
            break;
        default:
            break;
    }
    return std::min(count, limit);
}

}  // namespace

WireConnState& wireConnState() {
    return stateHolder();
}

void resetWireConnState() {
    // Assigning a fresh state drops the pending edit, the mismatch count and the installed grid
    // callback together.
    stateHolder() = WireConnState();
}

namespace {

// The connection analysis of d's wires into d.WireConn and aux; the count of joined ends left
// apart.
int32_t connectWires(Description& d, VArray<int32_t, 3>& aux, float tolerance, float factor,
                     bool inhibit) {
    const int n = std::max(0, d.DescRecord.NWires);
    const QString ground = d.DescRecord.GroundLetter.text();
    const int32_t below = BelowGroundAllowed(ground, d.DescRecord.AnalysisLetter.text(), -1);
    // Both tables are sized before their addresses go to the library, which fills them in place.
    // With no wires they stay empty and the library is not called.
    d.WireConn.ReDim(1, 3, 1, 2, 1, n);
    aux.ReDim(1, 2, 1, 2, 1, n);
    int32_t count = 0;
    if (n > 0) {
        requireWireTables(d, n, true);
        int32_t errorCode = 0;
        const int32_t freeSpace = ground == QLatin1String("F") ? -1 : 0;
        // Flags are handed over as -1 for true and 0 for false, so inhibit is reversed here into
        // permission to match.
        const int32_t autoMatch = inhibit ? 0 : -1;
        qxwf17Lib().FORWireCon(n, tolerance, factor, d.WireLength.data(), d.WireSegs.data(),
                               d.WireEnds.data(), d.WireConn.data(), aux.data(),
                               d.WireStatus.data(), below, errorCode, d.WireDia.data(), freeSpace,
                               count, autoMatch);
    }
    return count;
}

}  // namespace

// Taking d by value lets matching move wire ends and the placement fill ObjPos without affecting
// the caller's description.
bool SplitSourceSegments(Description d, int item, float tolerance, float factor, int32_t& seg1,
                         int32_t& seg2) {
    seg1 = 0;
    seg2 = 0;
    if (!IsSplitSource(d, item, objtype::Source) ||
        item > placeableCount(d, objtype::Source, d.DescRecord.NSources)) {
        return false;
    }
    // A local table keeps the analysis out of the shared WireConnAux.
    VArray<int32_t, 3> aux;
    connectWires(d, aux, tolerance, factor, false);
    BuildSegTable(std::max(0, d.DescRecord.NWires), d.WireSegs, d.WireSegRange);
    bool error = false;
    placeEnds(d, objtype::Source, item, error);
    seg1 = roundField(d.ObjPos(objtype::Source, objfield::AbsSeg, 1, item));
    seg2 = roundField(d.ObjPos(objtype::Source, objfield::AbsSeg, 2, item));
    // The sign of seg1 is tested alone, because a negative seg2 is valid and marks a reversed
    // half. After a failed placement the outputs can hold the code instead of segments.
    return !error && seg1 > 0;
}

void WireConnAndPlace(Description& d, float tolerance, float factor, int32_t& unmatched,
                      bool inhibit) {
    WireConnState& st = wireConnState();
    const int n = std::max(0, d.DescRecord.NWires);
    const int32_t count = connectWires(d, st.WireConnAux, tolerance, factor, inhibit);
    // Applying the edit needs the WireConn just filled, since it follows the rings to the joined
    // ends. The request is cleared even if its wire number is out of range, so it is used at most
    // once.
    if (st.PendingEndEdit[0] != 0) {
        ApplyPendingEndEdit(d);
        st.PendingEndEdit[0] = 0;
    }
    unmatched = inhibit ? count : 0;
    // Renumbering must come before the placement, which reads the first and last segment of each
    // wire.
    BuildSegTable(n, d.WireSegs, d.WireSegRange);
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        bool error = false;
        bool lineLength = false;
        // The flags are discarded here; problems remain readable as codes in ObjPos.
        PlaceObjectsOfType(d, t, ObjectCount(t, d.DescRecord), error, lineLength);
    }
}

void PlaceObjectsOfType(Description& d, int t, int count, bool& error, bool& lineLengthFlag) {
    error = false;
    lineLengthFlag = false;
    count = placeableCount(d, t, count);
    if (count <= 0) {
        return;
    }
    for (int i = 1; i <= count; ++i) {
        bool itemError = false;
        placeEnds(d, t, i, itemError);
        // One failing item does not stop the loop, so the remaining items still get placed.
        error = error || itemError;
        if (t == objtype::TLine && (d.ObjPos(t, objfield::AbsSeg, 1, i) == -6.0f ||
                                    d.ObjPos(t, objfield::AbsSeg, 2, i) == -6.0f)) {
            lineLengthFlag = true;
        }
    }
    // Duplicates can be judged only when all sources have their segments, hence after the loop.
    if (t == objtype::Source) {
        bool found = false;
        int32_t n = count;
        MarkDupSourceSegs(n, d.ObjPos, found);
        error = error || found;
    }
}

void PlaceObjectsOfType(int t, int count, bool& error, bool& lineLengthFlag) {
    PlaceObjectsOfType(curDesc(), t, count, error, lineLengthFlag);
}

// Works with the WireConn and segment numbering already in d and refreshes neither. Unlike
// PlaceObjectsOfType it makes no duplicate check for sources.
void PlaceObjectEnds(Description& d, const QString& letter, int item, bool& error) {
    error = false;
    const int t = ObjectTypeFromLetter(letter, true);
    // Passing item as the count returns less than item when the tables are too small, which turns
    // the limit into a range test. Such a request leaves error false and changes nothing.
    if (t == 0 || item < 1 || placeableCount(d, t, item) < item) {
        return;
    }
    placeEnds(d, t, item, error);
}

void PlaceObjectEnds(const QString& letter, int item, bool& error) {
    PlaceObjectEnds(curDesc(), letter, item, error);
}

void ConvertObjPosition(const Description& d, int wire, float pos, int32_t& absSeg,
                        int32_t& segOnWire, float& actPct, bool junction) {
    // Both tables are tested because the wire count and the numbering are built separately; a wire
    // outside either gives zeros.
    if (!d.WireSegs.inBounds(wire) || !d.WireSegRange.inBounds(1, wire)) {
        absSeg = 0;
        segOnWire = 0;
        actPct = 0;
        return;
    }
    convertOnWire(d.WireSegs(wire), d.WireSegRange(1, wire), pos, absSeg, segOnWire, actPct,
                  junction);
}

// Uses the -1.0 request to run the conversion backwards. For a wire with segments 11 to 20,
// segment 14 becomes number 4 and gives 35 percent, or 40 as a junction. A segment off the wire is
// not rejected, but the result stays within 0 to 100.
float AbsSegToPosPct(const Description& d, int absSeg, int wire, bool junction) {
    int32_t a = absSeg;
    int32_t onWire = -1;
    float act = 0;
    ConvertObjPosition(d, wire, -1.0f, a, onWire, act, junction);
    return act;
}

float AbsSegToPosPct(int absSeg, int wire, bool junction, const VArray<int32_t, 1>& WireSegs) {
    if (!WireSegs.inBounds(wire)) {
        return 0;
    }
    int32_t a = absSeg;
    int32_t onWire = -1;
    float act = 0;
    // The first segment is one more than the sum of the preceding wires: after a first wire of 10
    // segments, wire 2 starts at 11.
    convertOnWire(WireSegs(wire), SumWireSegs(wire - 1, WireSegs) + 1, -1.0f, a, onWire, act,
                  junction);
    return act;
}

void EndJunctionPartner(int wire, int end, const VArray<int32_t, 3>& WireConn, int32_t& partner,
                        int32_t& partnerEnd) {
    partner = 0;
    partnerEnd = 0;
    if (wire <= 0 || !WireConn.inBounds(1, end, wire)) {
        return;
    }
    // Slots 1 and 2 hold the wire and end that come next in the ring. An end naming itself is
    // grounded. Two ends naming each other are a simple pair, and a longer ring such as 1 to 2 to
    // 3 to 1 fails that mutual test and gives -3.
    const int32_t c = WireConn(1, end, wire);
    const int32_t e = WireConn(2, end, wire);
    partnerEnd = e;
    if (c == 0) {
        partner = -2;
    } else if (c == wire && e == end) {
        partner = -4;
    } else if (WireConn.inBounds(1, e, c) && WireConn(1, e, c) == wire &&
               WireConn(2, e, c) == end) {
        partner = c;
    } else {
        partner = -3;
    }
}

bool IsSplitSource(const Description& d, int item, int t) {
    // The bounds test lets callers pass an item number without checking it first.
    if (t != objtype::Source || !d.SrcType.inBounds(item)) {
        return false;
    }
    const QString& type = d.SrcType(item);
    return type == QLatin1String("J") || type == QLatin1String("W");
}

std::vector<std::pair<int, int>> TraceJunction(const Description& d, int wire, int end) {
    std::vector<std::pair<int, int>> list;
    const VArray<int32_t, 3>& conn = d.WireConn;
    if (!conn.inBounds(1, end, wire)) {
        return list;
    }
    int c = conn(1, end, wire);
    int e = conn(2, end, wire);
    if (c == 0 || (c == wire && e == end)) {
        return list;
    }
    // The wires have 2 * NWires ends, so a proper ring closes within this limit. It ends the walk
    // when damaged links circle without returning to the start. A link to wire 0 stops it through
    // the bounds test.
    const int limit = 2 * d.DescRecord.NWires + 1;
    while (static_cast<int>(list.size()) < limit && conn.inBounds(1, e, c) &&
           !(c == wire && e == end)) {
        list.emplace_back(c, e);
        const int next = conn(1, e, c);
        e = conn(2, e, c);
        c = next;
    }
    return list;
}

// Moving all ends of a ring to the same coordinates keeps the junction together after the edit.
void ApplyPendingEndEdit(Description& d) {
    WireConnState& st = wireConnState();
    const int w = st.PendingEndEdit[0];
    if (w <= 0 || w > d.DescRecord.NWires) {
        return;
    }
    std::vector<int> touched;
    for (int end = 1; end <= 2; ++end) {
        if (st.PendingEndEdit[1] != end && st.PendingEndEdit[1] != 3) {
            continue;
        }
        const auto joined = TraceJunction(d, w, end);
        // An end with nothing joined to it is passed over, so its coordinates are not written
        // here.
        if (joined.empty()) {
            continue;
        }
        for (int c = 1; c <= 3; ++c) {
            d.WireEnds(c, end, w) = st.PendingEndCoords(c, end);
        }
        touched.push_back(w);
        for (const auto& [w2, e2] : joined) {
            for (int c = 1; c <= 3; ++c) {
                d.WireEnds(c, e2, w2) = st.PendingEndCoords(c, end);
            }
            touched.push_back(w2);
        }
    }
    // Lengths follow the ends that moved.
    for (int t : touched) {
        // A last wire of 0 limits the call to wire t. A wire listed twice is just recomputed with
        // the same result.
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, t, 0);
    }
}

// Writes to the caller's coords and leaves d alone, using d for the ring and the wire status.
void GetConnectedWires(const Description& d, int wire, int end, VArray<float, 3>& coords,
                       bool& moved, std::vector<int>& list) {
    list.clear();
    moved = false;
    const auto joined = TraceJunction(d, wire, end);
    if (joined.empty()) {
        return;
    }
    for (const auto& [w2, e2] : joined) {
        if (hasGeomError(d, w2, true)) {
            continue;
        }
        for (int c = 1; c <= 3; ++c) {
            coords(c, e2, w2) = coords(c, end, wire);
        }
        list.push_back(w2);
    }
    // Reports that the end has a junction, even if all its neighbours were skipped and list is
    // empty.
    moved = true;
}

void CalcWireLengths(int wireCount, const VArray<float, 3>& WireEnds, VArray<float, 1>& WireLength,
                     int first, int last) {
    if (wireCount <= 0) {
        return;
    }
    if (first == 0 && last == 0) {
        first = 1;
        last = wireCount;
    } else if (last == 0) {
        last = first;
    }
    // Clamping turns an impossible request into an empty range: wire 12 of 10 gives first 12 and
    // last 10, and returns without a library call.
    first = std::max(first, 1);
    last = std::min(last, wireCount);
    if (first > last) {
        return;
    }
    // The library works on raw addresses, so tables that do not reach wire last are refused before
    // the call.
    if (!WireEnds.isAllocated() || WireEnds.size() < static_cast<std::size_t>(6 * last) ||
        !WireLength.isAllocated() || WireLength.size() < static_cast<std::size_t>(last)) {
        raiseError(vberr::SubscriptOutOfRange);
    }
    qxwf17Lib().FORCalcWLen(wireCount, first, last, WireEnds.data(), WireLength.data());
}

void CheckWireGndConn(const Description& d, int wire, VArray<int32_t, 1>& codes) {
    // Sized before the early return so that callers such as CkWireGndConn can read both codes even
    // when there are no wires.
    codes.ReDim(1, 2);
    const int n = d.DescRecord.NWires;
    if (n <= 0) {
        return;
    }
    // WireConn is not passed to this check, so its size is not demanded.
    requireWireTables(d, n, false);
    int32_t errorCode = 0;
    int32_t work[2] = {0, 0};
    qxwf17Lib().FORCkGndConn(wire, n, 0.001f, d.WireLength.data(), d.WireSegs.data(),
                             d.WireEnds.data(), errorCode, d.WireDia.data(), codes.data(), work,
                             -1);
}

bool CkWireGndConn(const Description& d, int wire) {
    VArray<int32_t, 1> codes;
    CheckWireGndConn(d, wire, codes);
    return codes(1) < 0 || codes(2) < 0;
}

void MakeWireEndsMatch(Description& d, int32_t& result) {
    result = 0;
    WireConnState& st = wireConnState();
    // Without ends left apart by an inhibited analysis there is nothing to move. Otherwise the
    // WireConn in d must still be the one from that analysis, as it tells the library which ends
    // belong together.
    if (st.ConnMismatchCount <= 0) {
        return;
    }
    const int n = d.DescRecord.NWires;
    if (n > 0) {
        requireWireTables(d, n, true);
        qxwf17Lib().FORMakeEndsMatch(n, d.WireEnds.data(), d.WireConn.data(), result);
    }
    st.ConnMismatchCount = 0;
    // Lengths are brought up to date after the ends move and before the grid redraws from them.
    CalcWireLengths(n, d.WireEnds, d.WireLength, 0, 0);
    if (st.refreshWiresGrid) {
        st.refreshWiresGrid();
    }
}

void CheckWiresTouchGnd(const Description& d, int32_t& result1, int32_t& result2) {
    result1 = 0;
    result2 = 0;
    const int n = d.DescRecord.NWires;
    if (n <= 0) {
        return;
    }
    requireWireTables(d, n, true);
    const bool nec45 = engineState().CurCEIsNEC4or5;
    // Both the flag and the segment total depend on the engine kind: a NEC-4 or NEC-5 engine
    // passes -1 and the sum over all wires, other engines pass 0 for both.
    const int32_t flag = nec45 ? -1 : 0;
    const int32_t total = nec45 ? SumWireSegs(n, d.WireSegs) : 0;
    qxwf17Lib().FORCkGndTouching(d.WireEnds.data(), d.WireLength.data(), d.WireSegs.data(),
                                 d.WireConn.data(), n, total, flag, result1, result2);
}
