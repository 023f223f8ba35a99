#pragma once

#include "common/vvariant.h"
#include "model/description.h"

#include <QString>

#include <cstdint>

// Conversions between what a cell of an item list window shows or receives and what the
// description stores: wire references, virtual segments, stub ends, source and polarisation
// letters, series/parallel, line length and loss, placement texts and the wire-end connection
// text. Numbers in texts use the user's decimal separator.

// The entry upper-cased; exactly "SV" gives "W" (split voltage), "SI" gives "J".
QString SrcTypeFromEntry(const QString& entry);
// 1 linear ("LI"), 2 right-hand circular ("RH", "RI", "RC"), 3 left-hand ("LH", "LE", "LC");
// 0 otherwise or for fewer than two characters.
int32_t PolTypeFromEntry(const QString& entry);
// 0 for an empty or unreadable text; "V" + k gives -k (virtual segment); numbers rounded to the
// nearest whole number, halves to even.
int32_t WireRefFromEntry(const QString& entry);
// "S..." the shorted stub end, "O..." the open one, else WireRefFromEntry.
int32_t TLEndFromEntry(const QString& entry);
// Metres of a typed line length: 0 for blank or "A...", minus the degrees before a "D", else the
// number in length units divided by LenFactor.
float TLLengthFromEntry(const Description& d, const QString& entry);
// dB per metre of a typed loss per 100 length units (feet-based units convert).
float TLLossFromEntry(const Description& d, const QString& entry);
// The numeric value of a cell divided by factor in single precision; 0 for a text such as
// "Short" or "Open".
float ScaledCellValue(const VVariant& value, float factor);
// "P" when the first character, upper-cased, is "P", else "S".
QString SerParFromEntry(const QString& entry);
// "Par" for "P", "Ser" for anything else.
QString SerParText(const QString& letter);
QString FirstLetterUpper(const QString& text);

// Placement texts of an item end: the specified position when a wire is set, the actual position
// or the placement error name, and the segment within the wire.
QString SpecPosText(const Description& d, int t, int end, int item);
QString ActPosText(const Description& d, int t, int end, int item);
QString ActSegText(const Description& d, int t, int end, int item);

// The number of a cell value: a number, or a text that reads as one with the user's separator.
bool CellNumber(const VVariant& value, double& number);
// The value as the user typed it (numbers in the user's form).
QString CellText(const VVariant& value);

// A wire end's "Conn" cell: the wire's status ("Zero Len", "On Gnd Pl"/"In Gnd Pl", "Duplicate",
// "Too Short", "Inval. Gnd"), else the next wire end of the junction ("W3E1"), "Ground" or blank.
QString WireConnText(const Description& d, int wire, int end);
