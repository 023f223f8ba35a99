#pragma once

#include <QString>

#include <vector>

// Moving wires by an offset, in place or after copying them to a place in the wire list.

// rows: zero-based working rows; offsets in the user's length units; place: copy only, the copies
// are inserted before this wire (wire count + 1 appends); copyAttached: copy the items on the
// copied wires too (comes back false when there were none).
void MoveWires(const std::vector<int>& rows, bool copy, int count, const QString& caption, float dX,
               float dY, float dZ, int place, bool& copyAttached, bool complete);

// The Wires window's copy of rows to a place (its copy-to-place row operation): the tables only;
// copyAttached comes back as whether items on the rows are to be copied.
void CopyWireRowsToPlace(const std::vector<int>& rows, int place, bool& copyAttached);

// The parameter gathering of Move Wires XYZ and Copy Wires: the dialog until its range fits,
// then the working rows. Offsets in user units.
struct MoveParams {
    std::vector<int> rows;
    float dX = 0;
    float dY = 0;
    float dZ = 0;
    int count = 0;
    int place = 1;
    bool copyAttached = true;
    bool rowsSelected = false;
};
bool GetMoveWiresParams(bool copy, MoveParams& p);
// The commands (ItemOp 23 move, 19 copy).
void RunMoveWires(bool copy, bool& cancel);
