#pragma once

#include <QString>

#include <cstdint>

// What the pattern code of the results subsystem contributes to BuildPatternArrays. The program
// installs its own at start; until then each call only logs that nothing is installed.
class PatternBuildPort {
public:
    virtual ~PatternBuildPort() = default;
    // Finds the pattern maxima of the field types (points, cuts, ground-wave flag, ground letter).
    virtual void FindPatternMaxima(int32_t points, int32_t cuts, int32_t groundWave,
                                   const QString& groundLetter) = 0;
    // Builds the trace of the current 2D result as trace 0.
    virtual void BuildCurrentTrace() = 0;
};
PatternBuildPort& patternBuilder();
void setPatternBuildPort(PatternBuildPort* port);
