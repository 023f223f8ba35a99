#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The texts of the Control Center's summary grid, one row per command code 1..22: column 0 the
// tooltip, 1 the marker ("   >" when choosing the row does something), 2 the caption, 3 the
// value. Row 1 is the title: its value is the padded caption-bar text. The grid shows rows 2..22
// as its rows 0..20 with columns 1..3.

inline constexpr int32_t kCCFirstRow = 1;
inline constexpr int32_t kCCLastRow = 22;
inline const QString kCCMarker = QStringLiteral("   >");

// CCGridText(column, code); out of range gives an empty scratch text.
QString& CCGridText(int32_t column, int32_t code);
// ButtonTips(101..130).
QString& ButtonTips(int32_t code);

// The width of a text in the Control Center's font (bold or plain). The window installs the
// measure; without one every character is one unit wide.
using CCTextWidth = std::function<double(const QString& text, bool bold)>;
void setCCTextWidth(CCTextWidth measure);

// Every row's tooltip, marker and caption, the button tooltips and the plot button.
void InitCCGridTexts();
void FillCCRowValue(int32_t code);
// A row's value brought up to date after a change, and with it the counts of the wires and of
// every item list: a change of one list can add or remove items of another.
void RefreshCCRowValue(int32_t code);
void FillCCRowTip(int32_t code);
void FillCCRowCaption(int32_t code);
// The caption-bar text of a title (text comes back trimmed).
QString PadMenuCaption(QString& text, bool withMarker);
// Caption bar and every value anew; the trimmed title is stored back. Returns the caption bar
// text as shown (ampersands doubled).
QString RefreshCCGridTexts();
// Trace View before its primary trace: every value empty and the title row saying so.
void SetNoPrimaryTraceText();
// The tooltips, markers and captions of every row, after the allowed commands changed.
void FillCCRowTipsAndCaptions();
// Button 11: "FF Plot" for 111, "Freq Swp" for 115, empty otherwise; its tip goes to
// ButtonTips(111). Returns the caption.
QString PlotButtonCaption(int32_t code);

// The current engine and ground allow no ground-wave analysis, or no second ground medium.
bool NoGroundWaveAllowed();
bool NoSecondMediumAllowed();
