#pragma once

#include <QString>

// The IONCAP/VOACAP antenna file (type 13) of the current 3-D pattern: the gain at every whole
// degree of compass bearing (360 blocks) and elevation 0..90, with a dot decimal separator.

// The command: checks the pattern (1-degree step, a ground), asks for the file and writes it.
void WriteIONCAPFile();
// Writes the file; false (with errorText) when it cannot be written. Nothing is replaced then.
bool WriteIONCAPBody(const QString& path, const QString& title, float frequencyMHz,
                     QString& errorText);
