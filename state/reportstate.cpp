/*
 * Shares the report options, the report window port and the far-field table range between report
 * code and windows.
 */
#include "state/reportstate.h"

namespace {

SilentReportWindowPort g_silentWindows;
ReportWindowPort* g_windows = &g_silentWindows;

}  // namespace

int32_t& AutoReportOptions() {
    // -1 has every bit set, so nothing is left out until a caller clears a bit.
    static int32_t options = -1;
    return options;
}

ReportWindowPort& reportWindows() {
    return *g_windows;
}

void setReportWindowPort(ReportWindowPort* port) {
    g_windows = port ? port : &g_silentWindows;
}

FarFieldRangeState& farFieldRange() {
    static FarFieldRangeState range;
    return range;
}
