#pragma once

#include "common/vvariant.h"
#include "editors/gridlayout.h"
#include "model/description.h"

#include <QString>

#include <cstdint>

// The cell checks of the item list windows: whether a typed value may stand in a column, with
// the reason the user is told when it may not, and the shortcut the entry names (a wire end, a
// wire centre, a rotation or length change of a wire end).

inline constexpr int32_t kMaxSegments = 45000;

struct CellVerdict {
    bool ok = false;
    QString reason;
    // 0 a plain entry; else the shortcut kind the description-field check reported (for a
    // Wires coordinate cell 1..7, for a placement wire or position cell 1 wire end or centre).
    int32_t shortcut = 0;
    VVariant value1;
    VVariant value2;
};

// item: the current item (1 on the add-new row), used for the RLC arrangement letters.
CellVerdict CheckCellValue(const GridLayout& layout, const Description& d, int32_t item,
                           bool addRow, int32_t col, const VVariant& value);

// "Invalid data in edited row. " + reason + " Correct the entry, or press <Esc> to undo.", with
// one blank between the sentences also where there is no reason.
QString InvalidRowMessage(const QString& reason);
