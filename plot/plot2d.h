#pragma once

#include "common/varray.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The 2D pattern plot: what it reads, its geometry, the gain scale and the grid, and the angle
// arithmetic on traces. The drawing itself is in plot/ui/plot2ddraw.

// A pattern cut: (0, 0) point count, (j, 0) angle of point j in degrees, (0, c) the maximum of
// column c, (j, c) the value in dB (-100.99 missing).
using TraceArray = VArray<float, 2>;

inline constexpr float kNoGain = -100.99f;
inline constexpr float kAutoOuterRing = 1304.0f;

struct PlotTraceInfo {
    float Frequency = 0;  // MHz
    float FixedAngle = 0;
    float Step = 0;
    float StartAngle = 0;
    float StopAngle = 0;
    QString FileName;
    bool SweepMark = false;
    bool SliceMark = false;
    bool GroundWave = false;
    QString Title;
    QString GroundLetter;
    QString CutLetter = QStringLiteral("A");
    int32_t SourceKind = 0;
};

struct PlotTrace {
    TraceArray data;
    PlotTraceInfo info;
    bool hasField = true;   // the trace holds the displayed field
    int32_t colorSlot = 1;  // recalled-trace colour slot 1..10
};

// One field component of the field choice.
struct PlotComponent {
    int32_t column = 1;  // column of the trace
    QString name;
    float maximum = kNoGain;    // over the whole calculated pattern
    float maximum3D = kNoGain;  // 3D maximum of the field type for this component
};

// The figures of the last slice analysis; -100 marks what was not found.
struct SliceFigures {
    float maxGain = -100;
    float maxAngle = 0;
    float frontBack = -100;
    float frontSide = -100;
    float beamwidth = -100;
    float upper3dB = -100;
    float lower3dB = -100;
    float sidelobeGain = -100;
    float sidelobeAngle = 0;
};
using SliceAnalyzerFn = std::function<void(float start, float stop, float step, int32_t column,
                                           const TraceArray& trace, SliceFigures& out)>;

// Everything the 2D plot reads of the description, the results and the traces. The program fills
// it from the live tables; tests fill it directly.
struct Plot2DData {
    bool FFResultsPresent = false;
    bool PlotIs3D = false;
    std::vector<PlotTrace> traces;  // 0 the current result, 1.. recalled
    int32_t FieldChoice = 1;
    std::vector<PlotComponent> components;  // of the field choice
    bool circularField = false;
    // Recalled traces: the column and name of the multi-trace field in force.
    int32_t MultTraceColumn = 1;
    QString MultTraceFieldName;
    // The displayed layout.
    QString CutLetter = QStringLiteral("A");
    int32_t CursorIndex = 1;
    int32_t SliceIndex = 1;
    float PatternStepDeg = 5;
    // The calculated cut of the primary trace.
    float SpanStart = 0;
    float SpanStop = 360;
    // From the description.
    float OuterRingValue = kAutoOuterRing;
    float RefLevel = 0;
    float LinScaleRange = 40;
    float PlotAngle = 0;  // fixed angle of the cut (observation height with a ground wave)
    float GroundWaveDist = 0;
    QString GroundLetter = QStringLiteral("F");
    int32_t SourceKind = 0;
    QString Title;
    float CurFreqMHz = 0;
    bool NoGroundWaveAllowed = false;
    QString LengthUnitText = QStringLiteral("m");
    float LenFactor = 1;
    bool TraceViewMode = false;
    // Cursor and trace choice.
    int32_t SelectedComponent = 1;
    int32_t ActiveTrace = 0;
    bool PendingCursorReset = false;
    // The pattern-slice analyser of the results subsystem; without one only the maximum is found.
    SliceAnalyzerFn analyzer;
};
Plot2DData& plot2DData();
void resetPlot2DData();

int32_t RecalledTraceCount();

// Set by the layout and read by every drawing step.
struct Plot2DGeometry {
    double PlotRadiusX = 100;
    double PlotRadiusY = 100;
    int32_t PlotCentreX = 0;
    int32_t PlotCentreY = 0;
    float PlotTextHeight = 0.05f;
    float CursorBaseSize = 3;
    bool HalfPlot = false;
    float OuterRingInUse = 0;
};
Plot2DGeometry& plot2DGeometry();

// Plot units of a value d dB relative to the outer ring at angle degrees.
void PolarPoint(float d, float angle, float& x, float& y);
float PolarRadius(float d);
float PlotToPixelX(float x);
float PlotToPixelY(float y);

// Rings of the grid: labelled rings and tick rings with their dB values and radii, and how many
// labelled rings carry labels.
struct PolarRings {
    std::vector<float> labelDb, labelR;
    std::vector<float> tickDb, tickR;
    int32_t lastLabelled = 0;  // labels for rings 0..lastLabelled
};
PolarRings BuildPolarRings();

// Format(value, "0.##") without a trailing separator, "+" unless "0" or negative.
QString FormatRingLabel(float value);
struct RingLabel {
    QString text;
    float radius = 0;
};
// The ring labels that are drawn (spacing and minimum radius applied), the first with its unit.
std::vector<RingLabel> RingLabels(const PolarRings& rings, const QString& gainUnitText);

float AutoOuterRingValue();
void UpdateAutoOuterRing(bool& changed);

// The angle span of a trace.
void TraceAngleSpan(const TraceArray& trace, int32_t& n, float& step, float& start, float& stop);
bool AngleInSpan(float angle, float start, float stop, float tolerance);
void AngleToPointIndex(float angle, const TraceArray& trace, float& fractional, int32_t& index,
                       bool& inSpan);
float TraceValueAtAngle(float angle, int32_t column, const TraceArray& trace);
int32_t AngleToTracePoint(float angle);
int32_t MapCursorToTrace(int32_t fromTrace, int32_t toTrace, int32_t pointIndex);

// Line styles by colour index 0 Total, 1 Horizontal, 2 Vertical: [0] screen and printer,
// [1] print control.
struct TraceLineStyles {
    std::array<int32_t, 3> screen{0, 2, 1};
    std::array<int32_t, 3> printPro{1, 3, 2};
};
TraceLineStyles& traceLineStyles();
void InitTraceLineStyles();

// Colour index of component k of count (slot = index + 1).
int32_t ComponentColorIndex(int32_t k, int32_t count);
// The column the cursor follows: the multi-trace column with recalled traces, else that of the
// selected component.
int32_t CursorColumn();
const TraceArray* ActiveTraceData();
// The gain unit text of the current result ("dBi", "dBic", "dBsw").
QString CurrentGainUnitText();
// The plot is the upper half only: the current result and every recalled trace are elevation
// cuts over ground (mode 2); mode 1 the current result alone.
bool Plot2DElevationOverGround(int mode);

// Takes the description's plot values (outer ring, reference level, linear range, fixed angle,
// ground, cut letter, field choice and its component names and columns, units, frequency) into
// plot2DData(). Traces, maxima and the analyser are the results subsystem's to fill.
void SyncPlot2DDataFromDescription();
