#pragma once

#include "plot/plot2d.h"
#include "plot/plottarget.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The texts around the 2D plot: the data panel (10 rows, 5 columns), the analysis of the active
// trace, the shown angles and the legend rows.

inline constexpr int32_t kPanelRows = 10;
inline constexpr int32_t kPanelCols = 5;

// Rows 1..10, columns 1..5 (index 0 unused).
struct DataPanelCells {
    std::array<std::array<QString, kPanelCols + 1>, kPanelRows + 1> cell;
    QString& operator()(int32_t row, int32_t col) {
        return cell[static_cast<size_t>(row)][static_cast<size_t>(col)];
    }
    const QString& operator()(int32_t row, int32_t col) const {
        return cell[static_cast<size_t>(row)][static_cast<size_t>(col)];
    }
};
DataPanelCells& dataPanelCells();

SliceFigures& sliceAnalysis();

// The displayed cut letter: the current result's, or the active recalled trace's.
QString DisplayedCutLetter();
float DisplayAngle(float angle, const QString& letter, bool isFixedAngle, bool allowBearing);
QString ShortenMiddle(const QString& text, int32_t n);
QString LegendTraceText(int32_t trace);
QString TraceGainUnit();
QString DisplayGainUnit();

// Runs the slice analysis on the active trace and keeps its figures.
void Analyze2DSlice(float& frontBack, float& frontSide, float& beamwidth);

// Fills the cell texts for a mode: 0 everything, 1 the cursor values, 2 cursor, analysis,
// fixed-angle and outer-ring values, 3 as 2 plus the cursor and cut labels. Nothing without
// far-field results (returns false).
bool Fill2DDataPanel(int mode);

// Column widths of the panel, measured on the data surface: widths[0..4], left margin, total.
struct DataColumns {
    std::array<int32_t, kPanelCols> widths{};
    int32_t left = 0;
    int32_t total = 0;
};
DataColumns BuildDataPanelLabels(const PlotTarget& dataSurface);

// The legend.
struct LegendRow {
    QString text;
    int32_t colour = 0;  // colour value (R + 256 G + 65536 B)
    bool bold = false;
    int32_t styleIndex = -1;  // component line-style index; -1 no sample line
    int32_t traceNo = 0;      // recalled trace of the row, 0 the primary
    QString nameOnly;         // kind 1: the name whose width is the entry width
};
struct LegendModel {
    int32_t kind = 0;  // 1 components, 2 traces, 3 traces with sweep frequencies
    QString heading;   // kinds 2 and 3
    std::vector<LegendRow> rows;
    bool sweepShown = false;
};
LegendModel BuildLegendModel();

struct LegendLayout {
    int32_t top = 0;
    int32_t left = 0;
    int32_t textHeight = 0;
    int32_t kind = 0;
    std::vector<int32_t> widths;    // per row, pixels
    std::vector<int32_t> rowTrace;  // per row, the trace number
};
LegendLayout& legendLayout();
void GetLegendLayout(int32_t& top, int32_t& left, int32_t& textHeight, double& pitch,
                     std::vector<int32_t>& widths, int32_t& count, int32_t& kind);
