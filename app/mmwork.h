#pragma once

#include "app/commanddispatch.h"

#include <QList>

#include <cstdint>

// What one command's work hands back to the dispatcher's frame.
struct MMWork {
    int32_t code = 0;
    int32_t option = 0;
    bool replay = false;
    VVariant value;
    QList<VVariant> values;
    int32_t auxFlags = 0;
    MMOut* out = nullptr;

    bool ok = false;      // the command changed something
    bool opened = false;  // a description or trace was opened
    int32_t subCode = 0;
    bool prevValid = false;
    bool recheckGeometry = false;
    bool fullRestore = false;
    int32_t undoSubCode = 0;
    bool failed = false;  // cancelled or failed, for the exit line

    // Where the frame goes on after the work.
    enum class Next { Complete, RunState, Exit };
    Next next = Next::Complete;
    bool focusBack = false;  // the work decided the focus (EngineOutputViewed)
    bool noFocus = false;
};

// Codes 1..22 (description settings).
void SettingCommand(MMWork& w);
// Codes 101..121 (actions and outputs).
void ActionCommand(MMWork& w);
// Codes 202..215 (information displays).
void UtilityCommand(MMWork& w);
