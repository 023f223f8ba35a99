/*
 * Brings the description, item references and windows back in step after the wires change. The
 * creation, import, segmentation and copy routines hand a finished change to the Wires window when
 * it is open, and otherwise to CompleteGeomChange, which does the recalculation, renumbering,
 * redrawing and undo entry itself. Creation tools are found by code in a table that must be filled
 * beforehand. Wire numbers such as firstWire count from 1, while grid rows count from 0.
 */
#include "geometry/geomframe.h"

#include "common/dialogport.h"
#include "common/messages.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/shellport.h"
#include "common/vbconv.h"
#include "geometry/radials.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/modelports.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "model/wirerefs.h"
#include "state/editorport.h"

#include <algorithm>
#include <map>

namespace {

// A function-local static exists from the first call on, so registration does not depend on the
// order in which globals are initialised.
std::map<int, CreateTool>& createTools() {
    static std::map<int, CreateTool> tools;
    return tools;
}

// Copies every wire field of row from of src onto row to of dst.
void copyWireFields(const Description& src, int from, Description& dst, int to) {
    // A wire field added to Description must be copied here too, or moveWireBlock leaves its value
    // behind in the old row.
    for (int e = 1; e <= 2; ++e) {
        for (int c = 1; c <= 3; ++c) {
            dst.WireEnds(c, e, to) = src.WireEnds(c, e, from);
        }
    }
    dst.WireDia(to) = src.WireDia(from);
    dst.WireGauge(to) = src.WireGauge(from);
    dst.WireSegs(to) = src.WireSegs(from);
    dst.WireStatus(to) = src.WireStatus(from);
    dst.WireLength(to) = src.WireLength(from);
    for (int i = 1; i <= 3; ++i) {
        dst.WireInsul(i, to) = src.WireInsul(i, from);
    }
    for (int i = 1; i <= 2; ++i) {
        dst.WireLossData(i, to) = src.WireLossData(i, from);
    }
}

// Moves the wire rows from..from + n - 1 to stand before row to (to < from); the rows between
// move down by n.
void moveWireBlock(Description& d, int from, int n, int to) {
    if (n <= 0 || to >= from) {
        return;
    }
    // Source and target rows overlap, so everything is read from a full copy. With from 6, n 2 and
    // to 3, rows 6 and 7 go to 3 and 4, then old rows 3, 4 and 5 go to 5, 6 and 7.
    const Description old = d;
    for (int k = 0; k < n; ++k) {
        copyWireFields(old, from + k, d, to + k);
    }
    for (int r = to; r < from; ++r) {
        copyWireFields(old, r, d, r + n);
    }
}

class GeometryWireTools : public WireToolsPort {
public:
    // Reduces the long ChangeCompleteSub call to what the port's callers know. The shift and first
    // wire matter only for insertions; other modes pass 0 for both.
    void ChangeCompleteSub(const QString& window, const QString& caption, int renumberMode,
                           const std::vector<int>& rows, bool addUndo) override {
        const int shift = renumberMode == wireref::Inserted ? static_cast<int>(rows.size()) : 0;
        // rows are zero-based and the front one is taken as the first inserted: rows 4 and 5 give
        // first wire 5 and shift 2. They must therefore arrive in ascending order.
        const int first = renumberMode == wireref::Inserted && !rows.empty() ? rows.front() + 1 : 0;
        ::ChangeCompleteSub(window, caption, renumberMode, rows, shift, first, true, true, true,
                            false, addUndo, 0, true);
    }
};

}  // namespace

float TrigSnapTol() {
    return kTrigSnapTol;
}

void CompleteGeomChange(const GeomChange& change) {
    Description& d = curDesc();
    MarkDescChanged(4, true);
    if (change.lengths) {
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    }
    if (change.connections) {
        CalcWireConnections(wireConnState().ConnMismatchCount, change.inhibit);
    }
    int32_t kinds = 0;
    // A negative mode means that no wire numbers moved, so the item references stay untouched and
    // kinds remains 0.
    if (change.mode >= 0) {
        std::vector<int> rows = change.rows;
        // The reference update gets each row once and in ascending order: 5, 2, 5 becomes 2, 5.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        UpdateObjWireRefs(d, change.mode, kinds, rows, change.shift, change.firstWire,
                          change.factor);
    }
    // -1 asks for all object windows; otherwise only the kinds reported by the reference update
    // are reopened, and 0 reopens none.
    const int32_t reopen = change.reopenAll ? -1 : kinds;
    if (reopen != 0) {
        geomHost().ReopenObjWindows(reopen, reopen);
    }
    // A reference to the shared flag. The old value is saved and put back, so a call made while
    // upkeep is already suppressed does not end that suppression early.
    bool& suppressed = UpkeepBusy();
    const bool saved = suppressed;
    suppressed = true;
    if (change.geomCheck) {
        int32_t result = 0;
        RunAutoGeomCheck(3, false, false, result, false);
    }
    shell().UpdateCCRow(5);
    suppressed = saved;
    if (plots().isPlotShown(QStringLiteral("V"))) {
        plots().ShowViewAntenna(true, false);
        if (geomHost().VirtSegListOpen()) {
            geomHost().reshowVirtSegList();
        }
        geomHost().UpdateViewDataPanel(1);
    }
    CloseStalePlots(viewaction::None, true, false);
    UpdateResultWindow(reportkind::DescListing);
    if (change.letter == QLatin1String("G")) {
        wiresWindow().clearWorkRowsSet();
    }
    if (change.addUndo) {
        geomHost().AddUndo(
            change.caption, true, change.undoKind, 0,
            change.callerPath.isEmpty() ? QStringLiteral("ChangeCompleteSub") : change.callerPath);
    }
}

// Positional form of CompleteGeomChange. It has no factor parameter, so a change replicated
// several times must fill a GeomChange itself, as FinishWireGeometryChange does.
void ChangeCompleteSub(const QString& letter, const QString& caption, int mode,
                       const std::vector<int>& rows, int shift, int firstWire, bool lengths,
                       bool connections, bool reopenAll, bool inhibit, bool addUndo, int undoKind,
                       bool geomCheck) {
    GeomChange c;
    c.letter = letter;
    c.caption = caption;
    c.mode = mode;
    c.rows = rows;
    c.shift = shift;
    c.firstWire = firstWire;
    c.lengths = lengths;
    c.connections = connections;
    c.reopenAll = reopenAll;
    c.inhibit = inhibit;
    c.addUndo = addUndo;
    c.undoKind = undoKind;
    c.geomCheck = geomCheck;
    c.callerPath = QStringLiteral("ChangeCompleteSub");
    CompleteGeomChange(c);
}

void FinishWireGeometryChange(const std::vector<int>& rows, bool complete, const QString& caption,
                              bool copiesMade, bool copyItems, int n, int listPosition, int copies,
                              bool moveNew, int oldCount) {
    WiresWindowPort& win = wiresWindow();
    Description& d = curDesc();
    if (win.isOpen()) {
        win.refreshRowEnds(rows);
    }
    GeomChange c;
    c.caption = caption;
    c.lengths = true;
    c.connections = true;
    c.inhibit = win.isOpen() && editors().InhibitAutoCoordMatch();
    c.addUndo = complete;
    c.callerPath = QStringLiteral("FinishWireGeometryChange");
    if (copiesMade && n > 0 && copies > 0) {
        std::vector<int> sources = rows;
        std::sort(sources.begin(), sources.end());
        // With moveNew the copies must already stand after the old wires and be counted in NWires,
        // because the move only shuffles rows. For oldCount 10, n 2, copies 3 and listPosition 4,
        // rows 11 to 16 move to 4 to 9 and first becomes 4. A position outside 1 to 10 leaves them
        // at 11. Without moveNew they already stand at listPosition.
        int first = oldCount + 1;
        if (moveNew) {
            if (listPosition >= 1 && listPosition < oldCount + 1) {
                moveWireBlock(d, oldCount + 1, n * copies, listPosition);
                first = listPosition;
            }
        } else {
            first = listPosition;
        }
        c.rows = sources;
        c.firstWire = first;
        // Copying items needs the wires per copy and the number of copies separately, here 2 and
        // 3; a plain insertion needs only the total shift of 6.
        if (copyItems) {
            c.mode = wireref::Replicated;
            c.shift = n;
            c.factor = copies;
        } else {
            c.mode = wireref::Inserted;
            c.shift = n * copies;
        }
    }
    if (!complete) {
        // The caller completes later; the references must follow the rows now all the same.
        if (c.mode >= 0) {
            // The references are moved here, so the caller's later completion must not pass the
            // same renumbering again, or they would move twice.
            int32_t kinds = 0;
            UpdateObjWireRefs(d, c.mode, kinds, c.rows, c.shift, c.firstWire, c.factor);
        }
        return;
    }
    if (win.isOpen()) {
        win.ChangeComplete(c);
    } else {
        c.geomCheck = true;
        CompleteGeomChange(c);
    }
}

QString JoinCallPath(const QString& caller, const QString& name) {
    return caller.isEmpty() ? name : caller + QLatin1Char('/') + name;
}

// Fills list either from a range starting at wire first or, when first is 0, from the leading
// entries of rows. A count of 0 means the whole range or all rows, and the count used is returned
// in it. For first 3, last 5 and count 0 the list is 3, 4, 5, or 2, 3, 4 when zeroBased.
void BuildWireList(std::vector<int>& list, int first, int& count, const std::vector<int>* rows,
                   int last, bool zeroBased, const QString& letter, bool selectRows) {
    const bool selectNow = letter == QLatin1String("G") && wiresWindow().isOpen() && selectRows;
    if (first != 0) {
        if (count == 0) {
            count = last - first + 1;
        }
        // A last below first gives a negative count, which becomes an empty list.
        count = std::max(count, 0);
    } else {
        if (rows == nullptr) {
            // This return leaves list as it was, so the caller has to go by count.
            count = 0;
            return;
        }
        const int n = static_cast<int>(rows->size());
        count = count == 0 ? n : std::min(n, count);
    }
    list.assign(static_cast<std::size_t>(count), 0);
    for (int k = 1; k <= count; ++k) {
        // Both sources give a zero-based row at this point: first 3 with k 1 yields row 2.
        int row = first != 0 ? first + k - 2 : (*rows)[static_cast<std::size_t>(k - 1)];
        list[static_cast<std::size_t>(k - 1)] = zeroBased ? row : row + 1;
    }
    if (selectNow) {
        // The window takes zero-based rows, so the conversion works on a copy and the caller's
        // list keeps its numbering.
        std::vector<int> work = list;
        if (!zeroBased) {
            for (int& w : work) {
                --w;
            }
        }
        wiresWindow().SetWorkRows(work);
    }
}

void GeomCheckFirstLast(int32_t& first, int32_t& last, int32_t count, bool& ok, bool showMessage) {
    // The check works on variant copies, so a rejected range leaves first and last as they came
    // in.
    VVariant f(first);
    VVariant l(last);
    CheckFirstLast(f, l, count, ok, showMessage);
    if (!ok) {
        return;
    }
    // The tools also need rows of at least 1.
    first = std::max(CLng(f.toDouble()), 1);
    last = std::max(CLng(l.toDouble()), 1);
}

// Registering a code again replaces its earlier tool.
void setCreateStructureTool(int code, CreateTool tool) {
    createTools()[code] = std::move(tool);
}

QString CreateStructureWord(int code) {
    switch (code) {
        case structcode::Radials:
            return QStringLiteral("radials");
        case structcode::Helix:
            return QStringLiteral("helix");
        case structcode::Loop:
            return QStringLiteral("loop");
        case structcode::WireGrid:
            return QStringLiteral("wire grid");
        case structcode::Meander:
            return QStringLiteral("meander line");
        case structcode::Catenary:
            return QStringLiteral("catenary");
        default:
            return QString();
    }
}

void RunCreateStructure(int code, bool& cancel) {
    // Taken before the tool runs, since the tool changes the wire count and the test for appended
    // wires below needs the old one.
    const int oldCount = curDesc().DescRecord.NWires;
    CreateToolResult r;
    if (code == structcode::Radials) {
        int32_t k = 0;
        int32_t f = 0;
        bool c = true;
        // Radials are not in the table: their tool takes the current wire and also reports where
        // its first new wire stands.
        CreateRadials(VVariant(int32_t(wiresWindow().currentRow() + 1)), k, f, c);
        r.cancel = c;
        r.newCount = k;
        r.firstNew = f;
    } else {
        auto it = createTools().find(code);
        if (it != createTools().end() && it->second) {
            r = it->second();
        }
    }
    cancel = r.cancel;
    if (cancel) {
        return;
    }
    // Appended wires shift no existing number. With 10 old wires, a firstNew of 11 or 0 needs no
    // renumbering, while 4 pushes old wire 4 and those after it down.
    const int mode = r.firstNew != 0 && r.firstNew != oldCount + 1 ? wireref::Inserted : -1;
    const QString caption = QStringLiteral("create ") + CreateStructureWord(code);
    const QString path =
        QStringLiteral("RunCreateStructure(") + QString::number(code) + QLatin1Char(')');
    if (wiresWindow().isOpen()) {
        UpdateGridArgs a;
        a.caption = caption;
        a.connections = true;
        a.view = true;
        a.lengths = true;
        a.items = r.itemsChanged;
        a.rows = true;
        a.mode = mode;
        a.shift = r.newCount;
        a.firstWire = r.firstNew;
        a.callerPath = path;
        wiresWindow().UpdateGrid(a);
    } else {
        GeomChange c;
        c.caption = caption;
        c.mode = mode;
        c.shift = r.newCount;
        c.firstWire = r.firstNew;
        c.lengths = true;
        c.connections = true;
        c.reopenAll = true;
        c.callerPath = path;
        CompleteGeomChange(c);
    }
}

void RunImportWires(bool replace, bool& cancel) {
    // Asked before the import because the window is closed below, and the answer decides at the
    // end whether to show the editor again.
    const bool sdcOpen = editors().SDCWinOpen();
    bool hasMessages = false;
    QStringList lines;
    bool unitsChanged = false;
    geomHost().ImportAsciiWires(replace, hasMessages, lines, unitsChanged, cancel);
    if (!cancel) {
        if (sdcOpen) {
            editors().closeSDCWin();
        }
        const bool open = wiresWindow().isOpen();
        // The new units are applied first, so the grid update below already runs with them.
        if (unitsChanged) {
            ApplyUnitsChange(open, true);
            if (open) {
                wiresWindow().RefreshColumnUnits(false);
            }
        }
        if (open) {
            UpdateGridArgs a;
            a.caption = QStringLiteral("import wires");
            a.connections = true;
            a.view = true;
            a.items = true;
            a.rows = true;
            a.callerPath = QStringLiteral("RunImportWires(") +
                           (replace ? QStringLiteral("True") : QStringLiteral("False")) +
                           QLatin1Char(')');
            wiresWindow().UpdateGrid(a);
        } else {
            // Mode -1 moves no references, so object windows are reopened only when replace is
            // passed on as reopenAll.
            ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("import wires"), -1, {}, 0, 0,
                              false, true, replace, false, true, 0, true);
        }
    }
    // Outside the cancel test, so messages from a cancelled import are listed too.
    if (hasMessages) {
        geomHost().ShowList(lines, {}, QStringLiteral("Import Wires"));
    }
    if (sdcOpen) {
        editors().show(QStringLiteral("G"), WiresGridPos{});
    }
}

void RunAutoSeg(bool conservative, bool fixOnly, bool refocus, bool& nothingChanged,
                const QString& callerPath) {
    const QString caption = fixOnly ? QStringLiteral("fix seg") : QStringLiteral("auto seg");
    bool unable = false;
    bool changed = false;
    // unable and changed are separate results: some wires may have been changed although the run
    // also reports unable.
    geomHost().AutoSegmentWires(fixOnly ? 1 : 0, conservative, unable, changed, false);
    if (changed) {
        wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
        if (wiresWindow().isOpen()) {
            UpdateGridArgs a;
            a.caption = caption;
            a.view = true;
            a.items = true;
            a.callerPath = JoinCallPath(callerPath, QStringLiteral("RunAutoSeg"));
            wiresWindow().UpdateGrid(a);
        } else {
            // The last argument turns the geometry check off when unable is set, because the check
            // further down runs in that case.
            ChangeCompleteSub(QStringLiteral("G"), caption, -1, {}, 0, 0, true, false, true, false,
                              true, 0, !unable);
        }
    }
    if (unable) {
        ShowMessage(554, QStringLiteral("Auto Seg"));
        int32_t result = 0;
        RunAutoGeomCheck(0, false, true, result, false);
    }
    if (refocus) {
        geomHost().focusCheckList();
    }
    nothingChanged = !changed;
}

void installGeometryTools() {
    // Static because the port is handed over by address and must outlive this call.
    static GeometryWireTools tools;
    setWireToolsPort(&tools);
}
