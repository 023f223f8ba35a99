#pragma once

#include "state/fieldtypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Rebuilds FieldTypeTable: groundWave 0 all seven types, 1 types 1..3 only, -1 decided by the
// current description's ground-wave distance.
void BuildFieldTypeTable(int groundWave);

// "dBsw" for a plane-wave result, "dBic" for a circular field type, else "dBi".
QString GainUnitText(int32_t sourceKind, int32_t fieldType);
// "dBref" when a reference level is set, else GainUnitText for the description's field type;
// kept as the current gain unit text.
QString GainUnitTextRef(float refLevel, int32_t sourceKind, int32_t fieldType);
