#pragma once

#include <QString>

#include <cstdint>

// The currents report (kind 104): wire by wire, the current of every segment as magnitude and
// phase with the connection of each wire end, and, when chosen, the charge densities. Values are
// scaled to the user's power level. Returns the body; the head and destination belong to the
// report writer.
QString MakeCurrentsReport(bool delimited, int32_t destination, bool chargesOff);

// The connection text of a wire end: "Open", "Ground" or "W3E1".
QString WireEndConnName(int32_t wire, int32_t end);
