/*
 * Replaces the ports the geometry tools call with fakes that log calls and answer from scripts,
 * and offers helpers to fill and read the current description. Each fake registers itself as the
 * global port when constructed and clears it when destroyed, so a tool under test reaches it
 * without being handed it. GeomTest holds the fakes and resets the global state around a test. A
 * test lays down wires with setWires, queues answers, runs a tool, then checks the description,
 * the log and the recorded fields.
 */
#pragma once

// Fakes of the geometry tools' ports and a fixture over the current description.

#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "geometry/geomports.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/modelports.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"
#include "portfakes.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Most calls leave a line in the shared log, so the order of calls across different fakes can be
// checked. Answers come from the public fields, which a test sets before running the tool. The log
// is held by reference and has to outlive this object.
class FakeGeomHost : public GeomHostPort {
public:
    explicit FakeGeomHost(CallLog& log) : m_log(log) { setGeomHostPort(this); }
    ~FakeGeomHost() override { setGeomHostPort(nullptr); }
    void WriteUndoTmp(const std::array<int32_t, 6>& record) override {
        m_log.add(QStringLiteral("WriteUndoTmp %1 %2").arg(record[0]).arg(record[3]));
    }
    void SelectWiresByMouseFromGrid() override {
        m_log.add(QStringLiteral("SelectWiresByMouseFromGrid"));
    }
    // The caption is kept apart from the log as well, so a test can compare undo steps without the
    // other entries.
    void AddUndo(const QString& caption, bool, int32_t kind, int32_t,
                 const QString& path) override {
        m_log.add(QStringLiteral("AddUndo %1 %2 %3").arg(caption).arg(kind).arg(path));
        undoCaptions.append(caption);
    }
    void ReopenObjWindows(int32_t m1, int32_t) override {
        m_log.add(QStringLiteral("ReopenObjWindows %1").arg(m1));
    }
    bool VirtSegListOpen() override { return virtSegOpen; }
    void reshowVirtSegList() override { m_log.add(QStringLiteral("reshowVirtSegList")); }
    void UpdateViewDataPanel(int mode) override {
        m_log.add(QStringLiteral("UpdateViewDataPanel %1").arg(mode));
    }
    // The request is stored before any answer is written, so requests shows the fields as the tool
    // offered them, even for a cancelled call. An exhausted queue cancels too, which keeps a tool
    // that asks again after a refusal from looping forever. A short answer leaves the remaining
    // fields at their offered values, and surplus values are ignored.
    bool GetInputs(InputsRequest& request) override {
        requests.push_back(request);
        if (inputs.empty()) {
            return false;
        }
        auto answer = inputs.front();
        inputs.pop_front();
        if (answer.empty()) {
            return false;
        }
        for (std::size_t i = 0; i < answer.size() && i < request.fields.size(); ++i) {
            request.fields[i].value = answer[i];
        }
        return true;
    }
    void ShowList(const QStringList& lines, const std::vector<int32_t>& colors,
                  const QString& title) override {
        m_log.add(QStringLiteral("ShowList %1 %2").arg(title).arg(lines.size()));
        listColors = colors;
    }
    std::vector<GeomFinding> CheckGeometryFindings(int32_t) override { return findings; }
    void AutoSegmentWires(int32_t mode, bool, bool& unable, bool& changed, bool) override {
        m_log.add(QStringLiteral("AutoSegmentWires %1").arg(mode));
        unable = autoUnable;
        changed = autoChanged;
    }
    // Having messages follows from importLines being non-empty, so a test sets just the lines.
    void ImportAsciiWires(bool replace, bool& hasMessages, QStringList& lines, bool& unitsChanged,
                          bool& cancel) override {
        m_log.add(QStringLiteral("ImportAsciiWires %1").arg(replace));
        hasMessages = !importLines.isEmpty();
        lines = importLines;
        unitsChanged = false;
        cancel = importCancel;
    }
    void focusCheckList() override { m_log.add(QStringLiteral("focusCheckList")); }

    QStringList undoCaptions;
    bool virtSegOpen = false;
    // Each answer: the entered values, or empty for Cancel.
    std::deque<std::vector<VVariant>> inputs;
    std::vector<InputsRequest> requests;
    std::vector<GeomFinding> findings;
    std::vector<int32_t> listColors;  // of the last list shown
    bool autoUnable = false;
    bool autoChanged = true;
    QStringList importLines;
    bool importCancel = false;

private:
    CallLog& m_log;
};

// UpdateGrid and ChangeComplete log and then pass on to CoreWiresWindow, so the base class's work
// still takes place; the other overrides replace it. The window starts closed with nothing
// selected, and a test sets open, row, column and selected to imitate a user's choice.
class FakeWiresWindow : public CoreWiresWindow {
public:
    explicit FakeWiresWindow(CallLog& log) : m_log(log) { setWiresWindowPort(this); }
    ~FakeWiresWindow() override { setWiresWindowPort(nullptr); }
    bool isOpen() override { return open; }
    int currentRow() override { return row; }
    int currentColumn() override { return column; }
    void setCurrentRow(int r) override { row = r; }
    std::vector<int> selectedRows() override { return selected; }
    void SelectRows(const std::vector<int>& rows) override { selected = rows; }
    void clearSelection() override { selected.clear(); }
    // Column 1 stands for wire end 1 and column 4 for end 2; 0 means the column belongs to neither
    // end.
    int ColumnWireEnd(int c) override { return c == 1 ? 1 : c == 4 ? 2 : 0; }
    void WireOpBeginEnd(bool begin) override {
        m_log.add(QStringLiteral("WireOpBeginEnd %1").arg(begin));
    }
    void UpdateGrid(const UpdateGridArgs& a) override {
        m_log.add(QStringLiteral("UpdateGrid %1 %2 %3 %4")
                      .arg(a.caption)
                      .arg(a.mode)
                      .arg(a.shift)
                      .arg(a.firstWire));
        CoreWiresWindow::UpdateGrid(a);
    }
    void ChangeComplete(const GeomChange& c) override {
        m_log.add(QStringLiteral("ChangeComplete %1").arg(c.caption));
        CoreWiresWindow::ChangeComplete(c);
    }
    void EnterShortcutValues(int col, const VVariant& v1, const VVariant& v2, int mode,
                             bool& flag) override {
        // A value that is not numeric is logged as -999, so the entry keeps its four fields.
        m_log.add(QStringLiteral("EnterShortcutValues %1 %2 %3 %4")
                      .arg(col)
                      .arg(v1.isNumeric() ? v1.toDouble() : -999)
                      .arg(v2.isNumeric() ? v2.toDouble() : -999)
                      .arg(mode));
        flag = true;
    }

    bool open = false;
    int row = -1;
    int column = 0;
    std::vector<int> selected;

private:
    CallLog& m_log;
};

// Answers the tool dialogs from scripted edits of their values (an empty function cancels).
class FakeGeomDialogs : public GeomDialogPort {
public:
    // The tools find the dialogs through the global port, so creating this object is enough to
    // take them over.
    FakeGeomDialogs() { setGeomDialogPort(this); }
    ~FakeGeomDialogs() override { setGeomDialogPort(nullptr); }
    template <typename V>
    using Edit = std::function<void(V&)>;
    void ShowScaleDialog(bool showRange, bool& ok, bool& cancel, ScaleDialogValues& v) override {
        answer(scale, showRange, ok, cancel, v);
    }
    void ShowRotateDialog(bool showRange, bool& ok, bool& cancel, RotateDialogValues& v) override {
        answer(rotate, showRange, ok, cancel, v);
    }
    void ShowReplicateDialog(bool showRange, bool& edited, bool& cancel, bool,
                             ReplicateDialogValues& v) override {
        answer(replicate, showRange, edited, cancel, v);
    }
    void ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                           ReflectDialogValues& v) override {
        answer(reflect, showRange, edited, cancel, v);
    }
    void ShowMoveWiresDialog(bool showRange, bool, bool& ok, bool& cancel,
                             MoveDialogValues& v) override {
        answer(move, showRange, ok, cancel, v);
    }

    std::deque<Edit<ScaleDialogValues>> scale;
    std::deque<Edit<RotateDialogValues>> rotate;
    std::deque<Edit<ReplicateDialogValues>> replicate;
    std::deque<Edit<ReflectDialogValues>> reflect;
    std::deque<Edit<MoveDialogValues>> move;
    // Grows by one for each dialog shown, cancelled ones included, so it stays in step with shown.
    std::vector<bool> rangeShown;
    int shown = 0;

private:
    // Shared by all five dialogs. The result is set to cancelled first, so an empty queue and an
    // empty function both end as Cancel with v untouched. Otherwise the edit works on the values
    // the tool passed in, so it can also check what the dialog was filled with. The reply is
    // removed from the queue before it runs, and the next dialog of that kind gets the next one.
    template <typename V>
    void answer(std::deque<Edit<V>>& script, bool showRange, bool& ok, bool& cancel, V& v) {
        ++shown;
        rangeShown.push_back(showRange);
        ok = false;
        cancel = true;
        if (script.empty()) {
            return;
        }
        Edit<V> edit = script.front();
        script.pop_front();
        if (!edit) {
            return;
        }
        edit(v);
        ok = true;
        cancel = false;
    }
};

// The coordinates come first so that a wire can be written as six numbers, with one segment unless
// a seventh is given.
struct WireSpec {
    float x1, y1, z1, x2, y2, z2;
    int segs = 1;
};

// Puts the wires into the current description (diameter 1 mm, no gauge, insulation or loss).
inline void setWires(const std::vector<WireSpec>& wires) {
    Description& d = curDesc();
    const int n = static_cast<int>(wires.size());
    // Resizing comes before the loop because the arrays have to hold n wires before they are
    // written. Wires count from 1 here and the vector from 0.
    DescArrayTools().ResizeWires(d, n, false);
    for (int w = 1; w <= n; ++w) {
        const WireSpec& s = wires[static_cast<std::size_t>(w - 1)];
        const float p[2][3] = {{s.x1, s.y1, s.z1}, {s.x2, s.y2, s.z2}};
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, w) = p[e - 1][a - 1];
            }
        }
        d.WireSegs(w) = s.segs;
        d.WireDia(w) = 0.001f;
        d.WireGauge(w) = -1;
        d.WireStatus(w) = 0;
        d.WireInsul(1, w) = 1;
        d.WireInsul(2, w) = 0;
        d.WireInsul(3, w) = 0;
        d.WireLossData(1, w) = 0;
        d.WireLossData(2, w) = 1;
    }
    // Lengths derive from the end coordinates, so they are computed after all ends are in place.
    CalcWireLengths(n, d.WireEnds, d.WireLength, 0, 0);
}

// Adds a load at pct percent of wire w; returns its number.
inline int addLoad(int w, float pct) {
    Description& d = curDesc();
    const int n = d.DescRecord.NLoads + 1;
    DescArrayTools().ResizeLoads(d, n, false);
    d.LoadConn(n) = QStringLiteral("S");
    // Positions are floats, so the wire number is stored as one. The load's number is the last
    // index, the one loadWire and loadPct take.
    d.ObjPos(objtype::Load, objfield::Wire, 1, n) = static_cast<float>(w);
    d.ObjPos(objtype::Load, objfield::PosPct, 1, n) = pct;
    return n;
}

// Returns x1, y1, z1, x2, y2, z2, the order of WireSpec. It is a copy, so one taken before an
// operation can be compared with one taken after.
inline std::vector<float> endsOf(int w) {
    const Description& d = curDesc();
    std::vector<float> v;
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 3; ++a) {
            v.push_back(d.WireEnds(a, e, w));
        }
    }
    return v;
}

inline float loadWire(int i) {
    return curDesc().ObjPos(objtype::Load, objfield::Wire, 1, i);
}
inline float loadPct(int i) {
    return curDesc().ObjPos(objtype::Load, objfield::PosPct, 1, i);
}

// The description, the connection state and the configuration are global, so they are reset both
// before and after a test: a test neither inherits another's wires nor leaves its own behind. A
// derived fixture with its own SetUp has to call this one first, before it adds wires.
class GeomTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLibraryFolder(testsupport::buildDir());
        resetCurDesc();
        resetWireConnState();
        cfg() = CfgSettings();
        curDesc().DescRecord.GroundLetter = "F";
    }
    void TearDown() override {
        resetCurDesc();
        resetWireConnState();
        cfg() = CfgSettings();
        setLibraryFolder(QString());
    }

    // Declared ahead of the fakes because members are built in this order and destroyed in
    // reverse: the log exists before a fake takes its reference and is still there when the last
    // fake goes.
    CallLog log;
    FakeGeomHost host{log};
    FakeWiresWindow wires{log};
    FakeShell shell{log};
    FakePlots plots{log};
    FakeGeomDialogs dialogs;
    ScriptedDialogPort messages;
};
