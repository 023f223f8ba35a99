#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Description;

// The wire-end picks of the antenna view's mouse edits ("Add Conn Wires", "Move Wire Ends").
// Positions are picture pixels under the current view state (ProjectPoint).

// Ends that may not be the target of the pending edit, by wire 1..n and end 1..2.
class VAExcludedEnds {
public:
    void reset(int32_t wires);
    void mark(int32_t wire, int32_t end);
    bool excluded(int32_t wire, int32_t end) const;

private:
    std::vector<std::array<bool, 2>> m_ends;  // index 0 unused
};

// The ends a wire edit from (fromWire, fromEnd) may not end on: op 1 adds a wire, op 2 moves the
// end (with preserve, the ends joined to it move too, so theirs are excluded as well).
VAExcludedEnds MarkExcludedWireEnds(const Description& d, int32_t op, int32_t fromWire,
                                    int32_t fromEnd, bool preserve);

// The end nearest (x, y) among wires longer than 0: +wire for end 1, -wire for end 2, 0 none.
// exclusions (may be null) are skipped; resolveJunction hands a pick at a junction to the joined
// wire whose end segment lies nearest the pointer.
int32_t NearestWireEnd(const Description& d, double x, double y, const VAExcludedEnds* exclusions,
                       bool resolveJunction);

// Segments of a wire joining the two ends at the segment density of the "from" wire: rounded
// half to even, at least 1; 0 when the "from" wire has no length.
int32_t ConnWireSegs(const Description& d, int32_t fromWire, int32_t fromEnd, int32_t toWire,
                     int32_t toEnd);
