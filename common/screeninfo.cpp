/*
 * Turns the raw facts of the screen port into twips, DPI figures, monitor records and folder
 * paths. ScreenMetrics builds its conversions on TwipsPerPixel and GetLogPixels, which both read
 * the port's logical DPI. In MonitorInfo the searches and the report work on the records made by
 * Monitors, while GetVirtualScreen goes to the port directly. SpecialFolders maps a code,
 * identifier or number through one table to folderOfCode. None of the three classes keeps fields,
 * so each call sees the display and folders as they are at that moment.
 */
#include "common/screeninfo.h"

#include "common/osinfo.h"
#include "common/screenport.h"
#include "common/sessionlog.h"
#include "common/vbconv.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

// ---- ScreenMetrics
// -------------------------------------------------------------------------------

float ScreenMetrics::AddScrollBarWidth(float widthTwips) {
    // The port gives the scroll bar in pixels, and the horizontal twips per pixel convert it. At
    // 96 dpi a bar of 17 pixels adds 17 * 15 = 255 twips.
    return widthTwips + static_cast<float>(screenPort().scrollBarWidth()) * TwipsPerPixel(false);
}

// The direction is ignored, so vertical and horizontal borders have the same width.
void ScreenMetrics::GetBorderPixels(int kind, bool /*vertical*/, int32_t& px) {
    // The window manager draws the frames and does not say how wide before a window is shown;
    // the classic widths at 96 dpi keep the callers' layout arithmetic as it was.
    switch (kind) {
        case 1:
            px = 3;
            break;
        case 2:
            px = 4;
            break;
        default:
            px = 0;
            break;
    }
}

// Scales the fixed pixel width by the current DPI: the sizing frame of 4 pixels gives 60 twips at
// 96 dpi and 40 at 144 dpi, where a pixel is 10 twips.
void ScreenMetrics::GetBorderTwips(int kind, bool vertical, int32_t& tw) {
    int32_t px = 0;
    GetBorderPixels(kind, vertical, px);
    tw = CLng(static_cast<double>(TwipsPerPixel(vertical)) * px);
}

void ScreenMetrics::GetDPIFactorOf(bool vertical, float& factor) {
    // Both factors of the product come from the same logical DPI, so for any positive DPI it is
    // 1440 apart from rounding, and the factor comes out as 1. A DPI of 0 makes the product 0 and
    // is caught before the division.
    float dpi = 0;
    GetLogPixels(vertical, dpi);
    const double product = static_cast<double>(dpi) * TwipsPerPixel(vertical);
    if (product <= 0) {
        factor = 1.0f;
        return;
    }
    factor = static_cast<float>(1440.0 / product);
    // Float rounding can leave the factor a hair off 1. Snapping it matters because
    // IsDisplayScaled compares with exactly 1.0f.
    if (std::fabs(factor - 1.0f) < 0.001f) {
        factor = 1.0f;
    }
}

// 1440 twips make a logical inch, so 96 dpi gives 15 and 120 dpi gives 12. If the port reports no
// usable DPI the value for 96 dpi is used, which keeps the result positive for callers that divide
// by it.
float ScreenMetrics::TwipsPerPixel(bool vertical) {
    const double dpi = screenPort().logicalDpi(vertical);
    return dpi > 0 ? static_cast<float>(1440.0 / dpi) : 15.0f;
}

// Passes the port's DPI on unchanged; unlike TwipsPerPixel it has no fallback, so callers must
// cope with 0.
void ScreenMetrics::GetLogPixels(bool vertical, float& dpi) {
    dpi = static_cast<float>(screenPort().logicalDpi(vertical));
}

// Only the width of the primary screen counts: 799 pixels is small, 800 is not.
void ScreenMetrics::IsSmallScreen(bool& flag) {
    flag = ScreenPixels(false) < 800;
}

int32_t ScreenMetrics::ScreenPixels(bool vertical) {
    const QSize size = screenPort().primarySize();
    const float tpp = TwipsPerPixel(vertical);
    // The same twips-per-pixel figure multiplies here and divides below, so it cancels out and the
    // result is the port's pixel count; 1920 pixels at 15 twips go to 28800 and back to 1920. CLng
    // absorbs the rounding of the round trip.
    const double twips = static_cast<double>(vertical ? size.height() : size.width()) * tpp;
    return CLng(twips / tpp);
}

// Gives one line per mode, such as "1920 X 1080". Each line, the last included, ends with a
// carriage return and line feed, and without modes the text is empty.
QString ScreenMetrics::DisplayModesText() {
    QString text;
    for (const DisplayMode& mode : GetDisplayModes()) {
        text += QString::number(mode(1)) + QStringLiteral(" X ") + QString::number(mode(2)) +
                QStringLiteral("\r\n");
    }
    return text;
}

QList<DisplayMode> ScreenMetrics::GetDisplayModes() {
    QList<DisplayMode> modes;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;
    for (const QSize& s : screenPort().displayModes()) {
        // Runs of one resolution (colour depths, frequencies) give one entry.
        if (s.height() != lastHeight && s.width() != lastWidth) {
            DisplayMode mode(1, 2);
            mode(1) = s.width();
            mode(2) = s.height();
            modes.append(mode);
            lastWidth = s.width();
            lastHeight = s.height();
        }
    }
    return modes;
}

bool ScreenMetrics::fblnDPIAware() {
    // The program lays out in logical pixels and the toolkit scales them, as the system scales a
    // program that declared no awareness.
    return false;
}

// 96 dpi counts as 100 percent, so 144 dpi gives 150. A DPI of 0 gives 0 percent.
void ScreenMetrics::GetScalePct(bool vertical, float& pct) {
    float dpi = 0;
    GetLogPixels2(vertical, dpi);
    pct = dpi * 100.0f / 96.0f;
}

void ScreenMetrics::GetLogPixels2(bool vertical, float& dpi) {
    GetLogPixels(vertical, dpi);
}

ScreenMetrics& screenMetrics() {
    static ScreenMetrics instance;
    return instance;
}

// A temporary object is enough here because ScreenMetrics holds no data.
float GetDPIFactor(bool vertical) {
    ScreenMetrics metrics;
    float factor = 1.0f;
    metrics.GetDPIFactorOf(vertical, factor);
    return factor;
}

bool IsDisplayScaled(bool vertical) {
    return GetDPIFactor(vertical) != 1.0f;
}

// ---- MonitorInfo -------------------------------------------------------------------------------

namespace {

// The primary monitor's left edge. The primary's corner is the origin of the classic virtual
// screen; here it need not be, so "left of the primary" compares with its left edge.
int32_t primaryLeft(const QList<ScreenMonitor>& monitors) {
    for (const ScreenMonitor& m : monitors) {
        if (m.primary) {
            return m.geometry.left();
        }
    }
    // Without a marked primary the first monitor stands in, the same choice primaryIndex makes.
    // The two must agree, or the position codes would be measured from a different monitor than
    // the one given code 0.
    return monitors.isEmpty() ? 0 : monitors.first().geometry.left();
}

int primaryIndex(const QList<ScreenMonitor>& monitors) {
    for (int i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            return i;
        }
    }
    return monitors.isEmpty() ? -1 : 0;
}

}  // namespace

// The order of the port's list decides the handles, so they stay valid only as long as that list
// does not change.
QList<MonitorRecord> MonitorInfo::Monitors() {
    const QList<ScreenMonitor> monitors = screenPort().monitors();
    const int primary = primaryIndex(monitors);
    const int32_t pLeft = primaryLeft(monitors);
    QList<MonitorRecord> records;
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect& g = monitors[i].geometry;
        MonitorRecord r(1, 8);
        r(1) = i + 1;  // handles are the monitors' numbers
        r(2) = g.left();
        r(3) = g.top();
        // Right and bottom lie one past the last pixel, whereas QRect::right() would give left +
        // width - 1. A monitor 1920 wide at 0 gets right edge 1920, which is also the left edge of
        // a neighbour placed directly beside it.
        r(4) = g.left() + g.width();
        r(5) = g.top() + g.height();
        // Only left edges are compared. With the primary at 1920, a monitor at 0 gets -1, while
        // one placed above the primary with the same left edge gets 1.
        r(6) = i == primary ? 0 : (g.left() < pLeft ? -1 : 1);
        r(7) = g.width();
        r(8) = g.height();
        records.append(r);
    }
    return records;
}

// An exact match wins. Since the codes run from -1 to 1, the requests -2 and 2 never match and
// fall through to the extremes gathered by the loop. When nothing fits, record is left untouched
// and the result is false.
bool MonitorInfo::FindMonitor(int32_t posCode, MonitorRecord& record) {
    const QList<MonitorRecord> records = Monitors();
    // The starting values lie outside the possible codes, so the first record examined replaces
    // both. The strict comparisons below keep the earliest monitor among equals.
    int32_t smallest = 100;
    int32_t largest = -100;
    int smallestAt = -1;
    int largestAt = -1;
    for (int i = 0; i < records.size(); ++i) {
        const int32_t code = records[i](6);
        if (code == posCode) {
            record = records[i];
            return true;
        }
        if (code < smallest) {
            smallest = code;
            smallestAt = i;
        }
        if (code > largest) {
            largest = code;
            largestAt = i;
        }
    }
    // With only a primary and one monitor to its right the codes are 0 and 1, so -2 yields the
    // primary and 2 the right one. The index test covers an empty monitor list.
    if (posCode == -2 && smallestAt >= 0) {
        record = records[smallestAt];
        return true;
    }
    if (posCode == 2 && largestAt >= 0) {
        record = records[largestAt];
        return true;
    }
    return false;
}

void MonitorInfo::MonitorAtPoint(int32_t x, int32_t y, int32_t& hMonitor, int32_t& kind) {
    hMonitor = 0;
    kind = 0;
    for (const MonitorRecord& r : Monitors()) {
        // Left and top edges belong to the monitor, right and bottom do not, so a point on a
        // shared edge falls on one monitor only: x = 1920 is on the right-hand neighbour of a
        // monitor spanning 0 to 1920.
        if (x >= r(2) && x < r(4) && y >= r(3) && y < r(5)) {
            hMonitor = r(1);
            kind = r(6) == 0 ? 1 : 2;
            return;
        }
    }
}

void MonitorInfo::GetVirtualScreen(int32_t& count, int32_t& cx, int32_t& cy, int32_t& x, int32_t& y,
                                   int32_t& primaryCx, int32_t& primaryCy) {
    const QList<ScreenMonitor> monitors = screenPort().monitors();
    QRect all;
    for (const ScreenMonitor& m : monitors) {
        // Uniting with a null rectangle returns the other one, so the empty start value does not
        // pull the origin into the result. Monitors of 1920 x 1080 at (0, 0) and 1280 x 1024 at
        // (-1280, 0) give 3200 x 1080 with x = -1280. Without monitors everything stays 0.
        all = all.united(m.geometry);
    }
    count = static_cast<int32_t>(monitors.size());
    cx = all.width();
    cy = all.height();
    x = all.left();
    y = all.top();
    const QSize primary = screenPort().primarySize();
    primaryCx = primary.width();
    primaryCy = primary.height();
}

// An unknown handle, 0 included, gives false.
void MonitorInfo::IsPrimaryMonitor(int32_t hMonitor, bool& flag) {
    flag = false;
    for (const MonitorRecord& r : Monitors()) {
        if (r(1) == hMonitor) {
            flag = r(6) == 0;
        }
    }
}

// With two monitors the left edge of the whole area decides: it lies left of the primary only if
// the other monitor starts there. No monitors at all gives "X", as do four or more.
QString MonitorInfo::MonitorLayoutLetter() {
    int32_t count = 0, cx = 0, cy = 0, x = 0, y = 0, pcx = 0, pcy = 0;
    GetVirtualScreen(count, cx, cy, x, y, pcx, pcy);
    switch (count) {
        case 1:
            return QStringLiteral("N");
        case 2:
            return x < primaryLeft(screenPort().monitors()) ? QStringLiteral("L")
                                                            : QStringLiteral("R");
        case 3:
            return QStringLiteral("B");
        default:
            return QStringLiteral("X");
    }
}

QStringList MonitorInfo::MonitorInfoLines() {
    const QString rule = QStringLiteral("--------------------");
    QStringList lines{rule, QString(), QStringLiteral("Monitor Info")};
    for (const MonitorRecord& r : Monitors()) {
        if (r(6) == 0) {
            lines.append(QStringLiteral("  Primary monitor:"));
        } else if (r(6) < 0) {
            lines.append(QStringLiteral("  Extended monitor (left):"));
        } else {
            lines.append(QStringLiteral("  Extended monitor (right):"));
        }
        // The value behind this label is the monitor's number from Monitors, the same handle that
        // MonitorAtPoint returns.
        lines.append(QStringLiteral("    hDC:    ") + QString::number(r(1)));
        lines.append(QStringLiteral("    Left:   ") + QString::number(r(2)));
        lines.append(QStringLiteral("    Right:  ") + QString::number(r(4)));
        lines.append(QStringLiteral("    Top:    ") + QString::number(r(3)));
        lines.append(QStringLiteral("    Bottom: ") + QString::number(r(5)));
        lines.append(QStringLiteral("    H Res:  ") + QString::number(r(7)));
        lines.append(QStringLiteral("    V Res:  ") + QString::number(r(8)));
        lines.append(QString());
    }
    lines.append(rule);
    return lines;
}

void MonitorInfo::LogMonitorInfo() {
    for (const QString& line : MonitorInfoLines()) {
        LogLine(line);
    }
}

// ---- SpecialFolders ----------------------------------------------------------------------------

namespace {

// One row ties a folder code to its identifier text and its classic number. A csidl of 0 means
// that the folder cannot be looked up by number, and a plain number in id instead of a braced
// identifier marks a folder that GetSpecialFolder handles itself.
struct FolderEntry {
    int code;
    const char* id;
    int csidl;
};

// The classic identifiers and numbers, kept so that callers may keep using them.
constexpr FolderEntry kFolders[] = {
    {1, "{FD228CB7-AE11-4AE3-864C-16F3910AB8FE}", 0},
    {2, "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", 5},
    {3, "{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}", 35},
    {4, "{ED4824AF-DCE4-45A8-81E2-FC7965083634}", 46},
    {5, "{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}", 26},
    {6, "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", 28},
    {7, "{A520A1A4-1780-4FF6-BD18-167343C5AF16}", 0},
    {8, "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}", 37},
    {9, "{D65231B0-B2F1-4857-A4CE-A8E7C6EA7D27}", 0},
    {10, "{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}", 42},
    {11, "{905e63b6-c1bf-494e-b29c-65b732d3d21a}", 38},
    {12, "12", 0},
};

// The length test keeps the root "/" intact, while "/usr//" becomes "/usr". An empty path stays
// empty.
QString withoutSlash(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) {
        f.chop(1);
    }
    return f;
}

QString writable(QStandardPaths::StandardLocation location) {
    return withoutSlash(QStandardPaths::writableLocation(location));
}

// Where each folder lives here. Application data of every kind is the per-user data folder
// (the program keeps its own sub-folder "Tarvo" there); the shared program trees are /opt.
QString folderOfCode(int code) {
    switch (code) {
        case specialfolder::Fonts: {
            const QStringList all =
                QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
            // The first font folder that exists wins; the writable one is only the fallback and
            // may not exist.
            for (const QString& f : all) {
                if (QFileInfo(f).isDir()) {
                    return withoutSlash(f);
                }
            }
            return writable(QStandardPaths::FontsLocation);
        }
        case specialfolder::Documents:
            return writable(QStandardPaths::DocumentsLocation);
        case specialfolder::ProgramData:
        case specialfolder::RoamingAppData:
        case specialfolder::LocalAppData:
        case specialfolder::LocalAppDataLow:
            return writable(QStandardPaths::GenericDataLocation);
        case specialfolder::PublicDocuments:
            return writable(QStandardPaths::PublicShareLocation);
        case specialfolder::System:
        case specialfolder::SystemX86:
            return withoutSlash(osInfo().SystemFolder());
        case specialfolder::ProgramFilesX86:
        case specialfolder::ProgramFiles:
            return QStringLiteral("/opt");
        default:
            return QString();
    }
}

}  // namespace

QString SpecialFolders::GetSpecialFolder(int code) {
    QString id;
    for (const FolderEntry& e : kFolders) {
        if (e.code == code) {
            id = QString::fromLatin1(e.id);
        }
    }
    bool isNumber = false;
    // Braced identifiers do not parse as a number and go on to GetKnownFolder. An unknown code
    // leaves id empty, which also fails to parse and ends as an empty path.
    const int number = id.toInt(&isNumber);
    if (isNumber) {
        return number == specialfolder::Temp ? osInfo().TempFolderNoSlash() : QString();
    }
    return GetKnownFolder(id);
}

// The temporary folder is not reachable this way: its id "12" matches a row, but folderOfCode has
// no case for that code and returns an empty text.
QString SpecialFolders::GetKnownFolder(const QString& idText) {
    if (idText.isEmpty()) {
        return QString();
    }
    for (const FolderEntry& e : kFolders) {
        if (idText.compare(QString::fromLatin1(e.id), Qt::CaseInsensitive) == 0) {
            return folderOfCode(e.code);
        }
    }
    return QString();
}

QString SpecialFolders::GetCsidlFolder(int csidl) {
    for (const FolderEntry& e : kFolders) {
        // Rows without a number hold 0, so without the first test a request for 0 would return the
        // fonts folder.
        if (e.csidl != 0 && e.csidl == csidl) {
            const QString folder = folderOfCode(e.code);
            // A folder that is not there is no folder: callers get nothing to build paths on.
            return QFileInfo(folder).isDir() ? folder : QString();
        }
    }
    return QString();
}
