/*
 * Performs the steps of undo and redo that reach beyond the description record: dependent data,
 * windows, the engine and the crash-restore file. The replay flag separates two uses of the same
 * methods. In a replay the record has already been restored, so only what depends on it is brought
 * up to date; otherwise the change itself is made, with a snapshot before it and an undo step
 * after it. Window names and tags read by activeForm are what RefocusForm later needs to find the
 * same window again.
 */
#include "app/ui/programundoport.h"

#include "calc/enginechoice.h"
#include "common/enginecaps.h"
#include "common/notavailable.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/ui/formhelpers.h"
#include "editors/necradials.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/crashinfo.h"
#include "files/undo.h"
#include "model/upkeep.h"

#include <QApplication>
#include <QWidget>

namespace {

// Control Center row of the ground description.
constexpr int32_t kGroundRow = 13;

}  // namespace

// Outside a replay the Media window's dialog does the whole job, and without that window the user
// is told it is not available.
void ProgramUndoPort::EditNECRadials(bool replay) {
    if (!replay) {
        frmMenus* media = editorWindows() ? editorWindows()->window(QStringLiteral("M")) : nullptr;
        if (media) {
            media->EditNECRadials();
        } else {
            NotAvailable(QStringLiteral("The NEC Radials dialog without the Media window"),
                         QStringLiteral("EditNECRadials"));
        }
        return;
    }
    // The restored record already holds the radials; what hangs on them goes.
    NECRadialsChanged();
}

void ProgramUndoPort::ChangeBoundaryType(const QString& letter, bool replay) {
    frmMenus* media = editorWindows() ? editorWindows()->window(QStringLiteral("M")) : nullptr;
    if (!replay && media) {
        // The Media window's own command: snapshot, change, completion and undo step.
        media->ChangeBoundaryType(letter);
        return;
    }
    // Reached outside a replay only when the Media window is not open. Letters other than R and X
    // end the call before anything is written, so no snapshot or undo step is left behind.
    if (!replay) {
        if (letter != QLatin1String("R") && letter != QLatin1String("X")) {
            return;
        }
        // The snapshot must come before the assignment below, or it would hold the new letter and
        // undo would have nothing to go back to.
        SnapshotTag tag{1, 'M', 0, 41, 0, 0};
        ::WriteUndoTmp(tag);
        curDesc().DescRecord.BoundaryLetter = letter;
    }
    MarkDescChanged(4, true);
    CloseStalePlots(viewaction::None, true, false);
    shell().UpdateCCRow(kGroundRow);
    UpdateResultWindow(reportkind::DescListing);
    // Only a replay gets here with the window open, since a direct change with it open has already
    // returned.
    if (media) {
        media->BoundaryTypeChanged();
    }
    if (!replay) {
        ::AddUndo(QStringLiteral("change med. boundary type"), true, undokind::Boundary, 0,
                  QStringLiteral("ChangeBoundaryType"));
    }
}

void ProgramUndoPort::SetCalcEngine(int32_t previousEngine) {
    // The snapshot read next brings back the sources as they were, so they are not converted.
    ::SetCalcEngine(previousEngine, true, false, false, true);
    // The whole grid is refreshed, not a single row as for the boundary type.
    shell().RefreshCCGrid();
}

void ProgramUndoPort::WriteCRInfo(const QString& fileName, const QString& folder,
                                  const QString& text, int32_t level, int32_t totalSize,
                                  const QList<UndoEntry>& entries) {
    int32_t bytes = 0;
    int32_t errNo = 0;
    CrashInfo().WriteCRInfo(fileName, folder, text, level, totalSize, entries, bytes, errNo);
    // A failed write is logged and not passed on to the caller.
    if (errNo != 0) {
        // Undo goes on without it; only a restore after a crash loses the history.
        LogLine(QStringLiteral("  ") + folder + fileName + QStringLiteral(" not written, error ") +
                QString::number(errNo));
    }
}

// Both strings are cleared first, so they come back empty when no window of the program is active;
// RefocusForm takes an empty name as nothing to do.
void ProgramUndoPort::activeForm(QString& name, QString& tag) {
    name.clear();
    tag.clear();
    if (const QWidget* w = QApplication::activeWindow()) {
        name = w->objectName();
        tag = w->property("Tag").toString();
    }
}

void ProgramUndoPort::RefocusForm(const QString& name, const QString& tag) {
    if (name.isEmpty()) {
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The tag tells apart windows that share an object name. A window without the property
        // yields an empty string and so matches an empty tag.
        if (w->isVisible() && w->objectName() == name && w->property("Tag").toString() == tag) {
            activateUnlessRequest(w);
            w->raise();
            // The first match ends the search; a window closed or hidden in the meantime leaves
            // the focus where it is.
            return;
        }
    }
}
