#include "state/calcport.h"

namespace {
CalcPort g_silent;
CalcPort* g_port = &g_silent;
}  // namespace

CalcPort& calcDriver() {
    return *g_port;
}

void setCalcPort(CalcPort* port) {
    g_port = port ? port : &g_silent;
}
