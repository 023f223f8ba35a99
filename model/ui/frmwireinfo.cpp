/*
 * Draws a borderless pop-up with lines of wire data and decides when it goes away. ShowWireInfo
 * removes the previous window, gets the text from WireInfoLines, sizes the window by textExtent
 * and places it relative to the pointer. The current window is held in a function-static QPointer,
 * which the destructor clears, so shownWireInfo gives nullptr once it is gone. The key handler is
 * static too and serves one window after another.
 */
#include "model/ui/frmwireinfo.h"

#include "common/ui/formhelpers.h"
#include "model/description.h"
#include "model/itemtexts.h"

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

// The active mark: set while the window is shown, cleared when it goes.
QPointer<frmWireInfo>& shown() {
    static QPointer<frmWireInfo> window;
    return window;
}

WireInfoKeyHandler& keyHandler() {
    static WireInfoKeyHandler handler;
    return handler;
}

const QColor kBackColour(0xFF, 0xFF, 0xC0);  // pale yellow

}  // namespace

frmWireInfo::frmWireInfo(const QStringList& lines, bool brief)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_lines(lines), m_brief(brief) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmWireInfo"));
    // Without tracking, Qt reports moves only while a button is down, and moving into the full
    // window would not close it.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackColour);
    setPalette(pal);
}

frmWireInfo::~frmWireInfo() {
    if (shown() == this) {
        shown() = nullptr;
    }
}

QSize frmWireInfo::textExtent() const {
    const QString w = QStringLiteral("W");
    float widest = 0.0f;
    // With a "W" 12 wide and 16 high, and three lines of height 16, the widest 200, the size is 12
    // + 200 + 2 = 214 by 8 + 48 + 2 = 58.
    float height = ScaledTextHeight(w, this) / 2.0f;
    for (const QString& line : m_lines) {
        widest = std::max(widest, ScaledTextWidth(line, this));
        height += std::round(ScaledTextHeight(line, this));
    }
    // A frame of one pixel on each side: the fixed single border.
    return {static_cast<int>(std::lround(ScaledTextWidth(w, this) + widest)) + 2,
            static_cast<int>(std::lround(height)) + 2};
}

void frmWireInfo::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm(font());
    int y = 1 + fm.ascent();
    for (const QString& line : m_lines) {
        p.drawText(1, y, line);
        y += fm.height();
    }
}

void frmWireInfo::mouseReleaseEvent(QMouseEvent* /*event*/) {
    releaseMouse();
    close();
}

void frmWireInfo::mouseMoveEvent(QMouseEvent* event) {
    // While the mouse is captured, moves outside the window arrive here too.
    if (rect().contains(event->position().toPoint())) {
        close();
    }
}

void frmWireInfo::keyPressEvent(QKeyEvent* event) {
    if (keyHandler()) {
        keyHandler()(event->key(), event->modifiers());
    }
}

bool frmWireInfo::event(QEvent* event) {
    // Catches every way of closing, so a captured mouse is not kept by a window that is going.
    if (event->type() == QEvent::Close) {
        releaseMouse();
    }
    return QWidget::event(event);
}

void ShowWireInfo(int32_t wireEnd, bool brief) {
    if (shown()) {
        shown()->close();
        // WA_DeleteOnClose only schedules the deletion; deleting here makes the old window go
        // before the new one is built.
        delete shown().data();
    }
    const QStringList lines = WireInfoLines(curDesc(), wireEnd, brief);
    if (lines.isEmpty()) {
        return;
    }
    auto* window = new frmWireInfo(lines, brief);
    shown() = window;
    const QSize size = window->textExtent();
    const QPoint at = QCursor::pos();
    // With the pointer at (500, 400) and a size of 214 by 58, the full window starts at (286, 342)
    // and ends one pixel short of the pointer, so it does not open under it.
    const QPoint topLeft = brief ? at : at - QPoint(size.width(), size.height());
    window->setGeometry(QRect(topLeft, size));
    window->show();
    // The pop-up takes the keys while it is shown: they act on the antenna view through it.
    window->setFocusPolicy(Qt::StrongFocus);
    window->activateWindow();
    window->setFocus();
    if (brief) {
        window->grabMouse();
    }
}

frmWireInfo* shownWireInfo() {
    return shown().data();
}

void setWireInfoKeyHandler(WireInfoKeyHandler handler) {
    keyHandler() = std::move(handler);
}
