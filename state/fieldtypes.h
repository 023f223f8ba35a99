#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The far-field field types 1..7 (the description's FieldsToPlot) and their components.
struct FieldType {
    int32_t componentCount = 0;
    std::vector<int32_t> patternColumns;  // FarFieldPattern column of each component
    int32_t plot3DComponent = 1;
    QStringList componentNames;
    int32_t tableKind = 0;  // 0 linear, 1 circular
    bool circularFlag = false;
};

// Index 1..7 (index 0 unused); types 1..3 only while a ground-wave analysis limits them.
std::vector<FieldType>& FieldTypeTable();

// The current gain unit text ("dBi", "dBic", "dBsw" or "dBref").
QString& CurGainUnitText();
