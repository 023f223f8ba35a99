#pragma once

#include "model/description.h"

#include <QString>

#include <cstdint>
#include <vector>

// Row operations by item kind: resize, insert rows with their defaults, delete listed rows, insert
// copies, and the clean-up of zero-length and duplicate wires. The kind is its letter: "G" wires,
// "S" sources, "L" loads, "M" ground media, "T" transmission lines, "X" transformers, "LN" L
// networks, "N" networks (compared exactly); any other letter changes nothing.
//
// Rows are one-based; row lists are zero-based (k names row k + 1), ascending, without repeats.
// Keeping the items' wire references valid after wire rows move is the caller's part
// (UpdateObjWireRefs, wirerefs.h), except for the two wire deletion commands, which finish the
// change themselves.

// The kind's resize on its tables and count (DescArrayTools).
void ResizeKindArrays(Description& d, const QString& kind, int n, bool erase);
// Copies row from onto row to.
void CopyKindRow(Description& d, const QString& kind, int from, int to);
// shift > 0: opens a gap, copying rows count down to from up by shift. Otherwise closes up the
// rows of the list. Never resizes.
void ShiftKindRows(Description& d, const QString& kind, int count, const std::vector<int>& rows,
                   int shift, int from);
// Grows the tables by n and opens the gap at row pos.
void OpenKindRowGap(Description& d, const QString& kind, int count, int n, int pos);
// Inserts n rows with the kind's defaults at row pos (at most count + 1).
void InsertKindRows(Description& d, const QString& kind, int count, int n, int pos);
// Deletes the listed rows; rows nullptr: the rows first..last (one-based). Wires always keep one
// row: a list naming every wire spares the first. newCount is the count afterwards.
void DeleteKindRows(Description& d, const QString& kind, int count, const std::vector<int>* rows,
                    int first, int last, int& newCount);
// Inserts times copies of the listed rows (nullptr: first..last) at row pos, in list order,
// repeated times times.
void CopyKindRows(Description& d, const QString& kind, int count, int pos,
                  const std::vector<int>* rows, int first, int last, int& newCount, int times);

// The commands below work on the current description and speak through the dialog port.

// Deletes the wires whose numbers (one-based, any order) are in wires, which is emptied. Through
// the Wires window when it is open (asking nothing when noConfirm); else after ConfirmDeleteRows
// (unless noConfirm), followed by the change completion, with an undo step of its own unless
// noConfirm (then the caller's step holds the deletion).
void DeleteWiresInList(std::vector<int>& wires, bool noConfirm);
// ORs the geometry-error bits of all wires into bits (ground bits as the ground allows) and, with
// show, reports the first kind of error; with askDelete offers to delete zero-length or
// duplicate wires.
void CheckBadWires(bool askDelete, bool checkShort, int32_t& bits, bool show);
// Deletes every wire whose WireStatus has bit number bit (1 zero length, 3 duplicate). failed
// -1: cancelled, or every wire had the bit (one had to stay); else 0.
void DeleteBadWires(int bit, int& failed);
