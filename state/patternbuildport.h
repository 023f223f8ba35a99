#pragma once

#include <QString>

#include <cstdint>

// What the pattern code of the results subsystem contributes to BuildPatternArrays; installed by
// that subsystem, silent until then.
class PatternBuildPort {
public:
    virtual ~PatternBuildPort() = default;
    // Finds the pattern maxima of the field types (points, cuts, ground-wave flag, ground letter).
    virtual void FindPatternMaxima(int32_t points, int32_t cuts, int32_t groundWave,
                                   const QString& groundLetter) {
        (void)points;
        (void)cuts;
        (void)groundWave;
        (void)groundLetter;
    }
    // Builds the trace of the current 2D result as trace 0.
    virtual void BuildCurrentTrace() {}
};
PatternBuildPort& patternBuilder();
void setPatternBuildPort(PatternBuildPort* port);
