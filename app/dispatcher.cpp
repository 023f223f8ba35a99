/*
 * Sends every command call to the installed port, or to a built-in silent one while none is
 * installed, and hands back the result the port filled in. The free MM starts from a zeroed
 * result, so a port needs to write only the fields it changes.
 */
#include "app/dispatcher.h"

#include "app/commanddispatch.h"
#include "app/shellglobals.h"
#include "common/sessionlog.h"

namespace {

SilentDispatcherPort g_silent;
DispatcherPort* g_port = nullptr;

}  // namespace

void SilentDispatcherPort::MM(int32_t code, int32_t option, MMResult& result, bool replay,
                              const VVariant& value, bool noUndo, int32_t aux) {
    (void)option;
    (void)replay;
    (void)value;
    (void)noUndo;
    (void)aux;
    LogLine(QStringLiteral("MM ") + MMCodeTag(code) + QStringLiteral(" (no dispatcher)"));
    if (code == 119 || code == 120) {
        result.exitOk = 1;
    }
}

DispatcherPort& dispatcher() {
    return g_port ? *g_port : g_silent;
}

// Only the pointer is kept, so the port must stay alive until another one or nullptr is set.
void setDispatcherPort(DispatcherPort* port) {
    g_port = port;
}

MMResult MM(int32_t code, int32_t option, const VVariant& value, bool replay, bool noUndo,
            int32_t aux) {
    MMResult r;
    dispatcher().MM(code, option, r, replay, value, noUndo, aux);
    return r;
}

// A code not listed here is refused, so a new command stays blocked in Trace View until it is
// added.
bool TraceViewAllows(int32_t code) {
    switch (code) {
        case 101:
        case 107:
        case 111:
        case 113:
        case 114:
        case 120:
        case 121:
        case 202:
        case 207:
        case 208:
        case 213:
        case 214:
            return true;
        case 19:
        case 21:
        case 24:
        case 25:
            return dispatchState().TraceViewHasData;
        default:
            return false;
    }
}
