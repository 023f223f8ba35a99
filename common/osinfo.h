#pragma once

#include <QString>

#include <cstdint>

// Answers about the operating system, read from it at the moment of each call: the version
// (the kernel's numbers), a readable name (the distribution's), the user, the system and
// temporary folders, the primary screen size. Folder texts end in "/".
class OSInfo {
public:
    // Whether a shared library (a name such as "m" is also tried as "libm.so") exports procName.
    bool FunctionExists(const QString& procName, const QString& dllName);
    // True on a 64-bit system.
    void Is64BitWindows(bool& flag);
    // platformId 2; major, minor and build from the kernel's version; no service pack.
    void GetVersionInfoEx(int32_t& platformId, int32_t& major, int32_t& minor, int32_t& build,
                          QString& csdVersion, int16_t& servicePackMajor);
    QString GetUserName();
    void GetVersion(int32_t& major, int32_t& minor, int32_t& build, int32_t& platformId);
    QString VersionText();
    // The four named thresholds guard facilities every supported system has: all true.
    void IsWin2000OrLater(bool& flag);
    void IsVistaOrLater(bool& flag);
    void IsWin7OrLater(bool& flag);
    void IsWinBuild16299OrLater(bool& flag);
    // Compares the kernel's (major, minor, build) with the given triple.
    void IsWinVersionAtLeast(int32_t major, int32_t minor, int32_t build, bool& flag);
    // The distribution's name, then " (64 bit)" on a 64-bit system.
    QString WindowsVersionName();
    QString SystemFolder();
    QString WindowsFolder();
    QString TempFolder();
    QString TempFolderNoSlash();
    int32_t ScreenHeightPixels();
    int32_t ScreenWidthPixels();
    bool IsSmallScreen();
    // Appends "/" (named after the classic separator); an empty text stays empty.
    QString EnsureTrailingBackslash(const QString& text);
    QString TrimAtNul(const QString& text);
    // The path without its trailing "/" when every element of it exists, else empty; the root
    // alone gives "/".
    QString LongPathName(const QString& path);
    void ProductType(int32_t& type);
    void IsSafeMode(bool& flag);
};

// The program-wide instance.
OSInfo& osInfo();

// A kernel version text ("6.1.0-18-amd64") as major, minor and build; missing parts give 0.
void parseKernelVersion(const QString& text, int32_t& major, int32_t& minor, int32_t& build);
