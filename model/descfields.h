#pragma once

#include "model/description.h"

#include <QString>

#include <functional>
#include <vector>

// Every field of a description, item kind by item kind, for code that must treat each one (a
// comparison, a round trip through another file form). A member added to Description or its
// record must be listed here: the size checks in descfields.cpp fail until it is.
struct DescField {
    // The item kind: "D" the record and the whole-description values (one item), "G" wires,
    // "S" sources, "L" loads, "M" media, "T" transmission lines, "X" transformers, "LN" L
    // networks, "N" networks.
    QString kind;
    QString name;  // "TLData(3)", "ObjPos(Wire, end 2)"
    // A NEC deck carries it; the others (units, plot settings, file bookkeeping, values derived
    // from the others) are the program's own.
    bool inDeck = true;
    // The value of item i (1-based) as text: numbers as their shortest exact "." text.
    std::function<QString(const Description&, int)> value;
};

const std::vector<DescField>& DescFields();

// The items of a kind in d ("D": 1).
int32_t DescItemCount(const Description& d, const QString& kind);
