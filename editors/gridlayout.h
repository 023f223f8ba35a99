#pragma once

#include "model/description.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The column sets of the item list windows: for each window letter ("G" wires, "C" the
// stepped-diameter view of the wires, "S" sources or the plane wave, "L" loads, "M" media, "T"
// transmission lines, "X" transformers, "LN" L networks, "N" networks) the column groups with
// their captions, widths, locks, drop-down lists, levels and style sets, and the absolute column
// of each group the cell code addresses. Widths are twips measured from sample texts by the
// window; the layout itself holds no widget.

struct GridColumn {
    QString caption;
    int32_t width = 0;  // twips; 0 = the grid's default
    int32_t level = 0;  // 0 first line of the record, 1 second line
    bool locked = false;
    QString styleSet;       // "Locked", "Blank" or ""
    QString headerStyle;    // "HdrFont" or ""
    QStringList comboList;  // not empty: a drop-down column with these entries
    bool isCombo() const { return !comboList.isEmpty(); }
};

struct GridGroup {
    QString caption;
    int32_t width = 0;    // twips
    QString headerStyle;  // "HdrFontBold" or ""
    std::vector<GridColumn> columns;
};

// Window options the layout depends on.
struct GridLayoutOptions {
    bool insulShown = false;  // the Wires window's insulation group
    bool lossShown = false;   // the Wires window's wire-loss group
    bool nec5Engine = false;  // the source types "SI" and "SV" are not offered
    bool bearingOn = false;   // plane-wave direction as a compass bearing
    bool powerSet = false;    // sources' amplitude group reads "Rel Amplitude"
    bool noSecondMedium = false;
};

struct GridLayout {
    QString menuType;
    QString gridCaption;
    int32_t levels = 1;  // text lines per item
    bool addRow = true;  // the add-new row is shown
    int32_t nrItems = 0;
    std::vector<GridGroup> groups;

    // Absolute first column of each group the cell code uses (-100 when the group is absent).
    int32_t NoCol = 0;
    std::array<int32_t, 3> EndCol{-100, -100, -100};  // [1], [2]
    int32_t DiaCol = -100;
    int32_t SegsCol = -100;
    int32_t InsulCol = -100;
    int32_t LossCol = -100;
    int32_t SpecPosCol = -100;
    int32_t ActPosCol = -100;
    int32_t AmplCol = -100;
    int32_t PhaseCol = -100;
    int32_t SrcTypeCol = -100;
    int32_t LoadValCol = -100;
    int32_t RFreqCol = -100;
    int32_t RFreqListIndex = 0;
    int32_t PortValCol = -100;
    int32_t RevNormCol = -100;
    int32_t CondCol = -100;
    int32_t DielCol = -100;
    int32_t HeightCol = -100;
    int32_t CoordCol = -100;
    int32_t LastCol = -1;

    int32_t columnCount() const { return LastCol + 1; }
    // The column at an absolute number and its group; nullptr outside the grid.
    const GridColumn* column(int32_t col) const;
    GridColumn* column(int32_t col);
    int32_t groupOf(int32_t col) const;
    // First absolute column of a group.
    int32_t firstColumnOf(int32_t group) const;
};

// Measures a sample text in the window's font: twips, display scaling included.
using TextMeasure = std::function<int32_t(const QString&)>;

// Builds the column set of a window letter for a description; letters not listed give an empty
// layout. Unit captions are set as CaptionUnitColumns does.
GridLayout BuildGridLayout(const QString& menuType, const Description& d,
                           const GridLayoutOptions& options, const TextMeasure& measure);

// Re-captions the columns whose header carries a unit (lengths, diameters, line loss).
void CaptionUnitColumns(GridLayout& layout, const Description& d);
// Re-captions the sources' amplitude group: relative while a power level is set.
void CaptionAmplitudeGroup(GridLayout& layout, bool powerSet);

// The window texts of a letter: window name (placement key), caption, item noun and plurals.
struct MenuTypeTexts {
    QString windowName;
    QString caption;
    QString itemName;    // the item menu's noun: "Wire", "Trans Line", "L Ntwk"
    QString noun;        // lower case: "wire", "L ntwk"
    QString nouns;       // "wire(s)", "medium(media)"
    int32_t ccRow = 0;   // command code of the Control Center row
    int32_t helpId = 0;  // the window's place in the manual
};
MenuTypeTexts MenuTypeInfo(const QString& menuType, const Description& d);
// Every window letter, in the order above.
const QStringList& ItemWindowTypes();

// 1..2 for a coordinate column of that end of the Wires window, else 0.
int32_t ColumnWireEnd(const GridLayout& layout, int32_t col);
