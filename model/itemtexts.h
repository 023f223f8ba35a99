#pragma once

#include "common/vvariant.h"
#include "model/description.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Texts and tests that the description windows, their grids and the description listing share:
// the lines of the wire-information window, placement error names, source and polarisation
// names, RLC values, the wire of an item end, transmission-line length and loss, and the wire
// status tests. Letters are compared without regard to case. A width of 0 gives a text in its
// natural length; another width a left-aligned column of at least that width (never cut).
// Unless a description is given, they read the current one.

// metres in the user's length units (LenFactor) to 6 significant digits.
QString FormatLength(float metres, bool dotFlag = false);
// The same in the diameter units (DiaFactor), for diameters and other small lengths.
QString FormatSmallLength(float metres, bool dotFlag = false);

// The lines of the wire-information window for wireEnd (negative: end 2 of wire -wireEnd),
// without the line breaks; empty when the wire does not exist. The brief form leaves out the
// diameter, the coordinates and the insulation and lists the currents of both ends.
QStringList WireInfoLines(const Description& d, int32_t wireEnd, bool brief);

// "No wire", "Open end", "Mult jctn", "Gnded end", "Dup pos", "Same seg", "On virt seg"; "" for
// any other code.
QString PlaceErrName(int32_t code);
// "SV" for "W", "SI" for "J", any other letter unchanged.
QString SrcTypeText(const QString& letter);
// "RH Circ" for 2, "LH Circ" for 3, else "Linear".
QString PolTypeName(int32_t type);
// A value in display units (ohms, microhenries, picofarads), or for 0 the name of the missing
// element: "Short" in series, "Open" in parallel, in a trap "Open" for C and "Short" else.
QString RLCValueText(float value, const QString& arrangement, const QString& component,
                     int32_t width);
// "Ser", "Par", "Trap", or "".
QString RLCTypeText(const QString& letter);
// The wire under an item end: its number, "V" + k for virtual segment k, or for a stub end of a
// transmission line "Open ckt" / "Short ckt".
QString ObjWireText(int32_t objType, int32_t item, int32_t end, const VArray<float, 4>& placements,
                    int32_t width);
// A stored transmission-line length: metres in the user's units, -degrees as "90 deg", 0 as
// "Actual dist" (or "0" when an end of the line cannot be measured, placement code -6).
QString TLLengthText(const Description& d, float length, int32_t line, int32_t width);
QString TLLengthText(float length, int32_t line, int32_t width);
// A loss stored in dB per metre, as dB per 100 ft (feet units) or per 100 m.
QString TLLossText(float lossPerMetre, int32_t width);
// "(dB/100 ft)" or "(dB/100 m)".
QString TLLossUnitText();
// Feet or inches, or wavelengths with diameters in inches.
bool UsesFeetUnits(const DescRec& rec);
bool UsesFeetUnits();
// Whether the NEC radial screen applies: radial boundary, no ground wave, MININEC-type real
// ground with more than one medium, and the NEC radial option on for the engine in use.
bool NECRadialGndInUse(const DescRec& rec, bool necRadialsOn);
// The option: the "NECRadials" special option "On" and a second medium allowed by the engine in
// use and the ground.
bool NECRadialGndInUse();

// 0 for status 0 or 1, else the lowest set bit number from 1 to 15 (0 when none).
int32_t WireStatusCode(const Description& d, int32_t wire);
int32_t WireStatusCode(int32_t wire);
// Any of the geometry error bits 1..7 (without the too-short bit 4 when ignoreShort).
bool WireHasGeomError(const Description& d, int32_t wire, bool ignoreShort);
bool WireHasGeomError(int32_t wire, bool ignoreShort);
// When any wire end lies below the ground, or both ends of a wire are on it, the connections
// are recomputed once (changed = true); otherwise nothing happens (changed = false).
void RecheckGndConnections(bool& changed);
// Fits a From/To row range to count items: both above count is refused (ok false, with the
// "Input Error" message when asked); else each is limited to count and the two put in order.
void CheckFirstLast(VVariant& first, VVariant& last, int32_t count, bool& ok, bool showMessage);
