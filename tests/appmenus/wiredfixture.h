#pragma once

#include "app/apptestfixture.h"

#include "app/ui/programports.h"
#include "files/undo.h"
#include "model/descops.h"

#include <QDir>
#include <QTemporaryDir>

// The running program's own ports over a fresh default description, with the undo store in a
// temporary folder.
class WiredDescriptionTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetUndoState();
        installProgramPorts();
        WorkFileNames& n = workFileNames();
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        QDir().mkpath(n.undoFolder);
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
    }
    void TearDown() override {
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
};
