#pragma once

#include <QString>

#include <cstdint>

// Adapting the current description to the kind of calculating engine. NEC-5 kind engines place
// every item end at a junction between segments, so split sources are of no use there and items
// on a one-segment wire with a free end must move to where a junction can hold them; the other
// engines place items at segment centres and need a split source where a source sits on a
// junction of two matching wires.

// Results of SplitToConventional and SingleSegWiresToVirtual; a later result never lowers an
// earlier one.
namespace splitresult {
inline constexpr int32_t Unchanged = 0;
inline constexpr int32_t Moved = 1;         // sources or item positions changed
inline constexpr int32_t WiresDeleted = 2;  // one-segment wires became virtual segments
}  // namespace splitresult

// Every split source becomes conventional, then SingleSegWiresToVirtual. With report, one warning
// box lists what changed (nothing is shown when nothing changed).
void SplitToConventional(int32_t& result, bool report);

// Items on one-segment wires with a free end: with one end joined they move to that end; with
// both ends free they move to a new virtual segment at 50 percent and the wire is deleted.
// reportText gets the lines of the wires converted (with report).
void SingleSegWiresToVirtual(bool report, QString& reportText, int32_t& result);

// Every conventional source at a wire end where exactly one other wire of the same diameter and
// segment length (within 0.1 %) continues becomes a split source. The sources are not placed
// again here: the caller places all items afterwards.
void ConventionalToSplit(bool report);
