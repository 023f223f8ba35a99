#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The layout of the current far-field result: its plot type and point counts (cuts, and the
// indexes of 90, 180 and 270 degrees).
struct PatternLayout {
    QString PlotTypeLetter;
    int32_t CountA = 0;
    int32_t CountB = 0;
    int32_t CountC = 0;
    int32_t NPoints = 0;
    int32_t CountD = 0;
    int32_t UpTo90 = 0;
    int32_t UpTo180 = 0;
    int32_t UpTo270 = 0;
};

// The pattern request as the plots use it: the active step (the 3D or the 2D step), whether the
// pattern is 3D, and the normalised 2D range.
struct PatternView {
    float ActiveStep = 1.0f;
    bool Is3D = false;
    float PlotStart = 0.0f;
    float PlotStop = 360.0f;
};

// The ground and plot-type letters of a recalled trace.
struct TraceInfoEntry {
    QString GroundLetter;
    QString PlotTypeLetter;
};

PatternLayout& patternLayout();
PatternView& patternView();
std::vector<TraceInfoEntry>& traceInfo();
void resetPatternState();
