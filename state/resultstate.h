#pragma once

#include "common/helperlib.h"
#include "common/varray.h"
#include "state/calcrecords.h"

#include <QString>

#include <cstdint>

// The result tables and the run state of the last calculation, owned by the calculation driver.
// Reports, plots and the Control Center read them; only the run preparation and the result
// readers write them. A table is usable only while the run state says so (DescChangeLevel below
// 3, the valid flags).
struct CalcResults {
    // The live run settings and the copy exchanged with the engine; the copy replaces the live
    // record only after a successful run.
    CalcSettingsRecord CalcSettings;
    CalcSettingsRecord CalcSettingsExchange;
    CalcRunRecord RunRecord;
    // 0 results valid, 1 present but not valid, 2 no usable results, 3.. refused before the run.
    int32_t DataStatus = 0;
    // The random id of the current own-engine run, and the abort pipe's ends sent with it.
    int32_t RunId = 0;
    int32_t AbortReadHandle = 0;
    int32_t AbortWriteHandle = 0;
    // The real-ground text the results were computed with.
    QString ResultsGroundSignature;
    // Figures of the last run that the reports, the wire information and the Control Center show.
    float AvgGain = 0.0f;          // average gain; 0 or less when there is none
    float TotalSrcPower = 0.0f;    // total source power, watts
    bool ResultsNotValid = false;  // the run flagged its results as not valid

    // Current of each absolute segment, amperes (1..RunSegmentCount).
    VArray<CplxSng, 1> SegmentCurrents;
    // Charge density at each segment centre as the own engines give it (1..RunSegmentCount).
    VArray<CplxSng, 1> RawChargeDensities;
    // (segment, place 1 centre, 2 end 1, 3 end 2): magnitude and phase in radians.
    VArray<Polar, 2> ChargeDensities;
    // 0..RunSourceCount: current of a voltage source, voltage of a current source.
    VArray<Cplx, 1> SourceResults;
    // 0..loads: magnitude and phase (degrees) of the load's port voltage or current.
    VArray<Polar, 1> LoadResults;
    // (0..FFPointsPerCut, 0..FFColumnCount, 1..FFCutCount) as the engine computed it.
    VArray<float, 3> RawFarField;
    // (0..points per cut, 0..FFColumnCount, 1..cuts) in plotting order.
    VArray<float, 3> FarFieldPattern;
    // (1..10 or 1..9 values, point).
    VArray<float, 2> NearFieldData;
};

CalcResults& calcResults();
void resetCalcResults();
