#include "app/ui/programdispatch.h"

#include "app/commanddispatch.h"
#include "calc/geomcheck.h"
#include "calc/rundriver.h"
#include "calc/ui/frmcalcprogress.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/sessionlog.h"
#include "files/undo.h"
#include "geometry/geomports.h"
#include "geometry/splitwires.h"
#include "model/description.h"
#include "state/resultstate.h"
#include "app/ui/frmmainmenu.h"
#include "common/ui/formhelpers.h"
#include "results/reportwriter.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmnfsetup.h"

namespace {

// The geometry tools' host for one conversion: the junction findings of the calculation's own
// geometry check.
class JunctionHost : public GeomHostPort {
public:
    std::vector<GeomFinding> CheckGeometryFindings(int32_t limit) override {
        bool problems = false;
        bool warningsOnly = false;
        bool junctions = false;
        VArray<QString, 1> lines;
        VArray<int32_t, 1> colors;
        std::vector<VArray<int32_t, 1>> rows;
        CheckGeometry(curDesc().DescRecord.NWires, problems, lines, colors, 0, true, true, 0,
                      warningsOnly, limit, rows, junctions);
        std::vector<GeomFinding> found;
        for (const VArray<int32_t, 1>& row : rows) {
            found.push_back({row(1), row(2), row(3), row(4), row(5)});
        }
        return found;
    }
};

}  // namespace

void ProgramDispatchServices::RunCalculation(bool sweep) {
    RunDriverState& run = runDriverState();
    if (sweep && CEHasCapability(capExternal)) {
        run.ExtSweepBar = true;
    }
    bool cancelled = false;
    ShowCalcProgress(sweep, false, cancelled);
    DispatchState& st = dispatchState();
    st.CalcRunState = calcResults().DataStatus;
    if (run.EngineOutputOffered) {
        run.EngineOutputOffered = false;
        st.EngineOutputViewed = true;
    }
}

void ProgramDispatchServices::UnloadProgressWindow() {
    // The progress window is modal and has left by the time RunCalculation returns.
}

void ProgramDispatchServices::RunWireOp(int32_t op) {
    if (op != 45) {
        LogLine(QStringLiteral("RunWireOp %1 is not available in this version").arg(op));
        MsgBox(QStringLiteral("This wire operation is not available in this version."),
               mb::OKOnly | mb::Exclamation);
        return;
    }
    JunctionHost host;
    GeomHostPort* previous = &geomHost();
    setGeomHostPort(&host);
    SnapshotTag tag{4, 'G', 0, 45, 0, 0};
    ::WriteUndoTmp(tag);
    ConvertSegJctnIntersections();
    setGeomHostPort(previous);
}

void ProgramDispatchServices::BringResultWinForward(int32_t kind) {
    if (frmEditor* w = ResultWin(kind)) {
        w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

void ProgramDispatchServices::EditNearFieldSetup(bool& cancelled) {
    ::EditNearFieldSetup(cancelled);
}

void ProgramDispatchServices::OpenFileInEditor(const QString& path) {
    // View File: read-only; an empty path asks for the file.
    ::OpenFileInEditor(path, true, true, true, false, false, 0);
}

void ProgramDispatchServices::ReportFreqSweep() {
    ::ReportFreqSweep();
}

void ProgramDispatchServices::SetPlotButton(int32_t code) {
    if (auto* cc = qobject_cast<frmMainMenu*>(controlCenterWindow())) {
        cc->SetPlotButton(code);
    }
}
