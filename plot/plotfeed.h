#pragma once

#include "plot/plot3d.h"

#include <cstdint>

// What the plot windows read of the live tables: the description's plot values and the current
// far-field result (calcResults().FarFieldPattern), turned into plot2DData() and a Pattern3D.

// The result table holds a far-field pattern.
bool ResultPatternPresent();

// The current 3D pattern with the displayed field type's column and its maximum.
Pattern3D CurrentPattern3D();

// Takes the description and the current far-field result into plot2DData(): components with
// their maxima, the primary trace (the 2D cut, or the highlighted slice of a 3D pattern) and the
// cursor and slice of the displayed layout. Recalled traces stay. New pattern data put the
// cursor on the maximum at the next redraw.
void LoadPlotDataFromResults();

// Rebuilds the primary trace from the highlighted slice of the 3D pattern.
void BuildHighlightSliceTrace();

// The next cursor point of the 2D plot for a key: 38 Up (+1), 40 Down (-1), 33 PageUp (+5),
// 34 PageDown (-5); bearings on an azimuth cut count the other way. fullRange: the last point is
// the first one again (a full circle). Other keys give i.
int32_t Next2DCursorIndex(int32_t i, int32_t n, int key, bool bearingAzimuth, bool fullRange);

// The view flags stored with a window's placement: bit 1 controls, 2 data panel, 3 data lines.
inline constexpr int32_t kDefaultViewFlags = 6;
int32_t PackViewFlags(bool controls, bool data, bool dataLines);
void UnpackViewFlags(int32_t flags, bool& controls, bool& data, bool& dataLines);
