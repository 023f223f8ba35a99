#pragma once

#include "common/vvariant.h"

#include <cstdint>

// The command dispatcher: every action button, grid row and menu item of the Control Center ends
// in one call of MM with a command code. The dispatcher proper installs itself at start; until
// then the silent one only logs the command and lets the exit commands (119, 120) proceed, so
// that the program can always be closed.

// What MM gives back; all zero before the call.
struct MMResult {
    int32_t exitOk = 0;  // 119, 120: 1 when the program may end
    int32_t out2 = 0;
    int32_t status = 0;
    int32_t out = 0;
};

class DispatcherPort {
public:
    virtual ~DispatcherPort() = default;
    virtual void MM(int32_t code, int32_t option, MMResult& result, bool replay,
                    const VVariant& value, bool noUndo, int32_t aux) = 0;
};

// The silent one described above; tests derive their recording dispatchers from it.
class SilentDispatcherPort : public DispatcherPort {
public:
    void MM(int32_t code, int32_t option, MMResult& result, bool replay, const VVariant& value,
            bool noUndo, int32_t aux) override;
};

DispatcherPort& dispatcher();
// The caller keeps ownership; nullptr restores the silent one.
void setDispatcherPort(DispatcherPort* port);

// The Control Center's call: option 0, no replay, a Null value, undo recorded, aux 0 unless
// given.
MMResult MM(int32_t code, int32_t option = 0, const VVariant& value = VVariant::null(),
            bool replay = false, bool noUndo = false, int32_t aux = 0);

// Codes that Trace View allows (101, 107, 111, 113, 114, 120, 121, 202, 207, 208, 213, 214;
// 19, 21, 24 and 25 once a primary trace is open).
bool TraceViewAllows(int32_t code);
