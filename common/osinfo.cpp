/*
 * Answers Windows-style system queries with Linux means: QSysInfo, QDir, the password database and
 * the dynamic loader. Version numbers come from the kernel's release text through
 * parseKernelVersion; VersionText and IsWinVersionAtLeast build on GetVersion. Folder queries run
 * through LongPathName, so a folder that does not exist comes back as an empty text. OSInfo holds
 * no data, so its methods can be called in any order, and several of them give fixed answers.
 */
#include "common/osinfo.h"

#include "common/filehelpers.h"
#include "common/screeninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

// A number is stored when the character after it is reached, so "6.1.0-18-amd64" stores 6 and 1 at
// the dots and 0 at the "-", where the scan ends. "6.1-rc" stops with two parts and build stays 0.
void parseKernelVersion(const QString& text, int32_t& major, int32_t& minor, int32_t& build) {
    int32_t parts[3] = {0, 0, 0};
    int index = 0;
    int32_t value = 0;
    bool inNumber = false;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            // Further digits are dropped once the value has nine, which keeps it at 999999999 or
            // below and inside int32_t.
            if (value < 100000000) {
                value = value * 10 + (c.unicode() - '0');
            }
            inNumber = true;
        } else {
            if (inNumber) {
                parts[index++] = value;
            }
            value = 0;
            inNumber = false;
            // The numbers end at the first character that is neither a digit nor a dot.
            if (index == 3 || c != QLatin1Char('.')) {
                break;
            }
        }
    }
    // A text that ends in a digit has no character after it to store its last number, so "6.1.5"
    // gets its 5 here.
    if (inNumber && index < 3) {
        parts[index] = value;
    }
    major = parts[0];
    minor = parts[1];
    // Only the low 16 bits are kept: 70000 would give 4464.
    build = parts[2] & 0xFFFF;
}

// The first candidate that loads decides the answer; later names are tried only when loading
// fails. For "m" these are "m", "libm.so" and "libm.so.6". A name with a dot or slash is tried as
// given.
bool OSInfo::FunctionExists(const QString& procName, const QString& dllName) {
    QStringList candidates{dllName};
    if (!dllName.contains(QLatin1Char('.')) && !dllName.contains(QLatin1Char('/'))) {
        candidates.append(QStringLiteral("lib") + dllName + QStringLiteral(".so"));
        candidates.append(QStringLiteral("lib") + dllName + QStringLiteral(".so.6"));
    }
    for (const QString& name : candidates) {
        void* lib = ::dlopen(QFile::encodeName(name).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!lib) {
            continue;
        }
        const bool found = ::dlsym(lib, procName.toLatin1().constData()) != nullptr;
        ::dlclose(lib);
        return found;
    }
    return false;
}

void OSInfo::Is64BitWindows(bool& flag) {
    const QString arch = QSysInfo::currentCpuArchitecture();
    flag = arch.contains(QLatin1String("64")) || QSysInfo::WordSize == 64;
}

void OSInfo::GetVersionInfoEx(int32_t& platformId, int32_t& major, int32_t& minor, int32_t& build,
                              QString& csdVersion, int16_t& servicePackMajor) {
    platformId = 2;
    parseKernelVersion(QSysInfo::kernelVersion(), major, minor, build);
    // No service packs here: the text is the empty 128-character field.
    csdVersion = QString(128, QChar(0));
    servicePackMajor = 0;
}

// Goes by the effective user id; the USER variable is asked only when the password database has no
// name for it.
QString OSInfo::GetUserName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) {
        return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
}

void OSInfo::GetVersion(int32_t& major, int32_t& minor, int32_t& build, int32_t& platformId) {
    platformId = 2;
    parseKernelVersion(QSysInfo::kernelVersion(), major, minor, build);
}

QString OSInfo::VersionText() {
    int32_t major = 0, minor = 0, build = 0, platform = 0;
    GetVersion(major, minor, build, platform);
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') +
           QString::number(build);
}

// The callers use these thresholds to choose the newer of two system facilities (extended
// memory figures, known folders, recent builds); every Linux system has the newer one.
void OSInfo::IsWin2000OrLater(bool& flag) {
    flag = true;
}

void OSInfo::IsVistaOrLater(bool& flag) {
    flag = true;
}

void OSInfo::IsWin7OrLater(bool& flag) {
    flag = true;
}

void OSInfo::IsWinBuild16299OrLater(bool& flag) {
    flag = true;
}

// A later number counts only when those before it are equal: 6.1.0 is at least 6.0.6000 because 1
// > 0 settles it before the builds are compared.
void OSInfo::IsWinVersionAtLeast(int32_t major, int32_t minor, int32_t build, bool& flag) {
    int32_t ma = 0, mi = 0, bu = 0, platform = 0;
    GetVersion(ma, mi, bu, platform);
    if (ma != major) {
        flag = ma > major;
    } else if (mi != minor) {
        flag = mi > minor;
    } else {
        flag = bu >= build;
    }
}

QString OSInfo::WindowsVersionName() {
    QString name = QSysInfo::prettyProductName();  // PRETTY_NAME of /etc/os-release
    if (name.isEmpty()) {
        name = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    }
    bool is64 = false;
    Is64BitWindows(is64);
    if (is64) {
        name += QStringLiteral(" (64 bit)");
    }
    return name;
}

namespace {

QString existingFolderWithSlash(OSInfo& os, const QString& folder) {
    const QString longName = os.LongPathName(folder);
    return longName.isEmpty() ? QString() : os.EnsureTrailingBackslash(longName);
}

}  // namespace

// The shared system libraries and the system's own tree stand for the system and Windows
// folders.
QString OSInfo::SystemFolder() {
    return existingFolderWithSlash(*this, QStringLiteral("/usr/lib"));
}

QString OSInfo::WindowsFolder() {
    return existingFolderWithSlash(*this, QStringLiteral("/usr"));
}

QString OSInfo::TempFolder() {
    const QString temp = QDir::tempPath();
    return temp.isEmpty() ? QString() : existingFolderWithSlash(*this, temp);
}

QString OSInfo::TempFolderNoSlash() {
    const QString temp = QDir::tempPath();
    return temp.isEmpty() ? QString() : LongPathName(temp);
}

int32_t OSInfo::ScreenHeightPixels() {
    return ScreenMetrics().ScreenPixels(true);
}

int32_t OSInfo::ScreenWidthPixels() {
    return ScreenMetrics().ScreenPixels(false);
}

bool OSInfo::IsSmallScreen() {
    return ScreenWidthPixels() < 800;
}

QString OSInfo::EnsureTrailingBackslash(const QString& text) {
    return AddTrailingBackslash(text);
}

// Blanks go first, and only from the very end, so those standing before the NUL survive: "ab",
// blank, NUL, blank becomes "ab" and a blank. The all-NUL csdVersion of GetVersionInfoEx becomes
// empty.
QString OSInfo::TrimAtNul(const QString& text) {
    QString t = text;
    while (t.endsWith(QLatin1Char(' '))) {
        t.chop(1);
    }
    const qsizetype nul = t.indexOf(QChar(0));
    return nul >= 0 ? t.left(nul) : t;
}

QString OSInfo::LongPathName(const QString& path) {
    // No short names here: the long form is the path itself, provided every element exists.
    const QString p = EnsureTrailingBackslash(path.isEmpty() ? QStringLiteral("/") : path);
    if (!p.startsWith(QLatin1Char('/'))) {
        return QString();
    }
    // The appended "/" lets the loop test the last element like the others: "/usr/lib/" checks
    // "/usr", then "/usr/lib". The search starts at 1 to pass over the root, which therefore skips
    // the loop.
    qsizetype pos = p.indexOf(QLatin1Char('/'), 1);
    while (pos > 0) {
        if (!QFileInfo::exists(p.left(pos))) {
            return QString();
        }
        pos = p.indexOf(QLatin1Char('/'), pos + 1);
    }
    return p.size() == 1 ? p : p.left(p.size() - 1);
}

void OSInfo::ProductType(int32_t& type) {
    type = 1;  // a workstation
}

void OSInfo::IsSafeMode(bool& flag) {
    flag = false;  // no safe-mode start here; callers behave as on a normal start
}

OSInfo& osInfo() {
    static OSInfo instance;
    return instance;
}
