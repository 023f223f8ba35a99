#include "app/ui/sessionend.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/filecmds.h"
#include "app/startup.h"
#include "app/traceviewcmds.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "calc/ui/frmcalcprogress.h"
#include "common/dialogport.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "common/ui/qtdialogport.h"
#include "results/ui/frmeditor.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// How long the commands of dismissed dialogs may take to unwind before the program ends without
// them (checks every 50 ms).
constexpr int kUnwindChecks = 400;

}  // namespace

void GiveUpOpenDialogs(bool wholeSession) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* run = qobject_cast<frmCalcProgress*>(w)) {
            if (wholeSession) {
                run->endNow();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            // A notice left on the screen holds nothing up; closed here it would count as read
            // and what it tells would not be told again at the next start.
            if (wholeSession || !IsUnattendedBox(dialog)) {
                dialog->done(QDialog::Rejected);
            }
        } else if (auto* text = qobject_cast<frmEditor*>(w);
                   wholeSession && text && text->isVisible() && text->isModal()) {
            // Its command waits for it as for a dialog; closing keeps its text (see
            // AskSaveChanges at the session end).
            text->close();
        }
    }
}

namespace {

// The windows of commands that never unwind would be taken down by static destructors after
// Qt's own are gone: the process ends without any.
[[noreturn]] void endProcessNow(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

// The exit was refused, could not run or cannot be waited for: the session ends all the same,
// with the work in LAST.QX or, failing that, in the undo files kept for the next start.
void endWithoutTheExitCommand(bool busy) {
    LogLine(QStringLiteral("Session end: ending without the exit command"));
    DispatchState& d = dispatchState();
    if (busy || (!d.LastDescWritten && d.LastDescProblem.isEmpty())) {
        AskTextWindowsBeforeExit();
        bool cancelled = false;
        KeepChangedNecNotes(false, cancelled);
        // As the exit: in Trace View, LAST.QX took the description as the mode began.
        if (!shellState().TraceViewMode) {
            bool failed = true;
            dispatchServices().SaveLastDescription(failed, false);
        }
    }
    // Unless another wrote LAST.QX since the mode began.
    KeepTraceViewDescriptionAtEnd();
    EndSessionKeepingWork();
}

void forgetWhatTheExitTold() {
    // An exit that runs has already told what it did with the description (a box it shows after
    // keeping it); anything earlier may be out of date.
    if (DispatchState& d = dispatchState(); !d.ExitRunning) {
        d.LastDescWritten = false;
        d.LastDescProblem.clear();
        d.LastDescKeptIn.clear();
    }
}

void endWhenIdle(AppShell* shell, int checksLeft) {
    // A request that comes during the start (the splash's first paint, a start-up message) waits
    // for the Control Center: an end run halfway through the start would be followed by the rest
    // of the start and a window loop that nothing ends any more.
    if (shellState().StartingUp) {
        QTimer::singleShot(50, qApp, [shell, checksLeft] { endWhenIdle(shell, checksLeft); });
        return;
    }
    const QPointer<frmMainMenu> cc = shell->controlCenter();
    const bool busy = dispatchState().MMBusy || QApplication::activeModalWidget() != nullptr;
    if (busy && checksLeft > 0) {
        GiveUpOpenDialogs();
        QTimer::singleShot(50, qApp, [shell, checksLeft] { endWhenIdle(shell, checksLeft - 1); });
        return;
    }
    if (!busy && cc) {
        // As the user's close of the Control Center: the exit command writes LAST.QX.
        cc->close();
    }
    if (!endPgmDone()) {
        endWithoutTheExitCommand(busy);
        if (busy) {
            // Commands still sit in their own loops below us; nothing else can end them.
            endProcessNow(0);
        }
    }
    // Not quit(): a window that refuses its close (a box left on the screen, a window that
    // asks first) would call that off, and the program would stay after its end.
    QCoreApplication::exit(0);
}

}  // namespace

namespace {

// Nobody answers any more: the link's clients are let go and every dialog open is given up.
void beginSessionEnd(AppShell& shell, const QString& why) {
    LogLine(why);
    boxWait() = BoxWait::SessionEnd;
    // At once, not at the link's next turn: clients flooding it must not hold up the end.
    shell.endAutoLink();
    forgetWhatTheExitTold();
    GiveUpOpenDialogs();
}

}  // namespace

void EndSessionOnSignal(AppShell& shell) {
    if (boxWait() == BoxWait::SessionEnd) {
        return;
    }
    beginSessionEnd(shell, QStringLiteral("Session end requested"));
    QTimer::singleShot(0, qApp, [&shell] { endWhenIdle(&shell, kUnwindChecks); });
}

void EndSessionWithoutDisplay(AppShell& shell) {
    // A start not yet done has no session to keep: its description may be half read.
    if (!endPgmDone() && !shellState().StartingUp) {
        // A run is ended here, its sweep's files put in order; the commands below never unwind.
        beginSessionEnd(shell, QStringLiteral("Session end: the display is gone"));
        endWithoutTheExitCommand(true);
    }
    // With the code Qt ends it with.
    endProcessNow(1);
}
