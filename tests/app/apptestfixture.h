#pragma once

#include "app/instances.h"
#include "app/startup.h"
#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "model/description.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/patternlayout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

// Every test of the shell starts from a fresh program state and fresh per-user folders.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override {
        resetAll();
        QDir(dataRoot()).removeRecursively();
        QDir(documents()).removeRecursively();
    }

    static void resetAll() {
        resetStartupState();
        resetSessionLog();
        resetProgramEndState();
        resetStartValues();
        resetShellState();
        resetCurDesc();
        resetEngineState();
        resetFileState();
        resetCalcState();
        resetPatternState();
        resetSettingsGlobals();
        clearSettingsStore();
        setAbnormalStopHandler([] {});
    }

    static QString dataRoot() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Tarvo");
    }
    static QString documents() {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
};
