#pragma once

#include <QString>

#include <cstdint>
#include <variant>

// A loosely typed value, as typed entries, collections and option values carry it: Empty (never
// assigned), Null (no valid data), a boolean, a 16-bit or 32-bit integer, a 32-bit or 64-bit float,
// or a text.
class VVariant {
public:
    enum class Kind { Empty, Null, Bool, Int16, Int32, Single, Double, Text };

    VVariant() = default;
    static VVariant null() {
        VVariant v;
        v.m_value = NullTag{};
        return v;
    }
    VVariant(bool b) : m_value(b) {}                            // NOLINT
    VVariant(int16_t i) : m_value(i) {}                         // NOLINT
    VVariant(int32_t i) : m_value(i) {}                         // NOLINT
    VVariant(float f) : m_value(f) {}                           // NOLINT
    VVariant(double d) : m_value(d) {}                          // NOLINT
    VVariant(const QString& s) : m_value(s) {}                  // NOLINT
    VVariant(const char* s) : m_value(QString::fromUtf8(s)) {}  // NOLINT

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isInteger() const { return kind() == Kind::Int16 || kind() == Kind::Int32; }
    bool isNumeric() const {
        const Kind k = kind();
        return k == Kind::Bool || k == Kind::Int16 || k == Kind::Int32 || k == Kind::Single ||
               k == Kind::Double;
    }

    // The number held (booleans as -1 and 0, Empty as 0). A text or Null raises error 13 (type
    // mismatch); a text that reads as a number (with ".") gives that number.
    double toDouble() const;
    // The text held; numbers in their shortest round-trip form with "."; Empty gives "".
    // Null raises error 94.
    QString toText() const;

    bool operator==(const VVariant& o) const { return m_value == o.m_value; }

private:
    struct EmptyTag {
        bool operator==(const EmptyTag&) const = default;
    };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<EmptyTag, NullTag, bool, int16_t, int32_t, float, double, QString> m_value;
};

// Comparison as the classic variant rules give it for the cases the program meets: two numbers
// compare as numbers, two texts as texts (binary), a number and a text that reads as a number as
// numbers; Empty counts as 0 or "". Returns -1, 0 or 1. Null raises error 94.
int compareVariants(const VVariant& a, const VVariant& b);
