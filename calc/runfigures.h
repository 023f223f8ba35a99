#pragma once

#include "common/helperlib.h"
#include "common/varray.h"

// Results of the last run that the reports, the wire information and the Control Center read.
// The calculation driver sets them when a run ends.
struct RunFigures {
    float AvgGain = 0.0f;          // average gain; 0 or less when there is none
    float TotalSrcPower = 0.0f;    // total source power, watts
    bool ResultsNotValid = false;  // the run flagged its results as not valid
    // Current of each absolute segment, amperes (1..segment count).
    VArray<CplxSng, 1> SegmentCurrents;
};

RunFigures& runFigures();
void resetRunFigures();
