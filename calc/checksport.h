#pragma once

#include "state/calcport.h"

#include <cstdint>

// The calculation driver's side of the calculation port: the geometry and segmentation check
// list, the stepped-diameter view and the engine restrictions of a file open. The program
// installs it at start (setCalcPort(&calcDriverPort())).
class CalcDriverPort : public CalcPort {
public:
    // keepList: show the list only when something was found; toggleOn and toggleOff are the
    // check's insertion-object-only and reuse-geometry switches, forced its full display.
    void RunGeometrySegCheck(bool keepList, int32_t kind, int32_t& result, bool toggleOn,
                             bool toggleOff, bool forced) override;
    void RefreshSDCView(bool& switched) override;
    bool ConfirmEngineRestrictions(int32_t mode, int32_t restrictionBits) override;
    void ApplyEngineRestrictions(int32_t mode) override;
};

CalcDriverPort& calcDriverPort();
