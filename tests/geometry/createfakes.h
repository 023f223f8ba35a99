#pragma once

// A scripted stand-in for the creation tools' dialogs.

#include "geometry/createports.h"

#include <deque>
#include <functional>
#include <optional>

class FakeCreateDialogs : public CreateDialogPort {
public:
    FakeCreateDialogs() { setCreateDialogPort(this); }
    ~FakeCreateDialogs() override { setCreateDialogPort(nullptr); }

    void ShowHelixDialog(HelixDialogValues& v, bool& c) override { take(helix, v, c); }
    void ShowCatenaryDialog(CatenaryDialogValues& v, bool& c) override { take(catenary, v, c); }
    void ShowCreateLoopDialog(LoopDialogValues& v, bool& c) override { take(loop, v, c); }
    void ShowMeanderDialog(MeanderDialogValues& v, bool& c) override { take(meander, v, c); }
    void ShowModifyLoopDialog(const std::vector<int>& wires, double& factor, bool& c) override {
        modifyWires = wires;
        c = !loopFactor.has_value();
        factor = loopFactor.value_or(0);
    }
    void ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& c) override {
        taperWire = wire;
        take(taper, v, c);
    }
    void ShowInsulDialog(std::array<float, 3>& values, bool& thickness, bool& c) override {
        c = !insul.has_value();
        if (insul) {
            values = insul->first;
            thickness = insul->second;
        }
    }

    std::deque<HelixDialogValues> helix;
    std::deque<CatenaryDialogValues> catenary;
    std::deque<LoopDialogValues> loop;
    std::deque<MeanderDialogValues> meander;
    std::deque<TaperDialogValues> taper;
    std::optional<double> loopFactor;
    std::vector<int> modifyWires;
    int32_t taperWire = 0;
    std::optional<std::pair<std::array<float, 3>, bool>> insul;

private:
    template <typename V>
    void take(std::deque<V>& script, V& v, bool& cancelled) {
        cancelled = script.empty();
        if (!cancelled) {
            v = script.front();
            script.pop_front();
        }
    }
};
