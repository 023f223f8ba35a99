/*
 * Keeps the program-wide calculation port; calcDriver always has one to return, because
 * setCalcPort replaces nullptr with the silent port.
 */
#include "state/calcport.h"

#include "common/sessionlog.h"

namespace {
SilentCalcPort g_silent;
CalcPort* g_port = &g_silent;
}  // namespace

CalcPort& calcDriver() {
    return *g_port;
}

void setCalcPort(CalcPort* port) {
    // The owner must install another port before destroying this one.
    g_port = port ? port : &g_silent;
}

void SilentCalcPort::RunGeometrySegCheck(bool, int32_t kind, int32_t& result, bool, bool, bool) {
    LogLine(
        QStringLiteral("RunGeometrySegCheck %1: no calculation driver installed, nothing checked")
            .arg(kind));
    result = 0;
}
