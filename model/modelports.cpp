/*
 * Keeps the one shared wire tools port and does the model's recalculation after wires were
 * inserted or deleted. Until a port is installed, calls reach a fallback that logs an error and
 * runs CompleteWireChange alone. That function corrects the item references first, then the
 * lengths, then connections and placement.
 */
#include "model/modelports.h"

#include "common/enginecaps.h"
#include "common/sessionlog.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "model/wirerefs.h"
#include "state/editorport.h"

namespace {

class UnsetWireTools : public WireToolsPort {
public:
    void ChangeCompleteSub(const QString& window, const QString& caption, int renumberMode,
                           const std::vector<int>& rows, bool addUndo) override {
        (void)addUndo;
        LogLine(
            QStringLiteral("*** Error: the wire tools port is not installed (ChangeCompleteSub ") +
            window + QStringLiteral(", ") + caption + QStringLiteral(")"));
        CompleteWireChange(renumberMode, rows);
    }
};
UnsetWireTools g_unsetWireTools;
WireToolsPort* g_wireTools = &g_unsetWireTools;

}  // namespace

WireToolsPort& wireTools() {
    return *g_wireTools;
}

void setWireToolsPort(WireToolsPort* port) {
    g_wireTools = port ? port : &g_unsetWireTools;
}

void CompleteWireChange(int renumberMode, const std::vector<int>& rows) {
    Description& d = curDesc();
    int32_t changed = 0;
    const int count = static_cast<int>(rows.size());
    // Rows count from 0 and wires from 1, so a first row of 4 gives wire 5; an empty list gives 0.
    const int first = rows.empty() ? 0 : rows.front() + 1;
    UpdateObjWireRefs(d, renumberMode, changed, rows, count, first, 0);
    CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    const PhysConstants pc = GetPhysConstants();
    WireConnAndPlace(d, pc.ConnTolerance, pc.ConnFactor, wireConnState().ConnMismatchCount,
                     editors().InhibitAutoCoordMatch());
}
