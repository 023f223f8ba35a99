#pragma once

#include "files/tracefile.h"

// What the trace writer reads in the running program: the far-field result, the pattern layout
// and view, the maxima of the pattern building and the current result's trace 0.
class ProgramTracePattern : public TracePatternPort {
public:
    TraceArray buildTrace(int32_t cut, const std::vector<int32_t>& columns,
                          const QString& sliceLetter, bool fromPattern3D, int32_t shape,
                          int32_t pointCount) override;
    QString plotTypeLetter() override;
    int32_t sliceIndex() override;
    int32_t pointCount2D() override;
    int32_t cuts3D() override;
    int32_t points3D() override;
    float activePlotStep() override;
    float patternStartAngle() override;
    float patternStopAngle() override;
    float max3DGain() override;
    int32_t trace0PointCount() override;
    float trace0MaxGain() override;
    double totalSourcePower() override;
    int32_t wireLossMaterialRow() override;
    bool nearFieldResult() override;
    bool traceViewOn() override;
    bool nec4Kind() override;
    bool nec5Kind() override;
    void traceAngleSpan(const QString& letter, float& start, float& span) override;
    void setPatternDims() override;
};
