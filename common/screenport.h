#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// What the logic asks of the display, answered by the GUI library in the program
// (common/ui/qtscreenport.h) and by a headless default everywhere else: 96 dpi and one monitor
// of 1920 x 1080, so that callers without a display behave as on an ordinary machine.

struct ScreenMonitor {
    QRect geometry;  // in virtual-screen pixels
    bool primary = false;
};

class ScreenPort {
public:
    virtual ~ScreenPort() = default;

    // The logical dots per inch of the primary screen, horizontally or vertically.
    virtual double logicalDpi(bool vertical) const = 0;
    // The primary screen's size in pixels.
    virtual QSize primarySize() const = 0;
    // Every monitor, the primary first.
    virtual QList<ScreenMonitor> monitors() const = 0;
    // The display modes (width, height) that the system lists, in its order.
    virtual QList<QSize> displayModes() const = 0;
    // Width of a vertical scroll bar in pixels.
    virtual int scrollBarWidth() const = 0;
    // Whether texts can be shown in the face (any case); false for an empty name.
    virtual bool fontOnScreen(const QString& face) const = 0;
};

// The headless answers.
class HeadlessScreenPort : public ScreenPort {
public:
    double logicalDpi(bool vertical) const override;
    QSize primarySize() const override;
    QList<ScreenMonitor> monitors() const override;
    QList<QSize> displayModes() const override;
    int scrollBarWidth() const override;
    bool fontOnScreen(const QString& face) const override;
};

// The port in use (never null).
ScreenPort& screenPort();
// Installs a port; the caller keeps ownership. nullptr restores the headless one.
void setScreenPort(ScreenPort* port);
