#pragma once

#include "common/dialogport.h"

#include <QString>

// A font as one settings text: "#1", the length of the face name in two digits, the name, the
// size as 0000.00 (with the decimal separator of the user's locale), then "1" or "0" for bold
// and for italic; for example "#111Courier New0010.0001".
QString FontToText(const FontChoice& font);
// Reads such a text back; either decimal separator is accepted, and any digit other than 0
// counts as set. False (font unchanged) for a text of another form.
bool FontFromText(const QString& text, FontChoice& font);

// The font of a window's editing component, kept under "<name>.Scintilla_Font" in "Settings".
void SaveEditorFont(const QString& windowName, const FontChoice& font);
// False when nothing usable is stored; font is then unchanged.
bool RestoreEditorFont(const QString& windowName, FontChoice& font);
