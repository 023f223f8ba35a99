#pragma once

#include <QString>

#include <cstdint>

// The far-field table (report kind 107): the computed pattern point by point, one table per
// slice, in gains (dB) or field strengths; a ground-wave table of field strengths when the
// description has a ground-wave distance.

// "D" gains in dB, "V" ground-wave field in mV/m, "M" mV/m for 1 kW at 1 mile, "K" at 1 km,
// "N" mV/m times distance (plane-wave excitation).
QString FarFieldTableUnitCode();
// "dBsw" with plane-wave excitation, "dBic" for a field type with polarisation data, else "dBi".
QString TableGainUnit();
// Decimals of the active plot step (0 for whole steps, at most 2).
int32_t StepDecimals();
QString FormatTableAngle(float angle, int32_t decimals, bool delimited);
// The phase, or 0 when the paired magnitude text shows no field.
float PhaseIfFieldPresent(float phase, const QString& magnitudeText, const QString& unitCode);

// The body of the table; rangeStart..rangeStop are the slice angles of a 3-D table.
QString MakeFarFieldTable(bool delimited, float rangeStart, float rangeStop, int32_t destination,
                          bool dBuVDisplay);
