#include "common/sessionlog.h"

#include <QStringList>

namespace {
QStringList& heldLines() {
    static QStringList lines;
    return lines;
}
}  // namespace

void LogLine(const QString& text) {
    heldLines().append(text);
}
