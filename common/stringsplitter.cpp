/*
 * Splits a line in one forward scan. Each round finds the end of a field, stores it, and moves
 * past the delimiter or, in blank mode, straight to the next value. The scan stops at the end of
 * the text or when a fixed array refuses a field.
 */
#include "common/stringsplitter.h"

void StringSplitter::SplitText(const QString& text, QChar delimiter, bool blankMode,
                               VArray<QString, 1>& parts, int& count, bool grow) {
    const QChar blank(QLatin1Char(' '));
    count = 0;
    if (grow) {
        parts.ReDim(1, 50);
    }
    QString s = text;
    if (blankMode) {
        s.replace(QLatin1Char('\t'), blank);
    }
    qsizetype pos = 0;
    const qsizetype len = s.size();
    if (delimiter == blank || blankMode) {
        while (pos < len && s[pos] == blank) {
            ++pos;
        }
    }
    auto store = [&](const QString& field) -> bool {
        if (!grow && count >= parts.UBound()) {
            return false;
        }
        ++count;
        if (grow && count > parts.UBound()) {
            parts.ReDimPreserve(parts.UBound() + 50);
        }
        parts(count) = blankMode ? field.trimmed() : field;
        return true;
    };
    bool full = false;
    while (pos < len && !full) {
        qsizetype end = pos;
        qsizetype next = -1;  // where the following field starts when this one ends early
        bool seenChar = false;
        while (end < len && s[end] != delimiter) {
            // Blanks end a field only if another value follows them. With delimiter "," the text
            // "1 2, 3" gives 1, 2 and 3, while in "1 , 2" the blank run leads to the comma and
            // adds no empty field.
            if (blankMode && s[end] == blank && seenChar) {
                qsizetype k = end;
                while (k < len && s[k] == blank) {
                    ++k;
                }
                if (k < len && s[k] != delimiter) {
                    next = k;
                    break;
                }
                end = k;
                continue;
            }
            if (s[end] != blank) {
                seenChar = true;
            }
            ++end;
        }
        const bool atDelimiter = next < 0 && end < len;
        const QString field = s.mid(pos, end - pos);
        // With a blank as delimiter, a run of blanks counts as one separator.
        const bool skip = delimiter == blank && field.isEmpty() && atDelimiter;
        if (!skip) {
            full = !store(field);
        }
        if (next >= 0) {
            pos = next;
        } else if (atDelimiter) {
            pos = end + 1;
            // A delimiter at the very end still opens a last, empty field: "a," gives "a" and "".
            if (pos == len && !full) {
                full = !store(QString());
            }
        } else {
            pos = len;
        }
    }
    if (grow) {
        parts.ReDimPreserve(maxOf(count, 1));
    }
}
