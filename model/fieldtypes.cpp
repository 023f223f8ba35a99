/*
 * Fills the shared table of field types with the pattern columns and names each type shows, and
 * chooses the gain unit text. Types 4 to 6 are the circular ones both in the table and in the unit
 * choice, so the two ranges must change together.
 */
#include "model/fieldtypes.h"

#include "model/descqueries.h"
#include "model/description.h"

namespace {

// The strings are function statics, so the returned reference stays valid after the call. An
// unlisted column gets the total field name.
const QString& componentName(int32_t column) {
    static const QString total = QStringLiteral("Total Field");
    static const QString horizontal = QStringLiteral("Horizontal Pol");
    static const QString vertical = QStringLiteral("Vertical Pol");
    static const QString major = QStringLiteral("Linear Major Pol");
    static const QString minor = QStringLiteral("Linear Minor Pol");
    static const QString lhc = QStringLiteral("LH Circular Pol");
    static const QString rhc = QStringLiteral("RH Circular Pol");
    switch (column) {
        case 2:
            return horizontal;
        case 3:
            return vertical;
        case 8:
            return major;
        case 9:
            return minor;
        case 17:
            return lhc;
        case 18:
            return rhc;
        default:
            return total;
    }
}

}  // namespace

void BuildFieldTypeTable(int groundWave) {
    if (groundWave == -1) {
        groundWave = IsGroundWaveOn(-2) ? 1 : 0;
    }
    // Indexed by field type; the empty entry 0 lets types count from 1. The order inside an entry
    // is also the order of the component names.
    static const std::vector<std::vector<int32_t>> columns = {{},       {1},  {1, 2, 3}, {2, 3},
                                                              {18, 17}, {18}, {17},      {8, 9}};
    const int types = groundWave == 1 ? 3 : 7;
    std::vector<FieldType>& table = FieldTypeTable();
    // Fresh entries drop types 4 to 7 when going down to three, and give empty name lists for the
    // appending below.
    table.assign(static_cast<std::size_t>(types) + 1, FieldType{});
    for (int t = 1; t <= types; ++t) {
        FieldType& f = table[static_cast<std::size_t>(t)];
        f.patternColumns = columns[static_cast<std::size_t>(t)];
        f.componentCount = static_cast<int32_t>(f.patternColumns.size());
        // Types 3, 4 and 7 also get column 1 here, although it is not among their pattern columns.
        f.plot3DComponent = t == 5 ? 18 : (t == 6 ? 17 : 1);
        for (int32_t c : f.patternColumns) {
            f.componentNames << componentName(c);
        }
        f.tableKind = t <= 3 ? 0 : 1;
        f.circularFlag = t >= 4 && t <= 6;
    }
}

QString GainUnitText(int32_t sourceKind, int32_t fieldType) {
    if (sourceKind == 1) {
        return QStringLiteral("dBsw");
    }
    return fieldType >= 4 && fieldType <= 6 ? QStringLiteral("dBic") : QStringLiteral("dBi");
}

QString GainUnitTextRef(float refLevel, int32_t sourceKind, int32_t fieldType) {
    CurGainUnitText() =
        refLevel != 0.0f ? QStringLiteral("dBref") : GainUnitText(sourceKind, fieldType);
    return CurGainUnitText();
}
