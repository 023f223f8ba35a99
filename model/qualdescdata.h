#pragma once

#include "common/qualdata.h"

#include <QString>

#include <cstdint>

// Entry checks of description fields. Besides plain numbers their cells accept short notations:
// a gauge "#14" for a diameter, a wire-end reference "W3E2", "V101" for a virtual segment, "S" or
// "O" for a stub end, "90D" for a line length in electrical degrees, "L*2", "RA30" and the like
// for a wire's coordinates. QualDescData tells whether an entry is acceptable and which notation
// was used; what the caller does with a notation is its own business.

// Field kinds (QualDataType codes 8..17).
namespace DescFieldKind {
inline constexpr int32_t WireDia = 8;        // number, or "#" and a gauge
inline constexpr int32_t WireCoord = 9;      // number; mode 1 W#E#; mode 2 also L, ++, RA, RE
inline constexpr int32_t AttachWire = 10;    // wire 1..NWires; mode on: W#E#, W#C, V#
inline constexpr int32_t TLWire = 11;        // as AttachWire, plus "S" and "O" stub ends
inline constexpr int32_t PosPct = 12;        // 0..100; mode on: W#E#, W#C
inline constexpr int32_t TLLength = 13;      // positive; mode on: "90D", "A..."
inline constexpr int32_t RLCOpen = 14;       // number, blank or "O..."
inline constexpr int32_t RLCShort = 15;      // number, blank or "S..."
inline constexpr int32_t RLCShortOpen = 16;  // number, blank, "S..." or "O..."
inline constexpr int32_t WhichEnd = 17;      // 1, 2, "B" or "BOTH"
}  // namespace DescFieldKind

// result3 of WireCoord: which shortcut was typed (CoordShortcutKind).
namespace CoordShortcutKind {
inline constexpr int32_t Number = 0;
inline constexpr int32_t WireEnd = 1;      // W#E#: the coordinate of that end
inline constexpr int32_t RotateAz = 2;     // RA n
inline constexpr int32_t RotateEl = 3;     // RE n
inline constexpr int32_t SetLength = 4;    // L n
inline constexpr int32_t AddLength = 5;    // L+ n, L- n (signed amount)
inline constexpr int32_t ScaleLength = 6;  // L* n, L/ n (the factor)
inline constexpr int32_t AddCoord = 7;     // ++ n, -- n (signed amount)
}  // namespace CoordShortcutKind

// result3 of AttachWire, TLWire and PosPct.
namespace PlacementEntryKind {
inline constexpr int32_t Number = 0;  // a number, or (AttachWire, TLWire) a virtual segment
inline constexpr int32_t WireEndOrCentre = 1;
inline constexpr int32_t StubEnd = 2;
}  // namespace PlacementEntryKind

// result3 of TLLength.
namespace TLLengthEntryKind {
inline constexpr int32_t Metres = 0;
inline constexpr int32_t Degrees = 1;  // result is minus the electrical length
inline constexpr int32_t Actual = 2;   // the straight distance between the line's ends
}  // namespace TLLengthEntryKind

struct QualDescResult : QualDataResult {
    // WireCoord: end number of W#E#; AttachWire, TLWire, PosPct: position or stub code.
    VVariant result2 = int16_t(0);
    // WireDia: true for a gauge; WireCoord: CoordShortcutKind; AttachWire..TLLength: the
    // placement or length kind; RLC kinds: true for a letter or a blank.
    VVariant result3 = int16_t(0);
};

// Checks entry for a field kind. mode: WireCoord 0 numbers only, 1 also W#E#, 2 every form;
// AttachWire..TLLength: non-zero allows the notations. limit1 of WireCoord is the highest wire
// number a W#E# may name; the kinds from AttachWire on use the description's wire count. Any
// other kind is checked by QualData alone (with boundCode 0 and the limits given).
QualDescResult QualDescData(const VVariant& entry, int32_t fieldKind, int32_t mode = 0,
                            const VVariant& limit1 = VVariant(),
                            const VVariant& limit2 = VVariant(), bool fixSeparator = false);

// The letter-code rule of the editor grids: a blank entry (when blankAllowed) or one whose first
// character, upper-cased, is one of letters. message tells the letters on refusal.
void QualLetterEntry(const VVariant& entry, const QString& letters, bool& ok, QString& message,
                     bool blankAllowed);

// Whether RLC values may be negative: the start-up sets it from the special options
// "EnableNegRLC" and "EnableNegLC".
bool NegRLCAllowed();
void setNegRLCAllowed(bool allowed);
