#pragma once

#include <cstdint>

// What the upkeep and the description operations ask of the calculation driver: the geometry and
// segmentation checks, the stepped-diameter view, and the engine restrictions of a file open. The
// driver installs its implementation at start; until then SilentCalcPort answers.
class CalcPort {
public:
    virtual ~CalcPort() = default;

    // Runs the segmentation (kind 1), geometry (2) or both (3) checks and shows the findings in
    // the check list; result non-zero when something was found.
    virtual void RunGeometrySegCheck(bool keepList, int32_t kind, int32_t& result, bool toggleOn,
                                     bool toggleOff, bool forced) = 0;
    // Refreshes the stepped-diameter view of the Wires window.
    virtual void RefreshSDCView(bool& switched) = 0;
    // Lists the changes the current engine forces on a file's features (restrictionBits) and, in
    // mode 1 (file open), asks OK or Cancel. True when the user cancels.
    virtual bool ConfirmEngineRestrictions(int32_t mode, int32_t restrictionBits) = 0;
    // Applies those changes to the description after a successful open.
    virtual void ApplyEngineRestrictions(int32_t mode) = 0;
};

CalcPort& calcDriver();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setCalcPort(CalcPort* port);

// The port in use until the driver is installed: a check finds nothing and says in the log that it
// did not run, no restriction is known (so nobody is asked), the view does not switch. Tests derive
// their recording fakes from it.
class SilentCalcPort : public CalcPort {
public:
    void RunGeometrySegCheck(bool keepList, int32_t kind, int32_t& result, bool toggleOn,
                             bool toggleOff, bool forced) override;
    void RefreshSDCView(bool& switched) override { switched = false; }
    bool ConfirmEngineRestrictions(int32_t, int32_t) override { return false; }
    void ApplyEngineRestrictions(int32_t) override {}
};
