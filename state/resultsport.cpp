#include "state/resultsport.h"

namespace {

// No results module: the builders do nothing and no list is shown; widths count characters.
class SilentResultsPort : public ResultsPort {
public:
    void ReportCurrents(int32_t, bool) override {}
    void ReportSourceLoad(int32_t, int32_t, bool) override {}
    void ReportFarFieldTable(int32_t, bool, bool, int32_t) override {}
    void ReportNearField(int32_t, bool, bool) override {}
    void ReportPatternAnalysis(int32_t, bool) override {}
    void ReportDescription() override {}
    int32_t nearFieldOptions() override { return 0; }
    bool checkListShown() override { return false; }
    void unloadCheckList() override {}
    void focusCheckList() override {}
    void ShowCheckList(const CheckListShow&) override {}
    double checkListTextWidth(const QString& text) override {
        return static_cast<double>(text.size());
    }
    bool virtSegListShown() override { return false; }
    void closeVirtSegList() override {}
};

SilentResultsPort g_silent;
ResultsPort* g_port = &g_silent;
}  // namespace

ResultsPort& resultsWindows() {
    return *g_port;
}

void setResultsPort(ResultsPort* port) {
    g_port = port ? port : &g_silent;
}
