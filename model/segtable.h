#pragma once

#include "model/description.h"

#include <cstdint>

// The absolute segment numbering and small placement queries. Absolute segments count the
// segments of wires 1..n consecutively from 1; virtual segments are not counted.

// WireSegRange re-created as (1..2, 0..wireCount): (1, w) the first absolute segment of wire w,
// (2, w) its last; row 0 stays 0.
void BuildSegTable(int wireCount, const VArray<int32_t, 1>& WireSegs,
                   VArray<int32_t, 2>& WireSegRange);

// Every source from the second on whose absolute segment (field 5 of end 1, above 0) equals that
// of a lower-numbered source gets the code -5; found tells whether any did.
void MarkDupSourceSegs(int32_t& sourceCount, VArray<float, 4>& placements, bool& found);

// What the wire end under a source (kind 105) or load (any other kind) is joined to. wire and
// end: where the item sits (end 3 when at neither end). result: -2 not at a wire end (or no
// wire), 0 open end, -1 grounded end, 1 three or more ends meet, else the other wire's joined
// end (1 or 2) with otherWire that wire.
void FindEndJunction(int kind, int item, const VArray<float, 4>& placements,
                     const VArray<int32_t, 3>& WireConn, int32_t& wire, int32_t& end,
                     int32_t& otherWire, int32_t& result);

// Length in metres of transmission line tl (see the stored length's three forms). A stored
// length of 0 is the distance between the segments of its two ends, or 0 with zeroForUnityVF
// and a velocity factor of exactly 1; perVF divides by the velocity factor.
float GetTLLength(int tl, bool zeroForUnityVF, bool perVF, int wireCount, float wavelength,
                  const VArray<float, 3>& WireEnds, const VArray<int32_t, 2>& WireSegRange,
                  const VArray<int32_t, 1>& WireSegs, const VArray<float, 2>& TLData,
                  const VArray<float, 4>& placements);
