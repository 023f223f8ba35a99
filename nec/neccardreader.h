#pragma once

#include "common/varray.h"
#include "nec/nectextfile.h"

#include <QString>

#include <cstdint>

// Reads NEC card text one line at a time and splits a card into its two-letter mnemonic, its
// field text and up to twelve numeric fields. Keeps no state: the file, the line counter and the
// output values belong to the caller.
//
// Card syntax accepted, as nec2c reads it: the mnemonic in the first two characters after leading
// blanks (a leading tab is part of the mnemonic); fields are separated by commas or by runs of
// blanks or tabs, an optional comma right after the mnemonic is dropped, an empty field between
// commas is none, and at most twelve fields count. A field begins at the first digit, sign or
// point of its word: what stands before it ("R=", the "!" of a remark) is passed over, and a word
// without one is no field, so that the numbers of a remark are fields as nec2c reads them. A
// field reads as the number at its start (E or D exponents, "." as decimal point whatever the
// locale).
class NecCardReader {
public:
    static constexpr int kMaxFields = 12;

    // Reads one line and, when noSplit is false and filter accepts the card, splits it. A filter
    // of two characters accepts only that mnemonic (compared with the upper-cased one); any other
    // filter accepts every card. A card that is not split leaves values, texts and fieldCount as
    // they were. rangeField, when given, receives the first field nec2c computes with
    // (Nec2cUsesField) whose number lies beyond the range of a 32-bit float (0 when none); that
    // field's value is held at the largest float of its sign. Such a number in a field the card's
    // kind does not use reads as 0, as it changes nothing nec2c computes. emptyFields, when given,
    // receives the number of empty fields passed over before the last field. passedOver, when
    // given, receives the number of the first field before which text was passed over (fieldCount +
    // 1 after the last one; 0 when none). indented and beyond: as ReadCardLine gives them.
    void ReadCard(NecTextFile& file, QString& line, QString& mnemonic, VArray<float, 1>& values,
                  VArray<QString, 1>& texts, int32_t& fieldCount, int32_t& lineCounter,
                  bool noSplit, const QString& filter, int32_t* rangeField = nullptr,
                  int32_t* emptyFields = nullptr, int32_t* passedOver = nullptr,
                  bool* indented = nullptr, QString* beyond = nullptr);

    // A card ends at this column for nec2c: it reads a longer line in pieces of one more
    // character, drops that last character of each piece and reads the next piece as a card of
    // its own (passed over where it begins with a blank).
    static constexpr qsizetype kCardColumns = 132;

    // Reads one line, counts it and removes its leading blanks. mnemonic: the first two
    // characters, upper-cased. indented, when given, says whether blanks stood before a card
    // other than CM or CE: nec2c passes over such a line without a word. A card other than CM or
    // CE ends at kCardColumns, as nec2c reads it; beyond, when given, receives what stood after
    // (empty when nothing did).
    void ReadCardLine(NecTextFile& file, QString& mnemonic, QString& line, int32_t& lineCounter,
                      bool* indented = nullptr, QString* beyond = nullptr);

    // nec2c reads two whole numbers and seven reals on a geometry card, four and six on the
    // others: what stands after those is no field to it.
    static int32_t Nec2cWholeFields(const QString& mnemonic);
    static int32_t Nec2cFieldCount(const QString& mnemonic);
    // Whether nec2c computes with the field (1-based) of this card, whose kind its first field
    // gives: a field of its count that the kind makes no use of (GE's reals, an LD 4's third
    // real, FR's last four) changes nothing it computes.
    static bool Nec2cUsesField(const QString& mnemonic, const VArray<float, 1>& values,
                               int32_t field);

    // Turns line into its field text. CM and CE cards have no fields (fieldCount 0, values and
    // texts untouched); every other card gets values and texts made anew as 1..12.
    void SplitCardFields(QString& line, const QString& mnemonic, VArray<float, 1>& values,
                         VArray<QString, 1>& texts, int32_t& fieldCount,
                         int32_t* rangeField = nullptr, int32_t* emptyFields = nullptr,
                         int32_t* passedOver = nullptr);
};
