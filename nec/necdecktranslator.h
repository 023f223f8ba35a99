#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class NecTextFile;

// Writes descriptions as NEC card decks and reads NEC card decks into descriptions. Keeps no
// state between calls.
//
// Number texts of a deck: every real value is written short (at most 9 characters unless the
// value needs more), always with a decimal point so that the engines read it as a real number,
// and always with "." whatever the locale.
class NecDeckTranslator {
public:
    // ---- Deck number texts ----

    // text, or the short text of value rounded to a 32-bit float when text is empty, made into a
    // card number: a "." is added where there is none; a text with an exponent that is longer
    // than width (0 means 9) loses the padding zero of its exponent and then mantissa digits.
    // Raises error 6 for a value that no 32-bit float holds.
    static QString FormatDeckNumber(double value, const QString& text = QString(), int width = 9);
    static QString FormatDeckText(const QString& text, int width);
    // The values through FormatDeckNumber (width 9), joined by "," without blanks.
    static QString FormatDeckList(const std::vector<double>& values);

    // ---- Line ends and comments ----

    // Copies a file with bare LF line ends to destPath with CR LF line ends. A file whose first
    // LF follows a CR is left alone (converted false); a file without any LF is copied as it is.
    // Raises the file error when the source cannot be read or the copy cannot be written.
    static void ConvertUnixLineEnds(const QString& sourcePath, const QString& destPath,
                                    bool& converted);

    // The CM and CE cards at the head of a deck: the first non-empty comment becomes title (at
    // most 30 characters), the others the returned notes text. With file, reads from its current
    // position and leaves it open; else opens path (a missing file gives ""). firstCardPos: the
    // 1-based position of the first card that is not a comment (1 when there is none). The notes
    // are returned only when such a card follows them. Never raises.
    static QString ReadNecComments(const QString& path, NecTextFile* file, int64_t& firstCardPos,
                                   QString& title, int32_t& lineCounter);

    // Comment lines as notes: each line on its own line, a continuing line after one blank, an
    // empty line as a paragraph break.
    static QString JoinCommentLines(const QStringList& lines);
};
