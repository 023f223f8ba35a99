#pragma once

#include "state/calcrecords.h"

#include <cstdint>

// How much of the interaction matrix an own engine keeps in memory, and what a run needs of
// memory and disk.

// Bytes per complex matrix element of the current engine.
int32_t EngineComplexBytes();

// Memory figures in MB, with the MaxRamMB cap and the engine table's replacements; availPhys
// less 75.
void GetEngineMemoryInfo(int32_t& availPhys, int32_t& totalPhys, int32_t& memLoad,
                         int32_t& totalVirt, int32_t& availVirt, int32_t& totalPage,
                         int32_t& availPage, int32_t& availExtVirt);

// The figures of GetEngineMemoryInfo that the memory checks weigh, in MB.
struct EngineMemory {
    int32_t availPhys = 0;
    int32_t totalPhys = 0;
    int32_t availVirt = 0;
};
EngineMemory engineMemory();

// code: 0 fits comfortably, 1 fits within the upper limits, 2 does not fit, 3 exceeds physical
// memory. askEngine: the engine is to be asked (matrix probe).
void PlanMatrixMemory(int32_t segments, bool& askEngine, int32_t& code, int32_t& availPhys);

// Asks the engine (argument "/31 /I3", "QXCalcIO.dat") how many segments it can hold.
void ProbeMatrixAlloc(int32_t segments, int32_t& allocResult, bool& allocated);

// nec2c keeps the whole matrix in memory, in complex doubles, whatever precision the engine
// reports.
inline constexpr double kSolverComplexBytes = 16.0;

// Whether the run's matrix fits in the memory an own NEC-2 engine may take: three quarters of
// what the engine figures leave (MaxRamMB included). neededMB is the matrix as nec2c holds it.
// Any other engine fits (0 and 0).
bool EngineMatrixFits(int32_t& neededMB, int32_t& availableMB);

// The in-core segment count of the run; sets OutOfCore. A matrix that does not fit is not
// probed: the run driver refuses the run.
int32_t PlanRunMemory(bool& askEngine);

// The ground-range figure of the run.
int32_t CalcIRNGF();

// Matrix file blocks for out-of-core solving.
int32_t CalcMatrixBlocks(int32_t inCoreSegs, int32_t engineSegs);
// The outside library's block routine: needsDisk when its status comes back 3; blocks x
// blockElements elements make up the matrix file.
void RunFBlockSub(int32_t engineSegs, int32_t inCoreSegs, int32_t zero, bool& needsDisk,
                  int32_t& blocks, int32_t& out2, int32_t& out3, double& blockElements);

// The option word of the matrix allocation record (the record is kept program-wide: bit 4 tells
// the engine the word was 0 before).
MatrixAllocRecord BuildEngineFlags(bool bit0, bool bit4);

struct EngineMemoryEstimate {
    int32_t memKB = 0;
    int32_t networkCount = 0;
    int32_t patternPoints = 0;
    int32_t matrixKB = 0;
    int32_t unitKB = 0;
    int32_t extraKB = 0;
};
// Returns the disk space (KB) the run needs.
int32_t EstimateEngineMemory(int32_t inCoreSegs, bool outOfCore, EngineMemoryEstimate& estimate);

// The probe's time limits can be shortened by tests.
void setMatrixProbeLimitMs(int32_t ms);
