/*
 * Reads and writes the colours and sizes of the plot windows, one entry of the settings store per
 * table element. Constant lists of key and default drive it: a list's length fixes the table's
 * size, its order the element a key belongs to. The Save and Load functions hand their table and
 * list to saveTable or loadTable, while plotTables keeps one shared set that starts with the
 * defaults. Nothing here tells the plot windows, so whoever changes a table has to pass it on.
 */
#include "common/plotsettings.h"

#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"

#include <iterator>

namespace {

// Entry i belongs to table element i + 1, so inserting or moving an entry changes which element
// the later keys fill. A default is a packed colour: 16711935 is 255 + 256 * 0 + 65536 * 255, full
// red and full blue, which is magenta.
constexpr PlotSettingKey k2DColors[] = {
    {"2D_Plot_Primary_Trace_Tot_Color", 0},
    {"2D_Plot_Primary_Trace_HPol_Color", 65280},
    {"2D_Plot_Primary_Trace_VPol_Color", 255},
    {"2D_Plot_Background_Color", 16777215},
    {"2D_Plot_Grid_Color", 0},
    {"2D_Plot_Text_Color", 0},
    {"2D_Plot_Cursor_Color", 65280},
    {"2D_Plot_Max_Color", 65280},
    {"2D_Plot_3dB_Color", 16711935},
    {"2D_Plot_Sidelobe_Color", 16776960},
};
constexpr PlotSettingKey k2DTraceColors[] = {
    {"2D_Rcld_Trc_1_Color", 16711680}, {"2D_Rcld_Trc_2_Color", 65280},
    {"2D_Rcld_Trc_3_Color", 16711935}, {"2D_Rcld_Trc_4_Color", 16776960},
    {"2D_Rcld_Trc_5_Color", 65535},    {"2D_Rcld_Trc_6_Color", 255},
    {"2D_Rcld_Trc_7_Color", 16711808}, {"2D_Rcld_Trc_8_Color", 65408},
    {"2D_Rcld_Trc_9_Color", 16744703}, {"2D_Rcld_Trc_10_Color", 8388863},
};
constexpr PlotSettingKey k2DSizes[] = {
    {"2D_Cursor_Size", 2},
    {"2D_Trace_Line_Width", 2},
    {"2D_Grid_Line_Width", 1},
    {"2D_Anal_Line_Width", 2},
};
constexpr PlotSettingKey k3DColors[] = {
    {"3D_Background_Color", 16777215},
    {"3D_Pattern_Color", 0},
    {"3D_Dim_Pattern_Color", 8421504},
    {"3D_HL_Slice_Color", 255},
    {"3D_Cursor_Color", 65280},
    {"3D_Text_Color", 0},
    {"3D_Axes_Color", 255},
};
constexpr PlotSettingKey k3DSizes[] = {
    {"3D_Cursor_Size", 2},
    {"3D_Trace_Line_Width", 1},
    {"3D_Slice_Line_Width", 2},
};
// The store is asked by the exact key text, so a key that breaks the pattern, such as
// VA_Cursor_WireOps, has to stay as it is, or values stored under it are no longer found.
constexpr PlotSettingKey kVAColors[] = {
    {"VA_Background_Color", 16777215},
    {"VA_Wires_Color", 0},
    {"VA_Axes_Color", 255},
    {"VA_Currents_Color", 16711935},
    {"VA_Gnd_Marker_Color", 0},
    {"VA_Seg_Jctns_Color", 65280},
    {"VA_Traces_Color", 0},
    {"VA_Srcs_Loads_Color", 255},
    {"VA_HL_Wire_Color", 255},
    {"VA_HL_Seg1_Color", 16776960},
    {"VA_Conn_Color", 16711680},
    {"VA_Phase_Markers_Color", 255},
    {"VA_Uncon_Ends_Color", 65280},
    {"VA_Cursor_WireOps", 255},
    {"VA_Text_Color", 0},
    {"VA_Two_Ports_Color", 255},
    {"VA_Port1_Connector_Color", 16776960},
    {"VA_Port2_Connector_Color", 255},
};
constexpr PlotSettingKey kVASizes[] = {
    {"VA_Junction_Size", 2},         {"VA_SL_Size", 2},
    {"VA_Wire_Line_Width", 1},       {"VA_Trace_Line_Width", 1},
    {"VA_Uncon_Ends_Line_Width", 2},
};
constexpr PlotSettingKey kSWRColors[] = {
    {"SWR_Background_Color", 16777215}, {"SWR_Plot_Color", 0}, {"SWR_Lines_Color", 0},
    {"SWR_Cursor_Color", 65280},        {"SWR_Text_Color", 0},
};
constexpr PlotSettingKey kSWRSizes[] = {
    {"SWR_Cursor_Size", 2},
    {"SWR_Trace_Line_Width", 2},
    {"SWR_Grid_Line_Width", 1},
};

// N is taken from the list itself, so an added entry enlarges the table without a change here.
template <std::size_t N>
void fillDefaults(VArray<int32_t, 1>& table, const PlotSettingKey (&keys)[N]) {
    table.ReDim(1, static_cast<int>(N));
    for (std::size_t i = 0; i < N; ++i) {
        table(static_cast<int>(i) + 1) = keys[i].def;
    }
}

// Keeps the table's bounds when it already has them, so that a caller's own table is filled in.
template <std::size_t N>
void ensureBounds(VArray<int32_t, 1>& table, const PlotSettingKey (&keys)[N]) {
    // Bounds are asked only of an allocated table, hence the order of the tests. A longer table
    // passes and keeps its surplus elements; a shorter one, or one not starting at 1, is made anew
    // with the defaults.
    if (!table.isAllocated() || table.LBound(1) != 1 || table.UBound(1) < static_cast<int>(N)) {
        fillDefaults(table, keys);
    }
}

// The table must already hold elements 1 to N: unlike loadTable, nothing here brings it to that
// size.
template <std::size_t N>
void saveTable(const VArray<int32_t, 1>& table, const PlotSettingKey (&keys)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        SetSettingsValue(QString::fromLatin1(keys[i].key), table(static_cast<int>(i) + 1),
                         settype::Long);
    }
}

// A stored text that is not a whole number within range keeps the default.
int32_t toColorValue(const QString& text, int32_t def) {
    double v = 0;
    // The range tests are negated so that a NaN, which fails both comparisons, also ends at the
    // default. -2147483648 still passes, 2147483648 is one too many and gives def.
    if (!ParseLocalNumber(ToLocalDecimal(text.trimmed()), v) || !(v >= -2147483648.0) ||
        !(v <= 2147483647.0)) {
        return def;
    }
    // A conversion that throws costs only this element its stored value; the loop in loadTable
    // goes on with the next key.
    try {
        return CLng(v);
    } catch (...) {
        return def;
    }
}

template <std::size_t N>
void loadTable(VArray<int32_t, 1>& table, const PlotSettingKey (&keys)[N]) {
    ensureBounds(table, keys);
    for (std::size_t i = 0; i < N; ++i) {
        const QString text =
            GetSettingsValue(QString::fromLatin1(keys[i].key), VVariant(keys[i].def));
        table(static_cast<int>(i) + 1) = toColorValue(text, keys[i].def);
    }
}

PlotColorTables makeDefaults() {
    PlotColorTables t;
    SetDefaultPlotTables(t);
    return t;
}

}  // namespace

PlotColorTables& plotTables() {
    // Built at the first call, so even code that runs during static initialisation finds filled
    // tables. Callers share this one object, and a change through the reference is seen by all of
    // them.
    static PlotColorTables tables = makeDefaults();
    return tables;
}

// Works in memory only: the stored settings keep their values until a Save function is called.
void SetDefaultPlotTables(PlotColorTables& t) {
    fillDefaults(t.Plot2DColors, k2DColors);
    fillDefaults(t.Plot2DTraceColors, k2DTraceColors);
    fillDefaults(t.Plot2DSizes, k2DSizes);
    fillDefaults(t.Plot3DColors, k3DColors);
    fillDefaults(t.Plot3DSizes, k3DSizes);
    fillDefaults(t.ViewAntennaColors, kVAColors);
    fillDefaults(t.ViewAntennaSizes, kVASizes);
    fillDefaults(t.SWRColors, kSWRColors);
    fillDefaults(t.SWRSizes, kSWRSizes);
}

// The pointer leads to a constant list that lives as long as the program and is not the caller's
// to free. VAColors, for example, gives a count of 18, with valid indexes 0 to 17.
const PlotSettingKey* plotTableKeys(PlotTable table, int32_t& count) {
    switch (table) {
        case PlotTable::Colors2D:
            count = std::size(k2DColors);
            return k2DColors;
        case PlotTable::TraceColors2D:
            count = std::size(k2DTraceColors);
            return k2DTraceColors;
        case PlotTable::Sizes2D:
            count = std::size(k2DSizes);
            return k2DSizes;
        case PlotTable::Colors3D:
            count = std::size(k3DColors);
            return k3DColors;
        case PlotTable::Sizes3D:
            count = std::size(k3DSizes);
            return k3DSizes;
        case PlotTable::VAColors:
            count = std::size(kVAColors);
            return kVAColors;
        case PlotTable::VASizes:
            count = std::size(kVASizes);
            return kVASizes;
        case PlotTable::SWRColors:
            count = std::size(kSWRColors);
            return kSWRColors;
        case PlotTable::SWRSizes:
            count = std::size(kSWRSizes);
            return kSWRSizes;
    }
    // Reached only with a value outside the enumeration; the zero count lets a loop over the list
    // end at once.
    count = 0;
    return nullptr;
}

void Save2DColors(const VArray<int32_t, 1>& colours, const VArray<int32_t, 1>& traceColours) {
    saveTable(colours, k2DColors);
    saveTable(traceColours, k2DTraceColors);
}
void Load2DColors(VArray<int32_t, 1>& colours, VArray<int32_t, 1>& traceColours) {
    loadTable(colours, k2DColors);
    loadTable(traceColours, k2DTraceColors);
}
void Save2DSizes(const VArray<int32_t, 1>& sizes) {
    saveTable(sizes, k2DSizes);
}
void Load2DSizes(VArray<int32_t, 1>& sizes) {
    loadTable(sizes, k2DSizes);
}
void Save3DColors(const VArray<int32_t, 1>& colours) {
    saveTable(colours, k3DColors);
}
void Load3DColors(VArray<int32_t, 1>& colours) {
    loadTable(colours, k3DColors);
}
void Save3DSizes(const VArray<int32_t, 1>& sizes) {
    saveTable(sizes, k3DSizes);
}
void Load3DSizes(VArray<int32_t, 1>& sizes) {
    loadTable(sizes, k3DSizes);
}
void SaveVAColors(const VArray<int32_t, 1>& colours) {
    saveTable(colours, kVAColors);
}
void LoadVAColors(VArray<int32_t, 1>& colours) {
    loadTable(colours, kVAColors);
}
void SaveVASizes(const VArray<int32_t, 1>& sizes) {
    saveTable(sizes, kVASizes);
}
void LoadVASizes(VArray<int32_t, 1>& sizes) {
    loadTable(sizes, kVASizes);
}
void SaveSWRColors(const VArray<int32_t, 1>& colours) {
    saveTable(colours, kSWRColors);
}
void LoadSWRColors(VArray<int32_t, 1>& colours) {
    loadTable(colours, kSWRColors);
}
void SaveSWRSizes(const VArray<int32_t, 1>& sizes) {
    saveTable(sizes, kSWRSizes);
}
void LoadSWRSizes(VArray<int32_t, 1>& sizes) {
    loadTable(sizes, kSWRSizes);
}
