#pragma once

#include <QString>
#include <QStringList>

// Straight wires from a plain text file (NEC GW cards, or lines of six end coordinates, a
// diameter and an optional segment count after an optional units line), after the existing
// wires or in place of them. report: the "Import Wires" list (reportReady when it holds a
// message). nothingImported: the dialog was cancelled or no valid wire was found; the
// description is then unchanged.
void ImportAsciiWires(bool replace, bool& reportReady, QStringList& report, bool& unitsChanged,
                      bool& nothingImported);
