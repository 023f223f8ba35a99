#include "app/ui/programenginechoice.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/ui/frmmainmenu.h"
#include "common/programend.h"
#include "common/shellport.h"
#include "common/ui/formhelpers.h"
#include "model/description.h"

#include <QPushButton>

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
