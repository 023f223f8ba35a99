/*
 * Registers one callable per structure code, which runs its tool and packs the outcome for
 * RunCreateStructure. Registration must come first, or the code finds no tool. Each callable
 * starts with cancel true, so a tool that returns without setting it counts as cancelled.
 */
#include "geometry/createtools.h"

#include "geometry/catenarycalc.h"
#include "geometry/createports.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "geometry/helix.h"
#include "geometry/loops.h"
#include "geometry/meander.h"

namespace {

// A cancelled run reports zero wires, whatever count the tool left behind.
CreateToolResult appended(bool cancel, int32_t count) {
    CreateToolResult r;
    r.cancel = cancel;
    r.newCount = cancel ? 0 : count;
    return r;
}

}  // namespace

void installCreationTools() {
    setCreateStructureTool(structcode::Helix, [] {
        bool cancel = true;
        int32_t n = 0;
        RunCreateHelix(cancel, n);
        return appended(cancel, n);
    });
    setCreateStructureTool(structcode::Loop, [] {
        bool cancel = true;
        int32_t n = 0;
        CreateLoop(cancel, n);
        return appended(cancel, n);
    });
    setCreateStructureTool(structcode::Meander, [] {
        bool cancel = true;
        int32_t n = 0;
        RunCreateMeander(cancel, n);
        return appended(cancel, n);
    });
    setCreateStructureTool(structcode::WireGrid, [] {
        bool cancel = true;
        int32_t n = 0;
        createDialogs().CreateWireGrid(cancel, n);
        return appended(cancel, n);
    });
    setCreateStructureTool(structcode::Catenary, [] {
        bool changed = false;
        bool cancel = true;
        int32_t n = 0;
        CatenaryCalc calc;
        calc.RunCreateCatenary(changed, cancel, n);
        CreateToolResult r = appended(cancel, n);
        // Replacing a wire can move item references, so this flag travels on to the grid update as
        // its items argument.
        r.itemsChanged = changed;
        return r;
    });
}
