// An undo step that would change nothing is none: every Control Center row whose dialog is
// answered Ok with what it showed leaves the undo list as it was, and a row changed for real
// still adds its step.
#include "wiredfixture.h"

#include "app/commanddispatch.h"
#include "common/scripteddialogport.h"
#include "model/description.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// Runs a row; false when it brought up a window of its own rather than a question of the port
// (the walk over every dialog covers those), which is then given up.
bool runRow(int32_t code) {
    const testsupport::Watchdog guard(QStringLiteral("Control Center row %1").arg(code), 120000);
    bool ownDialog = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&ownDialog] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ownDialog = true;
            d->reject();
        }
    });
    watch.start(20);
    MMOut out;
    RunMM(code, 0, out, false, VVariant::null(), false, 0);
    return !ownDialog;
}

class NoChangeUndo : public WiredDescriptionTest {
protected:
    void SetUp() override {
        WiredDescriptionTest::SetUp();
        // A row that starts a run works in the test's own folder.
        testsupport::runOwnEngineIn(dir.path());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        WiredDescriptionTest::TearDown();
    }
    QString previousFolder;
};

TEST_F(NoChangeUndo, OkWithNothingChangedAddsNoUndoStep) {
    int answered = 0;
    for (int32_t code = 1; code <= 22; ++code) {
        SCOPED_TRACE(code);
        // What the row asks, answered by nobody.
        QList<ScriptedDialogPort::Request> asked;
        bool ownDialog = false;
        {
            ScriptedDialogPort port;
            ownDialog = !runRow(code);
            asked = port.asked();
        }
        if (asked.isEmpty() || ownDialog) {
            continue;
        }
        const ScriptedDialogPort::Request& first = asked.first();
        ScriptedDialogPort port;
        if (first.kind == ScriptedDialogPort::Kind::Inputs) {
            port.answerInputs({});
        } else if (first.kind == ScriptedDialogPort::Kind::Choice) {
            port.answerChoice(first.choice.selected, first.choice.secondarySelected);
        } else {
            continue;
        }
        ++answered;
        const qsizetype steps = undoState().UndoList.size();
        runRow(code);
        EXPECT_EQ(undoState().UndoList.size(), steps)
            << first.title.toStdString() << ": "
            << (undoState().UndoList.isEmpty() ? std::string()
                                               : undoState().UndoList.last().caption.toStdString());
    }
    EXPECT_GE(answered, 8);
    // A real change is still a step: a ground wave distance over a ground that can have one.
    curDesc().DescRecord.GroundLetter = "R";
    curDesc().DescRecord.AnalysisLetter = "H";
    ScriptedDialogPort port;
    port.answerInputs({QStringLiteral("123")}, false);
    const qsizetype steps = undoState().UndoList.size();
    runRow(22);
    EXPECT_GT(curDesc().DescRecord.GndWaveDist, 0.0f);
    EXPECT_EQ(undoState().UndoList.size(), steps + 1);
}

}  // namespace
