/*
 * Keeps one calculation state, built on first use and shared by reference, so a reset reaches
 * everyone holding it.
 */
#include "state/calcstate.h"

CalcState& calcState() {
    static CalcState state;
    return state;
}

void resetCalcState() {
    calcState() = CalcState{};
}

// SweepFreqList and SweepStep keep their values here; resetCalcState() restores those too.
void ClearSweepSetup() {
    CalcState& s = calcState();
    s.SweepOptions = 0;
    s.SweepFreqFileName.clear();
    s.SweepDataFileName.clear();
    s.SweepPlotFileName.clear();
    s.SweepStartMHz = 0.0f;
    s.SweepStopMHz = 0.0f;
    s.SweepStepMHz = 0.0f;
    s.SweepStepCount = 0;
}
