/*
 * Keeps layout, view and recalled traces in one object, so a single assignment resets all three
 * together.
 */
#include "state/patternlayout.h"

namespace {

struct PatternState {
    PatternLayout layout;
    PatternView view;
    std::vector<TraceInfoEntry> traces;
};

PatternState& state() {
    static PatternState s;
    return s;
}

}  // namespace

PatternLayout& patternLayout() {
    return state().layout;
}
PatternView& patternView() {
    return state().view;
}
std::vector<TraceInfoEntry>& traceInfo() {
    return state().traces;
}
void resetPatternState() {
    // Drops the trace entries, so references to single entries do not survive this.
    state() = PatternState{};
}
