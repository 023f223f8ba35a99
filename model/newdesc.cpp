#include "model/newdesc.h"

#include "common/descqueries.h"

void SetNewWireAttrs(int wire, Description& d, int refWire, float dia, int segs, bool setDiaSegs,
                     int& failed) {
    if (!IndicesFitWireArrays(refWire, wire, d.WireDia, d.WireGauge, d.WireSegs, d.WireInsul) ||
        !d.WireLossData.inBounds(1, wire) ||
        (refWire > 0 && !d.WireLossData.inBounds(1, refWire))) {
        failed = -1;
        return;
    }
    failed = 0;
    if (refWire != 0) {
        if (setDiaSegs) {
            d.WireDia(wire) = d.WireDia(refWire);
            d.WireGauge(wire) = d.WireGauge(refWire);
            d.WireSegs(wire) = d.WireSegs(refWire);
        }
        for (int i = 1; i <= 3; ++i) {
            d.WireInsul(i, wire) = d.WireInsul(i, refWire);
        }
        for (int i = 1; i <= 2; ++i) {
            d.WireLossData(i, wire) = d.WireLossData(i, refWire);
        }
        return;
    }
    if (setDiaSegs) {
        d.WireDia(wire) = dia;
        d.WireGauge(wire) = -1;
        d.WireSegs(wire) = segs;
    }
    d.WireInsul(1, wire) = 1.0f;
    d.WireInsul(2, wire) = 0.0f;
    d.WireInsul(3, wire) = 0.0f;
    d.WireLossData(1, wire) = 0.0f;
    d.WireLossData(2, wire) = 1.0f;
}

void SetPlaneWaveDefaults(VArray<float, 1>& planeWave) {
    if (!planeWave.isAllocated()) {
        planeWave.ReDim(1, 7);
    }
    const float values[7] = {1, 0, 0, 0, 1, 1, 0};
    for (int i = 1; i <= 7; ++i) {
        planeWave(i) = values[i - 1];
    }
}
