#pragma once

#include "model/description.h"

#include <QString>
#include <QStringList>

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
    // A field that chooses how its item is modelled (a letter, or a number whose sign or zero
    // changes the model): every form it can take, which the editors and menus offer, and the
    // form of item i ("" where the field means nothing for that item). Empty for a plain value.
    QStringList forms;
    std::function<QString(const Description&, int)> form;
};

const std::vector<DescField>& DescFields();

// The field of that kind and name; nullptr when there is none.
const DescField* FindDescField(const QString& kind, const QString& name);
// The one-letter forms of a field, together ("SPT"): the letters its entry may begin with.
QString DescFieldLetters(const QString& kind, const QString& name);

// The items of a kind in d ("D": 1).
int32_t DescItemCount(const Description& d, const QString& kind);
