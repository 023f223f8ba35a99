#pragma once

#include <QString>

// Fits a text to a fixed width: blank padding when shorter, cut when longer.
inline QString fitFixedText(const QString& value, int width) {
    if (width <= 0) {
        return QString();
    }
    return value.size() >= width ? value.left(width)
                                 : value + QString(width - value.size(), QLatin1Char(' '));
}

// A text of exactly N characters, as fixed-width record fields hold them: a shorter value is
// padded with blanks, a longer one cut. A field never assigned holds N NUL characters, as the
// records written by earlier versions do.
template <int N>
class FixedText {
    static_assert(N > 0);

public:
    FixedText() : m_text(N, QChar(0)) {}
    FixedText(const QString& value) { assign(value); }  // NOLINT: assignment from text is intended
    FixedText(const char* value) { assign(QString::fromLatin1(value)); }

    FixedText& operator=(const QString& value) {
        assign(value);
        return *this;
    }
    FixedText& operator=(const char* value) {
        assign(QString::fromLatin1(value));
        return *this;
    }

    static constexpr int width = N;

    const QString& text() const { return m_text; }
    operator const QString&() const { return m_text; }  // NOLINT
    // The text without trailing blanks and NULs.
    QString trimmed() const {
        qsizetype n = m_text.size();
        while (n > 0 && (m_text[n - 1] == QLatin1Char(' ') || m_text[n - 1] == QChar(0))) {
            --n;
        }
        return m_text.left(n);
    }

    bool operator==(const FixedText& o) const = default;
    bool operator==(const QString& s) const { return m_text == s; }
    bool operator==(const char* s) const { return m_text == QLatin1String(s); }

private:
    void assign(const QString& value) { m_text = fitFixedText(value, N); }

    QString m_text;
};
