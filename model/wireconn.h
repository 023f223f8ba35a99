#pragma once

#include "model/description.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Wire connections and the placement of attached items. The connection analysis (junction rings
// in WireConn, WireStatus bits, wire lengths, end matching, ground checks) is done by the outside
// library QXWf17 (model/qxwf17lib.h); this module prepares its tables, rebuilds the absolute
// segment numbering and places every end of every source, load, transmission line, transformer,
// L network and network on a segment, or gives it a negative placement code in ObjPos field 5:
//   -1 no wire, -2 open end, -3 multiple junction, -4 grounded end, -5 duplicate position,
//   -6 line on a stub or virtual end without a length, -7 same segment, -8 on a virtual
//   segment, -9 both line ends stubs.
// Placement problems are not errors: they stay in ObjPos for the item windows and the pre-run
// check, and the specified wire and position are kept.

// Connection state shared with the Wires window.
struct WireConnState {
    WireConnState();

    // Joined ends that the last analysis with matching inhibited left apart.
    int32_t ConnMismatchCount = 0;
    // The wire whose end coordinates the Wires window just edited (0 none) and which end:
    // 1, 2, or 3 for both.
    int32_t PendingEndEdit[2] = {0, 0};
    // The new x, y, z of end 1 and end 2 of that wire: (1..3, 1..2).
    VArray<float, 2> PendingEndCoords;
    // The analysis's second table; the program does not read it.
    VArray<int32_t, 3> WireConnAux;
    // Refreshes the Wires window's grid when that window is open (installed by the window).
    std::function<void()> refreshWiresGrid;
};
WireConnState& wireConnState();
void resetWireConnState();

// The full connection analysis followed by the placement of every item. unmatched receives,
// with inhibit set, the number of joined ends left apart, else 0 (callers pass
// ConnMismatchCount). inhibit: the Wires window's inhibited automatic coordinate matching.
void WireConnAndPlace(Description& d, float tolerance, float factor, int32_t& unmatched,
                      bool inhibit);

// The absolute segments of the two halves of split source item of d as a run places them (the
// second negative where that half is reversed), the wires joined as they stand in d. Works on a
// copy: neither d nor the connection state changes. False when the source cannot be placed.
bool SplitSourceSegments(Description d, int item, float tolerance, float factor, int32_t& seg1,
                         int32_t& seg2);

// Places every item of type t (1..6); error: any item got a placement code (or, for sources, a
// duplicate segment); lineLengthFlag: a transmission line got -6.
void PlaceObjectsOfType(Description& d, int t, int count, bool& error, bool& lineLengthFlag);
void PlaceObjectsOfType(int t, int count, bool& error, bool& lineLengthFlag);

// Places the ends of one item. letter: "S", "L", "T", "X", "LN", "N" or a source letter "I",
// "V", "J", "W".
void PlaceObjectEnds(Description& d, const QString& letter, int item, bool& error);
void PlaceObjectEnds(const QString& letter, int item, bool& error);

// Converts between a position in percent from end 1 of a wire, the segment on that wire and the
// absolute segment. A position of exactly -1.0 derives the others from the segments: with
// absSeg -1 from segOnWire, else segOnWire from absSeg. With junction placement (junction, or a
// NEC-5 kind engine) segOnWire k is the junction after segment k (0 = end 1). A wire without
// segments gives 0 for all three.
void ConvertObjPosition(const Description& d, int wire, float pos, int32_t& absSeg,
                        int32_t& segOnWire, float& actPct, bool junction);
// Actual position in percent of an absolute segment on a wire.
float AbsSegToPosPct(const Description& d, int absSeg, int wire, bool junction);
// The same from the segment counts alone (for callers that hold only WireSegs).
float AbsSegToPosPct(int absSeg, int wire, bool junction, const VArray<int32_t, 1>& WireSegs);

// The one other wire joined at an end (partner, with partnerEnd its joined end), or the code -2
// open end, -4 grounded end, -3 more than one other end joined. partnerEnd is slot 2 of the
// given end. A wire of 0 or less gives 0 for both.
void EndJunctionPartner(int wire, int end, const VArray<int32_t, 3>& WireConn, int32_t& partner,
                        int32_t& partnerEnd);

// True for a source (t = 1) of type "J" or "W".
bool IsSplitSource(const Description& d, int item, int t);

// Every other (wire, end) joined at the junction of an end, in ring order starting after it;
// empty when the end is open or grounded.
std::vector<std::pair<int, int>> TraceJunction(const Description& d, int wire, int end);

// Writes the Wires window's pending end edit into the edited end(s) and every end joined there.
void ApplyPendingEndEdit(Description& d);

// Moves every end joined to the given end onto its coordinates in coords (laid out like
// WireEnds), skipping wires with geometry errors other than being too short; list gets the
// wires moved, moved is true when the end has joined ends.
void GetConnectedWires(const Description& d, int wire, int end, VArray<float, 3>& coords,
                       bool& moved, std::vector<int>& list);

// Lengths of wires first..last from their ends; last = 0: wire first only; both 0: all wires.
void CalcWireLengths(int wireCount, const VArray<float, 3>& WireEnds, VArray<float, 1>& WireLength,
                     int first, int last);

// Ground codes of the two ends of a wire (codes re-created as 1..2): negative when that end
// lies below the ground, 1 on it, 2 above it, 0 for both when the wire has no segments, no
// length or is out of range.
void CheckWireGndConn(const Description& d, int wire, VArray<int32_t, 1>& codes);
// True when either end code of CheckWireGndConn is negative.
bool CkWireGndConn(const Description& d, int wire);

// With ends left apart by an inhibited analysis: moves joined ends onto each other, clears
// ConnMismatchCount, recomputes all lengths and refreshes the Wires window; result = the number
// of ends moved. Otherwise result = 0 and nothing happens.
void MakeWireEndsMatch(Description& d, int32_t& result);

// Whether wires touch or connect to the ground: both results non-zero when at least one does
// (result1 their number, result2 the first of them).
void CheckWiresTouchGnd(const Description& d, int32_t& result1, int32_t& result2);
