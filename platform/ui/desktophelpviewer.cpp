#include "platform/ui/desktophelpviewer.h"

#include "common/notavailable.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool DesktopHelpViewer::showPage(const QString& path) {
    if (!QFileInfo::exists(path)) {
        // No help pages come with this version: the user is told rather than left waiting.
        NotAvailable(QStringLiteral("Help"), QStringLiteral("ShowHelp ") + path);
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
