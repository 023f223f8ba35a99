/*
 * Routes screen questions to one process-wide port pointer, or to a headless object, built on
 * first use, while that pointer is null.
 */
#include "common/screenport.h"

namespace {

HeadlessScreenPort& headlessPort() {
    static HeadlessScreenPort port;
    return port;
}

ScreenPort*& currentPort() {
    static ScreenPort* port = nullptr;
    return port;
}

}  // namespace

double HeadlessScreenPort::logicalDpi(bool /*vertical*/) const {
    return 96.0;
}

QSize HeadlessScreenPort::primarySize() const {
    return {1920, 1080};
}

QList<ScreenMonitor> HeadlessScreenPort::monitors() const {
    return {ScreenMonitor{QRect(0, 0, 1920, 1080), true}};
}

QList<QSize> HeadlessScreenPort::displayModes() const {
    return {QSize(1920, 1080)};
}

int HeadlessScreenPort::scrollBarWidth() const {
    return 17;
}

bool HeadlessScreenPort::fontOnScreen(const QString& face) const {
    // No font is looked up: "Arial" gives true, while a name made of blanks counts as empty.
    return !face.trimmed().isEmpty();
}

ScreenPort& screenPort() {
    return currentPort() ? *currentPort() : headlessPort();
}

// Only the pointer is kept, so replace it before the port is destroyed.
void setScreenPort(ScreenPort* port) {
    currentPort() = port;
}
