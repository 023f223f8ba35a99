#pragma once

// The program's own ports over fresh run state, for the tests that drive the program through
// them and run the build's own engine.

#include "app/commanddispatch.h"
#include "app/enginetable.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/enginechoice.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "state/calcstate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QString>

#include <memory>

// Installs the program's ports over fresh run, dispatch and undo state. Returns the program's
// shell.
inline AppShell& installFreshProgramPorts() {
    resetCalcResults();
    resetRunDriverState();
    resetDispatchState();
    resetUndoState();
    return installProgramPorts();
}

// The program's ports as above, then the scripted answers to its questions (after the ports, so
// that they answer); runs go to the own engine working in folder and wait for no output file.
inline AppShell& installOwnEngineWiring(std::unique_ptr<ScriptedDialogPort>& dialogs,
                                        const QString& folder) {
    AppShell& shell = installFreshProgramPorts();
    dialogs = std::make_unique<ScriptedDialogPort>();
    setOutputWaitSleeper([](int) {});
    testsupport::runOwnEngineIn(folder);
    return shell;
}

// As a start with the own engines and the external ones configured leaves the program: the
// engine table built with more than one engine to choose, the default description loaded and
// the Control Center shown.
inline void startWithEveryEngine(AppShell& shell) {
    engineState().UseX64Engines = true;
    BuildEngineTable();
    appGlobals().MultipleEngines = true;
    engineChoiceState().MultiEngine = true;
    LoadDefaultDesc();
    shell.ShowControlCenter();
}

// Undoes installOwnEngineWiring.
inline void removeOwnEngineWiring(std::unique_ptr<ScriptedDialogPort>& dialogs) {
    dialogs.reset();
    removeProgramPorts();
    setOutputWaitSleeper({});
    resetUndoState();
}

// Src Dat calculated afresh on the current description at its own frequency, as after an edit;
// calcResults().DataStatus says whether the run gave results.
inline void runSourceDataAfresh() {
    resetCalcResults();
    // The engine's file names, as the engine choice left them.
    SetEngineFlagsAndFileNames();
    resetRunDriverState();
    calcState().CurFreqMHz = curDesc().DescRecord.FreqMHz;
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(reportkind::SourceData, 0, out, false, VVariant(), false, 0);
}
