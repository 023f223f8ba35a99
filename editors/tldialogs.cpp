/*
 * Turns transmission line entries into numbers and stored lengths back into what the dialog shows,
 * without touching a widget. Text goes in, values come out through reference parameters, and a
 * refused entry comes back as a message ready to display. The typed, listed and computed routes
 * end in the same pair, Z0 and velocity factor. The parallel-wire and length routes also read unit
 * factors from curDesc(), so their results hold for the units in force at the call.
 */
#include "editors/tldialogs.h"

#include "common/qualdata.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "model/qualdescdata.h"
#include "model/wiregauge.h"

#include <cmath>

const std::array<CableType, 19>& CableTypeTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good. Entries are picked by position: reordering the rows changes what an index means.
    static const std::array<CableType, 19> table{{{"RG-8", 52.0f, 0.66f},
                                                  {"RG-8X", 50.0f, 0.78f},
                                                  {"RG-11", 75.0f, 0.66f},
                                                  {"RG-17", 52.0f, 0.66f},
                                                  {"RG-58", 53.5f, 0.66f},
                                                  {"RG-58A", 50.0f, 0.66f},
                                                  {"RG-58B", 50.0f, 0.66f},
                                                  {"RG-58C", 50.0f, 0.66f},
                                                  {"RG-59", 73.0f, 0.66f},
                                                  {"RG-59B", 75.0f, 0.66f},
                                                  {"RG-62", 93.0f, 0.84f},
                                                  {"RG-174", 50.0f, 0.66f},
                                                  {"RG-213", 50.0f, 0.66f},
                                                  {"RG-223", 50.0f, 0.66f},
                                                  {"Belden 9913", 50.0f, 0.89f},
                                                  {"Belden 9914", 50.0f, 0.78f},
                                                  {"CATV Hardline", 75.0f, 0.82f},
                                                  {"300 ohm Twinlead", 300.0f, 0.8f},
                                                  {"450 ohm Ladder Line", 450.0f, 0.95f}}};
    return table;
}

void CableTypeZ0VF(int index, float& z0, float& vf) {
    // Set before the range test, so -1 or 19 leaves this pair standing, while 4 replaces it with
    // 53.5 and 0.66.
    z0 = 50.0f;
    vf = 0.66f;
    if (index >= 0 && index < static_cast<int>(CableTypeTable().size())) {
        z0 = CableTypeTable()[static_cast<size_t>(index)].z0;
        vf = CableTypeTable()[static_cast<size_t>(index)].vf;
    }
}

namespace {

// A velocity factor: above 0 and at most 1.
QualDataResult checkVF(const QString& text) {
    return QualData(VVariant(text), QualDataType::Single, QualBoundCode::AboveZeroToLimit,
                    VVariant(1.0));
}

}  // namespace

bool DirectZ0VF(const QString& z0Text, const QString& vfText, float& z0, float& vf,
                QString& message) {
    message.clear();
    const QualDataResult z =
        QualData(VVariant(z0Text), QualDataType::Single, QualBoundCode::Positive);
    z0 = z.ok ? static_cast<float>(z.result.toDouble()) : 0.0f;
    if (!z.ok) {
        message = QStringLiteral("Z0: ") + z.message;
    }
    // Checked even when Z0 has failed, so vf is set either way. With both entries bad the message
    // keeps the Z0 text.
    const QualDataResult v = checkVF(vfText);
    vf = v.ok ? static_cast<float>(v.result.toDouble()) : 0.0f;
    if (!v.ok && message.isEmpty()) {
        message = QStringLiteral("Vel. Factor: ") + v.message;
    }
    return z.ok && v.ok;
}

void ParallelWireZ0(const QString& spacingText, const QString& diameterText, const QString& vfText,
                    float& z0, float& vf, int32_t& error, QString& message) {
    z0 = 0;
    vf = 0;
    error = 0;
    message.clear();
    // The diameter goes first because it is the lower bound for the spacing; with both bad, error
    // is 2.
    const QualDescResult dr = QualDescData(VVariant(diameterText), DescFieldKind::WireDia);
    if (!dr.ok) {
        error = 2;
        message = QStringLiteral("Diameter: ") + dr.message;
        return;
    }
    double dia = dr.result.toDouble();
    if (dr.result3.isNumeric() && dr.result3.toDouble() != 0) {
        // A gauge: its diameter brought into the diameter unit.
        dia = static_cast<double>(GaugeToDia(static_cast<int32_t>(dia))) * curDesc().DiaFactor;
    }
    // A spacing equal to the diameter is refused: the ratio below must not fall under 1, or the
    // square root would be of a negative number.
    const QualDataResult sr =
        QualData(VVariant(spacingText), QualDataType::Single, QualBoundCode::Above, VVariant(dia));
    if (!sr.ok) {
        error = 1;
        message = QStringLiteral("Spacing: ") + sr.message;
        return;
    }
    float factor = 1.0f;
    if (!vfText.trimmed().isEmpty()) {
        const QualDataResult v = checkVF(vfText);
        if (!v.ok) {
            error = 3;
            message = QStringLiteral("Vel. Factor: ") + v.message;
            return;
        }
        factor = static_cast<float>(v.result.toDouble());
    }
    // Nothing is assigned until the last check has passed, which keeps both outputs 0 on failure.
    vf = factor;
    const float x = static_cast<float>(sr.result.toDouble() / dia);
    const double xd = x;
    // This is 120 * vf * arcosh(spacing / diameter). A ratio of 2 gives ln(2 + 1.732) = 1.317, so
    // about 158 ohms at vf 1 and 104 at 0.66.
    z0 = static_cast<float>(120.0 * vf * std::log(xd + std::sqrt(xd * xd - 1.0)));
}

float ShownTLLength(float stored, bool degrees) {
    // The caller's flag decides, not the sign of the value: -90 with degrees set shows 90, and 10
    // m with a LenFactor of 3.28084 shows about 32.8.
    return degrees ? -stored : stored * curDesc().LenFactor;
}

bool StoreTLLength(const QString& text, bool degrees, bool actualDistance, float& stored,
                   QString& message) {
    message.clear();
    // The text is not looked at here, so an empty or bad entry does no harm.
    if (actualDistance) {
        stored = 0;
        return true;
    }
    const QualDataResult r =
        QualData(VVariant(text), QualDataType::Single, QualBoundCode::Positive);
    if (!r.ok) {
        message = r.message;
        return false;
    }
    const float t = static_cast<float>(r.result.toDouble());
    // The sign carries the unit: 90 degrees is stored as -90. Zero stays free to mean actual
    // distance because the check above accepts positive numbers alone.
    stored = degrees ? -t : t / curDesc().LenFactor;
    return true;
}
