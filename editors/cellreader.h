#pragma once

#include "common/vvariant.h"
#include "editors/gridenvironment.h"
#include "editors/gridlayout.h"
#include "model/description.h"

#include <QString>

#include <cstdint>

// The cell reader of the item list windows: the value of one cell of one row, read from the
// description's tables in the units the window shows, and the text the cell displays.

// Value of absolute row (0-based, item row + 1) and column; Empty for a blank cell. In the
// stepped-diameter view uncorrected is set for a wire that no group corrected (its row is drawn
// in the "SDUncorr" style).
VVariant fvntArrayData(const GridLayout& layout, const Description& d, GridEnvironment& env,
                       int32_t row, int32_t col, bool* uncorrected = nullptr);

// The display rule: numbers (and texts that read as numbers) to at most 6 significant digits in
// at most 10 characters with the user's separator; other texts unchanged; Empty blank.
QString CellDisplayText(const VVariant& value);
