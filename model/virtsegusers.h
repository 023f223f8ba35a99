#pragma once

#include "model/description.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Which item ends use each virtual segment (ObjPos field 1 = -k names virtual segment k).

// The user table, re-created as (1..4, 1..count, 0..10) when any virtual segment is used:
// (1, k, 0) how many item ends use the k-th used virtual segment (ascending numbers);
// (1..4, k, u), u = 1..10, the u-th of them in order of discovery: virtual segment number,
// item type, item number, end. most: the largest number of recorded users (at most 10).
// Sources are left out while the plane wave excites the antenna. count stays 0 (and the table
// untouched) when no item end names a virtual segment.
void ListVirtSegUsers(const Description& d, VArray<int32_t, 3>& users, int32_t& count,
                      int32_t& most);

// The lowest virtual segment number, not below start, that no item end uses.
int32_t NextFreeVirtSeg(const Description& d, int32_t start);

// True when a used virtual segment has fewer than two users.
bool AnyVirtSegUnderUsed(const Description& d);

// "Src", "Load", "TL", "Xfmr", "LNet", "YNet" for types 1..6, "" otherwise.
QString VirtSegKindTag(int t);

// The "Virtual Segment Connections" listing: one row per used virtual segment ("V1:", then one
// cell per recorded user such as "Load3" or "TL2-1"), all rows as wide as the widest; a single
// cell "No virtual segments defined." when none is used.
QList<QStringList> VirtSegConnectionCells(const Description& d);

// Shows the listing in a new list window titled "Virtual Segment Connections", window name
// "frmVirtSegInfo", through the list-window handler (installed by the results windows; nothing
// is shown while none is installed).
void ShowVirtSegConnections(const Description& d);
using ShowListHandler = std::function<void(const QList<QStringList>& cells, const QString& title,
                                           const QString& windowName)>;
void setShowListHandler(ShowListHandler handler);
