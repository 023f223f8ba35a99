/*
 * Builds the report of the sources or loads of the current description, either as aligned text or
 * as quoted, comma-separated fields. MakeSourceLoadReport writes the heading, then has
 * AddSourceLoadItem write one block for each item, then adds blocks for matching pairs of series
 * loads and closes with power totals. Lines go into a shared report buffer through AddReportLine,
 * and the buffer's text is what the caller gets back. The item blocks also add up an unscaled
 * power sum on the way, so the totals can only be written after them.
 */
#include "results/sourceloadreport.h"

#include "common/enginecaps.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/shellstate.h"
#include "common/tarvoini.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/reportformat.h"
#include "model/reporttexts.h"
#include "model/segtable.h"
#include "model/upkeep.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"
#include "state/resultstate.h"

#include <cmath>

namespace {

// As wide as the padded item label, so the lines below "Source 1" or "Load 1" start in the same
// column as the voltage on the first line.
const QString kIndent = QString(14, QLatin1Char(' '));

// Significant digits for a source's R, X and impedance, taken from a special option. A non-numeric
// option gives 4, and so does one that truncates to zero or less: 0.7 becomes 0 and so 4, while
// 6.9 becomes 6.
int32_t srcZSigDigits() {
    const VVariant v = GetSpecialOptionOf(QStringLiteral("SrcZSigDig"));
    if (!v.isNumeric()) {
        return 4;
    }
    const int32_t n = static_cast<int32_t>(v.toDouble());
    return n > 0 ? n : 4;
}

// The text form carries its own relation sign, "= " or "> 100", so the caller puts no sign before
// it. The delimited form is a bare number, except above 100, where it becomes quoted text in the
// same field.
QString swrText(float swr, bool delimited) {
    if (swr > 100.0f) {
        return delimited ? QuoteText(QStringLiteral("> 100")) : QStringLiteral("> 100");
    }
    const QString t = FormatFixedWidth(swr, 3, 2, false, delimited, false);
    return delimited ? t.trimmed() : QStringLiteral("= ") + t;
}

// Writes one total. Only the delimited form uses unitLabel, since there the unit belongs to the
// field name; the text form takes its unit from WattUnit, which is given the value itself.
void addPowerLine(const QString& label, const QString& unitLabel, double value, bool delimited) {
    const float v = static_cast<float>(value);
    if (delimited) {
        AddReportLine(QuoteText(label + unitLabel) + QLatin1Char(',') + FormatSigDigits(v, 4, true),
                      true);
    } else {
        AddReportLine(
            label + kIndent + QStringLiteral(" = ") + FormatSigDigits(v, 4, false) + WattUnit(v),
            true);
    }
}

// Writes the block of one item or, when partner is above 0, of two series loads merged into one.
// An ordinary item adds its power to powerSum before powerRatio is applied, so the caller has to
// scale the sum itself. A merged pair adds nothing, because both loads were already counted in
// their own blocks.
void AddSourceLoadItem(int32_t kind, const QString& kindName, int32_t item, bool delimited,
                       float powerRatio, float fieldFactor, double& powerSum, int32_t partner) {
    const Description& d = curDesc();
    PolarSng v;
    PolarSng c;
    float r = 0;
    float x = 0;
    double power = 0;
    GetSourceLoadData(item, kind, v, c, r, x, power);
    QString label;
    if (partner > 0) {
        PolarSng v2;
        PolarSng c2;
        float r2 = 0;
        float x2 = 0;
        double p2 = 0;
        GetSourceLoadData(partner, kind, v2, c2, r2, x2, p2);
        // In series the resistances, reactances and powers add, while the current of the first
        // load stands for both. Voltage magnitudes are added without regard to phase, which relies
        // on the caller pairing only loads of nearly equal impedance angle; the phase shown is
        // that of the first load.
        r += r2;
        x += x2;
        power += p2;
        v.mag += v2.mag;
        label = kIndent;
    } else {
        powerSum += power;
        label = (kindName + QLatin1Char(' ') + QString::number(item)).leftJustified(14);
    }
    // Voltage and current take the same factor, so their ratio does not change and R and X need no
    // scaling. Power has a ratio of its own.
    v.mag *= fieldFactor;
    c.mag *= fieldFactor;
    power *= powerRatio;
    const float p = static_cast<float>(power);
    // From this resistance on the impedance is reported as a word. In the delimited form that
    // leaves one field after the name instead of the usual two, R and X.
    const bool infinite = r >= 1e15f;
    const int32_t digits = kind == reportkind::SourceData ? srcZSigDigits() : 4;

    if (delimited) {
        // A merged pair gets no number line, since the caller has already written its "Combined
        // loads" line.
        if (partner <= 0) {
            AddReportLine(QuoteText(kindName + QStringLiteral(" number:")) + QLatin1Char(',') +
                              QString::number(item),
                          true);
        }
        auto magPha = [&](const QString& name, PolarSng q) {
            AddReportLine(QuoteText(name) + QLatin1Char(',') + FormatSigDigits(q.mag, 4, true) +
                              QLatin1Char(',') +
                              FormatFixedWidth(q.ang, 2, 3, false, true, false).trimmed(),
                          true);
        };
        magPha(QStringLiteral("Voltage (mag, pha):"), v);
        magPha(QStringLiteral("Current (mag, pha):"), c);
        AddReportLine(QuoteText(QStringLiteral("Impedance (R, X):")) + QLatin1Char(',') +
                          (infinite ? QuoteText(QStringLiteral("Infinite"))
                                    : FormatSigDigits(r, digits, true) + QLatin1Char(',') +
                                          FormatSigDigits(x, digits, true)),
                      true);
        AddReportLine(QuoteText(QStringLiteral("Power (watts):")) + QLatin1Char(',') +
                          FormatSigDigits(p, 4, true),
                      true);
    } else {
        AddReportLine(label + QStringLiteral("Voltage = ") +
                          FormatValueAtAngle(v.mag, v.ang, 4, 2, QStringLiteral("V"), false),
                      true);
        AddReportLine(kIndent + QStringLiteral("Current = ") +
                          FormatValueAtAngle(c.mag, c.ang, 4, 2, QStringLiteral("A"), false),
                      true);
        AddReportLine(infinite ? kIndent + QStringLiteral("Impedance is infinite")
                               : kIndent + QStringLiteral("Impedance = ") +
                                     FormatComplex(CplxSng{r, x}, digits, digits, true, false) +
                                     QStringLiteral(" ohms"),
                      true);
        AddReportLine(
            kIndent + QStringLiteral("Power = ") + FormatSigDigits(p, 4, false) + WattUnit(p),
            true);
    }
    // Loads end here; the SWR lines are for sources only.
    if (kind != reportkind::SourceData) {
        return;
    }
    const float altZ0 = d.DescRecord.AltZ0;
    float swr50 = SwrFromZ(r, x, 50.0f);
    float swrAlt = SwrFromZ(r, x, altZ0);
    // In trace view mode the SWR values come from the stored trace view data instead of the
    // impedance. Whether an SWR is shown at all still depends on the sign of r from
    // GetSourceLoadData.
    if (shellState().TraceViewMode) {
        swr50 = traceViewSourceValues().Swr50;
        swrAlt = traceViewSourceValues().SwrAlt;
    }
    const QString z0Text = GeneralFormSng(altZ0);
    if (delimited) {
        const QString undefined = QuoteText(QStringLiteral("undefined (source R is negative)"));
        AddReportLine(QuoteText(QStringLiteral("SWR (50 ohm system):")) + QLatin1Char(',') +
                          (r < 0 ? undefined : swrText(swr50, true)),
                      true);
        AddReportLine(
            QuoteText(QStringLiteral("SWR (") + z0Text + QStringLiteral(" ohm system):")) +
                QLatin1Char(',') + (r < 0 ? undefined : swrText(swrAlt, true)),
            true);
    } else if (r >= 0) {
        AddReportLine(kIndent + QStringLiteral("SWR (50 ohm system) ") + swrText(swr50, false) +
                          QStringLiteral("  (") + z0Text + QStringLiteral(" ohm system) ") +
                          swrText(swrAlt, false),
                      true);
    } else {
        AddReportLine(kIndent + QStringLiteral("SWR is undefined (source R is negative)"), true);
    }
}

}  // namespace

// Any kind other than SourceData is handled as loads. The scale factors are fetched once, so every
// block and both totals use the same ones.
QString MakeSourceLoadReport(int32_t kind, bool delimited) {
    const Description& d = curDesc();
    const bool source = kind == reportkind::SourceData;
    const QString kindName = source ? QStringLiteral("Source") : QStringLiteral("Load");
    const int32_t count = source ? d.DescRecord.NSources : d.DescRecord.NLoads;
    float fieldFactor = 1.0f;
    float powerRatio = 1.0f;
    QString warning;
    GetPowerScale(fieldFactor, warning, powerRatio);

    AddSectionHead(QStringLiteral("--------------- ") + kindName.toUpper() +
                       QStringLiteral(" DATA ---------------"),
                   calcState().CurFreqMHz, delimited, 2, 9, QString());
    if (!warning.isEmpty()) {
        if (delimited) {
            AddReportLine(QuoteText(warning), true);
        } else {
            AddReportLine(warning, true);
            AddReportLine(QString(), true);
        }
    }
    double powerSum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        AddSourceLoadItem(kind, kindName, i, delimited, powerRatio, fieldFactor, powerSum, 0);
        if (!delimited) {
            AddReportLine(QString(), true);
        }
    }

    // Looks for pairs of series loads at the same wire end and adds a merged block for each. A
    // load counts as series unless its connection is "P" in either case. The whole pass is skipped
    // for sources and when the engine is NEC-5.
    if (!source && !engineState().CurCEIsNEC5) {
        auto isSeries = [&](int32_t i) {
            return d.LoadConn(i).compare(QStringLiteral("P"), Qt::CaseInsensitive) != 0;
        };
        for (int32_t i = 1; i <= count; ++i) {
            if (!isSeries(i)) {
                continue;
            }
            int32_t wire = 0;
            int32_t end = 0;
            int32_t other = 0;
            int32_t result = 0;
            FindEndJunction(kind, i, d.ObjPos, d.WireConn, wire, end, other, result);
            // A load for which FindEndJunction gives no positive value here is not paired as the
            // first of two.
            if (other <= 0) {
                continue;
            }
            const Polar zi = RectToPolar(d.LoadZ(i).R, d.LoadZ(i).X);
            for (int32_t j = i + 1; j <= count; ++j) {
                if (!isSeries(j)) {
                    continue;
                }
                int32_t wire2 = 0;
                int32_t end2 = 0;
                int32_t other2 = 0;
                int32_t result2 = 0;
                FindEndJunction(kind, j, d.ObjPos, d.WireConn, wire2, end2, other2, result2);
                const Polar zj = RectToPolar(d.LoadZ(j).R, d.LoadZ(j).X);
                // Two loads match when wire and end agree and their impedances nearly do.
                // Magnitudes 100 and 100.05 pass, as the ratio is off by about 0.0005; 100 and
                // 100.2 fail with about 0.002. The test of zj.mag comes first because it keeps the
                // division from a zero divisor. The angle difference is wrapped so that angles on
                // either side of the 180 degree seam can still match.
                if (wire2 != wire || end2 != end || zj.mag <= 1e-6 ||
                    std::fabs(1.0 - zi.mag / zj.mag) >= 0.001 ||
                    std::fabs(WrapAngle180(zi.ang - zj.ang)) >= 0.5) {
                    continue;
                }
                const QString line = QStringLiteral("Combined loads ") + QString::number(i) +
                                     QStringLiteral(" and ") + QString::number(j) +
                                     QLatin1Char(':');
                AddReportLine(delimited ? QuoteText(line) : line, true);
                AddSourceLoadItem(kind, kindName, i, delimited, powerRatio, fieldFactor, powerSum,
                                  j);
                if (!delimited) {
                    AddReportLine(QString(), true);
                }
                // Load i is merged with its first match only; later matches are not tried for it.
                break;
            }
        }
    }

    // Both powers get the same powerRatio here, once. powerSum is still unscaled at this point,
    // although the blocks printed scaled powers.
    const double applied = static_cast<double>(calcResults().TotalSrcPower) * powerRatio;
    const double loadPower = powerSum * powerRatio;
    // For this source kind neither the applied power nor the loss is written; a load report still
    // gets its total load power.
    if (d.SourceKind == 1) {
        if (!source) {
            if (!delimited) {
                AddReportLine(QString(), true);
            }
            addPowerLine(QStringLiteral("Total load power"), QStringLiteral(" (watts):"), loadPower,
                         delimited);
        }
        return ReportBufferText();
    }
    // With a single source the total would only repeat the power already shown in its block.
    if (source && count <= 1) {
        return ReportBufferText();
    }
    addPowerLine(QStringLiteral("Total applied power"), QStringLiteral(" (watts):"), applied,
                 delimited);
    if (source) {
        return ReportBufferText();
    }
    if (!delimited) {
        AddReportLine(QString(), true);
    }
    addPowerLine(QStringLiteral("Total load power"), QStringLiteral(" (watts):"), loadPower,
                 delimited);
    // Without applied power there is no ratio to express the loss by; the line is left out.
    if (std::fabs(applied) < 1e-20) {
        return ReportBufferText();
    }
    // The fraction of the applied power that is not lost in the loads. With 100 W applied and 20 W
    // in the loads h is 0.8, and the loss is -10 log10(0.8), about 0.97 dB.
    const double h = (applied - loadPower) / applied;
    QString loss;
    // 1e-10 corresponds to 100 dB. The test also catches a zero or negative h, when the loads take
    // as much as was applied or more, for which the logarithm has no finite value.
    if (h < 1e-10) {
        loss = delimited ? QuoteText(QStringLiteral("> 100")) : QStringLiteral("> 100");
    } else {
        loss = FormatDecimals(-10.0 * std::log10(h), 1, 3, delimited);
    }
    if (delimited) {
        AddReportLine(QuoteText(QStringLiteral("Total load loss (dB):")) + QLatin1Char(',') + loss,
                      true);
    } else {
        AddReportLine(QStringLiteral("Total load loss") + kIndent + QStringLiteral(" = ") + loss +
                          QStringLiteral(" dB"),
                      true);
    }
    return ReportBufferText();
}
