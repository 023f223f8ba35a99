/*
 * Shares one set of calculation results; a reset replaces tables, settings and flags together.
 */
#include "state/resultstate.h"

CalcResults& calcResults() {
    static CalcResults results;
    return results;
}

void resetCalcResults() {
    calcResults() = CalcResults{};
}
