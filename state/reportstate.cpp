#include "state/reportstate.h"

namespace {

// No text windows: nothing is shown, no window stands anywhere, the range dialog is cancelled.
class SilentReportWindowPort : public ReportWindowPort {
public:
    void ShowReportWindow(int32_t, bool, const QString&, int32_t) override {}
    bool reportWindowPos(const QString&, int32_t& left, int32_t& top) override {
        left = -1;
        top = -1;
        return false;
    }
    void setBusyPointer(bool) override {}
    void GetTableRange(QString&, bool& cancelled, float&, float&) override { cancelled = true; }
};

SilentReportWindowPort g_silentWindows;
ReportWindowPort* g_windows = &g_silentWindows;

}  // namespace

int32_t& AutoReportOptions() {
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
