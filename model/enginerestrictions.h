#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>

// What an engine and ground combination cannot take: bit 1 a second ground medium, bit 2 the
// near-field table, bit 3 the ground-wave analysis, bit 4 wire insulation; bit 5 goes with them.
namespace restrict {
    inline constexpr int32_t SecondMedium = 1 << 1;
    inline constexpr int32_t NearField = 1 << 2;
    inline constexpr int32_t GroundWave = 1 << 3;
    inline constexpr int32_t Insulation = 1 << 4;
    inline constexpr int32_t Any = 1 << 5;
}  // namespace restrict

// Engine -1 is the one in use; empty letters are the current description's.
int32_t GetEngineRestrictions(int32_t engine, const QString& groundLetter,
                              const QString& analysisLetter);
// The external NEC-4 engine with a real ground of the MININEC type.
bool IsExtNec4MininecGround(int32_t engine, const QString& groundLetter,
                            const QString& analysisLetter);
// No wire of insul (1..3, 1..n) has effective insulation (thickness 0, or permittivity 1
// without loss).
bool AllWiresUninsulated(const VArray<float, 2>& insul);
