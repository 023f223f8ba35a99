#include "results/ui/programfileservices.h"

#include "results/ui/frmshowlist.h"

void ProgramFileServices::ShowList(const QStringList& lines, const QString& title) {
    ListShow show;
    show.title = title;
    for (const QString& line : lines) {
        show.rows.push_back(QStringList{line});
    }
    ::ShowList(show);
}

QStringList ProgramFileServices::MakeListHeading() {
    return StandardListHeading();
}
