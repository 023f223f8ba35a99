#pragma once

#include <QString>

// The pattern analysis report (kind 114): forward gain, takeoff angle or main-lobe direction
// with the front/back (or front/side) ratio, the -3 dB beamwidth and the major sidelobe of the
// 2-D slice that the 2-D plot shows: the current result, or the recalled trace chosen for display.
QString MakePatternAnalysisReport(bool delimited);
