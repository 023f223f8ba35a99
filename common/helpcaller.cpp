#include "common/helpcaller.h"

#include "common/sessionlog.h"
#include "platform/helpviewer.h"

void HelpCaller::ShowHelp(const QString& helpFile, const VVariant& topic) {
    int kind = 0;
    int context = 0;
    QString name;
    if (topic.isInteger()) {
        kind = 1;
        context = static_cast<int>(topic.toDouble());
    } else if (topic.isText()) {
        kind = 2;
        name = topic.toText();
    }
    const QString page = helpPagePath(helpFile, kind, context, name);
    if (!helpViewer().showPage(page)) {
        LogLine(QStringLiteral("Help requested (no help viewer or page): ") + page);
    }
}
