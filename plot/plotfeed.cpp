/*
 * Feeds the calculated far-field pattern into the shared 2D plot data and the 3D plot state.
 * LoadPlotDataFromResults syncs the description first, then fills trace 0: from cut 1 for a 2D
 * pattern, or from the highlighted slice through BuildHighlightSliceTrace for a 3D one. A
 * fingerprint of the pattern decides whether the cursor is to be reset to the maximum. The last
 * functions step the 2D cursor by key and pack three view switches into one integer.
 */
#include "plot/plotfeed.h"

#include "common/shellstate.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "results/sliceanalyzer.h"
#include "state/fieldtypes.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <algorithm>

namespace {

bool patternPresent() {
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    // The loops here start at 1, so a pattern that holds only index 0 in some dimension counts as
    // absent.
    return ff.isAllocated() && ff.UBound(1) >= 1 && ff.UBound(2) >= 1 && ff.UBound(3) >= 1;
}

// A cheap fingerprint of the pattern, so that new results put the cursor on the maximum.
double patternFingerprint() {
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    double sum = ff.UBound(1) * 7.0 + ff.UBound(3) * 13.0;
    for (int32_t k = 1; k <= ff.UBound(3); ++k) {
        for (int32_t l = 1; l <= ff.UBound(1); ++l) {
            // The weight depends on the position, so values that move usually change the sum:
            // point 2 of cut 1 weighs 5, point 1 of cut 2 weighs 7. Only column 1 is read.
            sum += ff(l, 1, k) * (l + 3.0 * k);
        }
    }
    return sum;
}

int32_t primaryColumn() {
    const std::vector<FieldType>& table = FieldTypeTable();
    const auto f = static_cast<size_t>(std::clamp(curDesc().DescRecord.FieldsToPlot, 1, 7));
    if (f < table.size() && !table[f].patternColumns.empty()) {
        const FieldType& t = table[f];
        // plot3DComponent counts from 1, so it is limited to the columns the type has and then
        // lowered by one.
        const auto k = static_cast<size_t>(
            std::clamp(t.plot3DComponent, 1, static_cast<int32_t>(t.patternColumns.size())));
        return t.patternColumns[k - 1];
    }
    return 1;
}

float columnMaximum(int32_t column) {
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    float m = kNoGain;
    if (column < 1 || column > ff.UBound(2)) {
        return m;
    }
    for (int32_t k = 1; k <= ff.UBound(3); ++k) {
        for (int32_t l = 1; l <= ff.UBound(1); ++l) {
            m = std::max(m, ff(l, column, k));
        }
    }
    return m;
}

// In Trace View the primary trace is a file, and the legend names it by that file.
QString primaryTraceFile() {
    return shellState().TraceViewMode ? shellState().PrimaryTraceFile : QString();
}

}  // namespace

bool ResultPatternPresent() {
    return patternPresent();
}

Pattern3D CurrentPattern3D() {
    Pattern3D p;
    if (!patternPresent()) {
        return p;
    }
    p.pattern = &calcResults().FarFieldPattern;
    p.step = patternView().ActiveStep;
    p.freeSpace = curDesc().DescRecord.GroundLetter.text() == QLatin1String("F");
    // The field type may name a column beyond those in the results. The search for the maximum
    // comes last because it uses step, freeSpace and column.
    p.column = std::min(primaryColumn(), p.pattern->UBound(2));
    FindPattern3DMax(p);
    return p;
}

void BuildHighlightSliceTrace() {
    Plot2DData& d = plot2DData();
    const Pattern3D p = CurrentPattern3D();
    if (!p.pattern) {
        return;
    }
    const Plot3DState& s = plot3DState();
    PlotTrace t;
    t.data = PatternSliceTrace(p, s.SliceLetter, s.SliceIndex);
    t.info.CutLetter = s.SliceLetter;
    t.info.GroundLetter = curDesc().DescRecord.GroundLetter.text();
    t.info.Step = p.step;
    // Slice index 1 is angle 0, so index 4 at a 5 degree step is 15 degrees.
    t.info.FixedAngle = p.step * static_cast<float>(s.SliceIndex - 1);
    t.info.Frequency = d.CurFreqMHz;
    t.info.Title = d.Title;
    t.info.FileName = primaryTraceFile();
    if (d.traces.empty()) {
        d.traces.push_back(t);
    } else {
        // Replaces trace 0 alone; traces after it stay.
        d.traces[0] = t;
    }
    d.CutLetter = s.SliceLetter;
    d.SliceIndex = s.SliceIndex;
    d.CursorIndex = s.CursorIndex;
    d.PlotAngle = t.info.FixedAngle;
    // The slice of a free-space pattern is a whole circle; over ground an elevation slice spans
    // 0..180.
    d.SpanStart = 0;
    d.SpanStop = s.SliceLetter == QLatin1String("E") && t.info.GroundLetter != QLatin1String("F")
                     ? 180.0f
                     : 360.0f;
}

void LoadPlotDataFromResults() {
    static double lastFingerprint = 0;
    SyncPlot2DDataFromDescription();
    Plot2DData& d = plot2DData();
    d.TraceViewMode = shellState().TraceViewMode;
    d.FFResultsPresent = patternPresent();
    if (!d.FFResultsPresent) {
        d.traces.clear();
        return;
    }
    if (!d.analyzer) {
        d.analyzer = [](float start, float stop, float step, int32_t column,
                        const VArray<float, 2>& trace, SliceFigures& out) {
            SliceAnalyzer a;
            a.Analyze(start, stop, step, column, trace, false, out.maxGain, out.maxAngle,
                      out.frontBack, out.frontSide, out.beamwidth, out.upper3dB, out.lower3dB,
                      out.sidelobeGain, out.sidelobeAngle);
        };
    }
    const PatternView& v = patternView();
    d.PlotIs3D = v.Is3D;
    d.PatternStepDeg = v.ActiveStep;
    for (PlotComponent& c : d.components) {
        c.maximum = columnMaximum(c.column);
        c.maximum3D = c.maximum;
    }
    const double fp = patternFingerprint();
    // The stored value is updated for 2D and 3D alike, so loading the same pattern again asks for
    // no new cursor reset.
    const bool fresh = fp != lastFingerprint;
    lastFingerprint = fp;
    if (fresh) {
        d.PendingCursorReset = true;
        plot3DState().CursorToMaxPending = true;
    }
    if (v.Is3D) {
        if (fresh) {
            // Moves the cursor first because the trace is then cut at the state's SliceIndex.
            MoveCursorTo3DMax(CurrentPattern3D());
        }
        BuildHighlightSliceTrace();
        return;
    }
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    SetPatternDims();
    // Limits the layout's point count to the points stored, so the copy below stays within the
    // pattern.
    const int32_t n = std::clamp(patternLayout().NPoints, 1, ff.UBound(1));
    PlotTrace t;
    t.data.ReDim(0, n, 0, ff.UBound(2));
    t.data(0, 0) = static_cast<float>(n);
    for (int32_t c = 1; c <= ff.UBound(2); ++c) {
        t.data(0, c) = kNoGain;
    }
    for (int32_t l = 1; l <= n; ++l) {
        t.data(l, 0) = v.PlotStart + v.ActiveStep * static_cast<float>(l - 1);
        for (int32_t c = 1; c <= ff.UBound(2); ++c) {
            t.data(l, c) = ff(l, c, 1);
            t.data(0, c) = std::max(t.data(0, c), ff(l, c, 1));
        }
    }
    t.info.CutLetter = d.CutLetter;
    t.info.GroundLetter = d.GroundLetter;
    t.info.Step = v.ActiveStep;
    t.info.StartAngle = v.PlotStart;
    t.info.StopAngle = v.PlotStop;
    t.info.FixedAngle = d.PlotAngle;
    t.info.Frequency = d.CurFreqMHz;
    t.info.Title = d.Title;
    t.info.GroundWave = d.GroundWaveDist != 0;
    t.info.FileName = primaryTraceFile();
    if (d.traces.empty()) {
        d.traces.push_back(t);
    } else {
        d.traces[0] = t;
    }
    d.SpanStart = v.PlotStart;
    d.SpanStop = v.PlotStop;
}

int32_t Next2DCursorIndex(int32_t i, int32_t n, int key, bool bearingAzimuth, bool fullRange) {
    // Reverses the keys before the step is worked out, so the code below handles one direction
    // only.
    if (bearingAzimuth) {
        switch (key) {
            case 38:
                key = 40;
                break;
            case 40:
                key = 38;
                break;
            case 33:
                key = 34;
                break;
            case 34:
                key = 33;
                break;
            default:
                break;
        }
    }
    int32_t j = i;
    if (key == 38 || key == 33) {
        j = i + (key == 38 ? 1 : 5);
        // On a full circle point n repeats point 1 and is passed over: with n = 73, key 38 takes
        // 72 to 1 and key 40 takes 1 to 72. On a partial range n is a point of its own, so the
        // wrap comes only beyond it.
        if (fullRange ? j >= n : j > n) {
            j = 1;
        }
    } else if (key == 40 || key == 34) {
        j = i - (key == 40 ? 1 : 5);
        if (j < 1) {
            // On a full circle the step of 5 wraps to n - 5: key 34 at point 3 of 73 lands on 68.
            j = fullRange ? n - (key == 40 ? 1 : 5) : n;
        }
    }
    return std::max(j, 1);
}

int32_t PackViewFlags(bool controls, bool data, bool dataLines) {
    // Controls and data lines together give 10. UnpackViewFlags tests the same bits, so the two
    // have to change together.
    return (controls ? 2 : 0) | (data ? 4 : 0) | (dataLines ? 8 : 0);
}

void UnpackViewFlags(int32_t flags, bool& controls, bool& data, bool& dataLines) {
    controls = (flags & 2) != 0;
    data = (flags & 4) != 0;
    dataLines = (flags & 8) != 0;
}
