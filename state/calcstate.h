#pragma once

#include "common/enginecaps.h"
#include "common/varray.h"

#include <QString>

#include <cstdint>
#include <vector>

// The calculation driver's program-wide state that the description model reads or resets: the
// calculation frequency, the virtual-segment load and the frequency-sweep set-up.
struct CalcState {
    float CurFreqMHz = 299.792458f;
    float VirtSegLoadR = kFarSegmentLoadR;  // ohms, the load a run puts on every virtual segment

    int32_t SweepOptions = 0;  // bit 0: a frequency sweep is on
    float SweepStartMHz = 0.0f;
    float SweepStopMHz = 0.0f;
    float SweepStepMHz = 0.0f;
    int32_t SweepStepCount = 0;
    std::vector<float> SweepFreqList;
    QString SweepFreqFileName;
    QString SweepPlotFileName;
    QString SweepDataFileName;
    int32_t SweepStep = 0;  // step number of the running sweep

    // Extended thin-wire kernel of the run: 0 or 1 as the segment lengths decide; -1 forced on
    // and -2 forced off by the special option QXETWK.
    int16_t ExtKernelFlag = 0;
    // Stepped-diameter correction, by wire (index 0 unused): the group (above 0 when corrected)
    // and the corrected diameter in metres.
    std::vector<int32_t> SDCGroup;
    std::vector<float> SDCDia;
    // The run's used virtual segments, ascending (1..RunVirtSegCount): the one at place l is
    // engine segment (wire segments + l).
    VArray<int32_t, 1> RunVirtSegs;
    int32_t RunVirtSegCount = 0;
};

CalcState& calcState();
void resetCalcState();

// Clears the frequency-sweep set-up (options, files, start, stop, step, step count).
void ClearSweepSetup();
