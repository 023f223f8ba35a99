/*
 * Multiplies stored values in place by old factor over new, so d must already hold the new
 * factors: from 1 to 2, a stored 10 becomes 5.
 */
#include "editors/unitsrescale.h"

void RescaleForUnits(Description& d, float oldLenFactor, float oldDiaFactor) {
    const double len = static_cast<double>(oldLenFactor) / d.LenFactor;
    const double dia = static_cast<double>(oldDiaFactor) / d.DiaFactor;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        for (int e = 1; e <= 2; ++e) {
            for (int k = 1; k <= 3; ++k) {
                d.WireEnds(k, e, w) = static_cast<float>(d.WireEnds(k, e, w) * len);
            }
        }
        // Only a negative gauge marks a diameter to rescale.
        if (d.WireGauge(w) < 0) {
            d.WireDia(w) = static_cast<float>(d.WireDia(w) * dia);
        }
        d.WireInsul(2, w) = static_cast<float>(d.WireInsul(2, w) * dia);
    }
}
