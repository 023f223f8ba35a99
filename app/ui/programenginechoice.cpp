/*
 * Carries out what an engine or ground change needs from the rest of the program, handing each
 * request to the program-wide function or window that does the work. The methods keep no state of
 * their own: they act on the current description, the shell and windows looked up anew on every
 * call. When the window concerned is not there, the request is dropped silently, so nothing here
 * reports that a button or label was left as it was.
 */
#include "app/ui/programenginechoice.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/enginetable.h"
#include "app/ui/frmmainmenu.h"
#include "calc/enginechoice.h"
#include "common/helperlib.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/ui/formhelpers.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "model/description.h"

#include <QCheckBox>
#include <QPushButton>

// True means the description was not saved, through Cancel or a failure; false means the change
// may go on.
bool ProgramEngineChoicePort::SaveDescriptionAs() {
    bool cancelled = false;
    bool failed = false;
    dispatchServices().SaveDescriptionAs(cancelled, failed);
    // A save that did not happen stops the change: the unchanged description must not be lost.
    return cancelled || failed;
}

void ProgramEngineChoicePort::TurnGroundWaveOff() {
    curDesc().DescRecord.GndWaveDist = 0.0f;
}

// The leading :: reaches the program-wide function; without it the method would call itself
// without end.
void ProgramEngineChoicePort::MMChangeComplete(int32_t code) {
    ::MMChangeComplete(code);
}

void ProgramEngineChoicePort::RefreshCCRow(int32_t row) {
    shell().UpdateCCRow(row);
}

void ProgramEngineChoicePort::EnableNFTabButton(bool on) {
    if (auto* cc = qobject_cast<frmMainMenu*>(controlCenterWindow())) {
        if (QPushButton* nf = cc->cmdMMAction(8)) {
            nf->setEnabled(on);
        }
    }
}

void ProgramEngineChoicePort::MarkDescModified() {
    MarkDescChanged(5, false);
}

void ProgramEngineChoicePort::UpdateCalcEngPaths() {
    ::UpdateCalcEngPaths();
}

void ProgramEngineChoicePort::ShowEngineName() {
    if (auto* cc = qobject_cast<frmMainMenu*>(controlCenterWindow())) {
        cc->ShowEngineLabel();
    }
}

void ProgramEngineChoicePort::AdaptWiresWindowToEngine() {
    EditorWindows* windows = editorWindows();
    frmMenus* wires = windows != nullptr ? windows->window(QStringLiteral("G")) : nullptr;
    // The null test comes first because it also covers the case of no editor windows at all, where
    // isShown could not be called.
    if (wires == nullptr || !windows->isShown(QStringLiteral("G"))) {
        return;
    }
    // Insulation columns come and go with the engine kind: the grid is laid out anew.
    if (BitIsSet(settingsGlobals().Flags1, 1)) {
        windows->unload(QStringLiteral("G"));
        // A default WiresGridPos is passed, so the former place in the grid is not carried over.
        windows->show(QStringLiteral("G"), WiresGridPos{});
    } else if (QCheckBox* box = wires->chkWireInsul()) {
        box->setVisible(!NoInsulationAllowed());
    }
}
