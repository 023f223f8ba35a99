/*
 * Shares the field-type table, which has no entries until a caller fills it, and the gain unit
 * text.
 */
#include "state/fieldtypes.h"

std::vector<FieldType>& FieldTypeTable() {
    static std::vector<FieldType> table;
    return table;
}

QString& CurGainUnitText() {
    static QString text = QStringLiteral("dBi");
    return text;
}
