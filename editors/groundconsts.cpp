/*
 * Builds the typical ground texts from a constant table with the local decimal separator and
 * parses those same texts back whenever numbers are needed. MatchTypicalGround and
 * AcceptGroundDialog both go through TypicalGround and readSng, so the pair the dialog returns for
 * a row is found again as that row. No state is kept between calls.
 */
#include "editors/groundconsts.h"

#include "common/numformat.h"
#include "common/qualdata.h"

namespace {

// One of the two conductivity fields is empty in each row: "0075" is shown as 0.0075 or 0,0075,
// while a whole number such as "5" needs no separator.
struct Row {
    const char* description;
    const char* conductivityDigits;  // after "0" and the separator; "" for a whole number
    const char* wholeConductivity;
    const char* dielectric;
};

constexpr Row kRows[kTypicalGroundRows] = {
    {"Extremely Poor: cities, high bldgs", "001", "", "3"},
    {"Very Poor: cities, industrial", "001", "", "5"},
    {"Sandy, dry", "002", "", "10"},
    {"Poor: rocky, mountainous", "002", "", "13"},
    {"Average: pastoral, heavy clay", "005", "", "13"},
    {"Pastoral, med hills and forestation", "006", "", "13"},
    {"Flat, marshy, densely wooded", "0075", "", "12"},
    {"Pastoral, rich soil, US Midwest", "01", "", "14"},
    {"Very Good: pastoral, rich, central US", "0303", "", "20"},
    {"Fresh water", "001", "", "80"},
    {"Salt water", "", "5", "81"},
};

// Text that does not parse gives -1, which equals no value in the table.
float readSng(const QString& text) {
    double v = 0;
    if (!ParseLocalNumber(text, v)) {
        return -1.0f;
    }
    return static_cast<float>(v);
}

}  // namespace

TypicalGroundRow TypicalGround(int row) {
    // Row 0 and numbers past the table give empty texts, not an out-of-range read.
    if (row < 1 || row > kTypicalGroundRows) {
        return {};
    }
    const Row& r = kRows[row - 1];
    const QString digits = QString::fromLatin1(r.conductivityDigits);
    const QString conductivity = digits.isEmpty() ? QString::fromLatin1(r.wholeConductivity)
                                                  : QStringLiteral("0") + DecimalDelim() + digits;
    return {QString::fromLatin1(r.description), conductivity, QString::fromLatin1(r.dielectric)};
}

int MatchTypicalGround(float conductivity, float dielectric) {
    for (int row = 1; row <= kTypicalGroundRows; ++row) {
        const TypicalGroundRow r = TypicalGround(row);
        // Exact comparison works because both sides are narrowed to float: 0.005 and 13 give row
        // 5, while 0.0051 and 13 give 0.
        if (readSng(r.conductivity) == conductivity && readSng(r.dielectric) == dielectric) {
            return row;
        }
    }
    return 0;
}

GroundChoice AcceptGroundDialog(int row, const QString& conductivityText,
                                const QString& dielectricText) {
    GroundChoice out;
    // Conductivity is checked first, so when both boxes are bad only its message is reported.
    const QualDataResult cond =
        QualData(VVariant(conductivityText), QualDataType::Single, QualBoundCode::Positive);
    if (!cond.ok) {
        out.message = QStringLiteral("Conductivity: ") + cond.message;
        return out;
    }
    const QualDataResult diel =
        QualData(VVariant(dielectricText), QualDataType::Single, QualBoundCode::AtLeastOne);
    if (!diel.ok) {
        out.message = QStringLiteral("Dielectric Constant: ") + diel.message;
        return out;
    }
    out.ok = true;
    if (row >= 1 && row <= kTypicalGroundRows) {
        const TypicalGroundRow r = TypicalGround(row);
        out.conductivity = readSng(r.conductivity);
        out.dielectric = readSng(r.dielectric);
    } else {
        out.conductivity = static_cast<float>(cond.result.toDouble());
        out.dielectric = static_cast<float>(diel.result.toDouble());
    }
    return out;
}
