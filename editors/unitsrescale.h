#pragma once

#include "model/description.h"

// Units changed while keeping the numbers the user sees: every wire end, every diameter not
// given by gauge and every insulation thickness are rescaled from the old factors to the
// description's present ones, so the antenna changes size.
void RescaleForUnits(Description& d, float oldLenFactor, float oldDiaFactor);
