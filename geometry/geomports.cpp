#include "geometry/geomports.h"

#include "common/programend.h"
#include "common/sessionlog.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "state/editorport.h"

namespace {

CoreWiresWindow g_defaultWires;
// Not owned, like the other two port pointers: whoever installs a port keeps it alive and passes
// null to its setter before destroying it.
WiresWindowPort* g_wires = &g_defaultWires;
// Stands in while no host is installed: every call is logged as such; the undo store is still
// kept, so that a change never goes unrecorded, and every question counts as not answered.
class UnsetGeomHost : public GeomHostPort {
public:
    void WriteUndoTmp(const std::array<int32_t, 6>& record) override {
        notInstalled(QStringLiteral("WriteUndoTmp"));
        SnapshotTag tag = record;
        ::WriteUndoTmp(tag);
    }
    void AddUndo(const QString& caption, bool rename, int32_t kind, int32_t sub,
                 const QString& callerPath) override {
        // The leading :: on the call below is essential. The member function hides the global one
        // of the same name, so without it this method would call itself without end.
        notInstalled(QStringLiteral("AddUndo ") + caption);
        ::AddUndo(caption, rename, kind, sub, callerPath);
    }
    void ReopenObjWindows(int32_t, int32_t) override {
        notInstalled(QStringLiteral("ReopenObjWindows"));
    }
    bool VirtSegListOpen() override { return false; }
    void reshowVirtSegList() override { notInstalled(QStringLiteral("reshowVirtSegList")); }
    void UpdateViewDataPanel(int) override { notInstalled(QStringLiteral("UpdateViewDataPanel")); }
    void SelectWiresByMouseFromGrid() override {
        notInstalled(QStringLiteral("SelectWiresByMouseFromGrid"));
    }
    bool GetInputs(InputsRequest& request) override {
        notInstalled(QStringLiteral("GetInputs ") + request.title);
        // Same answer as a cancelled dialog; the request's fields keep the values the caller put
        // in.
        return false;
    }
    void ShowList(const QStringList&, const std::vector<int32_t>&, const QString& title) override {
        notInstalled(QStringLiteral("ShowList ") + title);
    }
    std::vector<GeomFinding> CheckGeometryFindings(int32_t) override {
        notInstalled(QStringLiteral("CheckGeometryFindings"));
        return {};
    }
    void AutoSegmentWires(int32_t, bool, bool& unable, bool& changed, bool) override {
        notInstalled(QStringLiteral("AutoSegmentWires"));
        // Both outputs are written, so the caller never reads an unset flag: segmentation counts
        // as impossible and nothing counts as changed.
        unable = true;
        changed = false;
    }
    void ImportAsciiWires(bool, bool& hasMessages, QStringList& lines, bool& unitsChanged,
                          bool& cancel) override {
        notInstalled(QStringLiteral("ImportAsciiWires"));
        hasMessages = false;
        lines.clear();
        unitsChanged = false;
        // Reported as a cancelled import, with the message and unit outputs reset so that nothing
        // left from an earlier call is shown or acted on.
        cancel = true;
    }
    void focusCheckList() override { notInstalled(QStringLiteral("focusCheckList")); }

private:
    static void notInstalled(const QString& what) {
        LogLine(QStringLiteral("*** Error: the geometry host port is not installed (") + what +
                QStringLiteral(")"));
    }
};
UnsetGeomHost g_unsetHost;
GeomHostPort* g_host = &g_unsetHost;
// Stands in while no dialogs are installed: nothing is shown, the command stops, and the log
// says why.
class UnsetGeomDialogs : public GeomDialogPort {
public:
    void ShowScaleDialog(bool, bool& ok, bool& cancel, ScaleDialogValues&) override {
        refuse(QStringLiteral("ShowScaleDialog"), ok, cancel);
    }
    void ShowRotateDialog(bool, bool& ok, bool& cancel, RotateDialogValues&) override {
        refuse(QStringLiteral("ShowRotateDialog"), ok, cancel);
    }
    void ShowReplicateDialog(bool, bool& edited, bool& cancel, bool,
                             ReplicateDialogValues&) override {
        refuse(QStringLiteral("ShowReplicateDialog"), edited, cancel);
    }
    void ShowReflectDialog(bool, bool& edited, bool& cancel, ReflectDialogValues&) override {
        refuse(QStringLiteral("ShowReflectDialog"), edited, cancel);
    }
    void ShowMoveWiresDialog(bool, bool, bool& ok, bool& cancel, MoveDialogValues&) override {
        refuse(QStringLiteral("ShowMoveWiresDialog"), ok, cancel);
    }

private:
    // Setting cancel is what ends the command: AskUntilRangeFits tests it before the range, so its
    // loop returns false on the first pass instead of asking again.
    static void refuse(const QString& what, bool& ok, bool& cancel) {
        LogLine(QStringLiteral("*** Error: the geometry dialog port is not installed (") + what +
                QStringLiteral(")"));
        ok = false;
        cancel = true;
    }
};
UnsetGeomDialogs g_unsetDialogs;
GeomDialogPort* g_dialogs = &g_unsetDialogs;

}  // namespace

// The flag turns true even for an empty list, so "set" and "not empty" are different questions.
// clearWorkRowsSet later drops only the flag and leaves the rows readable.
void CoreWiresWindow::SetWorkRows(const std::vector<int>& rows) {
    m_workRows = rows;
    m_workRowsSet = true;
}

// Letters are compared exactly, including case; one that matches neither group leaves the change
// marks as they are.
void CoreWiresWindow::MarkChangedByLetter(const QString& letter) {
    if (letter == QLatin1String("G") || letter == QLatin1String("L")) {
        MarkDescChanged(4, true);
    } else if (letter == QLatin1String("S") || letter == QLatin1String("T") ||
               letter == QLatin1String("X") || letter == QLatin1String("LN") ||
               letter == QLatin1String("N")) {
        MarkDescChanged(3, true);
    }
}

// Translates the window's arguments into a GeomChange. Fields not assigned here keep their
// defaults, so the change has letter "G", one copy, an undo step and a geometry check.
void CoreWiresWindow::UpdateGrid(const UpdateGridArgs& args) {
    GeomChange c;
    c.caption = args.caption;
    c.mode = args.mode;
    // Only these renumbering modes work from a row list, so the working rows must be current
    // before the call. For mode 1, for example, rows stays empty and shift and firstWire describe
    // the insertion.
    if (args.mode == 0 || args.mode == 3 || args.mode == 4) {
        c.rows = GetWorkRows();
    }
    c.shift = args.shift;
    c.firstWire = args.firstWire;
    c.lengths = args.lengths;
    c.connections = args.connections;
    c.reopenAll = args.items;
    c.inhibit = editors().InhibitAutoCoordMatch();
    c.undoKind = args.undoKind;
    c.callerPath = JoinCallPath(args.callerPath, QStringLiteral("UpdateGrid"));
    // A virtual call: a derived window that overrides ChangeComplete receives this change too, and
    // must call the base version if it still wants the model's part done.
    ChangeComplete(c);
}

void CoreWiresWindow::ChangeComplete(const GeomChange& change) {
    // Copied because the argument is const and the call path grows here. A caller path "A"
    // arriving through UpdateGrid ends as "A/UpdateGrid/frmMenus(G).ChangeComplete".
    GeomChange c = change;
    c.callerPath = JoinCallPath(c.callerPath, QStringLiteral("frmMenus(G).ChangeComplete"));
    CompleteGeomChange(c);
}

void CoreWiresWindow::EnterShortcutValues(int column, const VVariant&, const VVariant&, int mode,
                                          bool& flag) {
    LogLine(QStringLiteral("EnterShortcutValues %1 %2: no Wires window, nothing entered")
                .arg(mode)
                .arg(column));
    // Tells the caller that no value was applied.
    flag = false;
}

WiresWindowPort& wiresWindow() {
    return *g_wires;
}

void setWiresWindowPort(WiresWindowPort* port) {
    // Null restores the built-in window, whose working rows are still those it held when it was
    // last in use.
    g_wires = port ? port : &g_defaultWires;
}

GeomHostPort& geomHost() {
    return *g_host;
}

void setGeomHostPort(GeomHostPort* port) {
    g_host = port ? port : &g_unsetHost;
}

GeomDialogPort& geomDialogs() {
    return *g_dialogs;
}

void setGeomDialogPort(GeomDialogPort* port) {
    g_dialogs = port ? port : &g_unsetDialogs;
}
