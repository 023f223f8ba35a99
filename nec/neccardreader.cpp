/*
 * Turns one line of card text into a mnemonic, field texts and float values, following nec2c's
 * reading rules. ReadCard fetches the line through ReadCardLine, applies the filter and hands an
 * accepted card to SplitCardFields. That method first collects all fields, then asks
 * Nec2cUsesField about those out of float range, because the answer can depend on the first field.
 * What is noticed on the way is reported through optional pointers, which may be null.
 */
#include "nec/neccardreader.h"

#include "common/numformat.h"
#include "common/stringsplitter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool isBlankOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Cuts only blanks and tabs, where QString::trimmed would take other white space too. For text of
// blanks alone first reaches last, the second loop does not run and the result is empty.
QString trimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrTab(text[first])) {
        ++first;
    }
    while (last > first && isBlankOrTab(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

// A field's number as a 32-bit float; false when it had to be held at the float range.
bool fieldValue(const QString& field, float& value) {
    double v = 0.0;
    const bool inDoubleRange = LeadingDotNumber(field, v);
    constexpr double maxSng = std::numeric_limits<float>::max();
    // The range is tested while the number is still a double, since converting a double beyond the
    // float range is undefined in C++. "1E39" gives the largest float and false, "-1E39" its
    // negative.
    if (!inDoubleRange || std::fabs(v) > maxSng) {
        value = static_cast<float>(v < 0 ? -maxSng : maxSng);
        return false;
    }
    value = static_cast<float>(v);
    return true;
}

}  // namespace

void NecCardReader::ReadCard(NecTextFile& file, QString& line, QString& mnemonic,
                             VArray<float, 1>& values, VArray<QString, 1>& texts,
                             int32_t& fieldCount, int32_t& lineCounter, bool noSplit,
                             const QString& filter, int32_t* rangeField, int32_t* emptyFields,
                             int32_t* passedOver, bool* indented, QString* beyond) {
    if (rangeField) {
        *rangeField = 0;
    }
    if (passedOver) {
        *passedOver = 0;
    }
    ReadCardLine(file, mnemonic, line, lineCounter, indented, beyond);
    // The line has been read and counted by now, so a rejected card is still consumed. The
    // mnemonic is in upper case, so a filter with a lower-case letter accepts nothing.
    const bool accepted = filter.size() != 2 || mnemonic == filter;
    if (accepted && !noSplit) {
        SplitCardFields(line, mnemonic, values, texts, fieldCount, rangeField, emptyFields,
                        passedOver);
    }
}

void NecCardReader::ReadCardLine(NecTextFile& file, QString& mnemonic, QString& line,
                                 int32_t& lineCounter, bool* indented, QString* beyond) {
    QString text = file.readLine();
    ++lineCounter;
    qsizetype first = 0;
    while (first < text.size() && text[first] == QLatin1Char(' ')) {
        ++first;
    }
    text.remove(0, first);
    mnemonic = text.left(2).toUpper();
    const bool comment = mnemonic == QLatin1String("CM") || mnemonic == QLatin1String("CE");
    // A line of blanks alone is empty by now and does not count as indented.
    if (indented) {
        *indented = first > 0 && !text.isEmpty() && !comment;
    }
    if (beyond) {
        beyond->clear();
    }
    // Columns count from the start of the line as read, so the removed blanks are included. With 2
    // blanks before 140 characters, 130 are kept and the last 10 go to beyond.
    if (!comment && first + text.size() > kCardColumns) {
        // With more than 132 leading blanks the difference would be negative; held at 0, it sends
        // the whole text to beyond.
        const qsizetype kept = std::max<qsizetype>(0, kCardColumns - first);
        if (beyond) {
            *beyond = text.mid(kept);
        }
        text.truncate(kept);
    }
    line = text;
}

int32_t NecCardReader::Nec2cWholeFields(const QString& mnemonic) {
    static const QStringList geometry{
        QStringLiteral("GA"), QStringLiteral("GC"), QStringLiteral("GE"), QStringLiteral("GH"),
        QStringLiteral("GM"), QStringLiteral("GR"), QStringLiteral("GS"), QStringLiteral("GW"),
        QStringLiteral("GX"), QStringLiteral("SC"), QStringLiteral("SM"), QStringLiteral("SP")};
    return geometry.contains(mnemonic) ? 2 : 4;
}

// Derived from the whole-number count so that both answers rest on one list: 2 + 7 reals = 9, 4 +
// 6 reals = 10.
int32_t NecCardReader::Nec2cFieldCount(const QString& mnemonic) {
    return Nec2cWholeFields(mnemonic) == 2 ? 9 : 10;
}

void NecCardReader::SplitCardFields(QString& line, const QString& mnemonic,
                                    VArray<float, 1>& values, VArray<QString, 1>& texts,
                                    int32_t& fieldCount, int32_t* rangeField, int32_t* emptyFields,
                                    int32_t* passedOver) {
    if (rangeField) {
        *rangeField = 0;
    }
    if (emptyFields) {
        *emptyFields = 0;
    }
    if (passedOver) {
        *passedOver = 0;
    }
    QString fieldText = line.mid(2);
    // Done before trimming, so only a comma directly after the mnemonic goes; one behind a blank
    // is left to the splitter.
    if (fieldText.startsWith(QLatin1Char(','))) {
        fieldText.remove(0, 1);
    }
    line = trimBlanks(fieldText);
    fieldCount = 0;
    if (mnemonic == QLatin1String("CM") || mnemonic == QLatin1String("CE")) {
        return;
    }
    values.ReDim(1, kMaxFields);
    texts.ReDim(1, kMaxFields);
    // nec2c takes a run of commas for one: an emptied field is no field, and the numbers after it
    // move up. Within a word it reads from the first digit, sign or point on: what stands before
    // ("R=", a remark's "!") is passed over, and a word without one is no field.
    VArray<QString, 1> parts;
    int split = 0;
    StringSplitter().SplitText(line, QLatin1Char(','), true, parts, split, true);
    int count = 0;
    int skipped = 0;
    for (int i = 1; i <= split; ++i) {
        if (parts(i).isEmpty()) {
            ++skipped;
            continue;
        }
        qsizetype start = 0;
        while (start < parts(i).size() &&
               !QStringLiteral("0123456789+-.").contains(parts(i).at(start))) {
            ++start;
        }
        // Keeps the first place only. count + 1 is the number this word gets if it holds a field,
        // or else the number of the next one.
        if (start > 0 && passedOver && *passedOver == 0) {
            *passedOver = count + 1;
        }
        if (start < parts(i).size() && count < kMaxFields) {
            // Parts "4", "1", an empty one and "R=50" become the fields 4, 1 and 50, with
            // emptyFields 1 and passedOver 3. As skipped is copied only when a field is stored,
            // empty parts after the last field are not reported.
            texts(++count) = parts(i).mid(start);
            if (emptyFields) {
                *emptyFields = skipped;
            }
        }
    }
    fieldCount = count;
    std::vector<int> beyond;
    for (int i = 1; i <= count; ++i) {
        float v = 0;
        if (!fieldValue(texts(i), v) && i <= Nec2cFieldCount(mnemonic)) {
            beyond.push_back(i);
        }
        values(i) = v;
    }
    // Judged once every field is read: the card's kind stands in its first.
    for (int i : beyond) {
        // On an FR card 1E40 in field 3 becomes 0 and goes unreported, while in field 5 it stays
        // at the largest float and sets rangeField to 5. The list is ascending, so the lowest such
        // field is the one reported.
        if (!Nec2cUsesField(mnemonic, values, i)) {
            values(i) = 0.0f;
        } else if (rangeField && *rangeField == 0) {
            *rangeField = i;
        }
    }
}

bool NecCardReader::Nec2cUsesField(const QString& mnemonic, const VArray<float, 1>& values,
                                   int32_t field) {
    const auto is = [&](const char* m) { return mnemonic == QLatin1String(m); };
    const float kind = values(1);
    // The fields each kind computes with, as nec2c reads them; a card not listed uses all.
    if (is("GE") || is("EK") || is("XQ")) {
        return field == 1;
    }
    if (is("GR") || is("GX")) {
        return field <= 2;
    }
    // Field 3 is the first real of a geometry card, after its two whole numbers; on the other
    // cards the first real is field 5, as for KH below.
    if (is("GS")) {
        return field == 3;
    }
    if (is("GA")) {
        return field <= 6;
    }
    if (is("GC")) {
        return field >= 3 && field <= 5;
    }
    if (is("KH")) {
        return field == 5;
    }
    if (is("GD")) {
        return field >= 5 && field <= 8;
    }
    if (is("FR")) {
        return field <= 2 || field == 5 || field == 6;
    }
    if (is("PQ") || is("PT") || is("PL") || is("CP")) {
        return field <= 4;
    }
    if (is("LD")) {
        if (kind < 0.0f) {
            return field == 1;
        }
        // Kind 5 uses one real (field 5), kind 4 two (up to field 6) and the remaining kinds three
        // (up to field 7).
        const int32_t lastReal = kind == 5.0f ? 5 : kind == 4.0f ? 6 : 7;
        return field <= lastReal;
    }
    if (is("EX") && (kind == 0.0f || kind == 5.0f)) {
        // The third real only scales an impedance table nec2c prints.
        return field <= 6;
    }
    if (is("GN")) {
        if (kind < 0.0f) {
            return field == 1;
        }
        // A perfect ground has no constants.
        return field <= 2 || (kind != 1.0f && field >= 5);
    }
    if (is("RP") && kind != 1.0f) {
        // The distance and the gain normalisation only scale the fields and tables it prints.
        return field <= 8;
    }
    // EX and RP cards of the kinds not caught above end here as well, with every field counted as
    // used.
    return true;
}
