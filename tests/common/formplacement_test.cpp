#include "common/formplacement.h"
#include "common/settingsstore.h"
#include "common/ui/formposition.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace {

TEST(FormPlacement, PackedLists) {
    EXPECT_EQ(PackLongs({0, 4200, -15, 300}), QStringLiteral("B410442003-153300"));
    EXPECT_EQ(UnpackLongs(QStringLiteral("B3101110")), (QList<int32_t>{0, 1, 0}));
    for (const char* bad : {"A3101110", "B0", "B", "B31011", "B2x1", ""}) {
        EXPECT_TRUE(UnpackLongs(QString::fromLatin1(bad)).isEmpty()) << bad;
    }
}

// One monitor of 1920 x 1080 pixels at 15 twips a pixel.
const ScreenTwips kScreen{0, 0, 28800, 16200, 28800, 16200};

TEST(FormPlacement, RestoreKeepsWindowsOnTheMonitors) {
    struct Case {
        const char* name;
        QList<int32_t> stored;
        int32_t instance;
        int32_t state, height, left, top, width;
        bool adjusted;
    };
    // Defaults with r = 0.5: top 4050, height 8100, width 14400, left 7200.
    const Case cases[] = {
        {"kept", {2, 6000, 3000, 2000, 9000}, 1, 2, 6000, 3000, 2000, 9000, false},
        {"minimised comes back normal",
         {1, 6000, 3000, 2000, 9000},
         1,
         0,
         6000,
         3000,
         2000,
         9000,
         false},
        {"too tall is limited", {0, 16000, 3000, 0, 9000}, 1, 0, 15390, 3000, 0, 9000, true},
        {"taller than the screen is the default",
         {0, 16200, 3000, 0, 9000},
         1,
         0,
         8100,
         7200,
         4050,
         14400,
         true},
        {"removed second monitor",
         {0, 6000, 30000, 2000, 9000},
         1,
         0,
         6000,
         7200,
         2000,
         9000,
         true},
        {"above the screen", {0, 6000, 3000, -5000, 9000}, 1, 0, 6000, 3000, 4050, 9000, true},
        {"instance 3 shifts 6%", {0, 6000, 3000, 2000, 9000}, 3, 0, 6000, 4728, 2972, 9000, false},
    };
    for (const Case& c : cases) {
        const FormPlacement p =
            ComputeRestorePlacement(PackLongs(c.stored), kScreen, false, 0, c.instance, 0.5, 0.5);
        EXPECT_TRUE(p.found) << c.name;
        EXPECT_EQ(p.state, c.state) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
        EXPECT_EQ(p.left, c.left) << c.name;
        EXPECT_EQ(p.top, c.top) << c.name;
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.adjusted, c.adjusted) << c.name;
    }
    const FormPlacement none = ComputeRestorePlacement(QString(), kScreen, true, 0, 1, 0.0, 1.0);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.width, none.height) << "square default";
    EXPECT_EQ(none.top, 4050 + 1620);
    // Stored without the instance shift, so every instance restores from the same base.
    FormPlacement shifted;
    shifted.height = 6000;
    shifted.left = 4728;
    shifted.top = 2972;
    shifted.width = 9000;
    shifted.extra = 7;
    EXPECT_EQ(PackFormPlacement(shifted, kScreen, 3), PackLongs({0, 6000, 3000, 2000, 9000, 7}));
}

// A 1600 x 1000 screen; frames 4 pixels wide with a 26-pixel title bar.
TEST(FormPlacement, WindowsLieWhollyOnTheScreenFrameIncluded) {
    const QRect screen(0, 0, 1600, 1000);
    const QMargins frame(4, 26, 4, 4);
    struct Case {
        const char* name;
        QRect inner;
        QSize minimum;
        QRect keepClear;
        QRect expected;
    };
    const Case cases[] = {
        {"fits: left alone", {300, 200, 560, 700}, {}, {}, {300, 200, 560, 700}},
        {"bottom below the screen: moved up by the frame too",
         {2, 315, 560, 700},
         {},
         {},
         {4, 296, 560, 700}},
        {"right edge beyond the screen", {700, 315, 900, 600}, {}, {}, {696, 315, 900, 600}},
        {"placed for a larger screen: shrunk and moved",
         {1800, 900, 1800, 1100},
         {},
         {},
         {4, 26, 1592, 970}},
        {"above and left of the screen", {-50, -20, 400, 300}, {}, {}, {4, 26, 400, 300}},
        {"no smaller than it may be", {0, 0, 400, 1200}, {400, 1100}, {}, {4, 26, 400, 1100}},
        {"covering the main menus: below them",
         {2, 40, 1200, 300},
         {},
         {530, 140, 540, 45},
         {4, 211, 1200, 300}},
        {"below the menus but too tall: shorter",
         {2, 40, 1200, 900},
         {},
         {530, 140, 540, 45},
         {4, 211, 1200, 785}},
        {"beside the menus: left alone",
         {10, 40, 500, 300},
         {},
         {530, 140, 540, 45},
         {10, 40, 500, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitFrameOnScreen(c.inner, frame, screen, c.minimum, c.keepClear), c.expected)
            << c.name;
    }
}

// A window the program opens by itself goes where it covers none of the main window's action
// buttons where the screen has room for that, else where it covers the fewest of them, never over
// the caption or the menu titles where it can be kept off them, and whole on the screen; a place
// that already covers nothing is kept. The Control Center stands at the corners, edges and middle
// of screens from 1024 x 768 up, and each window is asked for at its default place and over the
// buttons; what the choice covers is compared with what the best of every place on a fine grid
// over the screen covers.
TEST(FormPlacement, WindowsOpenedBySelfCoverTheLeastOfTheControlCenter) {
    // The Control Center under a window manager: frame 562 x 741, caption and menu titles 42 high,
    // the buttons 75 x 22 down its left side (the two groups and FF Plot lower down).
    const QSize cc(562, 741);
    const int strip = 42;
    const QList<int> buttonTops{65, 89, 113, 149, 173, 197, 221, 245, 269, 293, 413};
    const QList<QSize> screens{{1024, 768}, {1280, 1024}, {1366, 768}, {1920, 1080}};
    // Frames as the program's windows come up: a report, a wide report, the 2-D plot on the two
    // smaller screens, the SWR plot, a notice and the check list.
    const QList<QSize> windows{{620, 422}, {920, 422}, {386, 406}, {514, 534},
                               {489, 406}, {420, 160}, {459, 115}};
    const auto text = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
               std::to_string(r.x()) + "," + std::to_string(r.y());
    };
    for (const QSize& size : screens) {
        const QRect screen(QPoint(0, 0), size);
        const int right = size.width() - cc.width();
        const int low = std::max(0, size.height() - cc.height());
        for (const QPoint at :
             {QPoint(0, 0), QPoint(right / 2, low / 2), QPoint(right, low), QPoint(right / 3, 0),
              QPoint(right, 0), QPoint(right * 2 / 5, low)}) {
            const QRect never(at, QSize(cc.width(), strip));
            QList<QRect> buttons;
            for (const int top : buttonTops) {
                buttons << QRect(at + QPoint(9, top), QSize(75, 22));
            }
            for (const QSize& window : windows) {
                if (window.width() > size.width() || window.height() > size.height()) {
                    continue;
                }
                // The best there is: on the screen, off the menus where anywhere is, then the
                // fewest buttons.
                int bestNever = 1;
                int bestCount = int(buttons.size()) + 1;
                for (int x = 0; x + window.width() <= size.width(); x += 4) {
                    for (int y = 0; y + window.height() <= size.height(); y += 4) {
                        const QRect r(QPoint(x, y), window);
                        const int overMenus = r.intersects(never) ? 1 : 0;
                        const int count = CoveredCount(r, buttons);
                        if (std::tie(overMenus, count) < std::tie(bestNever, bestCount)) {
                            bestNever = overMenus;
                            bestCount = count;
                        }
                    }
                }
                const QPoint centred((size.width() - window.width()) / 2, size.height() / 4);
                for (const QPoint wanted : {centred, buttons.first().topLeft()}) {
                    const QRect frame(wanted, window);
                    SCOPED_TRACE(std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + ", Control Center at " +
                                 std::to_string(at.x()) + "," + std::to_string(at.y()) +
                                 ", window " + text(frame));
                    const QRect chosen = FrameClearOf(frame, screen, never, buttons);
                    EXPECT_EQ(chosen.size(), window);
                    EXPECT_TRUE(screen.contains(chosen)) << text(chosen);
                    EXPECT_LE(chosen.intersects(never) ? 1 : 0, bestNever) << text(chosen);
                    EXPECT_LE(CoveredCount(chosen, buttons), bestCount) << text(chosen);
                    if (screen.contains(frame) && !frame.intersects(never) &&
                        CoveredCount(frame, buttons) == 0) {
                        EXPECT_EQ(chosen, frame);
                    }
                }
            }
        }
    }
}

// Shown partly off the screen, by its own code or from a place kept on a larger screen, a program
// window is brought wholly onto the screen.
TEST(FormPlacement, TheKeeperBringsShownWindowsOntoTheScreen) {
    FormPlacementKeeper keeper;
    qApp->installEventFilter(&keeper);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const double tpp = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    const auto twips = [tpp](int pixels) { return static_cast<int32_t>(pixels * tpp); };
    SetSettingsValue(QStringLiteral("frmLargerScreenProbe_Pos"),
                     VVariant(PackLongs({0, twips(avail.height() - 20), twips(avail.width() - 200),
                                         twips(100), twips(600)})),
                     settype::Text);
    QWidget own;
    own.setObjectName(QStringLiteral("frmOwnPlaceProbe"));
    KeepOwnPlacement(&own);
    own.setGeometry(avail.right() - 100, avail.bottom() - 100, 400, 300);
    QWidget stored;
    stored.setObjectName(QStringLiteral("frmLargerScreenProbe"));
    for (QWidget* w : {&own, &stored}) {
        w->show();
        // At once, before the window system has answered: a window the program opens beside it
        // right away (the start's check list beside the Control Center) is placed against where
        // it will stand.
        EXPECT_TRUE(avail.contains(w->geometry())) << w->objectName().toStdString();
        EXPECT_TRUE(
            QTest::qWaitFor([w, avail] { return avail.contains(w->frameGeometry()); }, 30000))
            << w->objectName().toStdString();
    }
    EXPECT_EQ(own.size(), QSize(400, 300)) << "a window that fits keeps its size";
    own.close();
    stored.close();
    qApp->removeEventFilter(&keeper);
}

// A program window closed and shown again comes back where it was.
TEST(FormPlacement, AWindowComesBackWhereItWasClosed) {
    FormPlacementKeeper keeper;
    qApp->installEventFilter(&keeper);
    {
        QWidget w;
        w.setObjectName(QStringLiteral("frmPlacementProbe"));
        w.setGeometry(120, 90, 400, 300);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
        w.move(150, 105);
        w.close();
    }
    EXPECT_FALSE(GetSettingsValue(QStringLiteral("frmPlacementProbe_Pos")).isEmpty())
        << "the placement is kept";
    QWidget again;
    again.setObjectName(QStringLiteral("frmPlacementProbe"));
    again.setGeometry(10, 10, 200, 100);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again, 30000));
    EXPECT_EQ(again.size(), QSize(400, 300));
    EXPECT_EQ(again.pos(), QPoint(150, 105));
    again.close();
    qApp->removeEventFilter(&keeper);
}

}  // namespace
