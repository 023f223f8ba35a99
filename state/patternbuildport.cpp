#include "state/patternbuildport.h"

#include "common/sessionlog.h"

namespace {

// Stands in while nothing is installed: no maxima and no trace, and the log says why.
class UnsetPatternBuilder : public PatternBuildPort {
public:
    void FindPatternMaxima(int32_t, int32_t, int32_t, const QString&) override {
        LogLine(QStringLiteral(
            "*** Error: the pattern build port is not installed (FindPatternMaxima)"));
    }
    void BuildCurrentTrace() override {
        LogLine(QStringLiteral(
            "*** Error: the pattern build port is not installed (BuildCurrentTrace)"));
    }
};
UnsetPatternBuilder g_unsetPatternBuilder;
PatternBuildPort* g_patternBuilder = &g_unsetPatternBuilder;

}  // namespace

PatternBuildPort& patternBuilder() {
    return *g_patternBuilder;
}

void setPatternBuildPort(PatternBuildPort* port) {
    g_patternBuilder = port != nullptr ? port : &g_unsetPatternBuilder;
}
