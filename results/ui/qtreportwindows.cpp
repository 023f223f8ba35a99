/*
 * Connects the report writer, the check results and the run driver to the program's real windows.
 * Each method forwards to a global window function or looks up an existing window and acts on it,
 * so most state lives in the windows. The ports themselves keep only the busy flag and the kind of
 * the last check list shown.
 */
#include "results/ui/qtreportwindows.h"

#include "common/ui/formhelpers.h"
#include "plot/ui/frmviewant.h"
#include "results/reportwindowinfo.h"
#include "results/ui/frm3dtablerange.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmshowlist.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QTableWidget>

#include <array>

// Qt stacks override cursors, so a port destroyed while busy must still pop its own.
QtReportWindowPort::~QtReportWindowPort() {
    setBusyPointer(false);
}

// The leading :: is needed: the bare name would find this method and call it again without end.
void QtReportWindowPort::ShowReportWindow(int32_t kind, bool delimited, const QString& text,
                                          int32_t longestLine) {
    ::ShowReportWindow(kind, delimited, text, longestLine);
}

bool QtReportWindowPort::reportWindowPos(const QString& windowName, int32_t& left, int32_t& top) {
    left = -1;
    top = -1;
    // The first kind with this window name decides. If its window is missing or hidden, the answer
    // is false and both outputs stay -1.
    for (int32_t kind : {104, 105, 106, 107, 108, 114, 115, 118}) {
        if (reportWindowInfo(kind).windowName != windowName) {
            continue;
        }
        const frmEditor* win = ResultWin(kind);
        if (win == nullptr || !win->isVisible()) {
            return false;
        }
        // Twips, as the callers place other windows by them.
        constexpr int kTwipsPerPixel = 15;
        // A window at x = 200 pixels gives 200 * 15 = 3000 twips.
        left = win->x() * kTwipsPerPixel;
        top = win->y() * kTwipsPerPixel;
        return true;
    }
    return false;
}

void QtReportWindowPort::setBusyPointer(bool busy) {
    // Only a change of state reaches Qt, so two calls with true are undone by one with false.
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void QtReportWindowPort::GetTableRange(QString& sliceType, bool& cancelled, float& start,
                                       float& stop) {
    ::GetTableRange(sliceType, cancelled, start, stop, false);
}

bool QtResultsPort::checkListShown() {
    const frmShowList* w = checkListWindow();
    return w != nullptr && w->isVisible();
}

int32_t QtResultsPort::shownCheckKind() {
    const frmShowList* w = checkListWindow();
    return w != nullptr && w->isVisible() ? w->list().checkKind : 0;
}

// Unlike shownCheckKind, this still gives the last kind after the list was closed or hidden.
int32_t QtResultsPort::checkListKind() {
    return m_checkListKind;
}

void QtResultsPort::unloadCheckList() {
    if (frmShowList* w = checkListWindow()) {
        w->close();
    }
}

void QtResultsPort::focusCheckList() {
    if (frmShowList* w = checkListWindow()) {
        w->raise();
        activateUnlessRequest(w);
    }
}

void QtResultsPort::ShowCheckList(const CheckListShow& list) {
    ListShow show;
    // Each line becomes a row of a single column.
    for (const QString& line : list.lines) {
        show.rows.push_back(QStringList{line});
    }
    show.colors.assign(list.colors.begin(), list.colors.end());
    show.rowHelpTopics.assign(list.helpTopics.begin(), list.helpTopics.end());
    show.title = list.title;
    show.formId = QStringLiteral("G");
    show.helpContextId = 136;
    show.mode = list.displayMode;
    show.checkKind = list.kind;
    show.takeFocus = list.takeFocus;
    // Stored before the window is shown, so code that runs during ShowList already reads the new
    // kind.
    m_checkListKind = list.kind;
    ::ShowList(show);
}

double QtResultsPort::checkListTextWidth(const QString& text) {
    QFont font = QApplication::font();
    if (const frmShowList* w = checkListWindow()) {
        font = w->grid()->font();
    }
    // Bold text is generally wider, so measuring in bold leaves room for both weights.
    font.setBold(true);
    return QFontMetricsF(font).horizontalAdvance(text);
}

void EditorRunDriverPort::OpenFileInEditor(const QString& path) {
    // Read-only, must exist, no word wrap, fixed font: the viewer of the engine's output.
    ::OpenFileInEditor(path, true, true, false, true, false, 0);
}

bool QtResultsPort::virtSegListShown() {
    // The window only has to exist here, while checkListShown also asks that it be visible.
    return virtSegListWindow() != nullptr;
}

void QtResultsPort::closeVirtSegList() {
    if (frmShowList* w = virtSegListWindow()) {
        w->close();
    }
}
