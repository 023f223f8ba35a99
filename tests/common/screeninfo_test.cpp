/*
 * Checks the answers about screens, monitors, special folders and the operating system. The screen
 * and monitor classes get their raw data through an installed ScreenPort, so most of those tests
 * put a FakeScreen in place, change its public fields and compare the derived figures. Without a
 * port a fixed headless display answers, and one test uses the real Qt screens. The folder and
 * system tests run against the machine itself, so they compare one answer with another or check
 * limits around the values found.
 */
#include "common/screeninfo.h"
#include "common/osinfo.h"
#include "common/screenport.h"
#include "common/ui/qtscreenport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// A display to order: installs itself and restores the headless one when done.
class FakeScreen : public ScreenPort {
public:
    // Installs a bare pointer to itself, so the object must live as long as it is used. The
    // destructor installs the default and not the previous port, which means two of these must not
    // be nested.
    FakeScreen() { setScreenPort(this); }
    ~FakeScreen() override { setScreenPort(nullptr); }
    double logicalDpi(bool vertical) const override { return vertical ? dpiY : dpiX; }
    QSize primarySize() const override { return size; }
    QList<ScreenMonitor> monitors() const override { return screens; }
    QList<QSize> displayModes() const override { return modes; }
    int scrollBarWidth() const override { return 20; }
    bool fontOnScreen(const QString&) const override { return true; }

    double dpiX = 96;
    double dpiY = 96;
    QSize size{1920, 1080};
    QList<ScreenMonitor> screens{{QRect(0, 0, 1920, 1080), true}};
    QList<QSize> modes;
};

TEST(ScreenMetrics, TwipsDpiAndScale) {
    FakeScreen screen;
    ScreenMetrics sm;
    // A twip is 1/1440 inch, so at 96 DPI a pixel is 1440 / 96 = 15 twips.
    EXPECT_EQ(sm.TwipsPerPixel(false), 15.0f);
    EXPECT_EQ(GetDPIFactor(false), 1.0f);
    EXPECT_FALSE(IsDisplayScaled(true));
    EXPECT_EQ(sm.ScreenPixels(false), 1920);
    EXPECT_EQ(sm.ScreenPixels(true), 1080);
    // The scroll bar is 20 pixels wide and the sum is in twips: 100 + 20 * 15 = 400.
    EXPECT_EQ(sm.AddScrollBarWidth(100), 100.0f + 20 * 15);
    int32_t tw = 0;
    sm.GetBorderTwips(2, false, tw);
    EXPECT_EQ(tw, 60);
    sm.GetBorderTwips(7, true, tw);
    EXPECT_EQ(tw, 0);

    struct Case {
        double dpi;
        float twips;
        float pct;
    };
    // 1440 / 120 = 12 twips and 120 / 96 = 125 percent; 144 DPI gives 10 twips and 150 percent.
    // Going back to 96 at the end shows that no earlier DPI is remembered.
    for (const Case& c : {Case{120, 12, 125}, Case{144, 10, 150}, Case{96, 15, 100}}) {
        screen.dpiX = screen.dpiY = c.dpi;
        float pct = 0;
        sm.GetScalePct(true, pct);
        EXPECT_EQ(pct, c.pct);
        EXPECT_EQ(sm.TwipsPerPixel(true), c.twips);
        EXPECT_EQ(GetDPIFactor(true), 1.0f);  // twips follow the DPI here
    }
}

TEST(ScreenMetrics, SmallScreen) {
    FakeScreen screen;
    // Tests both sides of the limit: 799 is small and 800 is not. ScreenMetrics and OSInfo must
    // agree on it.
    for (int width : {799, 800}) {
        screen.size = QSize(width, 600);
        bool small = false;
        ScreenMetrics().IsSmallScreen(small);
        EXPECT_EQ(small, width < 800);
        EXPECT_EQ(OSInfo().IsSmallScreen(), width < 800);
        EXPECT_EQ(OSInfo().ScreenWidthPixels(), width);
    }
}

TEST(ScreenMetrics, DisplayModesOncePerResolution) {
    FakeScreen screen;
    screen.modes = {{800, 600},  {800, 600},   {800, 600},  {1024, 768},
                    {1280, 768}, {1280, 1024}, {1280, 1024}};
    const QList<DisplayMode> modes = ScreenMetrics().GetDisplayModes();
    // Seven modes shrink to three, one per width: of 1280 x 768 and 1280 x 1024 only the latter
    // remains.
    ASSERT_EQ(modes.size(), 3);
    // The list counts from 0, the elements within a mode from 1: width first, then height.
    EXPECT_EQ(modes[2](1), 1280);
    EXPECT_EQ(modes[2](2), 1024);
    EXPECT_EQ(ScreenMetrics().DisplayModesText(), "800 X 600\r\n1024 X 768\r\n1280 X 1024\r\n");
    screen.modes.clear();
    EXPECT_EQ(ScreenMetrics().DisplayModesText(), "");
}

TEST(MonitorInfo, SecondMonitorLeftOfPrimary) {
    FakeScreen screen;
    screen.screens = {{QRect(0, 0, 1920, 1080), true}, {QRect(-1280, 0, 1280, 1024), false}};
    MonitorInfo mi;
    EXPECT_EQ(mi.MonitorLayoutLetter(), "L");

    MonitorRecord r;
    // Asks for the monitor to the left. Element 2 of the record is its left edge, and 7 and 8 are
    // its horizontal and vertical resolution.
    ASSERT_TRUE(mi.FindMonitor(-1, r));
    EXPECT_EQ(r(2), -1280);
    EXPECT_EQ(r(4), 0);
    EXPECT_EQ(r(7), 1280);
    EXPECT_EQ(r(8), 1024);
    ASSERT_TRUE(mi.FindMonitor(-2, r));
    EXPECT_EQ(r(6), -1);
    ASSERT_TRUE(mi.FindMonitor(2, r));
    EXPECT_EQ(r(6), 0);
    // Nothing in this layout answers to 1, and the failure is reported by the return value.
    EXPECT_FALSE(mi.FindMonitor(1, r));

    int32_t count = 0, cx = 0, cy = 0, x = 0, y = 0, pcx = 0, pcy = 0;
    // The virtual screen is the rectangle around both monitors: from -1280 to 1920 is 3200 wide,
    // and the taller monitor sets the height of 1080.
    mi.GetVirtualScreen(count, cx, cy, x, y, pcx, pcy);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cx, 3200);
    EXPECT_EQ(cy, 1080);
    EXPECT_EQ(x, -1280);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(pcx, 1920);
    EXPECT_EQ(pcy, 1080);

    struct Point {
        int x, y, kind;
    };
    // The third point lies inside the virtual screen but below the left monitor, which is only
    // 1024 high, so it belongs to no monitor. The last one tests the edge: pixels run from 0 to
    // 1919, so x = 1920 is already outside.
    for (const Point& p : {Point{10, 10, 1}, Point{-10, 10, 2}, Point{-10, 1050, 0},
                           Point{5000, 0, 0}, Point{1920, 0, 0}}) {
        int32_t h = -1, kind = -1;
        mi.MonitorAtPoint(p.x, p.y, h, kind);
        EXPECT_EQ(kind, p.kind) << p.x << "," << p.y;
        // The handle is 0 exactly when no monitor contains the point, so it must be checked before
        // it is passed on.
        EXPECT_EQ(h == 0, p.kind == 0);
        if (h != 0) {
            bool primary = false;
            mi.IsPrimaryMonitor(h, primary);
            EXPECT_EQ(primary, p.kind == 1);
        }
    }

    const QStringList lines = mi.MonitorInfoLines();
    // Right and Bottom are the position plus the size, 0 + 1920 = 1920, and not QRect::right(),
    // which would be 1919.
    const QStringList want{"--------------------",
                           "",
                           "Monitor Info",
                           "  Primary monitor:",
                           "    hDC:    1",
                           "    Left:   0",
                           "    Right:  1920",
                           "    Top:    0",
                           "    Bottom: 1080",
                           "    H Res:  1920",
                           "    V Res:  1080",
                           "",
                           "  Extended monitor (left):",
                           "    hDC:    2",
                           "    Left:   -1280",
                           "    Right:  0",
                           "    Top:    0",
                           "    Bottom: 1024",
                           "    H Res:  1280",
                           "    V Res:  1024",
                           "",
                           "--------------------"};
    EXPECT_EQ(lines, want);
}

TEST(MonitorInfo, PrimaryNotAtTheOrigin) {
    // The desktop's coordinates need not start at the primary: "left" is left of the primary.
    FakeScreen screen;
    // Neither monitor has a negative coordinate, so a test on the sign of x would miss that the
    // second one is on the left.
    screen.screens = {{QRect(1920, 0, 1920, 1080), true}, {QRect(0, 0, 1920, 1080), false}};
    MonitorInfo mi;
    EXPECT_EQ(mi.MonitorLayoutLetter(), "L");
    MonitorRecord r;
    EXPECT_TRUE(mi.FindMonitor(-1, r));
    screen.screens = {{QRect(0, 0, 1920, 1080), true}, {QRect(1920, 0, 1920, 1080), false}};
    EXPECT_EQ(mi.MonitorLayoutLetter(), "R");
    EXPECT_TRUE(mi.MonitorInfoLines().contains("  Extended monitor (right):"));
    screen.screens.append({QRect(3840, 0, 800, 600), false});
    // With two extended monitors the letter is B, although both are to the right of the primary
    // here.
    EXPECT_EQ(mi.MonitorLayoutLetter(), "B");
}

// Installs no port, so it relies on the other tests having put the default back.
TEST(MonitorInfo, HeadlessDefault) {
    EXPECT_EQ(GetDPIFactor(false), 1.0f);
    EXPECT_EQ(MonitorInfo().MonitorLayoutLetter(), "N");
    EXPECT_EQ(ScreenMetrics().ScreenPixels(false), 1920);
    EXPECT_EQ(ScreenMetrics().DisplayModesText(), "1920 X 1080\r\n");
}

// The real screen differs between machines, so only positive values are asked for. The checks are
// EXPECT and not ASSERT, because an early return would skip the last line and leave a pointer to a
// destroyed port.
TEST(MonitorInfo, QtScreensAnswer) {
    QtScreenPort port;
    setScreenPort(&port);
    EXPECT_GT(ScreenMetrics().TwipsPerPixel(false), 0.0f);
    EXPECT_GT(ScreenMetrics().ScreenPixels(true), 0);
    MonitorRecord r;
    EXPECT_TRUE(MonitorInfo().FindMonitor(0, r));
    EXPECT_GT(port.scrollBarWidth(), 0);
    setScreenPort(nullptr);
}

TEST(SpecialFolders, ByCode) {
    SpecialFolders sf;
    EXPECT_EQ(sf.GetSpecialFolder(12), OSInfo().TempFolderNoSlash());
    EXPECT_FALSE(sf.GetSpecialFolder(12).endsWith('/'));
    EXPECT_EQ(sf.GetSpecialFolder(2),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(sf.GetSpecialFolder(3),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    EXPECT_EQ(sf.GetSpecialFolder(0), "");
    EXPECT_EQ(sf.GetSpecialFolder(13), "");
    // The valid codes are 1 to 12; 0 and 13 on either side give empty text. Code 12 is checked
    // above against the temporary folder.
    for (int code = 1; code <= 11; ++code) {
        EXPECT_FALSE(sf.GetSpecialFolder(code).isEmpty()) << code;
    }
    EXPECT_EQ(sf.GetKnownFolder("{fdd39ad0-238f-46af-adb4-6c85480369c7}"), sf.GetSpecialFolder(2));
    EXPECT_EQ(sf.GetKnownFolder("{00000000-0000-0000-0000-000000000000}"), "");
}

TEST(SpecialFolders, CsidlGivesNothingForMissingFolders) {
    SpecialFolders sf;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir(docs).removeRecursively();  // the test's private home
    // A known code whose folder does not exist gives empty text; once the folder is created again,
    // the same code returns its path.
    EXPECT_EQ(sf.GetCsidlFolder(5), "");
    // Also puts back the folder for the tests that follow.
    ASSERT_TRUE(QDir().mkpath(docs));
    EXPECT_EQ(sf.GetCsidlFolder(5), docs);
    EXPECT_EQ(sf.GetCsidlFolder(9999), "");
    EXPECT_EQ(sf.GetCsidlFolder(0), "");
}

// ---- OSInfo ----

TEST(OSInfo, KernelVersionTexts) {
    // Up to three numbers are read, and text such as "-18-amd64" or "+" after them is ignored, as
    // is a fourth number. Missing parts become 0. The build is cut to 16 bits, so 70000 becomes
    // 4464.
    struct Case {
        const char* text;
        int major, minor, build;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
        {"6.8", 6, 8, 0},
        {"4.19.0+", 4, 19, 0},
        {"", 0, 0, 0},
        {"6.1.70000", 6, 1, 70000 & 0xFFFF},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that an expected 0 proves the value was written.
        int32_t ma = -1, mi = -1, bu = -1;
        parseKernelVersion(c.text, ma, mi, bu);
        EXPECT_EQ(ma, c.major) << c.text;
        EXPECT_EQ(mi, c.minor) << c.text;
        EXPECT_EQ(bu, c.build) << c.text;
    }
}

TEST(OSInfo, VersionThresholds) {
    OSInfo os;
    int32_t ma = 0, mi = 0, bu = 0, platform = 0;
    os.GetVersion(ma, mi, bu, platform);
    EXPECT_EQ(platform, 2);
    EXPECT_EQ(os.VersionText(), QString("%1.%2.%3").arg(ma).arg(mi).arg(bu));
    struct Case {
        int32_t ma, mi, bu;
        bool want;
    };
    // The limits are built around the running version, so the test holds on any machine. The last
    // two rows show that a lower major or minor number decides at once, however large the build
    // is.
    const Case cases[] = {
        {ma, mi, bu, true},    {ma, mi, bu + 1, false}, {ma, mi + 1, 0, false},
        {ma + 1, 0, 0, false}, {ma - 1, 99, 99, true},  {ma, mi - 1, 99999, true},
    };
    for (const Case& c : cases) {
        // Starts with the opposite of the expected answer, so a call that leaves the flag alone
        // fails.
        bool flag = !c.want;
        os.IsWinVersionAtLeast(c.ma, c.mi, c.bu, flag);
        EXPECT_EQ(flag, c.want) << c.ma << "." << c.mi << "." << c.bu;
    }
    bool flag = false;
    os.IsWinBuild16299OrLater(flag);
    EXPECT_TRUE(flag);
    bool safe = true;
    os.IsSafeMode(safe);
    EXPECT_FALSE(safe);
}

TEST(OSInfo, NamesAndLibraries) {
    OSInfo os;
    const QString name = os.WindowsVersionName();
    EXPECT_FALSE(name.isEmpty());
    bool is64 = false;
    os.Is64BitWindows(is64);
    EXPECT_EQ(name.endsWith(" (64 bit)"), is64);
    EXPECT_FALSE(os.GetUserName().isEmpty());
    EXPECT_TRUE(os.FunctionExists("cos", "m"));
    EXPECT_FALSE(os.FunctionExists("no_such_function_here", "m"));
    // A Windows library cannot be loaded here, and the answer is false, not an error.
    EXPECT_FALSE(os.FunctionExists("IsWow64Process", "kernel32"));
}

TEST(OSInfo, Folders) {
    OSInfo os;
    EXPECT_EQ(os.EnsureTrailingBackslash(""), "");
    EXPECT_EQ(os.EnsureTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(os.EnsureTrailingBackslash("/a/"), "/a/");
    // The text ends at the first NUL, so "def" and the blanks behind it are dropped.
    EXPECT_EQ(os.TrimAtNul(QString("abc") + QChar(0) + "def   "), "abc");
    EXPECT_EQ(os.LongPathName("/"), "/");
    // The trailing slash is removed, except for the root itself. A missing folder and a relative
    // path both give empty text.
    EXPECT_EQ(os.LongPathName("/usr/"), "/usr");
    EXPECT_EQ(os.LongPathName("/no/such/folder"), "");
    EXPECT_EQ(os.LongPathName("relative"), "");
    EXPECT_TRUE(os.SystemFolder().endsWith('/'));

    const QString temp = os.TempFolder();
    EXPECT_TRUE(temp.endsWith('/'));
    EXPECT_EQ(temp, os.TempFolderNoSlash() + "/");

    // A temporary folder that is gone gives nothing to write into.
    const QByteArray saved = qgetenv("TMPDIR");
    // Qt takes the temporary folder from TMPDIR on Unix, which lets the test point it at a folder
    // that does not exist.
    qputenv("TMPDIR", "/no/such/temp/folder");
    EXPECT_EQ(os.TempFolder(), "");
    EXPECT_EQ(os.TempFolderNoSlash(), "");
    // Restores the environment for later tests; a variable that was not set is removed again, not
    // left behind as empty.
    if (saved.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", saved);
    }
}

}  // namespace
