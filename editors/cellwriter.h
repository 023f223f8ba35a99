#pragma once

#include "common/vvariant.h"
#include "editors/gridlayout.h"
#include "model/description.h"

#include <array>
#include <cstdint>

// The write-back of an edited row: each changed cell is parsed, converted from the units the
// window shows to the stored ones (metres, henry, farad, degrees, dB per metre) and stored in the
// description's tables, and the change marks that the change completion acts on are set.

struct ChangeMarks {
    std::array<bool, 3> EndEdited{};  // [1], [2]: a coordinate of that wire end was written
    bool LengthsStale = false;
    bool ConnStale = false;
    bool ReopenObjWindows = false;
    bool ViewStale = false;
    bool WireLossStale = false;
    bool any() const {
        return EndEdited[1] || EndEdited[2] || LengthsStale || ConnStale || ReopenObjWindows ||
               ViewStale || WireLossStale;
    }
};

// Stores one cell of absolute row (item row + 1) and column. A column the window does not list
// is ignored; the stepped-diameter view stores nothing.
void WriteCellValue(const GridLayout& layout, Description& d, ChangeMarks& marks, int32_t row,
                    int32_t col, const VVariant& value);
