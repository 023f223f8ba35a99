#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>

// What the common services ask of the plot and antenna-view windows. The plot module installs
// its implementation at start; until then (and in tests that install nothing) no plot is open and
// every call does nothing. Colour and size tables are handed over whole; the receiver copies them.
class PlotPort {
public:
    virtual ~PlotPort() = default;

    virtual void Set2DPlotColors(const VArray<int32_t, 1>& colours,
                                 const VArray<int32_t, 1>& traceColours) = 0;
    virtual void Set2DPlotSizes(const VArray<int32_t, 1>& sizes) = 0;
    virtual void Set3DPlotColors(const VArray<int32_t, 1>& colours) = 0;
    virtual void Set3DPlotSizes(const VArray<int32_t, 1>& sizes) = 0;
    virtual void SetViewAntennaColors(const VArray<int32_t, 1>& colours) = 0;
    virtual void SetViewAntennaSizes(const VArray<int32_t, 1>& sizes) = 0;
    virtual void SetSWRPlotColors(const VArray<int32_t, 1>& colours) = 0;
    virtual void SetSWRPlotSizes(const VArray<int32_t, 1>& sizes) = 0;

    // The antenna view recomputes its current scale at its next drawing.
    virtual void invalidateViewScale() = 0;
    // The 2D plot shows the current result (trace index 0).
    virtual void showCurrentResultTrace() = 0;
    // Recomputes the far-field pattern column of the selected field type.
    virtual void CurrentFieldColumn() = 0;

    // The plot windows by role (their Tag): "2" 2D pattern, "3" 3D pattern, "S" SWR graph, "V"
    // antenna view.
    virtual bool isPlotShown(const QString& role) = 0;
    virtual void unloadPlot(const QString& role) = 0;
    // Redraws the antenna view.
    virtual void ShowViewAntenna(bool redraw, bool flag) = 0;
    // Updates the unit captions of the antenna view's wire tools.
    virtual void UpdateWireOpsUnits() = 0;
    // Redraws the data panel of the 2D plot.
    virtual void Draw2DDataPanel() = 0;
    // Lets the 2D plot load the per-step pattern files of a frequency sweep as traces again.
    virtual void clearSweepTraceBlock() = 0;
    // Index conversions of the 2D cursor and the refresh of the displayed pattern layout.
    virtual int32_t AzIndexToBearingIndex(int32_t position) = 0;
    virtual int32_t WrapAngleIndex(int32_t position) = 0;
    virtual void SyncDisplayedPatternLayout() = 0;
};

// The port in use (never null).
PlotPort& plots();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setPlotPort(PlotPort* port);

// The port in use until the plot module installs its own: no plot window is open. Tests derive
// their recording fakes from it.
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
