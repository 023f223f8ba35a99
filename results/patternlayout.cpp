/*
 * Keeps the pattern layout, view and trace list in one function-local static that the accessors
 * hand out by reference, and derives the layout's counts from the description and the view.
 */
#include "results/patternlayout.h"

#include "common/plotangles.h"
#include "model/description.h"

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
    // Assigns in place, so references obtained earlier from the accessors stay valid.
    state() = PatternState{};
}

void SetPatternDims() {
    const DescRec& rec = curDesc().DescRecord;
    PatternLayout& p = patternLayout();
    const PatternView& v = patternView();
    // A plot type set in the layout takes precedence over the description's.
    GetPatternPointCounts(v.Is3D, v.ActiveStep, rec.GroundLetter.text(),
                          p.PlotTypeLetter.isEmpty() ? rec.PlotTypeLetter.text() : p.PlotTypeLetter,
                          p.CountA, p.CountB, p.CountC, p.NPoints, p.CountD, v.PlotStart,
                          v.PlotStop, p.UpTo90, p.UpTo180, p.UpTo270);
}
