#pragma once

#include "common/varray.h"
#include "nec/resulttables.h"

#include <QString>

#include <cstdint>
#include <vector>

// The pattern data model that the reports and the plots share: the maxima of each field type in
// the current pattern, the 2-D trace of the current result, and traces cut out of a 2-D or 3-D
// pattern. A trace is (point 0..P, component 0..K): (0, 0) = P, (j, 0) the angle of point j,
// (0, i) the maximum of component i (-100.99 no data, 0 no maximum kept), (j, i) the values.

inline constexpr float kNoPatternValue = -100.99f;

// Where the maximum of a field type and of each of its components lies in the current pattern.
struct FieldTypeMaxima {
    float MaxGain = kNoPatternValue;
    int32_t MaxPoint = 1;
    int32_t MaxCut = 1;
    // By component row 1..count (index 0 unused).
    std::vector<float> CompMax;
    std::vector<int32_t> CompMaxCut;
    std::vector<int32_t> CompMaxPoint;
};
// By field type 1..7 (1..3 for a ground-wave pattern); index 0 unused. Empty until the first
// FindPatternMaxima.
std::vector<FieldTypeMaxima>& FieldTypeMaximaTable();

// The current 2-D result's trace (element 0 of the trace list); unallocated for a 3-D result.
VArray<float, 2>& CurrentResultTrace();
void resetPatternTraces();

// 20 columns for an ordinary pattern (mode 0), 9 for a ground-wave one (mode 1); any other mode
// decides by the ground-wave distance (-2: the description's).
int32_t PatternColumnCount(int32_t mode, float distance);
// The least rise that replaces a running maximum of a column, -1 when the column keeps none.
float ColumnMaxThreshold(int32_t column, int32_t groundWaveMode);

// Fills FieldTypeMaximaTable from a pattern (point 1..points, column, cut 1..cuts).
void FindPatternMaxima(int32_t points, int32_t cuts, int32_t groundWaveMode,
                       const QString& groundLetter, const VArray<float, 3>& pattern);

// First and last angle of a trace: a 3-D slice spans 0..360, or 0..180 for an elevation slice
// over ground; a 2-D trace the given range (-1e10: the normalised plot range of the request).
void GetTraceAngleSpan(const QString& plotType, float& start, float& stop, bool is3D, float startIn,
                       float stopIn, const QString& groundLetter);

// Where point j of a slice lies in a 3-D pattern.
void GetTraceIndexRange(const QString& sliceLetter, int32_t tracePoints, int32_t pointsPerCut,
                        int32_t cutCount, int32_t index180, int32_t sliceIndex, int32_t j,
                        int32_t& cut, int32_t& point);

// Component selections of BuildTrace.
namespace traceselect {
inline constexpr int32_t AllColumns = 0;
inline constexpr int32_t MainColumn = 1;
inline constexpr int32_t ColumnList = 2;
inline constexpr int32_t FieldComponents = 3;
}  // namespace traceselect

// The 3-D layout of a slice cut by BuildTrace.
struct SliceMapping {
    bool mapSlice = false;
    QString sliceLetter;
    int32_t index180 = 0;
    int32_t sliceIndex = 0;
    int32_t pointsPerCut = 0;
    int32_t cutCount = 0;
};

// Cuts a trace of points points out of source: the 2-D pattern, or (mapSlice) a slice of a 3-D
// one. Columns beyond the ordinary column count in a column list are derived: 22 the total field
// from 13 and 14, 23 the axial ratio in dB from 8 and 9, 24 the major/minor ratio from 12.
void BuildTrace(float step, int32_t points, VArray<float, 2>& trace, int32_t groundWaveMode,
                float start, const SliceMapping& slice, const VArray<float, 3>& source,
                int32_t selection, const std::vector<int32_t>& columns = {});

// The program's side of the pattern building after a run: the maxima, trace 0 and what the 2-D
// plot reads of them (its traces, component maxima and the slice analyser).
class ResultsPatternBuilder : public PatternBuildPort {
public:
    void FindPatternMaxima(int32_t points, int32_t cuts, int32_t groundWave,
                           const QString& groundLetter) override;
    void BuildCurrentTrace() override;
};

// Gives the 2-D plot its slice analyser and the current result's trace and maxima.
void SyncPlotWithPatternResults();
