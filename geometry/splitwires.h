#pragma once

#include "model/description.h"

#include <cstdint>
#include <vector>

// Cutting wires into shorter wires that continue one another, with the items on them moved to
// the piece that holds their position.

// rows: zero-based, ascending, each once; rewritten to the rows of the first piece of each
// split wire. b: pieces per wire (1: one wire per segment). newRows: the sum of (pieces - 1).
// fromSelection: the rows are the Wires window's selected rows, which then select the first
// pieces; other rows (a conversion's findings) leave the window's selection to its wires.
void SplitWires(std::vector<int>& rows, int count, int b, int newRows, bool fromSelection = true);

// The Split Wires command after its dialog: refuses (false, with the message) a split into one
// piece per segment when every listed wire has one segment; else computes the new-row count,
// marks the wires changed and splits.
bool SplitWiresCommand(std::vector<int>& rows, int b);

// Runs the geometry check and splits every wire that another wire meets at one of its segment
// junctions into one wire per segment.
void ConvertSegJctnIntersections();

// Every item end on a wire w > 0 with map(w) not 0 moves to wire map(w) (map indexed 1..N).
void RenumberRefsByMap(Description& d, const std::vector<int>& map, bool& changed);

class WireSplitter {
public:
    // Splits wire w (followed by b - 1 free rows) into b pieces (b 1: one per segment).
    void SplitOneWire(Description& d, int w, int b, bool& moved);
    // Moves the items of type t whose end k lies on wire w to the piece that holds them.
    void MoveItemsToPieces(Description& d, int c, int w, int b, int t, bool& moved, int k);
};
