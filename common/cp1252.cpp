/*
 * Converts text to and from Windows-1252 one character at a time, with UTF-8 as the fallback for
 * texts that 1252 would lose or that would read back differently. Characters that charToCp1252
 * turns into '?' are reported to the innermost living Cp1252Unkept, under the name set by the
 * innermost Cp1252Field. Both are thread-local, so a recorder sees only what its own thread
 * writes. Recorders and fields must end in reverse order of construction, as each puts back what
 * it found.
 */
#include "common/cp1252.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// 0x80..0x9F; the undefined positions map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

thread_local Cp1252Unkept* t_recorder = nullptr;
thread_local QString t_field;

QString fieldName() {
    return t_field.isEmpty() ? QStringLiteral("the description") : t_field;
}

// Reports no loss, so toCp1252OrUtf8 can test characters with it unnoticed. U+20AC is entry 0 of
// kHigh and gives 0x80, while U+0080 has no entry and gives '?'.
char mapChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return static_cast<char>(u);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

char charToCp1252(QChar c) {
    const char b = mapChar(c);
    // A real question mark also maps to '?', so the source character is compared to tell a loss
    // from a faithful copy.
    if (b == '?' && c != QLatin1Char('?') && t_recorder != nullptr) {
        t_recorder->note(fieldName(), c);
    }
    return b;
}

QByteArray toCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        out.append(charToCp1252(c));
    }
    return out;
}

QString fromCp1252(const char* bytes, qsizetype length) {
    QString out;
    out.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b <= 0x9F) {
            out.append(QChar(kHigh[b - 0x80]));
        } else {
            out.append(QChar(b));
        }
    }
    return out;
}

QString fromCp1252(const QByteArray& bytes) {
    return fromCp1252(bytes.constData(), bytes.size());
}

QByteArray toCp1252OrUtf8(const QString& text) {
    for (QChar c : text) {
        if (mapChar(c) == '?' && c != QLatin1Char('?')) {
            return text.toUtf8();
        }
    }
    // Each character has passed the check above, so this conversion notes no loss.
    const QByteArray bytes = toCp1252(text);
    // A few 1252 texts are valid UTF-8 as well ("2×¾" is the bytes of a Hebrew letter): the
    // reader would take them for UTF-8, so they are written as UTF-8.
    if (fromCp1252OrUtf8(bytes) != text) {
        return text.toUtf8();
    }
    return bytes;
}

QString fromCp1252OrUtf8(const QByteArray& bytes) {
    const bool plain =
        std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; });
    if (!plain) {
        // Stateless makes a sequence cut short at the end count as an error, so a lone final 0xE9
        // falls through to 1252 and reads as "é".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) {
            return text;
        }
    }
    return fromCp1252(bytes);
}

QByteArray pathToCp1252(const QString& path) {
    return toCp1252OrUtf8(path);
}

QString pathFromCp1252(const QByteArray& bytes) {
    return fromCp1252OrUtf8(bytes);
}

Cp1252Unkept::Cp1252Unkept() : m_outer(t_recorder) {
    t_recorder = this;
}

Cp1252Unkept::~Cp1252Unkept() {
    // The outer recorder takes over again before the losses are handed up; its own note() merges
    // them with what it already holds.
    t_recorder = m_outer;
    if (m_outer != nullptr) {
        for (const Loss& loss : m_losses) {
            for (QChar c : loss.chars) {
                m_outer->note(loss.field, c);
            }
        }
    }
}

// Ordinary characters are kept once per field, but surrogate halves are always appended. U+1F600
// and U+1F601 share the half D83D, and dropping its second occurrence would leave DE01 without a
// partner.
void Cp1252Unkept::note(const QString& field, QChar c) {
    auto it = std::find_if(m_losses.begin(), m_losses.end(),
                           [&](const Loss& l) { return l.field == field; });
    if (it == m_losses.end()) {
        m_losses.append({field, QString(c)});
    } else if (c.isSurrogate() || !it->chars.contains(c)) {
        it->chars.append(c);
    }
}

QString Cp1252Unkept::summary() const {
    QStringList parts;
    qsizetype count = 0;
    for (const Loss& loss : m_losses) {
        QStringList quoted;
        for (qsizetype i = 0; i < loss.chars.size(); ++i) {
            // A character beyond 16 bits comes as its two halves.
            const qsizetype n =
                loss.chars.at(i).isHighSurrogate() && i + 1 < loss.chars.size() ? 2 : 1;
            quoted.append(QLatin1Char('"') + loss.chars.mid(i, n) + QLatin1Char('"'));
            i += n - 1;
        }
        // Counts quoted characters over all fields, so one character lost in each of two fields
        // gives "are".
        count += quoted.size();
        parts.append(quoted.join(QStringLiteral(", ")) + QStringLiteral(" in ") + loss.field);
    }
    if (parts.isEmpty()) {
        return {};
    }
    return parts.join(QStringLiteral("; ")) + (count == 1 ? QStringLiteral(" is stored as \"?\"")
                                                          : QStringLiteral(" are stored as \"?\""));
}

Cp1252Field::Cp1252Field(const QString& name) : m_outer(t_field) {
    t_field = name;
}

Cp1252Field::~Cp1252Field() {
    t_field = m_outer;
}
