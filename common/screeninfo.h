#pragma once

#include "common/varray.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The display as the windows, plots and dialogs need it: twips (1440 per logical inch), DPI and
// the DPI factor, monitors and the virtual screen, and the special folders. The display facts
// come through the screen port (common/screenport.h).

// A display mode: (1) width and (2) height in pixels.
using DisplayMode = VArray<int32_t, 1>;

class ScreenMetrics {
public:
    float AddScrollBarWidth(float widthTwips);
    // kind 1 the dialog frame, 2 the sizing frame, other kinds 0.
    void GetBorderPixels(int kind, bool vertical, int32_t& px);
    void GetBorderTwips(int kind, bool vertical, int32_t& tw);
    void GetDPIFactorOf(bool vertical, float& factor);
    float TwipsPerPixel(bool vertical);
    void GetLogPixels(bool vertical, float& dpi);
    void IsSmallScreen(bool& flag);
    int32_t ScreenPixels(bool vertical);
    QString DisplayModesText();
    QList<DisplayMode> GetDisplayModes();
    bool fblnDPIAware();
    void GetScalePct(bool vertical, float& pct);
    void GetLogPixels2(bool vertical, float& dpi);
};

// The program-wide instance.
ScreenMetrics& screenMetrics();

float GetDPIFactor(bool vertical);
bool IsDisplayScaled(bool vertical);

// One monitor: (1) handle, (2) left, (3) top, (4) right, (5) bottom, (6) position code (0 the
// primary, -1 left of it, 1 otherwise), (7) width, (8) height.
using MonitorRecord = VArray<int32_t, 1>;

class MonitorInfo {
public:
    // The first monitor with that position code; -2 the smallest code, 2 the largest.
    bool FindMonitor(int32_t posCode, MonitorRecord& record);
    // kind 0 no monitor at the point (handle 0), 1 the primary, 2 another.
    void MonitorAtPoint(int32_t x, int32_t y, int32_t& hMonitor, int32_t& kind);
    void GetVirtualScreen(int32_t& count, int32_t& cx, int32_t& cy, int32_t& x, int32_t& y,
                          int32_t& primaryCx, int32_t& primaryCy);
    void IsPrimaryMonitor(int32_t hMonitor, bool& flag);
    // "N" one monitor, "L"/"R" two (the second left or right of the primary), "B" three, "X".
    QString MonitorLayoutLetter();
    void LogMonitorInfo();
    // The lines that LogMonitorInfo writes.
    QStringList MonitorInfoLines();
    // The monitors in enumeration order.
    QList<MonitorRecord> Monitors();
};

// Codes of GetSpecialFolder.
namespace specialfolder {
inline constexpr int Fonts = 1;
inline constexpr int Documents = 2;
inline constexpr int ProgramData = 3;
inline constexpr int PublicDocuments = 4;
inline constexpr int RoamingAppData = 5;
inline constexpr int LocalAppData = 6;
inline constexpr int LocalAppDataLow = 7;
inline constexpr int System = 8;
inline constexpr int SystemX86 = 9;
inline constexpr int ProgramFilesX86 = 10;
inline constexpr int ProgramFiles = 11;
inline constexpr int Temp = 12;
}  // namespace specialfolder

class SpecialFolders {
public:
    // The folder of a code, without trailing "/"; empty for an unknown code.
    QString GetSpecialFolder(int code);
    // By the folder's classic identifier text (any case); empty for an unknown one.
    QString GetKnownFolder(const QString& idText);
    // By the folder's classic number; empty when it is unknown or the folder does not exist.
    QString GetCsidlFolder(int csidl);
};
