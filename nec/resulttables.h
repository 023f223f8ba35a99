#pragma once

#include "state/patternbuildport.h"

#include "common/helperlib.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Dimensioning and judging the result tables of calcResults(), and the tables derived from the
// engine's raw results: the far-field pattern in plotting order and the load results.

// Before an own-engine run: with firstRun and DescChangeLevel above 2 the segment and source
// tables are re-created empty; the raw far field always gets the bounds of the run settings
// (0, 0, 1 for a near-field run); unless the near-field results are valid the near-field table
// is re-created: 10 values by NFPointCount points (NFPointCount set to 1 first unless the run
// computes near fields), or 9 values by linePoints + 6 points for a single-line set-up.
void DimensionResultTables(bool firstRun, bool lineSetup, int32_t linePoints);

// Source ports the engine sees: 1 for the plane wave; else sources plus split sources, at least 1.
int32_t CountSourcePorts();

// Whether a source result 1..sources lies beyond +-1e30 (the bounds themselves are valid) or the
// table cannot be read.
bool SourceResultsInvalid();

// FarFieldPattern from RawFarField (3D cuts joined into great circles), the marker row, the
// maxima and the first trace; with eraseRaw the raw table is released.
void BuildPatternArrays(bool eraseRaw);

// One port record: element 0 the engine segment, 1 and 2 real and imaginary parts (RMS), and for
// NEC-5 engines 3 and 4 the series-load quantity and 5 the port end code.
using PortRecord = std::vector<double>;

// LoadResults from the port records: parallel loads from records1; with a NEC-5 engine series
// loads from records1 when they share their segment, else from item i of records2.
// sharesSegment(load) tells whether another item sits on a load's engine segment.
void FillLoadCurrents(const std::vector<PortRecord>& records1,
                      const std::vector<PortRecord>& records2,
                      const std::function<bool(int)>& sharesSegment = {});
