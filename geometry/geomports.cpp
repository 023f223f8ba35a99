#include "geometry/geomports.h"

#include "common/programend.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "state/editorport.h"

namespace {

WiresWindowPort g_defaultWires;
WiresWindowPort* g_wires = &g_defaultWires;
GeomHostPort g_defaultHost;
GeomHostPort* g_host = &g_defaultHost;
GeomDialogPort g_defaultDialogs;
GeomDialogPort* g_dialogs = &g_defaultDialogs;

}  // namespace

void WiresWindowPort::MarkChangedByLetter(const QString& letter) {
    if (letter == QLatin1String("G") || letter == QLatin1String("L")) {
        MarkDescChanged(4, true);
    } else if (letter == QLatin1String("S") || letter == QLatin1String("T") ||
               letter == QLatin1String("X") || letter == QLatin1String("LN") ||
               letter == QLatin1String("N")) {
        MarkDescChanged(3, true);
    }
}

void WiresWindowPort::UpdateGrid(const UpdateGridArgs& args) {
    GeomChange c;
    c.caption = args.caption;
    c.mode = args.mode;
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
    ChangeComplete(c);
}

void WiresWindowPort::ChangeComplete(const GeomChange& change) {
    GeomChange c = change;
    c.callerPath = JoinCallPath(c.callerPath, QStringLiteral("frmMenus(G).ChangeComplete"));
    CompleteGeomChange(c);
}

WiresWindowPort& wiresWindow() {
    return *g_wires;
}

void setWiresWindowPort(WiresWindowPort* port) {
    g_wires = port ? port : &g_defaultWires;
}

void GeomHostPort::AddUndo(const QString& caption, bool rename, int32_t kind, int32_t sub,
                           const QString& callerPath) {
    ::AddUndo(caption, rename, kind, sub, callerPath);
}

GeomHostPort& geomHost() {
    return *g_host;
}

void setGeomHostPort(GeomHostPort* port) {
    g_host = port ? port : &g_defaultHost;
}

GeomDialogPort& geomDialogs() {
    return *g_dialogs;
}

void setGeomDialogPort(GeomDialogPort* port) {
    g_dialogs = port ? port : &g_defaultDialogs;
}
