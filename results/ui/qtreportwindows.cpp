#include "results/ui/qtreportwindows.h"

#include "results/reportwindowinfo.h"
#include "results/ui/frmeditor.h"

#include <QApplication>
#include <QCursor>

#include <array>

QtReportWindowPort::~QtReportWindowPort() {
    setBusyPointer(false);
}

void QtReportWindowPort::ShowReportWindow(int32_t kind, bool delimited, const QString& text,
                                          int32_t longestLine) {
    ::ShowReportWindow(kind, delimited, text, longestLine);
}

bool QtReportWindowPort::reportWindowPos(const QString& windowName, int32_t& left, int32_t& top) {
    left = -1;
    top = -1;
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
        left = win->x() * kTwipsPerPixel;
        top = win->y() * kTwipsPerPixel;
        return true;
    }
    return false;
}

void QtReportWindowPort::setBusyPointer(bool busy) {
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
