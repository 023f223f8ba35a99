/*
 * Turns a help request into a page of the manual on disk and keeps the topic that message boxes
 * offer. ShowHelp sorts the topic into a kind, lets helpPlaceOf choose page and anchor, and hands
 * the full path to the viewer. The box topic and its button flag are two file-wide variables,
 * which a BoxHelpTopic replaces while it lives and the two current functions read.
 */
#include "common/helpcaller.h"

#include "common/dialogport.h"
#include "common/sessionlog.h"
#include "platform/helpviewer.h"

#include <QFileInfo>

namespace {

VVariant g_boxTopic;
bool g_boxButton = true;

// The page is appended to the folder as it stands, so a separator or ".." would lead out of that
// folder.
bool isPlainPageName(const QString& page) {
    return !page.isEmpty() && !page.contains(QLatin1Char('/')) &&
           !page.contains(QLatin1Char('\\')) && page != QStringLiteral("..");
}

}  // namespace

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
    const QString folder = helpFolderOf(helpFile);
    HelpPlace place = helpPlaceOf(kind, context, name);
    // A topic without a page of its own opens the contents rather than nothing.
    if (!isPlainPageName(place.page) || !QFileInfo::exists(folder + place.page)) {
        place = {QString::fromLatin1(kHelpContentsPage), QString()};
    }
    const QString path = folder + place.page;
    if (!QFileInfo::exists(path)) {
        LogLine(QStringLiteral("Help requested, manual missing: ") + path);
        MsgBox(QStringLiteral("The user manual was not found. It is expected in the folder ") +
                   folder + QStringLiteral(" beside the program."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Help"));
        return;
    }
    if (!helpViewer().showPage(path, place.anchor)) {
        LogLine(QStringLiteral("Help requested (no help viewer): ") + path);
    }
}

// Saves the outer topic before replacing it, so nested objects must end in the reverse order of
// their creation.
BoxHelpTopic::BoxHelpTopic(const VVariant& topic, bool button)
    : m_previous(g_boxTopic), m_previousButton(g_boxButton) {
    g_boxTopic = topic;
    g_boxButton = button;
}

BoxHelpTopic::~BoxHelpTopic() {
    g_boxTopic = m_previous;
    g_boxButton = m_previousButton;
}

VVariant currentBoxHelpTopic() {
    return g_boxTopic;
}

bool currentBoxHelpButton() {
    return g_boxButton;
}
