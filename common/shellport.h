#pragma once

#include <cstdint>

// What the common services ask of the application shell and the Control Center. The shell
// installs its implementation at start; until then (and in tests that install nothing) every call
// does nothing.
class ShellPort {
public:
    virtual ~ShellPort() = default;

    // Change completion of the command dispatcher: clears the results that a change of the given
    // kind makes stale and refreshes or closes the windows that show them (kind -1: the decimal
    // separator changed).
    virtual void MMChangeComplete(int32_t changeKind, int32_t detail, int32_t flag) = 0;
    // Refills the Control Center's summary grid from the description.
    virtual void RefreshCCGrid() = 0;
    // Gives the keyboard focus back to the Control Center.
    virtual void focusControlCenter() = 0;
};

// The port in use (never null).
ShellPort& shell();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setShellPort(ShellPort* port);
