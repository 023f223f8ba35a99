#include "common/plotport.h"

namespace {

class SilentPlotPort : public PlotPort {
public:
    void Set2DPlotColors(const VArray<int32_t, 1>&, const VArray<int32_t, 1>&) override {}
    void Set2DPlotSizes(const VArray<int32_t, 1>&) override {}
    void Set3DPlotColors(const VArray<int32_t, 1>&) override {}
    void Set3DPlotSizes(const VArray<int32_t, 1>&) override {}
    void SetViewAntennaColors(const VArray<int32_t, 1>&) override {}
    void SetViewAntennaSizes(const VArray<int32_t, 1>&) override {}
    void SetSWRPlotColors(const VArray<int32_t, 1>&) override {}
    void SetSWRPlotSizes(const VArray<int32_t, 1>&) override {}
    void invalidateViewScale() override {}
    void showCurrentResultTrace() override {}
    void CurrentFieldColumn() override {}
    bool isPlotShown(const QString&) override { return false; }
    void unloadPlot(const QString&) override {}
    void ShowViewAntenna(bool, bool) override {}
    void UpdateWireOpsUnits() override {}
    void Draw2DDataPanel() override {}
    void clearSweepTraceBlock() override {}
    int32_t AzIndexToBearingIndex(int32_t position) override { return position; }
    int32_t WrapAngleIndex(int32_t position) override { return position; }
    void SyncDisplayedPatternLayout() override {}
};

SilentPlotPort g_silent;
PlotPort* g_port = &g_silent;

}  // namespace

PlotPort& plots() {
    return *g_port;
}

void setPlotPort(PlotPort* port) {
    g_port = port ? port : &g_silent;
}
