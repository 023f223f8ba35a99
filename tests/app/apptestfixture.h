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
#include "nec/necdeckwriter.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/patternlayout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>

// Every test of the shell starts from a fresh program state and fresh per-user folders.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override {
        // A scene whose program loop ended (a session end) leaves the Quit its last window's
        // close posted: handled by the next scene outside any loop, it would end each of that
        // scene's loops (a progress window's, a dialog's) before they turn.
        QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
        resetAll();
        removeUserFolders();
    }

    static void resetAll() {
        resetState();
        clearSettingsStore();
    }
    // The program's state as a new process has it; the settings file is kept, as between two
    // starts.
    static void resetState() {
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
        resetNecDeckState();
        setAbnormalStopHandler([] {});
    }

    // What the program left in the user's folders (LAST.QX, the undo files, the documents).
    static void removeUserFolders() {
        QDir(dataRoot()).removeRecursively();
        QDir(documents()).removeRecursively();
    }

    static QString dataRoot() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Tarvo");
    }
    static QString documents() {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
};
