#pragma once

#include "common/varray.h"

#include <QString>

#include <array>
#include <cstdint>

// The far-field pattern request turned into angle ranges, point counts, the angles of the
// engine's pattern request and the near-field grid; and the rule that plot steps divide the
// plotted span evenly. Angles are degrees.

// a = start in 0..360, b >= a (b = a + 360 for a full circle).
void NormalizeAngleRange(float start, float stop, float& a, float& b);
// Full range "F": 0..360, or 0..180 for an elevation cut over ground; then normalised.
void SetPlotAngleRange(const QString& rangeLetter, const QString& groundType,
                       const QString& plotType, float& start, float& stop, float& a, float& b);
// Makes the request a 2D azimuth pattern.
void SetAzimuthPlotDefaults(const QString& groundType, QString& plotType, QString& rangeLetter,
                            QString& plotType2, bool& is3D, float& start, float& stop, float& a,
                            float& b, bool setFullRange);
int32_t CountPlotPoints(float start, float stop, float step, bool normalized);
// Point counts up to 90, 180 and 270 degrees.
void GetQuadrantPoints(float step, int32_t& upTo90, int32_t& upTo180, int32_t& upTo270);
void GetPatternPointCounts(bool is3D, float step, const QString& groundType,
                           const QString& plotType, int32_t& countA, int32_t& countB,
                           int32_t& countC, int32_t& nPoints, int32_t& countD, float start,
                           float stop, int32_t& upTo90, int32_t& upTo180, int32_t& upTo270);
// The angles of the engine's radiation-pattern request.
void GetRPAngles(bool is3D, const QString& groundType, const QString& plotType, float start,
                 float stop, float groundWaveDist, float step, float cutAngle,
                 QString& plotTypeCopy, int32_t& nTheta, int32_t& nPhi, float& thetaStart,
                 float& phiStart, float& thetaStep, float& phiStep, int32_t& nPoints,
                 int32_t& nCuts, float& a, float& b);
// Folds the elevation of an azimuth cut over ground into 0..180.
void FoldAzPlotElevation(float groundWaveDist, const QString& plotType, const QString& groundType,
                         float& elevation);
// The largest step not above step that divides the span (180 for 2D, 90 for 3D) evenly; a
// warning box when warn is set. Steps below the smallest allowed one (minStep for 2D, 1 degree
// for 3D) are raised to it, so the result is never 0.
float FitPlotStep(float step, bool is3D, const QString& prefix, float minStep, bool warn);
void FitStoredPlotStep(bool is3D, float maxStep, float& step2D, float& activeStep, float& step3D,
                       float minStep2D, bool warn);
// activeStep = the 3D or 2D step; then the pattern layout is recomputed.
void SetActivePlotStep(bool is3D, float step2D, float step3D, float& activeStep);
// 2 for "E", else 1; an empty letter means the description's plot type.
int PlotTypeIndex(const QString& letter);
// 0: the description's elevation cut over ground; 1: the last calculated pattern's; 2: that and
// every recalled trace too.
bool IsElevationOverGround(int mode);
// Point counts of the near-field grid (range(coordinate 1..3; 1 start, 2 stop, 3 step)); the
// total, -1 when it exceeds limit. counts, when given, receives (total, n1, n2, n3).
int32_t NFGridPoints(const VArray<float, 2>& range, int32_t limit,
                     std::array<int32_t, 4>* counts = nullptr);

// Recomputes the current pattern layout from the active step, the description's ground and plot
// type and the 3D flag.
void SetPatternDims();
