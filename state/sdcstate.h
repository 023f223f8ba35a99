#pragma once

#include "common/varray.h"

#include <cstdint>

// The stepped-diameter correction's working copies and group data, read by the deck writer.
struct SDCState {
    VArray<float, 3> SDCWireEnds;  // (1..3, 1..2, wire)
    VArray<float, 1> SDCWireDia;
    VArray<int32_t, 1> SDCGroupCode;
    VArray<int32_t, 2> SDCGroupMembers;  // (1 wire, 2 entry end; member)
    int32_t SDCMemberCount = 0;
    // Options; read at start and, with SDCQueryEachRun, by every correction.
    float SDCLenTolPct = 15.0f;
    bool SDCCollinearOff = false;
    bool SDCPosCheckOff = false;
    bool SDCQueryEachRun = false;
    bool SDCLogOn = false;
    bool SDCViewShown = false;
    // Status of the last group solve (kept for the load-pair check's code).
    int32_t LastSolveStatus = 0;
};
SDCState& sdcState();
void resetSDCState();
