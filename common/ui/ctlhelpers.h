#pragma once

class QWidget;

// Sets a control's height in twips, first rounded to whole pixels when snapToPixels is set. A
// control that already has that height is made one pixel taller and set back, so that it lays
// itself out again.
void SetCtlHeight(int heightTwips, QWidget* control, bool snapToPixels);

// Twips per pixel of a widget's screen (15 at 96 dpi).
double twipsPerPixel(const QWidget* widget);
