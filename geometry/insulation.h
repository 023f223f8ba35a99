#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Wire insulation from presets or remembered custom sets, and the Wires window's insulation and
// wire-loss cell commands.

// The choice table: rows 0 PVC, 1 PTFE, 2 PE, 3 None, 4..6 custom sets 1..3; each (dielectric
// constant, thickness in metres, loss tangent).
struct InsulChoices {
    std::array<std::array<float, 3>, 7> rows{};
    int32_t chosen = 0;
};
QString InsulChoiceCaption(int32_t choice);
// The presets and the remembered custom sets and chosen row ("InsulVals"), or the defaults.
InsulChoices LoadInsulValues();
void SaveInsulValues(const InsulChoices& c);
// The row that gives a wire's values (dielectric constant, thickness in metres, loss tangent):
// the remembered row when it does, else the first that does; -1 when none does. A preset gives
// any thickness.
int32_t InsulChoiceOfWire(const InsulChoices& c, const std::array<float, 3>& wire);
// Presets and None apply the thickness only from row 3 on.
inline bool InsulAppliesThickness(int32_t chosen) {
    return chosen >= 3;
}

// Item operation 7: the dialog, then the current wire (and the group) get the values.
// groupRows: zero-based rows. cancel: nothing changed, no undo step.
void GetInsul(bool groupModify, const std::vector<int>& groupRows, bool& rebinding, bool& cancel);
// Item operation 8: the chosen resistivity for the current wire (and the selection).
void GetWireLoss(bool multiple, const std::vector<int>& selection, bool& rebinding, bool& cancel);
// The description-wide choice of the wire-loss dialog: every wire gets the material's values.
// True when anything changed.
bool ApplyMaterialToAllWires(int32_t row, float resistivity, float permeability);
