#pragma once

#include <vector>

// The wire-loss material in use: row 0 "Mixed" (wires differ), 1 "Zero", 2..5 named materials,
// 6 "User Defined"; and, for mixed materials, the wires that carry their own loss values.
struct WireLossState {
    int WireLossMatRow = 1;
    std::vector<int> OwnLossWires;
};

WireLossState& wireLossState();
void resetWireLossState();
