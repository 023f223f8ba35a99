#include "platform/helpviewer.h"

#include <QFileInfo>

namespace {

class NoHelpViewer : public HelpViewer {
public:
    bool showPage(const QString&) override { return false; }
};

HelpViewer* g_viewer = nullptr;

}  // namespace

HelpViewer& helpViewer() {
    static NoHelpViewer none;
    return g_viewer ? *g_viewer : none;
}

void setHelpViewer(HelpViewer* viewer) {
    g_viewer = viewer;
}

QString helpPagePath(const QString& helpFile, int kind, int context, const QString& topic) {
    const QFileInfo info(helpFile);
    const QString folder =
        info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('/');
    switch (kind) {
        case 1:
            return folder + QString::number(context) + QStringLiteral(".html");
        case 2:
            return folder + topic;
        default:
            return folder + QStringLiteral("index.html");
    }
}
