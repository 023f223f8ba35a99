// Times the Wires window on a large description: opening it, scrolling it end to end one page at
// a time, and committing one typed edit (with its undo snapshot and change completion).
//   editorbench [wires]   (default 10000)

#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/blockfileport.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds the wires in the global current description, which the windows and the undo code read.
// Entered data comes first, then the lengths and connections worked out from it.
void makeWires(int n) {
    resetCurDesc();
    Description& d = curDesc();
    d.DescRecord.UnitsLetter = "M";
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.AnalysisLetter = "H";
    d.DescRecord.FreqMHz = 14.0f;
    // Has to follow the units letter, from which the factors are taken.
    SetUnitFactors(d);
    DescArrayTools().ResizeWires(d, n, true);
    // Wires count from 1, and wire w runs from x = 0.5(w - 1) to 0.5w. Wire 1 ends at x 0.5 and
    // height 10.25, just where wire 2 starts. These values are exact in a float, so the joined
    // ends are equal bit for bit.
    for (int w = 1; w <= n; ++w) {
        // A zigzag of joined wires, so that every connection cell has something to show.
        d.WireEnds(1, 1, w) = 0.5f * static_cast<float>(w - 1);
        d.WireEnds(1, 2, w) = 0.5f * static_cast<float>(w);
        d.WireEnds(3, 1, w) = (w % 2) ? 10.0f : 10.25f;
        d.WireEnds(3, 2, w) = (w % 2) ? 10.25f : 10.0f;
        d.WireSegs(w) = 3;
        d.WireDia(w) = 0.002f;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1.0f;
        d.WireLossData(2, w) = 1.0f;
    }
    CalcWireLengths(n, d.WireEnds, d.WireLength, 0, 0);
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
}

double ms(const QElapsedTimer& t) {
    // Works from nanoseconds in a double, so times below a millisecond are not rounded to zero.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // Only a default, so a real display can still be chosen from outside. It must be set before
    // QApplication is built, which picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Settings and data folders are moved into a temporary folder before anything reads them, so
    // the run neither depends on nor changes the user's own. The folder is deleted when main
    // returns.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarvo-bench-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    setLibraryFolder(QStringLiteral(TARVO_BUILD_DIR));
    setDecimalDelim(QLatin1Char('.'));
    // Text that is not a number gives 0 and is raised to 1 wire, as are zero and negative counts;
    // 10000 applies only without an argument.
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    settingsGlobals().Flags1 = 6;
    makeWires(n);
    WorkFileNames& names = workFileNames();
    names.undoFolder = home.path() + QStringLiteral("/Undo");
    names.undoFolderSlash = names.undoFolder + QLatin1Char('/');
    names.clusterSize = 4096;
    DescFilePort files(&recordFilePort());
    setFilePort(&files);
    // Takes the place of real dialogs, since a message box waiting for a user would hold up the
    // run.
    ScriptedDialogPort dialogs;
    installEditorWindows();

    QElapsedTimer t;
    t.start();
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* win = editorWindows()->window(QStringLiteral("G"));
    // repaint draws at once, where update would only queue the work and leave it out of the
    // measured time.
    win->grid().viewport()->repaint();
    QApplication::processEvents();
    const double openMs = ms(t);

    QScrollBar* bar = win->grid().verticalScrollBar();
    std::vector<double> steps;
    // The step is at least 1, since a page step of 0 would never end the loop. With a range of 0
    // to 100 and a page of 30 the stops are 0, 30, 60 and 90.
    for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
        t.restart();
        bar->setValue(v);
        win->grid().viewport()->repaint();
        steps.push_back(ms(t));
    }
    // Sorting puts the median in the middle and the worst time last; with an even count the upper
    // of the two middle values is taken.
    std::sort(steps.begin(), steps.end());
    double sum = 0;
    for (double s : steps) {
        sum += s;
    }

    const GridLayout& l = win->editor().layout();
    // Rows count from 0 and wires from 1, so with 10000 wires row 5000 is wire 5001, the one
    // checked after the commit.
    win->grid().setCurrentIndex(win->model().indexOf(n / 2, l.SegsCol));
    win->grid().setFocus();
    // Typing opens the cell editor and is not timed; the clock starts just before Return.
    QTest::keyClicks(&win->grid(), QStringLiteral("5"));
    QApplication::processEvents();
    QWidget* editor = win->grid().delegate().openEditor();
    t.restart();
    QTest::keyClick(editor ? editor : &win->grid(), Qt::Key_Return);
    QApplication::processEvents();  // the cell editor closes by a queued call
    win->grid().viewport()->repaint();
    const double commitMs = ms(t);
    // The time counts only if the value changed from 3 to 5 and exactly one undo step exists. This
    // is read before the AddUndo call below, which would upset the count, and it also decides the
    // exit code.
    const bool stored = curDesc().WireSegs(n / 2 + 1) == 5 && undoState().UndoList.size() == 1;

    // What the commit is made of, step by step (the same calls the change completion makes).
    t.restart();
    SnapshotTag tag{3, 'G', 0, 0, 0, 0};
    WriteUndoTmp(tag);
    const double snapshotMs = ms(t);
    t.restart();
    AddUndo(QStringLiteral("bench"), true, 0, 0, QStringLiteral("bench"));
    const double addUndoMs = ms(t);
    t.restart();
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
    const double connMs = ms(t);
    t.restart();
    CalcWireLengths(n, curDesc().WireEnds, curDesc().WireLength, 0, 0);
    const double lengthsMs = ms(t);
    t.restart();
    int32_t check = 0;
    RunAutoGeomCheck(3, false, false, check, false);
    const double checkMs = ms(t);

    std::printf("wires %d\n", n);
    std::printf("open            %8.1f ms\n", openMs);
    std::printf("scroll steps    %8zu (page %d rows)\n", steps.size(), bar->pageStep());
    std::printf("scroll step     %8.2f ms mean, %.2f ms median, %.2f ms worst\n",
                steps.empty() ? 0.0 : sum / static_cast<double>(steps.size()),
                steps.empty() ? 0.0 : steps[steps.size() / 2], steps.empty() ? 0.0 : steps.back());
    std::printf("commit          %8.1f ms (%s)\n", commitMs, stored ? "stored" : "NOT STORED");
    std::printf(
        "  of which: undo snapshot %.1f ms, undo step %.1f ms, connections %.1f ms, "
        "lengths %.1f ms, automatic check %.1f ms\n",
        snapshotMs, addUndoMs, connMs, lengthsMs, checkMs);
    // The windows go while the application and the file port still exist, and the port is unset
    // before the local object behind it is destroyed.
    removeEditorWindows();
    setFilePort(nullptr);
    return stored ? 0 : 1;
}
