#pragma once

#include "common/helperlib.h"

#include <cstdint>

// Voltage, current, impedance and power of one source or load from the result tables, the total
// applied power, the reference power of a plane wave and the limit of decibel values.

// The impedance and SWR values stored with a recalled trace, used in Trace View mode.
struct TraceViewSourceValues {
    float R = 0.0f;
    float X = 0.0f;
    float Swr50 = 0.0f;
    float SwrAlt = 0.0f;
};
TraceViewSourceValues& traceViewSourceValues();

// kind 105: source item, any other: load item. Voltage and current as (magnitude, phase in
// degrees within (-180, 180]); R and X in ohms (1e10 each when there is no current to divide by);
// power in watts. In Trace View mode only R and X are set (the stored values).
void GetSourceLoadData(int32_t item, int32_t kind, PolarSng& voltage, PolarSng& current,
                       float& resistance, float& reactance, double& power);
// Sets the total source power (the plane-wave reference power with plane-wave excitation);
// noPower when it is below 1e-20 W.
void ComputeTotalSourcePower(bool& noPower);
// (wavelength x amplitude)^2 x (axial ratio^2 + 1) / 376.7303; a linear wave has no axial ratio.
float PlaneWaveRefPower();
// Limited to -99.99 .. 99.99.
float ClampDb(float value);
