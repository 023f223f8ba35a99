#pragma once

#include "common/varray.h"
#include "model/description.h"

#include <cstdint>
#include <vector>

// Puts a generated set of straight wires (helix, loop, meander, catenary, imported lists) into the
// wire tables of a description: inserted among the existing wires, or as the whole new list. Only
// tables are written: lengths, connections, the renumbering of items on wires that moved down and
// the undo step are the caller's.

// A generated set: ends indexed (axis 1..3, end 1..2, wire 1..n) in metres; one packed
// diameter-or-gauge value (oneDia) or one per wire (dia[c - 1] for wire c); one segment count or
// one per wire likewise.
struct GeneratedWires {
    int n = 0;
    VArray<double, 3> coords;
    bool oneDia = true;
    std::vector<float> dia;
    bool oneSeg = true;
    std::vector<int32_t> segs;
};

// existingCount > 0: insert at insertRow (0 = after the last wire), the rows from there on move
// down by n. existingCount 0: the set replaces the whole list; items on wires past the new last
// wire are deleted first (itemsDeleted). Returns false, changing nothing, when the set does not
// hold n wires of ends, diameters and segments or n is below 1.
bool InsertGeneratedWires(Description& d, const GeneratedWires& set, int existingCount,
                          int insertRow, bool& itemsDeleted);

// Deletes every item with an end on a wire numbered above newCount.
void DeleteItemsOnMissingWires(Description& d, int newCount, bool& deleted);
