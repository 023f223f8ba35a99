/*
 * Converts between what a cell shows or receives and what the description stores. The FromEntry
 * functions ignore case and return a default or the entry itself rather than report an error, so
 * unsuitable entries must be refused beforehand by the cell check. The functions for stored
 * positions and connections give an empty text where there is nothing to show. CellNumber and
 * CellText serve both the check and the display, so the two read a variant alike.
 */
#include "editors/celltexts.h"

#include "common/enginecaps.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "model/itemtexts.h"

#include <cmath>

namespace {

// Feet per metre, as the line-loss units use it.
constexpr double kFeetPerMetre = 3.2808398950131235;

bool localNumber(const QString& text, double& value) {
    return ParseLocalNumber(text.trimmed(), value);
}

// A whole number of a text, halves to even; 0 when unreadable or beyond a 32-bit integer.
int32_t wholeNumber(const QString& text) {
    double v = 0;
    // The limit of 2.0e9 lies below 2147483647, so the conversion cannot overflow. A NaN needs the
    // isfinite test, because it would pass the comparison.
    if (!localNumber(text, v) || !std::isfinite(v) || std::fabs(v) > 2.0e9) {
        return 0;
    }
    return CLng(v);
}

QString letter(const FixedText<1>& t) {
    return QString(t).trimmed().toUpper();
}

}  // namespace

// The two-letter types are stored as one letter, W or J; anything else comes back in upper case.
// The entry is not trimmed, so the caller must do that first.
QString SrcTypeFromEntry(const QString& entry) {
    const QString up = entry.toUpper();
    if (up == QLatin1String("SV")) {
        return QStringLiteral("W");
    }
    if (up == QLatin1String("SI")) {
        return QStringLiteral("J");
    }
    return up;
}

// Only the first two letters count: "linear" gives 1, "right" 2 and "left" 3, while "L" alone is
// ambiguous and gives 0.
int32_t PolTypeFromEntry(const QString& entry) {
    const QString t = entry.trimmed().toUpper();
    if (t.size() < 2) {
        return 0;
    }
    const QString two = t.left(2);
    if (two == QLatin1String("LI")) {
        return 1;
    }
    if (two == QLatin1String("RH") || two == QLatin1String("RI") || two == QLatin1String("RC")) {
        return 2;
    }
    if (two == QLatin1String("LH") || two == QLatin1String("LE") || two == QLatin1String("LC")) {
        return 3;
    }
    return 0;
}

// A leading V makes the number negative, so "V3" gives -3 and "3" gives 3; 0 means no readable
// number.
int32_t WireRefFromEntry(const QString& entry) {
    const QString t = entry.trimmed();
    if (t.isEmpty()) {
        return 0;
    }
    if (t.at(0).toUpper() == QLatin1Char('V')) {
        return -wholeNumber(t.mid(1));
    }
    return wholeNumber(t);
}

int32_t TLEndFromEntry(const QString& entry) {
    const QString t = entry.trimmed().toUpper();
    if (t.isEmpty()) {
        return 0;
    }
    // The first letter is enough for a stub, so "short" and "S" give the same code; the rest is
    // read as a wire reference.
    if (t.startsWith(QLatin1Char('S'))) {
        return kStubShorted;
    }
    if (t.startsWith(QLatin1Char('O'))) {
        return kStubOpen;
    }
    return WireRefFromEntry(entry);
}

float TLLengthFromEntry(const Description& d, const QString& entry) {
    const QString t = entry.trimmed().toUpper();
    if (t.isEmpty() || t.startsWith(QLatin1Char('A'))) {
        return 0.0f;
    }
    const qsizetype at = t.indexOf(QLatin1Char('D'));
    double v = 0;
    if (at >= 0) {
        if (!localNumber(t.left(at), v)) {
            return 0.0f;
        }
        // The negative sign marks an entry with a D: "90D" is stored as -90 and is not divided by
        // LenFactor, unlike a plain length.
        return -static_cast<float>(v);
    }
    if (!localNumber(t, v)) {
        return 0.0f;
    }
    return static_cast<float>(v) / d.LenFactor;
}

float TLLossFromEntry(const Description& d, const QString& entry) {
    double v = 0;
    if (!localNumber(entry, v)) {
        return 0.0f;
    }
    // The entry counts per 100 feet or metres, the stored value per metre: 1 per 100 feet becomes
    // 3.2808 / 100, about 0.0328.
    if (UsesFeetUnits(d.DescRecord)) {
        v *= kFeetPerMetre;
    }
    return static_cast<float>(static_cast<float>(v) / 100.0f);
}

// Undoes the multiplication done for display; a factor of 0 gives 0 instead of a division by zero.
float ScaledCellValue(const VVariant& value, float factor) {
    double v = 0;
    if (!CellNumber(value, v) || factor == 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(v) / factor;
}

// Everything that does not begin with P counts as S, an empty entry included.
QString SerParFromEntry(const QString& entry) {
    return !entry.isEmpty() && entry.at(0).toUpper() == QLatin1Char('P') ? QStringLiteral("P")
                                                                         : QStringLiteral("S");
}

QString SerParText(const QString& letter) {
    return letter.trimmed().toUpper() == QLatin1String("P") ? QStringLiteral("Par")
                                                            : QStringLiteral("Ser");
}

QString FirstLetterUpper(const QString& text) {
    return text.left(1).toUpper();
}

QString SpecPosText(const Description& d, int t, int end, int item) {
    if (d.ObjPos(t, objfield::Wire, end, item) > 0.0f) {
        return GeneralFormSng(d.ObjPos(t, objfield::PosPct, end, item));
    }
    return QString();
}

QString ActPosText(const Description& d, int t, int end, int item) {
    const float code = d.ObjPos(t, objfield::AbsSeg, end, item);
    // A negative segment is an error code; it is tested before the wire so that its name shows
    // even without a valid wire.
    if (code < 0.0f) {
        return PlaceErrName(static_cast<int32_t>(code));
    }
    if (d.ObjPos(t, objfield::Wire, end, item) < 1.0f) {
        return QString();
    }
    return GeneralFormSng(d.ObjPos(t, objfield::EnginePct, end, item));
}

QString ActSegText(const Description& d, int t, int end, int item) {
    const float seg = d.ObjPos(t, objfield::AbsSeg, end, item);
    const float wire = d.ObjPos(t, objfield::Wire, end, item);
    if (seg < 0.0f || wire <= 0.0f) {
        return QString();
    }
    const int w = static_cast<int>(wire);
    if (w > d.DescRecord.NWires) {
        return QString();
    }
    // Segments are numbered through all wires: if the wire begins at segment 11, absolute segment
    // 13 is shown as 13 - 11 + 1 = 3.
    return QString::number(static_cast<int>(seg) - d.WireSegRange(1, w) + 1);
}

// Booleans count as numbers, and texts are parsed in the local notation. Empty and Null return
// false and leave the output untouched.
bool CellNumber(const VVariant& value, double& number) {
    if (value.isNumeric()) {
        number = value.toDouble();
        return true;
    }
    if (value.isText()) {
        return localNumber(value.toText(), number);
    }
    return false;
}

QString CellText(const VVariant& value) {
    if (value.isText()) {
        return value.toText();
    }
    if (value.isEmpty() || value.isNull()) {
        return QString();
    }
    return GeneralFormOf(value);
}

// Wire faults take precedence over connections. Status 5 is reported only if BelowGroundAllowed
// gives a nonzero result; otherwise the connection is shown as usual.
QString WireConnText(const Description& d, int wire, int end) {
    const DescRec& rec = d.DescRecord;
    const int32_t below = BelowGroundAllowed(letter(rec.GroundLetter), letter(rec.AnalysisLetter),
                                             engineState().CurCEType);
    switch (WireStatusCode(d, wire)) {
        case 1:
            return QStringLiteral("Zero Len");
        case 2:
            return below == 1 ? QStringLiteral("On Gnd Pl") : QStringLiteral("In Gnd Pl");
        case 3:
            return QStringLiteral("Duplicate");
        case 4:
            return QStringLiteral("Too Short");
        case 5:
            if (below != 0) {
                return QStringLiteral("Inval. Gnd");
            }
            break;
        default:
            break;
    }
    // Tested with the higher of the two first indices read below.
    if (!d.WireConn.inBounds(2, end, wire)) {
        return QString();
    }
    const int32_t next = d.WireConn(1, end, wire);
    if (next == 0) {
        return QString();
    }
    // A wire that names itself as its neighbour is connected to ground; otherwise wire 4, end 2
    // reads "W4E2".
    if (next == wire) {
        return QStringLiteral("Ground");
    }
    return QLatin1Char('W') + QString::number(next) + QLatin1Char('E') +
           QString::number(d.WireConn(2, end, wire));
}
