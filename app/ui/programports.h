#pragma once

class AppShell;

// Installs the program's own implementation of every port, as the running program uses them.
// main() calls it once after the QApplication exists; the wiring tests call the same function, so
// that they exercise exactly what a user gets. The returned shell belongs to the installation.
AppShell& installProgramPorts();
// Takes every port back to its unset state, in the reverse order.
void removeProgramPorts();
