#pragma once

#include <QString>

#include <cstdint>

// A wire's thickness as a diameter or as an American Wire Gauge number ("#14"). Dialogs, the
// new-wire box and the ASCII wire import pass one value for both, the packed diameter: a value
// of 0 or more is a diameter in metres, -n stands for gauge n. Diameters are shown and typed in
// the description's diameter units (DiaFactor, DiaUnitText of the current description).

// Diameter in metres of AWG gauge n: 0.00824992 e^(-0.115932 n).
float GaugeToDia(int32_t gauge);
// The diameter when gauge is negative, else -gauge.
float PackDiaGauge(float dia, int32_t gauge);
// Diameter in metres of a packed value.
float PackedToDia(float packed);
// Diameter and gauge (-1 for none) of a packed value.
void UnpackDiaGauge(float packed, float& dia, int32_t& gauge);

// "#n" for a gauge, else the diameter in user units to six significant digits, with a blank and
// the unit text when withUnit is set.
QString FormatDiaOrGauge(float packed, bool withUnit);
// "#" + gauge when gauge is 0 or more, else as FormatDiaOrGauge of the diameter.
QString FormatWireDia(float dia, int32_t gauge, bool withUnit);

// The packed value of a typed text. unitFactor converts user units to metres by division (0:
// DiaFactor). With validate the text is checked as a wire-diameter field (QualDescData) and ok
// and errorText tell the verdict; without, ok stays false, the text is read leniently and
// anything unreadable gives 0.
float ParseDiaOrGauge(const QString& text, bool validate, float unitFactor, bool& ok,
                      QString& errorText);
