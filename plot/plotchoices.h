#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Size choices of the plot roles ("2", "3", "S", "V") turned into pixels and line styles, and
// the texts of the size dialog and of a clipboard failure.

// The name of a size slot ("" for a slot the role does not have).
QString PlotSizeName(const QString& role, int32_t slot);
// "&Small/&Medium/&Large" for cursor and junction sizes, else "&Narrow/&Medium/&Wide".
QStringList PlotSizeCaptions(const QString& role, int32_t slot);
// Pen width in pixels of a choice 1..3 (reduced: one less, 0 the thinnest pen).
int32_t LineWidthPixels(int32_t choice, bool reduced);
// 0 solid, 1 dotted, 2 dashed as the drawing style code of the screen and printer (0 solid,
// 1 dash, 2 dot) or of the print control (one higher); other kinds 0.
int32_t LineStyleCode(int32_t kind, bool printPro);
// Cursor radius in pixels from the role's cursor size choice and the base size; 0 for a role
// without a cursor.
int32_t CursorRadiusPixels(const QString& role, float baseSize);
// The message shown when the clipboard refused an operation ("Clear" or "SetData").
QString ClipboardErrorText(const QString& operation, int32_t errNumber, const QString& errText);
