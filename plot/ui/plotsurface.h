#pragma once

#include "plot/plottarget.h"

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPaintDevice;

// Colour values are R + 256 G + 65536 B.
QColor colorFromValue(int32_t value);
int32_t valueFromColor(const QColor& colour);

// The colour that stands for the surface's current text colour.
inline constexpr int32_t kForeColor = -999999;
// The start angle that asks for a full circle.
inline constexpr float kFullCircle = -999.0f;

// One drawing session on a plot surface (a persistent QImage of a plot window, or a printer
// page): the painter with antialiasing off, so that drawing over a line in the background colour
// removes it, and the drawing state the primitives read (colours, pen width and style, current
// position, font).
class PlotSurface : public PlotTarget {
public:
    explicit PlotSurface(QPaintDevice* device);
    ~PlotSurface() override;
    PlotSurface(const PlotSurface&) = delete;
    PlotSurface& operator=(const PlotSurface&) = delete;

    QPainter& painter() { return m_painter; }
    // Ends the drawing; false when it never began or its end failed.
    bool finish() { return m_painter.isActive() && m_painter.end(); }
    QPaintDevice* device() const { return m_device; }

    double scaleWidth() const override;
    double scaleHeight() const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    double textWidth(const QString& text) const override;
    double textHeight(const QString& text) const override;
    double fontSize() const override { return m_font.pointSizeF(); }
    void setFontSize(double points) override;

    void setBold(bool bold);
    bool bold() const { return m_font.bold(); }
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font);

    // Fills the whole surface with the background colour.
    void clear();

    int32_t foreColor = 0;
    int32_t backColor = 16777215;
    int32_t drawWidth = 1;
    int32_t drawStyle = 0;  // 0 solid, 1 dash, 2 dot
    double currentX = 0;
    double currentY = 0;

    // A pen of the surface's width and style in the colour.
    QPen pen(int32_t colour, int32_t width, int32_t style) const;

private:
    QPaintDevice* m_device;
    QPainter m_painter;
    QFont m_font;
};

// The font the user chose for printed plot data ("Printed Plot Data Font"), Arial 8.25 when
// its stored text is unusable.
QFont PrintDataFont();
// Printed data panels use that font in black.
void SetPrintDataFont(PlotSurface& target);

// The drawing primitives. The print-control flag and the offset are kept for the callers' sake;
// without a print control every target draws through the painter. x or y 1000000 in PlotText
// stands for the current position.
void PlotText(const QString& text, PlotSurface& target, bool printPro, int32_t x, int32_t y,
              bool stripLF, bool limitLines, bool offset, bool opaque);
void PlotLine(PlotSurface& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
              bool printPro, bool box, bool fill, bool offset);
// Angles in radians; startAngle kFullCircle draws the whole circle.
void PlotCircle(PlotSurface& target, int32_t x, int32_t y, int32_t radius, int32_t colour,
                bool printPro, float aspect, bool offset, float startAngle, float endAngle);
// One polyline of all points with its own pen (width, style 0 solid 1 dash 2 dot).
void PlotPolyline(PlotSurface& target, const std::vector<QPoint>& points, int32_t colour,
                  int32_t width, int32_t style);
