#pragma once

#include "common/varray.h"
#include "geometry/createports.h"

#include <QString>

#include <array>
#include <cstdint>

// Helices and flat or tapered spirals of one-segment straight wires, and the placing of a run of
// new wires that was built along +Z from the origin (shared with the meander line and the NEC
// card import).

// Fills ends (re-created for wireCount wires, axis 1..3, end 1..2, wire) with a helix along +Z
// from z = 0. A negative length, spacing or turns makes it left handed. turns <= 0 derives the
// turns from length and spacing. extendEnds: wires 1 and wireCount join the ends to the axis.
void GenerateHelix(float length, float radiusX1, int32_t wireCount, float snapTol,
                   VArray<double, 3>& ends, bool extendEnds, float spacing, float radiusX2,
                   float radiusY1, float radiusY2, float turns);
// Rows 1 and wireCount run from the axis to the first and from the last helix point.
void JoinEndsToAxis(int32_t wireCount, VArray<double, 3>& ends);
// Turns wires firstRow.. of the current description from +Z onto the signed axis.
void OrientNewWires(int32_t firstRow, int32_t count, int32_t axisCode);
// Moves them so that the reference point (0 centre, 1 end 1, 2 end 2) lies on position.
void PositionNewWires(int32_t positionMode, const std::array<float, 3>& position, int32_t axisCode,
                      float length, int32_t firstRow, int32_t count);

// The helix tool (creation code 36). cancel: nothing changed. newCount: wires appended.
void RunCreateHelix(bool& cancel, int32_t& newCount);

// The Create Helix dialog's defaults: the last wire's diameter, 5 turns of 0.2 m, 8 segments.
HelixDialogValues HelixDefaults();
// "HelixVals": the remembered values, or the defaults. turnsChecked etc. come back in checked.
void LoadHelixVals(HelixDialogValues& v, std::array<bool, 3>& checked, bool& spiral);
void SaveHelixVals(const HelixDialogValues& v, const std::array<bool, 3>& checked, bool spiral);

// The dialog's entry check on its texts. values: turns, spacing, length (metres), -1 for not
// given; the unchecked one is computed when possible (computed gets its index, else -1).
struct HelixEntries {
    QString dia1;
    QString dia2;
    bool spiral = false;
    std::array<bool, 3> checked{};
    std::array<QString, 3> tsl;
    QString segsPerTurn;
    std::array<double, 3> values{-1, -1, -1};
};
struct HelixCheck {
    int nChecked = 0;
    int nValid = 0;
    int code = 0;
    int computed = -1;
};
HelixCheck CheckHelixEntries(HelixEntries& e);
// The count of new wires, 0 when it cannot be computed.
int32_t HelixWireCount(double turns, int32_t segsPerTurn, bool extendEnds);
// The message of the final check's code ("" for 0), given the checked count.
QString HelixCheckMessage(const HelixCheck& c);
