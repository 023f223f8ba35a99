#include "results/ui/programfileservices.h"

#include "common/helpcaller.h"
#include "results/ui/frmshowlist.h"

#include <QPointer>

namespace {

// A list shown for a box's subject (the errors of a refused dialog) explains what that box does.
QString boxTopicText() {
    const VVariant topic = currentBoxHelpTopic();
    return topic.isText() ? topic.toText() : QString();
}

}  // namespace

void ShowLinesInList(const QStringList& lines, const std::vector<int32_t>& colors,
                     const QString& title) {
    ListShow show;
    show.title = title;
    for (const QString& line : lines) {
        show.rows.push_back(QStringList{line});
    }
    show.colors = colors;
    show.helpTopic = boxTopicText();
    ::ShowList(show);
}

void ProgramFileServices::ShowList(const QStringList& lines, const QString& title) {
    ListShow show;
    show.title = title;
    for (const QString& line : lines) {
        show.rows.push_back(QStringList{line});
    }
    show.helpTopic = boxTopicText();
    // The report tells of a file the user is opening: his next keys are for the Control Center.
    show.takeFocus = false;
    QPointer<frmShowList>& open = m_open[title];
    // A closed list goes at its deferred delete: it is not shown again.
    if (open && open->isVisible()) {
        open->ShowList(show);
        open->raise();
    } else {
        open = ::ShowList(show);
    }
}

QStringList ProgramFileServices::MakeListHeading() {
    return StandardListHeading();
}

void ProgramSweepErrorList::showErrorList(const QStringList& lines,
                                          const std::vector<int32_t>& marks, const QString& title) {
    ListShow show;
    show.title = title;
    for (const QString& line : lines) {
        show.rows.push_back(QStringList{line});
    }
    show.colors = marks;
    show.helpTopic = boxTopicText();
    // Each refused Run shows its errors in the one list, not in one more window.
    if (m_open) {
        m_open->ShowList(show);
    } else {
        m_open = ::ShowList(show);
    }
}

void ProgramSweepErrorList::closeErrorList() {
    if (m_open) {
        m_open->close();
    }
}
