#include "state/patternbuildport.h"

namespace {

PatternBuildPort g_silentPatternBuilder;
PatternBuildPort* g_patternBuilder = &g_silentPatternBuilder;

}  // namespace

PatternBuildPort& patternBuilder() {
    return *g_patternBuilder;
}

void setPatternBuildPort(PatternBuildPort* port) {
    g_patternBuilder = port != nullptr ? port : &g_silentPatternBuilder;
}
