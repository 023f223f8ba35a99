#pragma once

#include <cstdint>
#include <vector>

struct VAAddWire;
struct VAMoveEnd;

// The wire commands started outside the Wires window (the Control Center, the calculation's
// check, other windows). With the Wires window open a command runs through the window's own
// dispatcher. Otherwise the creation tools, automatic segmentation (flag: conservative; fixOnly
// and fromList as the check list's Segmentation menu gives them) and the wire import (flag:
// replace) run on their own after the pre-change snapshot; the commands on chosen wires open the
// Wires window first, since they work on its rows. False for an operation that has no such
// command.
bool RunWireOp(int32_t op, bool flag, bool fixOnly = false, bool fromList = false);

// The antenna view's mouse edits (operation 34: 0 adds a wire, 1 moves a wire end): the
// pre-change snapshot, then the change, which ends in one undo step.
void RunWireOp(const VAAddWire& add);
void RunWireOp(const VAMoveEnd& move);
// Its Delete key (operation 34, 2): the wires selected in the view go, as one undo step.
void RunWireDelete(std::vector<int>& wires);
