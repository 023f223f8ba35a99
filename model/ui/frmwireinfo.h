#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

// The wire-information pop-up: a small pale-yellow window at the mouse pointer listing a wire's
// length, segment length, diameter, the picked end, insulation and end currents. It closes itself
// when the mouse button is released or the mouse moves inside it; keys act on the antenna view.
class frmWireInfo : public QWidget {
    Q_OBJECT
public:
    explicit frmWireInfo(const QStringList& lines, bool brief);
    ~frmWireInfo() override;

    const QStringList& lines() const { return m_lines; }
    bool brief() const { return m_brief; }
    // The window text: the lines joined by CR LF.
    QString text() const { return m_lines.join(QStringLiteral("\r\n")); }
    // Width and height in pixels that hold the lines with a margin of one "W" across and half a
    // line down.
    QSize textExtent() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStringList m_lines;
    bool m_brief;
};

// Shows the window for wireEnd (negative: end 2 of wire -wireEnd) of the current description,
// closing a shown one first: the full window with its lower right corner at the pointer, the
// brief one with its upper left corner there and the mouse captured, so that the next release
// anywhere closes it. A wire out of range shows nothing.
void ShowWireInfo(int32_t wireEnd, bool brief);
// The window shown, or nullptr.
frmWireInfo* shownWireInfo();
// Keys pressed in the window (X, Y, Z with Shift reversing, N, Delete) go to the antenna view,
// which installs this handler.
using WireInfoKeyHandler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
void setWireInfoKeyHandler(WireInfoKeyHandler handler);
