/*
 * Drives the pop-up wire window: ShowWireInfo opens it for a signed wire number, and shownWireInfo
 * hands back the current window or null. The fixture resets the shared description, builds two
 * straight 1 m wires and fixes the pointer, because the text and the window position depend on
 * them. Teardown closes a window that is still open and lets pending events run before the
 * description is reset.
 */
#include "model/ui/frmwireinfo.h"
#include "common/programend.h"
#include "model/descarraytools.h"
#include "model/wireconn.h"
#include "state/resultstate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

class FrmWireInfo : public ::testing::Test {
protected:
    void SetUp() override {
        resetCurDesc();
        resetCalcResults();
        resetProgramEndState();
        Description& d = curDesc();
        DescArrayTools().ResizeWires(d, 2, true);
        for (int w = 1; w <= 2; ++w) {
            d.WireEnds(3, 2, w) = 1;
            d.WireSegs(w) = 3;
            d.WireDia(w) = 0.001f;
            d.WireGauge(w) = -1;
            d.WireInsul(1, w) = 1;
        }
        SetUnitFactors(d);
        CalcWireLengths(2, d.WireEnds, d.WireLength, 0, 0);
        QCursor::setPos(400, 300);
    }
    void TearDown() override {
        if (shownWireInfo() != nullptr) {
            shownWireInfo()->close();
        }
        QApplication::processEvents();
        resetCurDesc();
    }
};

TEST_F(FrmWireInfo, FullWindowEndsAtThePointer) {
    // The sign picks the end: -2 is wire 2 at end 2, as the first line of text shows.
    ShowWireInfo(-2, false);
    frmWireInfo* w = shownWireInfo();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->text().startsWith(" Wire 2 End 2\r\n Length = 1 m \r\n"));
    EXPECT_FALSE(w->text().endsWith("\r\n"));
    const QPoint at = QCursor::pos();
    // The full window lies up and left of the pointer, its corner being the pointer position less
    // its size; the brief one below starts at the pointer.
    EXPECT_EQ(w->geometry().topLeft(), at - QPoint(w->width(), w->height()));
    EXPECT_EQ(w->size(), w->textExtent());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xC0));

    // A new request replaces the shown window; an unknown wire shows nothing.
    ShowWireInfo(1, true);
    frmWireInfo* b = shownWireInfo();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->brief());
    EXPECT_EQ(b->geometry().topLeft(), at);
    ShowWireInfo(3, false);
    EXPECT_EQ(shownWireInfo(), nullptr);
}

TEST_F(FrmWireInfo, ClosesOnReleaseAndPassesKeys) {
    QList<int> keys;
    setWireInfoKeyHandler([&](int key, Qt::KeyboardModifiers) { keys << key; });
    ShowWireInfo(1, true);
    // QPointer turns null when the window object is destroyed, so the later check tells deletion
    // from mere hiding.
    QPointer<frmWireInfo> w = shownWireInfo();
    ASSERT_TRUE(w);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier);
    QApplication::sendEvent(w.data(), &key);
    EXPECT_EQ(keys, QList<int>{Qt::Key_X});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w.data(), &release);
    QApplication::processEvents();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(shownWireInfo(), nullptr);
    // The handler holds the local list by reference, so it is removed before the list goes out of
    // scope.
    setWireInfoKeyHandler(nullptr);
}

}  // namespace
