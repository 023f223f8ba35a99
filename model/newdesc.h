#pragma once

#include "model/description.h"

// Attributes of a new or copied wire row. With refWire > 0 the insulation and loss (and, with
// setDiaSegs, the diameter, gauge and segments) come from that wire; with refWire 0 the defaults
// (dia, gauge -1, segs; no insulation, no loss). failed = -1 and nothing changes when a row lies
// outside the tables, else 0.
void SetNewWireAttrs(int wire, Description& d, int refWire, float dia, int segs, bool setDiaSegs,
                     int& failed);

// Linear polarisation, azimuth 0, elevation 0, angle 0, axial ratio 1, 1 V/m.
void SetPlaneWaveDefaults(VArray<float, 1>& planeWave);
