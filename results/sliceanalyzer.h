#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>
#include <vector>

// The figures of merit of one 2-D pattern trace: maximum gain and its angle, front/back and
// front/side ratios, the -3 dB beamwidth with its two angles, and the strongest other lobe.
// One instance analyses one trace once. Every gain is rounded to 0.01 dB before anything is
// compared. -100 marks a missing gain, ratio, beamwidth or angle; -250 a missing sidelobe.
//
// A trace is (point 0..P, component 0..K): (0, 0) the point count, (j, 0) the angle of point j,
// (j, c) the value of component c at point j.
class SliceAnalyzer {
public:
    void Analyze(float startAngle, float stopAngle, float step, int32_t column,
                 const VArray<float, 2>& trace, bool quick, float& maxGain, float& maxAngle,
                 float& frontBack, float& frontSide, float& beamwidth, float& upperAngle,
                 float& lowerAngle, float& lobeGain, float& lobeAngle);

private:
    void FindMax(float& maxGain, float& maxAngleOfTrace, float& maxAngle, int32_t& maxIndex,
                 float& minGain, float& minAngle, bool useList, const std::vector<int32_t>& list,
                 float tolerance) const;
    int32_t PeakCentre(int32_t index, bool bothWays, float tolerance) const;
    int32_t LargestOfFlatTop(int32_t index, float tolerance) const;
    int32_t WrapPointIndex(int32_t index, int32_t span) const;
    void FrontBackSide(float maxGain, float maxAngle, float& frontBack, float& frontSide) const;
    void Beamwidth(float maxGain, float maxAngle, float minGain, float& beamwidth,
                   float& upperAngle, float& lowerAngle) const;
    float FindLevelAngle(const QString& direction, float maxGain, float maxAngle,
                         float level) const;
    void FindSidelobe(int32_t startIndex, float& lobeGain, float& lobeAngle, float tolerance) const;
    void NeighbourPoints(int32_t& index) const;
    bool AngleInRange(float angle) const;
    float NearestPoint(float angle) const;
    bool IsFullCircle() const;
    float value(int32_t point) const;

    bool IsFull = false;
    int32_t Column = 1;
    int32_t FirstPoint = 1;
    int32_t PointCount = 0;
    float StopAngle = 0;
    float StartAngle = 0;
    VArray<float, 2> Trace;
    VArray<float, 2> Unrounded;  // the caller's trace as it came
    float Step = 1;
};

// The angle brought into 0..360: strict gives 0..below 360.
float SliceWrapAngle(float angle, bool strict);
// x rounded to a multiple of q (an exact half rounds down), as a 32-bit float.
float SliceRoundTo(float x, float q);
