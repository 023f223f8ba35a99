#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The calculation driver's program-wide state that the description model reads or resets: the
// calculation frequency, the virtual-segment load and the frequency-sweep set-up.
struct CalcState {
    float CurFreqMHz = 299.792458f;
    float VirtSegLoadR = 1e10f;  // ohms, the load a run puts on every virtual segment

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
};

CalcState& calcState();
void resetCalcState();

// Clears the frequency-sweep set-up (options, files, start, stop, step, step count).
void ClearSweepSetup();
