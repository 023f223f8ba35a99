/*
 * Turns wire thickness between its forms: metres, gauge number, the packed float that carries
 * either, and text. The sign of the packed value picks the branch, so a reader tests it first and
 * negates a negative one to recover the gauge. Text is scaled by DiaFactor unless the caller gives
 * a factor, multiplied on output and divided on input.
 */
#include "model/wiregauge.h"

#include "common/numformat.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/qualdescdata.h"

#include <cmath>

namespace {

// Rounds a gauge held as a float; values beyond the integer range are held at its edge, which
// gives a zero diameter rather than a conversion fault.
int32_t roundGauge(float n) {
    if (!(std::fabs(n) < 2147483647.0f)) {
        return n < 0 ? -2147483647 : 2147483647;
    }
    return CLng(n);
}

}  // namespace

float GaugeToDia(int32_t gauge) {
    const float a = 0.00824992f;
    const float b = -0.115932f;
    // Gauge 14 gives 0.00824992 * exp(-1.623), about 0.00163 m; a higher gauge is a thinner wire.
    return static_cast<float>(static_cast<double>(a) * std::exp(static_cast<double>(b) * gauge));
}

float PackDiaGauge(float dia, int32_t gauge) {
    return gauge < 0 ? dia : -static_cast<float>(gauge);
}

float PackedToDia(float packed) {
    if (packed >= 0) {
        return packed;
    }
    // NaN fails the test above as well; caught here it becomes 0 instead of reaching roundGauge.
    if (std::isnan(packed)) {
        return 0.0f;
    }
    return GaugeToDia(roundGauge(-packed));
}

void UnpackDiaGauge(float packed, float& dia, int32_t& gauge) {
    dia = PackedToDia(packed);
    gauge = packed >= 0 || std::isnan(packed) ? -1 : roundGauge(-packed);
}

QString FormatDiaOrGauge(float packed, bool withUnit) {
    if (!(packed >= 0)) {
        return QLatin1Char('#') + GeneralFormSng(-packed);
    }
    const Description& d = curDesc();
    QString text = FormatSigDigits(packed * d.DiaFactor, 6);
    if (withUnit) {
        text += QLatin1Char(' ') + d.DiaUnitText;
    }
    return text;
}

QString FormatWireDia(float dia, int32_t gauge, bool withUnit) {
    if (gauge >= 0) {
        return QLatin1Char('#') + QString::number(gauge);
    }
    return FormatDiaOrGauge(dia, withUnit);
}

float ParseDiaOrGauge(const QString& text, bool validate, float unitFactor, bool& ok,
                      QString& errorText) {
    ok = false;
    errorText.clear();
    if (unitFactor == 0.0f) {
        unitFactor = curDesc().DiaFactor;
    }
    const QString t = text.trimmed();
    if (validate) {
        const QualDescResult q = QualDescData(VVariant(t), DescFieldKind::WireDia);
        ok = q.ok;
        errorText = q.message;
        if (!q.ok) {
            return 0.0f;
        }
        // A true result3 marks the result as a gauge number, so the unit factor does not apply to
        // it.
        if (q.result3 == VVariant(true)) {
            return -static_cast<float>(q.result.toDouble());
        }
        return static_cast<float>(q.result.toDouble()) / unitFactor;
    }
    if (t.isEmpty()) {
        return 0.0f;
    }
    double v = 0.0;
    if (!t.startsWith(QLatin1Char('#'))) {
        return ParseLocalNumber(t, v) ? static_cast<float>(v) / unitFactor : 0.0f;
    }
    // The limit is tested on the rounded value before CInt runs: 32767.4 passes, 32767.5 rounds to
    // 32768 and gives 0.
    if (!ParseLocalNumber(t.mid(1), v) || std::fabs(roundHalfEven(v)) > 32767.0) {
        return 0.0f;
    }
    return -static_cast<float>(CInt(v));
}
