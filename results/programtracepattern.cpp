/*
 * Serves the trace writer from the program's live state: the far-field result, the pattern layout
 * and view, the maxima table and trace 0 of the 2-D plot. The class stores nothing itself, so an
 * answer reflects the state at the moment of the call, and a new calculation between two calls can
 * change it. Where a pattern, trace or maximum is absent, the getters that depend on it return 0
 * or -100.99 instead of failing. setPatternDims works on the shared layout, not on a private copy.
 */
#include "results/programtracepattern.h"

#include "common/enginecaps.h"
#include "common/shellstate.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "model/wireloss.h"
#include "plot/plot2d.h"
#include "results/patterntraces.h"
#include "state/patternlayout.h"
#include "state/plotcursor.h"
#include "state/resultstate.h"

#include <algorithm>
#include <cmath>

namespace {

const VArray<float, 3>& farField() {
    return calcResults().FarFieldPattern;
}

// Trace 0 of the 2-D plot, when the current result has one.
const TraceArray* trace0() {
    const Plot2DData& d = plot2DData();
    // A trace with angles alone counts as none, because trace0MaxGain reads column 1. The pointer
    // refers to the live plot data, so use it before the trace list changes.
    if (d.traces.empty() || !d.traces[0].data.isAllocated() || d.traces[0].data.UBound(2) < 1) {
        return nullptr;
    }
    return &d.traces[0].data;
}

}  // namespace

TraceArray ProgramTracePattern::buildTrace(int32_t cut, const std::vector<int32_t>& columns,
                                           const QString& sliceLetter, bool fromPattern3D,
                                           int32_t shape, int32_t pointCount) {
    (void)sliceLetter;
    (void)fromPattern3D;
    (void)shape;
    const VArray<float, 3>& p = farField();
    const int32_t cols = static_cast<int32_t>(columns.size());
    TraceArray t(0, std::max(pointCount, 0), 0, cols);
    t(0, 0) = static_cast<float>(pointCount);
    // A cut outside the pattern still gives a trace of the requested size, with zero angles and
    // values and maxima of -100.99.
    const bool haveCut = p.isAllocated() && cut >= p.LBound(3) && cut <= p.UBound(3);
    for (int32_t j = 1; j <= pointCount; ++j) {
        // Angles are taken from column 0 of the pattern, not computed from start and step as
        // BuildTrace does.
        t(j, 0) = haveCut && j <= p.UBound(1) ? p(j, 0, cut) : 0.0f;
    }
    for (int32_t i = 1; i <= cols; ++i) {
        const int32_t col = columns[static_cast<size_t>(i - 1)];
        // The data flag is read from cut 1 even when another cut is requested.
        const bool has = haveCut && col <= p.UBound(2) && p(0, col, 1) != 0;
        float maxValue = -100.99f;
        for (int32_t j = 1; j <= pointCount; ++j) {
            const float v = has && j <= p.UBound(1) ? p(j, col, cut) : 0.0f;
            t(j, i) = v;
            // Columns without data keep -100.99, which sets them apart from columns whose values
            // are really 0.
            if (has) {
                maxValue = std::max(maxValue, v);
            }
        }
        t(0, i) = maxValue;
    }
    return t;
}

// Follows the same precedence as SetPatternDims: the layout's letter first, then the
// description's.
QString ProgramTracePattern::plotTypeLetter() {
    const QString letter = patternLayout().PlotTypeLetter;
    return letter.isEmpty() ? curDesc().DescRecord.PlotTypeLetter.text() : letter;
}
int32_t ProgramTracePattern::pointCount2D() {
    return farField().isAllocated() ? farField().UBound(1) : 0;
}
int32_t ProgramTracePattern::cuts3D() {
    return farField().isAllocated() ? farField().UBound(3) : 0;
}
int32_t ProgramTracePattern::points3D() {
    return pointCount2D();
}
float ProgramTracePattern::activePlotStep() {
    return patternView().ActiveStep;
}
float ProgramTracePattern::patternStartAngle() {
    return patternView().PlotStart;
}
float ProgramTracePattern::patternStopAngle() {
    return patternView().PlotStop;
}
double ProgramTracePattern::totalSourcePower() {
    return calcResults().TotalSrcPower;
}
int32_t ProgramTracePattern::wireLossMaterialRow() {
    return wireLossState().CurWireLossRow;
}
bool ProgramTracePattern::nearFieldResult() {
    return calcResults().CalcSettings.PatternRequest == 2;
}
void ProgramTracePattern::traceAngleSpan(const QString& letter, float& start, float& span) {
    start = 0;
    // The span starts at 0, so an "E" slice over ground covers 180 degrees and the same slice in
    // free space 360.
    span =
        letter == QStringLiteral("A") || curDesc().DescRecord.GroundLetter == "F" ? 360.0f : 180.0f;
}
void ProgramTracePattern::setPatternDims() {
    SetPatternDims();
}

int32_t ProgramTracePattern::sliceIndex() {
    return plotCursor().SliceIndex;
}
float ProgramTracePattern::max3DGain() {
    const std::vector<FieldTypeMaxima>& m = FieldTypeMaximaTable();
    const int32_t type = curDesc().DescRecord.FieldsToPlot;
    // Also covers a table that is still empty and the shorter ground-wave one: that has four
    // elements, so field type 5 gives -100.99.
    if (type < 1 || static_cast<std::size_t>(type) >= m.size()) {
        return kNoPatternValue;
    }
    return m[static_cast<std::size_t>(type)].MaxGain;
}
int32_t ProgramTracePattern::trace0PointCount() {
    const TraceArray* t = trace0();
    // The count is stored as a float in element (0, 0), hence the rounding.
    return t ? static_cast<int32_t>(std::lround((*t)(0, 0))) : pointCount2D();
}
float ProgramTracePattern::trace0MaxGain() {
    const TraceArray* t = trace0();
    return t ? (*t)(0, 1) : kNoPatternValue;
}
bool ProgramTracePattern::traceViewOn() {
    return shellState().TraceViewMode;
}
bool ProgramTracePattern::nec4Kind() {
    return engineState().CurCEIsNEC4;
}
bool ProgramTracePattern::nec5Kind() {
    return engineState().CurCEIsNEC5;
}
