/*
 * Answers window, dialog and file requests while no services are installed. Requests whose effect
 * the user would expect to see log one line, while redraws, captions and bring-forward calls are
 * dropped silently. A request with output arguments sets all of them, so the caller does not go on
 * with stale values. Checks and rules that are not overridden here come from AppDispatchServices.
 */
#include "app/dispatchservices.h"

#include "app/rundispatcher.h"
#include "common/sessionlog.h"

namespace {

// Without installed windows (tests that install nothing) the checks and rules still run; a window
// or dialog asked for writes that none is installed and answers as not done.
class UnsetDispatchServices final : public AppDispatchServices {
public:
    void RunCalculation(bool) override { unset("RunCalculation"); }
    void UnloadProgressWindow() override {}
    void RunWireOp(int32_t) override { unset("RunWireOp"); }
    void Show2DPlot() override { unset("Show2DPlot"); }
    void Show3DPlot(bool) override { unset("Show3DPlot"); }
    void ShowSWRPlot() override { unset("ShowSWRPlot"); }
    void Redraw2DPlot() override {}
    void Redraw3DPlot() override {}
    void RedrawSWRPlot() override {}
    void RedrawViewAntenna() override {}
    bool ViewShowsPattern() override { return false; }
    void SetPlotCaptions(const QString&) override {}
    void BringResultWinForward(int32_t) override {}
    void BringPlotForward(const QString&) override {}
    void SetPlotButton(int32_t) override {}
    void ShowWireLossDialog(bool& ok) override {
        unset("ShowWireLossDialog");
        ok = false;
    }
    // Sets both ok to false and cancelled to true, so a caller that tests either one sees that no
    // sweep was set up.
    void ShowFrequencySweepDialog(bool, bool& ok, bool& cancelled, bool& toggled) override {
        unset("ShowFrequencySweepDialog");
        ok = false;
        cancelled = true;
        toggled = false;
    }
    void EditNearFieldSetup(bool& cancelled) override {
        unset("EditNearFieldSetup");
        cancelled = true;
    }
    // Answers like a cancelled dialog with no change bits set, so the caller finds nothing to act
    // on.
    void ShowDescOptions(bool& cancelled, int32_t& changeWord, bool& fieldTypeChanged,
                         bool& tableKindChanged) override {
        unset("ShowDescOptions");
        cancelled = true;
        changeWord = 0;
        fieldTypeChanged = false;
        tableKindChanged = false;
    }
    void ShowSDCInfo(bool) override { unset("ShowSDCInfo"); }
    void EditAntNotes() override { unset("EditAntNotes"); }
    void OpenFileInEditor(const QString&) override { unset("OpenFileInEditor"); }
    void ReportFreqSweep() override { unset("ReportFreqSweep"); }
    // The nonzero status alone says that nothing was opened; cancelled stays false because no user
    // declined.
    void OpenDescription(const VVariant&, bool, int32_t, int32_t& status, bool& cancelled,
                         bool& reportFailure) override {
        unset("OpenDescription");
        status = -1;
        cancelled = false;
        reportFailure = false;
    }
    // Failed rather than cancelled: nothing was saved, and no user chose to stop.
    void SaveDescriptionAs(bool& cancelled, bool& failed) override {
        unset("SaveDescriptionAs");
        cancelled = false;
        failed = true;
    }
    // Here failed carries the outcome; status stays 0 and gives no reason.
    void EnterTraceView(const QString&, bool, bool& failed, int32_t& status) override {
        unset("EnterTraceView");
        failed = true;
        status = 0;
    }
    void LeaveTraceView(bool& failed) override {
        unset("LeaveTraceView");
        failed = true;
    }
    void OpenTrace(const QString&, bool& failed) override {
        unset("OpenTrace");
        failed = true;
    }

private:
    static void unset(const char* what) {
        LogLine(QStringLiteral("*** Error: no window is installed for ") + QLatin1String(what));
    }
};

UnsetDispatchServices g_defaultServices;
DispatchServices* g_services = nullptr;

}  // namespace

// Chosen anew at each call, so a reference kept across setDispatchServices still points to the
// earlier object.
DispatchServices& dispatchServices() {
    return g_services ? *g_services : g_defaultServices;
}

void setDispatchServices(DispatchServices* services) {
    g_services = services;
}
