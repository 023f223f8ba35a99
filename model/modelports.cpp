#include "model/modelports.h"

#include "common/enginecaps.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "model/wirerefs.h"
#include "state/editorport.h"

namespace {

WireToolsPort g_defaultWireTools;
WireToolsPort* g_wireTools = &g_defaultWireTools;

}  // namespace

WireToolsPort& wireTools() {
    return *g_wireTools;
}

void setWireToolsPort(WireToolsPort* port) {
    g_wireTools = port ? port : &g_defaultWireTools;
}

void WireToolsPort::ChangeCompleteSub(const QString& window, const QString& caption,
                                      int renumberMode, const std::vector<int>& rows) {
    (void)window;
    (void)caption;
    CompleteWireChange(renumberMode, rows);
}

void CompleteWireChange(int renumberMode, const std::vector<int>& rows) {
    Description& d = curDesc();
    int32_t changed = 0;
    const int count = static_cast<int>(rows.size());
    const int first = rows.empty() ? 0 : rows.front() + 1;
    UpdateObjWireRefs(d, renumberMode, changed, rows, count, first, 0);
    CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    const PhysConstants pc = GetPhysConstants();
    WireConnAndPlace(d, pc.ConnTolerance, pc.ConnFactor, wireConnState().ConnMismatchCount,
                     editors().InhibitAutoCoordMatch());
}
