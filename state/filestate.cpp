/*
 * Shares one file state across the program and picks the titles of import reports.
 */
#include "state/filestate.h"

FileState& fileState() {
    static FileState state;
    return state;
}

void resetFileState() {
    fileState() = FileState{};
}

QString ImportReportTitle(int32_t kind) {
    // Any kind other than 1, including 0, gets the second title.
    return kind == 1 ? QStringLiteral("NEC File Input") : QStringLiteral("Kesta File Conversion");
}
