#pragma once

#include "common/vvariant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// Import reports held back while the start-up description loads: the kind (1 "NEC File Input",
// 2 "Kesta File Conversion", 0 none) and the report's lines.
struct FileState {
    int32_t StartupReportKind = 0;
    QStringList HeldImportReport;

    // Lines about the description file read last ("File: " and its name, then what its
    // program-information block says).
    QList<VVariant> FileInfoLines;

    // Hidden switches of the [Special Options] section, entries 1..9 (0 unused): 2 RWQX1
    // (block-format files may be opened and saved), 3 ReadTmp (undo snapshots may be opened),
    // 4 ReadEN (Kesta files are offered in the open dialog). Filled at start-up.
    std::array<bool, 10> SpecialSwitches{};
    // The NEC radial-screen ground model may be used (asked for Kesta files with radials).
    bool RadialScreenAllowed = false;
    // Default folder of the frequency-list files a description names, ending in "/".
    QString TextFileFolder;
};

FileState& fileState();
void resetFileState();

// The list-window title of an import report of the given kind, shown at once or held back.
QString ImportReportTitle(int32_t kind);
