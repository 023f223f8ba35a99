/*
 * Adds up the host wires for loads, stubs and current sources; nI = 1 and nJ = 2 add 1 + 2 * 2 =
 * 5.
 */
#include "model/hostwires.h"

#include "model/descqueries.h"
#include "common/enginecaps.h"

int32_t CountHostWires(int32_t nI, int32_t nJ, int32_t loadCount, int32_t lineCount,
                       int32_t excitation, const VArray<float, 4>& placements,
                       const VArray<QString, 1>& loadConnections) {
    int32_t n = NumParLoads(loadCount, loadConnections) + CountStubEnds(lineCount, placements);
    if (!engineState().CurCEIsNEC4or5 && excitation != 1) {
        n += nI + 2 * nJ;
    }
    return n;
}
