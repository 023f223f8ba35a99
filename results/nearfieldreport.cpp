/*
 * Builds the near-field report as text from the shared calculation result and formats single cells
 * of its table. Control runs straight down: scale factors and mode are settled first, then the
 * notice, section head, summary, column heads and point rows go to the shared report buffer, whose
 * text is returned at the end. The order of the calls is therefore the order of the printed lines.
 * Reads of table values are preceded by a bounds test, because the point count comes from settings
 * and not from the table itself.
 */
#include "results/nearfieldreport.h"

#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/tarvoini.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "model/reportformat.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/resultstate.h"

#include <cmath>
#include <vector>

namespace {

// An option counts as on only when it holds text that reads "True" once trimmed, in upper or lower
// case. So " true " passes, while a value that is not text counts as off.
bool optionIsTrue(const char* key) {
    const VVariant v = GetSpecialOptionOf(QString::fromLatin1(key));
    return v.isText() &&
           v.toText().trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

// The allocation test must stay first: it keeps the bounds calls away from a table that has no
// dimensions yet. The first index is the quantity, the second the point, and both bounds are
// inclusive.
bool hasValue(int32_t index, int32_t point) {
    const VArray<float, 2>& t = calcResults().NearFieldData;
    return t.isAllocated() && index >= t.LBound(1) && index <= t.UBound(1) &&
           point >= t.LBound(2) && point <= t.UBound(2);
}

// Makes no check of its own, so call hasValue for the same cell first, or for one that covers it,
// as the line integral block does.
float value(int32_t index, int32_t point) {
    return calcResults().NearFieldData(index, point);
}

}  // namespace

// A cell outside the table gives an empty text, so a caller can put the result straight into a row
// and keep its column count.
QString FormatNFValue(int32_t index, int32_t point, float scale, bool delimited) {
    if (!hasValue(index, point)) {
        return QString();
    }
    return FormatScaledValue(value(index, point), scale, delimited, 0, 6, optionIsTrue("dBuVperM"));
}

// Takes no scale, because positions do not change with the source power or the peak option.
QString FormatNFLength(int32_t index, int32_t point, bool delimited) {
    if (!hasValue(index, point)) {
        return QString();
    }
    return FormatLengthValue(value(index, point), delimited);
}

QString MakeNearFieldReport(bool withNotice, bool delimited, bool narrow) {
    const Description& d = curDesc();
    const CalcResults& res = calcResults();
    const NFSetupRecord& setup = nearFieldState().setup;
    const bool planeWave = d.SourceKind == 1;
    const bool peak = optionIsTrue("PeakNFVals");
    const float total = res.TotalSrcPower;
    const float pwr = cfg().Pwr;
    // Field strength grows with the square root of power, so k scales the power and s the fields.
    // With cfg().Pwr at 100 and a computed total of 25, k is 4 and s is 2: the fields double and
    // the power line shows 100. Without a requested power, with a total too near zero to divide
    // by, or for a plane wave, k stays 1 and the computed power is kept.
    float k = 1.0f;
    if (pwr > 0.0f && total > 1e-20f && !planeWave) {
        k = pwr / total;
    }
    float s = std::sqrt(k);
    // Peak is RMS times the square root of two, so an s of 2 becomes 2.828. Only s takes this
    // factor: shownPower is worked out from k and must not change with the peak option.
    if (peak) {
        s *= 1.414214f;
    }
    const float shownPower = k * total;
    const bool line = setup.ModeLetter.compare(QStringLiteral("L"), Qt::CaseInsensitive) == 0;
    const QString field = line ? setup.LineFieldKind : setup.GridFieldKind;
    const bool magnetic = field.compare(QStringLiteral("H"), Qt::CaseInsensitive) == 0;
    const QString F = magnetic ? QStringLiteral("H") : QStringLiteral("E");
    const QString unit = magnetic ? QStringLiteral("A/m") : QStringLiteral("V/m");
    const QString fieldName =
        magnetic ? QStringLiteral("Magnetic (H) Field") : QStringLiteral("Electric (E) Field");
    const QString tag = peak ? QStringLiteral("*Pk*") : QStringLiteral("RMS");
    const QString U = QStringLiteral(" (") + unit + QLatin1Char(' ') + tag + QLatin1Char(')');
    // A single line takes its count from the set-up, a grid from the settings of the calculation.
    // For a line, n also locates the two extra points read after the rows.
    const int32_t n = line ? setup.LinePointCount : res.CalcSettings.NFPointCount;
    const int32_t m = res.CalcSettings.NFMaxPoint;
    const QString len = d.LenUnitText;
    const float pwAmp =
        d.PlaneWave.isAllocated() && d.PlaneWave.UBound(1) >= 6 ? d.PlaneWave(6) : 0.0f;

    auto sig6 = [&](float x) { return FormatSigDigits(x, 6, delimited); };
    // m is the point with the largest field, and its first three cells are its coordinates,
    // brought to the user's unit by LenFactor.
    auto coord = [&](int32_t j) {
        return hasValue(j, m) ? sig6(d.LenFactor * value(j, m)) : QString();
    };
    // Magnitudes take the factor s, but the phases below do not: multiplying a field by a positive
    // number leaves its phase alone.
    auto mag = [&](int32_t j, int32_t i) {
        return hasValue(j, i) ? FormatFitWidth(s * value(j, i), 9, 1, delimited, 6) : QString();
    };
    auto phase = [&](int32_t j, int32_t i) {
        return hasValue(j, i) ? FormatPhase(value(j, i), delimited) : QString();
    };

    if (withNotice) {
        AddReportLine(QString(), true);
        // Each LoadMessage call refills the shared MsgParts, so the first part is copied into text
        // before the next message is loaded.
        for (int32_t msg = 601; msg <= 608; ++msg) {
            int32_t count = 0;
            LoadMessage(msg, count);
            const QString text = QStringLiteral("   ") + MsgParts[0];
            AddReportLine(delimited ? QuoteText(text) : text, true);
        }
        AddReportLine(QString(), true);
        AddReportLine(QString(), true);
    }
    AddSectionHead(QStringLiteral("--------------- NEAR-FIELD PATTERN DATA ---------------"),
                   calcState().CurFreqMHz, delimited, 0, 9, QString());

    if (delimited) {
        if (planeWave) {
            AddReportLine(DelimitedRow({QStringLiteral("Plane wave source (V/m") +
                                            (peak ? QStringLiteral(" *Pk*") : QString()) +
                                            QStringLiteral("):"),
                                        sig6(pwAmp * (peak ? 1.414214f : 1.0f))},
                                       quotemode::NonNumeric, true, false),
                          true);
        } else {
            AddReportLine(DelimitedRow({QStringLiteral("Max field") + U + QLatin1Char(':'),
                                        sig6(res.CalcSettings.NFMaxField * s)},
                                       quotemode::NonNumeric, true, false),
                          true);
            AddReportLine(DelimitedRow({QStringLiteral("XYZ Coords of max field (") + len +
                                            QStringLiteral("):"),
                                        coord(1), coord(2), coord(3)},
                                       quotemode::NonNumeric, true, false),
                          true);
            AddReportLine(DelimitedRow({QStringLiteral("Power (watts):"), sig6(shownPower)},
                                       quotemode::NonNumeric, true, false),
                          true);
        }
        AddReportLine(QuoteText(fieldName + U), true);
    } else {
        if (planeWave) {
            AddReportLine(QStringLiteral("Plane wave source ampl. = ") + GeneralFormSng(pwAmp) +
                              QStringLiteral(" V/m"),
                          true);
        } else {
            AddReportLine(QStringLiteral("Power = ") + sig6(shownPower) + WattUnit(shownPower),
                          true);
        }
        AddReportLine(QStringLiteral("Max field = ") + sig6(res.CalcSettings.NFMaxField * s) +
                          QLatin1Char(' ') + unit + QLatin1Char(' ') + tag,
                      true);
        AddReportLine(QStringLiteral(" at X,Y,Z = ") + coord(1) + QStringLiteral(", ") + coord(2) +
                          QStringLiteral(", ") + coord(3) + QLatin1Char(' ') + len,
                      true);
        AddReportLine(QString(), true);
        AddReportLine(fieldName + U, true);
        AddReportLine(QString(), true);
    }

    const QString C = QStringLiteral("C");
    const QString L = QStringLiteral("L");
    // In the wide line table the Mag and Pha heads carry no axis name, so this row above them
    // supplies it; 43, for example, lies between the pair at 37 and 48. The narrow heads name the
    // axis themselves.
    if (line && !narrow) {
        AddReportLine(FormatRow({QStringLiteral("Axial"), QStringLiteral("Transverse1"),
                                 QStringLiteral("Transverse2"), QStringLiteral("Total")},
                                delimited, quotemode::All, {43, 64, 85, 103}, C, 1, false),
                      true);
    }
    const QStringList coordHeads = {QStringLiteral("X (") + len + QLatin1Char(')'),
                                    QStringLiteral("Y (") + len + QLatin1Char(')'),
                                    QStringLiteral("Z (") + len + QLatin1Char(')')};
    QStringList compHeads;
    std::vector<int32_t> compPos;
    // compHeads and compPos must stay equally long: 4 entries when narrow, 7 when wide, where
    // three components have magnitude and phase and the total has a magnitude only.
    if (narrow) {
        compHeads = line ? QStringList{QStringLiteral("Axial Mag"), QStringLiteral("Tran1 Mag"),
                                       QStringLiteral("Tran2 Mag"), QStringLiteral("Tot Mag")}
                         : QStringList{F + QStringLiteral("x Mag"), F + QStringLiteral("y Mag"),
                                       F + QStringLiteral("z Mag"), F + QStringLiteral("tot")};
        compPos = {38, 48, 60, 70};
    } else {
        const QString mg = QStringLiteral("Mag");
        const QString ph = QStringLiteral("Pha");
        compHeads = line ? QStringList{mg, ph, mg, ph, mg, ph, mg}
                         : QStringList{F + QStringLiteral("x Mag"), F + QStringLiteral("x Pha"),
                                       F + QStringLiteral("y Mag"), F + QStringLiteral("y Pha"),
                                       F + QStringLiteral("z Mag"), F + QStringLiteral("z Pha"),
                                       F + QStringLiteral("tot")};
        compPos = {37, 48, 59, 70, 81, 92, 103};
    }
    const QString coordText =
        FormatRow(coordHeads, delimited, quotemode::All, {1, 12, 23}, L, 1, true);
    // Coordinate heads are left-aligned and component heads centred, so the row is made in two
    // parts. The second is told to start one past the length of the first, so compPos counts from
    // the start of the whole line.
    AddReportLine(coordText + FormatRow(compHeads, delimited, quotemode::All, compPos, C,
                                        static_cast<int32_t>(coordText.size()) + 1, false),
                  true);

    for (int32_t i = 1; i <= n; ++i) {
        // Points the result table does not hold (stale or missing results) get no row.
        if (!hasValue(1, i)) {
            continue;
        }
        auto len3 = [&](int32_t j) { return FormatNFLength(j, i, delimited); };
        QStringList texts = {len3(1), len3(2), len3(3)};
        std::vector<int32_t> pos;
        // Cells 4, 6 and 8 are the component magnitudes, 5, 7 and 9 their phases, and 10 the
        // total. The order must match compHeads, and pos needs one entry per text: 3 + 4 = 7 when
        // narrow, 3 + 7 = 10 when wide.
        if (narrow) {
            texts << mag(4, i) << mag(6, i) << mag(8, i) << mag(10, i);
            pos = {1, 12, 23, 34, 45, 56, 67};
        } else {
            texts << mag(4, i) << phase(5, i) << mag(6, i) << phase(7, i) << mag(8, i)
                  << phase(9, i) << mag(10, i);
            pos = {1, 12, 23, 34, 45, 56, 67, 78, 89, 100};
        }
        AddReportLine(FormatRow(texts, delimited, quotemode::None, pos, L, 1, false), true);
    }

    // The line integral and the unit vectors follow the points as ten-value points n + 1 and
    // n + 2; results laid out otherwise (the own engines' nine-value line layout) end with the
    // rows rather than showing other values under those heads.
    if (line && hasValue(10, n + 2)) {
        AddReportLine(QString(), true);
        AddReportLine(
            LabelValueText(QStringLiteral("Line Integral"),
                           FormatRow({QStringLiteral("Re"), QStringLiteral("Imag"),
                                      QStringLiteral("Mag"), QStringLiteral("Pha")},
                                     delimited, quotemode::All, {21, 32, 43, 54}, C, 16, false),
                           delimited, 2, quotemode::FirstOnly),
            true);
        // Magnitude and phase are derived here from the real and imaginary parts. Parts of 3 and 4
        // give a magnitude of 5, shown as 10 when s is 2.
        const PolarSng integral = RectToPolarSng(value(1, n + 2), value(2, n + 2));
        AddReportLine(
            FormatRow({FormatNFValue(1, n + 2, s, delimited), FormatNFValue(2, n + 2, s, delimited),
                       FormatScaledValue(integral.mag, s, delimited, 0, 6, false),
                       FormatPhase(integral.ang, delimited)},
                      delimited, quotemode::None, {17, 28, 39, 50}, L, 1, false),
            true);
        AddReportLine(QString(), true);
        AddReportLine(LabelValueText(QStringLiteral("Unit Vectors"),
                                     FormatRow(coordHeads, delimited, quotemode::All, {16, 27, 38},
                                               L, 15, false),
                                     delimited, 2, quotemode::FirstOnly),
                      true);
        struct Axis {
            const char* label;
            std::vector<int32_t> indexes;
        };
        // The cells of point n + 1 hold the vectors back to back. Transverse1 has two numbers, so
        // its third column stays empty and Transverse2 starts at cell 6. "Axial" is padded to the
        // 11 characters of the other labels.
        const Axis axes[] = {
            {"Axial      ", {1, 2, 3}}, {"Transverse1", {4, 5}}, {"Transverse2", {6, 7, 8}}};
        for (const Axis& a : axes) {
            QStringList values;
            for (int32_t j : a.indexes) {
                values << FormatNFLength(j, n + 1, delimited);
            }
            AddReportLine(LabelValueText(QString::fromLatin1(a.label),
                                         FormatRow(values, delimited, quotemode::All, {16, 27, 38},
                                                   L, 15, false),
                                         delimited, 1, quotemode::FirstOnly),
                          true);
        }
    }
    return ReportBufferText();
}
