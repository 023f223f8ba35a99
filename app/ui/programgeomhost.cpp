/*
 * Gives the geometry tools their access to the undo store, the windows, the input dialog and the
 * calculation's checks. Most methods hand their arguments on to a function of the same name or to
 * a window, if one is up; the work done here is in converting between the tools' types and those
 * of the dialog and the geometry check. No state is kept between calls, and the description worked
 * on is the current one.
 */
#include "app/ui/programgeomhost.h"

#include "app/asciiwires.h"

#include "app/inputdialog.h"
#include "calc/geomcheck.h"
#include "calc/segcheck.h"
#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "editors/ui/editorwindows.h"
#include "files/undo.h"
#include "model/description.h"
#include "model/virtsegusers.h"
#include "plot/ui/frmviewant.h"
#include "results/ui/programfileservices.h"
#include "state/resultsport.h"

void ProgramGeomHost::WriteUndoTmp(const std::array<int32_t, 6>& record) {
    // The store gets a local copy, since the caller's record is const and cannot be handed on as a
    // modifiable tag.
    SnapshotTag tag = record;
    ::WriteUndoTmp(tag);
}

void ProgramGeomHost::AddUndo(const QString& caption, bool rename, int32_t kind, int32_t sub,
                              const QString& callerPath) {
    ::AddUndo(caption, rename, kind, sub, callerPath);
}

void ProgramGeomHost::ReopenObjWindows(int32_t mask1, int32_t mask2) {
    // The two masks are joined into one set of window kinds: 2 and 4 give 6. A -1 in either has
    // all bits set and stands for the whole set, whatever the other holds.
    const int32_t kinds = mask1 == -1 || mask2 == -1 ? -1 : (mask1 | mask2);
    ProgramGridEnvironment().ReopenObjWindows(kinds);
}

bool ProgramGeomHost::VirtSegListOpen() {
    return virtSegListWindow() != nullptr;
}

void ProgramGeomHost::reshowVirtSegList() {
    // The list window of the virtual-segment listing replaces the one shown.
    ShowVirtSegConnections(curDesc());
}

// The mode is ignored: the view's panel is refreshed in the same way for each value, and nothing
// happens without a view.
void ProgramGeomHost::UpdateViewDataPanel(int /*mode*/) {
    if (FrmViewAnt* view = frmVAPlot()) {
        view->UpdateViewDataPanel();
    }
}

void ProgramGeomHost::SelectWiresByMouseFromGrid() {
    if (FrmViewAnt* view = frmVAPlot()) {
        view->selectFromGrid();
    }
}

// True means the entries were accepted and written back into request. False means a field count
// outside 1 to 4, which is only logged, or a cancelled dialog; request is then unchanged.
bool ProgramGeomHost::GetInputs(InputsRequest& request) {
    // One dialog for all the fields; Cancel leaves every field as it was.
    if (request.fields.empty() || request.fields.size() > 4) {
        LogLine(QStringLiteral("GetInputs: %1 values asked; the input dialog holds 1 to 4")
                    .arg(request.fields.size()));
        return false;
    }
    InputsSpec spec;
    spec.title = request.title;
    spec.prompt = request.prompt;
    spec.helpId = request.helpContext;
    for (const InputField& field : request.fields) {
        // Items are added in the order of the fields, because the results are matched to the
        // fields by index alone further down.
        spec.items.push_back(
            {field.label, field.value, field.dataType, field.rule, field.limit1, field.limit2});
    }
    InputsDialogResult result;
    if (!dialogs().getInputs(InputsDialogFor(spec), result)) {
        return false;
    }
    // The tools take the entries whether or not they were edited.
    for (std::size_t i = 0; i < request.fields.size(); ++i) {
        // Written only after the dialog was accepted, so a cancelled one cannot leave some fields
        // new and others old.
        request.fields[i].value = result.values[i];
    }
    return true;
}

void ProgramGeomHost::ShowList(const QStringList& lines, const std::vector<int32_t>& colors,
                               const QString& title) {
    ShowLinesInList(lines, colors, title);
}

// Runs the full geometry check on the current description's wires but keeps only the numeric rows.
// The message lines, their colors and the three flags are required by the call and dropped here.
std::vector<GeomFinding> ProgramGeomHost::CheckGeometryFindings(int32_t limit) {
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
        // VArray rows are read from index 1 here, and the five values fill GeomFinding in its
        // declared order, so a change to either side must be matched in the other.
        found.push_back({row(1), row(2), row(3), row(4), row(5)});
    }
    return found;
}

void ProgramGeomHost::AutoSegmentWires(int32_t mode, bool conservative, bool& unable, bool& changed,
                                       bool keepEven) {
    ::AutoSegmentWires(mode, conservative, unable, changed, keepEven);
}

void ProgramGeomHost::ImportAsciiWires(bool replace, bool& hasMessages, QStringList& lines,
                                       bool& unitsChanged, bool& cancel) {
    ::ImportAsciiWires(replace, hasMessages, lines, unitsChanged, cancel);
}

void ProgramGeomHost::focusCheckList() {
    resultsWindows().focusCheckList();
}
