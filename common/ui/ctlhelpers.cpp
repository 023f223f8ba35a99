/*
 * Sets a control's height from twips, using its vertical DPI or 96 without one: at 15 twips per
 * pixel, 300 twips give 20 pixels.
 */
#include "common/ui/ctlhelpers.h"

#include "common/vbconv.h"

#include <QWidget>

double twipsPerPixel(const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

void SetCtlHeight(int heightTwips, QWidget* control, bool snapToPixels) {
    if (!control) {
        return;
    }
    const double tpp = twipsPerPixel(control);
    double pixels = heightTwips / tpp;
    if (snapToPixels) {
        pixels = roundHalfEven(pixels);
    }
    const int height = CLng(pixels);
    // Qt ignores a resize to the present size, so the height first changes by one.
    if (control->height() == height) {
        control->resize(control->width(), height + 1);
    }
    control->resize(control->width(), height);
    control->update();
}
