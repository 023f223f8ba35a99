#include "common/ui/formhelpers.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmswrplot.h"
#include "plot/ui/frmviewant.h"

#include "common/dialogport.h"
#include "common/notavailable.h"
#include "common/plotport.h"
#include "common/plotsettings.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "plot/plotfeed.h"
#include "plot/plotlayout.h"
#include "plot/recalledtraces.h"
#include "state/patternlayout.h"
#include "state/plotcursor.h"

namespace {

// The antenna view (not built yet) computes its scale and unit captions afresh when it is next
// drawn; it takes the mark with TakeViewScaleStale.
bool g_viewScaleStale = false;
// Set once a finished sweep's pattern files were read as traces; cleared when the plots go
// stale.
bool g_sweepTracesBlocked = false;

}  // namespace

void LoadSweepTracesOnce() {
    // The pattern files of a finished frequency sweep are read once per set of results.
    if (!g_sweepTracesBlocked && LoadSweepPatternTraces() > 0) {
        g_sweepTracesBlocked = true;
    }
}

void ShowPlotWindow(const QString& role, bool resetCursor) {
    if (role == QLatin1String("2")) {
        Show2DPlot();
        return;
    }
    if (role == QLatin1String("3")) {
        Show3DPlot(resetCursor);
        return;
    }
    if (role == QLatin1String("V")) {
        ShowViewAntennaWindow();
        return;
    }
    if (role == QLatin1String("S")) {
        ShowSWRPlot(true);
        return;
    }
    NotAvailable(QStringLiteral("The plot window ") + role,
                 QStringLiteral("ShowPlotWindow ") + role);
}

void RedrawPlotWindow(const QString& role) {
    if (role == QLatin1String("2") && Plot2DOpen()) {
        LoadPlotDataFromResults();
        frm2DPlot()->SyncPanelsAndViewMenu();
        frm2DPlot()->relayoutAndRedraw();
    } else if (role == QLatin1String("3") && Plot3DOpen()) {
        LoadPlotDataFromResults();
        frm3DPlot()->relayoutAndRedraw();
        ReinitPatternBars();
    } else if (role == QLatin1String("V") && ViewAntennaOpen()) {
        frmVAPlot()->RedrawViewAntenna();
    } else if (role == QLatin1String("S")) {
        RedrawSWRWindow();
    }
}

void BringPlotWindowForward(const QString& role) {
    FrmPlot* w = role == QLatin1String("2")   ? frm2DPlot()
                 : role == QLatin1String("3") ? frm3DPlot()
                                              : nullptr;
    if (role == QLatin1String("V") && frmVAPlot()) {
        frmVAPlot()->showNormal();
        frmVAPlot()->raise();
        activateUnlessRequest(frmVAPlot());
        return;
    }
    if (role == QLatin1String("S") && frmSWRPlot()) {
        frmSWRPlot()->showNormal();
        frmSWRPlot()->raise();
        activateUnlessRequest(frmSWRPlot());
        return;
    }
    if (w) {
        w->showNormal();
        w->raise();
        activateUnlessRequest(w);
    }
}

bool PlotWindowShown(const QString& role) {
    return (role == QLatin1String("2") && Plot2DOpen()) ||
           (role == QLatin1String("3") && Plot3DOpen()) ||
           (role == QLatin1String("V") && ViewAntennaOpen()) ||
           (role == QLatin1String("S") && SWRPlotOpen());
}

void UnloadPlotWindow(const QString& role) {
    if (role == QLatin1String("2")) {
        Unload2DPlot();
    } else if (role == QLatin1String("3")) {
        Unload3DPlot();
    } else if (role == QLatin1String("V")) {
        UnloadViewAntenna();
    } else if (role == QLatin1String("S")) {
        UnloadSWRPlot();
    }
}

void SetPlotWindowCaptions() {
    for (FrmPlot* w : {frm2DPlot(), frm3DPlot()}) {
        if (w) {
            w->SetPlotCaption();
        }
    }
    if (FrmViewAnt* v = frmVAPlot()) {
        v->SetPlotCaption();
    }
    if (FrmSWRPlot* w = frmSWRPlot()) {
        w->SetPlotCaption();
    }
}

namespace {

void copyTable(const VArray<int32_t, 1>& from, VArray<int32_t, 1>& to) {
    if (&from != &to) {
        to = from;
    }
}

// The bar geometry of the current pattern: azimuth and elevation cut points and the 90- and
// 180-degree indexes of the results' pattern layout, bearings from the settings.
BarGeometry currentBarGeometry() {
    const PatternLayout& l = patternLayout();
    BarGeometry g;
    g.bear = cfg().Bear;
    g.index90 = l.UpTo90;
    g.index180 = l.UpTo180;
    g.azPoints = l.CountA;
    g.elPoints = l.CountC;
    g.letter = plotCursor().DisplayedPlotType;
    return g;
}

class QtPlotPort : public PlotPort {
public:
    void Set2DPlotColors(const VArray<int32_t, 1>& colours,
                         const VArray<int32_t, 1>& traceColours) override {
        copyTable(colours, plotTables().Plot2DColors);
        copyTable(traceColours, plotTables().Plot2DTraceColors);
    }
    void Set2DPlotSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().Plot2DSizes);
    }
    void Set3DPlotColors(const VArray<int32_t, 1>& colours) override {
        copyTable(colours, plotTables().Plot3DColors);
    }
    void Set3DPlotSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().Plot3DSizes);
    }
    void SetViewAntennaColors(const VArray<int32_t, 1>& colours) override {
        copyTable(colours, plotTables().ViewAntennaColors);
    }
    void SetViewAntennaSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().ViewAntennaSizes);
    }
    void SetSWRPlotColors(const VArray<int32_t, 1>& colours) override {
        copyTable(colours, plotTables().SWRColors);
    }
    void SetSWRPlotSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().SWRSizes);
    }
    void invalidateViewScale() override { g_viewScaleStale = true; }
    void showCurrentResultTrace() override { SelectCurrentResultTrace(); }
    void CurrentFieldColumn() override {
        // The field choice may have changed: its components and the multi-trace column.
        SyncPlot2DDataFromDescription();
        ApplyMultTraceField();
    }
    bool isPlotShown(const QString& role) override { return PlotWindowShown(role); }
    void unloadPlot(const QString& role) override { UnloadPlotWindow(role); }
    void ShowViewAntenna(bool redraw, bool flag) override {
        (void)flag;
        if (redraw && !ViewAntennaOpen()) {
            return;
        }
        ShowViewAntennaWindow(!redraw);
    }
    void UpdateWireOpsUnits() override {
        g_viewScaleStale = true;
        UpdateViewWireOpsUnits();
    }
    int32_t AzIndexToBearingIndex(int32_t position) override {
        return ::AzIndexToBearingIndex(position, currentBarGeometry());
    }
    int32_t WrapAngleIndex(int32_t position) override {
        return ::WrapAngleIndex(position, currentBarGeometry());
    }
    void Draw2DDataPanel() override {
        if (FrmPlot* w = frm2DPlot()) {
            ::Draw2DDataPanel(w->view(), 2, nullptr, false, false);
        }
    }
    void clearSweepTraceBlock() override { g_sweepTracesBlocked = false; }
    // Called by the plot cursor reset after new pattern data: the next 2D redraw and the next
    // highlight put the cursor on the maximum; the old highlight is gone with the old data.
    void SyncDisplayedPatternLayout() override {
        // New results: the recalled traces go, as the old results' sweep traces would mislead.
        Plot2DData& d = plot2DData();
        if (d.traces.size() > 1) {
            d.traces.resize(1);
        }
        d.ActiveTrace = 0;
        d.PendingCursorReset = true;
        Plot3DState& s = plot3DState();
        s.CursorToMaxPending = true;
        s.HighlightOn = false;
    }
};

}  // namespace

bool TakeViewScaleStale() {
    const bool stale = g_viewScaleStale;
    g_viewScaleStale = false;
    return stale;
}

void installPlotPort() {
    static QtPlotPort port;
    setPlotPort(&port);
}
