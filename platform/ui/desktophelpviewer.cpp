#include "platform/ui/desktophelpviewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool DesktopHelpViewer::showPage(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
