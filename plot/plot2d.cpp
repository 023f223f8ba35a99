/*
 * Holds the data of the 2D polar plot and the arithmetic that its drawing and cursor share.
 * SyncPlot2DDataFromDescription copies the current description into one shared Plot2DData; the
 * ring, label and cursor functions read that and the shared Plot2DGeometry. Levels are in dB
 * relative to the outer ring, which has radius 1. In a trace array row 0 holds the point count in
 * column 0 and the column maxima beside it, while rows 1 to n hold an angle in column 0 and the
 * values after it.
 */
#include "plot/plot2d.h"

#include "common/axisstep.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "model/reportformat.h"
#include "plot/plotlayout.h"
#include "state/calcstate.h"

#include <algorithm>
#include <cmath>

namespace {

bool isGroundLetter(const QString& g) {
    return g == QLatin1String("R") || g == QLatin1String("M") || g == QLatin1String("P");
}

bool linearScale() {
    return cfg().GridStyle == 1;
}

}  // namespace

Plot2DData& plot2DData() {
    static Plot2DData data;
    return data;
}

void resetPlot2DData() {
    plot2DData() = Plot2DData{};
    plot2DGeometry() = Plot2DGeometry{};
}

// The first trace is the current one and does not count as recalled: three traces give 2, and one
// or none gives 0.
int32_t RecalledTraceCount() {
    const auto n = static_cast<int32_t>(plot2DData().traces.size());
    return n > 1 ? n - 1 : 0;
}

Plot2DGeometry& plot2DGeometry() {
    static Plot2DGeometry g;
    return g;
}

// Turns a level relative to the outer ring into a radius, with 0 dB at 1. On the linear scale with
// a range of 40, -10 dB gives 0.75, and -40 or less gives the centre. On the other scale -10 dB
// gives 0.89 to the power 5, about 0.56, and the centre is approached but not reached. A level
// above 0 lies outside the ring.
float PolarRadius(float d) {
    if (linearScale()) {
        const float R = plot2DData().LinScaleRange;
        if (R <= 0 || d <= -R) {
            return 0.0f;
        }
        return 1.0f + d / R;
    }
    return std::pow(0.89f, -d / 2.0f);
}

void PolarPoint(float d, float angle, float& x, float& y) {
    const float r = PolarRadius(d);
    const double a = angle * kDegToRad;
    x = static_cast<float>(r * std::cos(a));
    y = static_cast<float>(r * std::sin(a));
}

float PlotToPixelX(float x) {
    const Plot2DGeometry& g = plot2DGeometry();
    return static_cast<float>(g.PlotCentreX + x * g.PlotRadiusX);
}

// Subtracts because plot coordinates grow upwards and pixel rows downwards.
float PlotToPixelY(float y) {
    const Plot2DGeometry& g = plot2DGeometry();
    return static_cast<float>(g.PlotCentreY - y * g.PlotRadiusY);
}

PolarRings BuildPolarRings() {
    PolarRings rings;
    if (!linearScale()) {
        rings.labelDb = {0, -5, -10, -15, -20, -30, -40, -50};
        for (int db = 0; db >= -20; --db) {
            rings.tickDb.push_back(static_cast<float>(db));
        }
        for (float db : {-22.f, -24.f, -26.f, -28.f, -30.f, -35.f, -40.f}) {
            rings.tickDb.push_back(db);
        }
        for (float db : rings.labelDb) {
            rings.labelR.push_back(PolarRadius(db));
        }
        for (float db : rings.tickDb) {
            rings.tickR.push_back(PolarRadius(db));
        }
        // This is an index, not a count: the last label to be written is -30, though -40 and -50
        // are in the list too.
        rings.lastLabelled = 5;
        return rings;
    }
    const float R = plot2DData().LinScaleRange;
    // Without a range there is nothing to divide by, so the outer ring alone remains.
    if (R <= 0) {
        rings.labelDb = {0};
        rings.labelR = {1};
        return rings;
    }
    float S = 0;
    float s = 0;
    AxisStep().GetGridSteps(R, plotOptions().LinearMajorDivisions,
                            plotOptions().LinearMinorDivisions, S, s);
    // With a range of 40 and steps of 10 and 2, n is 4 and m is 20: labels run from 0 to -40 at
    // radii 1, 0.75, 0.5, 0.25 and 0, with ticks every 2 dB.
    const int32_t n = CLng(R / S);
    const int32_t m = CLng(R / s);
    for (int32_t k = 0; k <= n; ++k) {
        const float db = -static_cast<float>(k) * S;
        rings.labelDb.push_back(db);
        rings.labelR.push_back(1.0f + db / R);
    }
    for (int32_t k = 0; k <= m; ++k) {
        const float db = -static_cast<float>(k) * s;
        rings.tickDb.push_back(db);
        rings.tickR.push_back(1.0f + db / R);
    }
    rings.lastLabelled = n;
    return rings;
}

// Drops a delimiter left without decimals and marks gains above zero with a plus: 5 gives "+5", -3
// stays "-3" and zero has no sign.
QString FormatRingLabel(float value) {
    QString t = FormatDecimals(value, 0, 2, false);
    if (t.endsWith(DecimalDelim())) {
        t.chop(1);
    }
    if (t != QLatin1String("0") && !t.startsWith(QLatin1Char('-'))) {
        t.prepend(QLatin1Char('+'));
    }
    return t;
}

std::vector<RingLabel> RingLabels(const PolarRings& rings, const QString& gainUnitText) {
    const Plot2DData& d = plot2DData();
    const Plot2DGeometry& g = plot2DGeometry();
    const bool automatic = d.OuterRingValue == kAutoOuterRing;
    // Automatic rings are labelled relative to the outer ring, fixed ones by value less the
    // reference level. With a ring of 10 and a reference level of 2 the offset is 8, so the rings
    // at 0, -5 and -10 read +8, +3 and -2.
    const float v = automatic ? 0.0f : g.OuterRingInUse - d.RefLevel;
    std::vector<RingLabel> labels;
    // Starts beyond the largest radius, so the outer label is not crowded out by a label that does
    // not exist. The text height is compared with radii and so must be in units of the plot
    // radius.
    float last = 2.0f;
    const int32_t top =
        std::min<int32_t>(rings.lastLabelled, static_cast<int32_t>(rings.labelR.size()) - 1);
    for (int32_t k = 0; k <= top; ++k) {
        const float rk = rings.labelR[static_cast<size_t>(k)];
        // A label whose text would run into the one above it is left out (its ring still
        // shows): the rings crowd towards the centre of a small plot.
        if (g.PlotTextHeight > last - rk || rk < 0.15f) {
            continue;
        }
        QString text = FormatRingLabel(v + rings.labelDb[static_cast<size_t>(k)]);
        if (k == 0) {
            text += (d.RefLevel != 0 || automatic) ? QStringLiteral(" dB")
                                                   : QStringLiteral(" ") + gainUnitText;
        }
        labels.push_back({text, rk});
        // Moves on only for a label that was written; the next ring is measured against visible
        // text, not against a skipped label.
        last = rk;
    }
    return labels;
}

float AutoOuterRingValue() {
    const Plot2DData& d = plot2DData();
    if (d.OuterRingValue != kAutoOuterRing) {
        return d.OuterRingValue;
    }
    // The floor, which is also the result when no component or trace offers a higher maximum.
    float m = -99.99f;
    if (RecalledTraceCount() == 0) {
        for (const PlotComponent& c : d.components) {
            m = std::max(m, c.maximum);
        }
        return m;
    }
    for (size_t i = 0; i < d.traces.size(); ++i) {
        const PlotTrace& t = d.traces[i];
        // The current trace is looked at whatever its flag says; a recalled one without a field is
        // passed over.
        if (i > 0 && !t.hasField) {
            continue;
        }
        if (t.data.isAllocated() && d.MultTraceColumn <= t.data.UBound(2)) {
            m = std::max(m, t.data(0, d.MultTraceColumn));
        }
    }
    return m;
}

// The flag reports a moved automatic ring only. A fixed ring is stored as well but leaves it
// false, so a caller cannot rely on the flag to notice that change.
void UpdateAutoOuterRing(bool& changed) {
    changed = false;
    Plot2DGeometry& g = plot2DGeometry();
    const float value = AutoOuterRingValue();
    if (plot2DData().OuterRingValue == kAutoOuterRing) {
        changed = value != g.OuterRingInUse;
    }
    // A fixed ring changed in the description takes effect too.
    g.OuterRingInUse = value;
}

// Gives the point count and the normalized angle span, all zero when the trace holds no points.
// The step assumes evenly spaced points: 37 points from 0 to 180 give 5 degrees. The stop may lie
// above 360 for a span that runs through zero.
void TraceAngleSpan(const TraceArray& trace, int32_t& n, float& step, float& start, float& stop) {
    n = 0;
    step = 0;
    start = 0;
    stop = 0;
    if (!trace.isAllocated() || trace.UBound(1) < 1) {
        return;
    }
    n = std::min(CLng(trace(0, 0)), trace.UBound(1));
    if (n < 1) {
        n = 0;
        return;
    }
    NormalizeAngleRange(trace(1, 0), trace(n, 0), start, stop);
    step = n > 1 ? (stop - start) / static_cast<float>(n - 1) : 0.0f;
}

bool AngleInSpan(float angle, float start, float stop, float tolerance) {
    return start - tolerance <= angle && angle <= stop + tolerance;
}

// Finds the 1-based point nearest to an angle, and its fractional position for interpolation. With
// points every 5 degrees from 0, an angle of 12 gives 3.4 and index 3. An empty trace gives index
// 0, which is not a valid point.
void AngleToPointIndex(float angle, const TraceArray& trace, float& fractional, int32_t& index,
                       bool& inSpan) {
    angle = Angle0To360(angle);
    int32_t n = 0;
    float step = 0;
    float start = 0;
    float stop = 0;
    TraceAngleSpan(trace, n, step, start, stop);
    if (n == 0) {
        fractional = 0;
        index = 0;
        inSpan = false;
        return;
    }
    inSpan = AngleInSpan(angle, start, stop, 0.001f);
    // A span through zero is tried a full turn later: for 270 to 450 an angle of 45 is outside,
    // but 405 is inside.
    if (!inSpan && stop > 360.001f && AngleInSpan(angle + 360.0f, start, stop, 0.001f)) {
        angle += 360.0f;
        inSpan = true;
    }
    if (inSpan) {
        fractional = step > 0 ? (angle - start) / step + 1.0f : 1.0f;
    } else {
        // Outside the span the nearer end is taken, measured the short way round. For a span of 0
        // to 180, 350 is 10 degrees from the start and gives point 1, while 190 is 10 from the
        // stop and gives the last point. A tie goes to the start.
        auto arc = [](float diff) {
            diff = std::fabs(diff);
            return diff > 180.0f ? std::fabs(diff - 360.0f) : diff;
        };
        const float stopIn = stop > 360.001f ? Angle0To360(stop) : stop;
        const float toStart = arc(angle - start);
        const float toStop = arc(angle - stopIn);
        fractional = (toStart - 0.001f) > toStop ? static_cast<float>(n) : 1.0f;
    }
    index = std::clamp(CLng(fractional), 1, n);
}

float TraceValueAtAngle(float angle, int32_t column, const TraceArray& trace) {
    float fractional = 0;
    int32_t index = 0;
    bool inSpan = false;
    AngleToPointIndex(angle, trace, fractional, index, inSpan);
    // The span test comes first because it is false for an unallocated trace, whose bounds are
    // then not asked for. -100 stands for no value at this angle.
    if (!inSpan || column > trace.UBound(2)) {
        return -100.0f;
    }
    const int32_t n = CLng(trace(0, 0));
    const int32_t i = std::clamp(IntLng(fractional), 1, n);
    const float f = fractional - static_cast<float>(i);
    // Interpolates between neighbours: position 3.4 takes 0.6 of point 3 and 0.4 of point 4. The
    // last point has no neighbour and is returned as it is.
    if (f > 0.001f && i < n) {
        return (1.0f - f) * trace(i, column) + f * trace(i + 1, column);
    }
    return trace(i, column);
}

// The pointer leads into the shared list of traces, so it must not be kept across a change of that
// list. A negative active trace counts as the first.
const TraceArray* ActiveTraceData() {
    const Plot2DData& d = plot2DData();
    const auto a = static_cast<size_t>(std::max(d.ActiveTrace, 0));
    if (a >= d.traces.size() || !d.traces[a].data.isAllocated()) {
        return nullptr;
    }
    return &d.traces[a].data;
}

int32_t AngleToTracePoint(float angle) {
    const TraceArray* t = ActiveTraceData();
    if (!t) {
        return 1;
    }
    float fractional = 0;
    int32_t index = 1;
    bool inSpan = false;
    AngleToPointIndex(angle, *t, fractional, index, inSpan);
    // Index 0 from an empty trace becomes 1, so callers get a 1-based number in any case.
    return std::max(index, 1);
}

// Carries the cursor over by angle, since traces may differ in step and start. Point 11 of a
// 1-degree trace from 0 lies at 10 degrees, which is point 3 of a 5-degree trace. A negative trace
// number turns into a huge unsigned one, fails the range test and leaves the point unchanged.
int32_t MapCursorToTrace(int32_t fromTrace, int32_t toTrace, int32_t pointIndex) {
    const Plot2DData& d = plot2DData();
    const auto from = static_cast<size_t>(fromTrace);
    const auto to = static_cast<size_t>(toTrace);
    if (from >= d.traces.size() || to >= d.traces.size() || !d.traces[from].data.isAllocated() ||
        !d.traces[to].data.isAllocated()) {
        return pointIndex;
    }
    const TraceArray& f = d.traces[from].data;
    const int32_t i = std::clamp(pointIndex, 1, std::max(1, f.UBound(1)));
    float fractional = 0;
    int32_t index = 1;
    bool inSpan = false;
    AngleToPointIndex(f(i, 0), d.traces[to].data, fractional, index, inSpan);
    return std::max(index, 1);
}

TraceLineStyles& traceLineStyles() {
    static TraceLineStyles styles;
    return styles;
}

// The option is copied into the tables here, so this has to run again after it changes. Each
// printPro number is the screen number plus one.
void InitTraceLineStyles() {
    TraceLineStyles& s = traceLineStyles();
    if (plotOptions().PolLinesSolid2D) {
        s.screen = {0, 0, 0};
        s.printPro = {1, 1, 1};
    } else {
        s.screen = {0, 2, 1};
        s.printPro = {1, 3, 2};
    }
}

int32_t ComponentColorIndex(int32_t k, int32_t count) {
    // Counting k from 1, two components get colours 1 and 2 and leave 0 unused; three get 0, 1 and
    // 2.
    return count == 2 ? k : k - 1;
}

int32_t CursorColumn() {
    const Plot2DData& d = plot2DData();
    if (RecalledTraceCount() > 0) {
        return d.MultTraceColumn;
    }
    // The selection counts from 1, and a number below that means the first. One past the end falls
    // back to the first component, and an empty list to column 1.
    const auto k = static_cast<size_t>(std::max(d.SelectedComponent, 1) - 1);
    if (k < d.components.size()) {
        return d.components[k].column;
    }
    return d.components.empty() ? 1 : d.components.front().column;
}

QString CurrentGainUnitText() {
    const Plot2DData& d = plot2DData();
    if (d.SourceKind == 1) {
        return QStringLiteral("dBsw");
    }
    return d.circularField ? QStringLiteral("dBic") : QStringLiteral("dBi");
}

bool Plot2DElevationOverGround(int mode) {
    const Plot2DData& d = plot2DData();
    const bool current = d.CutLetter == QLatin1String("E") && isGroundLetter(d.GroundLetter);
    if (mode != 2 || !current) {
        return current;
    }
    // Starts at 1 because the current trace is judged by the live settings above, not by its
    // stored info.
    for (size_t i = 1; i < d.traces.size(); ++i) {
        const PlotTraceInfo& t = d.traces[i].info;
        if (!isGroundLetter(t.GroundLetter) || t.CutLetter != QLatin1String("E")) {
            return false;
        }
    }
    return true;
}

void SyncPlot2DDataFromDescription() {
    const Description& desc = curDesc();
    const DescRec& r = desc.DescRecord;
    Plot2DData& d = plot2DData();
    d.OuterRingValue = r.OuterRing;
    d.RefLevel = r.RefLevel;
    d.LinScaleRange = r.LinScaleRange;
    d.PlotAngle = r.PlotAngle;
    d.GroundWaveDist = r.GndWaveDist;
    d.GroundLetter = r.GroundLetter.text();
    const QString plotType = r.PlotTypeLetter.text();
    // A 3D plot is kept as an elevation cut with a separate flag, so code that tests the cut
    // letter treats it as elevation.
    d.CutLetter = plotType == QLatin1String("3") ? QStringLiteral("E") : plotType;
    d.PlotIs3D = plotType == QLatin1String("3");
    d.Title = r.Title.text().trimmed();
    d.SourceKind = desc.SourceKind;
    d.LenFactor = desc.LenFactor;
    d.LengthUnitText = desc.LenUnitText;
    d.CurFreqMHz = calcState().CurFreqMHz;
    d.FieldChoice = std::clamp(r.FieldsToPlot, 1, 7);
    const std::vector<FieldType>& table = FieldTypeTable();
    const auto f = static_cast<size_t>(d.FieldChoice);
    // A choice beyond the table leaves the earlier components and polarization flag in place.
    if (f < table.size()) {
        const FieldType& t = table[f];
        std::vector<PlotComponent> comps;
        for (int32_t k = 0; k < t.componentCount; ++k) {
            PlotComponent c;
            const auto i = static_cast<size_t>(k);
            c.column = i < t.patternColumns.size() ? t.patternColumns[i] : 1;
            c.name = static_cast<qsizetype>(k) < t.componentNames.size() ? t.componentNames[k]
                                                                         : QString();
            // Keep the maxima already known for the same column.
            for (const PlotComponent& old : d.components) {
                if (old.column == c.column) {
                    c.maximum = old.maximum;
                    c.maximum3D = old.maximum3D;
                }
            }
            comps.push_back(c);
        }
        // Replaced only after the loop, which still reads the old list for its maxima.
        d.components = comps;
        d.circularField = t.circularFlag;
    }
}
