/*
 * Reduces far-field pattern tables to maxima and 2-D traces and passes both to the 2-D plot.
 * FindPatternMaxima scans a pattern indexed by point, column and cut and stores the peaks per
 * field type; BuildTrace copies or derives columns along a 2-D pattern, or along a slice whose
 * positions GetTraceIndexRange works out. The current maxima and trace live in two file-level
 * variables that SyncPlotWithPatternResults copies to the plot. BuildCurrentTrace ends with that
 * copy, so the maxima have to be found before it runs.
 */
#include "results/patterntraces.h"

#include "common/helperlib.h"
#include "common/vbconv.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "model/sourcedata.h"
#include "plot/plot2d.h"
#include "results/sliceanalyzer.h"
#include "state/calcstate.h"
#include "state/fieldtypes.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<FieldTypeMaxima> g_maxima;
VArray<float, 2> g_currentTrace;

// Field types count from 1, so row 0 of the table is refused like any index past its end; callers
// have to handle the null result.
const FieldType* fieldTypeOf(int32_t t) {
    const std::vector<FieldType>& table = FieldTypeTable();
    if (t < 1 || static_cast<std::size_t>(t) >= table.size()) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(t)];
}

// Element (0, column, 1) is the data flag of the whole column, whatever cut is read later. The
// bounds are tested first, so an unallocated or narrower pattern counts as having no data.
bool carriesData(const VArray<float, 3>& p, int32_t column) {
    return p.isAllocated() && p.inBounds(0, column, 1) && p(0, column, 1) != 0.0f;
}

}  // namespace

std::vector<FieldTypeMaxima>& FieldTypeMaximaTable() {
    return g_maxima;
}

VArray<float, 2>& CurrentResultTrace() {
    return g_currentTrace;
}

void resetPatternTraces() {
    g_maxima.clear();
    g_currentTrace = VArray<float, 2>();
}

int32_t PatternColumnCount(int32_t mode, float distance) {
    if (mode == 0) {
        return 20;
    }
    if (mode == 1) {
        return 9;
    }
    return IsGroundWaveOn(distance) ? 9 : 20;
}

// A mode other than 0 or 1 gives -1 for every column, and so do columns missing from the lists,
// such as 4 and 5 in mode 0.
float ColumnMaxThreshold(int32_t column, int32_t groundWaveMode) {
    auto in = [column](std::initializer_list<int32_t> set) {
        return std::find(set.begin(), set.end(), column) != set.end();
    };
    if (groundWaveMode == 0) {
        if (in({1, 2, 3, 8, 9, 17, 18})) {
            return 0.001f;
        }
        if (in({6, 7, 12, 13, 14, 15, 16})) {
            return 0.0f;
        }
    } else if (groundWaveMode == 1) {
        if (in({1, 2, 3})) {
            return 0.001f;
        }
        if (in({4, 5, 6})) {
            return 0.0f;
        }
    }
    return -1.0f;
}

void FindPatternMaxima(int32_t points, int32_t cuts, int32_t groundWaveMode,
                       const QString& groundLetter, const VArray<float, 3>& pattern) {
    const int32_t C = PatternColumnCount(groundWaveMode, -2);
    std::vector<float> colMax(static_cast<std::size_t>(C) + 1, kNoPatternValue);
    std::vector<int32_t> colCut(static_cast<std::size_t>(C) + 1, 1);
    // The point of each cut's maximum, by column and cut.
    std::vector<std::vector<int32_t>> cutPoint(static_cast<std::size_t>(C) + 1);
    // In free space the last point of a cut repeats the first.
    const bool lastPoint = groundLetter != QLatin1String("F") || points == 1;
    // With 361 points in free space the scan ends at point 360; a pattern of a single point is
    // still scanned.
    const int32_t lastK = lastPoint ? points : points - 1;
    std::vector<bool> data(static_cast<std::size_t>(C) + 1, false);
    for (int32_t i = 1; i <= C; ++i) {
        const auto ii = static_cast<std::size_t>(i);
        // Sized before the skip below, because fill also reads this entry for a column that has
        // data but keeps no maximum; such a column reports -100.99 at cut 1, point 1.
        cutPoint[ii].assign(static_cast<std::size_t>(std::max(cuts, 0)) + 1, 1);
        const float tau = ColumnMaxThreshold(i, groundWaveMode);
        data[ii] = carriesData(pattern, i);
        if (!data[ii] || tau < 0) {
            continue;
        }
        for (int32_t j = 1; j <= cuts; ++j) {
            float cutMax = kNoPatternValue;
            for (int32_t k = 1; k <= lastK; ++k) {
                const float v = pattern(k, i, j);
                // Compares the rise with tau, so near-equal peaks stay at the first point found.
                // With tau 0.001, a value of 5.0005 after 5.0 changes nothing, while 5.002
                // replaces it.
                if (v - cutMax > tau) {
                    cutMax = v;
                    cutPoint[ii][static_cast<std::size_t>(j)] = k;
                }
            }
            // The same threshold applies between cuts, so of two nearly equal cuts the
            // lower-numbered one is kept.
            if (cutMax - colMax[ii] > tau) {
                colMax[ii] = cutMax;
                colCut[ii] = j;
            }
        }
    }
    // Column numbers come from the field type table and may lie outside 1..C; those, and columns
    // without data, get -100.99 at cut 1, point 1, which keeps the indices usable.
    auto fill = [&](int32_t o, float& mx, int32_t& cut, int32_t& point) {
        const auto oo = static_cast<std::size_t>(o);
        if (o >= 1 && o <= C && data[oo]) {
            mx = colMax[oo];
            cut = colCut[oo];
            point = cutPoint[oo][static_cast<std::size_t>(cut)];
        } else {
            mx = kNoPatternValue;
            cut = 1;
            point = 1;
        }
    };
    const int32_t types = groundWaveMode == 1 ? 3 : 7;
    g_maxima.assign(static_cast<std::size_t>(types) + 1, FieldTypeMaxima{});
    for (int32_t t = 1; t <= types; ++t) {
        FieldTypeMaxima& m = g_maxima[static_cast<std::size_t>(t)];
        const FieldType* f = fieldTypeOf(t);
        // A type without a table row keeps its default maxima and empty component lists, so
        // readers must check the list size before indexing.
        if (!f) {
            continue;
        }
        const auto n = f->patternColumns.size();
        m.CompMax.assign(n + 1, kNoPatternValue);
        m.CompMaxCut.assign(n + 1, 1);
        m.CompMaxPoint.assign(n + 1, 1);
        for (std::size_t r = 1; r <= n; ++r) {
            // Component rows count from 1, the column list from 0.
            fill(f->patternColumns[r - 1], m.CompMax[r], m.CompMaxCut[r], m.CompMaxPoint[r]);
        }
        fill(f->plot3DComponent, m.MaxGain, m.MaxCut, m.MaxPoint);
    }
}

void GetTraceAngleSpan(const QString& plotType, float& start, float& stop, bool is3D, float startIn,
                       float stopIn, const QString& groundLetter) {
    const PatternView& v = patternView();
    // An exact float comparison: the default is recognised only when the caller passes this same
    // literal. Start and stop are replaced independently, and both are ignored for a 3-D slice.
    const float s = startIn == -1e10f ? v.PlotStart : startIn;
    const float e = stopIn == -1e10f ? v.PlotStop : stopIn;
    const QString g =
        groundLetter.isEmpty() ? curDesc().DescRecord.GroundLetter.text() : groundLetter;
    if (is3D) {
        start = 0.0f;
        const bool free = g.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0;
        const bool elevation = plotType.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0;
        stop = free || !elevation ? 360.0f : 180.0f;
        return;
    }
    start = s;
    stop = e;
}

void GetTraceIndexRange(const QString& sliceLetter, int32_t tracePoints, int32_t pointsPerCut,
                        int32_t cutCount, int32_t index180, int32_t sliceIndex, int32_t j,
                        int32_t& cut, int32_t& point) {
    const int32_t N = pointsPerCut;
    const int32_t C = cutCount;
    const int32_t M = index180;
    const int32_t e = sliceIndex;
    if (sliceLetter.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0) {
        // A slice index past the cut count denotes the opposite half of an earlier cut. With 180
        // cuts, index180 181 and 361 points per cut, slice 200 reads cut 20 backwards: j = 1 gives
        // point 181, j = 181 gives point 1 and j = 182 gives point 360, passing over point 361.
        cut = e > C ? e - C : e;
        if (e < M) {
            point = j;
        } else {
            // Beyond 180 degrees of azimuth the slice runs its great circle backwards.
            point = j <= M ? M - j + 1 : M - j + N;
        }
        return;
    }
    // Tested before j > C, which also holds here: with 180 cuts and 361 trace points, j = 361
    // would otherwise ask for cut 181. The slice closes on the cut where it began.
    if (j == tracePoints) {
        cut = 1;
        point = e;
    } else if (j > C) {
        // The second half of the circle reuses the cuts from 1 on, at the mirrored point. With
        // index180 181 and slice index 50, j = 181 reads cut 1 at point 132, while j = 1 reads cut
        // 1 at point 50.
        cut = j - C;
        point = e <= M ? M - e + 1 : M - e + N;
    } else {
        cut = j;
        point = e;
    }
    if (point < 0) {
        point += N - 1;
    }
}

void BuildTrace(float step, int32_t points, VArray<float, 2>& trace, int32_t groundWaveMode,
                float start, const SliceMapping& slice, const VArray<float, 3>& source,
                int32_t selection, const std::vector<int32_t>& columns) {
    const int32_t ft = curDesc().DescRecord.FieldsToPlot;
    const FieldType* f = fieldTypeOf(ft);
    std::vector<int32_t> cols;
    switch (selection) {
        case traceselect::AllColumns:
            for (int32_t c = 1; source.isAllocated() && c <= source.UBound(2); ++c) {
                cols.push_back(c);
            }
            break;
        case traceselect::MainColumn:
            // Without a table row for the description's field type the main column falls back to
            // 1, whereas the default selection below then gives no columns and a trace of angles
            // alone.
            cols.push_back(f ? f->plot3DComponent : 1);
            break;
        case traceselect::ColumnList:
            cols = columns;
            break;
        default:
            if (f) {
                cols = f->patternColumns;
            }
            break;
    }
    const int32_t t = PatternColumnCount(groundWaveMode, -2);
    const auto K = static_cast<int32_t>(cols.size());
    const int32_t P = std::max(points, 0);
    trace.ReDim(0, P, 0, K);
    trace(0, 0) = static_cast<float>(P);
    // Positions outside the pattern read as 0, so a slice or point count larger than the source
    // does not index out of bounds.
    auto at = [&](int32_t point, int32_t column, int32_t cut) {
        return source.inBounds(point, column, cut) ? source(point, column, cut) : 0.0f;
    };
    for (int32_t i = 1; i <= K; ++i) {
        const int32_t c = cols[static_cast<std::size_t>(i - 1)];
        // Derived columns are accepted from an explicit list alone and have no data flag of their
        // own, so the test below must let them through. A number above the stored count without a
        // formula, or any derived one in mode 1, yields 0.
        const bool derived = selection == traceselect::ColumnList && c > t;
        trace(0, i) = kNoPatternValue;
        if (!derived && !carriesData(source, c)) {
            continue;
        }
        // Rounding to a whole number turns 0.001 into 0 and leaves -1 as it is. Any rise therefore
        // replaces a trace maximum, which can differ slightly from the one FindPatternMaxima keeps
        // for the same column.
        const int32_t tau = CLng(ColumnMaxThreshold(c, groundWaveMode));
        for (int32_t j = 1; j <= P; ++j) {
            int32_t cut = 1;
            int32_t point = j;
            if (slice.mapSlice) {
                GetTraceIndexRange(slice.sliceLetter, P, slice.pointsPerCut, slice.cutCount,
                                   slice.index180, slice.sliceIndex, j, cut, point);
            }
            float v = 0;
            if (!derived) {
                v = at(point, c, cut);
            } else if (groundWaveMode != 1) {
                if (c == 22) {
                    const float a = at(point, 13, cut);
                    const float b = at(point, 14, cut);
                    v = std::sqrt(a * a + b * b);
                } else if (c == 23) {
                    v = ClampDb(at(point, 8, cut) - at(point, 9, cut));
                } else if (c == 24) {
                    const float r = at(point, 12, cut);
                    // The cap equals the reciprocal at the limit, so a ratio at or near zero gives
                    // 1e10 instead of a division by zero.
                    v = r > 1e-10f ? 1.0f / r : 1e10f;
                }
            }
            trace(j, i) = v;
            if (tau >= 0 && trace(j, i) - trace(0, i) > static_cast<float>(tau)) {
                trace(0, i) = trace(j, i);
            }
        }
        // Replaces the initial -100.99, which would mark the column as having no data. Derived
        // columns end here too, since ColumnMaxThreshold gives -1 for 22 to 24.
        if (tau < 0) {
            trace(0, i) = 0;
        }
    }
    for (int32_t j = 1; j <= P; ++j) {
        trace(j, 0) = Angle0To360(start + static_cast<float>(j - 1) * step);
    }
}

// The leading :: selects the free function; the bare name would find this method instead.
void ResultsPatternBuilder::FindPatternMaxima(int32_t points, int32_t cuts, int32_t groundWave,
                                              const QString& groundLetter) {
    ::FindPatternMaxima(points, cuts, groundWave, groundLetter, calcResults().FarFieldPattern);
}

// Reads NPoints from the shared layout, so the layout must already match the result. The default
// SliceMapping maps nothing, which makes every point come from cut 1.
void ResultsPatternBuilder::BuildCurrentTrace() {
    const PatternView& v = patternView();
    const int32_t gw = curDesc().DescRecord.GndWaveDist > 0 ? 1 : 0;
    BuildTrace(v.ActiveStep, patternLayout().NPoints, g_currentTrace, gw, v.PlotStart,
               SliceMapping{}, calcResults().FarFieldPattern, traceselect::AllColumns);
    SyncPlotWithPatternResults();
}

void SyncPlotWithPatternResults() {
    SyncPlot2DDataFromDescription();
    Plot2DData& d = plot2DData();
    const PatternView& v = patternView();
    d.FFResultsPresent = true;
    d.PlotIs3D = v.Is3D;
    d.PatternStepDeg = v.ActiveStep;
    GetTraceAngleSpan(d.CutLetter, d.SpanStart, d.SpanStop, v.Is3D, -1e10f, -1e10f, QString());
    if (d.traces.empty()) {
        d.traces.emplace_back();
    }
    // For a 3-D result trace 0 keeps whatever it held before.
    if (!v.Is3D) {
        d.traces[0].data = g_currentTrace;
    }
    // A negative choice becomes a huge unsigned number and fails the size test, as does any choice
    // while the maxima table is empty; the component maxima then stay unchanged.
    const auto t = static_cast<std::size_t>(d.FieldChoice);
    if (t < g_maxima.size()) {
        const FieldTypeMaxima& m = g_maxima[t];
        // Row 0 of CompMax is unused, hence k + 1; the copy ends with the shorter of the two
        // lists.
        for (std::size_t k = 0; k < d.components.size() && k + 1 < m.CompMax.size(); ++k) {
            d.components[k].maximum = m.CompMax[k + 1];
            d.components[k].maximum3D = m.CompMax[k + 1];
        }
    }
    // Captures nothing and creates its analyser on each call, so the plot can keep the function
    // after this one returns.
    d.analyzer = [](float start, float stop, float step, int32_t column,
                    const VArray<float, 2>& trace, SliceFigures& out) {
        SliceAnalyzer a;
        a.Analyze(start, stop, step, column, trace, false, out.maxGain, out.maxAngle, out.frontBack,
                  out.frontSide, out.beamwidth, out.upper3dB, out.lower3dB, out.sidelobeGain,
                  out.sidelobeAngle);
    };
}
