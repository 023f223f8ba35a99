#include "common/ui/frmmsg.h"
#include "common/msgwindow.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

TEST(MsgWindow, SizingRules) {
    struct Case {
        double width;
        int boxWidth;
        int lines;
    };
    const double xx = 180;
    const double lineHeight = 195;
    const Case cases[] = {
        {1000, 2600, 1},  // narrow text: the least box
        {3000, 3180, 1},  // in between: text plus "XX"
        {9000, 4000, 3},  // wide text: the largest box, wrapped
        {4000, 4180, 1},  // the boundary belongs to the middle rule
    };
    for (const Case& c : cases) {
        const MsgWindowLayout l = msgWindowLayout(c.width, lineHeight, xx);
        EXPECT_EQ(l.boxWidth, c.boxWidth) << c.width;
        EXPECT_EQ(l.boxHeight, c.lines * 195) << c.width;
        EXPECT_EQ(l.clientWidth, l.boxWidth + 720);
        EXPECT_EQ(l.clientHeight, l.boxHeight + 720);
        EXPECT_EQ(l.command1Left, l.clientWidth + 10);
    }
    // Display scaling widens the measured text before the rules apply.
    EXPECT_EQ(msgWindowLayout(2400, 195, 180, 1.25, 1.25).boxWidth, 3000 + 225);
}

TEST(MsgWindow, ShowsPlacesAndUnloads) {
    installMsgWindow();
    ShowMsg("Formatting. . . please wait.", "Far Field Table", false, 300, 600, true, 0x0000FF);
    frmMsg* w = loadedFrmMsg();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Far Field Table");
    EXPECT_EQ(w->txtMsg()->toPlainText(), "Formatting. . . please wait.");
    EXPECT_EQ(w->pos(), QPoint(40, 20));
    EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(w->txtMsg()->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_GT(w->Command1()->x(), w->width());  // outside the visible area

    // left 500, top -1: only the left moves.
    ShowMsg("Line one\r\nLine two", "", false, -1, 500, false, 0);
    EXPECT_EQ(loadedFrmMsg(), w);
    EXPECT_EQ(w->pos(), QPoint(33, 20));
    EXPECT_EQ(w->txtMsg()->toPlainText(), "Line one\nLine two");

    UnloadMsg();
    EXPECT_EQ(loadedFrmMsg(), nullptr);
    ShowMsg("Preparing to print. . . Please wait. . .", "", true, 0, 0, true, 0);
    ASSERT_NE(loadedFrmMsg(), nullptr);
    UnloadMsg();
    setMsgWindowPort(nullptr);
}
