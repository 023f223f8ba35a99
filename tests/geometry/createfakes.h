/*
 * Replaces the dialog port and the wire cell port with objects that answer from data a test has
 * set. Each fake installs itself in its constructor and clears the port in its destructor, so keep
 * just one of a kind alive at a time: destroying a second leaves no port, not the earlier one. An
 * answer that has not been scripted counts as a cancelled dialog.
 */
#pragma once

// A scripted stand-in for the creation tools' dialogs.

#include "geometry/createports.h"
#include "geometry/geomports.h"

#include <deque>
#include <functional>
#include <optional>

class FakeCreateDialogs : public SilentCreateDialogs {
public:
    FakeCreateDialogs() { setCreateDialogPort(this); }
    ~FakeCreateDialogs() override { setCreateDialogPort(nullptr); }

    void ShowHelixDialog(HelixDialogValues& v, bool& c) override { take(helix, v, c); }
    void ShowCatenaryDialog(CatenaryDialogValues& v, bool& c) override { take(catenary, v, c); }
    void ShowCreateLoopDialog(LoopDialogValues& v, bool& c) override { take(loop, v, c); }
    void ShowMeanderDialog(MeanderDialogValues& v, bool& c) override { take(meander, v, c); }
    // Records the wires even when the answer is cancel. The factor is not used up, so later calls
    // get it again.
    void ShowModifyLoopDialog(const std::vector<int>& wires, double& factor, bool& c) override {
        modifyWires = wires;
        c = !loopFactor.has_value();
        factor = loopFactor.value_or(0);
    }
    void ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& c) override {
        taperWire = wire;
        take(taper, v, c);
    }
    // On cancel the caller's values stay as they were. The answer is kept after use, so a test can
    // repeat the same choice.
    void ShowInsulDialog(std::array<float, 3>& values, bool& thickness, bool& c) override {
        c = !insul.has_value();
        if (insul) {
            values = insul->first;
            thickness = insul->second;
        }
    }
    void CreateWireGrid(bool& c, int32_t& newCount) override {
        c = !grid;
        newCount = 0;
        if (grid) {
            // The callback builds the wires inside this call, so they exist before the count is
            // returned.
            c = false;
            newCount = grid();
        }
    }

    // Scripts are used first in, first out, one entry for each dialog shown.
    std::deque<HelixDialogValues> helix;
    std::deque<CatenaryDialogValues> catenary;
    std::deque<LoopDialogValues> loop;
    std::deque<MeanderDialogValues> meander;
    std::deque<TaperDialogValues> taper;
    std::optional<double> loopFactor;
    std::vector<int> modifyWires;
    int32_t taperWire = 0;
    std::optional<std::pair<std::array<float, 3>, bool>> insul;
    // Builds the grid's wires and gives their count; unset: the grid dialog is cancelled.
    std::function<int32_t()> grid;

private:
    // Overwrites the defaults the caller put in v. An empty script reports cancel and leaves v
    // alone.
    template <typename V>
    void take(std::deque<V>& script, V& v, bool& cancelled) {
        cancelled = script.empty();
        if (!cancelled) {
            v = script.front();
            script.pop_front();
        }
    }
};

// The grid cells of the insulation and wire-loss commands, written straight into the current
// wire as the program's Wires window does.
class FakeWireCells : public SilentWireCells {
public:
    FakeWireCells() { setWireCellPort(this); }
    ~FakeWireCells() override { setWireCellPort(nullptr); }
    bool isAddRow() override { return addRow; }
    void SetGridCellValue(int column, float value) override {
        // The row is read at the time of each write, so moving the current row redirects later
        // values.
        WriteWireCell(wiresWindow().currentRow(), column, value);
    }
    bool addRow = false;
};
