/*
 * Converts VVariant values to numbers or text and orders two of them, working by the kind each
 * holds. compareVariants relies on the two conversions, so their rules carry over: Null raises
 * error 94, Empty is 0 or "", and text that is no number raises error 13 when a number is needed.
 * Numbers use the dot as decimal mark whatever the system locale.
 */
#include "common/vvariant.h"

#include "common/vberror.h"

#include <charconv>
#include <string>

namespace {

bool parseDotNumber(const QString& text, double& out) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) {
        return false;
    }
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // std::from_chars refuses a leading plus, so it is skipped here.
    if (*first == '+') {
        ++first;
    }
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The whole text must be used up: "12abc" and "1,5" fail, as does a value out of range.
    return ec == std::errc() && ptr == last;
}

QString shortestText(double d) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? QString::fromLatin1(buf, ptr - buf) : QString();
}

// Widening to double first would turn 0.1f into 0.10000000149011612; this overload gives "0.1".
QString shortestText(float f) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? QString::fromLatin1(buf, ptr - buf) : QString();
}

}  // namespace

double VVariant::toDouble() const {
    switch (kind()) {
        case Kind::Empty:
            return 0.0;
        case Kind::Null:
            raiseError(vberr::InvalidUseOfNull);
        case Kind::Bool:
            // True counts as -1, so it orders below False and Empty.
            return std::get<bool>(m_value) ? -1.0 : 0.0;
        case Kind::Int16:
            return std::get<int16_t>(m_value);
        case Kind::Int32:
            return std::get<int32_t>(m_value);
        case Kind::Single:
            return std::get<float>(m_value);
        case Kind::Double:
            return std::get<double>(m_value);
        case Kind::Text: {
            double d = 0.0;
            if (!parseDotNumber(std::get<QString>(m_value), d)) {
                raiseError(vberr::TypeMismatch);
            }
            return d;
        }
    }
    return 0.0;
}

QString VVariant::toText() const {
    switch (kind()) {
        case Kind::Empty:
            return QString();
        case Kind::Null:
            raiseError(vberr::InvalidUseOfNull);
        case Kind::Bool:
            return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
        case Kind::Int16:
            return QString::number(std::get<int16_t>(m_value));
        case Kind::Int32:
            return QString::number(std::get<int32_t>(m_value));
        case Kind::Single:
            return shortestText(std::get<float>(m_value));
        case Kind::Double:
            return shortestText(std::get<double>(m_value));
        case Kind::Text:
            return std::get<QString>(m_value);
    }
    return QString();
}

int compareVariants(const VVariant& a, const VVariant& b) {
    if (a.isNull() || b.isNull()) {
        raiseError(vberr::InvalidUseOfNull);
    }
    const bool aText = a.isText() || a.isEmpty();
    const bool bText = b.isText() || b.isEmpty();
    // Text against text or Empty compares as text, so "10" comes before "9". Text against a number
    // is converted, so "10" is above 9. Two Empty values take the numeric path and are equal.
    if ((a.isText() || b.isText()) && aText && bText) {
        const int c = QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}
