/*
 * Formats the parts of an antenna description as short texts and answers status questions about
 * its wires, ground and units. Stored values carry meaning in their sign or in zero: a negative
 * wire end means end 2, a negative line length means degrees, and a zero RLC value means a missing
 * element. The overloads without a description pass the current one on to the full form. Most
 * functions only read; RecheckGndConnections may recompute the connections, and CheckFirstLast
 * changes its arguments.
 */
#include "model/itemtexts.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/enginerestrictions.h"
#include "model/reporttexts.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "state/resultstate.h"

#include <cmath>
#include <cstdlib>

namespace {

// The whole string is compared, so an empty or longer text does not match.
bool letterIs(const QString& letter, char c) {
    return letter.compare(QString(QLatin1Char(c)), Qt::CaseInsensitive) == 0;
}

QString lengthText(const Description& d, float metres, bool dotFlag) {
    const float v = metres * d.LenFactor;
    return FormatSigDigits(v, 6, dotFlag);
}

// A number as a column text, or its general text without a width.
QString numberColumn(float value, int32_t width) {
    return width == 0 ? GeneralFormSng(value) : FormatFitWidth(value, width, 1, false, 0);
}

QString column(const QString& text, int32_t width) {
    return width == 0 ? text : AlignLeft(text, width);
}

// Both the recorded wire count and the allocated status table limit the number, so a count running
// ahead of the table cannot cause a read past its end.
bool wireInRange(const Description& d, int32_t wire) {
    return wire >= 1 && wire <= d.DescRecord.NWires && d.WireStatus.isAllocated() &&
           wire <= d.WireStatus.UBound(1);
}

// Current magnitude of an absolute segment; false when the results hold no such segment.
bool segmentCurrent(int32_t seg, float& magnitude) {
    const VArray<CplxSng, 1>& currents = calcResults().SegmentCurrents;
    // The segment number comes from the description while the currents come from the results, so
    // it is checked against the bounds of the results.
    if (!currents.isAllocated() || seg < currents.LBound(1) || seg > currents.UBound(1)) {
        return false;
    }
    magnitude = CplxToPolarSng(currents(seg)).mag;
    return true;
}

}  // namespace

QString FormatLength(float metres, bool dotFlag) {
    return lengthText(curDesc(), metres, dotFlag);
}

QString FormatSmallLength(float metres, bool dotFlag) {
    const float v = metres * curDesc().DiaFactor;
    return FormatSigDigits(v, 6, dotFlag);
}

QStringList WireInfoLines(const Description& d, int32_t wireEnd, bool brief) {
    // The sign carries the end: -7 is end 2 of wire 7, and 7 is its end 1. Zero names no wire and
    // gives an empty list.
    const int32_t w = std::abs(wireEnd);
    const int32_t e = wireEnd < 0 ? 2 : 1;
    if (w == 0 || !wireInRange(d, w)) {
        return {};
    }
    const QString unit = d.LenUnitText;
    const float length = d.WireLength(w);
    const int32_t segs = d.WireSegs(w);
    // A wire without segments has no segment length to show.
    const float segLength = segs > 0 ? length / static_cast<float>(segs) : 0.0f;

    QStringList lines;
    lines << QStringLiteral(" Wire ") + QString::number(w) + QStringLiteral(" End ") +
                 QString::number(e);
    lines << QStringLiteral(" Length = ") + lengthText(d, length, false) + QLatin1Char(' ') + unit +
                 QLatin1Char(' ');
    lines << QStringLiteral(" Seg Len = ") + lengthText(d, segLength, false) + QLatin1Char(' ') +
                 unit + QLatin1Char(' ');
    if (!brief) {
        lines << QStringLiteral(" Dia = ") + FormatWireDia(d.WireDia(w), d.WireGauge(w), true);
        lines << QStringLiteral(" End ") + QString::number(e) + QLatin1Char('(') + unit +
                     QStringLiteral("): ") + lengthText(d, d.WireEnds(1, e, w), false) +
                     QStringLiteral(", ") + lengthText(d, d.WireEnds(2, e, w), false) +
                     QStringLiteral(", ") + lengthText(d, d.WireEnds(3, e, w), false);
        const float k = d.WireInsul(1, w);
        // Insulation is shown only if it has thickness and either a permittivity above 1 or some
        // loss; a thick layer with k = 1 and no loss is left out.
        if (d.WireInsul(2, w) > 0.0f && (k > 1.0f || d.WireInsul(3, w) > 0.0f)) {
            lines << QStringLiteral(" Insulated: k = ") + FormatSigDigits(k, 6);
        }
    }

    float fieldFactor = 1.0f;
    float powerRatio = 1.0f;
    QString warning;
    GetPowerScale(fieldFactor, warning, powerRatio);
    // Currents are left out once the change level exceeds 2 or the power scaling gives a warning.
    // The segment range table must also reach this wire.
    if (changeState().DescChangeLevel <= 2 && warning.isEmpty() && d.WireSegRange.isAllocated() &&
        w <= d.WireSegRange.UBound(2)) {
        for (int end = 1; end <= 2; ++end) {
            // The full form lists only the end asked for, the brief form both.
            if (!brief && end != e) {
                continue;
            }
            float magnitude = 0.0f;
            if (segmentCurrent(d.WireSegRange(end, w), magnitude)) {
                lines << QStringLiteral(" End ") + QString::number(end) +
                             QStringLiteral(" Current = ") +
                             FormatSigDigits(magnitude * fieldFactor, 5) + QStringLiteral(" A");
            }
        }
    }
    return lines;
}

// Code -6 has no name here and gives an empty text; TLLengthText is where that code matters.
QString PlaceErrName(int32_t code) {
    switch (code) {
        case -1:
            return QStringLiteral("No wire");
        case -2:
            return QStringLiteral("Open end");
        case -3:
            return QStringLiteral("Mult jctn");
        case -4:
            return QStringLiteral("Gnded end");
        case -5:
            return QStringLiteral("Dup pos");
        case -7:
            return QStringLiteral("Same seg");
        case -8:
            return QStringLiteral("On virt seg");
        default:
            return QString();
    }
}

QString SrcTypeText(const QString& letter) {
    if (letterIs(letter, 'W')) {
        return QStringLiteral("SV");
    }
    if (letterIs(letter, 'J')) {
        return QStringLiteral("SI");
    }
    return letter;
}

QString PolTypeName(int32_t type) {
    if (type == 2) {
        return QStringLiteral("RH Circ");
    }
    if (type == 3) {
        return QStringLiteral("LH Circ");
    }
    return QStringLiteral("Linear");
}

QString RLCValueText(float value, const QString& arrangement, const QString& component,
                     int32_t width) {
    if (value != 0.0f) {
        return numberColumn(value, width);
    }
    QString name;
    if (letterIs(arrangement, 'S')) {
        name = QStringLiteral("Short");
    } else if (letterIs(arrangement, 'P')) {
        name = QStringLiteral("Open");
    } else if (letterIs(arrangement, 'T')) {
        // In a trap the component decides: a zero C reads "Open", a zero R or L "Short". For the
        // series and parallel arrangements the component is not looked at, and an unknown
        // arrangement gives a blank text.
        name = letterIs(component, 'C') ? QStringLiteral("Open") : QStringLiteral("Short");
    }
    return column(name, width);
}

QString RLCTypeText(const QString& letter) {
    if (letterIs(letter, 'S')) {
        return QStringLiteral("Ser");
    }
    if (letterIs(letter, 'P')) {
        return QStringLiteral("Par");
    }
    if (letterIs(letter, 'T')) {
        return QStringLiteral("Trap");
    }
    return QString();
}

QString ObjWireText(int32_t objType, int32_t item, int32_t end, const VArray<float, 4>& placements,
                    int32_t width) {
    QString text;
    // Only transmission lines can have stub ends, so the stub code is asked for them alone and
    // tested before the placement is read as a wire number.
    const int32_t stub = objType == objtype::TLine ? GetStubEndCode(item, end, placements) : 0;
    if (stub == kStubOpen) {
        text = QStringLiteral("Open ckt");
    } else if (stub == kStubShorted) {
        text = QStringLiteral("Short ckt");
    } else {
        const int32_t n = CLng(placements(objType, objfield::Wire, end, item));
        // Wire value -3 becomes "V3". Widening to 64 bits before the negation keeps the lowest
        // 32-bit value from overflowing.
        text = n >= 0 ? QString::number(n)
                      : QStringLiteral("V") + QString::number(-static_cast<int64_t>(n));
    }
    return column(text, width);
}

QString TLLengthText(const Description& d, float length, int32_t line, int32_t width) {
    if (length > 0.0f) {
        return numberColumn(length * d.LenFactor, width);
    }
    if (length < 0.0f) {
        const float deg = -length;
        if (width == 0) {
            return GeneralFormSng(deg) + QStringLiteral(" deg");
        }
        // The suffix " deg" takes four characters, so in a column of width 10 the number gets 6.
        return AlignLeft(FormatFitWidth(deg, width - 4, 0, false, 0) + QStringLiteral(" deg"),
                         width);
    }
    bool unmeasurable = false;
    for (int end = 1; end <= 2; ++end) {
        // One end with code -6 is enough to replace "Actual dist" by "0".
        if (CLng(d.ObjPos(objtype::TLine, objfield::AbsSeg, end, line)) == -6) {
            unmeasurable = true;
        }
    }
    return column(unmeasurable ? QStringLiteral("0") : QStringLiteral("Actual dist"), width);
}

QString TLLengthText(float length, int32_t line, int32_t width) {
    return TLLengthText(curDesc(), length, line, width);
}

QString TLLossText(float lossPerMetre, int32_t width) {
    float per100 = 0.0f;
    if (UsesFeetUnits()) {
        // One metre is about 3.28084 ft, so a stored 0.0328084 dB per metre shows as 1 dB per 100
        // ft.
        per100 = static_cast<float>(lossPerMetre / 3.2808398950131235 * 100.0);
    } else {
        per100 = lossPerMetre * 100.0f;
    }
    return numberColumn(per100, width);
}

QString TLLossUnitText() {
    return QStringLiteral("(dB/100 ") +
           (UsesFeetUnits() ? QStringLiteral("ft") : QStringLiteral("m")) + QLatin1Char(')');
}

bool UsesFeetUnits(const DescRec& rec) {
    const QString& u = rec.UnitsLetter;
    // Wavelength units say nothing about feet or metres, so the diameter units decide for them.
    return letterIs(u, 'F') || letterIs(u, 'I') ||
           (letterIs(u, 'W') && letterIs(rec.DiaUnitsLetter, 'I'));
}

bool UsesFeetUnits() {
    return UsesFeetUnits(curDesc().DescRecord);
}

bool NECRadialGndInUse(const DescRec& rec, bool necRadialsOn) {
    // All conditions must hold together; the ground-wave distance has to be exactly 0, and a
    // single medium rules the screen out.
    return letterIs(rec.BoundaryLetter, 'R') && rec.GndWaveDist == 0.0f &&
           letterIs(rec.AnalysisLetter, 'M') && letterIs(rec.GroundLetter, 'R') && rec.NMedia > 1 &&
           necRadialsOn;
}

bool NECRadialGndInUse() {
    const bool optionOn = GetSpecialOptionOf(QStringLiteral("NECRadials"))
                              .toText()
                              .trimmed()
                              .compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0;
    const bool secondMediumAllowed =
        (GetEngineRestrictions(-1, QString(), QString())& restrict ::SecondMedium) == 0;
    return NECRadialGndInUse(curDesc().DescRecord, optionOn && secondMediumAllowed);
}

int32_t WireStatusCode(const Description& d, int32_t wire) {
    const int32_t status = d.WireStatus(wire);
    // Bit 0 alone does not count as a condition to report, so status 1 gives the same code as 0.
    if (status == 0 || status == 1) {
        return 0;
    }
    for (int bit = 1; bit <= 15; ++bit) {
        // The lowest bit wins: status 20 has bits 2 and 4 set and returns 2.
        if (BitIsSet(status, bit)) {
            return bit;
        }
    }
    return 0;
}

int32_t WireStatusCode(int32_t wire) {
    return WireStatusCode(curDesc(), wire);
}

bool WireHasGeomError(const Description& d, int32_t wire, bool ignoreShort) {
    // 254 covers bits 1 to 7, and 238 is 254 - 16, which drops bit 4. A status of 16 is thus an
    // error only when ignoreShort is false. Bits from 8 up do not count here, though
    // WireStatusCode can return them.
    return (d.WireStatus(wire) & (ignoreShort ? 238 : 254)) != 0;
}

bool WireHasGeomError(int32_t wire, bool ignoreShort) {
    return WireHasGeomError(curDesc(), wire, ignoreShort);
}

void RecheckGndConnections(bool& changed) {
    Description& d = curDesc();
    changed = false;
    VArray<int32_t, 1> codes;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        CheckWireGndConn(d, w, codes);
        const int32_t c1 = codes(1);
        const int32_t c2 = codes(2);
        if (c1 < 0 || c2 < 0 || (c1 == 0 && c2 == 0)) {
            // The recalculation is for the whole description, so the first wire that needs it ends
            // the search.
            CalcWireConnections(wireConnState().ConnMismatchCount, false);
            changed = true;
            return;
        }
    }
}

void CheckFirstLast(VVariant& first, VVariant& last, int32_t count, bool& ok, bool showMessage) {
    const VVariant n(count);
    // Refusal needs both values above count, and leaves first and last as they were.
    if (compareVariants(first, n) > 0 && compareVariants(last, n) > 0) {
        ok = false;
        if (showMessage) {
            MsgBox(
                QStringLiteral("Both First and Last cannot be greater than the number of items (") +
                    QString::number(count) + QStringLiteral(")."),
                mb::Exclamation, QStringLiteral("Input Error"));
        }
        return;
    }
    ok = true;
    if (compareVariants(first, n) > 0) {
        first = n;
    }
    if (compareVariants(last, n) > 0) {
        last = n;
    }
    // The swap comes after the limiting: with count 10, First 12 and Last 3 become 10 and 3, then
    // 3 and 10. Only the upper limit is applied, so values below 1 pass through unchanged.
    if (compareVariants(first, last) > 0) {
        SwapVariants(first, last);
    }
}
