#pragma once

#include "common/vvariant.h"

#include <QString>

#include <cstdint>

// The one validator for typed and read entries: is the entry acceptable for a value type and a
// range rule, what is its value, and what should the user be told when it is not.

// Value types (QualDataType).
namespace QualDataType {
inline constexpr int32_t Byte = 0;          // 0 to 255
inline constexpr int32_t Int16 = 1;         // -32000 to 32000
inline constexpr int32_t Int32 = 2;         // -2000000000 to 2000000000
inline constexpr int32_t Long = 3;          // -2147483647 to 2147483647
inline constexpr int32_t Single = 4;        // magnitude at most 1E+30
inline constexpr int32_t Double = 5;        // any
inline constexpr int32_t Text = 6;          // any text
inline constexpr int32_t TextOrDouble = 7;  // a number is converted, other text kept
// 8 to 17: description field kinds, checked further by QualDescData.
inline constexpr int32_t FirstFieldKind = 8;
}  // namespace QualDataType

// Range rules (QualBoundCode); limit1 and limit2 are the optional limits.
namespace QualBoundCode {
inline constexpr int32_t None = 0;
inline constexpr int32_t Positive = 1;           // > 0
inline constexpr int32_t NonNegative = 2;        // >= 0
inline constexpr int32_t NonZero = 3;            // <> 0
inline constexpr int32_t ZeroToLimit = 4;        // 0 <= v <= limit1
inline constexpr int32_t AtLeastOne = 5;         // >= 1
inline constexpr int32_t OneToLimit = 6;         // 1 <= v <= limit1
inline constexpr int32_t OneOrTwo = 7;           // 1 <= v <= 2
inline constexpr int32_t Between = 8;            // limit1 <= v <= limit2
inline constexpr int32_t AtMost = 9;             // v <= limit1
inline constexpr int32_t AtLeast = 10;           // v >= limit1
inline constexpr int32_t Above = 11;             // v > limit1
inline constexpr int32_t AboveZeroToLimit = 12;  // 0 < v <= limit1
inline constexpr int32_t Percent = 13;           // 0 <= v <= 100
}  // namespace QualBoundCode

struct QualDataResult {
    bool ok = false;         // the entry is acceptable
    bool converted = false;  // result holds the entry in the requested type (even when refused)
    VVariant result = int16_t(0);  // 16-bit 0 when nothing was converted
    QString message;               // for the user; empty when ok
    bool isBlank = false;          // the entry's text is empty
    bool isNull = false;
    bool isEmpty = false;
};

// Checks entry (a text as typed, a number, Empty or Null). With fixSeparator the other decimal
// separator is turned into the local one instead of being refused.
QualDataResult QualData(const VVariant& entry, int32_t dataType, int32_t boundCode,
                        const VVariant& limit1 = VVariant(), const VVariant& limit2 = VVariant(),
                        bool fixSeparator = false);

// The numeric stage of QualData for a value already read: type range, conversion and rule.
QualDataResult QualNumber(double value, int32_t dataType, int32_t boundCode,
                          const VVariant& limit1 = VVariant(), const VVariant& limit2 = VVariant());

// Whether value meets the rule; codes above 13 never do.
bool MeetsBound(double value, int32_t boundCode, const VVariant& limit1 = VVariant(),
                const VVariant& limit2 = VVariant());
// The wording of the rule after "Value must be " ("" for 0 and codes above 13).
QString BoundRuleText(int32_t boundCode, const VVariant& limit1 = VVariant(),
                      const VVariant& limit2 = VVariant());
// True when the entry's text holds "#" (an infinite or undefined value) or is not a number.
bool HasBadNumberText(const VVariant& entry);
// "Unexpected error: " + what + " variant sent to QualData. ..."
QString UnexpectedEntryText(const QString& what, int32_t dataType, int32_t boundCode);
