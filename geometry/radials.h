#pragma once

#include "common/vvariant.h"

#include <cstdint>

// Radial sets made from a prototype wire or chain, and the turning of one wire end about the
// other end.

// Asks for the prototype range and the total number of radials and inserts the copies right
// after the prototype. newCount: wires made; firstNew: the first of them; cancel: nothing made.
void CreateRadials(const VVariant& defaultWire, int32_t& newCount, int32_t& firstNew, bool& cancel);

// Where the given end of a wire goes when the wire turns about its other end: mode 2 in azimuth,
// any other mode in elevation (keeping the length). failed: the elevation turn was refused (with
// its message); x, y, z are then untouched.
void RotateWireEnd(int32_t wire, int32_t end, float angleDeg, int32_t mode, float& x, float& y,
                   float& z, bool& failed);
