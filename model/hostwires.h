#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>

// The far-away host wires that the engine input needs: one per parallel load, one per shorted or
// open stub end of the transmission lines, and, unless the engine is of the NEC-4 or NEC-5 kind or
// the plane wave excites the antenna (excitation 1), one per current source and two per split
// current source.
int32_t CountHostWires(int32_t nI, int32_t nJ, int32_t loadCount, int32_t lineCount,
                       int32_t excitation, const VArray<float, 4>& placements,
                       const VArray<QString, 1>& loadConnections);
