#pragma once

#include "state/startoptions.h"

#include <QString>

#include <cstdint>

// Step 7 (the first batch), step 10 (AltFont), step 29 (the second batch).
void ReadFirstOptionBatch();
void ReadAltFontOption();
void ReadSecondOptionBatch();
// "2" or "All9" give 2, "1" gives 1, anything else 0.
int32_t UtilMenuLevel();
// The instance suffix on the part of each deck name before its first ".".
void AddInstanceSuffixToDeckNames();
