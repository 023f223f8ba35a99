/*
 * Turns measured text sizes into a window layout in twips, and hands show and unload requests to
 * the one installed port, dropping them while none is set.
 */
#include "common/msgwindow.h"

#include "common/vbconv.h"

namespace {
MsgWindowPort* g_port = nullptr;
}  // namespace

MsgWindowLayout msgWindowLayout(double textWidth, double textHeight, double xxWidth,
                                double dpiFactorX, double dpiFactorY) {
    MsgWindowLayout l;
    const int32_t w = CLng(textWidth * dpiFactorX);
    if (w > 4000) {
        l.boxWidth = 4000;
    } else if (w < 2600) {
        l.boxWidth = 2600;
    } else {
        l.boxWidth = CLng(w + xxWidth * dpiFactorX);
    }
    const int32_t h = CLng(textHeight * dpiFactorY);
    // Integer division counts the full lines before the last one: w = 9000 gives boxWidth 4000 and
    // 9000 / 4000 + 1 = 3 lines.
    l.boxHeight = (w / l.boxWidth + 1) * h;  // wrapped lines times the line height
    l.clientWidth = l.boxWidth + 720;
    l.clientHeight = l.boxHeight + 720;
    l.command1Left = l.clientWidth + 10;
    return l;
}

void setMsgWindowPort(MsgWindowPort* port) {
    g_port = port;
}

void ShowMsg(const QString& text, const QString& caption, bool centre, int32_t top, int32_t left,
             bool hourglass, uint32_t textColour) {
    if (g_port) {
        g_port->showMsg({text, caption, centre, top, left, hourglass, textColour});
    }
}

void UnloadMsg() {
    if (g_port) {
        g_port->unloadMsg();
    }
}
