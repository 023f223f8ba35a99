#pragma once

#include <QString>

#include <cstdint>

// The small non-modal "please wait" window that long operations show while they work. Logic
// calls ShowMsg and UnloadMsg; the window itself (common/ui/frmmsg.h) is installed by the program,
// and without it nothing is shown.

// Sizes in twips of the window for a text: the text box is W x H, the client area
// (W + 720) x (H + 720), and the focus button sits just outside it.
struct MsgWindowLayout {
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t command1Left = 0;
};
// textWidth, textHeight and xxWidth ("XX") are measured in the window's font, in twips; the
// factors are the display-scaling factors.
MsgWindowLayout msgWindowLayout(double textWidth, double textHeight, double xxWidth,
                                double dpiFactorX = 1.0, double dpiFactorY = 1.0);

struct MsgWindowRequest {
    QString text;
    QString caption;
    bool centre = false;
    int32_t top = -1;   // twips; -1 keeps the coordinate
    int32_t left = -1;  // twips; -1 keeps the coordinate
    bool hourglass = false;
    uint32_t textColour = 0;  // red + 256 green + 65536 blue
};

class MsgWindowPort {
public:
    virtual ~MsgWindowPort() = default;
    virtual void showMsg(const MsgWindowRequest& request) = 0;
    virtual void unloadMsg() = 0;
};

// Installs the window's port; the caller keeps ownership. nullptr: nothing is shown.
void setMsgWindowPort(MsgWindowPort* port);

// Shows text in the message window, sized to it, and returns at once; the caller unloads it
// when its work ends.
void ShowMsg(const QString& text, const QString& caption, bool centre, int32_t top, int32_t left,
             bool hourglass, uint32_t textColour);
void UnloadMsg();
