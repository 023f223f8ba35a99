#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The state of the plot and antenna-view windows that a new or loaded description resets.
struct PlotState {
    float NormStartAngle = 0.0f;  // the 2D plot's range after normalisation
    float NormEndAngle = 360.0f;
    float AutoOuterRingGain = 1304.0f;  // 1304: the ring follows the pattern maximum
    std::array<float, 16> PlotZoomRanges{};
    std::array<int32_t, 2> PlotFieldChoice{1, 1};
    std::array<int32_t, 2> PlotChoiceIdx{1, 1};
    bool Rebuild3DPlot = false;
    bool Reset2DCursor = false;
    int32_t TraceListCount = -1;  // -1: no trace built for the description
    // Antenna view choices.
    bool PresConnView = false;  // "Preserve Connections"
    bool CenterAntImage = false;
    bool VAResetFlag = false;  // the view resets itself when shown next
    std::vector<int> VASelectedWires;
    // Counts the changes that renumbered or replaced the wire list: rows the Wires window shows
    // from before the latest one name other wires than the view's selection.
    int32_t VAWireListChanges = 0;
    // SWR graph: the source shown (1-based) and the reference impedance, 1 = 50 ohms, 2 = the
    // description's alternative Z0.
    int32_t SWRSource = 1;
    int32_t SWRZ0Choice = 1;
};

PlotState& plotState();
void resetPlotState();

// The zoom ranges of the 2D and 3D plots when nothing is zoomed.
inline constexpr std::array<float, 16> kUnzoomedRanges = {0,   0,   0,   0,   0, 0, 0, 0,
                                                          360, 180, 360, 180, 1, 1, 1, 1};
