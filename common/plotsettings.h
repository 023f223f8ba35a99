#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>

// Colours (R + 256 G + 65536 B) and sizes (pixels) of the four plot roles, one "Settings" key
// per element, stored as decimal text.
struct PlotColorTables {
    VArray<int32_t, 1> Plot2DColors;       // 1..10
    VArray<int32_t, 1> Plot2DTraceColors;  // 1..10, recalled traces
    VArray<int32_t, 1> Plot2DSizes;        // 1..4
    VArray<int32_t, 1> Plot3DColors;       // 1..7
    VArray<int32_t, 1> Plot3DSizes;        // 1..3
    VArray<int32_t, 1> ViewAntennaColors;  // 1..18
    VArray<int32_t, 1> ViewAntennaSizes;   // 1..5
    VArray<int32_t, 1> SWRColors;          // 1..5
    VArray<int32_t, 1> SWRSizes;           // 1..3
};

// The program-wide tables (allocated, program defaults until loaded).
PlotColorTables& plotTables();
// Every table re-created with the program defaults.
void SetDefaultPlotTables(PlotColorTables& tables);

// One element of a table: its key and its default.
struct PlotSettingKey {
    const char* key;
    int32_t def;
};
// The keys of a table in element order (element i is entry i - 1).
enum class PlotTable {
    Colors2D,
    TraceColors2D,
    Sizes2D,
    Colors3D,
    Sizes3D,
    VAColors,
    VASizes,
    SWRColors,
    SWRSizes
};
const PlotSettingKey* plotTableKeys(PlotTable table, int32_t& count);

void Save2DColors(const VArray<int32_t, 1>& colours, const VArray<int32_t, 1>& traceColours);
void Load2DColors(VArray<int32_t, 1>& colours, VArray<int32_t, 1>& traceColours);
void Save2DSizes(const VArray<int32_t, 1>& sizes);
void Load2DSizes(VArray<int32_t, 1>& sizes);
void Save3DColors(const VArray<int32_t, 1>& colours);
void Load3DColors(VArray<int32_t, 1>& colours);
void Save3DSizes(const VArray<int32_t, 1>& sizes);
void Load3DSizes(VArray<int32_t, 1>& sizes);
void SaveVAColors(const VArray<int32_t, 1>& colours);
void LoadVAColors(VArray<int32_t, 1>& colours);
void SaveVASizes(const VArray<int32_t, 1>& sizes);
void LoadVASizes(VArray<int32_t, 1>& sizes);
void SaveSWRColors(const VArray<int32_t, 1>& colours);
void LoadSWRColors(VArray<int32_t, 1>& colours);
void SaveSWRSizes(const VArray<int32_t, 1>& sizes);
void LoadSWRSizes(VArray<int32_t, 1>& sizes);
