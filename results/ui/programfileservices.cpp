#include "results/ui/programfileservices.h"

#include "results/ui/frmshowlist.h"

#include <QPointer>

void ShowLinesInList(const QStringList& lines, const std::vector<int32_t>& colors,
                     const QString& title) {
    ListShow show;
    show.title = title;
    for (const QString& line : lines) {
        show.rows.push_back(QStringList{line});
    }
    show.colors = colors;
    ::ShowList(show);
}

void ProgramFileServices::ShowList(const QStringList& lines, const QString& title) {
    ShowLinesInList(lines, {}, title);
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
    // Each refused Run shows its errors in the one list, not in one more window.
    static QPointer<frmShowList> open;
    if (open) {
        open->ShowList(show);
    } else {
        open = ::ShowList(show);
    }
}
