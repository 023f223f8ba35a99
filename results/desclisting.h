#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The antenna description listing (kind 118): the whole description as fixed-column text, or
// the wire table alone. It has no comma-delimited form and needs no results.
QString MakeDescriptionListing(bool wiresOnly);

// The left part of the two column-head lines of an item table (objType 1..6, line 1 or 2).
QString PosHeader(int32_t objType, int32_t line);
// The left part of an item row: number, wire, specified and actual positions, segment. end 0
// lists all ends of the item; mode 2 forces the segment column.
QString ItemPosText(int32_t item, int32_t objType, int32_t end, bool showNumber, int32_t mode);
// The left part of the two rows of a Laplace load (line 0 or 1).
QString LaplacePosText(int32_t load, int32_t line);
// The value part of a load (objType 2) or of one branch of an L network (objType 5).
QString ZValueText(int32_t objType, int32_t item, const QString& valueType, int32_t branch);
// The connection column of a wire end, 8 characters.
QString WireEndConnText(int32_t end, int32_t wire, int32_t belowGround);

// Where the listing learns whether the engine and ground allow a second ground medium (the
// Control Center installs it); without a source every medium is listed.
void setNoSecondMediumSource(std::function<bool()> source);
