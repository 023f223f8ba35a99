#pragma once

#include "model/description.h"

// The radial screen of the NEC radial ground model: its count and wire diameter.

// Stores an entry: count 0 clears the diameter (gauge -1); a negative diameter entry is a gauge
// (its number negated), else a diameter in the user's diameter units.
void StoreNECRadials(Description& d, int32_t count, double diaEntry);
// What hangs on the radials goes: far- and near-field results, the ground row refreshed, stale
// plots, the far-field table and pattern analysis windows closed, the listing regenerated.
void NECRadialsChanged();
