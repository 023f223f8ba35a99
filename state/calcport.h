#pragma once

#include <cstdint>

// What the upkeep and the description operations ask of the calculation driver: the geometry and
// segmentation checks, the stepped-diameter view, and the engine restrictions of a file open. The
// driver installs its implementation at start; until then (and in tests that install nothing) the
// checks find nothing and no restriction applies.
class CalcPort {
public:
    virtual ~CalcPort() = default;

    // Runs the segmentation (kind 1), geometry (2) or both (3) checks and shows the findings in
    // the check list; result non-zero when something was found.
    virtual void RunGeometrySegCheck(bool keepList, int32_t kind, int32_t& result, bool toggleOn,
                                     bool toggleOff, bool forced) {
        (void)keepList;
        (void)kind;
        (void)toggleOn;
        (void)toggleOff;
        (void)forced;
        result = 0;
    }
    // Refreshes the stepped-diameter view of the Wires window.
    virtual void RefreshSDCView(bool& switched) { switched = false; }
    // Lists the changes the current engine forces on a file's features (restrictionBits) and, in
    // mode 1 (file open), asks OK or Cancel. True when the user cancels.
    virtual bool ConfirmEngineRestrictions(int32_t mode, int32_t restrictionBits) {
        (void)mode;
        (void)restrictionBits;
        return false;
    }
    // Applies those changes to the description after a successful open.
    virtual void ApplyEngineRestrictions(int32_t mode) { (void)mode; }
};

CalcPort& calcDriver();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setCalcPort(CalcPort* port);
