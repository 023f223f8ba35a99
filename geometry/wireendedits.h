#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Edits of single wire ends: the Wires window's End menu and the antenna view's mouse edits.

// mode 1 connect, 2 azimuth turn, 3 elevation turn, 4 length to, 5 length by, 6 length factor
// (divide: the factor typed is a divisor), 7 coordinate by. inhibitEndMatching is the Wires
// window's flag: left true only for mode 7 in Group Modify. cancel comes back true when nothing
// was handed on.
void ModifyWireEnd(int32_t mode, bool groupModify, bool& inhibitEndMatching, bool divide,
                   bool& cancel);

// The antenna view's edits.
struct VAAddWire {
    std::array<std::array<float, 3>, 2> ends{};  // [end][axis], metres
    int32_t refWire = 0;
    int32_t segs = 1;
    float packedDia = 0.001f;
};
struct VAMoveEnd {
    int32_t wireA = 0;
    int32_t endA = 0;
    int32_t wireB = 0;
    int32_t endB = 0;
    bool keepConnections = false;
};
void ApplyVAWireEdit(const VAAddWire& add);
void ApplyVAWireEdit(const VAMoveEnd& move);
// Kind 2: deletes the picked wires (one-based numbers), asking first.
void ApplyVAWireDelete(std::vector<int>& pickedWires);
