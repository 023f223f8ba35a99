#pragma once

#include <QStringList>

#include <cstdint>

// Import reports held back while the start-up description loads: the kind (1 "NEC File Input",
// 2 "Kesta File Conversion", 0 none) and the report's lines.
struct FileState {
    int32_t StartupReportKind = 0;
    QStringList HeldImportReport;
};

FileState& fileState();
void resetFileState();
