#include "common/ui/ctlhelpers.h"

#include <gtest/gtest.h>

#include <QResizeEvent>
#include <QWidget>

namespace {

class CountingWidget : public QWidget {
public:
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent* e) override {
        ++resizes;
        QWidget::resizeEvent(e);
    }
};

TEST(CtlHelpers, SetCtlHeightInTwips) {
    CountingWidget w;
    w.resize(100, 10);
    const double tpp = twipsPerPixel(&w);
    SetCtlHeight(static_cast<int>(30 * tpp), &w, true);
    EXPECT_EQ(w.height(), 30);
    // Setting the same height still makes the control lay itself out again.
    w.show();
    const int before = w.resizes;
    SetCtlHeight(static_cast<int>(30 * tpp), &w, true);
    EXPECT_EQ(w.height(), 30);
    EXPECT_GT(w.resizes, before);
    SetCtlHeight(static_cast<int>(30 * tpp), nullptr, true);  // no control: nothing happens
}

}  // namespace
