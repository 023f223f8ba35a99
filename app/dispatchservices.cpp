#include "app/dispatchservices.h"

#include "calc/enginechoice.h"
#include "model/enginerestrictions.h"
#include "calc/prerunchecks.h"
#include "calc/rundriver.h"
#include "common/enginecaps.h"
#include "model/description.h"
#include "model/runchecks.h"

namespace {

DispatchServices g_defaultServices;
DispatchServices* g_services = nullptr;

}  // namespace

void DispatchServices::CheckDescBeforeRun(bool askDelete, bool& failed, bool planeWave,
                                          bool& tolerateSourceErrors) {
    ::CheckDescBeforeRun(askDelete, failed, planeWave, tolerateSourceErrors);
}

void DispatchServices::CheckBeforeRun(int32_t kind, bool& stop) {
    int16_t result = 0;
    ::CheckBeforeRun(kind, result);
    stop = result != 0;
}

void DispatchServices::SetRunFieldType() {
    ::SetRunFieldType();
}

int32_t DispatchServices::GetEngineRestrictions() {
    return ::GetEngineRestrictions(-1, QString(), QString());
}

bool DispatchServices::NoGroundWaveAllowed() {
    return (GetEngineRestrictions()& restrict ::GroundWave) != 0;
}

void DispatchServices::ApplyEngineRestrictions(int32_t mode) {
    ::ApplyEngineRestrictions(mode);
}

bool DispatchServices::ConfirmEngineRestrictions(int32_t mode) {
    const DescRec& rec = curDesc().DescRecord;
    bool groundWaveOff = false;
    bool deleteSecondMedium = false;
    bool clearInsulation = false;
    // Mask -1: the restrictions of the new ground, narrowed to what the description has.
    return ::ConfirmEngineRestrictions(mode, -1, -1, rec.GroundLetter.trimmed(),
                                       rec.AnalysisLetter.trimmed(), groundWaveOff,
                                       deleteSecondMedium, clearInsulation);
}

bool DispatchServices::EngineIsNec4Kind() {
    return CEHasCapability(capNEC4Kind);
}

bool DispatchServices::EngineIsNec5Kind() {
    return CEHasCapability(capNEC5Kind);
}

bool DispatchServices::EngineIsOwn() {
    return !CEHasCapability(capExternal);
}

DispatchServices& dispatchServices() {
    return g_services ? *g_services : g_defaultServices;
}

void setDispatchServices(DispatchServices* services) {
    g_services = services;
}
