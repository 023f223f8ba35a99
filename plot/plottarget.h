#pragma once

#include <QString>

// What the layout arithmetic needs of a drawing target (a plot picture, the printer): its size in
// pixels, its twips per pixel and the extent of a text in its current font. The window layer
// implements it on a QPainter; tests give fixed metrics.
class PlotTarget {
public:
    virtual ~PlotTarget() = default;

    virtual double scaleWidth() const = 0;  // pixels
    virtual double scaleHeight() const = 0;
    // 15 at 96 dpi.
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    // Extent of text in the current font, pixels.
    virtual double textWidth(const QString& text) const = 0;
    virtual double textHeight(const QString& text) const = 0;
    // Font size in points.
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;
};
