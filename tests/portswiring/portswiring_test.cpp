// The ports as the running program installs them (installProgramPorts): each answers through the
// program's own class, and what this version lacks is said to the user, never passed over.
#include "app/ui/programenginechoice.h"
#include "app/ui/programgeomhost.h"
#include "app/ui/programports.h"
#include "app/ui/programundoport.h"
#include "calc/sweepsetup.h"
#include "common/enginecaps.h"
#include "common/qualdata.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "editors/editorfixture.h"
#include "editors/gridlayout.h"
#include "editors/itemwindowfixture.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "editors/ui/programwireswindow.h"
#include "files/blockfileport.h"
#include "files/fileservices.h"
#include "files/qxblockfile.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "geometry/geomports.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "nec/necdeckwriter.h"
#include "results/programtracepattern.h"
#include "results/ui/frmshowlist.h"
#include "state/editorport.h"
#include "state/fileport.h"
#include "state/plotcursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace {

class PortsWiring : public ::testing::Test {
protected:
    void SetUp() override {
        resetSessionLog();
        resetCurDesc();
        installProgramPorts();
        // Installed after the program's ports: answers the program's message boxes.
        dialogs = std::make_unique<ScriptedDialogPort>();
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        resetSessionLog();
    }
    static QString log() { return sessionLog().pendingLines; }

    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(PortsWiring, UndoPortIsTheProgramsAndSaysWhatItLacks) {
    EXPECT_NE(dynamic_cast<ProgramUndoPort*>(&undoPort()), nullptr);
    // The radials dialog belongs to the Media window; without it the user is told.
    undoPort().EditNECRadials(false);
    EXPECT_EQ(dialogs->messages(),
              QStringList({"The NEC Radials dialog without the Media window is not available in "
                           "this version."}));
    EXPECT_TRUE(log().contains("EditNECRadials: The NEC Radials dialog without the Media window"));
    // The boundary type changes without the window as well, as one undo step.
    QTemporaryDir dir;
    useUndoFolderIn(dir);
    dialogs->clear();
    undoPort().ChangeBoundaryType(QStringLiteral("X"), false);
    EXPECT_EQ(curDesc().DescRecord.BoundaryLetter.text(), QStringLiteral("X"));
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // The replay of a restored record shows nothing.
    dialogs->clear();
    undoPort().EditNECRadials(true);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// An import report opens in a list window of its own, heading first.
TEST_F(PortsWiring, ImportReportOpensAListWindow) {
    QStringList lines = fileServices().MakeListHeading();
    ASSERT_EQ(lines.size(), 4);
    lines.append(QStringLiteral("2 wires read"));
    fileServices().ShowList(lines, QStringLiteral("NEC File Input"));
    frmShowList* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* list = qobject_cast<frmShowList*>(w)) {
            if (list->list().title == QLatin1String("NEC File Input")) {
                shown = list;
            }
        }
    }
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->list().rows.size(), 5u);
    EXPECT_EQ(shown->list().rows[4], QStringList{QStringLiteral("2 wires read")});
    delete shown;
}

// The undo snapshot asks the Wires window where its grid stands.
TEST_F(PortsWiring, WiresWindowQueryReadsTheOpenWiresWindow) {
    makeWiresDesc(3);
    int32_t row = -1;
    int32_t column = -1;
    int32_t bookmark = -1;
    bool flag = true;
    EXPECT_FALSE(wiresWindowQuery().wiresWindowShown());
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(wiresWindowQuery().wiresWindowShown());
    win->grid().setCurrentIndex(win->model().indexOf(2, 3));
    wiresWindowQuery().GetGridPosition(row, column, bookmark, flag);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(bookmark, 2);
    EXPECT_FALSE(flag);
}

// The geometry tools see the Wires window's cursor and whole-row selection, and a completed change
// redraws its grid; closed, the window is neither open nor has a current row.
TEST_F(PortsWiring, WiresWindowPortFollowsTheOpenWiresWindow) {
    makeWiresDesc(3);
    WiresWindowPort& port = wiresWindow();
    EXPECT_NE(dynamic_cast<ProgramWiresWindow*>(&port), nullptr);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.currentRow(), -1);
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* win = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(port.isOpen());
    const GridLayout& layout = win->editor().layout();
    const int end2Y = layout.EndCol[2] + 1;
    win->grid().setCurrentIndex(win->model().indexOf(1, end2Y));
    EXPECT_EQ(port.currentRow(), 1);
    EXPECT_EQ(port.currentColumn(), end2Y);
    EXPECT_EQ(port.ColumnWireEnd(port.currentColumn()), 2);
    EXPECT_EQ(port.ColumnWireEnd(layout.EndCol[1]), 1);
    port.setCurrentRow(2);
    EXPECT_EQ(port.currentRow(), 2);
    EXPECT_EQ(port.currentColumn(), end2Y);
    // The cursor's cell alone is no row choice.
    EXPECT_TRUE(port.selectedRows().empty());
    port.SelectRows({2, 0, 7});
    EXPECT_EQ(port.selectedRows(), (std::vector<int>{0, 2}));
    port.clearSelection();
    EXPECT_TRUE(port.selectedRows().empty());

    // A wire added by a tool shows as a row once the change is complete.
    DescArrayTools().InsertDefaultWires(curDesc(), 3, 1, 4);
    curDesc().WireEnds(2, 2, 4) = 4.5f;
    GeomChange change;
    change.caption = QStringLiteral("copy wires");
    change.addUndo = false;
    change.geomCheck = false;
    port.ChangeComplete(change);
    EXPECT_EQ(win->editor().itemCount(), 4);
    EXPECT_EQ(win->model().data(win->model().indexOf(3, end2Y), Qt::DisplayRole).toString(),
              QStringLiteral("4.5"));
}

// The trace writer reads the program's own state, not constants: Trace View, the slice shown
// and the engine kind.
TEST_F(PortsWiring, TracePatternReadsTheProgramState) {
    TracePatternPort& port = tracePatternPort();
    EXPECT_NE(dynamic_cast<ProgramTracePattern*>(&port), nullptr);
    resetShellState();
    resetPlotCursorState();
    resetEngineState();
    EXPECT_FALSE(port.traceViewOn());
    shellState().TraceViewMode = true;
    plotCursor().SliceIndex = 7;
    engineState().CurCEIsNEC4 = true;
    EXPECT_TRUE(port.traceViewOn());
    EXPECT_EQ(port.sliceIndex(), 7);
    EXPECT_TRUE(port.nec4Kind());
    EXPECT_FALSE(port.nec5Kind());
    resetShellState();
    resetPlotCursorState();
    resetEngineState();

    // A recalled trace's derived columns come from the program's own derivation.
    EXPECT_NE(dynamic_cast<ProgramRecalledPatternMath*>(&recalledPatternMath()), nullptr);
    std::array<float, 15> r{};
    EXPECT_TRUE(recalledPatternMath().fldConv1(1, 2, 3, 4, 1, r));
}

// The deck writer follows the engine in use: NEC-5 takes no second ground medium.
TEST_F(PortsWiring, NecDeckPortFollowsTheEngineInUse) {
    resetEngineState();
    engineState().CurCEType = cetype::NEC2;
    EXPECT_FALSE(necDeckPort().NoSecondMediumAllowed());
    engineState().CurCEType = cetype::ExtNEC5;
    EXPECT_TRUE(necDeckPort().NoSecondMediumAllowed());
    // A radial screen needs more than one medium, whatever the option says.
    EXPECT_FALSE(necDeckPort().NECRadialGndInUse(curDesc()));
    resetEngineState();
}

// The description file port of the program reads both formats; once removed, a read is
// refused and logged rather than passed over.
TEST_F(PortsWiring, DescriptionFilesAnswerThroughTheProgramsPort) {
    EXPECT_NE(dynamic_cast<DescFilePort*>(&descFiles()), nullptr);
    setFilePort(nullptr);
    DescReadRequest request;
    request.fileName = QStringLiteral("some.QX");
    int32_t status = 0;
    QString plotType;
    descFiles().ReadQXFile(request, status, plotType);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(log().contains("the description file port is not installed (ReadQXFile some.QX)"));
}

// The geometry tools' input dialog asks one checked question per field; an entry out of range
// is asked again, and Cancel leaves the fields as they were.
TEST_F(PortsWiring, GeometryHostAsksEachFieldInTurn) {
    EXPECT_NE(dynamic_cast<ProgramGeomHost*>(&geomHost()), nullptr);
    InputsRequest r;
    r.title = QStringLiteral("NEC Radials");
    InputField number;
    number.label = QStringLiteral("Number");
    number.value = VVariant(8);
    number.rule = QualBoundCode::NonNegative;
    number.dataType = QualDataType::Int32;
    InputField dia;
    dia.label = QStringLiteral("Dia (mm)");
    dia.value = VVariant(2.0);
    dia.rule = QualBoundCode::Positive;
    dia.dataType = QualDataType::Double;
    r.fields = {number, dia};
    dialogs->answerInput(QStringLiteral("12"));
    dialogs->answerInput(QStringLiteral("-1"));  // refused: not positive
    dialogs->answerInput(QStringLiteral("1.5"));
    ASSERT_TRUE(geomHost().GetInputs(r));
    EXPECT_EQ(r.fields[0].value.toText(), QStringLiteral("12"));
    EXPECT_EQ(r.fields[1].value.toText(), QStringLiteral("1.5"));

    dialogs->answerInput(QStringLiteral("4"));
    dialogs->cancelInput();
    EXPECT_FALSE(geomHost().GetInputs(r));
    EXPECT_EQ(r.fields[0].value.toText(), QStringLiteral("12"));
}

// The sweep set-up's entry errors open in a list window with the marked lines red.
TEST_F(PortsWiring, SweepErrorsOpenAListWindow) {
    sweepSetupPort().showErrorList({"a", "b", "bad step", "bad range"}, {0, 0, 255, 255},
                                   QStringLiteral("Frequency Sweep"));
    frmShowList* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* list = qobject_cast<frmShowList*>(w)) {
            if (list->list().title == QLatin1String("Frequency Sweep")) {
                shown = list;
            }
        }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->list().rows.size(), 4u);
    EXPECT_EQ(shown->list().colors, (std::vector<int32_t>{0, 0, 255, 255}));
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // Mended errors take their list away.
    const QPointer<frmShowList> guard(shown);
    sweepSetupPort().closeErrorList();
    EXPECT_TRUE(!guard || !guard->isVisible());
    delete guard.data();
}

}  // namespace

namespace {

// "Save the unchanged description first" before an engine or ground change really asks Save As;
// a save the user cancels stops the change, so nothing unsaved is lost.
TEST_F(PortsWiring, EngineChangeSavesFirstThroughSaveAs) {
    EXPECT_NE(dynamic_cast<ProgramEngineChoicePort*>(&engineChoicePort()), nullptr);
    dialogs->cancelFile();
    EXPECT_TRUE(SaveDescriptionFirst());
    bool askedForFile = false;
    for (const ScriptedDialogPort::Request& r : dialogs->asked()) {
        askedForFile = askedForFile || r.kind == ScriptedDialogPort::Kind::FileDialog;
    }
    EXPECT_TRUE(askedForFile);
}

}  // namespace
