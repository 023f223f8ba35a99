/*
 * Hands a utility display's rows, row colours and title to the shared list window, with help
 * context 185 attached.
 */
#include "app/ui/programutilitylists.h"

#include "results/ui/frmshowlist.h"

void ProgramUtilityLists::ShowInfoList(const std::vector<QStringList>& rows,
                                       const std::vector<int32_t>& colors, const QString& title) {
    ListShow show;
    show.title = title;
    show.rows = rows;
    show.colors = colors;
    show.helpContextId = 185;
    ::ShowList(show);
}
