/*
 * Wraps a QPainter on an image or a printer page as a drawing surface with its own font, colours,
 * pen settings and current position. The free drawing functions read those settings from the
 * surface, and those for text, lines and circles leave the current position behind for the next
 * call. Measuring and drawing use the same font and device, so measured sizes match what is
 * painted. Colours are whole numbers with red in the lowest byte.
 */
#include "plot/ui/plotsurface.h"

#include "common/fonttext.h"
#include "common/settingsstore.h"
#include "plot/plotlayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

// Red is the low byte, then green, then blue: 255 is red, 65280 green and 16711680 blue. Higher
// bits are ignored.
QColor colorFromValue(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// The reverse of colorFromValue, without alpha: red 10, green 20 and blue 30 give 10 + 5120 +
// 1966080 = 1971210.
int32_t valueFromColor(const QColor& c) {
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

PlotSurface::PlotSurface(QPaintDevice* device) : m_device(device), m_painter(device) {
    // Smoothing is off for shapes and text because blended edge pixels would remain when a text is
    // painted over in the background colour.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The surface keeps its own copy of the font, so each change to it must also be set on the
    // painter; otherwise measuring and drawing would drift apart.
    m_font = m_painter.font();
    // The plots' text face from the start-up options; none keeps the platform's face.
    if (!plotOptions().FontName.isEmpty()) {
        m_font.setFamily(plotOptions().FontName);
    }
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_painter.setFont(m_font);
}

PlotSurface::~PlotSurface() {
    if (m_painter.isActive()) {
        m_painter.end();
    }
}

double PlotSurface::scaleWidth() const {
    return m_device->width();
}
double PlotSurface::scaleHeight() const {
    return m_device->height();
}
// A twip is 1/1440 inch: 96 dots per inch give 15 twips per pixel, 600 give 2.4. A device that
// reports no resolution is taken as 96.
double PlotSurface::twipsPerPixelX() const {
    const int dpi = m_device->logicalDpiX();
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
double PlotSurface::twipsPerPixelY() const {
    const int dpi = m_device->logicalDpiY();
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
double PlotSurface::textWidth(const QString& text) const {
    return QFontMetricsF(m_font, m_device).horizontalAdvance(text);
}
// The height of one line in the current font, whatever the text; line breaks in it do not count.
double PlotSurface::textHeight(const QString& text) const {
    (void)text;
    return QFontMetricsF(m_font, m_device).height();
}

void PlotSurface::setFontSize(double points) {
    // Zero or less keeps the current size, as Qt accepts only positive point sizes.
    if (points > 0) {
        m_font.setPointSizeF(points);
        m_painter.setFont(m_font);
    }
}

void PlotSurface::setBold(bool bold) {
    m_font.setBold(bold);
    m_painter.setFont(m_font);
}

void PlotSurface::setFont(const QFont& font) {
    m_font = font;
    // The new font brings its own style strategy, so smoothing has to be switched off again.
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_painter.setFont(m_font);
}

// Arial is filled in before the setting is read and stands if FontFromText leaves the name alone;
// a size that is not positive becomes 8.25.
QFont PrintDataFont() {
    FontChoice f;
    f.name = QStringLiteral("Arial");
    FontFromText(cfg().PrinterDataFont, f);
    QFont font(f.name);
    font.setPointSizeF(f.size > 0 ? f.size : 8.25);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

void SetPrintDataFont(PlotSurface& target) {
    target.setFont(PrintDataFont());
    target.foreColor = 0;
}

void PlotSurface::clear() {
    m_painter.save();
    // Source mode replaces the pixels outright, even if the painter was left in another mode such
    // as XOR; saving and restoring puts that mode back.
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    m_painter.fillRect(QRect(0, 0, m_device->width(), m_device->height()),
                       colorFromValue(backColor));
    m_painter.restore();
    currentX = 0;
    currentY = 0;
}

QPen PlotSurface::pen(int32_t colour, int32_t width, int32_t style) const {
    QPen p(colorFromValue(colour));
    // A width of 0 is a valid Qt pen that draws one pixel at any scale; negative widths are raised
    // to it.
    p.setWidth(std::max(width, 0));
    p.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
    p.setJoinStyle(Qt::RoundJoin);
    switch (style) {
        case 1:
            p.setStyle(Qt::DashLine);
            break;
        case 2:
            p.setStyle(Qt::DotLine);
            break;
        default:
            p.setStyle(Qt::SolidLine);
            break;
    }
    return p;
}

// The y given is the top of the text. An x or y of 1000000 stands for the surface's current
// position, so a text can continue where the last one ended.
void PlotText(const QString& text, PlotSurface& target, bool printPro, int32_t x, int32_t y,
              bool stripLF, bool limitLines, bool offset, bool opaque) {
    (void)printPro;
    (void)offset;
    QString t = text;
    if (stripLF) {
        // Removes the breaks without putting a space in: two lines "ab" and "cd" become "abcd".
        t.remove(QLatin1Char('\n'));
    }
    if (limitLines) {
        QStringList lines = t.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            line.truncate(1000);
        }
        t = lines.join(QLatin1Char('\n'));
    }
    const double px = x == 1000000 ? target.currentX : x;
    const double py = y == 1000000 ? target.currentY : y;
    QPainter& p = target.painter();
    const QFontMetricsF fm(target.font(), target.device());
    const double w = fm.horizontalAdvance(t);
    if (opaque) {
        p.fillRect(QRectF(px, py, w, fm.height()), colorFromValue(target.backColor));
    }
    p.setPen(colorFromValue(target.foreColor));
    // Qt places text by its baseline, so the ascent is added to get there from the top.
    p.drawText(QPointF(px, py + fm.ascent()), t);
    // Moves to the end of the text but stays on its line.
    target.currentX = px + w;
    target.currentY = py;
}

void PlotLine(PlotSurface& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour,
              bool printPro, bool box, bool fill, bool offset) {
    (void)printPro;
    (void)offset;
    if (colour == kForeColor) {
        colour = target.foreColor;
    }
    QPainter& p = target.painter();
    p.setPen(target.pen(colour, target.drawWidth, target.drawStyle));
    if (box) {
        // Normalizing lets the two corners come in any order.
        const QRect r = QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized();
        if (fill) {
            p.fillRect(r, colorFromValue(colour));
        } else {
            p.setBrush(Qt::NoBrush);
            // Qt's outline reaches one pixel past the rectangle's width and height. Corners at 10
            // and 20 make a width of 11, cut to 10 so that the lines fall on 10 and 20.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    } else {
        p.drawLine(x1, y1, x2, y2);
    }
    target.currentX = x2;
    target.currentY = y2;
}

void PlotCircle(PlotSurface& target, int32_t x, int32_t y, int32_t radius, int32_t colour,
                bool printPro, float aspect, bool offset, float startAngle, float endAngle) {
    (void)printPro;
    (void)offset;
    if (colour == kForeColor) {
        colour = target.foreColor;
    }
    double rx = radius;
    double ry = radius;
    // The aspect is height over width and the longer radius stays as given: radius 100 with 0.5
    // gives 100 by 50, with 2 it gives 50 by 100. Zero or less draws a circle.
    if (aspect > 0 && aspect < 1) {
        ry = radius * static_cast<double>(aspect);
    } else if (aspect > 1) {
        rx = radius / static_cast<double>(aspect);
    }
    QPainter& p = target.painter();
    p.setPen(target.pen(colour, target.drawWidth, target.drawStyle));
    p.setBrush(Qt::NoBrush);
    const QRectF box(x - rx, y - ry, 2 * rx, 2 * ry);
    if (startAngle == kFullCircle) {
        p.drawEllipse(box);
    } else {
        double span = static_cast<double>(std::fabs(endAngle)) - std::fabs(startAngle);
        // An arc running through angle zero has its end below its start: from 3/2 pi to 1/2 pi the
        // difference is -pi, which becomes pi.
        if (span < 0) {
            span += 2 * M_PI;
        }
        // Angles come in radians and Qt wants sixteenths of a degree: pi/2 becomes 90 * 16 = 1440.
        // Signs are dropped.
        const auto start16 =
            static_cast<int>(std::lround(std::fabs(startAngle) * 180.0 / M_PI * 16));
        const auto span16 = static_cast<int>(std::lround(span * 180.0 / M_PI * 16));
        p.drawArc(box, start16, span16);
    }
    target.currentX = x;
    target.currentY = y;
}

// Width and style come from the arguments, not from the surface, and the current position is left
// alone. An empty list draws nothing.
void PlotPolyline(PlotSurface& target, const std::vector<QPoint>& points, int32_t colour,
                  int32_t width, int32_t style) {
    if (points.empty()) {
        return;
    }
    QPainter& p = target.painter();
    p.setPen(target.pen(colour, width, style));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.data(), static_cast<int>(points.size()));
}
