/*
 * Hands each call of the calculation port to the free function of the same name, which does the
 * work; the port object keeps no state.
 */
#include "calc/checksport.h"

#include "calc/enginechoice.h"
#include "calc/segcheck.h"
#include "calc/steppeddia.h"
#include "model/description.h"

void CalcDriverPort::RunGeometrySegCheck(bool keepList, int32_t kind, int32_t& result,
                                         bool toggleOn, bool toggleOff, bool forced) {
    // The free function takes one argument more than the port offers; its value ends with this
    // call.
    bool junctions = false;
    ::RunGeometrySegCheck(keepList, kind, result, toggleOn, toggleOff, forced, junctions);
}

// Without the leading :: the name would find this method again and recurse without end.
void CalcDriverPort::RefreshSDCView(bool& switched) {
    ::RefreshSDCView(switched);
}

bool CalcDriverPort::ConfirmEngineRestrictions(int32_t mode, int32_t restrictionBits) {
    const DescRec& r = curDesc().DescRecord;
    bool groundWaveOff = false;
    bool deleteSecondMedium = false;
    bool clearInsulation = false;
    return ::ConfirmEngineRestrictions(mode, restrictionBits, -1, r.GroundLetter.text(),
                                       r.AnalysisLetter.text(), groundWaveOff, deleteSecondMedium,
                                       clearInsulation);
}

void CalcDriverPort::ApplyEngineRestrictions(int32_t mode) {
    ::ApplyEngineRestrictions(mode);
}

CalcDriverPort& calcDriverPort() {
    static CalcDriverPort port;
    return port;
}
