/*
 * Holds the data panel's texts and paints them in columns on screen or on a printed page.
 * SetDataTable sizes the table and has to come first; SetDataColumns gives the widths, and
 * DrawDataTable works out the column positions anew at each drawing. Texts arrive by row and
 * column but are stored by column and row. A second grid remembers what was last painted, so that
 * a partial redraw can wipe just those cells.
 */
#include "plot/ui/plotdatatable.h"

#include "plot/ui/plotsurface.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kEmpty;
}

void PlotDataTable::SetDataTable(const std::vector<std::vector<QString>>& texts, bool visible,
                                 int32_t flexCol, int32_t nCols, double fontSize,
                                 double windowFontSize) {
    m_rowsM1 = static_cast<int32_t>(texts.size()) - 1;
    m_nrColsM1 = nCols - 1;
    m_text.assign(static_cast<size_t>(nCols), std::vector<QString>(texts.size()));
    // Copied while the cells are still empty, so a partial redraw after this finds nothing to
    // wipe.
    m_shown = m_text;
    m_bold.clear();
    SetDataPanelTexts(texts);
    m_fontSize = fontSize > 0 ? fontSize : windowFontSize;
    // The 1-based column becomes 0-based, and 0 for no flexible column becomes -1, which
    // computeColumns passes over.
    m_flexColNr0 = flexCol - 1;
    m_visible = visible;
    // Widths are only added, not reset, so those from an earlier SetDataColumns outlive a change
    // of texts.
    if (static_cast<int32_t>(m_colWidth.size()) < nCols) {
        m_colWidth.resize(static_cast<size_t>(nCols), 0);
    }
}

// Writes only into cells the table already has: surplus rows and columns are dropped, and cells
// missing from a short row keep their old text.
void PlotDataTable::SetDataPanelTexts(const std::vector<std::vector<QString>>& texts) {
    for (size_t r = 0; r < texts.size(); ++r) {
        for (size_t c = 0; c < texts[r].size() && c < m_text.size(); ++c) {
            if (r < m_text[c].size()) {
                m_text[c][r] = texts[r][c];
            }
        }
    }
}

void PlotDataTable::SetDataColumns(const std::vector<int32_t>& widths, int32_t lastCol,
                                   int32_t left, int32_t total) {
    // Columns up to lastCol without a given width get 0, so the column after them starts at the
    // same place.
    m_colWidth.assign(static_cast<size_t>(std::max(lastCol + 1, 0)), 0);
    for (int32_t i = 0; i <= lastCol && i < static_cast<int32_t>(widths.size()); ++i) {
        m_colWidth[static_cast<size_t>(i)] = widths[static_cast<size_t>(i)];
    }
    m_left = left;
    m_tableWidth = total;
}

void PlotDataTable::computeColumns(double targetWidth) {
    if (static_cast<int32_t>(m_colWidth.size()) <= m_nrColsM1) {
        m_colWidth.resize(static_cast<size_t>(m_nrColsM1 + 1), 0);
    }
    if (m_flexColNr0 >= 0 && m_flexColNr0 < static_cast<int32_t>(m_colWidth.size())) {
        // The flexible column takes what the target leaves beside the fixed total: 400 wide with a
        // total of 300 gives 100, and a narrower target gives 0. The total itself is not changed,
        // so repeated drawing gives the same result.
        m_colWidth[static_cast<size_t>(m_flexColNr0)] =
            std::max(static_cast<int32_t>(targetWidth) - m_tableWidth, 0);
    }
    m_colX.assign(static_cast<size_t>(std::max(m_nrColsM1 + 1, 0)), 0);
    // Each column starts where the one before it ends: a left edge of 4 and widths of 50 and 60
    // give 4, 54 and 114.
    for (int32_t i = 0; i <= m_nrColsM1; ++i) {
        m_colX[static_cast<size_t>(i)] =
            i == 0 ? m_left
                   : m_colX[static_cast<size_t>(i - 1)] + m_colWidth[static_cast<size_t>(i - 1)];
    }
}

// Outside the table it returns a shared empty string, so the reference is valid for any indices.
const QString& PlotDataTable::cellText(int32_t col, int32_t row) const {
    if (col < 0 || col > m_nrColsM1 || row < 0 || row > m_rowsM1) {
        return kEmpty;
    }
    return m_text[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

// Gives the text as last painted, which differs from cellText between a change of texts and the
// next drawing.
const QString& PlotDataTable::cellShown(int32_t col, int32_t row) const {
    if (col < 0 || col > m_nrColsM1 || row < 0 || row > m_rowsM1) {
        return kEmpty;
    }
    return m_shown[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

int32_t PlotDataTable::columnX(int32_t col) const {
    return col >= 0 && col < static_cast<int32_t>(m_colX.size()) ? m_colX[static_cast<size_t>(col)]
                                                                 : 0;
}

void PlotDataTable::DrawDataTable(PlotSurface& target, std::optional<std::array<int32_t, 4>> range,
                                  bool printing, bool clear, bool printPro, double printLineSpacing,
                                  double printTop) {
    if (m_rowsM1 < 0 || m_nrColsM1 < 0) {
        return;
    }
    if (!printing && !m_visible) {
        return;
    }
    // A printed table keeps the printed-data font its caller set.
    if (m_fontSize > 0 && !printing) {
        target.setFontSize(m_fontSize);
    }
    double lineH = std::round(target.textHeight(QStringLiteral("W")));
    double y0 = 0;
    if (printing) {
        lineH = std::round(printLineSpacing * lineH);
        // The block starts one line below printTop. With a line height of 20, a spacing of 1.1 and
        // printTop 0.5 on a page of 1000, lines are 22 apart and the first is at 522.
        y0 = std::round(lineH + printTop * target.scaleHeight());
    } else if (clear && !range) {
        // Only a full redraw may clear the surface; with a range, the cells outside it would be
        // lost.
        target.clear();
    }
    computeColumns(target.scaleWidth());
    int32_t r0 = 0, r1 = m_rowsM1, c0 = 0, c1 = m_nrColsM1;
    if (range) {
        // The range is cut to the table, so the indexing below stays in bounds; a range wholly
        // outside draws nothing.
        r0 = std::max((*range)[0], 0);
        r1 = std::min((*range)[1], m_rowsM1);
        c0 = std::max((*range)[2], 0);
        c1 = std::min((*range)[3], m_nrColsM1);
    }
    const int32_t fore = target.foreColor;
    const bool wasBold = target.bold();
    for (int32_t r = r0; r <= r1; ++r) {
        const auto y = static_cast<int32_t>(y0 + r * lineH);
        for (int32_t c = c0; c <= c1; ++c) {
            const auto x = m_colX[static_cast<size_t>(c)];
            const auto ri = static_cast<size_t>(r);
            const auto ci = static_cast<size_t>(c);
            // Cells beyond the bold grid take the weight the surface had on entry, not that of the
            // cell before.
            target.setBold(ri < m_bold.size() && ci < m_bold[ri].size() ? m_bold[ri][ci] : wasBold);
            QString& shown = m_shown[static_cast<size_t>(c)][static_cast<size_t>(r)];
            // The old text is painted over in the background colour before the new one is drawn,
            // as the two would otherwise show through each other.
            if (!printing && range && !shown.isEmpty()) {
                target.foreColor = target.backColor;
                PlotText(shown, target, printPro, x, y, false, false, false, false);
            }
            target.foreColor = 0;
            const QString& text = m_text[static_cast<size_t>(c)][static_cast<size_t>(r)];
            PlotText(text, target, printPro, x, y, false, false, printing, false);
            // Recorded for the next partial redraw, which has to wipe exactly this text.
            shown = text;
        }
    }
    target.setBold(wasBold);
    target.foreColor = fore;
}
