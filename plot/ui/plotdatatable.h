#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class PlotSurface;

// The data panel's table of texts: the texts by (column, row), the column widths and the texts
// as last drawn, which a partial redraw writes over in the background colour first.
class PlotDataTable {
public:
    // texts[row][col], 0-based; flexCol 1-based (0 none); fontSize 0 or less keeps the
    // window's font size.
    void SetDataTable(const std::vector<std::vector<QString>>& texts, bool visible, int32_t flexCol,
                      int32_t nCols, double fontSize, double windowFontSize);
    void SetDataPanelTexts(const std::vector<std::vector<QString>>& texts);
    // Cells printed bold, [row][col]; SetDataTable clears them.
    void SetDataBold(const std::vector<std::vector<bool>>& bold) { m_bold = bold; }
    void SetDataColumns(const std::vector<int32_t>& widths, int32_t lastCol, int32_t left,
                        int32_t total);
    // range: first row, last row, first column, last column (0-based); none = all cells.
    void DrawDataTable(PlotSurface& target, std::optional<std::array<int32_t, 4>> range,
                       bool printing, bool clear, bool printPro, double printLineSpacing = 1.0,
                       double printTop = 0.0);

    int32_t rows() const { return m_rowsM1 + 1; }
    int32_t cols() const { return m_nrColsM1 + 1; }
    const QString& cellText(int32_t col, int32_t row) const;
    const QString& cellShown(int32_t col, int32_t row) const;
    int32_t columnX(int32_t col) const;
    int32_t tableWidth() const { return m_tableWidth; }
    double fontSize() const { return m_fontSize; }
    bool visible() const { return m_visible; }

private:
    void computeColumns(double targetWidth);

    int32_t m_nrColsM1 = -1;
    int32_t m_rowsM1 = -1;
    int32_t m_flexColNr0 = -1;
    double m_fontSize = 0;
    bool m_visible = true;
    std::vector<std::vector<QString>> m_text;   // [col][row]
    std::vector<std::vector<QString>> m_shown;  // [col][row]
    std::vector<std::vector<bool>> m_bold;      // [row][col]
    std::vector<int32_t> m_colWidth;
    std::vector<int32_t> m_colX;
    int32_t m_left = 0;
    int32_t m_tableWidth = 0;
};
