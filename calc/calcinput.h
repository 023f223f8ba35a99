#pragma once

#include "calc/calcexchange.h"
#include "model/description.h"

#include <QString>

#include <cstdint>

// Building the input of an own NEC-2 engine run from the run copy of the description and the run
// state of calcResults(), and writing "QXCalcIN.dat".

// Fills calcResults().RunRecord from the current description; returns max(wire segments + 1, 3).
int32_t CalcRunCounts(int32_t reservedSegs, int32_t extra);

// The four-letter ground/model code: boundary, ground, plot-type and analysis letters; an
// analysis "X" goes as "H" unless the engine is of the NEC-4 or NEC-5 kind. Blank for a letter
// that is not set.
QString GroundModelCode(const DescRec& record, bool nec4or5);

// 1 "I", 2 "J", 3 "V", 4 "W", else 0.
int32_t SourceKindCode(const QString& letter);

// The plane-wave record of a description.
PlaneWaveRecord MakePlaneWaveRecord(const Description& d);

// (1..2 end, 0..runItemCount): the absolute segment of each end of every placed item in type
// order 1..6 and item order; a stub end of a transmission line carries its stub code; row 0 and
// ends without a segment are 0. Rows past runItemCount are not written.
void BuildObjSegTable(const Description& run, int32_t runItemCount, VArray<int32_t, 2>& table);

// The network table (1..11, 0..rows): one row per parallel load, lossy transmission line,
// transformer, L network and network of the run, in that order; admittances at freqMHz. rows 0
// leaves the table unallocated. dblPrecision: the engine computes in double precision.
void BuildNetworkTable(const Description& run, float freqMHz, bool dblPrecision,
                       VArray<double, 2>& table, int32_t& rows);

// The program's descriptors the engine gets its channels on (NoChannelFd: none).
struct RunChannels {
    int32_t progress = NoChannelFd;
    int32_t abortRead = NoChannelFd;
    int32_t data = NoChannelFd;
};

// Everything the input file carries, from the run copy and the run state (CalcSettingsExchange,
// RunRecord, the result tables, RunId). progressReduction: the CalcProgReduction index 0..3.
void BuildCalcInputData(const Description& run, const RunChannels& channels,
                        const MatrixAllocRecord& matrixAlloc, int32_t progressReduction,
                        CalcInputData& data);

// Writes the file whole (temporary file, then rename); false with a message when the data does
// not encode or the file cannot be written. An existing file is replaced only by a complete one.
bool WriteCalcInputFile(const QString& path, const CalcInputData& data, QString& error);
